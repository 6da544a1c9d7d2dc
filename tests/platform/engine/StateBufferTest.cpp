/*
 * Checks that a StateBuffer copies the declared states of a world's showing components into one
 * flat list of floats, and that entries found by component id point at the right run of it. Small
 * component types cover a direct declaration, an inherited one and none at all. They register
 * themselves in the shared Registry, and the fixture supplies the world and the runtime. The
 * capture test reuses a single buffer across changes and a destruction, so its steps build on each
 * other. The second test needs no world: it compares the registered game types with a table.
 */
#include "platform/engine/StateBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

class TestStateLamp : public Component {
    MW_REFLECTED(TestStateLamp, Component)
  public:
    bool lit = false;
    // Both results are exact in binary floating point, so the captured value can be compared with
    // EXPECT_EQ.
    float Brightness() const { return lit ? 0.5f : 0.0f; }
};

MW_REGISTER(TestStateLamp) {
    // A state can be bound to a data member or to a const getter; the bool reads back as 1.0f or
    // 0.0f.
    type.Shows("lamp", "sphere")
        .State("lit", &TestStateLamp::lit)
        .State("brightness", &TestStateLamp::Brightness);
}

// Shows as its base does and adds a count after the base's states.
class TestStateFlickerLamp : public TestStateLamp {
    MW_REFLECTED(TestStateFlickerLamp, TestStateLamp)
  public:
    int flickers = 0;
};

MW_REGISTER(TestStateFlickerLamp) {
    // There is no Shows call here, so the kind and shape seen in the test are inherited from
    // TestStateLamp.
    type.State("flickers", &TestStateFlickerLamp::flickers);
}

// Declares nothing: not written.
class TestStatePlain : public Component {
    MW_REFLECTED(TestStatePlain, Component)
};

MW_REGISTER(TestStatePlain) {}

class StateBufferTest : public test::EngineTest {};

TEST_F(StateBufferTest, WritesTheDeclaredStateOfEveryShowingComponentByIdInIdOrder) {
    GameObject& hall = world.CreateObject("Hall");
    // Added first and expected to leave no entry, which is why the capture below holds two entries
    // and not three.
    hall.AddComponent<TestStatePlain>();
    auto& lamp = hall.AddComponent<TestStateLamp>();
    auto& flicker = world.CreateObject("Porch").AddComponent<TestStateFlickerLamp>();
    lamp.lit = true;
    flicker.flickers = 3;

    StateBuffer buffer;
    buffer.Capture(world);
    ASSERT_EQ(buffer.Entries().size(), 2u);
    const auto* entry = buffer.Find(lamp.Id());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->object, hall.Id());
    EXPECT_EQ(entry->type, &TestStateLamp::StaticType());
    EXPECT_EQ(entry->type->Show()->kind, "lamp");
    EXPECT_TRUE(entry->active);
    EXPECT_EQ(buffer.Value(lamp.Id(), "lit"), 1.0f);
    EXPECT_EQ(buffer.Value(lamp.Id(), "brightness"), 0.5f);
    EXPECT_EQ(buffer.Value(flicker.Id(), "lit"), 0.0f);
    EXPECT_EQ(buffer.Value(flicker.Id(), "flickers"), 3.0f);
    // An unknown state name gives nullopt, so it can be told apart from a state whose value is 0.
    EXPECT_EQ(buffer.Value(flicker.Id(), "nothing"), std::nullopt);
    // The flat run: the base's states first.
    const auto* second = buffer.Find(flicker.Id());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->type->Show()->shape, "sphere");
    ASSERT_EQ(second->count, 3u);
    // first is the offset of the entry's run in the shared list: lit at +0, brightness at +1,
    // flickers at +2.
    EXPECT_EQ(buffer.Values()[second->first + 2], 3.0f);
    EXPECT_LT(buffer.Entries()[0].component.index, buffer.Entries()[1].component.index);

    // Again, over the same room: the lists are not made anew.
    const float* values = buffer.Values().data();
    const auto* entries = buffer.Entries().data();
    lamp.lit = false;
    // A disabled component keeps its entry and its values; only the active flag changes.
    lamp.SetEnabled(false);
    buffer.Capture(world);
    EXPECT_EQ(buffer.Values().data(), values);
    EXPECT_EQ(buffer.Entries().data(), entries);
    EXPECT_EQ(buffer.Value(lamp.Id(), "lit"), 0.0f);
    EXPECT_FALSE(buffer.Find(lamp.Id())->active);

    // The id is copied first because the component must not be touched once its object is
    // destroyed. The step comes before the capture so that the destruction has been carried out.
    const ObjectId gone = flicker.Id();
    world.Destroy(flicker.gameObject());
    rt.Step();
    buffer.Capture(world);
    EXPECT_EQ(buffer.Find(gone), nullptr);
    EXPECT_EQ(buffer.Entries().size(), 1u);
}

// The game's visible types say how they show and what may be read of them.
TEST_F(StateBufferTest, TheGamesVisibleTypesDeclareHowTheyShowAndTheirState) {
    // A null kind means that the Show data of that row is not checked, not that it must be
    // missing.
    struct Case {
        const char* type;
        const char* kind;
        std::vector<std::string> states;
    };
    const Case cases[] = {
        {"Player", "player", {"thirdPerson"}},
        {"MainCamera", "camera", {}},
        {"RunAbility", nullptr, {"stamina"}},
        {"EnemyHealth", "zombie", {"dead", "health"}},
        {"Blinker", "apparition", {"visible"}},
        {"TeleporterKumiro", "ghost", {}},
        {"MovableObject", "door", {"openness", "moving"}},
        {"MoveableDoor", "door", {"open"}},
        {"Door", "door", {"opened"}},
        {"LockerDoor", "locker", {}},
        {"Hotspot", "hotspot", {"radius"}},
        {"TriggerZone", "zone", {"runs", "once"}},
        {"WeaponController", "gun", {"reloading", "bullets", "shots"}},
        {"BulletMark", "mark", {}},
        {"TouchJoystick", "stick", {"visible", "x", "y"}},
        {"TouchButton", "touch", {"visible", "held"}},
        {"GameTimeUI", "hud", {"lives", "extraLives", "spareAmmo"}},
        {"GameTimeManager", "hud", {"timeLeft", "timeBudget"}},
        {"ShootingEvent", "hud", {"kills"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* type = Registry::Instance().Find(c.type);
        // An unregistered type ends the whole test here, before Show or States is called through a
        // null pointer.
        ASSERT_NE(type, nullptr);
        if (c.kind) {
            ASSERT_NE(type->Show(), nullptr);
            EXPECT_EQ(type->Show()->kind, c.kind);
            EXPECT_FALSE(type->Show()->shape.empty());
        }
        std::vector<std::string> names;
        for (const auto& state : type->States())
            names.push_back(state.name);
        // Comparing whole vectors checks the order as well, and an empty list demands that the
        // type has no states.
        EXPECT_EQ(names, c.states);
    }
}

}  // namespace
}  // namespace mirewind::engine
