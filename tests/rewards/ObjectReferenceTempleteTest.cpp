/*
 * Checks that the static Find looks up the object named "StageManager" and returns its component,
 * or null when the object or component is missing, by building the world up one object at a time.
 */
#include <gtest/gtest.h>

#include "platform/engine/EngineFixture.h"
#include "rewards/ObjectReferenceTemplete.h"

namespace mirewind::test {
namespace {

using ObjectReferenceTempleteTest = engine::test::EngineTest;

TEST_F(ObjectReferenceTempleteTest, IsFoundOnTheFirstObjectNamedStageManager) {
    EXPECT_EQ(ObjectReferenceTemplete::Find(), nullptr) << "no such object";

    world.CreateObject("Stage").AddComponent<ObjectReferenceTemplete>();
    EXPECT_EQ(ObjectReferenceTemplete::Find(), nullptr) << "only the name counts";

    auto& bare = world.CreateObject("StageManager");
    EXPECT_EQ(ObjectReferenceTemplete::Find(), nullptr) << "the object lacks the component";

    auto& second = world.CreateObject("StageManager").AddComponent<ObjectReferenceTemplete>();
    EXPECT_EQ(ObjectReferenceTemplete::Find(), nullptr) << "the first one found is the one used";

    // Removing the bare object makes the second one the first of that name.
    world.DestroyImmediate(bare);
    EXPECT_EQ(ObjectReferenceTemplete::Find(), &second);
}

}  // namespace
}  // namespace mirewind::test
