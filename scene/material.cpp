#include "scene/material.h"

#include <cmath>
#include <cstddef>

#include "core/colors.h"
#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/screen_int.h"
#include "render/image.h"
#include "render/texture.h"

namespace {

Class_registration<Material, Material> material_registration("material");

// Byte components are scaled by this, not by 1/255: a full byte reads a
// little below 1.
constexpr float byte_scale = 0.00392f;

// The weight of the far texel along one axis: the distance past the
// truncated coordinate, one more when the coordinate is negative (truncation
// moved it up). A coordinate too large for an int, or NaN, has no place
// between two texels; it is limited to the weights' own range.
float texel_weight(float coordinate, int truncated)
{
    float weight = coordinate - float(truncated);
    if (weight < 0)
        weight += 1;
    if (!(weight >= 0))
        return 0;
    return weight > 1 ? 1 : weight;
}

// Repeats (a power-of-two period) or clamps a texel coordinate into
// 0..mask; the mask is never negative here.
long long wrap_texel(long long coordinate, int mask, bool clamp)
{
    if (!clamp)
        return coordinate & mask;
    if (coordinate < 0)
        return 0;
    return coordinate > mask ? mask : coordinate;
}

Vector3f read_pixel(const Image& image, long long x, long long y)
{
    if (x < 0 || y < 0 || x >= (long long)image.width || y >= (long long)image.height || image.channels == 0)
        return COLOR_BLACK;
    const std::size_t first = (std::size_t(x) + std::size_t(y) * image.width) * image.channels;
    const std::size_t count = image.channels >= 3 ? 3 : 1;
    const std::size_t component_bytes = image.unsigned_byte ? 1 : sizeof(float);
    if ((first + count) * component_bytes > image.pixels.size())
        return COLOR_BLACK;
    float c[3];
    for (std::size_t i = 0; i < count; ++i)
        c[i] = image.unsigned_byte ? float(image.pixels[first + i]) * byte_scale : image.get_float(first + i);
    if (count == 1)
        return {c[0], c[0], c[0]};
    return {c[0], c[1], c[2]};
}

}  // namespace

Vector3f sample_texel(const Image& image, bool clamp, float x, float y)
{
    if (image.width == 0 || image.height == 0 || image.pixels.empty() || image.width_mask < 0 ||
        image.height_mask < 0)
        return COLOR_BLACK;
    const int x0 = screen_int(x);
    const int y0 = screen_int(y);
    const float fx = texel_weight(x, x0);
    const float fy = texel_weight(y, y0);
    // In 64 bits, so the neighbour of INT_MAX does not overflow.
    const long long xa = wrap_texel(x0, image.width_mask, clamp);
    const long long xb = wrap_texel((long long)x0 + 1, image.width_mask, clamp);
    const long long ya = wrap_texel(y0, image.height_mask, clamp);
    const long long yb = wrap_texel((long long)y0 + 1, image.height_mask, clamp);
    const Vector3f top = read_pixel(image, xa, yb) * (1 - fx) + read_pixel(image, xb, yb) * fx;
    const Vector3f bottom = read_pixel(image, xa, ya) * (1 - fx) + read_pixel(image, xb, ya) * fx;
    return top * fy + bottom * (1 - fy);
}

Material::Material()
    : channels(NUM_CHANNELS)
{
    set_defaults();
}

void Material::set_defaults()
{
    if (channels.size() != NUM_CHANNELS)
        channels.resize(NUM_CHANNELS);
    // Only the kinds and the fields of those kinds: a texture once set on
    // channel 0 or 4 stays in its field, and so do the colours of 2 and 3.
    channels[COLOR].kind = Material_channel::COLOR;
    channels[COLOR].color = COLOR_WHITE;
    channels[REFLECTION].kind = Material_channel::SCALAR;
    channels[REFLECTION].value = 0;
    channels[REFRACTION_INDEX].kind = Material_channel::SCALAR;
    channels[REFRACTION_INDEX].value = 0;
    channels[TRANSPARENCY].kind = Material_channel::COLOR;
    channels[TRANSPARENCY].color = COLOR_WHITE;
    texture_scale = 1;
}

void Material::load(File_input_text& block)
{
    set_defaults();

    // A line with too few numbers changes only the components it gives.
    auto color_key = [&](const char* key, int channel) {
        if (!block.find(key))
            return;
        block.get_vector3(key, channels[channel].color);
        channels[channel].kind = Material_channel::COLOR;
    };
    auto scalar_key = [&](const char* key, int channel) {
        if (!block.find(key))
            return;
        block.get_float(key, channels[channel].value);
        channels[channel].kind = Material_channel::SCALAR;
    };
    auto texture_key = [&](const char* key, int channel) {
        File_input_node* node = block.find(key);
        if (!node)
            return;
        // The factory has logged why a section yields nothing.
        if (Texture* texture = get_factory<Texture>().create(*node)) {
            channels[channel].kind = Material_channel::TEXTURE;
            channels[channel].texture = texture;
        }
    };

    color_key("color", COLOR);
    scalar_key("reflection", REFLECTION);
    scalar_key("refraction_index", REFRACTION_INDEX);
    color_key("transparency", TRANSPARENCY);
    block.get_float("texture_scale", texture_scale);
    texture_key("texture_color", COLOR);
    texture_key("texture_bumpmap", BUMPMAP);
    texture_key("texture_reflection", REFLECTION);
}

Vector3f Material::get_color(int channel, const Vector3f& direction) const
{
    if (channel < 0 || std::size_t(channel) >= channels.size())
        return COLOR_BLACK;
    const Material_channel& c = channels[std::size_t(channel)];

    const float ax = std::fabs(direction.x);
    const float ay = std::fabs(direction.y);
    const float az = std::fabs(direction.z);
    int face;
    float s;
    float t;
    float m;
    if (az > ax && az > ay) {
        m = az;
        face = direction.z > 0 ? 4 : 5;
        s = direction.x;
        t = direction.z > 0 ? -direction.y : direction.y;
    } else if (ay > ax) {
        m = ay;
        face = direction.y > 0 ? 2 : 3;
        s = direction.y > 0 ? direction.x : -direction.x;
        t = direction.z;
    } else {
        m = ax;
        face = direction.x > 0 ? 0 : 1;
        s = direction.x > 0 ? -direction.y : direction.y;
        t = direction.z;
    }

    if (c.kind != Material_channel::TEXTURE || !c.texture || m == 0)
        return c.color;
    const std::vector<Image*>& images = c.texture->images;
    if (std::size_t(face) >= images.size() || !images[std::size_t(face)])
        return c.color;
    const Image& image = *images[std::size_t(face)];
    if (image.pixels.empty())
        return c.color;
    // In double, rounded to float once; the same for a face whose side is
    // a power of two, not always for another.
    const float x = float(double(image.width) * ((s / m + 1) * 0.5) * texture_scale);
    const float y = float(double(image.height) * ((t / m + 1) * 0.5) * texture_scale);
    return sample_texel(image, c.texture->clamp, x, y);
}

Vector3f Material::get_color_uv(int channel, float u, float v, int image_index) const
{
    if (channel < 0 || std::size_t(channel) >= channels.size())
        return COLOR_BLACK;
    const Material_channel& c = channels[std::size_t(channel)];
    if (c.kind != Material_channel::TEXTURE || !c.texture)
        return c.color;
    const std::vector<Image*>& images = c.texture->images;
    if (image_index < 0 || std::size_t(image_index) >= images.size() || !images[std::size_t(image_index)])
        return c.color;
    const Image& image = *images[std::size_t(image_index)];
    if (image.pixels.empty())
        return c.color;
    const float x = float(image.width) * texture_scale * u;
    const float y = float(image.height) * texture_scale * v;
    return sample_texel(image, c.texture->clamp, x, y);
}
