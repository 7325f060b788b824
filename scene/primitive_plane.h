#pragma once

#include "scene/primitive.h"

// The points p with normal . p = distance, one-sided: only rays travelling
// against the normal hit it. The normal is used as given, not made unit
// length. Drawn as a quad around normal x distance.
class Primitive_plane : public Primitive {
public:
    // The base keys, then "normal", "distance", "tex_u" and "tex_v" (the
    // axes start from x and y on every load and are made unit length; a
    // zero axis stays zero), then a new display quad. Absent keys keep
    // their values (a new plane: normal (0, 0, 1), distance 0).
    void load(File_input_text& block) override;
    // 1 for a hit strictly between the origin and t.
    int intersect(const Ray& ray, float& t) override;
    // The stored normal, the texture axes as tangents and (u, v) the hit's
    // position along them, without the texture scale; 1.
    int get_hit_info(const Ray& ray, float t, Hit_record& hit) override;
    int get_type() const override { return PLANE; }
    // A new batch from the Batch registry: four vertices c + 100(+-a +-b)
    // with c = normal x distance, a = normal x (n.z, n.x, -n.y) and
    // b = normal x a, texture coordinates (p . tex_u, p . tex_v) times the
    // material's texture scale (1 without a material), two triangles wound
    // so that the vertex normals are -normal / |normal|. The box becomes the
    // quad's box; the previous batch stays in its registry.
    void create_batch() override;

    Vector3f normal{0, 0, 1};
    float distance = 0;
    Vector3f tex_u{1, 0, 0};
    Vector3f tex_v{0, 1, 0};
};
