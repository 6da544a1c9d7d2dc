#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ContentSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind::engine::test {

// A frame time and fixed step of 1/8 s are exact in binary: after n frames the game time is
// exactly n/8, so a wait lands on a frame the test can name.
inline constexpr float kFrame = 0.125f;

inline Settings TestSettings() {
    Settings s;
    s.Set("run.frameTime", kFrame);
    s.Set("run.fixedStep", kFrame);
    return s;
}

// What the probes of a test saw, in order, as "Name:hook".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// The entries of the journal that end in one of `hooks`.
inline std::vector<std::string> JournalOf(std::initializer_list<std::string_view> hooks) {
    std::vector<std::string> out;
    for (const auto& entry : Journal()) {
        auto colon = entry.rfind(':');
        std::string_view hook = std::string_view(entry).substr(colon + 1);
        for (auto h : hooks)
            if (hook == h)
                out.push_back(entry);
    }
    return out;
}

// A content folder (scenes/, templates/, assets/) in a fresh temporary directory.
class TempContent {
  public:
    TempContent() {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("mirewind-engine-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        std::filesystem::remove_all(root_);
        for (const char* sub : {"scenes", "templates", "assets"})
            std::filesystem::create_directories(root_ / sub);
    }
    ~TempContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempContent(const TempContent&) = delete;
    TempContent& operator=(const TempContent&) = delete;

    // Writes NAME.json of `kind` and answers the label errors will name it by.
    std::string Write(ContentKind kind, std::string_view name, std::string_view text) const {
        const char* sub = kind == ContentKind::Scene      ? "scenes"
                          : kind == ContentKind::Template ? "templates"
                                                          : "assets";
        auto path = root_ / sub / (std::string(name) + ".json");
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string Scene(std::string_view name, std::string_view text) const {
        return Write(ContentKind::Scene, name, text);
    }
    std::string Template(std::string_view name, std::string_view text) const {
        return Write(ContentKind::Template, name, text);
    }
    std::string Assets(std::string_view name, std::string_view text) const {
        return Write(ContentKind::Asset, name, text);
    }
    std::shared_ptr<ContentFolder> Folder() const { return std::make_shared<ContentFolder>(root_); }

  private:
    std::filesystem::path root_;
};

// One runtime per test with the exact frame time above, a content folder it reads from and
// a capture of everything logged.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() {
        Journal().clear();
        rt.Loader().AddSource(content.Folder());
    }
    ~EngineTest() override { Journal().clear(); }

    LogCapture log;
    TempContent content;
    Runtime rt{TestSettings()};
    World& world = rt.GetWorld();
};

}  // namespace mirewind::engine::test
