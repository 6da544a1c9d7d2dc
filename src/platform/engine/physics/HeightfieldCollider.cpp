#include "platform/engine/physics/HeightfieldCollider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/engine/physics/Terrain.h"

namespace mirewind::engine {

namespace {

struct HeightSamples {
    std::vector<float> samples;
};

// Bullet reads the heights in place: the shape keeps its own copy, so a terrain edited or
// destroyed later leaves it sound. The copy is a base so that it exists before Bullet's part.
class OwnedHeightfield : private HeightSamples, public btHeightfieldTerrainShape {
  public:
    OwnedHeightfield(int n, std::vector<float> data, float low, float high)
        : HeightSamples{std::move(data)},
          btHeightfieldTerrainShape(n, n, samples.data(), 1.0f, low, high, 1, PHY_FLOAT, false) {}
};

}  // namespace

MW_REGISTER(HeightfieldCollider) {
    type.Field("isTrigger", &HeightfieldCollider::IsTrigger, &HeightfieldCollider::SetTrigger);
}

Collider::ShapeParams HeightfieldCollider::Params() const {
    const Terrain* terrain = GetComponent<Terrain>();
    if (!terrain)
        return {};
    return {{terrain->size.x, terrain->size.y, terrain->size.z,
             static_cast<float>(terrain->heightmapResolution),
             static_cast<float>(terrain->heights.size()), 1.0f},
            terrain->Revision()};
}

std::unique_ptr<btCollisionShape> HeightfieldCollider::BuildShape(const glm::vec3& scale,
                                                                  glm::vec3& offset) {
    const Terrain* terrain = GetComponent<Terrain>();
    if (!terrain) {
        Log::Error("HeightfieldCollider on \"{}\": the object has no Terrain", gameObject().Path());
        return nullptr;
    }
    if (std::string problem = terrain->Problem(); !problem.empty()) {
        Log::Error("Terrain on \"{}\": {}", gameObject().Path(), problem);
        return nullptr;
    }
    const int n = terrain->heightmapResolution;
    std::vector<float> data(static_cast<size_t>(n) * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x)
            data[static_cast<size_t>(z) * n + x] = terrain->Sample(x, z);
    auto [lowIt, highIt] = std::minmax_element(data.begin(), data.end());
    const float low = *lowIt;
    // A flat grid still gets a little thickness, so that its bounds are not empty.
    const float high = std::max(*highIt, low + 1e-3f);
    auto shape = std::make_unique<OwnedHeightfield>(n, std::move(data), low, high);
    const float cells = static_cast<float>(n - 1);
    shape->setLocalScaling(
        btVector3(terrain->size.x / cells * scale.x, scale.y, terrain->size.z / cells * scale.z));
    // Bullet centres the grid on its middle; the terrain starts at its object's position.
    offset = glm::vec3(terrain->size.x * 0.5f, (low + high) * 0.5f, terrain->size.z * 0.5f) * scale;
    return shape;
}

}  // namespace mirewind::engine
