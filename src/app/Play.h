#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/SessionWatch.h"
#include "platform/engine/Settings.h"

namespace mirewind::engine {
class Runtime;
class WebRequestService;
}  // namespace mirewind::engine

namespace mirewind {

struct ReplayFile;

struct PlayOptions {
    std::optional<int> seed;  // the settings' run.seed when not given
    // Game seconds before the session is given up as stuck.
    int maxSeconds = 3600;
    int stages = 2;                       // stages to play before the session ends
    std::optional<int> startStage;        // 1 to 7: a save that has reached that stage
    std::optional<std::string> language;  // "ja" or "en": the device's system language
    bool interactive = false;             // a person plays from the terminal
    // The game in a browser: a page served on `host`:`port` (0: any free port), at `speed`
    // times real time, played by a person or, with `autopilot`, watched (WebPlay.h).
    bool web = false;
    std::string host = "127.0.0.1";
    int port = 0;
    bool autopilot = false;
    double speed = 1.0;
    bool framesOnRequest = false;  // for tests: frames run only when the page asks
    std::filesystem::path page;    // the built page; empty: the build's
    // The built bundles (FOLDER/Android/...); empty: the ones the build made beside the program.
    std::filesystem::path bundles;
    // Where the store, the saves and the download cache live. Empty: a fresh temporary folder
    // for the autopilot's demo session, the player's own data folder (Settings::DataHome())
    // for a person who plays, who comes back to their progress.
    std::filesystem::path data;
    bool quiet = false;     // no heads-up display and no game log, only the start and summary
    bool realtime = false;  // pace the frames to real time
    // Above 0: `out` is a terminal this many columns wide, where the heads-up line is redrawn
    // in place below the log; 0: a file or a pipe, where each heads-up line is a line.
    int terminalColumns = 0;
    // Above 0: the summary keeps a hash of the whole world state every that many frames.
    int hashEvery = 0;
    // The wall clock as an input of the frames: given, the game's clock reads this moment at
    // the start and moves with game time, so that two runs of a seed read the same moments.
    std::optional<std::chrono::system_clock::time_point> wallClock;
    // Given: the session is written to this file as a replay (docs/replays.md) when it ends.
    // A recorded session starts from a new game and drives each download to its end before
    // the next frame, realtime or not, so that its frames are a function of its inputs.
    std::filesystem::path record;
    // Given: the session plays this replay's frames, with no autopilot, for as many frames as
    // it was recorded, and stops where its world-state hashes part from the recording's.
    const ReplayFile* replay = nullptr;
    // Called after each frame of the headless session (the autopilot's or a replay's), before
    // the autopilot's thumbs move: a viewer, a recorder or a watcher that tallies the session
    // from what the game shows (the balance lab's) reads the finished frame here.
    std::function<void(engine::Runtime&, const SessionWatch&)> afterFrame;
};

// What a session came to, for the summary and for tests.
struct PlaySummary {
    bool finished = false;   // every stage asked for was played and the entrance reached again
    std::string stopReason;  // why not, when not
    std::vector<std::string> scenes;  // in the order they were entered
    std::vector<StageRecord> stages;
    int stagesCleared = 0;
    int kills = 0;
    int finds = 0;
    int coins = 0;       // global 6
    int premium = 0;     // global 4
    int bullets = 0;     // global 5
    int lives = 0;       // the entrance's lives display at the end
    int extraLives = 0;  // global 27
    float timeUsed = 0;  // seconds of stage budgets spent
    int videos = 0;
    int draws = 0;
    std::int64_t frames = 0;
    double gameSeconds = 0;
    double realSeconds = 0;
    std::filesystem::path data;
    bool loaded = false;  // the saved game was loaded as the game started
    int saves = 0;        // saves of the game written
    int failedSaves = 0;  // saves of the game or of the progress record that failed
    std::string unkept;   // why nothing of the session is kept, when the store cannot be written
    std::vector<std::uint64_t> worldHashes;  // every options.hashEvery frames
    std::uint64_t finalHash = 0;             // the world-state hash after the last frame
};

// Serves the built bundles on a loopback port, boots the title the bundle way and plays a
// session: headless with the autopilot from the title through the download to the entrance,
// then `stages` stages and back to the entrance each time; or, interactive, from the terminal
// until the player quits; or, on the web, in a browser until the program is stopped. The game saves
// and loads itself as its scenes say; a store that cannot be written is said at the start, and it
// or any save that failed makes the exit status non-zero. The heads-up display and the summary go
// to `out`, failures to `err`. Answers the program's exit status.
// Drives the open transfers until they have all finished (or a generous real-time limit has
// passed, for a server that stalls), so a session's frames do not depend on the loopback.
void FinishTransfers(engine::WebRequestService& net);
// The wall clock as the frame about to run reads it: the session's first moment moved on by
// the game time.
void FixWallClock(engine::Runtime& runtime, std::chrono::system_clock::time_point start);

int RunPlay(engine::Settings settings, const PlayOptions& options, std::ostream& out,
            std::ostream& err, PlaySummary* summary = nullptr);

}  // namespace mirewind
