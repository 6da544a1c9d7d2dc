#pragma once

#include <array>
#include <string>

namespace mirewind::engine {

class Settings;

enum class SystemLanguage {
    Japanese,
    English,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
    Korean,
    French,
    German,
    Spanish,
    Unknown
};

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The phone the game runs on, as far as the game asks about it. Headless, every value comes
// from the settings ("device.*") and can be changed by tests.
class Device {
  public:
    void Configure(const Settings& settings);

    SystemLanguage Language() const { return language_; }
    void SetLanguage(SystemLanguage language) { language_ = language; }
    // The culture used to format numbers, such as "en-US", "ja-JP" or "de-DE".
    const std::string& Culture() const { return culture_; }
    void SetCulture(std::string culture) { culture_ = std::move(culture); }
    NetworkReachability Reachability() const { return reachability_; }
    void SetReachability(NetworkReachability r) { reachability_ = r; }

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int width, int height);
    const ScreenRect& SafeArea() const { return safeArea_; }
    void SetSafeArea(ScreenRect area) { safeArea_ = area; }

    // Seconds before the screen sleeps; negative: never.
    int SleepTimeout() const { return sleepTimeout_; }
    void SetSleepTimeout(int seconds) { sleepTimeout_ = seconds; }

    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    static SystemLanguage ParseLanguage(const std::string& name);
    static const char* LanguageName(SystemLanguage language);

  private:
    SystemLanguage language_ = SystemLanguage::English;
    std::string culture_ = "en-US";
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalArea;
    int screenWidth_ = 1920;
    int screenHeight_ = 1080;
    ScreenRect safeArea_{0, 0, 1920, 1080};
    int sleepTimeout_ = -2;
    bool quitRequested_ = false;
};

}  // namespace mirewind::engine
