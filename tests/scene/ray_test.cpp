/*
 * Pins down how rays meet boxes, spheres, planes and points: hit or miss, distance, surface data
 * and random points. The sphere and plane tables go through check_rays, which runs both
 * intersection queries on a Ray_case. In these tests t carries the search limit in and the hit
 * distance out, and a miss leaves it as it was. The hit information tests therefore call intersect
 * first and pass the shortened t on to get_hit_info. Primitives get their values from
 * configuration text through load_logged, or from direct writes to their fields where a test wants
 * values that do not belong together.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/file_input_text.h"
#include "scene/bounding_box.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "scene/primitive_plane.h"
#include "scene/primitive_sphere.h"
#include "scene/ray.h"
#include "tests/expect_near.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// One ray and its expected answer. The result is 1 for a hit from outside, -1 for a hit from
// inside and 0 for a miss. On a miss t_after repeats t, which is how a table shows that the limit
// was left alone.
struct Ray_case {
    const char* what;
    Vector3f origin, direction;
    float t;
    int result;
    float t_after;
};

void check_rays(Primitive& primitive, const Ray_case* begin, const Ray_case* end)
{
    for (const Ray_case* c = begin; c != end; ++c) {
        // The query overwrites its t argument, so it works on a copy. The second query below needs
        // a copy of its own, or it would start from the distance the first one found.
        float t = c->t;
        EXPECT_EQ(primitive.intersect({c->origin, c->direction}, t), c->result) << c->what;
        EXPECT_FLOAT_EQ(t, c->t_after) << c->what;
        // Every kind but the mesh answers the first-hit query the same way.
        float any_t = c->t;
        EXPECT_EQ(primitive.intersect_any({c->origin, c->direction}, any_t), c->result) << c->what;
        EXPECT_FLOAT_EQ(any_t, c->t_after) << c->what;
    }
}

}  // namespace

TEST(Ray_query, the_segment_box_test_looks_at_the_segment_within_t_only)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A box is given as centre and half sizes, so this one spans -1 to 1 on each axis. That is why
    // a segment from x = -3 with t = 2 ends exactly on its face.
    const Bounding_box unit{{0, 0, 0}, {1, 1, 1}};
    struct Case {
        const char* what;
        Vector3f origin, direction;
        float t;
        Bounding_box box;
        bool meets;
    };
    // The segment runs from origin to origin + t * direction, so t counts in lengths of direction:
    // -3 + 4 * 0.4 = -1.4 stops short of the face at -1. For the corner cases compare x + y, whose
    // largest value in the box is 2: "past a corner" stays at 3 and misses, "across the corner"
    // stays at 1.5 and meets it.
    const Case cases[] = {
        {"ending short of the box", {-3, 0, 0}, {1, 0, 0}, 1.5f, unit, false},
        {"ending on its face", {-3, 0, 0}, {1, 0, 0}, 2, unit, true},
        {"reaching into it", {-3, 0, 0}, {1, 0, 0}, 2.5f, unit, true},
        {"a long direction ending short", {-3, 0, 0}, {4, 0, 0}, 0.4f, unit, false},
        {"starting past it", {3, 0, 0}, {1, 0, 0}, 10, unit, false},
        {"a point inside", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0, unit, true},
        {"a point outside", {1.5f, 0, 0}, {1, 0, 0}, 0, unit, false},
        // Within the box's slabs on every axis, yet past its corner: only a
        // cross-product axis separates them.
        {"past a corner", {3, 0, 0}, {-1, 1, 0}, 3, unit, false},
        {"across the corner", {1.5f, 0, 0}, {-1, 1, 0}, 1.5f, unit, true},
        {"past an edge along z", {0, 3, 0.5f}, {0, -1, 1}, 3, {{0, 0, 0}, {1, 1, 0.5f}}, false},
        {"an empty box", {-3, 0, 0}, {1, 0, 0}, 10, {{0, 0, 0}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}}, false},
        {"a NaN direction", {-3, 0, 0}, {nan, 0, 0}, 10, unit, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segment_meets_box({c.origin, c.direction}, c.t, c.box), c.meets) << c.what;
}

TEST(Ray_query, a_sphere_is_hit_from_outside_and_from_inside)
{
    // From z = -5 the unit sphere is entered at z = -1, hence t = 4; from the centre the exit at
    // distance 1 is reported, with -1. A start on the surface counts as a hit at t = 0 only when
    // the ray heads inwards, and a tangent ray is a miss.
    const Ray_case cases[] = {
        {"from outside", {0, 0, -5}, {0, 0, 1}, 100, 1, 4},
        {"from the centre", {0, 0, 0}, {0, 0, 1}, 100, -1, 1},
        {"from outside, too short", {0, 0, -5}, {0, 0, 1}, 3, 0, 3},
        {"from inside, too short", {0, 0, 0.5f}, {0, 0, 1}, 0.25f, 0, 0.25f},
        {"from the surface outwards", {0, 0, 1}, {0, 0, 1}, 100, 0, 100},
        {"from the surface inwards", {0, 0, -1}, {0, 0, 1}, 100, 1, 0},
        {"touching in one point", {1, 0, -5}, {0, 0, 1}, 100, 0, 100},
        {"passing by", {2, 0, -5}, {0, 0, 1}, 100, 0, 100},
        {"behind the origin", {0, 0, 5}, {0, 0, 1}, 100, 0, 100},
        {"a NaN direction", {0, 0, -5}, {std::numeric_limits<float>::quiet_NaN(), 0, 1}, 100, 0, 100},
    };
    Primitive_sphere sphere;
    load_logged(sphere, "radius 1\n");
    check_rays(sphere, std::begin(cases), std::end(cases));

    // The centre is the position.
    Primitive_sphere moved;
    load_logged(moved, "centre 10 0 0\nradius 2\n");
    // Entry is at 10 - 2 = 8 along x.
    float t = 100;
    EXPECT_EQ(moved.intersect({{0, 0, 0}, {1, 0, 0}}, t), 1);
    EXPECT_FLOAT_EQ(t, 8);
}

TEST(Ray_query, a_plane_is_hit_only_against_its_normal_and_strictly_within_t)
{
    // Unlike the sphere, the plane rejects a hit at distance 0, and one at exactly t. In the
    // slanted case the ray sinks 0.8 per unit from height 2, so t = 2 / 0.8 = 2.5; x = 1000 shows
    // that the plane has no edges.
    const Ray_case cases[] = {
        {"against the normal", {0, 0, 5}, {0, 0, -1}, 100, 1, 5},
        {"along the normal", {0, 0, -5}, {0, 0, 1}, 100, 0, 100},
        {"ending on the plane", {0, 0, 5}, {0, 0, -1}, 5, 0, 5},
        {"parallel", {0, 0, 5}, {1, 0, 0}, 100, 0, 100},
        {"starting on the plane", {3, 4, 0}, {0, 0, -1}, 100, 0, 100},
        {"behind the origin", {0, 0, -5}, {0, 0, -1}, 100, 0, 100},
        {"slanted, far from the quad", {1000, 0, 2}, {0, 0.6f, -0.8f}, 100, 1, 2.5f},
    };
    Primitive_plane plane;
    load_logged(plane, "normal 0 0 1\ndistance 0\n");
    check_rays(plane, std::begin(cases), std::end(cases));

    // An unnormalised normal scales the plane's distance with it: 2z = 4.
    Primitive_plane scaled;
    load_logged(scaled, "normal 0 0 2\ndistance 4\n");
    // The plane lies at z = 2, so the ray from z = 5 travels 3. Normalising the normal but not the
    // distance would put it at z = 4 and give 1.
    float t = 100;
    EXPECT_EQ(scaled.intersect({{0, 0, 5}, {0, 0, -1}}, t), 1);
    EXPECT_FLOAT_EQ(t, 3);
}

TEST(Ray_query, a_point_is_never_hit_and_writes_no_hit_information)
{
    Primitive_point point;
    float t = 100;
    EXPECT_EQ(point.intersect({{0, 0, -1}, {0, 0, 1}}, t), 0);
    EXPECT_EQ(point.intersect_any({{0, 0, -1}, {0, 0, 1}}, t), 0);
    EXPECT_EQ(t, 100);
    Hit_record hit;
    // A marker value that get_hit_info must leave in place when it returns 0.
    hit.position = {7, 7, 7};
    EXPECT_EQ(point.get_hit_info({{0, 0, -1}, {0, 0, 1}}, 1, hit), 0);
    EXPECT_EQ(hit.position, Vector3f(7, 7, 7));
    EXPECT_EQ(hit.primitive, nullptr);
}

TEST(Ray_query, sphere_hit_information_maps_the_angles_to_texture_coordinates)
{
    struct Case {
        const char* what;
        Vector3f origin, direction;
        Vector3f normal;
        float u, v;
    };
    // The y cases share u = 1, so u measures only the angle away from tex_u and not the side it
    // lies on. The ray from inside still expects the outward normal: it is not turned towards the
    // ray.
    const Case cases[] = {
        // v runs from 0 along -tex_w to 1 along +tex_w; u is 0 at both poles.
        {"bottom pole", {0, 0, -5}, {0, 0, 1}, {0, 0, -1}, 0, 0},
        {"top pole", {0, 0, 5}, {0, 0, -1}, {0, 0, 1}, 0, 1},
        // u runs from 0 along tex_u to 2 against it.
        {"+x", {5, 0, 0}, {-1, 0, 0}, {1, 0, 0}, 0, 0.5f},
        {"+y", {0, 5, 0}, {0, -1, 0}, {0, 1, 0}, 1, 0.5f},
        {"-y", {0, -5, 0}, {0, 1, 0}, {0, -1, 0}, 1, 0.5f},
        {"-x", {-5, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 2, 0.5f},
        {"from inside", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0, 0.5f},
    };
    Primitive_sphere sphere;
    load_logged(sphere, "radius 2\n");
    for (const Case& c : cases) {
        const Ray ray{c.origin, c.direction};
        float t = 100;
        // Compared with 0 rather than 1, because the ray from inside returns -1.
        ASSERT_NE(sphere.intersect(ray, t), 0) << c.what;
        Hit_record hit;
        hit.tangent = {7, 7, 7};
        EXPECT_EQ(sphere.get_hit_info(ray, t, hit), 1) << c.what;
        // The sphere is centred on the origin with radius 2, so the hit point is twice the unit
        // normal.
        expect_near(hit.position, c.normal * 2, c.what);
        expect_near(hit.normal, c.normal, c.what);
        EXPECT_NEAR(hit.u, c.u, 1e-5f) << c.what;
        EXPECT_NEAR(hit.v, c.v, 1e-5f) << c.what;
        EXPECT_EQ(hit.primitive, &sphere) << c.what;
        EXPECT_EQ(hit.material, nullptr) << c.what;
        // No material, no bump map: the tangents are left alone.
        EXPECT_EQ(hit.tangent, Vector3f(7, 7, 7)) << c.what;
    }
}

TEST(Ray_query, a_bump_mapped_sphere_gets_a_tangent_frame_around_tex_w)
{
    // Declared before the sphere that points to it, so it is destroyed after it.
    Material bumpy;
    bumpy.channels[Material::BUMPMAP].kind = Material_channel::COLOR;
    Primitive_sphere sphere;
    load_logged(sphere, "radius 1\n");
    sphere.material = &bumpy;
    const Ray ray{{5, 0, 0}, {-1, 0, 0}};
    float t = 100;
    ASSERT_EQ(sphere.intersect(ray, t), 1);
    Hit_record hit;
    sphere.get_hit_info(ray, t, hit);
    EXPECT_EQ(hit.material, &bumpy);
    // n = x, tex_w = z: k = n x w = -y, bitangent = k x n = z,
    // tangent = n x bitangent = -y.
    expect_near(hit.bitangent, {0, 0, 1}, "bitangent");
    expect_near(hit.tangent, {0, -1, 0}, "tangent");

    // The same ray and t are used again with a new record, so the zero tangent checked below is
    // the record's initial value and not a leftover from the first call.
    bumpy.channels[Material::BUMPMAP].kind = Material_channel::NONE;
    Hit_record plain;
    sphere.get_hit_info(ray, t, plain);
    EXPECT_EQ(plain.tangent, Vector3f(0, 0, 0));
}

TEST(Ray_query, plane_hit_information_uses_the_axes_without_the_texture_scale)
{
    Primitive_plane plane;
    // The plane is 2z = 2, so the ray from z = 9 hits at z = 1. The expected normal keeps its
    // length of 2, while the tangent has unit length although tex_u was given as 0 2 0. With those
    // unit axes u is y = 5 and v is -x = -3; neither the length of tex_u nor the texture scale of
    // 4 enters.
    load_logged(plane,
                "material create material {\n"
                "    texture_scale 4\n"
                "}\n"
                "normal 0 0 2\ndistance 2\ntex_u 0 2 0\ntex_v -1 0 0\n");
    const Ray ray{{3, 5, 9}, {0, 0, -1}};
    float t = 100;
    ASSERT_EQ(plane.intersect(ray, t), 1);
    Hit_record hit;
    EXPECT_EQ(plane.get_hit_info(ray, t, hit), 1);
    EXPECT_EQ(hit.position, Vector3f(3, 5, 1));
    EXPECT_EQ(hit.normal, Vector3f(0, 0, 2));
    EXPECT_EQ(hit.tangent, Vector3f(0, 1, 0));
    EXPECT_EQ(hit.bitangent, Vector3f(-1, 0, 0));
    EXPECT_EQ(hit.u, 5);
    EXPECT_EQ(hit.v, -3);
    EXPECT_EQ(hit.material, plane.material);
    EXPECT_EQ(hit.primitive, &plane);
}

TEST(Ray_query, random_points_lie_within_the_sphere_on_its_grid)
{
    // A fixed seed makes std::rand repeat its sequence from run to run.
    std::srand(7);
    Primitive_sphere sphere;
    load_logged(sphere, "centre 1 2 3\nradius 2\n");
    const float step = 2 * 6.103702e-05f;
    // Indexed by side, then axis: side 1 is a positive offset, side 0 is zero or negative.
    bool spread[2][3] = {};
    for (int i = 0; i < 2000; ++i) {
        const Vector3f p = sphere.get_random_point() - Vector3f(1, 2, 3);
        ASSERT_LE(dot(p, p), sphere.radius_squared * (1 + 1e-5f)) << i;
        // On the grid: (offset + radius) / step is a whole number.
        for (float c : {p.x, p.y, p.z}) {
            // Adding the radius makes the count start at 0 on the low side; it reaches about 32767
            // at +2. The tolerance of 0.02 steps absorbs the float rounding from adding the centre
            // and taking it off again.
            const float steps = (c + 2) / step;
            ASSERT_NEAR(steps, std::round(steps), 0.02f) << i;
        }
        const float coords[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
            spread[coords[a] > 0][a] = true;
    }
    // Both sides of the centre must turn up on each axis, so a generator stuck at one point or in
    // one half would fail.
    for (int a = 0; a < 3; ++a)
        EXPECT_TRUE(spread[0][a] && spread[1][a]) << "axis " << a;
}

TEST(Ray_query, random_points_of_degenerate_spheres_and_of_other_kinds)
{
    struct Case {
        const char* what;
        float radius, radius_squared;
    };
    const Case cases[] = {
        {"zero radius", 0, 0},
        {"infinite radius", std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()},
        {"NaN radius", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
        // No draw can meet a negative limit: the draws end all the same.
        {"radius_squared below every draw", 1, -1},
    };
    for (const Case& c : cases) {
        Primitive_sphere sphere;
        sphere.controller->position = {4, 5, 6};
        // Written directly instead of loaded, so that radius and radius_squared can disagree, as
        // in the last case. The expected answer is the controller's position itself.
        sphere.radius = c.radius;
        sphere.radius_squared = c.radius_squared;
        EXPECT_EQ(sphere.get_random_point(), Vector3f(4, 5, 6)) << c.what;
    }

    Primitive_point point;
    point.controller->position = {1, -2, 3};
    EXPECT_EQ(point.get_random_point(), Vector3f(1, -2, 3));
    Primitive_plane plane;
    plane.controller->position = {7, 8, 9};
    EXPECT_EQ(plane.get_random_point(), Vector3f(7, 8, 9));
}
