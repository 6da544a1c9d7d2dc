#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BuildPaths.h"
#include "platform/engine/Settings.h"

namespace mirewind::bench {

// The game's own settings, with the store and the saves in a scratch folder of the run. The
// content is the source tree's, or the folder MIREWIND_CONTENT names (a copy held still while
// the tree changes, say).
inline engine::Settings StageSettings(const std::filesystem::path& scratch, bool profiled) {
    engine::Settings s;
    s.Load(std::filesystem::path(MIREWIND_SOURCE_DIR) / "config" / "settings.json");
    const char* content = std::getenv("MIREWIND_CONTENT");
    s.Set("content.folder", content && *content ? std::string(content)
                                                : std::string(MIREWIND_SOURCE_DIR) + "/content");
    s.Set("store.path", (scratch / "prefs.sqlite").string());
    s.Set("saves.folder", (scratch / "saves").string());
    s.Set("run.profile", profiled);
    return s;
}

// A folder of the run's own, gone with it.
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("mirewind-stagebench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace mirewind::bench
