#include "app/Play.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/Autopilot.h"
#include "app/BundleServer.h"
#include "flow/LegacyAssetBundleManager.h"
#include "flow/LoadScenes.h"
#include "flow/TitleUI.h"
#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/net/WebRequestService.h"
#include "platform/engine/ui/Text.h"

namespace mirewind {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The scenes the download path passes, in order, up to the hub.
const std::vector<std::string> kDownloadPath = {"DownloadAssetBundle", "Classroom", "Entrance"};

// A fresh folder of the run's own under the temporary directory, kept afterwards so the store
// and the saves can be looked at; empty when none could be made.
fs::path MakeDataFolder() {
    std::string pattern = (fs::temp_directory_path() / "mirewind-play-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

std::string Joined(const std::vector<std::string>& scenes) {
    std::string out;
    for (const auto& scene : scenes)
        out += (out.empty() ? "" : " -> ") + scene;
    return out;
}

// Whether the download path's scenes were visited in order after the title.
bool WentTheDownloadWay(const std::vector<std::string>& visited) {
    auto at = visited.begin();
    for (const auto& scene : kDownloadPath) {
        at = std::find(at, visited.end(), scene);
        if (at == visited.end())
            return false;
    }
    return true;
}

// The texts of the heads-up display that can be read off the open scenes.
std::string HudTexts(engine::World& world) {
    engine::GameObject* canvas = world.FindWithTag("GameTimeCanvas");
    if (!canvas)
        return "";
    std::string out;
    for (const char* name : {"Life", "ExLife", "Soul", "Ammo"}) {
        for (engine::Text* text : canvas->GetComponentsInChildren<engine::Text>()) {
            if (text->gameObject().Name() != name)
                continue;
            out += std::string("  ") + name + " \"" + text->text + "\"";
            break;
        }
    }
    return out;
}

std::string DownloadStatus(engine::World& world) {
    auto* keeper = world.FindComponent<LegacyAssetBundleManager>(true);
    engine::Text* status = keeper ? keeper->progress.Get() : nullptr;
    return status ? status->text : "";
}

}  // namespace

int RunPlay(engine::Settings settings, const PlayOptions& options, std::ostream& out,
            std::ostream& err) {
    const auto realStart = Clock::now();
    const fs::path bundles =
        options.bundles.empty() ? fs::path(MIREWIND_BUNDLES_DIR) : options.bundles;
    if (!fs::is_regular_file(bundles / "Android" / "Android")) {
        err << "play: no built bundles in " << bundles.string()
            << " (build them with: mirewind bundle build CONTENT " << bundles.string() << ")\n";
        return 1;
    }
    fs::path data = options.data;
    std::error_code ec;
    if (data.empty())
        data = MakeDataFolder();
    else
        fs::create_directories(data, ec);
    if (data.empty() || !fs::is_directory(data)) {
        err << "play: cannot make the data folder " << data.string() << "\n";
        return 1;
    }
    BundleServer server(bundles, true);
    if (!server.Start(0)) {
        err << "play: cannot serve " << bundles.string() << " on 127.0.0.1\n";
        return 1;
    }
    out << "play: data in " << data.string() << "\n"
        << "play: bundles of " << bundles.string() << " served at " << server.BaseUrl() << "\n";

    if (options.seed)
        settings.Set("run.seed", *options.seed);
    settings.Set("store.path", (data / "prefs.sqlite").string());
    settings.Set("saves.folder", (data / "saves").string());
    settings.Set("cache.folder", (data / "cache").string());
    settings.Set(LoadScenes::kWebServerHostSetting, "127.0.0.1:" + std::to_string(server.Port()));
    settings.Set(LegacyAssetBundleManager::kUrlSetting, server.BaseUrl() + "/Android/audio");
    settings.Set(TitleUI::kUseAssetBundleSetting, true);

    if (options.quiet)
        engine::Log::SetConsoleEnabled(false);
    int status = 1;
    std::vector<std::string> visited;
    std::int64_t frames = 0;
    double gameSeconds = 0.0;
    {
        engine::Runtime runtime(std::move(settings));
        if (!runtime.Scenes().LoadNow("Title")) {
            err << "play: the title scene could not be loaded\n";
            engine::Log::SetConsoleEnabled(true);
            return 1;
        }
        visited.push_back("Title");
        auto& net = runtime.Service<engine::WebRequestService>();
        Autopilot autopilot(runtime);
        const double frameTime = runtime.GetTime().FrameTime();
        const auto maxFrames = static_cast<int>(options.maxSeconds / frameTime);
        int nextHudSecond = 1;
        std::string download;
        bool entranceStarted = false;
        for (int frame = 0; frame < maxFrames && !entranceStarted; ++frame) {
            const bool inEntrance = runtime.Scenes().ActiveSceneName() == "Entrance";
            // Let the loopback transfers move, so a download advances with the frames.
            if (net.ActiveCount() > 0)
                net.WaitForActivity(5);
            runtime.Step();
            const std::string scene = runtime.Scenes().ActiveSceneName();
            if (visited.back() != scene)
                visited.push_back(scene);
            // The entrance has started once one frame of it has run.
            entranceStarted = inEntrance && scene == "Entrance";
            const double now = runtime.GetTime().GameTime();
            if (!options.quiet) {
                const std::string shown = DownloadStatus(runtime.GetWorld());
                if (shown != download && !shown.empty())
                    out << "download: " << shown << "\n";
                download = shown;
                if (now >= nextHudSecond) {
                    out << "hud  " << static_cast<int>(now) << " s  frame "
                        << runtime.GetTime().FrameCount() << "  " << scene
                        << HudTexts(runtime.GetWorld()) << "\n";
                    nextHudSecond = static_cast<int>(now) + 1;
                }
            }
            autopilot.Tick();
            if (options.realtime)
                std::this_thread::sleep_until(
                    realStart + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>((frame + 1) * frameTime)));
        }
        frames = runtime.GetTime().FrameCount();
        gameSeconds = runtime.GetTime().GameTime();
        if (!entranceStarted)
            err << "play: the entrance was not reached within " << options.maxSeconds
                << " s of game time (scenes: " << Joined(visited) << ")\n";
        else if (!WentTheDownloadWay(visited))
            err << "play: the entrance was reached without the download (scenes: "
                << Joined(visited) << ")\n";
        else
            status = 0;
    }
    server.Stop();
    engine::Log::SetConsoleEnabled(true);
    const std::chrono::duration<double> real = Clock::now() - realStart;
    out << "play: " << (status == 0 ? "the entrance has started" : "stopped") << "\n"
        << "  scenes visited:   " << Joined(visited) << "\n"
        << "  frames simulated: " << frames << " (" << gameSeconds << " s of game time)\n"
        << "  real time taken:  " << real.count() << " s\n";
    return status;
}

}  // namespace mirewind
