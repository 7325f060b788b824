#include "scene/primitive_sphere.h"

#include <cmath>
#include <cstdlib>

#include "core/file_input_text.h"
#include "scene/controller.h"

namespace {

// acos of a value that rounding may have pushed just past -1 or 1.
float acos_clamped(float value)
{
    if (value > 1)
        value = 1;
    else if (value < -1)
        value = -1;
    return std::acos(value);
}

}  // namespace

void Primitive_sphere::load(File_input_text& block)
{
    Primitive::load(block);
    tex_u = {1, 0, 0};
    tex_v = {0, 1, 0};
    tex_w = {0, 0, 1};
    if (controller)
        block.get_vector3("centre", controller->position);
    block.get_float("radius", radius);
    block.get_vector3("tex_u", tex_u);
    block.get_vector3("tex_v", tex_v);
    block.get_vector3("tex_w", tex_w);
    radius_squared = radius * radius;
    // A zero axis stays zero.
    tex_u = normalize(tex_u);
    tex_v = normalize(tex_v);
    tex_w = normalize(tex_w);
}

int Primitive_sphere::intersect(const Ray& ray, float& t)
{
    const Vector3f v = ray.origin - get_position();
    const float b = -dot(v, ray.direction);
    const float disc = b * b - dot(v, v) + radius * radius;
    if (!(disc > 0))
        return 0;
    const float s = std::sqrt(disc);
    const float far = b + s;
    const float near = b - s;
    if (far <= 0)
        return 0;
    if (near >= 0) {
        if (near < t) {
            t = near;
            return 1;
        }
        return 0;
    }
    if (far < t) {
        t = far;
        return -1;
    }
    return 0;
}

int Primitive_sphere::get_hit_info(const Ray& ray, float t, Hit_record& hit)
{
    hit.position = ray.origin + ray.direction * t;
    hit.material = material;
    hit.primitive = this;
    hit.normal = normalize(hit.position - get_position());

    const float cos_phi = -dot(hit.normal, tex_w);
    const float phi = acos_clamped(cos_phi);
    hit.v = phi * 0.31830987f;
    // sin(phi) from its cosine is exactly 0 at the poles, where every u
    // names the same point.
    const float c = cos_phi > 1 ? 1 : cos_phi < -1 ? -1 : cos_phi;
    const float sin_phi = std::sqrt(1 - c * c);
    hit.u = sin_phi > 0 ? acos_clamped(dot(hit.normal, tex_u) / sin_phi) * 0.63661975f : 0.0f;

    if (has_bump_map(material)) {
        const Vector3f k = cross(hit.normal, tex_w);
        hit.bitangent = cross(k, hit.normal);
        hit.tangent = cross(hit.normal, hit.bitangent);
    }
    return 1;
}

void Primitive_sphere::compute_bounds()
{
    bounding_box->centre = get_position();
    bounding_box->half_extent = {radius, radius, radius};
}

Vector3f Primitive_sphere::get_random_point()
{
    const Vector3f centre = get_position();
    if (!std::isfinite(radius))
        return centre;
    // Fifteen bits of each draw, whatever the runtime's range: the grid has
    // 32768 steps per axis, so about half of the draws land inside. The
    // draws are bounded all the same, for a radius_squared that a caller set
    // below radius * radius, which no draw might meet.
    const float k = radius * 6.103702e-05f;
    for (int draw = 0; draw < max_draws; ++draw) {
        const float x = float(std::rand() & 0x7fff) * k - radius;
        const float y = float(std::rand() & 0x7fff) * k - radius;
        const float z = float(std::rand() & 0x7fff) * k - radius;
        if (x * x + y * y + z * z <= radius_squared)
            return centre + Vector3f(x, y, z);
    }
    return centre;
}
