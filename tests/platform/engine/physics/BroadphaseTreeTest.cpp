#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace mirewind::engine {
namespace {

// A scene's worth of colliders joins Bullet's world in one sync: the tree they make stays as
// deep as the logarithm of their number, however they are placed, so that neither the load
// nor a later cast walks them all.
class BroadphaseTreeTest : public test::PhysicsTest {
  protected:
    // The depth a balanced tree of `count` leaves may have, with room for a few more levels.
    static int BalancedDepth(size_t count) {
        return static_cast<int>(std::ceil(std::log2(static_cast<double>(count)))) + 3;
    }
};

TEST_F(BroadphaseTreeTest, ACrowdOfCollidersMakesATreeOfLogarithmicDepth) {
    struct Case {
        const char* what;
        glm::vec3 (*place)(int i);
    };
    const Case cases[] = {
        {"all at one spot", [](int) { return glm::vec3(0.0f); }},
        {"in a line, in order", [](int i) { return glm::vec3(2.0f * i, 0.0f, 0.0f); }},
        {"on a grid", [](int i) { return glm::vec3(2.0f * (i % 50), 0.0f, 2.0f * (i / 50)); }},
    };
    constexpr int kCount = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GameObject*> objects;
        for (int i = 0; i < kCount; ++i)
            objects.push_back(&Box("B" + std::to_string(i), c.place(i)).gameObject());
        physics.SyncTransforms();
        EXPECT_EQ(physics.ColliderCount(), static_cast<size_t>(kCount));
        EXPECT_LE(physics.TreeDepth(), BalancedDepth(kCount));
        // A few more later go in one by one, and taking half out frees the tree's own nodes
        // as well as those Bullet made.
        for (int i = 0; i < 8; ++i)
            objects.push_back(&Box("Late" + std::to_string(i), c.place(i)).gameObject());
        physics.SyncTransforms();
        EXPECT_LE(physics.TreeDepth(), BalancedDepth(kCount) + 8);
        for (size_t i = 0; i < objects.size(); i += 2)
            world.DestroyImmediate(*objects[i]);
        physics.SyncTransforms();
        EXPECT_EQ(physics.ColliderCount(), objects.size() / 2);
        for (size_t i = 1; i < objects.size(); i += 2)
            world.DestroyImmediate(*objects[i]);
        EXPECT_EQ(physics.ColliderCount(), 0u);
        EXPECT_EQ(physics.TreeDepth(), 0);
    }
}

// The tree built for a crowd finds what Bullet's own would: casts hit the box below them, and
// a box that moves after the build is found where it went.
TEST_F(BroadphaseTreeTest, CastsFindTheCollidersOfARebuiltTree) {
    constexpr int kSide = 40;
    for (int i = 0; i < kSide * kSide; ++i)
        Box("B" + std::to_string(i), glm::vec3(2.0f * (i % kSide), 0.0f, 2.0f * (i / kSide)));
    for (int i : {0, 1, 41, 799, 1599}) {
        const glm::vec3 above(2.0f * (i % kSide), 5.0f, 2.0f * (i / kSide));
        EXPECT_EQ(FirstHit(above, glm::vec3(0.0f, -1.0f, 0.0f)), "B" + std::to_string(i));
        EXPECT_EQ(FirstHit(above + glm::vec3(1.0f, 0.0f, 1.0f), glm::vec3(0.0f, -1.0f, 0.0f)), "");
    }
    world.Find("B41")->transform().SetPosition(glm::vec3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(FirstHit(glm::vec3(1.0f, 5.0f, 1.0f), glm::vec3(0.0f, -1.0f, 0.0f)), "B41");
    EXPECT_EQ(FirstHit(glm::vec3(2.0f, 5.0f, 2.0f), glm::vec3(0.0f, -1.0f, 0.0f)), "");
}

}  // namespace
}  // namespace mirewind::engine
