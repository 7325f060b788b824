/*
 * Reads the constants a shader declares in a text block, finds their locations in the program and
 * sends their values for drawing. load makes one Shader_constant per declaration, owned by the
 * constants list, and files a plain pointer to it in one of four lists by keyword. bind_constants
 * then stores each location, which the apply methods use as they walk one list each and send
 * values through the virtual set methods. Those do nothing here, so a class for a graphics API
 * overrides them along with get_location. The order is therefore load, bind_constants, then the
 * apply methods.
 */
#include "render/shader.h"

#include <cstddef>
#include <cstring>

#include "core/colors.h"
#include "core/factory.h"
#include "core/file_input_node.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

Class_registration<Shader, Shader> register_shader("shader");

// Each keyword has its own table, and a word counts only under its own keyword: FLOAT after
// material_constant is an unknown type. Words must match whole, including their case.
const Shader_type_word shader_words[] = {
    {"FLOAT", Shader_constant::FLOAT},
    {"VECTOR2F", Shader_constant::VECTOR2F},
    {"VECTOR3F", Shader_constant::VECTOR3F},
    {"VECTOR4F", Shader_constant::VECTOR4F},
};
const Shader_type_word material_words[] = {
    {"MATERIAL_FLOAT", Shader_constant::MATERIAL_FLOAT},
    {"MATERIAL_VECTOR2F", Shader_constant::MATERIAL_VECTOR2F},
    {"MATERIAL_VECTOR3F", Shader_constant::MATERIAL_VECTOR3F},
    {"MATERIAL_VECTOR4F", Shader_constant::MATERIAL_VECTOR4F},
    {"MATERIAL_TEXTURE", Shader_constant::MATERIAL_TEXTURE},
};
const Shader_type_word light_words[] = {
    {"LIGHT_POS", Shader_constant::LIGHT_POS},
    {"LIGHT_INV_RADIUS", Shader_constant::LIGHT_INV_RADIUS},
    {"LIGHT_RADIUS", Shader_constant::LIGHT_RADIUS},
    {"LIGHT_COLOR", Shader_constant::LIGHT_COLOR},
};
const Shader_type_word global_words[] = {
    {"CAMERA_POS", Shader_constant::CAMERA_POS},
    {"TIME", Shader_constant::TIME},
};

// Takes the array by reference, so the length comes from its type: a row added to a table is
// counted without further change, and a bare pointer does not compile.
template <std::size_t N>
constexpr int count_of(const Shader_type_word (&)[N])
{
    return int(N);
}

// Byte components count 0.00392 per step, as the texel sampling does, so
// 255 gives slightly less than 1.
constexpr float BYTE_SCALE = 0.00392f;

bool is_channel(int index)
{
    return index >= 0 && index < Material::NUM_CHANNELS;
}

// The first component of pixel (0, 0) of the texture's first image; 0 when
// there is no texture, no image or not a whole component to read.
float first_component(const Texture* texture)
{
    if (!texture || texture->images.empty() || !texture->images[0])
        return 0;
    const Image& image = *texture->images[0];
    // A byte of 128 gives 128 * 0.00392 = 0.50176, and 255 gives 0.9996.
    if (image.unsigned_byte == 1)
        return image.pixels.empty() ? 0 : image.pixels[0] * BYTE_SCALE;
    if (image.pixels.size() < sizeof(float))
        return 0;
    float value;
    // The pixels are stored as bytes, so the float is copied out rather than read through a cast
    // pointer, which would break the aliasing rules.
    std::memcpy(&value, image.pixels.data(), sizeof value);
    return value;
}

}  // namespace

// The row order matters: find_shader_keyword returns the row number, and load and
// read_shader_constant compare it with the keyword constants. A row moved here without changing
// those constants would send declarations to the wrong list.
const Shader_keyword shader_keywords[SHADER_KEYWORD_COUNT] = {
    {"shader_constant", shader_words, count_of(shader_words)},
    {"material_constant", material_words, count_of(material_words)},
    {"light_constant", light_words, count_of(light_words)},
    {"global_constant", global_words, count_of(global_words)},
};

// Returns -1 for any other name, which load takes as a node that declares no constant and skips.
int find_shader_keyword(const std::string& name)
{
    for (int i = 0; i < SHADER_KEYWORD_COUNT; ++i) {
        if (name == shader_keywords[i].name)
            return i;
    }
    return -1;
}

int find_constant_kind(int keyword, const std::string& word)
{
    // The -1 of find_shader_keyword may be passed straight in and gives NO_KIND.
    if (keyword < 0 || keyword >= SHADER_KEYWORD_COUNT)
        return Shader_constant::NO_KIND;
    const Shader_keyword& k = shader_keywords[keyword];
    for (int i = 0; i < k.word_count; ++i) {
        if (word == k.words[i].word)
            return k.words[i].kind;
    }
    return Shader_constant::NO_KIND;
}

// Each overload fills only as many leading values as it has components and leaves the rest alone.
// The kind decides later how many are sent, so kind and overload have to agree.
void Shader_constant::set_value(float value)
{
    values[0] = value;
}

void Shader_constant::set_value(const Vector2f& value)
{
    values[0] = value.x;
    values[1] = value.y;
}

void Shader_constant::set_value(const Vector3f& value)
{
    values[0] = value.x;
    values[1] = value.y;
    values[2] = value.z;
}

void Shader_constant::set_value(const Vector4f& value)
{
    values[0] = value.x;
    values[1] = value.y;
    values[2] = value.z;
    values[3] = value.w;
}

// The node is read front to back, so the order of the calls is the order in the file: type word,
// name, then the value or the channel. The words VECTOR2F, size, 4, 8 give a constant "size" with
// the values 4 and 8.
Shader_constant read_shader_constant(File_input_node& node, int keyword)
{
    Shader_constant constant;
    std::string word;
    node.next_string(word);
    node.next_string(constant.name);
    constant.kind = find_constant_kind(keyword, word);
    // An unknown type is only reported. The constant is kept and still gets a location, but the
    // apply methods send nothing for NO_KIND.
    if (constant.kind == Shader_constant::NO_KIND) {
        logger.warning << "Unknown type '" << word << "' of " << node.name << " '" << constant.name
                       << "' in Shader::load()" << std::endl;
    }

    // Only these two keywords carry something after the name. Light and global constants take
    // their values from the light, the camera or the clock when they are applied.
    if (keyword == SHADER_CONSTANT_KEYWORD) {
        switch (constant.kind) {
        case Shader_constant::VECTOR2F: {
            Vector2f value;
            node.next_vector2(value);
            constant.set_value(value);
            break;
        }
        case Shader_constant::VECTOR3F: {
            Vector3f value;
            node.next_vector3(value);
            constant.set_value(value);
            break;
        }
        case Shader_constant::VECTOR4F: {
            Vector4f value;
            node.next_vector4(value);
            constant.set_value(value);
            break;
        }
        // Covers FLOAT and also an unknown type, for which one number is read.
        default: {
            float value = 0;
            node.next_float(value);
            constant.set_value(value);
            break;
        }
        }
    } else if (keyword == MATERIAL_CONSTANT_KEYWORD) {
        node.next_int(constant.index);
        // The illegal index stays in the constant, so apply_material_constants has to test it
        // again before using it.
        if (!is_channel(constant.index)) {
            logger.warning << "Illegal material channel of '" << constant.name << "' in Shader::load(): "
                           << constant.index << std::endl;
        }
    }
    return constant;
}

Shader::Shader() = default;

Shader::~Shader() = default;

void Shader::load(File_input_text& block)
{
    // Loading again replaces the earlier declarations instead of adding to them.
    clear_constants();
    int texture_constants = 0;
    block.reset();
    while (File_input_node* node = block.next_node()) {
        int keyword = find_shader_keyword(node->name);
        if (keyword < 0)
            continue;
        // Each constant has its own allocation because the four lists keep plain pointers: when
        // this vector grows, only the owning pointers move, not the constants.
        constants.push_back(std::make_unique<Shader_constant>(read_shader_constant(*node, keyword)));
        Shader_constant* constant = constants.back().get();
        switch (keyword) {
        case SHADER_CONSTANT_KEYWORD:
            shader_constants.push_back(constant);
            break;
        case MATERIAL_CONSTANT_KEYWORD:
            material_constants.push_back(constant);
            // The count rises only for textures, and the comparison uses its value before the
            // increment. It holds just once, at the first texture beyond the limit, so one warning
            // covers all that follow.
            if (constant->kind == Shader_constant::MATERIAL_TEXTURE && texture_constants++ == TEXTURE_UNITS) {
                logger.warning << "More than " << TEXTURE_UNITS << " textures in Shader::load(), from '"
                               << constant->name << "' on nothing is bound" << std::endl;
            }
            break;
        case LIGHT_CONSTANT_KEYWORD:
            light_constants.push_back(constant);
            break;
        default:
            global_constants.push_back(constant);
            break;
        }
    }
}

void Shader::clear_constants()
{
    // The lists of plain pointers go first and the owner last, so no list holds a pointer to a
    // deleted constant at any moment.
    material_constants.clear();
    global_constants.clear();
    light_constants.clear();
    shader_constants.clear();
    constants.clear();
}

void Shader::compile(const std::string& /*vertex_source*/, const std::string& /*fragment_source*/)
{
}

void Shader::bind_constants()
{
    // The shader is made current before the lookups and stays so afterwards; the previous one is
    // not restored.
    if (Renderer::instance)
        Renderer::instance->set_shader(this);
    for (const auto& constant : constants) {
        // A failed lookup does not stop the loop: the negative location is stored like any other,
        // and the apply methods pass it on to the set methods.
        int location = get_location(*constant);
        if (location < 0)
            logger.error << "Unable to bind shader value " << constant->name << std::endl;
        locations[constant->name] = location;
        constant->location = location;
    }
}

int Shader::get_location(const Shader_constant& /*constant*/)
{
    // Negative means not found, so without an override bind_constants logs an error for each
    // constant.
    return -1;
}

void Shader::set_float(int /*location*/, float /*value*/)
{
}

void Shader::set_int(int /*location*/, int /*value*/)
{
}

// The apply methods often pass a local array here and to the other vector setters. An override
// must use the values before it returns and not keep the pointer.
void Shader::set_vector2(int /*location*/, const float* /*values*/)
{
}

void Shader::set_vector3(int /*location*/, const float* /*values*/)
{
}

void Shader::set_vector4(int /*location*/, const float* /*values*/)
{
}

void Shader::set_matrix3(int /*location*/, const float* /*values*/)
{
}

void Shader::set_matrix4(int /*location*/, const float* /*values*/)
{
}

// Camera and clock are read at the time of the call, so a camera moved afterwards has no effect
// until the next call.
void Shader::apply_global_constants()
{
    for (Shader_constant* constant : global_constants) {
        if (constant->kind == Shader_constant::CAMERA_POS) {
            Vector3f position;
            if (Renderer::instance && Renderer::instance->camera)
                position = Renderer::instance->camera->get_position();
            const float values[3] = {position.x, position.y, position.z};
            set_vector3(constant->location, values);
        } else if (constant->kind == Shader_constant::TIME) {
            set_float(constant->location, Base::instance ? Base::instance->get_time() : 0.0f);
        }
    }
}

void Shader::apply_shader_constants()
{
    for (Shader_constant* constant : shader_constants) {
        // The kind picks the setter whose width matches what read_shader_constant stored, so unset
        // components are not sent.
        switch (constant->kind) {
        case Shader_constant::FLOAT:
            set_float(constant->location, constant->values[0]);
            break;
        case Shader_constant::VECTOR2F:
            set_vector2(constant->location, constant->values);
            break;
        case Shader_constant::VECTOR3F:
            set_vector3(constant->location, constant->values);
            break;
        case Shader_constant::VECTOR4F:
            set_vector4(constant->location, constant->values);
            break;
        default:
            break;
        }
    }
}

void Shader::apply_light_constants(Primitive* light)
{
    // Without a light nothing is sent, and the program keeps the values it had.
    if (!light)
        return;
    for (Shader_constant* constant : light_constants) {
        switch (constant->kind) {
        case Shader_constant::LIGHT_POS: {
            Vector3f position = light->get_position();
            const float values[3] = {position.x, position.y, position.z};
            set_vector3(constant->location, values);
            break;
        }
        // Both radius constants come from the light's intensity: an intensity of 4 sends 4 as the
        // radius and 0.25 as its inverse.
        case Shader_constant::LIGHT_INV_RADIUS:
            // A float division: a zero radius gives an infinite inverse.
            set_float(constant->location, 1.0f / light->intensity);
            break;
        case Shader_constant::LIGHT_RADIUS:
            set_float(constant->location, light->intensity);
            break;
        case Shader_constant::LIGHT_COLOR: {
            // The colour is taken at one fixed point, so a light has a single colour even if its
            // channel is textured; without a material it is white.
            Vector3f color = light->material ? light->material->get_color_uv(Material::COLOR, 0, 0, 0) : COLOR_WHITE;
            const float values[4] = {color.x, color.y, color.z, 1};
            set_vector4(constant->location, values);
            break;
        }
        default:
            break;
        }
    }
}

void Shader::apply_material_constants(Material* material)
{
    if (!material)
        return;
    int unit = 0;
    for (Shader_constant* constant : material_constants) {
        const int c = constant->index;
        // The index must be a legal channel and also lie within this material's own list. The
        // range test comes first because -1 cast to size_t would become a huge number.
        const bool valid = is_channel(c) && std::size_t(c) < material->channels.size();
        // Every texture declaration takes its unit, also one that is
        // skipped, so the k-th always samples unit k.
        if (constant->kind == Shader_constant::MATERIAL_TEXTURE) {
            // With three textures of which the second names an illegal channel, the third still
            // gets unit 2.
            const int own_unit = unit++;
            if (!valid)
                continue;
            const Material_channel& channel = material->channels[std::size_t(c)];
            if (own_unit < TEXTURE_UNITS && Renderer::instance) {
                // A channel without a texture switches the unit off, so that a texture bound for
                // the previous material is not sampled in its place.
                if (channel.kind == Material_channel::TEXTURE && channel.texture)
                    Renderer::instance->bind_texture(own_unit, channel.texture);
                else
                    Renderer::instance->disable_texture_unit(own_unit);
            }
            // The sampler receives the unit number, not a texture handle. It is sent even when the
            // unit is beyond the limit and nothing was bound.
            set_int(constant->location, own_unit);
            continue;
        }
        if (!valid)
            continue;
        const Material_channel& channel = material->channels[std::size_t(c)];
        switch (constant->kind) {
        case Shader_constant::MATERIAL_FLOAT: {
            // A textured channel is reduced to one number, its first pixel's first component,
            // which then holds for the whole surface.
            float value =
                channel.kind == Material_channel::TEXTURE ? first_component(channel.texture) : channel.value;
            set_float(constant->location, value);
            break;
        }
        case Shader_constant::MATERIAL_VECTOR3F: {
            // As with lights, the colour is sampled at one fixed point and does not vary over the
            // surface.
            Vector3f color = material->get_color_uv(c, 0, 0, 0);
            const float values[3] = {color.x, color.y, color.z};
            set_vector3(constant->location, values);
            break;
        }
        case Shader_constant::MATERIAL_VECTOR4F: {
            Vector3f color = material->get_color_uv(c, 0, 0, 0);
            // A colour has three components, so the fourth is fixed at 1.
            const float values[4] = {color.x, color.y, color.z, 1};
            set_vector4(constant->location, values);
            break;
        }
        default:
            break;
        }
    }
}
