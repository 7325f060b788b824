#include "portal/entity_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

#include "core/factory.h"
#include "core/file_bytes.h"
#include "core/logger.h"
#include "core/text_number.h"
#include "core/vector.h"
#include "portal/scene_portal.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

// The float nearest one third: the radius is the mean of three extents.
constexpr float radius_factor = 0.33333334f;
constexpr float smallest_radius = 0.1f;
constexpr float replacement_radius = 1.0f;
constexpr float sun_distance = 5000.0f;
constexpr float sun_radius = 15000.0f;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether a float extraction from `text` succeeds: a value rounding beyond
// the largest float fails it.
bool in_float_range(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0;
    return bool(in >> value);
}

// Whitespace-separated tokens over the bytes, quote characters included in
// the tokens. Any failed read leaves `failed` set; the file ends there.
struct Entity_scanner {
    const char* begin;
    const char* p;
    const char* end;
    bool failed = false;

    void skip_blanks()
    {
        while (p < end && is_blank(*p))
            ++p;
    }

    bool token(std::string& out)
    {
        skip_blanks();
        if (p == end)
            return false;
        const char* start = p;
        while (p < end && !is_blank(*p))
            ++p;
        out.assign(start, p);
        return true;
    }

    // One character after any blanks, as a char extraction reads it.
    bool character()
    {
        skip_blanks();
        if (p == end)
            return false;
        ++p;
        return true;
    }

    // A decimal float after any blanks, read as a float stream extraction
    // reads it: sign, digits, point, digits and an exponent, the longest
    // such prefix. False, with `out` untouched, when the mantissa holds no
    // digit, when the exponent holds none ("3e", "3e+": the 'e' and its
    // sign are taken all the same) and when the value is beyond the float
    // range.
    bool number(float& out)
    {
        skip_blanks();
        const char* start = p;
        const char* q = p;
        if (q < end && (*q == '+' || *q == '-'))
            ++q;
        bool digits = false;
        while (q < end && is_digit(*q)) {
            ++q;
            digits = true;
        }
        if (q < end && *q == '.') {
            ++q;
            while (q < end && is_digit(*q)) {
                ++q;
                digits = true;
            }
        }
        if (!digits) {
            p = q;
            return false;
        }
        if (q < end && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q < end && (*q == '+' || *q == '-'))
                ++q;
            if (!(q < end && is_digit(*q))) {
                p = q;
                return false;
            }
            while (q < end && is_digit(*q))
                ++q;
        }
        p = q;
        const std::string text(start, q);
        const float value = text_to_float(text);
        // The conversion clamps to the largest float; the stream, which
        // rounds straight to float, decides whether the text was beyond it.
        if (std::fabs(value) == FLT_MAX && !in_float_range(text))
            return false;
        out = value;
        return true;
    }

    // A quoted vector value: a character, three numbers, a character. The
    // components that cannot be read stay 0, and the scan fails.
    Vector3f value()
    {
        Vector3f v;
        if (!character()) {
            failed = true;
            return v;
        }
        if (!number(v.x) || !number(v.y) || !number(v.z) || !character())
            failed = true;
        return v;
    }

    int line() const
    {
        return 1 + static_cast<int>(std::count(begin, p, '\n'));
    }
};

// The material of a light colour, shared by every light of that colour and
// named by the colour's text form.
Material* colour_material(const Vector3f& colour)
{
    std::ostringstream text;
    text << colour;
    Factory<Material>& materials = get_factory<Material>();
    if (Material* found = materials.get(text.str()))
        return found;
    Material* material = materials.create("material", text.str());
    if (material && material->channels.size() > std::size_t(Material::COLOR)) {
        material->channels[Material::COLOR].kind = Material_channel::COLOR;
        material->channels[Material::COLOR].color = colour;
    }
    return material;
}

void set_position(Primitive* primitive, const Vector3f& position)
{
    if (primitive && primitive->controller)
        primitive->controller->position = position;
}

// The keys of a light up to its closing brace; `scan` stands after the
// "light" token. False when the scan failed or the text ended first.
bool read_light(Scene_portal& scene, Entity_scanner& scan)
{
    Primitive* light = get_factory<Primitive>().create("point");
    if (light)
        light->is_light = 1;
    Material* material = nullptr;
    float radius = 0;
    std::string token;
    bool closed = false;
    while (!scan.failed) {
        if (!scan.token(token))
            break;
        if (token == "}") {
            closed = true;
            break;
        }
        if (token == "\"origin\"") {
            set_position(light, scan.value());
        } else if (token == "\"_color\"") {
            material = colour_material(scan.value());
            if (light)
                light->material = material;
        } else if (token == "\"light_radius\"") {
            Vector3f extent = scan.value();
            radius = (extent.y + extent.x + extent.z) * radius_factor;
            if (!(radius >= smallest_radius)) {
                logger.error << double(radius) << std::endl;
                radius = replacement_radius;
            }
            if (light)
                light->intensity = radius;
        }
    }
    // A light cut short is still used when it got its colour and radius.
    if (light && material && radius != 0) {
        light->start();
        scene.insert_light(light);
    }
    return closed && !scan.failed;
}

bool read_player_start(Entity_scanner& scan)
{
    std::string token;
    while (!scan.failed) {
        if (!scan.token(token))
            return false;
        if (token == "}")
            return true;
        if (token == "\"origin\"") {
            Vector3f origin = scan.value();
            Camera* camera = Renderer::instance ? Renderer::instance->camera : nullptr;
            if (camera && camera->controller) {
                camera->controller->look_at(origin, origin + Vector3f(0, 1, 0), Vector3f(0, 0, 1));
                camera->start();
            }
        }
    }
    return false;
}

// The two fixed lights of the plain render, left and right of the world.
void add_sun_lights(Scene_portal& scene)
{
    for (int k = 1; k <= 2; ++k) {
        Primitive* light = get_factory<Primitive>().create("point");
        if (!light)
            continue;
        light->is_light = 1;
        float side = k == 1 ? -1.0f : 1.0f;
        set_position(light, Vector3f(side * sun_distance, 0, side * sun_distance));
        Material* material = get_factory<Material>().create("material");
        if (material && material->channels.size() > std::size_t(Material::COLOR)) {
            material->channels[Material::COLOR].kind = Material_channel::COLOR;
            material->channels[Material::COLOR].color = Vector3f(0.5f * float(k), 0.9f, 0.8f);
        }
        light->material = material;
        light->intensity = sun_radius;
        light->start();
        scene.lights.push_back(light);
    }
}

}  // namespace

void read_entity_map(Scene_portal& scene, const char* data, std::size_t size, const std::string& name)
{
    if (!data)
        size = 0;
    Entity_scanner scan{data, data, data + size};
    std::string token;
    bool complete = true;
    while (complete && scan.token(token)) {
        if (token == "\"light\"")
            complete = read_light(scene, scan);
        else if (token == "\"info_player_start\"")
            complete = read_player_start(scan);
    }
    if (!complete)
        logger.warning << "Entity map " << name << " ends early at line " << scan.line() << std::endl;
    add_sun_lights(scene);
}

void Scene_portal::load_map(const std::string& file_name)
{
    logger.section_begin << "Load " << file_name << " in Scene_portal::load_map()" << std::endl;
    std::string bytes;
    if (!read_file_bytes(file_name, bytes, max_entity_map_bytes)) {
        logger.error << "unable to open " << file_name << std::endl;
        return;
    }
    read_entity_map(*this, bytes.data(), bytes.size(), file_name);
    logger.section_end << file_name << " loaded succesfully " << std::endl;
}
