/*
 * Replaces the base generator's fixed turn with a random one for each copy.
 */
#include "rewards/TeddyGenerator.h"

#include "platform/engine/Registry.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/Transform.h"

namespace mirewind {

MW_REGISTER(TeddyGenerator) {}

glm::quat TeddyGenerator::Turn() {
    engine::Random& random = runtime().GetRandom();
    // Separate statements keep the three draws in the order X, Y, Z.
    const float x = random.Range(0.0f, 360.0f);
    const float y = random.Range(0.0f, 360.0f);
    const float z = random.Range(0.0f, 360.0f);
    return engine::Transform::FromEuler({x, y, z});
}

}  // namespace mirewind
