#pragma once

#include <vector>

#include "core/vector.h"

class File_input_text;
class Image;
class Texture;

// One channel of a material: empty, a texture, a constant colour or a single
// number. The texture and the number have fields of their own, and only the
// field of the channel's kind is meaningful: a reader of a SCALAR channel
// never sees a texture pointer, and a texture is read only from a TEXTURE
// channel.
struct Material_channel {
    // Kinds.
    static constexpr int NONE = 0;
    static constexpr int TEXTURE = 1;
    static constexpr int COLOR = 2;
    static constexpr int SCALAR = 3;

    int kind = NONE;
    // A TEXTURE channel's texture; it belongs to the Texture registry.
    Texture* texture = nullptr;
    // A SCALAR channel's number.
    float value = 0;
    // A COLOR channel's colour, red, green and blue in 0..1.
    Vector3f color;
};

// A surface as six channels and a texture scale. Shaders read the channels
// by number; channel 0 of a light's material is the light's colour.
//
// Made through the Material registry as "material". The textures belong to
// the Texture registry and are never deleted here.
class Material {
public:
    // Channel numbers.
    static constexpr int COLOR = 0;
    static constexpr int BUMPMAP = 1;
    static constexpr int REFLECTION = 2;
    static constexpr int REFRACTION_INDEX = 3;
    static constexpr int TRANSPARENCY = 4;
    static constexpr int NUM_CHANNELS = 6;

    // Six empty channels (a null texture, zero, black), then the defaults.
    Material();
    virtual ~Material() = default;

    // The defaults, then "color", "reflection", "refraction_index",
    // "transparency", "texture_scale" and the texture sections
    // "texture_color", "texture_bumpmap", "texture_reflection", in that
    // order, so a texture key wins over the constant of its channel. A
    // texture section that yields no texture leaves its channel as it was.
    virtual void load(File_input_text& block);

    // Channel 0 and 4 white, channels 2 and 3 the number 0, texture scale 1.
    // Channels 1 and 5 keep what they hold; the list regains six entries
    // when it has another count.
    void set_defaults();

    // The channel's colour seen in a direction: a bilinear sample of the cube
    // face the direction points at (image number = face number, in the order
    // rt, lf, fr, bk, up, dn) for a TEXTURE channel, else the channel's
    // colour field. A channel number outside the list gives black; a zero
    // direction, a missing face image or an image without pixels gives the
    // colour field.
    Vector3f get_color(int channel, const Vector3f& direction) const;
    // The channel's colour at texture coordinates (u, v), scaled by the
    // texture scale, of image number `image` of its texture; the colour
    // field when the channel is no texture or the image cannot be read, and
    // black for a channel number outside the list.
    Vector3f get_color_uv(int channel, float u, float v, int image) const;

    std::vector<Material_channel> channels;
    // Multiplies texture coordinates in the lookups and on a plane's quad.
    float texture_scale = 1;
};

// The bilinear texel sample of an image at continuous pixel coordinates
// (x, y): coordinates truncated toward zero, then repeated with the image's
// width and height masks, or limited to the image when `clamp` is true.
// Byte components count 0.00392 per step; a one- or two-channel image reads
// its first channel as grey. A pixel outside the buffer, which only an
// image whose fields disagree can ask for, reads black; an image without
// pixels gives black. Every float-to-int step is defined: NaN and values
// beyond the int range give the saturated ints of screen_int.
Vector3f sample_texel(const Image& image, bool clamp, float x, float y);
