#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirewind {

// One stage of a balance-lab session, as the watcher tallied it.
struct SimStage {
    int index = 0;  // 0 for the session's first stage
    int stage = 0;  // the stage number played
    // "cleared", "given up", "time up", "shooting result" (the extra stage's end) or
    // "unfinished" (the session stopped inside the stage).
    std::string outcome;
    bool continued = false;  // a continue video gave a life back
    int kills = 0;
    int teddyBears = 0;
    int origami = 0;
    int coinsBanked = 0;    // global coins after the stage less before it
    int premiumBanked = 0;  // the same for premium coins
    int bulletsUsed = 0;    // shots fired
    int bulletsLeft = 0;    // spare and magazine at the stage's last frame
    int livesLost = 0;
    int extraLivesLost = 0;
    int videos = 0;       // continue videos started in the stage
    int zombiesLeft = 0;  // alive at the stage's last frame
    double timeUsed = 0;
    std::int64_t frames = 0;

    friend bool operator==(const SimStage&, const SimStage&) = default;
};

// A draw worth tallying: a door's lottery, a treasure prize, a spawn level reached, a zombie's
// walking speed.
struct SimDraw {
    // Stage the draw belongs to; draws at the entrance belong to the stage that follows them.
    int stageIndex = 0;
    std::string kind;  // "door", "treasure", "level", "spawn"
    // door: the draw from 0 to 99; treasure: the prize index; level: the level; spawn: 1 fast
    int value = 0;
    // door: bullets found; treasure: redraws on empty stocks; level: kills; spawn: 0
    int amount = 0;
    std::string detail;  // door: what came of it; treasure: the prize; spawn: the zombie
    double at = 0;       // seconds of game time since the stage began (entrance: session)

    friend bool operator==(const SimDraw&, const SimDraw&) = default;
};

// A whole session of the balance lab: one seed, the autopilot at the controls.
struct SimSession {
    int seed = 0;
    // "finished"; "stuck" (a stage timed out or the game-time cap was reached); "crashed"
    // (the session's process died of a signal); "hung" (the wall-time cap); "error".
    std::string status;
    std::string reason;  // why, when not finished
    std::string replay;  // the command that plays this session again
    int stagesPlayed = 0;
    int cleared = 0;
    int kills = 0;
    int finds = 0;
    int coins = 0;
    int premium = 0;
    int bullets = 0;
    int lives = 0;
    int extraLives = 0;
    int videos = 0;
    int draws = 0;
    double timeUsed = 0;
    std::int64_t frames = 0;
    double gameSeconds = 0;
    double realSeconds = 0;  // not part of what a seed decides
    std::vector<SimStage> stages;
    std::vector<SimDraw> events;

    // One line of JSON, how a session's process hands its record over.
    std::string ToJson() const;
    static std::optional<SimSession> FromJson(std::string_view text, std::string* error);
};

}  // namespace mirewind
