/*
 * Checks lookups by name, path, tag and component type against one small world. The fixture
 * creates a player that is kept across scenes, then loads a hall with active lamps and a torch
 * hidden under an inactive cupboard. Tests then change tags, activate, destroy, copy or switch
 * scenes, and search again to see that the results follow at once. The last test walks the
 * components of a single object while that list changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "platform/engine/Registry.h"

namespace mirewind::engine {
namespace {

class TestFindLamp : public Component {
    MW_REFLECTED(TestFindLamp, Component)
};

MW_REGISTER(TestFindLamp) {}

// Names TestFindLamp as its reflected base, so a search for the base type finds this one too.
class TestFindFlickerLamp : public TestFindLamp {
    MW_REFLECTED(TestFindFlickerLamp, TestFindLamp)
};

MW_REGISTER(TestFindFlickerLamp) {}

// Sorted, so tests compare which objects were found and not the order of the search. Duplicates
// stay and would show.
std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> names;
    for (GameObject* o : objects)
        names.push_back(o->Name());
    std::sort(names.begin(), names.end());
    return names;
}

class FindTest : public test::EngineTest {
  protected:
    // A scene with a kept object beside it.
    FindTest() {
        // Root order matters: Lamp is 0, Shelf 1 and Cupboard 2, and tests reach the cupboard by
        // that index. Torch is hidden only by its inactive parent.
        content.Scene("Hall", R"({"objects": [
            {"name": "Lamp", "tag": "Light", "components": [{"type": "TestFindLamp"}]},
            {"name": "Shelf", "children": [
                {"name": "Candle", "tag": "Light",
                 "components": [{"type": "TestFindFlickerLamp"}]}]},
            {"name": "Cupboard", "active": false, "children": [
                {"name": "Torch", "tag": "Light", "components": [{"type": "TestFindLamp"}]}]}
        ]})");
        content.Scene("Yard", R"({"objects": [{"name": "Well", "tag": "Water"}]})");
        GameObject& player = world.CreateObject("Player");
        player.SetTag("Player");
        player.AddComponent<TestFindFlickerLamp>();
        // Must come before the load, so the player is already marked as kept when scenes change.
        world.KeepAcrossScenes(player);
        EXPECT_TRUE(rt.Scenes().LoadNow("Hall"));
    }
};

TEST_F(FindTest, ByNameAcrossTheOpenSceneAndTheKeptObjects) {
    EXPECT_NE(world.Find("Lamp"), nullptr);
    EXPECT_NE(world.Find("Candle"), nullptr);
    EXPECT_EQ(world.Find("Candle")->Path(), "Shelf/Candle");
    EXPECT_NE(world.Find("Player"), nullptr);
    EXPECT_EQ(world.Find("Torch"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(world.Find("Nobody"), nullptr);
}

TEST_F(FindTest, ByTagFindsActiveObjectsOnly) {
    EXPECT_EQ(Names(world.FindAllWithTag("Light")), (std::vector<std::string>{"Candle", "Lamp"}));
    EXPECT_EQ(world.FindWithTag("Player"), world.Find("Player"));
    EXPECT_EQ(world.FindWithTag("Nothing"), nullptr);
    EXPECT_TRUE(world.FindAllWithTag("Nothing").empty());

    // Name search skips inactive objects, so the cupboard is reached as the third root. Activating
    // it brings Torch into the results.
    world.ActiveScene()->Roots()[2]->SetActive(true);
    EXPECT_EQ(Names(world.FindAllWithTag("Light")),
              (std::vector<std::string>{"Candle", "Lamp", "Torch"}));
}

TEST_F(FindTest, CountingByTagAgreesWithTheSearch) {
    EXPECT_EQ(world.CountWithTag("Light"), 2u) << "the inactive torch is not counted";
    EXPECT_EQ(world.CountWithTag("Nothing"), 0u);
    world.ActiveScene()->Roots()[2]->SetActive(true);
    EXPECT_EQ(world.CountWithTag("Light"), 3u);
    world.DestroyImmediate(*world.Find("Lamp"));
    // 3 falls to 2 without a step, because DestroyImmediate updates the tag index at once.
    EXPECT_EQ(world.CountWithTag("Light"), 2u);
    // A tag too long to sit inside a short string is found by its view as well.
    const std::string longTag = "A tag of well over fifteen characters";
    world.Find("Candle")->SetTag(longTag);
    EXPECT_EQ(world.CountWithTag(std::string_view(longTag)), 1u);
    EXPECT_EQ(world.FindWithTag(std::string_view(longTag)), world.Find("Candle"));
}

TEST_F(FindTest, TagChangesAndDestructionUpdateTheIndex) {
    // This raw pointer is good only while Hall is open; its last use comes before Yard is loaded.
    GameObject* lamp = world.Find("Lamp");
    lamp->SetTag("Broken");
    EXPECT_EQ(Names(world.FindAllWithTag("Light")), (std::vector<std::string>{"Candle"}));
    EXPECT_EQ(world.FindWithTag("Broken"), lamp);
    EXPECT_TRUE(lamp->CompareTag("Broken"));

    world.DestroyImmediate(*world.Find("Shelf"));
    // Candle went with its parent Shelf. Torch still carries the tag, but it is inactive.
    EXPECT_TRUE(world.FindAllWithTag("Light").empty());

    // Tagged objects of a closed scene leave the index; the kept ones stay.
    ASSERT_TRUE(rt.Scenes().LoadNow("Yard"));
    EXPECT_EQ(world.FindWithTag("Broken"), nullptr);
    EXPECT_NE(world.FindWithTag("Water"), nullptr);
    EXPECT_NE(world.FindWithTag("Player"), nullptr);

    // The copy brings its tag along and is indexed without a step.
    GameObject& copy = world.Instantiate(*world.Find("Well"));
    EXPECT_EQ(world.FindAllWithTag("Water").size(), 2u);
    world.Destroy(copy);
    // Destroy is deferred, so the count falls only after this frame ends.
    rt.Step();
    EXPECT_EQ(world.FindAllWithTag("Water").size(), 1u);
}

TEST_F(FindTest, DestroyingWhatATagSearchFoundIsSafe) {
    ASSERT_TRUE(world.ActiveScene());
    world.ActiveScene()->Roots()[2]->SetActive(true);
    // Each pass changes the index the search read from, so the result must not be a live view of
    // it. None of the three matches is a parent of another, so destroying one leaves the remaining
    // pointers valid.
    for (GameObject* o : world.FindAllWithTag("Light"))
        world.DestroyImmediate(*o);
    EXPECT_TRUE(world.FindAllWithTag("Light").empty());
    // Retagging takes the object out of the very group being walked.
    for (GameObject* o : world.FindAllWithTag("Player"))
        o->SetTag("Ghost");
    EXPECT_NE(world.FindWithTag("Ghost"), nullptr);
}

TEST_F(FindTest, ByComponentTypeIncludingDerivedTypes) {
    auto lamps = world.FindComponents<TestFindLamp>();
    std::vector<std::string> owners;
    for (auto* l : lamps)
        owners.push_back(l->gameObject().Name());
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(owners, (std::vector<std::string>{"Candle", "Lamp", "Player"}));
    // `true` includes inactive objects, which adds Torch to the three above.
    EXPECT_EQ(world.FindComponents<TestFindLamp>(true).size(), 4u);

    auto* flicker = world.FindComponent<TestFindFlickerLamp>();
    ASSERT_NE(flicker, nullptr);
    // Player has a flicker lamp too and was created earlier, so creation order does not decide
    // this.
    EXPECT_EQ(flicker->gameObject().Name(), "Candle") << "open scenes before the kept objects";

    ASSERT_TRUE(rt.Scenes().LoadNow("Yard"));
    // Yard has no lamps, which leaves the kept player's.
    EXPECT_EQ(world.FindComponent<TestFindLamp>()->gameObject().Name(), "Player");
}

TEST_F(FindTest, WalkingAnObjectsComponentsInPlace) {
    GameObject& shrine = world.CreateObject("Shrine");
    auto& plain = shrine.AddComponent<TestFindLamp>();
    auto& flicker = shrine.AddComponent<TestFindFlickerLamp>();
    auto& last = shrine.AddComponent<TestFindLamp>();

    std::vector<Component*> seen;
    shrine.ForEachComponent<TestFindLamp>([&](TestFindLamp& lamp) {
        seen.push_back(&lamp);
        // Added during the walk: left for the next one.
        if (seen.size() == 1)
            shrine.AddComponent<TestFindLamp>();
    });
    // The fourth lamp, added on the first visit, is not in this walk.
    EXPECT_EQ(seen, (std::vector<Component*>{&plain, &flicker, &last})) << "derived types too";

    seen.clear();
    shrine.ForEachComponent<TestFindFlickerLamp>(
        [&](TestFindFlickerLamp& f) { seen.push_back(&f); });
    EXPECT_EQ(seen, (std::vector<Component*>{&flicker}));

    // A visit that answers false ends the walk.
    seen.clear();
    shrine.ForEachComponent<TestFindLamp>([&](TestFindLamp& lamp) {
        seen.push_back(&lamp);
        // The flicker lamp is recorded before the answer is given, so it is the last one seen.
        return &lamp != &flicker;
    });
    EXPECT_EQ(seen, (std::vector<Component*>{&plain, &flicker}));

    world.DestroyImmediate(flicker);
    seen.clear();
    shrine.ForEachComponent<TestFindLamp>([&](TestFindLamp& lamp) { seen.push_back(&lamp); });
    // Four lamps, counting the one added in the first walk, less the flicker lamp.
    EXPECT_EQ(seen.size(), 3u) << "a destroyed component is left out";
    EXPECT_EQ(seen.front(), &plain);
}

}  // namespace
}  // namespace mirewind::engine
