#include "app/Play.h"

#include <iostream>

#include "app/Autopilot.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind {

int RunPlay(engine::Settings settings, const PlayOptions& options) {
    if (options.seed)
        settings.Set("run.seed", *options.seed);
    engine::Runtime runtime(std::move(settings));
    if (!runtime.Scenes().LoadNow("Title")) {
        engine::Log::Error("play: the title scene could not be loaded");
        return 1;
    }
    Autopilot autopilot(runtime);
    const auto maxFrames = static_cast<int>(options.maxSeconds / runtime.GetTime().FrameTime());
    bool entranceStarted = false;
    for (int frame = 0; frame < maxFrames && !entranceStarted; ++frame) {
        bool inEntrance = runtime.Scenes().ActiveSceneName() == "Entrance";
        runtime.Step();
        // The entrance has started once one frame of it has run.
        entranceStarted = inEntrance && runtime.Scenes().ActiveSceneName() == "Entrance";
        autopilot.Tick();
    }
    if (!entranceStarted) {
        engine::Log::Error("play: the entrance was not reached within {} seconds",
                           options.maxSeconds);
        return 1;
    }
    std::cout << "play: the entrance has started after " << runtime.GetTime().FrameCount()
              << " frames (" << runtime.GetTime().GameTime() << " s of game time)\n";
    return 0;
}

}  // namespace mirewind
