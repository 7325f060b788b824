#pragma once

#include "scene/primitive.h"

// A sphere around the position. Texture coordinates come from three unit
// axes: v from the angle to tex_w, u from the angle to tex_u.
class Primitive_sphere : public Primitive {
public:
    // The base keys, then "centre" (which wins over "position"), "radius",
    // "tex_u", "tex_v" and "tex_w"; the axes start from x, y and z on every
    // load and are made unit length. Without "radius" the radius stays what
    // it was (1 for a new sphere); a negative or zero one is taken as it is.
    void load(File_input_text& block) override;
    // 1 from outside, -1 from inside; a ray that only touches misses.
    int intersect(const Ray& ray, float& t) override;
    // The unit normal, (u, v) with u in 0..2 (0 at the poles of tex_w) and
    // v in 0..1, and with a bump-mapped material the tangent frame; 1.
    int get_hit_info(const Ray& ray, float t, Hit_record& hit) override;
    int get_type() const override { return SPHERE; }
    // Centred on the position, radius on every side.
    void compute_bounds() override;
    // A point within radius_squared of the position, on a grid of
    // 2 radius / 32767 per axis; the position for a radius that is not
    // finite, and when max_draws draws found no point.
    Vector3f get_random_point() override;

    static constexpr int max_draws = 1024;

    float radius = 1;
    float radius_squared = 1;
    Vector3f tex_u{1, 0, 0};
    Vector3f tex_v{0, 1, 0};
    Vector3f tex_w{0, 0, 1};
};
