/*
 * Runs a door's one-time lottery and shows what was found through an action list. SetOpen has to
 * mark the door open before LotsItem does anything; LotsItem then spends the single draw and hands
 * over to lots. That either counts a find in the stage variables or the ammunition and passes its
 * text to Announce, or may start the stage's scare cutscene.
 */
#include "rewards/MoveableDoor.h"

#include <string>

#include "core/ACUtil.h"
#include "platform/engine/ChangeClock.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/framework/ActionParameter.h"
#include "platform/framework/ActionRunner.h"
#include "rewards/ObjectReferenceTemplete.h"

namespace mirewind {

MW_REGISTER(MoveableDoor) {
    // What a view shows of it and may read.
    type.State("open", &MoveableDoor::IsOpen).TellsState();
    type.Field("assetList", &MoveableDoor::assetList)
        .Field("isOpen", &MoveableDoor::IsOpen, &MoveableDoor::SetOpen)
        .Field("isFirst", &MoveableDoor::isFirst)
        .Operation("LotsItem", &MoveableDoor::LotsItem);
}

void MoveableDoor::SetOpen(bool value) {
    // Setting the same value again returns early, so the state clock ticks only for a real change.
    if (value == isOpen_)
        return;
    isOpen_ = value;
    engine::StateClock::Tick(Id());
}

MoveableDoor* MoveableDoor::On(engine::GameObject* object) {
    return object ? object->GetComponent<MoveableDoor>() : nullptr;
}

void MoveableDoor::LotsItem() {
    if (!isFirst || !isOpen_)
        return;
    // Spent before the draw, so the door gives no second one, even when the draw finds nothing or
    // ends in a warning.
    isFirst = false;
    lots();
}

void MoveableDoor::lots() {
    const bool japanese = runtime().GetDevice().Language() == engine::SystemLanguage::Japanese;
    engine::Random& random = runtime().GetRandom();
    // One draw picks the outcome by adding up the chances: 0..2 is a bear, 3..12 an origami,
    // 13..27 bullets, and 28..99 nothing.
    const int draw = random.Range(0, 100);
    ObjectReferenceTemplete* stage = ObjectReferenceTemplete::Find();

    // Each draw is logged in one line, so that many sessions can be tallied against the odds.
    if (draw >= ITEM_BEAR + ITEM_ORIGAMI + ITEM_AMMO) {
        const int scare = random.Range(0, 100);
        engine::Log::Info("door {}: drew {}, scare draw {}", gameObject().Path(), draw, scare);
        // The test lets 0..4 through, five draws in a hundred. With 72 in 100 doors empty, about
        // 3.6 in 100 openings lead to a scare.
        if (scare > HORROR_MAX)
            return;
        if (!stage) {
            engine::Log::Warning("door {}: no \"{}\" object with its references; no scare",
                                 gameObject().Path(), ObjectReferenceTemplete::kObjectName);
            return;
        }
        if (framework::Cutscene* horror = stage->cutsceneHorror.Get())
            horror->Interact();
        else
            engine::Log::Warning("door {}: \"{}\" names no scare cutscene", gameObject().Path(),
                                 ObjectReferenceTemplete::kObjectName);
        return;
    }

    if (!assetList) {
        // Without the list the find could not be shown, so nothing is counted either.
        if (!stage) {
            engine::Log::Warning(
                "door {}: no \"{}\" object with its references; the find is not counted",
                gameObject().Path(), ObjectReferenceTemplete::kObjectName);
            return;
        }
        // Kept on the door in place of its own empty reference; Announce reads it from there.
        assetList = stage->actionListItem;
    }

    std::string text;
    // Bears and origami are logged here; a bullet find waits until its count is drawn, so that its
    // single line can hold both numbers.
    if (draw < ITEM_BEAR + ITEM_ORIGAMI)
        engine::Log::Info("door {}: drew {}", gameObject().Path(), draw);
    if (draw < ITEM_BEAR) {
        ACUtil::IncreaseLocalVar(ACUtil::STAGE_VAR_TEDDY_BEAR, 1);
        text = japanese ? kBearJa : kBearEn;
    } else if (draw < ITEM_BEAR + ITEM_ORIGAMI) {
        ACUtil::IncreaseLocalVar(ACUtil::STAGE_VAR_ORIGAMI, 1);
        text = japanese ? kOrigamiJa : kOrigamiEn;
    } else {
        // Yields 1 to 4, as the upper bound is left out.
        const int bullets = random.Range(ITEM_AMMO_MIN, ITEM_AMMO_MAX);
        engine::Log::Info("door {}: drew {}, {} bullets", gameObject().Path(), draw, bullets);
        ACUtil::IncreaseAmmo(bullets);
        text = std::to_string(bullets) + (japanese ? kAmmoJa : kAmmoEn);
    }
    Announce(text);
}

void MoveableDoor::Announce(const std::string& text) {
    if (!assetList) {
        engine::Log::Warning("door {}: no found-item list to show \"{}\"", gameObject().Path(),
                             text);
        return;
    }
    const auto& declared = assetList->parameters;
    // The text can only be handed over when the list declares a string parameter first; otherwise
    // the list still runs, just without it.
    if (declared.empty() || declared.front().parameterType != framework::ParameterType::String) {
        engine::Log::Warning(
            "found-item list \"{}\" has no text parameter first; it runs "
            "without the text \"{}\"",
            assetList->name, text);
        runtime().Service<framework::ActionRunner>().Run(*assetList);
        return;
    }
    // The argument carries the ID of the list's own first parameter, which ties the text to that
    // declaration.
    runtime().Service<framework::ActionRunner>().Run(
        *assetList, {framework::ActionParameter::OfString(text, declared.front().EffectiveId(0))});
}

}  // namespace mirewind
