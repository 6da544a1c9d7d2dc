/*
 * Plays video ads from a script taken from the settings. Show calls nothing back itself: accepted
 * or refused, it leaves an entry in pending_, and Deliver, run in the runtime's Arrivals phase,
 * calls back the entries that are due, in a later frame than their Show. showing_ ties the two
 * together: an accepted Show sets it and the delivery of its entry clears it, so one video shows
 * at a time. The code takes no locks, so calls to it and the frame's phases must share a thread.
 */
#include "platform/ads/SandboxVideoAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/Runtime.h"

namespace mirewind::ads {

namespace {

using engine::Log;
using engine::Settings;

// A result due at game time t arrives in the first frame whose clock reads t; the clock sums
// float frame times, so it may land a hair short.
constexpr double kClockSlack = 1e-9;

// A missing key gives the fallback silently; a value of the wrong type gives it with a warning.
bool ReadBool(const Settings& settings, std::string_view key, bool fallback) {
    const auto* j = settings.Find(key);
    if (!j)
        return fallback;
    if (j->is_boolean())
        return j->get<bool>();
    Log::Warning("settings: {} should be true or false; using {}", key, fallback);
    return fallback;
}

// An unknown text leaves `result` untouched, so the caller keeps the outcome it had.
bool ParseOutcome(const std::string& text, ShowResult& result) {
    if (text == "finished")
        result = ShowResult::Finished;
    else if (text == "skipped")
        result = ShowResult::Skipped;
    else if (text == "failed")
        result = ShowResult::Failed;
    else
        return false;
    return true;
}

}  // namespace

SandboxVideoAdNetwork::SandboxVideoAdNetwork(engine::Runtime& runtime) : runtime_(runtime) {
    Configure();
    system_ = runtime_.AddSystem(engine::Runtime::Phase::Arrivals, [this] { Deliver(); });
}

SandboxVideoAdNetwork::~SandboxVideoAdNetwork() {
    // The registered system captures this object, so it must be gone before the members are.
    runtime_.RemoveSystem(system_);
}

void SandboxVideoAdNetwork::Configure() {
    const Settings& settings = runtime_.GetSettings();
    supported_ = ReadBool(settings, "ads.video.supported", true);
    // Without support the network stays unstarted, whatever initializeOnStart says.
    initialized_ = supported_ && ReadBool(settings, "ads.video.initializeOnStart", true);

    // Read before the ready list, which falls back to this placement when its key is missing.
    if (const auto* j = settings.Find("ads.video.defaultPlacement")) {
        if (j->is_string() && !j->get<std::string>().empty())
            defaultPlacement_ = j->get<std::string>();
        else
            Log::Warning(
                "settings: ads.video.defaultPlacement should be a placement name; using \"{}\"",
                defaultPlacement_);
    }

    if (const auto* j = settings.Find("ads.video.ready")) {
        // A missing key makes the default placement ready, but an empty list or a value that is
        // not a list leaves none ready.
        if (!j->is_array()) {
            Log::Warning(
                "settings: ads.video.ready should be a list of placement names; no placement is "
                "ready");
        } else {
            for (const auto& placement : *j) {
                if (placement.is_string())
                    ready_.insert(placement.get<std::string>());
                else
                    Log::Warning("settings: ads.video.ready: {} is not a placement name; skipped",
                                 placement.dump());
            }
        }
    } else {
        ready_.insert(defaultPlacement_);
    }

    if (const auto* j = settings.Find("ads.video.outcome")) {
        if (!j->is_string() || !ParseOutcome(j->get<std::string>(), outcome_))
            Log::Warning(
                "settings: ads.video.outcome should be \"finished\", \"skipped\" or \"failed\", "
                "not {}; videos finish",
                j->dump());
    }

    if (const auto* j = settings.Find("ads.video.delay")) {
        // SetDelay checks the range, so a negative number here ends up as 0 with its own warning.
        if (j->is_number())
            SetDelay(j->get<float>());
        else
            Log::Warning(
                "settings: ads.video.delay should be a number of seconds, not {}; results come in "
                "the next frame",
                j->dump());
    }
}

void SandboxVideoAdNetwork::Initialize(const std::string& gameId, bool testMode) {
    if (!supported_) {
        Log::Warning("video ads: not supported on this device; not started");
        return;
    }
    if (gameId.empty()) {
        Log::Error("video ads: cannot start without a game identifier");
        return;
    }
    initialized_ = true;
    gameId_ = gameId;
    testMode_ = testMode;
    Log::Info("video ads: started for game {}{}", gameId, testMode ? " in test mode" : "");
}

bool SandboxVideoAdNetwork::IsReady(const std::string& placement) const {
    // Show leaves ready_ alone, so a placement that was shown is ready again once that video's
    // result is delivered.
    return supported_ && initialized_ && !showing_ && ready_.contains(placement);
}

void SandboxVideoAdNetwork::SetReady(const std::string& placement, bool ready) {
    if (ready)
        ready_.insert(placement);
    else
        ready_.erase(placement);
}

void SandboxVideoAdNetwork::SetDelay(float seconds) {
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        Log::Warning(
            "video ads: a delay of {} seconds is not possible; results come in the next frame",
            seconds);
        seconds = 0.0f;
    }
    delay_ = seconds;
}

void SandboxVideoAdNetwork::Show(const std::string& placement, ShowOptions options) {
    if (!supported_ || !initialized_) {
        Log::Warning("video ads: cannot show \"{}\": the network is not started", placement);
        // A refusal comes back through the queue as well, without delay. It passes false for
        // endsShow, so that refusing a second video does not end the one still showing.
        Report(ShowResult::Failed, 0.0f, false, options);
        return;
    }
    if (showing_) {
        Log::Warning("video ads: cannot show \"{}\": another video is showing", placement);
        Report(ShowResult::Failed, 0.0f, false, options);
        return;
    }
    if (!ready_.contains(placement)) {
        Log::Warning("video ads: cannot show \"{}\": no video is ready for it", placement);
        Report(ShowResult::Failed, 0.0f, false, options);
        return;
    }
    showing_ = true;
    shows_.push_back(placement);
    Report(outcome_, delay_, true, options);
}

void SandboxVideoAdNetwork::Report(ShowResult result, float delay, bool endsShow,
                                   ShowOptions& options) {
    const engine::Time& time = runtime_.GetTime();
    // With a delay of 1.5 at game time 20.0 in frame 600, the result is due at 21.5 and not before
    // frame 601. An entry is queued even without a callback, because its delivery also has to
    // clear showing_.
    pending_.push_back({time.GameTime() + delay, time.FrameCount(), result, endsShow,
                        std::move(options.resultCallback)});
}

void SandboxVideoAdNetwork::Deliver() {
    if (pending_.empty())
        return;
    const engine::Time& time = runtime_.GetTime();
    // Taken out first: a callback may show again, and its result belongs to a later frame.
    std::vector<Pending> due;
    std::vector<Pending> later;
    for (auto& p : pending_) {
        if (time.FrameCount() > p.shownInFrame && time.GameTime() + kClockSlack >= p.dueAt)
            due.push_back(std::move(p));
        else
            later.push_back(std::move(p));
    }
    // Must come before the callbacks: a Show made in one appends to pending_, and assigning
    // afterwards would wipe out that entry.
    pending_ = std::move(later);
    // Stable, so results due at the same time keep the order of their Show calls.
    std::stable_sort(due.begin(), due.end(),
                     [](const Pending& a, const Pending& b) { return a.dueAt < b.dueAt; });
    for (auto& p : due) {
        // Cleared before the callback, so that the callback can show the next video straight away.
        if (p.endsShow)
            showing_ = false;
        if (p.callback)
            p.callback(p.result);
    }
}

}  // namespace mirewind::ads
