#pragma once

#include "core/vector.h"

class Material;
class Primitive;
struct Bounding_box;

// A ray from `origin` along `direction`. A query's distance limit t travels
// beside it, in units of the direction's length: the query looks at the
// segment from origin to origin + t * direction. The sphere test assumes a
// unit direction.
struct Ray {
    Vector3f origin;
    Vector3f direction;
};

// The surface at a hit, as get_hit_info fills it.
struct Hit_record {
    Vector3f normal;
    Vector3f position;
    // Written only when the material has a bump map (always by a plane).
    Vector3f tangent;
    Vector3f bitangent;
    Material* material = nullptr;
    Primitive* primitive = nullptr;
    float u = 0;
    float v = 0;
};

// The outcome of one segment-triangle test: the triangle is hit at
// `s` / `det` of the segment, with the weights `beta` / `det` of vertex1 and
// `gamma` / `det` of vertex2. `det` is positive.
struct Triangle_test {
    float s = 0;
    float det = 0;
    float beta = 0;
    float gamma = 0;
};

// One triangle of a mesh primitive. Each vertex attribute is kept as its
// value at vertex0 plus the differences to vertex1 and vertex2, so the value
// at weights (beta, gamma) is base + beta * delta1 + gamma * delta2.
struct Mesh_triangle {
    Vector3f vertex0;
    Vector3f vertex1;
    Vector3f vertex2;
    // vertex1 - vertex0 and vertex2 - vertex0.
    Vector3f edge1;
    Vector3f edge2;
    // edge1 x edge2, not made unit length.
    Vector3f face_normal;
    // The weights of vertex1 and vertex2 at the last accepted hit, times the
    // test's determinant, and 1 / that determinant.
    float hit_u = 0;
    float hit_v = 0;
    float inv_det = 0;
    Vector3f normal0;
    Vector3f normal_delta1;
    Vector3f normal_delta2;
    Vector2f uv0;
    Vector2f uv_delta1;
    Vector2f uv_delta2;
    Vector3f tangent0;
    Vector3f tangent_delta1;
    Vector3f tangent_delta2;

    // Sets the three vertices and the edges and face normal that follow.
    void set_vertices(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2);

    // Whether the segment from `origin` to origin - `back` (where `back`
    // points from the segment's end back to its origin) meets the triangle,
    // its bounds included. A segment parallel to the triangle's plane (a
    // zero determinant) never does, nor does one with a NaN in it.
    bool test_segment(const Vector3f& origin, const Vector3f& back, Triangle_test& test) const;
};

// Whether the segment from ray.origin to ray.origin + t * ray.direction can
// meet the box: the separating-axis test along the box's three axes and the
// three cross products of the segment with them. A box with a negative half
// extent meets no segment of finite length.
bool segment_meets_box(const Ray& ray, float t, const Bounding_box& box);
