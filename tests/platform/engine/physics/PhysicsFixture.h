/*
 * Places named boxes and balls in an engine test's world and asks which of them a ray meets first.
 * Object makes the bare object; Box and Ball add their collider to it and return it for further
 * changes. FirstHit boils a raycast down to a name, so a test can compare the answer with a plain
 * string.
 */
#pragma once

#include <glm/vec3.hpp>

#include <string>

#include "../EngineFixture.h"
#include "platform/engine/physics/BoxCollider.h"
#include "platform/engine/physics/PhysicsSystem.h"
#include "platform/engine/physics/SphereCollider.h"

namespace mirewind::engine::test {

// An engine test with shorthands for placing colliders.
class PhysicsTest : public EngineTest {
  protected:
    PhysicsSystem& physics = rt.Service<PhysicsSystem>();

    GameObject& Object(std::string name, const glm::vec3& position, GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(std::move(name), parent);
        o.transform().SetPosition(position);
        return o;
    }
    BoxCollider& Box(std::string name, const glm::vec3& position,
                     const glm::vec3& size = glm::vec3(1.0f), GameObject* parent = nullptr) {
        auto& box = Object(std::move(name), position, parent).AddComponent<BoxCollider>();
        // The size is written when the collider is already on its object, so tests count on
        // physics reading the field again before the next query.
        box.size = size;
        return box;
    }
    SphereCollider& Ball(std::string name, const glm::vec3& position, float radius = 0.5f,
                         GameObject* parent = nullptr) {
        auto& ball = Object(std::move(name), position, parent).AddComponent<SphereCollider>();
        ball.radius = radius;
        return ball;
    }
    // The name of the object the ray hits first, or "" for none.
    std::string FirstHit(const glm::vec3& origin, const glm::vec3& direction,
                         float maxDistance = PhysicsSystem::kUnlimited,
                         LayerMask mask = LayerMask::DefaultRaycastLayers()) {
        auto hit = physics.Raycast(origin, direction, maxDistance, mask);
        return hit && hit->gameObject() ? hit->gameObject()->Name() : "";
    }
};

}  // namespace mirewind::engine::test
