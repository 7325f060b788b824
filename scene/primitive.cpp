/*
 * Supplies what the scene's geometric kinds have in common: their registration by word, the
 * loading of pose, material and light settings, and neutral defaults for the optional steps. A
 * kind's own load runs the shared one first and then adds or overrides, as the point does here.
 * The point takes part as a position only, with an empty box and no hits.
 */
#include "scene/primitive.h"

#include <string>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "scene/material.h"
#include "scene/primitive_mesh.h"
#include "scene/primitive_plane.h"
#include "scene/primitive_sphere.h"

namespace {

Class_registration<Primitive, Primitive_point> point_registration("point");
Class_registration<Primitive, Primitive_sphere> sphere_registration("sphere");
Class_registration<Primitive, Primitive_plane> plane_registration("plane");
Class_registration<Primitive, Primitive_mesh> mesh_registration("mesh");

}  // namespace

Primitive::Primitive()
    : bounding_box(std::make_unique<Bounding_box>())
{
}

Primitive::~Primitive() = default;

void Primitive::load(File_input_text& block)
{
    Controllable_object::load(block);
    // A section that yields nothing has logged why and leaves null.
    if (File_input_node* node = block.find("material"))
        material = get_factory<Material>().create(*node);
    block.get_bool("cast_shadow", cast_shadow);
    block.get_float("intensity", intensity);
    block.get_int("max_samples", max_samples);
    std::string word;
    // Without the key the current fall-off stays, quadratic on a new object; an unknown word
    // switches it off.
    if (block.get_string("fall_off", word)) {
        if (word == "linear")
            fall_off = FALL_OFF_LINEAR;
        else if (word == "quadratic")
            fall_off = FALL_OFF_QUADRATIC;
        else
            fall_off = FALL_OFF_NONE;
    }
    // The word may still hold the fall-off text, so it is compared only when the "type" key was
    // found.
    if (block.get_string("type", word) && word == "light")
        is_light = 1;
}

int Primitive::intersect_any(const Ray& ray, float& t)
{
    // The nearest hit also answers this question; a kind that can stop at its first hit overrides
    // it, as the mesh does.
    return intersect(ray, t);
}

int Primitive::get_type() const
{
    return 0;
}

void Primitive::compute_bounds()
{
}

void Primitive::create_batch()
{
}

Vector3f Primitive::get_random_point()
{
    return get_position();
}

bool Primitive::has_bump_map(const Material* material)
{
    // The channel list is public and can be resized, so its length is tested before indexing.
    return material && material->channels.size() > std::size_t(Material::BUMPMAP) &&
           material->channels[Material::BUMPMAP].kind != Material_channel::NONE;
}

void Primitive_point::load(File_input_text& block)
{
    Primitive::load(block);
    // Set after the shared load, so a "max_samples" key in the section has no effect on a point.
    max_samples = 1;
}

int Primitive_point::intersect(const Ray& /*ray*/, float& /*t*/)
{
    return 0;
}

int Primitive_point::get_hit_info(const Ray& /*ray*/, float /*t*/, Hit_record& /*hit*/)
{
    return 0;
}

void Primitive_point::compute_bounds()
{
    // A snapshot of the controller's position: after the controller moves, the box is stale until
    // this runs again.
    bounding_box->centre = get_position();
    bounding_box->half_extent = Vector3f();
}
