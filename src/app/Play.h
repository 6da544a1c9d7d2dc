#pragma once

#include <optional>

#include "platform/engine/Settings.h"

namespace mirewind {

struct PlayOptions {
    std::optional<int> seed;  // the settings' run.seed when not given
    int maxSeconds = 120;
};

// Boots the title scene and plays headless with the autopilot until the entrance has
// started. Answers the program's exit status.
int RunPlay(engine::Settings settings, const PlayOptions& options);

}  // namespace mirewind
