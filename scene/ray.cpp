/*
 * The geometric tests for ray queries, done without a division: test_segment leaves s, beta and
 * gamma scaled by det for its caller to divide. set_vertices has to run first, since test_segment
 * reads the edges and the face normal derived there.
 */
#include "scene/ray.h"

#include <cmath>

#include "scene/bounding_box.h"

void Mesh_triangle::set_vertices(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2)
{
    vertex0 = v0;
    vertex1 = v1;
    vertex2 = v2;
    edge1 = v1 - v0;
    edge2 = v2 - v0;
    face_normal = cross(edge1, edge2);
}

bool Mesh_triangle::test_segment(const Vector3f& origin, const Vector3f& back, Triangle_test& test) const
{
    const float det = dot(back, face_normal);
    // Multiplying every term by the sign lets hits from either side of the triangle pass the same
    // range checks.
    const float sign = det > 0 ? 1.0f : -1.0f;
    const float d = sign * det;
    // A segment in the triangle's plane would pass with s, beta and gamma
    // all 0 and then divide by the zero determinant.
    if (!(d > 0))
        return false;
    const Vector3f a = origin - vertex0;
    const Vector3f e = cross(back, a);
    const float s = sign * dot(a, face_normal);
    const float beta = sign * dot(edge2, e);
    const float gamma = -sign * dot(edge1, e);
    if (!(s >= 0 && s <= d && beta >= 0 && gamma >= 0 && beta + gamma <= d))
        return false;
    test.s = s;
    test.det = d;
    test.beta = beta;
    test.gamma = gamma;
    return true;
}

bool segment_meets_box(const Ray& ray, float t, const Bounding_box& box)
{
    // w is half the segment and m its midpoint seen from the box's centre.
    const Vector3f w = ray.direction * (t * 0.5f);
    const Vector3f m = ray.origin + w - box.centre;
    const Vector3f& h = box.half_extent;
    const Vector3f aw{std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)};
    // Each comparison is written so that a NaN anywhere rejects.
    if (!(std::fabs(m.x) <= aw.x + h.x && std::fabs(m.y) <= aw.y + h.y && std::fabs(m.z) <= aw.z + h.z))
        return false;
    if (!(std::fabs(w.y * m.z - w.z * m.y) <= h.y * aw.z + h.z * aw.y))
        return false;
    if (!(std::fabs(w.z * m.x - w.x * m.z) <= h.x * aw.z + h.z * aw.x))
        return false;
    // With half extents of 1, m = (1.5, 1.5, 0) and w = (1, -1, 0) pass the checks above, but here
    // 3 exceeds 2.
    return std::fabs(w.x * m.y - w.y * m.x) <= h.x * aw.y + h.y * aw.x;
}
