#pragma once

#include <vector>

#include "scene/primitive.h"
#include "scene/ray.h"

// A triangle mesh: the geometry is its batch, whose indices are read as a
// triangle list whatever its primitive type. Ray queries use one
// Mesh_triangle per complete index triple.
class Primitive_mesh : public Primitive {
public:
    // The base keys, then a "batch" section, whose result (null included)
    // becomes the batch, and build_triangles.
    void load(File_input_text& block) override;
    // The nearest triangle the segment meets: 1 on the side its vertex
    // normal faces, -1 on the other. Of triangles hit at one distance the
    // last in list order wins. Sets last_hit.
    int intersect(const Ray& ray, float& t) override;
    // The first triangle in list order the segment meets, 1 on either side.
    // last_hit stays as it was.
    int intersect_any(const Ray& ray, float& t) override;
    // The position, the material and this primitive; with a last hit also
    // the interpolated unit normal (zero where the normals cancel), (u, v)
    // and with a bump-mapped material the tangent frame: 1. Without a last
    // hit 0.
    int get_hit_info(const Ray& ray, float t, Hit_record& hit) override;
    int get_type() const override { return MESH; }
    // build_triangles, then the box of every triangle's vertices. Without
    // triangles: centre 0 and the half extent -FLT_MAX (Box_extent), which
    // no frustum passes.
    void compute_bounds() override;

    // Replaces the triangle records by those of the batch's index triples
    // and ends with the batch's compute_normals, which the next build reads.
    // An inconsistent batch (Batch::find_fault), or one whose positions do
    // not fit its vertex, gives no triangles, logged. Returns 1.
    int build_triangles();

    std::vector<Mesh_triangle> triangles;
    // The triangle of intersect's last accepted hit; null while the list is
    // empty.
    Mesh_triangle* last_hit = nullptr;
};
