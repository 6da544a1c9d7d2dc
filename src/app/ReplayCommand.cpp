/*
 * Plays a recorded session again and turns the result into an exit status. RunReplay loads the
 * file, refuses one from another build, fills the settings and PlayOptions from the recording and
 * hands both to RunPlay. Difference then holds the PlaySummary that comes back against the
 * recorded outcome. Here 2 means refused before playing, 1 a different ending and 0 a match; a
 * failing status of RunPlay is passed on unchanged.
 */
#include "app/ReplayCommand.h"

#include <chrono>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/BuildIdentity.h"
#include "app/Play.h"
#include "app/ReplayFile.h"

namespace mirewind {

namespace {

// The first way the replay's ending differs from the recording's; empty when none does.
std::string Difference(const ReplayOutcome& recorded, const PlaySummary& replayed) {
    const auto differs = [](const char* what, auto was, auto is) {
        return fmt::format("{}: {} recorded, {} replayed", what, was, is);
    };
    // The first mismatch is the one reported, so a replay with too few hashes is named by that
    // rather than by the kills it never reached.
    if (replayed.worldHashes.size() != recorded.worldHashes.size())
        return differs("world hashes", recorded.worldHashes.size(), replayed.worldHashes.size());
    if (static_cast<int>(replayed.stages.size()) != recorded.stagesPlayed)
        return differs("stages", recorded.stagesPlayed, replayed.stages.size());
    if (replayed.stagesCleared != recorded.stagesCleared)
        return differs("stages cleared", recorded.stagesCleared, replayed.stagesCleared);
    if (replayed.kills != recorded.kills)
        return differs("kills", recorded.kills, replayed.kills);
    if (replayed.finds != recorded.finds)
        return differs("finds", recorded.finds, replayed.finds);
    // Both hashes are shown as 16 hex digits with leading zeros, so 255 reads 00000000000000ff.
    if (replayed.finalHash != recorded.finalHash)
        return differs("the last world hash", fmt::format("{:016x}", recorded.finalHash),
                       fmt::format("{:016x}", replayed.finalHash));
    return "";
}

}  // namespace

int RunReplay(const engine::Settings& settings, const ReplayOptions& options, std::ostream& out,
              std::ostream& err, PlaySummary* summary) {
    const std::string name = options.file.string();
    std::string problem;
    const auto replay = ReplayFile::Load(options.file, &problem);
    if (!replay) {
        err << "replay: " << name << " is refused: " << problem << "\n";
        return 2;
    }
    if (replay->build != BuildIdentity::Program()) {
        err << "replay: " << name << " is refused: it was recorded by " << replay->build
            << ", and this is " << BuildIdentity::Program() << "\n";
        return 2;
    }
    // This parse has no handler: ReplayFile::Decode has already refused settings that are not a
    // JSON object.
    engine::Settings recorded = engine::Settings::FromJson(nlohmann::json::parse(replay->settings));
    recorded.Set("content.folder", settings.GetString("content.folder", "content"));
    PlayOptions play;
    play.bundles = options.bundles;
    play.data = options.data;
    play.quiet = options.quiet;
    play.stages = replay->stages;
    // The file stores 0 for no start stage; the option is then left unset.
    if (replay->startStage > 0)
        play.startStage = replay->startStage;
    play.wallClock =
        std::chrono::system_clock::time_point(std::chrono::microseconds(replay->clockStartMicros));
    // The same interval as the recording, or the hash counts could not match: 1000 frames hashed
    // every 300 give 3.
    play.hashEvery = replay->outcome.hashEvery;
    // Points into the local optional, which outlives the RunPlay call.
    play.replay = &*replay;
    play.web = options.web;
    play.port = options.port;
    play.speed = options.speed;
    play.page = options.page;
    PlaySummary local;
    PlaySummary& result = summary ? *summary : local;
    // A replay that parts from its recording stops there, and play says where.
    if (const int status = RunPlay(std::move(recorded), play, out, err, &result);
        status != 0 || options.web)
        return status;
    // Reached only when a headless run answered 0; a web replay has returned by now without this
    // comparison.
    if (const std::string difference = Difference(replay->outcome, result); !difference.empty()) {
        err << "replay: " << name << " does not end as recorded (" << difference << ")\n";
        return 1;
    }
    out << fmt::format(
        "replay: {} ends as recorded: {} frames, {} kills, {} finds, world {:016x}\n", name,
        replay->outcome.frames, result.kills, result.finds, result.finalHash);
    return 0;
}

}  // namespace mirewind
