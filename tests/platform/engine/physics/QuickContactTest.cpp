#include "platform/engine/physics/QuickContact.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace mirewind::engine {
namespace {

// A Bullet collision world of two objects, to hold the quick answer against Bullet's own
// contact test of the same pair.
class QuickContactTest : public ::testing::Test {
  protected:
    struct Touches : btCollisionWorld::ContactResultCallback {
        bool touching = false;
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (point.getDistance() <= 0)
                touching = true;
            return 0;
        }
    };

    // Whether Bullet's contact test reports the pair touching, as the trigger pass asks it.
    bool BulletTouching() {
        Touches touches;
        world.contactPairTest(&a, &b, touches);
        return touches.touching;
    }

    void Place(btCollisionObject& object, std::unique_ptr<btCollisionShape>& owned,
               std::unique_ptr<btCollisionShape> shape, const btVector3& position,
               const btQuaternion& rotation = btQuaternion::getIdentity()) {
        owned = std::move(shape);
        object.setCollisionShape(owned.get());
        object.setWorldTransform(btTransform(rotation, position));
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btCollisionObject a;
    btCollisionObject b;
    std::unique_ptr<btCollisionShape> shapeA;
    std::unique_ptr<btCollisionShape> shapeB;
};

std::unique_ptr<btCollisionShape> Ball(float radius) {
    return std::make_unique<btSphereShape>(radius);
}

std::unique_ptr<btCollisionShape> Capsule(float radius, float straight, int axis = 1) {
    if (axis == 0)
        return std::make_unique<btCapsuleShapeX>(radius, straight);
    if (axis == 2)
        return std::make_unique<btCapsuleShapeZ>(radius, straight);
    return std::make_unique<btCapsuleShape>(radius, straight);
}

std::unique_ptr<btCollisionShape> Box(const btVector3& half, float margin = -1.0f) {
    auto box = std::make_unique<btBoxShape>(half);
    if (margin >= 0.0f)
        box->setMargin(margin);
    return box;
}

TEST_F(QuickContactTest, PlainCasesGetBulletsAnswer) {
    struct Case {
        const char* what;
        std::unique_ptr<btCollisionShape> (*first)();
        btVector3 at;
        std::unique_ptr<btCollisionShape> (*second)();
        QuickContact expected;
    };
    const Case cases[] = {
        // A zombie's head inside its body.
        {"head in body",
         [] { return Capsule(0.4f, 1.0f); },
         {0, 0.9f, 0},
         [] { return Ball(0.22f); },
         QuickContact::Touching},
        {"balls 1 cm apart",
         [] { return Ball(0.5f); },
         {1.01f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Apart},
        {"balls 1 cm into each other",
         [] { return Ball(0.5f); },
         {0.99f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Touching},
        {"balls that only graze",
         [] { return Ball(0.5f); },
         {1.0f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Unsure},
        {"ball 1 cm off a box face",
         [] {
             return Box({1, 1, 1});
         },
         {1.51f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Apart},
        {"ball 2 cm into a box face",
         [] {
             return Box({1, 1, 1});
         },
         {1.48f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Touching},
        // Bullet's GJK may stop up to 1 cm short on a board thinner than that.
        {"ball 5 mm into a thin board",
         [] {
             return Box({1, 0.004f, 1}, 0.002f);
         },
         {0.3f, 0.499f, 0.2f},
         [] { return Ball(0.5f); },
         QuickContact::Unsure},
        // Bullet rounds a box's corners by its margin: a ball that the sharp corner would reach
        // is clear of Bullet's box.
        {"ball beside a rounded corner",
         [] {
             return Box({1, 1, 1});
         },
         btVector3(1, 1, 1) * ((std::sqrt(3.0f) + 0.08f) / std::sqrt(3.0f)),
         [] { return Ball(0.1f); }, QuickContact::Apart},
        {"capsule lying across a box's top",
         [] {
             return Box({2, 0.5f, 2});
         },
         {0, 0.85f, 0},
         [] { return Capsule(0.4f, 1.0f, 0); },
         QuickContact::Touching},
        {"capsule standing on a box, 2 cm up",
         [] {
             return Box({2, 0.5f, 2});
         },
         {0, 1.42f, 0},
         [] { return Capsule(0.4f, 1.0f); },
         QuickContact::Apart},
        // Cores that meet are measured by Bullet's penetration test.
        {"ball inside a box",
         [] {
             return Box({1, 1, 1});
         },
         {0.2f, 0, 0},
         [] { return Ball(0.5f); },
         QuickContact::Unsure},
        {"crossing capsules",
         [] { return Capsule(0.3f, 1.0f, 0); },
         {0, 0, 0},
         [] { return Capsule(0.3f, 1.0f, 2); },
         QuickContact::Unsure},
        {"two boxes",
         [] {
             return Box({1, 1, 1});
         },
         {1.5f, 0, 0},
         [] {
             return Box({1, 1, 1});
         },
         QuickContact::Unsure},
    };
    for (const Case& c : cases) {
        Place(a, shapeA, c.first(), {0, 0, 0});
        Place(b, shapeB, c.second(), c.at);
        EXPECT_EQ(TestQuickContact(a, b), c.expected) << c.what;
        EXPECT_EQ(TestQuickContact(b, a), c.expected) << c.what << ", the other way round";
        if (c.expected != QuickContact::Unsure) {
            EXPECT_EQ(BulletTouching(), c.expected == QuickContact::Touching) << c.what;
        }
    }
}

// Shapes of every kind the quick test knows, turned every way, placed so that their gap is
// mostly within a few centimetres of 0: wherever it answers, Bullet answers the same.
TEST_F(QuickContactTest, AgreesWithBulletOverRandomPlacements) {
    std::mt19937 random(20261223);
    auto uniform = [&](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto shape = [&](int kind) -> std::unique_ptr<btCollisionShape> {
        switch (kind) {
            case 0:
                return Ball(uniform(0.05f, 1.0f));
            case 1:
                return Capsule(uniform(0.05f, 0.6f), uniform(0.0f, 2.0f),
                               static_cast<int>(random() % 3));
            case 2:
                return Box({uniform(0.05f, 2.0f), uniform(0.05f, 2.0f), uniform(0.05f, 2.0f)});
            default: {
                // A thin box, with the thinner margin the box collider gives it: its core's
                // corners lie closer than GJK tells points apart.
                const btVector3 half(uniform(0.3f, 2.0f), uniform(0.004f, 0.05f),
                                     uniform(0.3f, 2.0f));
                return Box(half, std::min(0.04f, half.y() * 0.5f));
            }
        }
    };
    auto rotation = [&] {
        btQuaternion q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        return q.length2() > 1e-4f ? q.normalized() : btQuaternion::getIdentity();
    };
    int answered = 0;
    int disagreed = 0;
    constexpr int kPlacements = 10000;
    for (int i = 0; i < kPlacements; ++i) {
        const int first = static_cast<int>(random() % 4);
        const int second = static_cast<int>(random() % 4);
        if (first >= 2 && second >= 2)
            continue;
        // Far from the origin at times, where single precision is coarser.
        const btVector3 base =
            i % 5 == 0 ? btVector3(uniform(-200, 200), uniform(-20, 20), uniform(-200, 200))
                       : btVector3(0, 0, 0);
        Place(a, shapeA, shape(first), base, rotation());
        Place(b, shapeB, shape(second), base, rotation());
        // Slide b out along a random direction to the first place where Bullet sees them
        // apart, then put it a little to either side of there.
        btVector3 direction(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        if (direction.length2() < 1e-4f)
            direction = {1, 0, 0};
        direction.normalize();
        float low = 0.0f;
        float high = 8.0f;
        for (int step = 0; step < 16; ++step) {
            const float middle = 0.5f * (low + high);
            b.getWorldTransform().setOrigin(base + direction * middle);
            (BulletTouching() ? low : high) = middle;
        }
        b.getWorldTransform().setOrigin(base + direction * (high + uniform(-0.05f, 0.05f)));
        const QuickContact quick = TestQuickContact(a, b);
        if (quick == QuickContact::Unsure)
            continue;
        ++answered;
        if ((quick == QuickContact::Touching) != BulletTouching()) {
            ADD_FAILURE() << "placement " << i << ": kinds " << first << " and " << second;
        }
    }
    EXPECT_EQ(disagreed, 0);
    // Most placements are clear of the rounding allowance, so the test says something.
    EXPECT_GT(answered, kPlacements / 2);
}

}  // namespace
}  // namespace mirewind::engine
