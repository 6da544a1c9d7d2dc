#pragma once

#include <filesystem>
#include <iosfwd>

#include "platform/engine/Settings.h"

namespace mirewind {

struct PlaySummary;

struct ReplayOptions {
    std::filesystem::path file;
    // The built bundles the recording played; empty: the ones the build made.
    std::filesystem::path bundles;
    // An empty folder for the replay's store, saves and cache; empty: a fresh temporary one.
    std::filesystem::path data;
    bool quiet = false;
    // Shown in the browser viewer instead, on `port` (0: any free one) at `speed`.
    bool web = false;
    int port = 0;
    double speed = 1.0;
    std::filesystem::path page;  // the built page; empty: the build's
};

// `mirewind replay FILE`: plays a recorded session again headless from its recorded inputs
// alone and says whether it ended as recorded (the frames, the stages with their kills and
// finds, and the world-state hashes all along). A file that is damaged, of another format
// version, or recorded by another build or with other content is refused before anything is
// played. `settings` gives only the content folder; everything else comes from the recording.
// With `web` the replay is shown in the browser viewer until a stop signal (ReplayWeb).
// Answers the exit status: 0 when the replay ends as recorded.
int RunReplay(const engine::Settings& settings, const ReplayOptions& options, std::ostream& out,
              std::ostream& err, PlaySummary* summary = nullptr);

}  // namespace mirewind
