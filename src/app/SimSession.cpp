/*
 * Turns session records into JSON text and back, so that a session's process can pass its result
 * to the runner as a line of output.
 */
#include "app/SimSession.h"

#include <nlohmann/json.hpp>

namespace mirewind {

// Member names become the JSON keys. A field missing from these lists is silently not carried
// over, while a listed key absent from the text makes reading throw.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SimStage, index, stage, outcome, continued, kills, teddyBears,
                                   origami, coinsBanked, premiumBanked, bulletsUsed, bulletsLeft,
                                   livesLost, extraLivesLost, videos, zombiesLeft, timeUsed, frames)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SimDraw, stageIndex, kind, value, amount, detail, at)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(SimSession, seed, status, reason, replay, stagesPlayed, cleared,
                                   kills, finds, coins, premium, bullets, lives, extraLives, videos,
                                   draws, timeUsed, frames, gameSeconds, realSeconds, stages,
                                   events)

std::string SimSession::ToJson() const {
    // Replaced, not thrown on: a detail comes from log text.
    return nlohmann::json(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Malformed text, a missing key and a wrong type all arrive as exceptions, so a partly filled
// session is not returned.
std::optional<SimSession> SimSession::FromJson(std::string_view text, std::string* error) {
    try {
        return nlohmann::json::parse(text).get<SimSession>();
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

}  // namespace mirewind
