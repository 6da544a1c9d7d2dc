/*
 * Loads scenes written as JSON through the engine's own loader and checks what came of them. Each
 * test hands a named scene to content and loads it by that name, after which world, physics and
 * log show the result. Downward rays are the main probe: with sizes known, the hit distance or
 * height tells whether place, scale and shape reached the physics world. A small component with a
 * mask field exercises the reading of layer masks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/CapsuleCollider.h"
#include "platform/engine/physics/HeightfieldCollider.h"
#include "platform/engine/physics/Rigidbody.h"
#include "platform/engine/physics/Terrain.h"

namespace mirewind::engine {
namespace {

// A component with a mask that scene data sets, as a gun's would be.
class TestMaskHolder : public Component {
    MW_REFLECTED(TestMaskHolder, Component)
  public:
    LayerMask mask;
};

// Ties the JSON key to the field, so the scenes below can set it by name and errors can point into
// it as /mask/1.
MW_REGISTER(TestMaskHolder) {
    type.Field("mask", &TestMaskHolder::mask);
}

class PhysicsSceneTest : public test::PhysicsTest {
  protected:
    // ASSERT_TRUE needs a void function and ends only this helper: after a failed load the calling
    // test runs on.
    void Open(const char* name) {
        ASSERT_TRUE(rt.Scenes().LoadNow(name))
            << ::testing::PrintToString(rt.Loader().LastErrors());
    }
    // Casts straight down from y = 50, above all the test ground. A miss fails the check and gives
    // -1000, a height no case expects.
    float GroundAt(float x, float z) {
        auto hit = physics.Raycast({x, 50, z}, {0, -1, 0});
        EXPECT_TRUE(hit) << x << ", " << z;
        return hit ? hit->point.y : -1000.0f;
    }
};

// Three by three samples over 10 by 10 units, 5 high: a bump in the middle and a peak at the
// far end of the first row.
constexpr const char* kYard = R"({"objects": [
    {"name": "Ground", "components": [
        {"type": "Terrain", "size": [10, 5, 10], "heightmapResolution": 3,
         "heights": [0, 0, 1,  0, 0.4, 0,  0, 0, 0]},
        {"type": "HeightfieldCollider"}]},
    {"name": "Crate", "position": [20, 0, 0], "scale": [2, 2, 2], "layer": 8, "components": [
        {"type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 1]},
        {"type": "Rigidbody", "mass": 3, "drag": 0.5, "angularDrag": 1,
         "useGravity": false, "isKinematic": true}]},
    {"name": "Zone", "position": [30, 0, 0], "components": [
        {"type": "SphereCollider", "isTrigger": true, "radius": 2}]},
    {"name": "Pole", "position": [40, 0, 0], "components": [
        {"type": "CapsuleCollider", "center": [0, 1.5, 0], "radius": 0.25, "height": 3,
         "direction": 1}]},
    {"name": "Off", "position": [50, 0, 0], "components": [
        {"type": "BoxCollider", "enabled": false}]}]})";

TEST_F(PhysicsSceneTest, CollidersPlacedByASceneFileStandWhereTheFileSays) {
    content.Scene("Yard", kYard);
    Open("Yard");

    // The scale of 2 applies to centre and size alike: the box's middle is at y = 2 and its half
    // height is 2, so its top is at 4 and a ray from 10 travels 6.
    auto hit = physics.Raycast({20, 10, 0}, {0, -1, 0}, 100.0f, LayerMask::Of(8));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->Name(), "Crate");
    EXPECT_NEAR(hit->distance, 6.0f, 1e-3f) << "centre and size, scaled by 2";
    EXPECT_FALSE(physics.Raycast({20, 10, 0}, {0, -1, 0}, 100.0f, LayerMask::Of(0)));
    Rigidbody* body = hit->rigidbody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mass, 3.0f);
    EXPECT_EQ(body->drag, 0.5f);
    EXPECT_EQ(body->angularDrag, 1.0f);
    EXPECT_FALSE(body->useGravity);
    EXPECT_TRUE(body->isKinematic);

    EXPECT_TRUE(world.Find("Zone")->GetComponent<SphereCollider>()->IsTrigger());
    EXPECT_EQ(FirstHit({31.9f, 10, 0}, {0, -1, 0}), "Zone");
    // The middle at 1.5 plus half the height of 3 puts the top at 3, 7 below the start.
    hit = physics.Raycast({40, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 7.0f, 1e-3f);
    EXPECT_EQ(FirstHit({50, 10, 0}, {0, -1, 0}), "") << "a disabled collider";

    GameObject& copy = world.Instantiate(*world.Find("Pole"), {60, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy.GetComponent<CapsuleCollider>()->height, 3.0f);
    EXPECT_EQ(FirstHit({60, 10, 0}, {0, -1, 0}), "Pole") << "an instance has its own collider";
}

TEST_F(PhysicsSceneTest, TheGroundIsWhereTheTerrainSaysOnBothSidesOfEachCell) {
    content.Scene("Yard", kYard);
    Open("Yard");
    const Terrain& terrain = *world.Find("Ground")->GetComponent<Terrain>();

    struct Case {
        float x, z, height;
    } cases[] = {
        {5, 5, 2.0f},       {9, 0.5f, 4.2f}, {0.5f, 9, 0.2f}, {2.5f, 2.5f, 0.0f},
        {7.5f, 7.5f, 0.0f}, {9, 9, 0.0f},    {4, 4, 1.2f},    {-3, 5, 0.0f},
    };
    // Cells are 5 wide and split into two triangles between their +x and +z corners. At (9, 0.5)
    // those corners are 5 and 2 high, the near one 0, and the fractions are 0.8 and 0.1: 5 * 0.8 +
    // 2 * 0.1 = 4.2. Split along the other diagonal, the height would be 3.5, so terrain and
    // collider must agree on the split.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.z);
        EXPECT_NEAR(terrain.HeightAt({c.x, 0, c.z}), c.height, 1e-4f);
        // HeightAt gives a number beside the grid too, but a ray there hits nothing to compare it
        // with.
        if (c.x >= 0) {
            EXPECT_NEAR(GroundAt(c.x, c.z), c.height, 1e-3f);
        }
    }
    auto flat = physics.Raycast({9, 10, 9}, {0, -1, 0});
    ASSERT_TRUE(flat);
    EXPECT_NEAR(flat->normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(FirstHit({-3, 10, 5}, {0, -1, 0}), "") << "off the grid there is no ground";

    GameObject& ground = *world.Find("Ground");
    ground.transform().SetPosition({0, -1, 0});
    ground.transform().SetLocalScale({1, 2, 1});
    // The middle sample is 2 high, doubled by the scale and lowered by 1: 2 * 2 - 1 = 3.
    EXPECT_NEAR(GroundAt(5, 5), 3.0f, 1e-3f);
    EXPECT_NEAR(terrain.HeightAt({5, 0, 5}), 3.0f, 1e-4f);

    // Shrinks the grid to 2 by 2 samples as well; the flat 0.2 gives 0.2 * 5 * 2 - 1 = 1.
    world.Find("Ground")->GetComponent<Terrain>()->SetHeights(2, {0.2f, 0.2f, 0.2f, 0.2f});
    EXPECT_NEAR(GroundAt(5, 5), 1.0f, 1e-3f) << "new heights, same scale";
}

TEST_F(PhysicsSceneTest, BadShapesAreLoggedAndStayOutOfTheWorld) {
    content.Scene("Broken", R"({"objects": [
        {"name": "Swamp", "position": [0, 2, 0], "components": [
            {"type": "Terrain", "heightmapResolution": 3, "heights": [0, 0, 0, 0]},
            {"type": "HeightfieldCollider"}]},
        {"name": "Bare", "components": [{"type": "HeightfieldCollider"}]},
        {"name": "Twisted", "position": [20, 0, 0],
         "components": [{"type": "CapsuleCollider", "direction": 3}]}]})");
    Open("Broken");
    // Two steps give each broken collider a chance to log again, which the count of 3 rules out.
    rt.Run(2);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Terrain on \"Swamp\": 4 heights for a resolution of 3"));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "HeightfieldCollider on \"Bare\": the object has no Terrain"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "CapsuleCollider on \"Twisted\": direction 3"));
    EXPECT_EQ(log.Count(LogLevel::Error), 3u) << "once each, not once per step";
    EXPECT_EQ(FirstHit({5, 10, 5}, {0, -1, 0}), "");
    const Terrain& swamp = *world.Find("Swamp")->GetComponent<Terrain>();
    EXPECT_EQ(swamp.HeightAt({5, 0, 5}), 2.0f) << "a broken grid is as high as its object";
    EXPECT_EQ(swamp.Sample(2, 2), 0.0f);
    EXPECT_EQ(FirstHit({20, 10, 0}, {0, -1, 0}), "");

    world.Find("Twisted")->transform().Translate({0, 0.5f, 0});
    rt.Step();
    EXPECT_EQ(FirstHit({20, 10, 0}, {0, -1, 0}), "") << "moving it does not let it in";

    // No step follows, so the cast itself has to notice the changed field and add the collider.
    world.Find("Twisted")->GetComponent<CapsuleCollider>()->direction = 1;
    EXPECT_EQ(FirstHit({20, 10, 0}, {0, -1, 0}), "Twisted") << "mended, it joins the world";
}

TEST_F(PhysicsSceneTest, LayerMasksReadFromNumbersNamesAndLists) {
    ASSERT_TRUE(LayerMask::NameLayer(12, "SceneTestProps"));
    struct Case {
        const char* json;
        std::uint32_t bits;
    } good[] = {
        {"5", 5u},
        {"-1", 0xffffffffu},
        {"4294967295", 0xffffffffu},
        {R"("Water")", 1u << 4},
        {R"(["Default", "Ignore Raycast", 12])", 1u | 1u << 2 | 1u << 12},
        {R"(["SceneTestProps"])", 1u << 12},
        {"[]", 0u},
    };
    // The scenes share one name, so each load must replace the Gun of the case before, or its old
    // mask would be found.
    for (const Case& c : good) {
        SCOPED_TRACE(c.json);
        content.Scene("Masked", std::string(R"({"objects": [{"name": "Gun", "components": [
            {"type": "TestMaskHolder", "mask": )") +
                                    c.json + "}]}]}");
        Open("Masked");
        EXPECT_EQ(world.Find("Gun")->GetComponent<TestMaskHolder>()->mask.Bits(), c.bits);
    }

    // The second string is text the error must contain; for lists it is the path of the bad entry,
    // counted from 0. Layer 40 fails because a mask has 32 bits.
    const char* bad[][2] = {
        {R"("Lava")", "Lava"}, {R"(["Default", "Lava"])", "/mask/1"}, {"[40]", "/mask/0"},
        {"1.5", "layer mask"}, {"4294967296", "-1 to 4294967295"},    {"true", "layer mask"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c[0]);
        content.Scene("Masked", std::string(R"({"objects": [{"name": "Gun", "components": [
            {"type": "TestMaskHolder", "mask": )") +
                                    c[0] + "}]}]}");
        EXPECT_FALSE(rt.Scenes().LoadNow("Masked"));
        std::string errors = ::testing::PrintToString(rt.Loader().LastErrors());
        EXPECT_NE(errors.find(c[1]), std::string::npos) << errors;
    }
}

}  // namespace
}  // namespace mirewind::engine
