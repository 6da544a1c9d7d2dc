#pragma once

#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/MovableObject.h"

namespace mirewind {

// A door or drawer of a stage. The first time it is opened a lottery decides what was
// behind it: a teddy bear, an origami, a few bullets, or now and then a scare. The open flag
// is the action lists' own record and does not follow the part's movement.
class MoveableDoor : public framework::MovableObject {
    MW_REFLECTED(MoveableDoor, framework::MovableObject)
  public:
    // Chances in percent; they fill the draw 0..99 from the bottom in this order.
    static constexpr int ITEM_BEAR = 3;
    static constexpr int ITEM_ORIGAMI = 10;
    static constexpr int ITEM_AMMO = 15;
    // Bullets found: from ITEM_AMMO_MIN up to, not including, ITEM_AMMO_MAX.
    static constexpr int ITEM_AMMO_MIN = 1;
    static constexpr int ITEM_AMMO_MAX = 5;
    // A draw with nothing behind the door scares the player when a second draw 0..99 is at
    // most this.
    static constexpr int HORROR_MAX = 4;

    static constexpr const char* kBearJa = "くまのぬいぐるみを見つけた。";
    static constexpr const char* kBearEn = "Teddy Bear was found.";
    static constexpr const char* kOrigamiJa = "折り紙を見つけた";
    static constexpr const char* kOrigamiEn = "Origami was found.";
    static constexpr const char* kAmmoJa = " 発の弾丸を見つけた。";
    static constexpr const char* kAmmoEn = " bullets was found.";

    // Announces the find, with the text as its first parameter; taken from the
    // "StageManager" object on the first find when scene data leaves it empty.
    std::shared_ptr<framework::ActionListAsset> assetList;
    // Marked open by the door's steps; a view is told as it changes.
    bool IsOpen() const { return isOpen_; }
    void SetOpen(bool value);
    // The lottery has not been drawn yet.
    bool isFirst = true;

    // Draws the lottery once, the first time it is asked after the door was marked open.
    void LotsItem();

    // The door on `object`, or nullptr when there is no object or it carries none.
    static MoveableDoor* On(engine::GameObject* object);

  private:
    void lots();
    void Announce(const std::string& text);

    bool isOpen_ = false;
};

}  // namespace mirewind
