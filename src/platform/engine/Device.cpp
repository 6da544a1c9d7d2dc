/*
 * Holds the settings-driven half of a simulated phone: Configure reads the "device.*" keys, turns
 * text into enum values and stores the results in members that the header's getters return.
 * Language text goes through one name table used in both directions. The screen size takes a
 * single path, SetScreenSize, which also passes it on to the UI layout.
 */
#include "platform/engine/Device.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/engine/ui/RectTransform.h"

namespace mirewind::engine {

namespace {
// Indexed by the numeric value of SystemLanguage, so the order must match the enum: Korean is
// value 5 and sits at index 5.
constexpr std::array<const char*, 10> kLanguageNames = {
    "Japanese", "English", "Chinese", "ChineseSimplified", "ChineseTraditional",
    "Korean",   "French",  "German",  "Spanish",           "Unknown"};
}

const char* Device::LanguageName(SystemLanguage language) {
    return kLanguageNames[static_cast<size_t>(language)];
}

// Compares in lower case, first against the short codes and then against the name table, so "JP"
// gives Japanese and "KOREAN" matches index 5. Text that matches nothing, including an empty
// string, gives Unknown.
SystemLanguage Device::ParseLanguage(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "ja" || lower == "jp")
        return SystemLanguage::Japanese;
    if (lower == "en")
        return SystemLanguage::English;
    if (lower == "zh")
        return SystemLanguage::Chinese;
    for (size_t i = 0; i < kLanguageNames.size(); ++i) {
        std::string candidate(kLanguageNames[i]);
        std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (candidate == lower)
            return static_cast<SystemLanguage>(i);
    }
    return SystemLanguage::Unknown;
}

void Device::SetScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
    // Passes on the clamped members, not the arguments, so the layout sees a size of at least 1 by
    // 1.
    RectTransform::SetScreenSize(static_cast<float>(screenWidth_),
                                 static_cast<float>(screenHeight_));
}

void Device::Configure(const Settings& s) {
    if (s.Has("device.language")) {
        auto name = s.GetString("device.language");
        language_ = ParseLanguage(name);
        if (language_ == SystemLanguage::Unknown && name != "Unknown")
            Log::Warning("settings: unknown device language \"{}\"", name);
    }
    culture_ = s.GetString("device.culture", culture_);
    // Any other text, or a missing key, matches none of the three cases and keeps the current
    // reachability.
    auto reach = s.GetString("device.network", "");
    if (reach == "none")
        reachability_ = NetworkReachability::NotReachable;
    if (reach == "carrier")
        reachability_ = NetworkReachability::ReachableViaCarrier;
    if (reach == "wifi")
        reachability_ = NetworkReachability::ReachableViaLocalArea;
    SetScreenSize(s.GetInt("device.screen.width", screenWidth_),
                  s.GetInt("device.screen.height", screenHeight_));
    // Must follow SetScreenSize, because the default width and height are the clamped screen size.
    // Missing keys reset the area to the full screen rather than keeping the previous one.
    safeArea_ = {s.GetFloat("device.safeArea.x", 0), s.GetFloat("device.safeArea.y", 0),
                 s.GetFloat("device.safeArea.width", static_cast<float>(screenWidth_)),
                 s.GetFloat("device.safeArea.height", static_cast<float>(screenHeight_))};
    sleepTimeout_ = s.GetInt("device.sleepTimeout", sleepTimeout_);
}

}  // namespace mirewind::engine
