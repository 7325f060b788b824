#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/factory.h"
#include "render/batch.h"
#include "tests/test_support.h"

namespace {

using E = Vertex_element;
using Floats = std::vector<float>;
using Indices = std::vector<std::uint16_t>;

// A batch with the layout placed element by element and the arrays taken
// over as they are.
Batch make_batch(const std::vector<Vertex_element>& layout, Floats vertices, Indices indices)
{
    Batch batch;
    for (const Vertex_element& e : layout)
        EXPECT_TRUE(batch.add_element_at(e.type, e.size, e.offset, e.index));
    EXPECT_TRUE(batch.set_arrays(std::move(vertices), std::move(indices)));
    return batch;
}

struct V3 {
    float x, y, z;
};

V3 floats_at(const Batch& batch, std::size_t vertex, std::size_t offset)
{
    const float* p = &batch.vertices[vertex * batch.vertex_elements + offset];
    return {p[0], p[1], p[2]};
}

void expect_near(const V3& got, const V3& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
}

const float r2 = std::sqrt(0.5f);

}  // namespace

TEST(Batch_registry, batch_is_a_plain_batch_by_default)
{
    std::unique_ptr<Batch> batch(get_factory<Batch>().create_class("batch"));
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(typeid(*batch), typeid(Batch));
    EXPECT_EQ(batch->num_vertices, 0);
    EXPECT_TRUE(batch->elements.empty());
    EXPECT_FALSE(batch->upload());
}

TEST(Batch_elements, add_element_appends_zeroed_floats_to_every_vertex)
{
    // Two vertices of position and texcoord (6 floats with the padding).
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 3, 3, 0}},
                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 1, 0});
    ASSERT_TRUE(batch.add_element(E::NORMAL, 3, 0));
    EXPECT_EQ(batch.elements.back(), (Vertex_element{E::NORMAL, 3, 6, 0}));
    EXPECT_EQ(batch.normal_offset, 6);
    EXPECT_EQ(batch.vertex_elements, 9);
    EXPECT_EQ(batch.vertex_size, 36);
    EXPECT_EQ(batch.vertices, (Floats{1, 2, 3, 4, 5, 6, 0, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 0}));

    // The same type and index again: refused, nothing touched.
    EXPECT_FALSE(batch.add_element(E::NORMAL, 2, 0));
    EXPECT_EQ(batch.elements.size(), 3u);
    EXPECT_EQ(batch.vertex_elements, 9);
    EXPECT_EQ(batch.vertices.size(), 18u);

    // Another set or a colour leaves the cached offsets alone.
    ASSERT_TRUE(batch.add_element(E::TEXCOORD, 2, 1));
    ASSERT_TRUE(batch.add_element(E::COLOR, 4, 0));
    EXPECT_EQ(batch.texcoord_offset, 3);
    EXPECT_EQ(batch.elements.back(), (Vertex_element{E::COLOR, 4, 11, 0}));
    EXPECT_EQ(batch.vertex_elements, 15);
    EXPECT_EQ(batch.find_fault(), "");
}

TEST(Batch_elements, add_element_refuses_a_vertex_past_its_limit)
{
    Log_capture log;
    Batch batch;
    ASSERT_TRUE(batch.add_element(E::VERTEX, 16380, 0));
    EXPECT_TRUE(batch.add_element(E::COLOR, 3, 0));
    EXPECT_FALSE(batch.add_element(E::NORMAL, 1, 0));
    EXPECT_EQ(batch.vertex_elements, 16383);
    EXPECT_EQ(batch.vertex_size, 65532);
    EXPECT_EQ(log.text(), "(!) Element not added: a vertex of 16383 floats has no room for 1 more\n");
}

TEST(Batch_elements, add_element_at_keeps_duplicates_and_the_last_offset)
{
    Log_capture log;
    Batch batch;
    ASSERT_TRUE(batch.add_element_at(E::TEXCOORD, 2, 6, 0));
    ASSERT_TRUE(batch.add_element_at(E::TEXCOORD, 2, 3, 0));
    EXPECT_EQ(batch.elements.size(), 2u);
    EXPECT_EQ(batch.texcoord_offset, 3);
    std::uint32_t position = 99;
    EXPECT_TRUE(batch.find_element(E::TEXCOORD, 0, &position));
    EXPECT_EQ(position, 0u);
    EXPECT_FALSE(batch.find_element(E::TEXCOORD, 1, &position));
    EXPECT_EQ(position, 0u);
    // The vertex is as wide as the farthest element; one inside it changes
    // nothing, and the floats are the caller's to place.
    EXPECT_EQ(batch.vertex_elements, 8);
    EXPECT_EQ(batch.vertex_size, 32);
    ASSERT_TRUE(batch.add_element_at(E::VERTEX, 3, 0, 0));
    EXPECT_EQ(batch.vertex_elements, 8);
    EXPECT_TRUE(batch.vertices.empty());

    EXPECT_FALSE(batch.add_element_at(E::NORMAL, 3, 16381, 0));
    EXPECT_FALSE(batch.add_element_at(E::NORMAL, 0xFFFFFFFFu, 2, 0));
    EXPECT_EQ(batch.elements.size(), 3u);
    EXPECT_EQ(batch.normal_offset, 0);
    EXPECT_EQ(log.text(),
              "(!) Element not added: element normal size 3 offset 16381 index 0 ends past the 16383 floats a "
              "vertex can hold\n"
              "(!) Element not added: element normal size 4294967295 offset 2 index 0 ends past the 16383 "
              "floats a vertex can hold\n");
}

TEST(Batch_elements, remove_element_cuts_its_floats_and_moves_what_follows)
{
    // Listed out of vertex order: the normal comes last in the list but
    // sits between position and texcoord.
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 6, 0}, {E::NORMAL, 3, 3, 0}},
                             {0, 1, 2, 10, 11, 12, 20, 21, 3, 4, 5, 13, 14, 15, 22, 23}, {0, 1, 1});
    ASSERT_TRUE(batch.remove_element(E::NORMAL, 0));
    EXPECT_EQ(batch.elements, (std::vector<Vertex_element>{{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 3, 0}}));
    EXPECT_EQ(batch.vertices, (Floats{0, 1, 2, 20, 21, 3, 4, 5, 22, 23}));
    EXPECT_EQ(batch.vertex_elements, 5);
    EXPECT_EQ(batch.vertex_size, 20);
    EXPECT_EQ(batch.texcoord_offset, 3);
    EXPECT_EQ(batch.normal_offset, 0);

    ASSERT_TRUE(batch.remove_element(E::VERTEX, 0));
    EXPECT_EQ(batch.vertices, (Floats{20, 21, 22, 23}));
    EXPECT_EQ(batch.texcoord_offset, 0);
    EXPECT_EQ(batch.elements, (std::vector<Vertex_element>{{E::TEXCOORD, 2, 0, 0}}));
    EXPECT_FALSE(batch.remove_element(E::VERTEX, 0));
    EXPECT_EQ(batch.find_fault(), "");
}

TEST(Batch_elements, remove_element_refuses_floats_another_element_uses)
{
    Log_capture log;
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::COLOR, 3, 0, 0}}, {1, 2, 3}, {0});
    EXPECT_FALSE(batch.remove_element(E::VERTEX, 0));
    EXPECT_EQ(batch.elements.size(), 2u);
    EXPECT_EQ(batch.vertices, (Floats{1, 2, 3}));
    EXPECT_EQ(log.text(),
              "(!) Element not removed: element vertex size 3 offset 0 index 0 shares floats with element color "
              "size 3 offset 0 index 0\n");
}

TEST(Batch_data, clear_keeps_the_elements_only)
{
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::NORMAL, 3, 3, 0}}, {0, 0, 0, 0, 0, 1}, {0, 0, 0});
    batch.primitive_type = 2;
    batch.clear();
    EXPECT_EQ(batch.elements.size(), 2u);
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.indices.empty());
    EXPECT_EQ(batch.num_vertices + batch.num_indices + batch.vertex_size + batch.vertex_elements, 0);
    EXPECT_EQ(batch.normal_offset, 0);
    EXPECT_EQ(batch.primitive_type, 0);
}

TEST(Batch_data, set_arrays_takes_over_what_the_caller_built)
{
    Log_capture log;
    Batch batch;
    batch.add_element_at(E::VERTEX, 3, 0, 0);
    Floats vertices{0, 0, 0, 1, 0, 0, 0, 1, 0};
    Indices indices{0, 1, 2};
    const float* storage = vertices.data();
    ASSERT_TRUE(batch.set_arrays(std::move(vertices), std::move(indices)));
    EXPECT_EQ(batch.vertices.data(), storage);  // moved, not copied
    EXPECT_EQ(batch.num_vertices, 3);
    EXPECT_EQ(batch.num_indices, 3);
    EXPECT_EQ(batch.vertex_size, 12);

    EXPECT_FALSE(batch.set_arrays(Floats{1, 2, 3, 4}, Indices{}));
    EXPECT_FALSE(batch.set_arrays(Floats{1, 2, 3}, Indices{0, 1}));
    EXPECT_FALSE(batch.set_arrays(Floats(3 * 65536), Indices{}));
    EXPECT_EQ(batch.num_vertices, 3);
    EXPECT_EQ(batch.vertices.data(), storage);
    EXPECT_EQ(log.text(),
              "(!) Arrays not taken: 4 floats are no whole number of vertices of 3 floats\n"
              "(!) Arrays not taken: index 1 at position 1 is not below the vertex count 1\n"
              "(!) Arrays not taken: 65536 vertices are more than 65535\n");
}

// Each case breaks one agreement between the fields and the arrays.
TEST(Batch_data, find_fault_names_the_first_disagreement)
{
    struct Case {
        void (*edit)(Batch&);
        const char* fault;
    };
    const Case cases[] = {
        {[](Batch&) {}, ""},
        {[](Batch& b) { b.vertex_size = 16; }, "vertex_size 16 is not 4 x vertex_elements 3"},
        {[](Batch& b) { b.vertices.pop_back(); },
         "the vertex array holds 5 floats, not num_vertices x vertex_elements = 6"},
        {[](Batch& b) { b.num_indices = 4; }, "the index array holds 3 indices, not num_indices = 4"},
        {[](Batch& b) { b.elements.push_back({7, 2, 2, 0}); },
         "element of type 7 size 2 offset 2 index 0 ends past a vertex of 3 floats"},
        {[](Batch& b) { b.indices[2] = 2; }, "index 2 at position 2 is not below the vertex count 2"},
        {[](Batch& b) {
             b.vertex_elements = 16384;
             b.vertex_size = 0;
         },
         "vertex_elements 16384 is above 16383"},
    };
    for (const Case& c : cases) {
        Batch batch = make_batch({{E::VERTEX, 3, 0, 0}}, {0, 0, 0, 1, 1, 1}, {0, 1, 1});
        c.edit(batch);
        EXPECT_EQ(batch.find_fault(), c.fault);
    }
}

TEST(Batch_normals, faces_weigh_the_same_whatever_their_area)
{
    // A large triangle in the plane z = 0 facing +z and a small one in the
    // plane y = 0 facing +y, sharing vertex 0.
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}},
                             {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 1, 1, 0, 0}, {0, 1, 2, 0, 3, 4});
    ASSERT_TRUE(batch.compute_normals());
    ASSERT_EQ(batch.elements.size(), 2u);
    EXPECT_EQ(batch.elements[1], (Vertex_element{E::NORMAL, 3, 3, 0}));
    EXPECT_EQ(batch.normal_offset, 3);
    expect_near(floats_at(batch, 0, 3), {0, r2, r2}, "shared vertex");
    expect_near(floats_at(batch, 1, 3), {0, 0, 1}, "large face");
    expect_near(floats_at(batch, 3, 3), {0, 1, 0}, "small face");
    // Positions stay where they were.
    expect_near(floats_at(batch, 1, 0), {10, 0, 0}, "position");
}

TEST(Batch_normals, degenerate_faces_add_nothing_and_unnamed_vertices_keep_their_normal)
{
    // Vertex 0..2: a proper triangle. 3 and 4 lie on a line with 0 (zero
    // area). 5 and 6 form a face and its reverse. 7 and 8 are named by no
    // index: their normals are only made unit length. Indices 12 and 13
    // are a trailing pair.
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::NORMAL, 3, 3, 0}},
                             {
                                 0, 0, 0, 5, 5, 5,  //
                                 1, 0, 0, 5, 5, 5,  //
                                 0, 1, 0, 5, 5, 5,  //
                                 2, 0, 0, 5, 5, 5,  //
                                 3, 0, 0, 5, 5, 5,  //
                                 0, 0, 1, 5, 5, 5,  //
                                 1, 0, 1, 5, 5, 5,  //
                                 0, 0, 0, 0, 3, 4,  //
                                 0, 0, 0, 0, 0, 0,  //
                             },
                             {0, 1, 2, 0, 3, 4, 2, 5, 6, 2, 6, 5, 3, 4});
    ASSERT_TRUE(batch.compute_normals());
    EXPECT_EQ(batch.elements.size(), 2u);
    expect_near(floats_at(batch, 0, 3), {0, 0, 1}, "a zero-area face adds nothing");
    expect_near(floats_at(batch, 3, 3), {0, 0, 0}, "only in a zero-area face");
    expect_near(floats_at(batch, 5, 3), {0, 0, 0}, "opposite faces cancel");
    expect_near(floats_at(batch, 7, 3), {0, 0.6f, 0.8f}, "named by no index");
    expect_near(floats_at(batch, 8, 3), {0, 0, 0}, "named by no index, without a direction");
    for (float f : batch.vertices)
        EXPECT_FALSE(std::isnan(f));
}

TEST(Batch_normals, refused_batches_are_left_as_they_were)
{
    Log_capture log;
    struct Case {
        int primitive_type;
        Indices indices;
        std::vector<Vertex_element> layout;
    };
    const Case cases[] = {
        {1, {0, 1, 2}, {{E::VERTEX, 3, 0, 0}}},                       // quads
        {0, {}, {{E::VERTEX, 3, 0, 0}}},                              // no indices
        {0, {0, 1, 2}, {{E::VERTEX, 2, 0, 0}}},                       // positions past the vertex
        {0, {0, 1, 2}, {{E::VERTEX, 3, 0, 0}, {E::NORMAL, 1, 2, 0}}},  // a normal of 1 float
    };
    for (const Case& c : cases) {
        Batch batch;
        for (const Vertex_element& e : c.layout)
            batch.add_element_at(e.type, e.size, e.offset, e.index);
        Floats floats(std::size_t(3) * batch.vertex_elements, 1.0f);
        ASSERT_TRUE(batch.set_arrays(Floats(floats), Indices(c.indices)));
        batch.primitive_type = c.primitive_type;
        EXPECT_FALSE(batch.compute_normals());
        EXPECT_EQ(batch.elements.size(), c.layout.size());
        EXPECT_EQ(batch.vertices, floats);
    }
    // An index that names no vertex is refused before anything is read.
    Batch broken = make_batch({{E::VERTEX, 3, 0, 0}}, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    broken.indices[1] = 3;
    EXPECT_FALSE(broken.compute_normals());
    EXPECT_EQ(broken.elements.size(), 1u);
    EXPECT_EQ(log.text(),
              "(!) Normals not computed: positions at offset 0 end past a vertex of 2 floats\n"
              "(!) Normals not computed: the normal element normal size 1 offset 2 index 0 holds fewer than 3 "
              "floats\n"
              "(!) Normals not computed: index 3 at position 1 is not below the vertex count 3\n");
}

namespace {

// One triangle, p0 = (0, 0, 0), p1 = (1, 0, 0), p2 = (0, 1, 0), with the
// normals and texture coordinates of the case.
Batch tangent_triangle(const V3& normal, const float (&st)[3][2])
{
    Floats floats;
    const V3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i)
        floats.insert(floats.end(), {p[i].x, p[i].y, p[i].z, normal.x, normal.y, normal.z, st[i][0], st[i][1]});
    return make_batch({{E::VERTEX, 3, 0, 0}, {E::NORMAL, 3, 3, 0}, {E::TEXCOORD, 2, 6, 0}}, floats, {0, 1, 2});
}

}  // namespace

TEST(Batch_tangents, follow_the_texture_directions_off_the_normal)
{
    struct Case {
        const char* name;
        V3 normal;
        float st[3][2];
        V3 tangent_s, tangent_t;
    };
    const Case cases[] = {
        {"s along x, t along y", {0, 0, 1}, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 0}},
        {"scale does not matter", {0, 0, 1}, {{0, 0}, {4, 0}, {0, 0.5f}}, {1, 0, 0}, {0, 1, 0}},
        {"rotated texture: s along y, t along -x", {0, 0, 1}, {{0, 0}, {0, -1}, {1, 0}}, {0, 1, 0}, {-1, 0, 0}},
        {"mirrored s", {0, 0, 1}, {{1, 0}, {0, 0}, {1, 1}}, {-1, 0, 0}, {0, 1, 0}},
        // A tilted normal: S loses its share along the normal.
        {"tilted normal", {r2, 0, r2}, {{0, 0}, {1, 0}, {0, 1}}, {r2, 0, -r2}, {0, 1, 0}},
        // s alone varies: det 0, so the factor is 1 and only T gets a
        // direction; no infinity, no NaN.
        {"degenerate texture", {0, 0, 1}, {{0, 0}, {1, 0}, {0, 0}}, {0, 0, 0}, {0, 1, 0}},
        {"no texture variation", {0, 0, 1}, {{3, 3}, {3, 3}, {3, 3}}, {0, 0, 0}, {0, 0, 0}},
        // The normal is used as it is, not made unit length, and S loses
        // n (n . T') besides n (n . S). S = (1, 0, 0), T = (0, 1, 0):
        // n = (1, 1, 0): T - n (n . T) = (-1, 0, 0) = T'; S - n (n . S)
        // = (0, -1, 0), minus n (n . T') = -n gives (1, 0, 0). Plain
        // Gram-Schmidt would give (0, -1, 0), or (r2, -r2, 0) with n made
        // unit length.
        {"normal of length sqrt 2", {1, 1, 0}, {{0, 0}, {1, 0}, {0, 1}}, {1, 0, 0}, {-1, 0, 0}},
        // n = (0, 0.5, 1): T - 0.5 n = (0, 0.75, -0.5), T' = (0, 3, -2) / sqrt 13;
        // n . S = 0 and n . T' = -0.5 / sqrt 13, so S becomes (1, 0.25 / sqrt 13,
        // 0.5 / sqrt 13), in direction (sqrt 13, 0.25, 0.5) of length
        // sqrt 13.3125. Plain Gram-Schmidt would leave (1, 0, 0).
        {"normal of length sqrt 1.25",
         {0, 0.5f, 1},
         {{0, 0}, {1, 0}, {0, 1}},
         {std::sqrt(13.0f / 13.3125f), 0.25f / std::sqrt(13.3125f), 0.5f / std::sqrt(13.3125f)},
         {0, 3 / std::sqrt(13.0f), -2 / std::sqrt(13.0f)}},
    };
    for (const Case& c : cases) {
        Batch batch = tangent_triangle(c.normal, c.st);
        ASSERT_TRUE(batch.compute_tangents()) << c.name;
        ASSERT_EQ(batch.elements.size(), 5u);
        EXPECT_EQ(batch.elements[3], (Vertex_element{E::TANGENT_S, 3, 8, 0}));
        EXPECT_EQ(batch.elements[4], (Vertex_element{E::TANGENT_T, 3, 11, 0}));
        EXPECT_EQ(batch.vertex_elements, 14);
        for (std::size_t v = 0; v < 3; ++v) {
            expect_near(floats_at(batch, v, batch.tangent_s_offset), c.tangent_s, c.name);
            expect_near(floats_at(batch, v, batch.tangent_t_offset), c.tangent_t, c.name);
        }
    }
}

TEST(Batch_tangents, without_a_normal_the_positions_stand_in)
{
    // The first three floats of each vertex, its position, are the normal
    // the tangents are taken off.
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 3, 0}},
                             {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 2});
    ASSERT_TRUE(batch.compute_tangents());
    EXPECT_EQ(batch.normal_offset, 0);
    expect_near(floats_at(batch, 0, 5), {1, 0, 0}, "vertex 0 s");
    expect_near(floats_at(batch, 0, 8), {0, 1, 0}, "vertex 0 t");
    expect_near(floats_at(batch, 1, 5), {0, 0, 0}, "vertex 1 s, along its 'normal'");
    expect_near(floats_at(batch, 1, 8), {0, 1, 0}, "vertex 1 t");
    expect_near(floats_at(batch, 2, 5), {1, 0, 0}, "vertex 2 s");
    expect_near(floats_at(batch, 2, 8), {0, 0, 0}, "vertex 2 t, along its 'normal'");
}

TEST(Batch_tangents, positions_standing_in_for_the_normal_are_not_made_unit_length)
{
    // S = (1, 0, 0) and T = (0, 1, 0) at every vertex; each position n gives
    // T' = unit(T - n (n . T)) and S' = unit(S - n (n . S) - n (n . T')).
    // (1, 1, 0): T - n = (-1, 0, 0); S - n = (0, -1, 0), n . T' = -1, so
    //            S' = (0, -1, 0) + (1, 1, 0) = (1, 0, 0).
    // (2, 1, 0): T - n = (-2, 0, 0); S - 2 n = (-3, -2, 0), n . T' = -2, so
    //            S' = unit((-3, -2, 0) + (4, 2, 0)) = (1, 0, 0).
    // (1, 2, 0): T - 2 n = (-2, -3, 0), T' = (-2, -3, 0) / sqrt 13;
    //            S - n = (0, -2, 0), n . T' = -8 / sqrt 13, so S' is the
    //            direction of (8 / sqrt 13, -2 + 16 / sqrt 13, 0), that is of
    //            (8, 16 - 2 sqrt 13, 0).
    Batch batch = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 3, 0}},
                             {1, 1, 0, 0, 0, 2, 1, 0, 1, 0, 1, 2, 0, 0, 1}, {0, 1, 2});
    ASSERT_TRUE(batch.compute_tangents());
    const float r13 = std::sqrt(13.0f);
    const float sy = 16 - 2 * r13;
    const float s_length = std::sqrt(64 + sy * sy);
    const struct {
        V3 s, t;
    } expected[3] = {
        {{1, 0, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}},
        {{8 / s_length, sy / s_length, 0}, {-2 / r13, -3 / r13, 0}},
    };
    for (std::size_t v = 0; v < 3; ++v) {
        const std::string what = "vertex " + std::to_string(v);
        expect_near(floats_at(batch, v, 5), expected[v].s, what + " s");
        expect_near(floats_at(batch, v, 8), expected[v].t, what + " t");
    }
}

TEST(Batch_tangents, existing_tangents_are_recomputed_in_place)
{
    const float st[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    Batch batch = tangent_triangle({0, 0, 1}, st);
    ASSERT_TRUE(batch.compute_tangents());
    for (std::size_t f = 8; f < 14; ++f)
        batch.vertices[f] = 7;
    ASSERT_TRUE(batch.compute_tangents());
    EXPECT_EQ(batch.elements.size(), 5u);
    EXPECT_EQ(batch.vertex_elements, 14);
    expect_near(floats_at(batch, 0, 8), {1, 0, 0}, "s");
    expect_near(floats_at(batch, 0, 11), {0, 1, 0}, "t");
}

TEST(Batch_tangents, vertices_no_index_names_keep_their_tangents)
{
    // Vertex 3 is named by no index; its tangents are only taken off its
    // normal and made unit length.
    const std::vector<Vertex_element> layout = {{E::VERTEX, 3, 0, 0},    {E::NORMAL, 3, 3, 0},
                                                {E::TEXCOORD, 2, 6, 0},  {E::TANGENT_S, 3, 8, 0},
                                                {E::TANGENT_T, 3, 11, 0}};
    Batch batch = make_batch(layout,
                             {0, 0, 0, 0, 0, 1, 0, 0, 9, 9, 9, 9, 9, 9,  //
                              1, 0, 0, 0, 0, 1, 1, 0, 9, 9, 9, 9, 9, 9,  //
                              0, 1, 0, 0, 0, 1, 0, 1, 9, 9, 9, 9, 9, 9,  //
                              5, 5, 5, 0, 0, 1, 0, 0, 0, 2, 1, 3, 0, 7},
                             {0, 1, 2});
    ASSERT_TRUE(batch.compute_tangents());
    EXPECT_EQ(batch.elements, layout);
    expect_near(floats_at(batch, 0, 8), {1, 0, 0}, "named: s");
    expect_near(floats_at(batch, 0, 11), {0, 1, 0}, "named: t");
    expect_near(floats_at(batch, 3, 8), {0, 1, 0}, "unnamed: s");
    expect_near(floats_at(batch, 3, 11), {1, 0, 0}, "unnamed: t");
}

TEST(Batch_tangents, refused_batches_are_left_as_they_were)
{
    Log_capture log;
    const float st[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    Batch quads = tangent_triangle({0, 0, 1}, st);
    quads.primitive_type = 1;
    Batch no_texcoord = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 3, 1}}, Floats(15), {0, 1, 2});
    Batch no_indices = tangent_triangle({0, 0, 1}, st);
    no_indices.set_arrays(Floats(no_indices.vertices), Indices{});
    Batch short_texcoord = make_batch({{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 1, 3, 0}}, Floats(12), {0, 1, 2});
    for (Batch* batch : {&quads, &no_texcoord, &no_indices, &short_texcoord}) {
        std::size_t elements = batch->elements.size();
        Floats floats = batch->vertices;
        EXPECT_FALSE(batch->compute_tangents());
        EXPECT_EQ(batch->elements.size(), elements);
        EXPECT_EQ(batch->vertices, floats);
    }
    EXPECT_EQ(log.text(),
              "(!) Tangents not computed: the texture coordinates element texcoord size 1 offset 3 index 0 hold "
              "fewer than 2 floats\n");
}
