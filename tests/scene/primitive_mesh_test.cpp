#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/batch.h"
#include "scene/material.h"
#include "scene/primitive_mesh.h"
#include "tests/expect_near.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// Which attributes a test batch holds besides the position (offset 0).
enum Layout { POSITIONS, WITH_NORMALS, FULL };

// A triangle-list batch: positions, then normals (3 floats), texture
// coordinates (2) and tangents (3), as far as the layout goes.
void fill(Batch& batch, Layout layout, std::vector<float> vertices, std::vector<std::uint16_t> indices)
{
    batch.add_element_at(Vertex_element::VERTEX, 3, 0, 0);
    if (layout != POSITIONS)
        batch.add_element_at(Vertex_element::NORMAL, 3, 3, 0);
    if (layout == FULL) {
        batch.add_element_at(Vertex_element::TEXCOORD, 2, 6, 0);
        batch.add_element_at(Vertex_element::TANGENT_S, 3, 8, 0);
    }
    ASSERT_TRUE(batch.set_arrays(std::move(vertices), std::move(indices)));
}

// The triangle (0, 0, 0), (1, 0, 0), (0, 1, 0), facing +z.
void unit_triangle(Batch& batch)
{
    fill(batch, POSITIONS, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
}

Ray ray(const Vector3f& origin, const Vector3f& direction)
{
    return {origin, direction};
}

}  // namespace

TEST(Primitive_mesh, a_triangle_record_holds_each_attribute_as_base_and_differences)
{
    Batch batch;
    // Per vertex: position, normal, texture coordinate, tangent.
    fill(batch, FULL,
         {0, 0, 0, 0, 0, 1, 0.0f, 0.0f, 1, 0, 0,  //
          2, 0, 0, 0, 1, 0, 1.0f, 0.0f, 0, 1, 0,  //
          0, 3, 0, 1, 0, 0, 0.0f, 0.5f, 0, 0, 1},
         {0, 1, 2});
    Primitive_mesh mesh;
    mesh.batch = &batch;
    EXPECT_EQ(mesh.build_triangles(), 1);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    const Mesh_triangle& tri = mesh.triangles[0];
    EXPECT_EQ(mesh.last_hit, &tri);
    EXPECT_EQ(tri.vertex0, Vector3f(0, 0, 0));
    EXPECT_EQ(tri.vertex1, Vector3f(2, 0, 0));
    EXPECT_EQ(tri.vertex2, Vector3f(0, 3, 0));
    EXPECT_EQ(tri.edge1, Vector3f(2, 0, 0));
    EXPECT_EQ(tri.edge2, Vector3f(0, 3, 0));
    EXPECT_EQ(tri.face_normal, Vector3f(0, 0, 6));
    EXPECT_EQ(tri.normal0, Vector3f(0, 0, 1));
    EXPECT_EQ(tri.normal_delta1, Vector3f(0, 1, -1));
    EXPECT_EQ(tri.normal_delta2, Vector3f(1, 0, -1));
    EXPECT_EQ(tri.uv0, Vector2f(0, 0));
    EXPECT_EQ(tri.uv_delta1, Vector2f(1, 0));
    EXPECT_EQ(tri.uv_delta2, Vector2f(0, 0.5f));
    EXPECT_EQ(tri.tangent0, Vector3f(1, 0, 0));
    EXPECT_EQ(tri.tangent_delta1, Vector3f(-1, 1, 0));
    EXPECT_EQ(tri.tangent_delta2, Vector3f(-1, 0, 1));

    // The build ends by recomputing the batch's normals from its
    // triangles, and the next build reads those.
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_EQ(Vector3f(batch.vertices[v * 11 + 3], batch.vertices[v * 11 + 4], batch.vertices[v * 11 + 5]),
                  Vector3f(0, 0, 1))
            << v;
    mesh.build_triangles();
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_EQ(mesh.triangles[0].normal_delta1, Vector3f(0, 0, 0));
}

TEST(Primitive_mesh, without_attribute_elements_the_normal_is_the_unit_face_normal)
{
    Batch batch;
    // The second triangle has no area.
    fill(batch, POSITIONS, {0, 0, 0, 0, 2, 0, 0, 0, 2, 5, 5, 5}, {0, 1, 2, 3, 3, 3, 0, 1});
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.build_triangles();
    // The two indices after the last triple make no triangle.
    ASSERT_EQ(mesh.triangles.size(), 2u);
    const Mesh_triangle& tri = mesh.triangles[0];
    EXPECT_EQ(tri.face_normal, Vector3f(4, 0, 0));
    EXPECT_EQ(tri.normal0, Vector3f(1, 0, 0));
    for (const Vector3f& zero : {tri.normal_delta1, tri.normal_delta2, tri.tangent0, tri.tangent_delta1,
                                 tri.tangent_delta2})
        EXPECT_EQ(zero, Vector3f(0, 0, 0));
    EXPECT_EQ(tri.uv0, Vector2f(0, 0));
    EXPECT_EQ(tri.uv_delta2, Vector2f(0, 0));
    EXPECT_EQ(mesh.triangles[1].normal0, Vector3f(0, 0, 0));
    // compute_normals added the normal element.
    EXPECT_TRUE(batch.find_element(Vertex_element::NORMAL, 0));

    // Fewer than three indices: no triangle, no last hit.
    Batch two;
    fill(two, POSITIONS, {0, 0, 0, 1, 0, 0}, {0, 1});
    mesh.batch = &two;
    mesh.build_triangles();
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(mesh.last_hit, nullptr);
}

TEST(Primitive_mesh, an_inconsistent_batch_gives_no_triangles_and_a_warning)
{
    struct Case {
        const char* what;
        void (*spoil)(Batch&);
        const char* log;
    };
    const Case cases[] = {
        {"index past the vertices", [](Batch& b) { b.indices[2] = 9; },
         "(!) No triangles in Primitive_mesh::build_triangles(): index 9 at position 2 is not below the vertex "
         "count 3\n"},
        {"short index array", [](Batch& b) { b.indices.pop_back(); },
         "(!) No triangles in Primitive_mesh::build_triangles(): the index array holds 2 indices, not "
         "num_indices = 3\n"},
        {"element past the vertex", [](Batch& b) { b.elements.push_back({Vertex_element::NORMAL, 3, 2, 0}); },
         "(!) No triangles in Primitive_mesh::build_triangles(): element normal size 3 offset 2 index 0 ends "
         "past a vertex of 3 floats\n"},
        {"positions past the vertex", [](Batch& b) { b.vertex_offset = 1; },
         "(!) No triangles in Primitive_mesh::build_triangles(): positions at offset 1 end past a vertex of 3 "
         "floats\n"},
    };
    for (const Case& c : cases) {
        Batch batch;
        unit_triangle(batch);
        c.spoil(batch);
        Primitive_mesh mesh;
        mesh.batch = &batch;
        Log_capture log;
        EXPECT_EQ(mesh.build_triangles(), 1) << c.what;
        EXPECT_TRUE(mesh.triangles.empty()) << c.what;
        EXPECT_EQ(mesh.last_hit, nullptr) << c.what;
        EXPECT_EQ(log.text(), c.log) << c.what;
    }
}

TEST(Primitive_mesh, the_box_spans_the_triangle_vertices)
{
    Batch batch;
    fill(batch, POSITIONS, {-5, 0, 1, -3, 2, 1, -1, 0, 4, -9, -9, -9}, {0, 1, 2});
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.compute_bounds();
    EXPECT_EQ(mesh.triangles.size(), 1u);
    // The vertex no triangle names is not in the box; the largest x is -1,
    // not 0.
    EXPECT_EQ(mesh.bounding_box->centre, Vector3f(-3, 1, 2.5f));
    EXPECT_EQ(mesh.bounding_box->half_extent, Vector3f(2, 1, 1.5f));
}

TEST(Primitive_mesh, a_mesh_without_triangles_has_a_finite_box_that_no_frustum_passes)
{
    Primitive_mesh mesh;
    mesh.compute_bounds();
    const Bounding_box& box = *mesh.bounding_box;
    EXPECT_EQ(box.centre, Vector3f(0, 0, 0));
    EXPECT_EQ(box.half_extent, Vector3f(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    // The renderer's plane test: n . c + w + |n| . h >= 0 keeps the box.
    // Zero normal components must not make it NaN, which would keep it.
    const Vector4f planes[] = {{1, 0, 0, 1e6f}, {0, -1, 0, 0}, {0, 0, 0.001f, 1e30f}, {0.6f, 0.8f, 0, 5}};
    for (const Vector4f& p : planes) {
        const float sum = p.x * box.centre.x + p.y * box.centre.y + p.z * box.centre.z + p.w +
                          std::fabs(p.x) * box.half_extent.x + std::fabs(p.y) * box.half_extent.y +
                          std::fabs(p.z) * box.half_extent.z;
        EXPECT_LT(sum, 0) << p.x << " " << p.y << " " << p.z << " " << p.w;
    }
    // And no segment meets it.
    float t = 1e30f;
    EXPECT_EQ(mesh.intersect(ray({0, 0, -1}, {0, 0, 1}), t), 0);
}

TEST(Primitive_mesh, load_takes_the_batch_child_and_builds_one_record_per_index_triple)
{
    write_file("quad.mesh",
               "format vertex 3 0 0\n"
               "num_vertices 4\n"
               "num_indices 6\n"
               "vertex_elements 3\n"
               "vertices 0 0 0 1 0 0 0 1 0 1 1 0\n"
               "indices 0 1 2 2 1 3\n");
    File_input_text block;
    parse_block(block,
                "batch create batch quad {\n"
                "    file_mesh quad.mesh\n"
                "}\n");
    Primitive_mesh mesh;
    mesh.load(block);
    ASSERT_EQ(mesh.batch, get_factory<Batch>().get("quad"));
    ASSERT_NE(mesh.batch, nullptr);
    EXPECT_EQ(mesh.triangles.size(), 2u);
    // The load computed normals; the start's build reads them.
    EXPECT_TRUE(mesh.batch->find_element(Vertex_element::NORMAL, 0));
    mesh.compute_bounds();
    EXPECT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[1].normal0, Vector3f(0, 0, 1));
    EXPECT_EQ(mesh.bounding_box->centre, Vector3f(0.5f, 0.5f, 0));

    // A child that yields nothing leaves no batch and no triangles.
    File_input_text missing;
    parse_block(missing, "batch use nothing\n");
    mesh.load(missing);
    EXPECT_EQ(mesh.batch, nullptr);
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_EQ(mesh.last_hit, nullptr);
    get_factory<Batch>().destroy_objects();
}

TEST(Primitive_mesh, rays_hit_a_triangle_within_the_segment)
{
    struct Case {
        const char* what;
        Vector3f origin, direction;
        float t;
        int result;
        float t_after;
    };
    const Case cases[] = {
        {"from the front", {0.25f, 0.25f, 1}, {0, 0, -1}, 10, 1, 1},
        {"from the back", {0.25f, 0.25f, -1}, {0, 0, 1}, 10, -1, 1},
        {"a long direction", {0.25f, 0.25f, 1}, {0, 0, -4}, 10, 1, 0.25f},
        {"ending at the triangle", {0.25f, 0.25f, 1}, {0, 0, -1}, 1, 1, 1},
        {"ending short of it", {0.25f, 0.25f, 1}, {0, 0, -1}, 0.5f, 0, 0.5f},
        {"starting past it", {0.25f, 0.25f, -1}, {0, 0, -1}, 10, 0, 10},
        {"beside it in its box", {0.9f, 0.9f, 1}, {0, 0, -1}, 10, 0, 10},
        {"on an edge", {0.5f, 0.5f, 1}, {0, 0, -1}, 10, 1, 1},
        {"on a vertex", {0, 0, 1}, {0, 0, -1}, 10, 1, 1},
        // Parallel to the triangle's plane: the determinant is zero.
        {"in its plane", {-1, 0.25f, 0}, {1, 0, 0}, 10, 0, 10},
        {"slanted", {0, 0, 1}, {0.25f, 0.25f, -1}, 10, 1, 1},
    };
    for (const Case& c : cases) {
        Batch batch;
        unit_triangle(batch);
        Primitive_mesh mesh;
        mesh.batch = &batch;
        mesh.compute_bounds();
        float t = c.t;
        EXPECT_EQ(mesh.intersect(ray(c.origin, c.direction), t), c.result) << c.what;
        EXPECT_FLOAT_EQ(t, c.t_after) << c.what;
        float any_t = c.t;
        EXPECT_EQ(mesh.intersect_any(ray(c.origin, c.direction), any_t), c.result != 0 ? 1 : 0) << c.what;
        EXPECT_FLOAT_EQ(any_t, c.t_after) << c.what;
    }
}

TEST(Primitive_mesh, a_hit_records_its_weights_times_the_determinant)
{
    Batch batch;
    unit_triangle(batch);
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.compute_bounds();
    float t = 10;
    ASSERT_EQ(mesh.intersect(ray({0.25f, 0.25f, 1}, {0, 0, -1}), t), 1);
    const Mesh_triangle& tri = mesh.triangles[0];
    EXPECT_EQ(mesh.last_hit, &tri);
    EXPECT_FLOAT_EQ(tri.hit_u, 2.5f);
    EXPECT_FLOAT_EQ(tri.hit_v, 2.5f);
    EXPECT_FLOAT_EQ(tri.inv_det, 0.1f);
}

TEST(Primitive_mesh, the_nearest_hit_wins_and_ties_go_to_the_later_triangle)
{
    // Triangles 0 and 1 lie at z = 0, 1 wound the other way; 2 at z = 0.5.
    Batch batch;
    fill(batch, POSITIONS,
         {0, 0, 0, 1, 0, 0, 0, 1, 0,  //
          0, 0, 0.5f, 1, 0, 0.5f, 0, 1, 0.5f},
         {0, 1, 2, 0, 2, 1, 3, 4, 5});
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.compute_bounds();
    ASSERT_EQ(mesh.triangles.size(), 3u);

    // From below, the nearest triangle is the one at z = 0 met last.
    float t = 10;
    EXPECT_EQ(mesh.intersect(ray({0.25f, 0.25f, -1}, {0, 0, 1}), t), 1);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_EQ(mesh.last_hit, &mesh.triangles[1]);
    // From above, the one at z = 0.5, although later triangles follow.
    t = 10;
    EXPECT_EQ(mesh.intersect(ray({0.25f, 0.25f, 1}, {0, 0, -1}), t), 1);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(mesh.last_hit, &mesh.triangles[2]);

    // The first hit in list order, reported as 1 though it is a back hit,
    // and the last hit stays.
    t = 10;
    EXPECT_EQ(mesh.intersect_any(ray({0.25f, 0.25f, -1}, {0, 0, 1}), t), 1);
    EXPECT_FLOAT_EQ(t, 1);
    EXPECT_EQ(mesh.last_hit, &mesh.triangles[2]);
    EXPECT_FLOAT_EQ(mesh.triangles[0].inv_det, 0.1f);
}

TEST(Primitive_mesh, hit_info_interpolates_the_vertex_attributes)
{
    Batch batch;
    fill(batch, FULL,
         {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0,  //
          1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0,  //
          0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1},
         {0, 1, 2});
    Material bumpy;
    bumpy.channels[Material::BUMPMAP].kind = Material_channel::SCALAR;
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.material = &bumpy;
    // Built directly, so the records keep these normals rather than the
    // recomputed ones; the box is the triangle's.
    mesh.build_triangles();
    *mesh.bounding_box = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const Ray r = ray({0.25f, 0.5f, 1}, {0, 0, -1});
    float t = 10;
    ASSERT_EQ(mesh.intersect(r, t), 1);
    Hit_record hit;
    EXPECT_EQ(mesh.get_hit_info(r, t, hit), 1);
    EXPECT_EQ(hit.position, Vector3f(0.25f, 0.5f, 0));
    EXPECT_EQ(hit.material, &bumpy);
    EXPECT_EQ(hit.primitive, &mesh);
    // Weights 0.25 for vertex 1 and 0.5 for vertex 2.
    expect_near(hit.normal, normalize(Vector3f(0.5f, 0.25f, 1)), "normal");
    EXPECT_NEAR(hit.u, 0.25f, 1e-6f);
    EXPECT_NEAR(hit.v, 0.5f, 1e-6f);
    expect_near(hit.tangent, {0.25f, 0.25f, 0.5f}, "tangent");
    expect_near(hit.bitangent, cross(hit.tangent, hit.normal), "bitangent");

    // Without a bump map, or without a material, the tangents are not
    // written.
    for (Material* material : {static_cast<Material*>(nullptr), static_cast<Material*>(&bumpy)}) {
        bumpy.channels[Material::BUMPMAP].kind = Material_channel::NONE;
        mesh.material = material;
        Hit_record plain;
        plain.tangent = {7, 7, 7};
        plain.bitangent = {7, 7, 7};
        mesh.get_hit_info(r, t, plain);
        EXPECT_EQ(plain.tangent, Vector3f(7, 7, 7));
        EXPECT_EQ(plain.bitangent, Vector3f(7, 7, 7));
        EXPECT_EQ(plain.material, material);
    }
}

TEST(Primitive_mesh, hit_info_keeps_cancelling_normals_zero_and_needs_a_hit_triangle)
{
    Batch batch;
    // At weights 0.25 and 0.25 the three vertex normals sum to zero.
    fill(batch, WITH_NORMALS, {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1}, {0, 1, 2});
    Primitive_mesh mesh;
    mesh.batch = &batch;
    mesh.build_triangles();
    *mesh.bounding_box = {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const Ray r = ray({0.25f, 0.25f, 1}, {0, 0, -1});
    float t = 10;
    ASSERT_EQ(mesh.intersect(r, t), 1);
    Hit_record hit;
    mesh.get_hit_info(r, t, hit);
    EXPECT_EQ(hit.normal, Vector3f(0, 0, 0));

    // No triangle: the position, the material and the primitive only.
    Primitive_mesh empty;
    Hit_record bare;
    bare.normal = {7, 7, 7};
    bare.u = 7;
    EXPECT_EQ(empty.get_hit_info(r, 2, bare), 0);
    EXPECT_EQ(bare.position, Vector3f(0.25f, 0.25f, -1));
    EXPECT_EQ(bare.primitive, &empty);
    EXPECT_EQ(bare.material, nullptr);
    EXPECT_EQ(bare.normal, Vector3f(7, 7, 7));
    EXPECT_EQ(bare.u, 7);
}
