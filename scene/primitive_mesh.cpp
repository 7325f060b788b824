/*
 * Copies a batch's indexed vertices into a list of triangles and tests ray segments against them.
 * Loading builds the list; computing the bounds rebuilds it and fills the box that both
 * intersection tests use for early rejection, so bounds have to be computed before rays are
 * traced. A hit leaves its unscaled weights in the triangle, and the nearest-hit search also
 * remembers which triangle it was, for the surface lookup that follows. As tests write to the
 * mesh, two threads must not trace it at once.
 */
#include "scene/primitive_mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/batch.h"

namespace {

// Up to three floats of one vertex attribute; the floats the element does
// not hold read 0. find_fault has checked that the element lies inside the
// vertex and the vertex inside the array.
Vector3f read3(const Batch& batch, std::size_t vertex, std::uint32_t offset, std::uint32_t size)
{
    float c[3] = {0, 0, 0};
    // Vertices are interleaved: with 8 floats per vertex, the attribute at offset 3 of vertex 2
    // starts at float 19.
    const float* v = batch.vertices.data() + vertex * batch.vertex_elements + offset;
    for (std::uint32_t i = 0; i < size && i < 3; ++i)
        c[i] = v[i];
    return {c[0], c[1], c[2]};
}

// The attribute element of set 0 of a type, or null.
const Vertex_element* find_set0(const Batch& batch, std::uint32_t type)
{
    std::uint32_t position = 0;
    return batch.find_element(type, 0, &position) ? &batch.elements[position] : nullptr;
}

}  // namespace

void Primitive_mesh::load(File_input_text& block)
{
    Primitive::load(block);
    if (File_input_node* node = block.find("batch")) {
        // A section that yields nothing has logged why and leaves null.
        batch = get_factory<Batch>().create(*node);
        // Called for a null batch too, which empties the list of an earlier load.
        build_triangles();
    }
}

int Primitive_mesh::build_triangles()
{
    // Cleared before any check, so a failed build leaves no old triangles. The remembered hit
    // points into this list and has to be dropped with it.
    triangles.clear();
    last_hit = nullptr;
    if (!batch)
        return 1;
    std::string fault = batch->find_fault();
    // Positions are read as three floats at this offset. In a vertex of 8 floats, offset 5 just
    // fits (5 + 3 = 8) and offset 6 is refused.
    if (fault.empty() && std::uint32_t(batch->vertex_offset) + 3 > batch->vertex_elements)
        fault = "positions at offset " + std::to_string(batch->vertex_offset) + " end past a vertex of " +
                std::to_string(batch->vertex_elements) + " floats";
    if (!fault.empty()) {
        logger.warning << "No triangles in Primitive_mesh::build_triangles(): " << fault << std::endl;
        return 1;
    }

    const Batch& b = *batch;
    const Vertex_element* normal = find_set0(b, Vertex_element::NORMAL);
    const Vertex_element* texcoord = find_set0(b, Vertex_element::TEXCOORD);
    const Vertex_element* tangent = find_set0(b, Vertex_element::TANGENT_S);
    triangles.reserve(b.num_indices / 3);
    // Leftover indices are ignored: 7 indices give two triangles and the last index is unused.
    for (std::size_t i = 0; i + 2 < b.num_indices; i += 3) {
        const std::size_t corner[3] = {b.indices[i], b.indices[i + 1], b.indices[i + 2]};
        Mesh_triangle tri;
        tri.set_vertices(read3(b, corner[0], b.vertex_offset, 3), read3(b, corner[1], b.vertex_offset, 3),
                         read3(b, corner[2], b.vertex_offset, 3));
        if (normal) {
            tri.normal0 = read3(b, corner[0], normal->offset, normal->size);
            // Corners 1 and 2 are stored as differences from corner 0, so a hit blends an
            // attribute with two products and two sums.
            tri.normal_delta1 = read3(b, corner[1], normal->offset, normal->size) - tri.normal0;
            tri.normal_delta2 = read3(b, corner[2], normal->offset, normal->size) - tri.normal0;
        } else {
            // A zero-area triangle keeps a zero normal.
            tri.normal0 = normalize(tri.face_normal);
        }
        if (texcoord) {
            // At most two floats are taken; a one-float coordinate leaves v at 0.
            const std::uint32_t size = texcoord->size < 2 ? texcoord->size : 2;
            const Vector3f t0 = read3(b, corner[0], texcoord->offset, size);
            const Vector3f t1 = read3(b, corner[1], texcoord->offset, size);
            const Vector3f t2 = read3(b, corner[2], texcoord->offset, size);
            tri.uv0 = {t0.x, t0.y};
            tri.uv_delta1 = Vector2f(t1.x, t1.y) - tri.uv0;
            tri.uv_delta2 = Vector2f(t2.x, t2.y) - tri.uv0;
        }
        if (tangent) {
            tri.tangent0 = read3(b, corner[0], tangent->offset, tangent->size);
            tri.tangent_delta1 = read3(b, corner[1], tangent->offset, tangent->size) - tri.tangent0;
            tri.tangent_delta2 = read3(b, corner[2], tangent->offset, tangent->size) - tri.tangent0;
        }
        triangles.push_back(tri);
    }
    // Taken only once the list is complete, since growth could move its elements. Starting at the
    // first triangle gives get_hit_info something to read before any hit.
    last_hit = triangles.empty() ? nullptr : &triangles.front();
    // Runs after the copying, so the triangles of this build keep the normals read before the
    // call.
    batch->compute_normals();
    return 1;
}

int Primitive_mesh::intersect(const Ray& ray, float& t)
{
    if (!segment_meets_box(ray, t, *bounding_box))
        return 0;
    int result = 0;
    for (Mesh_triangle& tri : triangles) {
        // The segment as it stands after the hits so far, from its end back
        // to the origin.
        const Vector3f back = ray.direction * -t;
        Triangle_test test;
        if (!tri.test_segment(ray.origin, back, test))
            continue;
        // The division is stored rather than applied: only the triangle that ends up nearest needs
        // its weights scaled, in get_hit_info.
        tri.inv_det = 1 / test.det;
        // s / det is the fraction of the segment at which it is hit: with t = 10, s = 2 and det =
        // 4, t becomes 5. The next triangle is tested against that shorter segment, so the last
        // hit accepted is the nearest.
        t = t * test.s / test.det;
        tri.hit_u = test.beta;
        tri.hit_v = test.gamma;
        last_hit = &tri;
        // The vector runs back towards the ray origin, so a positive product means the ray came
        // from the side the normal faces. Corner 0's normal decides for the whole triangle, and a
        // product of zero counts as the back.
        result = dot(back, tri.normal0) > 0 ? 1 : -1;
    }
    return result;
}

int Primitive_mesh::intersect_any(const Ray& ray, float& t)
{
    if (!segment_meets_box(ray, t, *bounding_box))
        return 0;
    // One vector serves the whole loop, because the first hit in list order ends it and t does not
    // shrink before that.
    const Vector3f back = ray.direction * -t;
    for (Mesh_triangle& tri : triangles) {
        Triangle_test test;
        if (!tri.test_segment(ray.origin, back, test))
            continue;
        // These fields are shared with intersect, while last_hit is left alone. Read a nearest
        // hit's surface through get_hit_info before running this test, or its weights may be
        // overwritten.
        tri.inv_det = 1 / test.det;
        tri.hit_u = test.beta;
        tri.hit_v = test.gamma;
        t = t * test.s / test.det;
        return 1;
    }
    return 0;
}

int Primitive_mesh::get_hit_info(const Ray& ray, float t, Hit_record& hit)
{
    hit.position = ray.origin + ray.direction * t;
    hit.material = material;
    hit.primitive = this;
    // Position, material and primitive are already filled in at this point, even when there is no
    // triangle to describe.
    if (!last_hit)
        return 0;
    const Mesh_triangle& tri = *last_hit;
    // Scales the stored weights: hit_u = 1 and det = 4 give beta = 0.25. With gamma = 0.5, corner
    // 0 keeps the remaining 0.25.
    const float beta = tri.inv_det * tri.hit_u;
    const float gamma = tri.inv_det * tri.hit_v;
    // Blending unit normals that differ gives a shorter vector, hence the normalisation.
    hit.normal = normalize(tri.normal0 + beta * tri.normal_delta1 + gamma * tri.normal_delta2);
    const Vector2f uv = tri.uv0 + beta * tri.uv_delta1 + gamma * tri.uv_delta2;
    hit.u = uv.x;
    hit.v = uv.y;
    // Without a bump map the tangent and bitangent of the record are left untouched.
    if (has_bump_map(material)) {
        hit.tangent = tri.tangent0 + beta * tri.tangent_delta1 + gamma * tri.tangent_delta2;
        hit.bitangent = cross(hit.tangent, hit.normal);
    }
    return 1;
}

void Primitive_mesh::compute_bounds()
{
    // Rebuilding first makes the box fit the batch's present vertices, including a batch assigned
    // without load. It also discards the remembered hit.
    build_triangles();
    Box_extent extent;
    for (const Mesh_triangle& tri : triangles) {
        extent.add(tri.vertex0);
        extent.add(tri.vertex1);
        extent.add(tri.vertex2);
    }
    *bounding_box = extent.box();
}
