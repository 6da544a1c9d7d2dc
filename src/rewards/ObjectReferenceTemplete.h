#pragma once

#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/framework/ActionListAsset.h"
#include "platform/framework/Cutscene.h"

namespace mirewind {

// Where a stage's scene data leaves the assets that pieces placed all over the stage share,
// so that each of them need not hold its own reference. It sits on the stage's one object
// named "StageManager".
class ObjectReferenceTemplete : public engine::Component {
    MW_REFLECTED(ObjectReferenceTemplete, engine::Component)
  public:
    static constexpr const char* kObjectName = "StageManager";

    // Announces a found item; its first parameter is a text, the text shown.
    std::shared_ptr<framework::ActionListAsset> actionListItem;
    // The scare, run now and then when a door hides nothing.
    engine::Ref<framework::Cutscene> cutsceneHorror;

    // The component on the first object named "StageManager" in the open scenes; nullptr
    // when there is no such object or it does not carry one.
    static ObjectReferenceTemplete* Find();
};

}  // namespace mirewind
