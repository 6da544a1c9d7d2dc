/*
 * Checks that a teleporter moves its object forward, along its own facing, as soon as DoTeleport
 * is called. The fixture loads one scene of objects turned different ways and steps a frame; the
 * tests then trigger jumps by message or by direct call and compare world positions. The jump runs
 * in a routine that does its move at once and is gone a frame later, which is why a component that
 * cannot start routines does not move.
 */
#include "encounters/Teleporter.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include "platform/engine/EngineFixture.h"

namespace mirewind::test {
namespace {

// Apparitions that scene data jumps about: turned different ways, one under a rotated,
// scaled stand, one switched off.
class TeleporterTest : public engine::test::EngineTest {
  protected:
    TeleporterTest() {
        // "Ahead" and "Doll" give no distance, so they rely on the component's default, which the
        // tests expect to be 5.
        content.Scene("Gym", R"({"objects": [
            {"name": "Ahead", "position": [1, 2, 3], "components": [{"type": "Teleporter"}]},
            {"name": "Right", "position": [1, 2, 3], "rotation": [0, 90, 0],
             "components": [{"type": "Teleporter", "teleportDistance": 2.5}]},
            {"name": "Back", "position": [0, 0, 0], "rotation": [0, 180, 0],
             "components": [{"type": "Teleporter", "teleportDistance": 2}]},
            {"name": "Up", "rotation": [-90, 0, 0],
             "components": [{"type": "Teleporter", "teleportDistance": 3}]},
            {"name": "Stand", "position": [10, 0, 0], "rotation": [0, 90, 0],
             "scale": [2, 2, 2], "children": [
                {"name": "Doll", "components": [{"type": "Teleporter"}]}]},
            {"name": "Asleep", "components": [{"type": "Teleporter", "enabled": false}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("Gym"));
        rt.Step();
    }

    // Takes a plain name: one the world does not find directly, such as "Doll", is looked for
    // among the children of "Stand".
    engine::GameObject& Object(const char* path) const {
        engine::GameObject* o = world.Find(path);
        if (!o)
            o = world.Find("Stand")->FindChild(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    glm::vec3 At(const char* path) const { return Object(path).transform().Position(); }
};

void ExpectTeleporterAt(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(TeleporterTest, EachCallJumpsForwardAtOnceByTheDistanceInWorldUnits) {
    struct Case {
        const char* object;
        glm::vec3 from, to;
    };
    // Rotations are in degrees. A turn of 90 about y makes forward +x, so "Right" goes from 1 to 1
    // + 2.5 = 3.5, and -90 about x makes it +y. "Doll" goes from 10 to 15; stretched by the
    // stand's scale of 2 it would reach 20.
    const Case cases[] = {
        {"Ahead", {1, 2, 3}, {1, 2, 8}},
        {"Right", {1, 2, 3}, {3.5f, 2, 3}},
        {"Back", {0, 0, 0}, {0, 0, -2}},
        {"Up", {0, 0, 0}, {0, 3, 0}},
        // The stand's scale does not stretch the jump.
        {"Doll", {10, 0, 0}, {15, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        ExpectTeleporterAt(At(c.object), c.from);
        ASSERT_TRUE(Object(c.object).SendMessage("DoTeleport"));
        ExpectTeleporterAt(At(c.object), c.to);
        // Further frames must not add a late or repeated move.
        rt.Run(3);
        ExpectTeleporterAt(At(c.object), c.to);
    }
}

TEST_F(TeleporterTest, TwoCallsInOneFrameMakeTwoJumpsAndLeaveNoRoutineBehind) {
    auto* teleporter = Object("Ahead").GetComponent<Teleporter>();
    teleporter->DoTeleport();
    teleporter->DoTeleport();
    // Both moves are done before any frame passes: 3 + 5 + 5 = 13. The two routines are still
    // counted until the next step.
    ExpectTeleporterAt(At("Ahead"), {1, 2, 13});
    EXPECT_EQ(rt.Routines().Count(teleporter), 2u);
    rt.Step();
    EXPECT_EQ(rt.Routines().Count(teleporter), 0u);
}

TEST_F(TeleporterTest, ASwitchedOffTeleporterStaysPut) {
    Object("Asleep").GetComponent<Teleporter>()->DoTeleport();
    rt.Step();
    ExpectTeleporterAt(At("Asleep"), {0, 0, 0});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "routine Teleport not started"));
}

}  // namespace
}  // namespace mirewind::test
