/*
 * Gives the colour for a view direction: black from the base class, or a lookup in the material
 * that the skybox's load took from the material factory.
 */
#include "scene/background.h"

#include "core/colors.h"
#include "core/factory.h"
#include "core/file_input_text.h"
#include "scene/material.h"

namespace {

Class_registration<Background, Background_skybox> register_skybox("skybox");

}  // namespace

Background::~Background() = default;

void Background::load(File_input_text& /*block*/)
{
}

Vector3f Background::get_color(const Vector3f& /*direction*/)
{
    return COLOR_BLACK;
}

void Background_skybox::load(File_input_text& block)
{
    if (File_input_node* node = block.find("material"))
        material = get_factory<Material>().create(*node);
}

Vector3f Background_skybox::get_color(const Vector3f& direction)
{
    // Holds before load has run too, since the pointer starts null.
    if (!material)
        return COLOR_BLACK;
    // The direction is passed on as received, without being normalised here.
    return material->get_color(Material::COLOR, direction);
}
