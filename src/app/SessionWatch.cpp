#include "app/SessionWatch.h"

#include <algorithm>
#include <string_view>

#include "core/ACUtil.h"
#include "encounters/ShootingEvent.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/InputQueue.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/ui/Text.h"
#include "platform/framework/Variables.h"
#include "stage/GameTimeManager.h"

namespace mirewind {

namespace {

// A player looks at a new screen this long before anything on it counts.
constexpr double kSessionWatchSettle = 1.0;
// How often the stage's finds and message are read, and what is not there looked for again.
constexpr double kSessionWatchGlance = 0.25;
const char* const kSessionWatchMessage = "StageHUD/Message";

// The buttons whose clicks the account counts, by their paths.
const char* const kVideoButtons[] = {"GameTimeCanvas/SafeArea/Videos/ExLifeVideo",
                                     "GameTimeCanvas/SafeArea/Videos/TreasureVideo",
                                     "ShopCanvas/Header/Video"};
const char* const kPrizeClose = "PrizeCanvas/Panel/Close";
const char* const kContinue = "ContinueMenu/Panel/ContinueButton";
const char* const kResultBack = "ResultMenu/Panel/BackButton";

}  // namespace

double SessionWatch::Now() const {
    return runtime_.GetTime().GameTime();
}

void SessionWatch::AfterFrame() {
    static const std::string kNoScene;
    const engine::Scene* active = runtime_.GetWorld().ActiveScene();
    const std::string& scene = active ? active->Name() : kNoScene;
    if (scene != scene_)
        EnterScene(scene);
    CountClicks();
    if (inStage_ && Now() - sceneSince_ >= kSessionWatchSettle)
        RecordStage();
}

void SessionWatch::EnterScene(const std::string& scene) {
    if (inStage_)
        ++stagesFinished_;
    scene_ = scene;
    inStage_ = scene == "MainStage";
    sceneSince_ = Now();
    message_.Reset();
    encounter_.Reset();
    timer_.Reset();
    lookAgainAt_ = 0.0;
    nextRecordAt_ = 0.0;
    if (inStage_) {
        stages_.push_back({});
        stages_.back().stage = runtime_.Service<framework::Variables>().GetGlobalInt(
            ACUtil::GVAR_SELECTED_STAGE_NUMBER);
    }
}

// The clicks the frame applied, on the buttons the account knows; one that ran nothing
// (gone, or not taking clicks) is counted as the player's try all the same.
void SessionWatch::CountClicks() {
    const auto& clicks = runtime_.Service<engine::InputQueue>().Applied().clicks;
    for (engine::ObjectId id : clicks) {
        const engine::Component* button = runtime_.GetWorld().ComponentById(id);
        if (!button)
            continue;
        const std::string path = button->gameObject().Path();
        if (std::find(std::begin(kVideoButtons), std::end(kVideoButtons), path) !=
            std::end(kVideoButtons))
            ++videos_;
        else if (path == kPrizeClose)
            ++draws_;
        else if (inStage_ && !stages_.empty() && path == kContinue)
            stages_.back().continued = true;
        else if (inStage_ && !stages_.empty() && path == kResultBack)
            stages_.back().shootingResult = true;
    }
}

void SessionWatch::RecordStage() {
    StageRecord& record = stages_.back();
    engine::World& world = runtime_.GetWorld();
    const bool look = Now() >= lookAgainAt_;
    if (!encounter_.Get() && look)
        encounter_ = world.FindComponent<ShootingEvent>(true);
    if (!timer_.Get() && look)
        timer_ = world.FindComponent<GameTimeManager>(true);
    if (look && (!encounter_.Get() || !timer_.Get()))
        lookAgainAt_ = Now() + kSessionWatchGlance;
    // The kills and the clock count up to the last frame of the stage.
    if (const ShootingEvent* encounter = encounter_.Get())
        record.kills = std::max(record.kills, encounter->killed);
    if (const GameTimeManager* timer = timer_.Get())
        record.timeUsed = GameTimeManager::kBudgetSeconds - timer->LeftTotalGameTimeSec();
    // The finds and the message are glanced at: a stage ends with its message up and the play
    // held for seconds before the scene changes, so the last glance sees how it ended.
    if (Now() < nextRecordAt_)
        return;
    nextRecordAt_ = Now() + kSessionWatchGlance;
    auto& variables = runtime_.Service<framework::Variables>();
    record.finds = variables.GetLocalInt(ACUtil::STAGE_VAR_TEDDY_BEAR) +
                   variables.GetLocalInt(ACUtil::STAGE_VAR_ORIGAMI);
    if (!message_.Get()) {
        const std::string_view path = kSessionWatchMessage;
        const auto slash = path.find('/');
        if (engine::GameObject* hud = world.Find(path.substr(0, slash)))
            if (engine::GameObject* object = hud->FindChild(path.substr(slash + 1)))
                message_ = object->GetComponent<engine::Text>();
    }
    if (const engine::Text* text = message_.Get()) {
        if (text->GetText() == "STAGE CLEAR")
            record.cleared = true;
        else if (text->GetText() == "GAME OVER" || text->GetText() == "TIME UP")
            record.gaveUp = true;
        if (text->GetText() == "TIME UP")
            record.timeUp = true;
    }
}

}  // namespace mirewind
