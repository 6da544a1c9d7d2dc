#pragma once

#include <glm/vec3.hpp>

class btCollisionObject;

namespace mirewind::engine {

// What a direct test of two shapes tells of Bullet's contact test of them.
enum class QuickContact {
    // Bullet reports them touching (a contact at a distance of 0 or less).
    Touching,
    // Bullet reports no such contact.
    Apart,
    // Too close to call, or shapes this test does not know: ask Bullet.
    Unsure,
};

// Whether Bullet's contact test of `a` and `b` would find them touching, worked out directly for
// balls, capsules and boxes, without Bullet's narrow phase (a collision algorithm, a contact
// manifold and GJK for every pair it is asked about). Bullet sees each of these shapes as a core
// (a point, a segment, a box shrunk by its margin) grown by a margin, and measures the gap
// between two as the distance of their cores less both margins; this does the same, in double
// precision. It answers only when the gap is clear of 0 by more than Bullet's own measure could
// be off (its single-precision rounding, and GJK's early stop, which can find a gap up to 1 cm
// too wide), and when the cores are apart (Bullet measures a penetration of the cores by another
// method); otherwise, and for two boxes and other shapes, it is Unsure.
QuickContact TestQuickContact(const btCollisionObject& a, const btCollisionObject& b);

// A shape as Bullet's convex tests see it: a core grown by `margin` on every side. The core is
// the segment from `from` to `to` (a point for a ball), or a box of `half` extents on `axes`
// about `from`. Only what the kind uses is filled in. Worked out once, it serves many tests.
struct QuickShape {
    bool ball;
    bool box;
    glm::dvec3 from;
    glm::dvec3 to;
    glm::dvec3 axes[3];
    glm::dvec3 half;
    double margin;
    // The largest absolute coordinate of the shape, for the rounding allowance.
    double reach;
};

// The shape of `object` as the direct test sees it; false for a shape it does not know.
bool DescribeQuickShape(const btCollisionObject& object, QuickShape& shape);
// The same test as above, of two shapes described already.
QuickContact TestQuickContact(const QuickShape& a, const QuickShape& b);

}  // namespace mirewind::engine
