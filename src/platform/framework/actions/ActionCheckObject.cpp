/*
 * Answers a presence check from one lookup in the world, by tag or by name.
 */
#include "platform/framework/actions/ActionCheckObject.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/World.h"

namespace mirewind::framework {

MW_REGISTER(ActionCheckObject) {
    type.Field("objectName", &ActionCheckObject::objectName)
        .Field("tag", &ActionCheckObject::tag)
        .Step("Object", "Check object present",
              "Takes the true output when an active object of that name (or, with a tag "
              "given, with that tag) is in the game.");
}

bool ActionCheckObject::CheckCondition() {
    engine::World& world = runtime().GetWorld();
    // A tag decides alone: when no object carries it, the name is not tried.
    if (!tag.empty())
        return world.FindWithTag(tag) != nullptr;
    // With both fields empty the answer is false, without a search for an empty name.
    return !objectName.empty() && world.Find(objectName) != nullptr;
}

}  // namespace mirewind::framework
