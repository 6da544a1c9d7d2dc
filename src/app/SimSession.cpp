#include "app/SimSession.h"

#include <nlohmann/json.hpp>

namespace mirewind {

namespace {

using nlohmann::json;

json StageJson(const SimStage& s) {
    return {{"index", s.index},
            {"stage", s.stage},
            {"outcome", s.outcome},
            {"continued", s.continued},
            {"kills", s.kills},
            {"teddyBears", s.teddyBears},
            {"origami", s.origami},
            {"coinsBanked", s.coinsBanked},
            {"premiumBanked", s.premiumBanked},
            {"bulletsUsed", s.bulletsUsed},
            {"bulletsLeft", s.bulletsLeft},
            {"livesLost", s.livesLost},
            {"extraLivesLost", s.extraLivesLost},
            {"videos", s.videos},
            {"zombiesLeft", s.zombiesLeft},
            {"timeUsed", s.timeUsed},
            {"frames", s.frames}};
}

SimStage StageOf(const json& j) {
    SimStage s;
    j.at("index").get_to(s.index);
    j.at("stage").get_to(s.stage);
    j.at("outcome").get_to(s.outcome);
    j.at("continued").get_to(s.continued);
    j.at("kills").get_to(s.kills);
    j.at("teddyBears").get_to(s.teddyBears);
    j.at("origami").get_to(s.origami);
    j.at("coinsBanked").get_to(s.coinsBanked);
    j.at("premiumBanked").get_to(s.premiumBanked);
    j.at("bulletsUsed").get_to(s.bulletsUsed);
    j.at("bulletsLeft").get_to(s.bulletsLeft);
    j.at("livesLost").get_to(s.livesLost);
    j.at("extraLivesLost").get_to(s.extraLivesLost);
    j.at("videos").get_to(s.videos);
    j.at("zombiesLeft").get_to(s.zombiesLeft);
    j.at("timeUsed").get_to(s.timeUsed);
    j.at("frames").get_to(s.frames);
    return s;
}

}  // namespace

std::string SimSession::ToJson() const {
    json stageList = json::array();
    for (const SimStage& s : stages)
        stageList.push_back(StageJson(s));
    json eventList = json::array();
    for (const SimDraw& e : events)
        eventList.push_back({{"stageIndex", e.stageIndex},
                             {"kind", e.kind},
                             {"value", e.value},
                             {"amount", e.amount},
                             {"detail", e.detail},
                             {"at", e.at}});
    const json j = {{"seed", seed},
                    {"status", status},
                    {"reason", reason},
                    {"replay", replay},
                    {"stagesPlayed", stagesPlayed},
                    {"cleared", cleared},
                    {"kills", kills},
                    {"finds", finds},
                    {"coins", coins},
                    {"premium", premium},
                    {"bullets", bullets},
                    {"lives", lives},
                    {"extraLives", extraLives},
                    {"videos", videos},
                    {"draws", draws},
                    {"timeUsed", timeUsed},
                    {"frames", frames},
                    {"gameSeconds", gameSeconds},
                    {"realSeconds", realSeconds},
                    {"stages", stageList},
                    {"events", eventList}};
    // Replaced, not thrown on: a detail comes from log text.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<SimSession> SimSession::FromJson(std::string_view text, std::string* error) {
    try {
        const json j = json::parse(text);
        SimSession s;
        j.at("seed").get_to(s.seed);
        j.at("status").get_to(s.status);
        j.at("reason").get_to(s.reason);
        j.at("replay").get_to(s.replay);
        j.at("stagesPlayed").get_to(s.stagesPlayed);
        j.at("cleared").get_to(s.cleared);
        j.at("kills").get_to(s.kills);
        j.at("finds").get_to(s.finds);
        j.at("coins").get_to(s.coins);
        j.at("premium").get_to(s.premium);
        j.at("bullets").get_to(s.bullets);
        j.at("lives").get_to(s.lives);
        j.at("extraLives").get_to(s.extraLives);
        j.at("videos").get_to(s.videos);
        j.at("draws").get_to(s.draws);
        j.at("timeUsed").get_to(s.timeUsed);
        j.at("frames").get_to(s.frames);
        j.at("gameSeconds").get_to(s.gameSeconds);
        j.at("realSeconds").get_to(s.realSeconds);
        for (const json& stage : j.at("stages"))
            s.stages.push_back(StageOf(stage));
        for (const json& e : j.at("events")) {
            SimDraw d;
            e.at("stageIndex").get_to(d.stageIndex);
            e.at("kind").get_to(d.kind);
            e.at("value").get_to(d.value);
            e.at("amount").get_to(d.amount);
            e.at("detail").get_to(d.detail);
            e.at("at").get_to(d.at);
            s.events.push_back(std::move(d));
        }
        return s;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

}  // namespace mirewind
