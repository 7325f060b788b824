/*
 * Primitives are built through the factory or on the stack, fed short text blocks, and compared
 * field by field with the expected state. A block goes through load_logged, which returns what the
 * load logged, so a test can check the messages as well as the result. Bounds come after the load,
 * because they are made from the loaded position, radius or quad. The factories are shared state
 * that outlives a test, so the tests here that register primitives, materials or batches end by
 * destroying them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/batch.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "scene/primitive_mesh.h"
#include "scene/primitive_plane.h"
#include "scene/primitive_sphere.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

void expect_box(const Primitive& primitive, const Vector3f& centre, const Vector3f& half_extent)
{
    // A failed ASSERT returns from this helper only. It keeps the null box from being read, but
    // the calling test goes on.
    ASSERT_NE(primitive.bounding_box, nullptr);
    EXPECT_EQ(primitive.bounding_box->centre, centre);
    EXPECT_EQ(primitive.bounding_box->half_extent, half_extent);
}

// Float number `k` of vertex `v` of a batch.
float at(const Batch& batch, std::size_t v, std::size_t k)
{
    // Vertices are interleaved, with vertex_elements floats for each. At 8 floats per vertex, v =
    // 2 and k = 5 read float 21. Nothing checks the range, so the caller must know the layout and
    // the vertex count.
    return batch.vertices[v * batch.vertex_elements + k];
}

}  // namespace

// These are the values straight after creation, before any load. The box and the controller must
// exist by then, since other tests write controller->position on a primitive that was never
// loaded, while batch and material stay null until something sets them.
TEST(Primitive, each_class_name_makes_its_kind_with_the_light_defaults)
{
    const struct {
        const char* class_name;
        int type;
    } kinds[] = {{"point", Primitive::POINT},
                 {"sphere", Primitive::SPHERE},
                 {"plane", Primitive::PLANE},
                 {"mesh", Primitive::MESH}};
    for (const auto& kind : kinds) {
        Primitive* p = get_factory<Primitive>().create(kind.class_name);
        ASSERT_NE(p, nullptr) << kind.class_name;
        EXPECT_EQ(p->get_type(), kind.type) << kind.class_name;
        ASSERT_NE(p->bounding_box, nullptr) << kind.class_name;
        EXPECT_NE(p->controller, nullptr) << kind.class_name;
        EXPECT_EQ(p->batch, nullptr) << kind.class_name;
        EXPECT_EQ(p->material, nullptr) << kind.class_name;
        EXPECT_EQ(p->is_light, 0u) << kind.class_name;
        EXPECT_TRUE(p->cast_shadow) << kind.class_name;
        EXPECT_EQ(p->fall_off, Primitive::FALL_OFF_QUADRATIC) << kind.class_name;
        EXPECT_EQ(p->intensity, 0) << kind.class_name;
        EXPECT_EQ(p->max_samples, 64) << kind.class_name;
    }
    get_factory<Primitive>().destroy_objects();
}

TEST(Primitive, the_base_keys_set_the_light_fields)
{
    struct Case {
        const char* text;
        std::uint32_t is_light;
        bool cast_shadow;
        int fall_off;
        float intensity;
        int max_samples;
    };
    // The fall-off has two fallbacks: without the key it stays quadratic, but a key with an
    // unknown word gives FALL_OFF_NONE. "Linear" therefore turns the fall-off off instead of
    // keeping the default.
    const Case cases[] = {
        {"", 0, true, Primitive::FALL_OFF_QUADRATIC, 0, 64},
        {"cast_shadow false\nintensity 250\nmax_samples 16\n", 0, false, Primitive::FALL_OFF_QUADRATIC, 250, 16},
        {"fall_off linear\n", 0, true, Primitive::FALL_OFF_LINEAR, 0, 64},
        {"fall_off quadratic\n", 0, true, Primitive::FALL_OFF_QUADRATIC, 0, 64},
        // Only the exact lower-case words count.
        {"fall_off Linear\n", 0, true, Primitive::FALL_OFF_NONE, 0, 64},
        {"fall_off none\n", 0, true, Primitive::FALL_OFF_NONE, 0, 64},
        {"type light\n", 1, true, Primitive::FALL_OFF_QUADRATIC, 0, 64},
        {"type object\n", 0, true, Primitive::FALL_OFF_QUADRATIC, 0, 64},
    };
    // A fresh sphere for each case keeps values of an earlier block from passing for results of
    // the next one.
    for (const Case& c : cases) {
        Primitive_sphere sphere;
        // The empty log is part of the check: even the unknown word "Linear" is taken without a
        // warning.
        EXPECT_EQ(load_logged(sphere, c.text), "") << c.text;
        EXPECT_EQ(sphere.is_light, c.is_light) << c.text;
        EXPECT_EQ(sphere.cast_shadow, c.cast_shadow) << c.text;
        EXPECT_EQ(sphere.fall_off, c.fall_off) << c.text;
        EXPECT_EQ(sphere.intensity, c.intensity) << c.text;
        EXPECT_EQ(sphere.max_samples, c.max_samples) << c.text;
    }

    // "type object" leaves a light a light; a point takes one sample only.
    Primitive_point point;
    // The flag has to start at 1 here. In the table it starts at 0, where setting it to 0 and
    // leaving it alone look the same.
    point.is_light = 1;
    load_logged(point, "type object\nmax_samples 16\n");
    EXPECT_EQ(point.is_light, 1u);
    // A newly created point has max_samples 64 like the other kinds, so it is the load that brings
    // it to 1, whatever number the key gives.
    EXPECT_EQ(point.max_samples, 1);
}

TEST(Primitive, the_material_child_is_made_or_looked_up)
{
    Primitive_point point;
    EXPECT_EQ(load_logged(point,
                          "material create material red {\n"
                          "    color 1 0 0\n"
                          "}\n"),
              "(+) Create material\n"
              "( )   name of material: red\n"
              "(-)   \n");
    // Finding the material under its name shows that the child was registered in the factory and
    // that the primitive points to that same object, not to a copy.
    Material* red = get_factory<Material>().get("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(point.material, red);
    EXPECT_EQ(red->channels[Material::COLOR].color, Vector3f(1, 0, 0));

    // "use" makes no second material: both points now share one object, so a change to it would
    // show in both.
    Primitive_point other;
    load_logged(other, "material use red\n");
    EXPECT_EQ(other.material, red);
    // Without the child the material stays; a child that yields nothing
    // leaves null.
    load_logged(other, "");
    EXPECT_EQ(other.material, red);
    load_logged(other, "material use blue\n");
    EXPECT_EQ(other.material, nullptr);
    get_factory<Material>().destroy_objects();
}

TEST(Primitive, a_sphere_takes_its_centre_radius_and_unit_texture_axes)
{
    struct Case {
        const char* text;
        Vector3f position;
        float radius;
        Vector3f tex_u, tex_v, tex_w;
    };
    // In the first case both position keys are given and centre wins. A negative radius is kept as
    // it is: -2 gives radius_squared 4 and a box with half extent -2. The axes are scaled one by
    // one, (3, 4, 0) / 5 = (0.6, 0.8, 0), and are not made perpendicular to each other, as tex_v
    // and tex_w in the third case show.
    const Case cases[] = {
        {"position 1 2 3\ncentre 4 5 6\nradius 3\n", {4, 5, 6}, 3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"position 1 2 3\nradius -2\n", {1, 2, 3}, -2, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"tex_u 0 0 2\ntex_v 3 4 0\ntex_w 0 -5 0\n", {0, 0, 0}, 1, {0, 0, 1}, {0.6f, 0.8f, 0}, {0, -1, 0}},
        // A zero axis stays zero rather than turning into NaN.
        {"tex_u 0 0 0\n", {0, 0, 0}, 1, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Primitive_sphere sphere;
        EXPECT_EQ(load_logged(sphere, c.text), "") << c.text;
        EXPECT_EQ(sphere.get_position(), c.position) << c.text;
        EXPECT_EQ(sphere.radius, c.radius) << c.text;
        // The square is stored in a field of its own, so the load must bring it up to date
        // together with the radius.
        EXPECT_EQ(sphere.radius_squared, c.radius * c.radius) << c.text;
        EXPECT_EQ(sphere.tex_u, c.tex_u) << c.text;
        EXPECT_EQ(sphere.tex_v, c.tex_v) << c.text;
        EXPECT_EQ(sphere.tex_w, c.tex_w) << c.text;
        sphere.compute_bounds();
        expect_box(sphere, c.position, {c.radius, c.radius, c.radius});
    }

    // The axes start over on every load; the radius stays.
    Primitive_sphere sphere;
    // These values differ from the defaults (1, 0, 0) and 1, so the empty load that follows shows
    // which of them is reset and which is kept.
    load_logged(sphere, "tex_u 0 1 0\nradius 3\n");
    load_logged(sphere, "");
    EXPECT_EQ(sphere.tex_u, Vector3f(1, 0, 0));
    EXPECT_EQ(sphere.radius, 3);
    EXPECT_EQ(sphere.radius_squared, 9);
}

TEST(Primitive, a_point_box_is_its_position_without_extent)
{
    Primitive_point point;
    load_logged(point, "position -1 2 7\n");
    point.compute_bounds();
    expect_box(point, {-1, 2, 7}, {0, 0, 0});
    // Boxes are computed once: a later move keeps the first box.
    point.controller->position = {5, 5, 5};
    expect_box(point, {-1, 2, 7}, {0, 0, 0});
}

TEST(Primitive, a_plane_is_drawn_as_a_quad_of_two_triangles_facing_away_from_its_normal)
{
    Primitive_plane plane;
    // a, b and n back to back; -n.y = -0 leaves its sign in two products.
    EXPECT_EQ(load_logged(plane, "normal 0 0 1\ndistance 0\n"),
              "( ) name of batch: batch_0\n"
              "( ) (-0,1,0)(-1,-0,0)(0,0,1)\n");
    ASSERT_NE(plane.batch, nullptr);
    const Batch& batch = *plane.batch;
    EXPECT_EQ(get_factory<Batch>().get("batch_0"), plane.batch);
    EXPECT_EQ(batch.find_fault(), "");
    EXPECT_EQ(batch.primitive_type, 0);
    // Both triples wind the same way. For 0, 1, 2 the edges are (200, 0, 0) and (0, -200, 0),
    // whose cross product points along -z; 2, 1, 3 gives -z too. Swapping two indices of one
    // triple would turn that half of the quad around.
    EXPECT_EQ(batch.indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    // Position, texture coordinate, then the normal that compute_normals
    // added.
    EXPECT_EQ(batch.elements, (std::vector<Vertex_element>{{Vertex_element::VERTEX, 3, 0, 0},
                                                           {Vertex_element::TEXCOORD, 2, 3, 0},
                                                           {Vertex_element::NORMAL, 3, 5, 0}}));
    ASSERT_EQ(batch.num_vertices, 4);
    // With a = (0, 1, 0) and b = (-1, 0, 0) from the log, the corners are 100a + 100b, 100a -
    // 100b, -100a + 100b and -100a - 100b around the centre, in this order.
    const Vector3f corners[4] = {{-100, 100, 0}, {100, 100, 0}, {-100, -100, 0}, {100, -100, 0}};
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_EQ(Vector3f(at(batch, v, 0), at(batch, v, 1), at(batch, v, 2)), corners[v]) << v;
        // The texture coordinates are the corner's components along tex_u and tex_v. With the
        // default axes and no material they equal x and y, so they run from -100 to 100 and not
        // from 0 to 1.
        EXPECT_EQ(at(batch, v, 3), corners[v].x) << v;
        EXPECT_EQ(at(batch, v, 4), corners[v].y) << v;
        EXPECT_EQ(Vector3f(at(batch, v, 5), at(batch, v, 6), at(batch, v, 7)), Vector3f(0, 0, -1)) << v;
    }
    // The box the renderer culls with is the quad's.
    expect_box(plane, {0, 0, 0}, {100, 100, 0});
    // The box was already right before this call, so the load itself sets it; computing the bounds
    // afterwards must leave it the same.
    plane.compute_bounds();
    expect_box(plane, {0, 0, 0}, {100, 100, 0});

    // Loaded again: a new batch; the old one stays registered.
    load_logged(plane, "normal 0 0 1\ndistance 0\n");
    // The first batch is still alive in the factory, so the two addresses are bound to differ if a
    // new one was made, and the reference to the old one stays valid until destroy_objects.
    EXPECT_NE(plane.batch, &batch);
    EXPECT_EQ(get_factory<Batch>().get("batch_0"), &batch);
    get_factory<Batch>().destroy_objects();
}

TEST(Primitive, the_quad_follows_normal_distance_axes_and_texture_scale)
{
    struct Case {
        const char* text;
        Vector3f centre;
        Vector3f half_extent;
        // Texture coordinates of vertex 0.
        float s0, t0;
    };
    // For normal (0, 0, 2) a has length 4 and b has length 8, which times 100 gives the half
    // extents 400 along y and 800 along x; the centre is 2 x 3 = 6 up the z axis. For normal (1,
    // 0, 0) the quad is flat in x, and vertex 0 has x = -1 and y = -100, which are its texture
    // coordinates. A scale of 0.5 halves -100 and 100.
    const Case cases[] = {
        // The normal is not made unit length: c = n x distance, a grows with
        // |n|^2 and b with |n|^3.
        {"normal 0 0 2\ndistance 3\n", {0, 0, 6}, {800, 400, 0}, -800, 400},
        // a = 0 along (1, -1, -1): the quad collapses to the point n x d.
        {"normal 1 -1 -1\ndistance 2\n", {2, -2, -2}, {0, 0, 0}, 2, -2},
        {"normal 1 0 0\ndistance -1\n", {-1, 0, 0}, {0, 100, 100}, -1, -100},
        // A zero texture axis stays zero.
        {"normal 0 0 1\ntex_u 0 0 0\ntex_v 0 3 0\n", {0, 0, 0}, {100, 100, 0}, 0, 100},
        {"material create material {\n    texture_scale 0.5\n}\nnormal 0 0 1\n", {0, 0, 0}, {100, 100, 0}, -50, 50},
    };
    for (const Case& c : cases) {
        Primitive_plane plane;
        load_logged(plane, c.text);
        ASSERT_NE(plane.batch, nullptr) << c.text;
        expect_box(plane, c.centre, c.half_extent);
        EXPECT_EQ(at(*plane.batch, 0, 3), c.s0) << c.text;
        EXPECT_EQ(at(*plane.batch, 0, 4), c.t0) << c.text;
    }
    get_factory<Batch>().destroy_objects();
    get_factory<Material>().destroy_objects();
}
