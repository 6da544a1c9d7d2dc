#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "platform/engine/Settings.h"

namespace mirewind {

struct PlayOptions {
    std::optional<int> seed;  // the settings' run.seed when not given
    int maxSeconds = 120;
    // The built bundles (FOLDER/Android/...); empty: the ones the build made beside the program.
    std::filesystem::path bundles;
    // Where the store, the saves and the download cache live; empty: a fresh temporary folder.
    std::filesystem::path data;
    bool quiet = false;     // no heads-up display and no game log, only the start and summary
    bool realtime = false;  // pace the frames to real time
};

// Serves the built bundles on a loopback port, boots the title the bundle way and plays
// headless with the autopilot until the entrance has started after the download. The heads-up
// display and the summary go to `out`, failures to `err`. Answers the program's exit status.
int RunPlay(engine::Settings settings, const PlayOptions& options, std::ostream& out,
            std::ostream& err);

}  // namespace mirewind
