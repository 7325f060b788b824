/*
 * Ray queries are solved from the plane equation alone and so cover the unbounded plane, while the
 * quad built here serves drawing and the bounding box. load reads the fields and then has
 * create_batch derive the quad from them, so a later change to the normal, the distance or a
 * texture axis shows in the quad only after another create_batch. The t that intersect writes is
 * the one get_hit_info takes back.
 */
#include "scene/primitive_plane.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/batch.h"
#include "scene/material.h"

void Primitive_plane::load(File_input_text& block)
{
    // The material is in place before the quad takes its texture scale.
    Primitive::load(block);
    tex_u = {1, 0, 0};
    tex_v = {0, 1, 0};
    block.get_vector3("normal", normal);
    block.get_float("distance", distance);
    block.get_vector3("tex_u", tex_u);
    block.get_vector3("tex_v", tex_v);
    tex_u = normalize(tex_u);
    tex_v = normalize(tex_v);
    create_batch();
}

int Primitive_plane::intersect(const Ray& ray, float& t)
{
    const float den = dot(normal, ray.direction);
    // The negated comparison turns away a NaN as well as the zero of a parallel ray, before the
    // division. With normal (0, 0, 1), distance 0, origin (0, 0, 5) and direction (0, 0, -1), den
    // is -1 and s is (0 - 5) / -1 = 5.
    if (!(den < 0))
        return 0;
    const float s = (distance - dot(normal, ray.origin)) / den;
    if (s > 0 && s < t) {
        t = s;
        return 1;
    }
    return 0;
}

int Primitive_plane::get_hit_info(const Ray& ray, float t, Hit_record& hit)
{
    hit.position = ray.origin + ray.direction * t;
    hit.material = material;
    hit.primitive = this;
    hit.normal = normal;
    hit.tangent = tex_u;
    hit.bitangent = tex_v;
    hit.u = dot(hit.position, tex_u);
    hit.v = dot(hit.position, tex_v);
    return 1;
}

void Primitive_plane::create_batch()
{
    Batch* quad = get_factory<Batch>().create("batch");
    // Without a new batch the previous one and the box stay as they were.
    if (!quad)
        return;
    batch = quad;

    const Vector3f& n = normal;
    // Neither axis is made unit length, so the quad's size follows the
    // normal's direction; along (1, -1, -1) a is zero and the quad a point.
    const Vector3f a = cross(n, Vector3f(n.z, n.x, -n.y));
    const Vector3f b = cross(n, a);
    logger.detail << a << b << n << std::endl;

    const Vector3f c = n * distance;
    const Vector3f corners[4] = {c + 100.0f * (a + b), c + 100.0f * (a - b), c + 100.0f * (b - a),
                                 c - 100.0f * (a + b)};
    const float scale = material ? material->texture_scale : 1.0f;
    std::vector<float> vertices;
    Box_extent extent;
    for (const Vector3f& p : corners) {
        // Five floats per vertex: the position at offset 0 and the texture coordinates at offset
        // 3, as the two elements below declare.
        vertices.insert(vertices.end(),
                        {p.x, p.y, p.z, dot(p, tex_u) * scale, dot(p, tex_v) * scale});
        extent.add(p);
    }
    // Clockwise seen from the side the normal points to.
    std::vector<std::uint16_t> indices{0, 1, 2, 2, 1, 3};

    quad->add_element_at(Vertex_element::VERTEX, 3, 0, 0);
    quad->add_element_at(Vertex_element::TEXCOORD, 2, 3, 0);
    quad->set_arrays(std::move(vertices), std::move(indices));
    quad->primitive_type = 0;
    quad->compute_normals();
    *bounding_box = extent.box();
}
