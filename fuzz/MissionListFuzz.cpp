// The stored mission list (the progress record's "missions" entry, JSON) and what the game
// does with the missions it holds.
//
// One run per process plays the game's "Missions" scene over a store kept in memory that
// holds a new save. For each input the store gets back that new save with the input as its
// mission list, and the record reads it. Every mission read is described, measured and
// advanced; the record saves and reads its list again, which must give the same missions; the
// panel opens with rows for the missions and every row that offers a claim is clicked.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/MissionBase.h"
#include "core/MissionEntry.h"
#include "core/MissionUI.h"
#include "core/PlayerData.h"
#include "platform/engine/PrefsStore.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/World.h"
#include "platform/engine/ui/Button.h"

namespace {

using namespace mirewind;

struct Game {
    std::unique_ptr<engine::Runtime> rt;
    fuzz::StoreEntries newSave;
    engine::Ref<MissionUI> panel;
};

Game& TheGame() {
    static Game game;
    return game;
}

bool SameMission(const MissionBase& a, const MissionBase& b) {
    return a.progress == b.progress && a.countMax == b.countMax && a.rewardExp == b.rewardExp &&
           a.rewardCoin == b.rewardCoin && a.desc == b.desc && a.type == b.type &&
           a.currentLevel == b.currentLevel;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    Game& game = TheGame();
    game.rt = std::make_unique<engine::Runtime>(fuzz::RunSettings());
    game.rt->Loader().AddSource(fuzz::GameContent());
    PlayerData::Forget();
    PlayerData::NewSave();
    game.newSave = fuzz::StoreSnapshot(game.rt->Prefs());
    if (!game.rt->Scenes().LoadNow("Missions"))
        fuzz::Fail("the game's Missions scene does not load");
    game.rt->Step();
    game.panel = engine::Ref<MissionUI>(game.rt->GetWorld().FindComponent<MissionUI>(true));
    if (!game.panel.Get())
        fuzz::Fail("the Missions scene has no mission panel");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game& game = TheGame();
    engine::PrefsStore& store = game.rt->Prefs();
    fuzz::FillStore(store, game.newSave);
    store.SetString("missions", fuzz::Text(data, size));
    PlayerData& record = *PlayerData::instance();
    record.Read();

    const PlayerData::MissionList read = record.missions;
    for (const auto& mission : read) {
        mission->GetMissionDesc();
        mission->isComplete();
        MissionBase next = *mission;
        next.Next();
        next.GetMissionDesc();
        next.GetProgressValue();
    }

    record.Save();
    record.Read();
    if (record.missions.size() != read.size())
        fuzz::Fail("the mission list read back has another length");
    for (size_t i = 0; i < read.size(); ++i)
        if (!SameMission(*record.missions[i], *read[i]))
            fuzz::Fail("a mission read back differs from the one saved");

    MissionUI* panel = game.panel.Get();
    if (!panel)
        fuzz::Fail("the mission panel is gone");
    panel->Open();
    // A claim rebuilds the rows; the three slots are clicked as they stand after each one.
    for (int click = 0; click < MissionUI::kShownSlots; ++click) {
        for (MissionEntry* row : game.rt->GetWorld().FindComponents<MissionEntry>()) {
            engine::Button* button = row->claimButton.Get();
            if (button && button->Interactable()) {
                button->Click();
                break;
            }
        }
    }
    panel->Close();
    game.rt->Step();
    return 0;
}
