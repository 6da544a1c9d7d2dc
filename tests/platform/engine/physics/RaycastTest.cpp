/*
 * Places boxes, balls and capsules by code and casts rays at them, comparing the object hit, the
 * distance, the point and the normal with values worked out from the shapes' sizes. Many checks
 * follow a change with a cast and no step between, so they also hold the physics system to
 * catching up with moved, resized, disabled or destroyed colliders before it answers. The last
 * test counts the updates this costs.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <string>

#include "PhysicsFixture.h"
#include "platform/engine/physics/CapsuleCollider.h"

namespace mirewind::engine {
namespace {

constexpr float kTol = 1e-3f;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTol) << what;
    EXPECT_NEAR(actual.y, expected.y, kTol) << what;
    EXPECT_NEAR(actual.z, expected.z, kTol) << what;
}

class RaycastTest : public test::PhysicsTest {};

TEST_F(RaycastTest, ReportsTheClosestHitWithPointNormalDistanceAndCollider) {
    Box("Far", {0, 0, 10});
    Box("Near", {0, 0, 5});
    Ball("Aside", {3, 0, 2});
    BoxCollider& near = *world.Find("Near")->GetComponent<BoxCollider>();

    // The direction is 2 long, yet the distance is in world units: 4.5 to the near face at 5 -
    // 0.5, not 2.25 direction lengths.
    auto hit = physics.Raycast({0, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5f, kTol);
    ExpectNear(hit->point, {0, 0, 4.5f}, "point");
    ExpectNear(hit->normal, {0, 0, -1}, "normal");
    EXPECT_EQ(hit->collider.Get(), &near);
    EXPECT_EQ(hit->gameObject(), world.Find("Near"));
    EXPECT_EQ(hit->rigidbody(), nullptr);

    EXPECT_EQ(FirstHit({0, 0, 20}, {0, 0, -1}), "Far") << "from the other side";
    EXPECT_EQ(FirstHit({0, 0, 0}, {1, 0, 0.666f}), "Aside");
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 1, 0}), "");
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 0}), "") << "a ray needs a direction";
}

TEST_F(RaycastTest, EachShapeIsHitWhereItsSurfaceIs) {
    auto& ball = Ball("Ball", {0, 0, 10}, 2.0f);
    ball.center = {0, 1, 0};
    auto& capsule = Object("Capsule", {10, 0, 10}).AddComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 4.0f;
    auto& lying = Object("Lying", {20, 0, 10}).AddComponent<CapsuleCollider>();
    lying.radius = 0.5f;
    lying.height = 4.0f;
    lying.direction = 2;

    struct Case {
        glm::vec3 origin, direction;
        const char* object;
        float distance;
        glm::vec3 normal;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, "Ball", 8.0f, {0, 0, -1}},
        {{0, 5, 10}, {0, -1, 0}, "Ball", 2.0f, {0, 1, 0}},
        {{10, 10, 10}, {0, -1, 0}, "Capsule", 8.0f, {0, 1, 0}},
        {{10, 1.4f, 0}, {0, 0, 1}, "Capsule", 9.5f, {0, 0, -1}},
        {{20, 0, 0}, {0, 0, 1}, "Lying", 8.0f, {0, 0, -1}},
        {{20, 5, 11.4f}, {0, -1, 0}, "Lying", 4.5f, {0, 1, 0}},
    };
    // The height includes the caps: 4 high with radius 0.5, a capsule reaches 2 from its centre,
    // 1.5 of it straight. A ray at y = 1.4 thus meets the side at z = 9.5, and one from y = 10
    // meets the cap after 8. Direction 2 lays the capsule along Z, its near end at z = 8.
    for (const Case& c : cases) {
        auto hit = physics.Raycast(c.origin, c.direction);
        ASSERT_TRUE(hit) << c.object;
        EXPECT_EQ(hit->gameObject()->Name(), c.object);
        EXPECT_NEAR(hit->distance, c.distance, kTol) << c.object;
        ExpectNear(hit->normal, c.normal, c.object);
    }
    EXPECT_EQ(FirstHit({10, 2.1f, 0}, {0, 0, 1}), "") << "above the capsule's cap";
}

TEST_F(RaycastTest, MaskAndLayersChooseWhatIsHit) {
    ASSERT_TRUE(LayerMask::NameLayer(9, "RaycastTestEnemy"));
    Box("Enemy", {0, 0, 3}).gameObject().SetLayer(LayerMask::NameToLayer("RaycastTestEnemy"));
    Box("Glass", {0, 0, 5}).gameObject().SetLayer(Layers::IgnoreRaycast);
    Box("Wall", {0, 0, 7});

    const glm::vec3 o(0.0f), f(0, 0, 1);
    const float any = PhysicsSystem::kUnlimited;
    EXPECT_EQ(FirstHit(o, f), "Enemy");
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::DefaultRaycastLayers() & ~LayerMask::Of(9)), "Wall")
        << "the default skips Ignore Raycast";
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::Everything() & ~LayerMask::Of(9)), "Glass");
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::FromNames({"Default"})), "Wall");
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::FromNames({"Ignore Raycast"})), "Glass");
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::Nothing()), "");

    world.Find("Enemy")->SetLayer(Layers::Water);
    EXPECT_EQ(FirstHit(o, f, any, LayerMask::Of(Layers::Water)), "Enemy")
        << "a new layer counts at once";
    EXPECT_EQ(LayerMask::LayerToName(Layers::Water), "Water");
    EXPECT_EQ(LayerMask::NameToLayer("UI"), Layers::UI);
    EXPECT_FALSE(LayerMask::NameLayer(9, "Other")) << "a layer keeps its name";
    EXPECT_FALSE(LayerMask::NameLayer(10, "Water")) << "a name belongs to one layer";
}

TEST_F(RaycastTest, MaximumDistanceCutsTheRayAndAnUnlimitedRayStaysPrecise) {
    Box("Crate", {0, 0, 5});
    Box("Distant", {0, 5000, 0}, glm::vec3(2.0f));
    // The near face is at 4.5, between the first two limits; a limit of zero or less hits nothing.
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}, 4.4f), "");
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}, 4.6f), "Crate");
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}, 0.0f), "");
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}, -1.0f), "");

    auto far = physics.Raycast({0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(far);
    // The lower face is at 5000 - 1. Floats of that size are about 0.0005 apart, hence a wider
    // tolerance than kTol.
    EXPECT_NEAR(far->distance, 4999.0f, 0.01f);
}

TEST_F(RaycastTest, ARayFromInsideAColliderPassesThatOne) {
    // The room reaches from -2 to 2, so the ray starts inside it and leaves through the wall at z
    // = 2 without a hit there.
    Box("Room", {0, 0, 0}, glm::vec3(4.0f));
    Box("Crate", {0, 0, 5});
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}), "Crate");
}

TEST_F(RaycastTest, TriggersAreHitUnlessTheCastIgnoresThem) {
    Ball("Zone", {0, 0, 3}).SetTrigger(true);
    Box("Wall", {0, 0, 7});
    EXPECT_EQ(FirstHit({0, 0, 0}, {0, 0, 1}), "Zone");
    auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1}, PhysicsSystem::kUnlimited,
                               LayerMask::DefaultRaycastLayers(), TriggerHits::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->Name(), "Wall");
}

TEST_F(RaycastTest, DisabledInactiveAndDestroyedCollidersAreNotHit) {
    BoxCollider& crate = Box("Crate", {0, 0, 3});
    Box("Wall", {0, 0, 7});
    const glm::vec3 o(0.0f), f(0, 0, 1);
    ASSERT_EQ(FirstHit(o, f), "Crate");

    crate.SetEnabled(false);
    EXPECT_FALSE(crate.InWorld());
    EXPECT_EQ(FirstHit(o, f), "Wall");
    crate.SetEnabled(true);
    EXPECT_EQ(FirstHit(o, f), "Crate");

    crate.gameObject().SetActive(false);
    EXPECT_EQ(FirstHit(o, f), "Wall");
    crate.gameObject().SetActive(true);
    EXPECT_EQ(FirstHit(o, f), "Crate");

    // Taken while the crate still stands, so that it refers to the collider destroyed next. The
    // crate reference must not be used after that.
    auto kept = physics.Raycast(o, f);
    world.DestroyImmediate(crate);
    EXPECT_EQ(FirstHit(o, f), "Wall");
    EXPECT_EQ(kept->collider.Get(), nullptr) << "a kept hit lets go of a destroyed collider";
    EXPECT_EQ(kept->gameObject(), nullptr);

    GameObject& wall = *world.Find("Wall");
    // Destroy waits for the end of the frame, unlike DestroyImmediate, so the wall is still hit
    // until Step has run.
    world.Destroy(wall);
    EXPECT_EQ(FirstHit(o, f), "Wall") << "until the frame ends";
    rt.Step();
    EXPECT_EQ(FirstHit(o, f), "");
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(RaycastTest, HitsFollowAMovedOrTurnedObjectAtOnce) {
    GameObject& cart = Object("Cart", {0, 0, 0});
    BoxCollider& plank = Box("Plank", {0, 0, 5}, {4, 1, 1}, &cart);
    const glm::vec3 f(0, 0, 1);
    // The plank spans x from -2 to 2, so a ray at 1.5 tells both a shift and a turn.
    EXPECT_EQ(FirstHit({1.5f, 0, 0}, f), "Plank");

    plank.transform().SetPosition({10, 0, 5});
    EXPECT_EQ(FirstHit({1.5f, 0, 0}, f), "") << "moved without a step in between";
    EXPECT_EQ(FirstHit({10, 0, 0}, f), "Plank");

    // The plank's place under the cart is (10, 0, 5), so a cart at -10 brings it back to x = 0.
    cart.transform().SetPosition({-10, 0, 0});
    EXPECT_EQ(FirstHit({10, 0, 0}, f), "") << "the parent carries its child";
    EXPECT_EQ(FirstHit({0, 0, 0}, f), "Plank");

    plank.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    EXPECT_EQ(FirstHit({1.5f, 0, 0}, f), "") << "turned, the plank is narrow along X";
    // A quarter turn about Y swaps width and depth: the half depth is now 2, and the near face
    // stands at 5 - 2 = 3.
    auto hit = physics.Raycast({0, 0, 0}, f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3.0f, kTol);

    // Unturned again, the plank has its middle at 5 + 1 and a half depth of 0.5, so its near face
    // is at 5.5.
    plank.center = {0, 0, 1};
    plank.transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    hit = physics.Raycast({0, 0, 0}, f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.5f, kTol) << "a new centre counts at once";

    GameObject& shelf = Object("Shelf", {0, 0, 0});
    // Passing false keeps the local place (10, 0, 5), so going from the cart at -10 to the shelf
    // at 0 moves the plank to world x = 10.
    plank.gameObject().SetParent(&shelf, false);
    EXPECT_EQ(FirstHit({0, 0, 0}, f), "") << "under a new parent its local place counts";
    EXPECT_EQ(FirstHit({10, 0, 0}, f), "Plank");
}

TEST_F(RaycastTest, ScaleGrowsEveryShape) {
    GameObject& big = Object("Big", {0, 0, 10});
    big.transform().SetLocalScale({2, 2, 2});
    // At the parent's origin only the size depends on the scale: the half depth is 0.5 * 2 = 1,
    // and the near face is at 9.
    Box("Crate", {0, 0, 10}, glm::vec3(1.0f), &big).transform().SetLocalPosition({0, 0, 0});
    auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.0f, kTol) << "scaled by its parent";

    auto& egg = Ball("Egg", {20, 0, 10});
    egg.transform().SetLocalScale({1, 3, 1});
    egg.center = {0, 1, 0};
    // The Y scale of 3 takes the centre to y = 3 and the radius to 0.5 * 3 = 1.5, so the top is at
    // 4.5.
    hit = physics.Raycast({20, 10, 10}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->Name(), "Egg");
    EXPECT_NEAR(hit->distance, 5.5f, kTol)
        << "a ball grows with its largest axis; so does its centre";

    auto& pill = Object("Pill", {40, 0, 10}).AddComponent<CapsuleCollider>();
    // The radius follows the 2 on X and becomes 1, which leaves no straight part in the halved
    // height. The ball that remains has its top at y = 1 and its front at z = 9.
    pill.transform().SetLocalScale({2, 0.5f, 1});
    hit = physics.Raycast({40, 10, 10}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.0f, kTol) << "the height shrinks to the radius's ball";
    hit = physics.Raycast({40, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.0f, kTol) << "the radius grows with the wider axis";

    big.transform().SetLocalScale({1, 1, 1});
    hit = physics.Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.5f, kTol) << "scaled back";
}

TEST_F(RaycastTest, OnlyWhatMovedIsHandedToBulletAgain) {
    for (int i = 0; i < 20; ++i)
        Box("Crate" + std::to_string(i), {static_cast<float>(i) * 2.0f, 0, 5});
    // The first step hands over all twenty boxes. Counting starts after it, so steps and casts
    // that move nothing must leave the count alone.
    rt.Step();
    const auto settled = physics.Updates();
    rt.Run(5);
    physics.Raycast({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(physics.Updates(), settled);

    world.Find("Crate3")->transform().Translate({0, 1, 0});
    rt.Step();
    EXPECT_EQ(physics.Updates(), settled + 1);
}

}  // namespace
}  // namespace mirewind::engine
