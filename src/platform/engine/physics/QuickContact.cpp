#include "platform/engine/physics/QuickContact.h"

#include <btBulletCollisionCommon.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace mirewind::engine {

namespace {

using Vec = glm::dvec3;

// Bullet works in single precision: a gap it measures may be off by a few units in the last
// place of the coordinates involved. Gaps within this share of the largest coordinate (and of 1,
// for shapes near the origin) are left to Bullet; the share is a hundred times what its
// arithmetic loses.
constexpr double kRounding = 1e-4;
// Cores closer than this may count as meeting in Bullet's test of whether they do, which then
// measures a penetration instead of a gap.
constexpr double kCoreClearance = 1e-2;
// Bullet's GJK stops as soon as a new support point lies within 1 cm of one it already has (its
// simplex solver takes the two for one), with the gap it has then: too wide by up to that much,
// never too narrow. Corners of a core closer than that (a thin box) meet it. Two balls are
// measured directly, without GJK.
constexpr double kEarlyStop = 1e-2;

using Core = QuickShape;

Vec ToVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

double LargestAbs(const Vec& v) {
    return std::max(std::max(std::abs(v.x), std::abs(v.y)), std::abs(v.z));
}

}  // namespace

bool DescribeQuickShape(const btCollisionObject& object, QuickShape& core) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (!shape)
        return false;
    const btTransform& pose = object.getWorldTransform();
    const Vec origin = ToVec(pose.getOrigin());
    double extent = 0.0;
    // The calls below name the shape's own class, sparing the virtual ones: the type is known.
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const auto* sphere = static_cast<const btSphereShape*>(shape);
            if (sphere->btConvexInternalShape::getLocalScaling() != btVector3(1, 1, 1))
                return false;
            core.ball = true;
            core.box = false;
            core.from = core.to = origin;
            core.margin = sphere->getRadius();
            extent = core.margin;
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            // Bullet's capsule is its axis grown by the radius, which is also its margin.
            if (capsule->btConvexInternalShape::getLocalScaling() != btVector3(1, 1, 1) ||
                capsule->btConvexInternalShape::getMargin() != capsule->getRadius())
                return false;
            const int up = capsule->getUpAxis();
            const btMatrix3x3& basis = pose.getBasis();
            const double halfHeight = capsule->getHalfHeight();
            const Vec axis = Vec(basis[0][up], basis[1][up], basis[2][up]) * halfHeight;
            core.ball = false;
            core.box = false;
            core.from = origin - axis;
            core.to = origin + axis;
            core.margin = capsule->getRadius();
            extent = halfHeight + core.margin;
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            if (box->btConvexInternalShape::getLocalScaling() != btVector3(1, 1, 1))
                return false;
            const btMatrix3x3& basis = pose.getBasis();
            core.ball = false;
            core.box = true;
            core.from = core.to = origin;
            for (int axis = 0; axis < 3; ++axis)
                core.axes[axis] = Vec(basis[0][axis], basis[1][axis], basis[2][axis]);
            core.half = ToVec(box->getHalfExtentsWithoutMargin());
            core.margin = box->btConvexInternalShape::getMargin();
            // A margin wider than the box turns its core inside out.
            if (!(core.half.x >= 0.0 && core.half.y >= 0.0 && core.half.z >= 0.0))
                return false;
            extent = LargestAbs(core.half) + core.margin;
            break;
        }
        default:
            return false;
    }
    core.reach = LargestAbs(origin) + extent;
    return std::isfinite(core.reach);
}

namespace {

// The distance between the segments p0-p1 and q0-q1 (either may be a point), after the closest
// points of two segments in Ericson's "Real-Time Collision Detection".
double SegmentDistance(const Vec& p0, const Vec& p1, const Vec& q0, const Vec& q1) {
    constexpr double kTiny = 1e-18;
    const Vec d1 = p1 - p0;
    const Vec d2 = q1 - q0;
    const Vec r = p0 - q0;
    const double a = glm::dot(d1, d1);
    const double e = glm::dot(d2, d2);
    const double f = glm::dot(d2, r);
    double s = 0.0;
    double t = 0.0;
    if (a <= kTiny && e <= kTiny) {
        // Two points.
    } else if (a <= kTiny) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = glm::dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = glm::dot(d1, d2);
            const double denominator = a * e - b * b;
            // Parallel segments: any point of the first will do to start from.
            s = denominator > 0.0 ? std::clamp((b * f - c * e) / denominator, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

// The distance between the segment p0-p1 (or a point) and a box of `half` extents about the
// origin, both in the box's frame. The squared distance along the segment is convex and made of
// quadratic pieces between the places where the segment crosses the box's face planes; each
// piece has its least value at its vertex or at an end.
double SegmentBoxDistance(const Vec& p0, const Vec& p1, const Vec& half) {
    const Vec d = p1 - p0;
    auto squaredAt = [&](double t) {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x = p0[i] + d[i] * t;
            const double outside = x - std::clamp(x, -half[i], half[i]);
            sum += outside * outside;
        }
        return sum;
    };
    std::array<double, 8> cuts{};
    int count = 0;
    cuts[count++] = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0)
            continue;
        for (double plane : {-half[i], half[i]}) {
            const double t = (plane - p0[i]) / d[i];
            if (t > 0.0 && t < 1.0)
                cuts[count++] = t;
        }
    }
    cuts[count++] = 1.0;
    // At most eight cuts: sorted in place by insertion.
    for (int i = 1; i < count; ++i) {
        const double cut = cuts[i];
        int j = i;
        for (; j > 0 && cuts[j - 1] > cut; --j)
            cuts[j] = cuts[j - 1];
        cuts[j] = cut;
    }
    double least = squaredAt(0.0);
    for (int k = 0; k + 1 < count; ++k) {
        const double low = cuts[k];
        const double high = cuts[k + 1];
        if (!(high > low))
            continue;
        // Within the piece each axis lies wholly below, inside or above the box.
        const double middle = 0.5 * (low + high);
        double a = 0.0;
        double b = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double x = p0[i] + d[i] * middle;
            double plane = 0.0;
            if (x < -half[i])
                plane = -half[i];
            else if (x > half[i])
                plane = half[i];
            else
                continue;
            a += d[i] * d[i];
            b += d[i] * (p0[i] - plane);
        }
        const double t = a > 0.0 ? std::clamp(-b / a, low, high) : low;
        least = std::min({least, squaredAt(t), squaredAt(high)});
    }
    return std::sqrt(least);
}

double CoreDistance(const Core& a, const Core& b) {
    if (!b.box)
        return SegmentDistance(a.from, a.to, b.from, b.to);
    // Into the box's frame: its axes are those of a rotation.
    auto local = [&](const Vec& p) {
        const Vec d = p - b.from;
        return Vec(glm::dot(d, b.axes[0]), glm::dot(d, b.axes[1]), glm::dot(d, b.axes[2]));
    };
    return SegmentBoxDistance(local(a.from), local(a.to), b.half);
}

}  // namespace

QuickContact TestQuickContact(const btCollisionObject& a, const btCollisionObject& b) {
    QuickShape first;
    QuickShape second;
    if (!DescribeQuickShape(a, first) || !DescribeQuickShape(b, second))
        return QuickContact::Unsure;
    return TestQuickContact(first, second);
}

QuickContact TestQuickContact(const QuickShape& first, const QuickShape& second) {
    if (first.box && second.box)
        return QuickContact::Unsure;
    const double core = first.box ? CoreDistance(second, first) : CoreDistance(first, second);
    const double allowance = kRounding * (1.0 + std::max(first.reach, second.reach));
    if (!std::isfinite(core) || core <= std::max(kCoreClearance, allowance))
        return QuickContact::Unsure;
    const double gap = core - first.margin - second.margin;
    if (gap > allowance)
        return QuickContact::Apart;
    const bool balls = first.ball && second.ball;
    if (gap < -allowance - (balls ? 0.0 : kEarlyStop))
        return QuickContact::Touching;
    return QuickContact::Unsure;
}

}  // namespace mirewind::engine
