#pragma once

#include <array>
#include <string_view>

namespace mirewind::engine {
class Runtime;
}

namespace mirewind::framework {

// The languages the game's texts exist in, and the one currently shown. Language 0 is the one
// the game is written in: a text missing in another language falls back to it.
class Languages {
  public:
    static constexpr int kJapanese = 0;
    static constexpr int kEnglish = 1;
    static constexpr int kCount = 2;

    Languages() = default;

    static constexpr bool IsValid(int language) { return language >= 0 && language < kCount; }
    // "Japanese", "English"; "" for a number that is no language.
    static std::string_view Name(int language);

    int CurrentLanguage() const { return current_; }
    // A number that is no language is refused with a warning; the current one stays.
    void SetLanguage(int language);

  private:
    static constexpr std::array<std::string_view, kCount> kNames = {"Japanese", "English"};
    int current_ = kJapanese;
};

}  // namespace mirewind::framework
