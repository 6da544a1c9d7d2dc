/*
 * Checks how the three item generators place copies of an item around the player. The fixture
 * builds a stage with one generator of each kind, and the tests change the generator's public
 * fields, call onInitializeItems and read back the children of the "Items" object. Random values
 * come from the runtime's generator, seeded for broad checks or queued for exact ones. The three
 * kinds share one parent, so a test that runs several of them notes the child count first and
 * looks at what was added after it.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/EngineFixture.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Transform.h"
#include "rewards/ItemGenerator.h"

namespace mirewind::test {
namespace {

using engine::LogLevel;

// Must match the Player's position in the scene text below, since the distance check measures from
// here.
constexpr glm::vec3 kPlayerAt{5.0f, 1.5f, -8.0f};

// A stage with the player away from the origin (and off the item height), a parent for the
// items that is itself moved and turned, and one generator of each kind.
class GeneratorTest : public engine::test::EngineTest {
  protected:
    GeneratorTest() {
        content.Template("Item", R"({"name": "Item"})");
        content.Scene("MainStage", R"({"objects": [
            {"name": "Player", "tag": "Player", "position": [5, 1.5, -8],
             "components": [{"type": "Player"}]},
            {"name": "Items", "position": [100, -3, 7], "rotation": [0, 90, 0]},
            {"name": "Generators", "components": [
                {"type": "TeddyGenerator", "itemObject": {"template": "Item"},
                 "parentObject": "Items"},
                {"type": "OrigamiGenerator", "itemObject": {"template": "Item"},
                 "parentObject": "Items"},
                {"type": "AmmoGenerator", "itemObject": {"template": "Item"},
                 "parentObject": "Items"}]}]})");
        EXPECT_TRUE(rt.Scenes().LoadNow("MainStage"));
        rt.Step();
        // Seeding after the first frame starts the tests' draws from the same state, whatever
        // start-up has drawn.
        rt.GetRandom().Seed(4);
    }

    // Looks the component up by its registered type name; the cast is unchecked, so the name must
    // be that of an ItemGenerator subclass present on "Generators".
    ItemGenerator& Generator(const char* type) const {
        auto* g = static_cast<ItemGenerator*>(
            world.Find("Generators")->GetComponent(*engine::Registry::Instance().Find(type)));
        return *g;
    }
    // The items under "Items", from the `from`-th on.
    std::vector<engine::GameObject*> Items(size_t from = 0) const {
        // The pointers are borrowed from the parent, and a start at or past the end gives an empty
        // list.
        std::vector<engine::GameObject*> out;
        const auto& children = world.Find("Items")->Children();
        for (size_t i = from; i < children.size(); ++i)
            out.push_back(children[i].get());
        return out;
    }
    static float AngleBetween(const glm::quat& a, const glm::quat& b) {
        // A quaternion and its negative are the same turn, hence the absolute value; the cap at 1
        // keeps rounding from handing acos a value it answers with NaN. A dot product of 0.7071
        // gives 2 * 45 = 90 degrees.
        const float d = std::min(1.0f, std::abs(glm::dot(a, b)));
        return glm::degrees(2.0f * std::acos(d));
    }
};

TEST_F(GeneratorTest, EveryKindScattersItsCountOverTheDiscAtTheItemHeight) {
    for (const char* type : {"TeddyGenerator", "OrigamiGenerator", "AmmoGenerator"}) {
        SCOPED_TRACE(type);
        const size_t before = Items().size();
        ItemGenerator& generator = Generator(type);
        EXPECT_EQ(generator.radius, 30.0f);
        EXPECT_EQ(generator.generateCount, 10);
        generator.onInitializeItems();
        const auto items = Items(before);
        ASSERT_EQ(items.size(), 10u);
        float farthest = 0.0f;
        for (auto* item : items) {
            const glm::vec3 p = item->transform().Position();
            EXPECT_NEAR(p.y, ItemGenerator::kItemHeight, 1e-4f);
            farthest =
                std::max(farthest, glm::length(glm::vec2(p.x - kPlayerAt.x, p.z - kPlayerAt.z)));
        }
        EXPECT_LE(farthest, 30.0f + 1e-3f);
        EXPECT_GT(farthest, 10.0f) << "the disc is scaled by the radius";
    }
}

TEST_F(GeneratorTest, ACopyLandsAtThePlayerPlusTheScaledDrawKeepingItUnderTheParent) {
    Generator("OrigamiGenerator").generateCount = 2;
    Generator("OrigamiGenerator").radius = 12.0f;
    // With radius 12 the draw (1, 0) becomes an offset of (12, 0) on X and Z, so X is 5 + 12 = 17
    // and Z stays -8; (-0.25, 0.5) becomes (-3, 6), giving 2 and -2. Y is the item height 4, not
    // the player's 1.5, and the moved, turned parent must not shift the result.
    rt.GetRandom().QueuePoint({1.0f, 0.0f});
    rt.GetRandom().QueuePoint({-0.25f, 0.5f});
    Generator("OrigamiGenerator").onInitializeItems();
    const auto items = Items();
    ASSERT_EQ(items.size(), 2u);
    const glm::vec3 first = items[0]->transform().Position();
    const glm::vec3 second = items[1]->transform().Position();
    EXPECT_NEAR(first.x, 17.0f, 1e-4f);
    EXPECT_NEAR(first.y, 4.0f, 1e-4f);
    EXPECT_NEAR(first.z, -8.0f, 1e-4f);
    EXPECT_NEAR(second.x, 2.0f, 1e-4f);
    EXPECT_NEAR(second.y, 4.0f, 1e-4f);
    EXPECT_NEAR(second.z, -2.0f, 1e-4f);
}

TEST_F(GeneratorTest, OnlyTeddyBearsAreTurnedAndThenByThreeDrawnAngles) {
    const glm::quat aligned(1.0f, 0.0f, 0.0f, 0.0f);
    for (const char* type : {"OrigamiGenerator", "AmmoGenerator"}) {
        SCOPED_TRACE(type);
        const size_t before = Items().size();
        // This angle is bait: a kind that drew one would empty the queue. It is cleared afterwards
        // so the next kind starts with one entry again.
        rt.GetRandom().QueueFloat(45.0f);
        Generator(type).onInitializeItems();
        for (auto* item : Items(before))
            EXPECT_LT(AngleBetween(item->transform().Rotation(), aligned), 0.01f)
                << "aligned with the world, though the parent is turned";
        EXPECT_EQ(rt.GetRandom().QueuedCount(), 1u) << "no angle is drawn";
        rt.GetRandom().ClearQueued();
    }

    const size_t before = Items().size();
    ItemGenerator& teddy = Generator("TeddyGenerator");
    teddy.generateCount = 1;
    for (float angle : {10.0f, 200.0f, 330.0f})
        rt.GetRandom().QueueFloat(angle);
    teddy.onInitializeItems();
    ASSERT_EQ(Items(before).size(), 1u);
    EXPECT_LT(AngleBetween(Items(before)[0]->transform().Rotation(),
                           engine::Transform::FromEuler({10.0f, 200.0f, 330.0f})),
              0.01f)
        << "the draws are the angles about X, Y and Z, in that order";

    teddy.generateCount = 10;
    teddy.onInitializeItems();
    int turned = 0;
    for (auto* item : Items(before))
        turned += AngleBetween(item->transform().Rotation(), aligned) > 1.0f;
    // The single bear from the exact check plus the 10 just added.
    EXPECT_EQ(turned, 11);
}

TEST_F(GeneratorTest, EachCallAddsAFullSetAndNoCountMakesNothing) {
    ItemGenerator& ammo = Generator("AmmoGenerator");
    ammo.generateCount = 3;
    ammo.onInitializeItems();
    ammo.onInitializeItems();
    EXPECT_EQ(Items().size(), 6u);
    for (int count : {0, -4}) {
        ammo.generateCount = count;
        ammo.onInitializeItems();
        EXPECT_EQ(Items().size(), 6u) << count;
    }
}

TEST_F(GeneratorTest, WithoutAPlayerAnItemOrAParentNothingIsMade) {
    ItemGenerator& teddy = Generator("TeddyGenerator");
    teddy.itemObject = nullptr;
    teddy.onInitializeItems();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no item object"));
    EXPECT_TRUE(Items().empty());

    ItemGenerator& origami = Generator("OrigamiGenerator");
    origami.parentObject = nullptr;
    // Counts the whole world, because a copy made before the missing parent was noticed would not
    // show up under "Items".
    const size_t before = world.ObjectCount();
    origami.onInitializeItems();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no parent object"));
    EXPECT_EQ(world.ObjectCount(), before) << "not even the first copy is left lying about";

    // The player goes last, so the two cases above fail for their own missing object.
    world.DestroyImmediate(*world.Find("Player"));
    Generator("AmmoGenerator").onInitializeItems();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no player"));
    EXPECT_TRUE(Items().empty());
}

}  // namespace
}  // namespace mirewind::test
