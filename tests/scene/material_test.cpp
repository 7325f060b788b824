#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"
#include "tests/expect_near.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// A float RGB image whose pixel (x, y) holds (x, y, 100 + tag): every texel
// names itself, so a sample shows which texels it mixed.
void make_coordinate_image(Image& image, unsigned width, unsigned height, float tag = 0)
{
    image.create(width, height, Image::FORMAT_RGB, 0);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const std::size_t first = (x + std::size_t(y) * width) * 3;
            image.set_float(first, float(x));
            image.set_float(first + 1, float(y));
            image.set_float(first + 2, 100 + tag);
        }
}

// A material whose channel 0 is `texture`.
Material textured(Texture& texture, float texture_scale = 1)
{
    Material material;
    material.channels[Material::COLOR].kind = Material_channel::TEXTURE;
    material.channels[Material::COLOR].texture = &texture;
    material.channels[Material::COLOR].color = {0.25f, 0.5f, 0.75f};
    material.texture_scale = texture_scale;
    return material;
}

struct Channel_state {
    int kind;
    float value;
    Vector3f color;
};

void expect_channels(const Material& material, const std::vector<Channel_state>& expected,
                     const std::string& what)
{
    ASSERT_EQ(material.channels.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(material.channels[i].kind, expected[i].kind) << what << ", channel " << i;
        if (expected[i].kind == Material_channel::SCALAR) {
            EXPECT_EQ(material.channels[i].value, expected[i].value) << what << ", channel " << i;
        }
        if (expected[i].kind == Material_channel::COLOR) {
            EXPECT_EQ(material.channels[i].color, expected[i].color) << what << ", channel " << i;
        }
    }
}

const Vector3f white{1, 1, 1};
constexpr int NONE = Material_channel::NONE;
constexpr int TEXTURE = Material_channel::TEXTURE;
constexpr int COLOR = Material_channel::COLOR;
constexpr int SCALAR = Material_channel::SCALAR;

}  // namespace

TEST(Material, a_new_material_holds_the_defaults_and_is_made_by_its_class_name)
{
    Material material;
    expect_channels(material,
                    {{COLOR, 0, white}, {NONE, 0, {}}, {SCALAR, 0, {}}, {SCALAR, 0, {}}, {COLOR, 0, white},
                     {NONE, 0, {}}},
                    "new");
    EXPECT_EQ(material.texture_scale, 1);
    for (const Material_channel& channel : material.channels)
        EXPECT_EQ(channel.texture, nullptr);

    Material* made = get_factory<Material>().create("material");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(Material));
    get_factory<Material>().destroy_objects();
}

TEST(Material, load_reads_each_key_into_its_channel)
{
    struct Case {
        const char* text;
        std::vector<Channel_state> channels;
        float texture_scale;
    };
    const Case cases[] = {
        {"", {{COLOR, 0, white}, {NONE, 0, {}}, {SCALAR, 0, {}}, {SCALAR, 0, {}}, {COLOR, 0, white}, {NONE, 0, {}}},
         1},
        {"color 1 0.5 0\nreflection 0.5\nrefraction_index 1.33\ntransparency 0.1 0.2 0.3\ntexture_scale 4\n",
         {{COLOR, 0, {1, 0.5f, 0}},
          {NONE, 0, {}},
          {SCALAR, 0.5f, {}},
          {SCALAR, 1.33f, {}},
          {COLOR, 0, {0.1f, 0.2f, 0.3f}},
          {NONE, 0, {}}},
         4},
        // A line with too few numbers changes the components it gives.
        {"color 0.5\n",
         {{COLOR, 0, {0.5f, 1, 1}}, {NONE, 0, {}}, {SCALAR, 0, {}}, {SCALAR, 0, {}}, {COLOR, 0, white}, {NONE, 0, {}}},
         1},
    };
    for (const Case& c : cases) {
        Material material;
        File_input_text block;
        parse_block(block, c.text);
        material.load(block);
        expect_channels(material, c.channels, c.text);
        EXPECT_EQ(material.texture_scale, c.texture_scale) << c.text;
    }
}

TEST(Material, texture_sections_win_over_the_constants_of_their_channels)
{
    Log_capture log;
    Material material;
    File_input_text block;
    parse_block(block,
                "color 1 0 0\n"
                "reflection 0.5\n"
                "texture_color create texture_2d stone {\n"
                "    width 4\n"
                "}\n"
                "texture_bumpmap create texture_2d bumps {\n"
                "}\n"
                "texture_reflection use stone\n");
    material.load(block);
    Texture* stone = get_factory<Texture>().get("stone");
    Texture* bumps = get_factory<Texture>().get("bumps");
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(bumps, nullptr);
    const std::pair<int, Texture*> expected[] = {{Material::COLOR, stone},
                                                 {Material::BUMPMAP, bumps},
                                                 {Material::REFLECTION, stone}};
    for (const auto& e : expected) {
        EXPECT_EQ(material.channels[std::size_t(e.first)].kind, TEXTURE) << e.first;
        EXPECT_EQ(material.channels[std::size_t(e.first)].texture, e.second) << e.first;
    }
    get_factory<Texture>().destroy_objects();
    get_factory<Image>().destroy_objects();
}

TEST(Material, a_texture_section_that_yields_nothing_leaves_its_channel)
{
    Log_capture log;
    Material material;
    File_input_text block;
    parse_block(block,
                "reflection 0.25\n"
                "texture_color use nowhere\n"
                "texture_reflection create texture_3d\n");
    material.load(block);
    expect_channels(material,
                    {{COLOR, 0, white}, {NONE, 0, {}}, {SCALAR, 0.25f, {}}, {SCALAR, 0, {}}, {COLOR, 0, white},
                     {NONE, 0, {}}},
                    "failed sections");
    // "use" of an unknown name is silent; the unknown class is the factory's
    // line.
    EXPECT_EQ(log.text(), "(+) Create texture_3d\n<!>   Unable to create class texture_3d in Factory::create()\n");
}

TEST(Material, a_second_load_resets_channels_0_2_3_4_but_keeps_1_and_5)
{
    Texture bumps;
    Texture extra;
    Material material;
    material.channels[Material::BUMPMAP].kind = TEXTURE;
    material.channels[Material::BUMPMAP].texture = &bumps;
    material.channels[5].kind = TEXTURE;
    material.channels[5].texture = &extra;
    File_input_text first;
    parse_block(first, "color 1 0 0\nreflection 0.5\nrefraction_index 2\ntransparency 0 0 0\ntexture_scale 3\n");
    material.load(first);

    File_input_text second;
    parse_block(second, "");
    material.load(second);
    expect_channels(material,
                    {{COLOR, 0, white}, {TEXTURE, 0, {}}, {SCALAR, 0, {}}, {SCALAR, 0, {}}, {COLOR, 0, white},
                     {TEXTURE, 0, {}}},
                    "reloaded");
    EXPECT_EQ(material.channels[Material::BUMPMAP].texture, &bumps);
    EXPECT_EQ(material.channels[5].texture, &extra);
    EXPECT_EQ(material.texture_scale, 1);

    // A list of another length regains six entries.
    material.channels.resize(2);
    material.set_defaults();
    EXPECT_EQ(material.channels.size(), 6u);
    EXPECT_EQ(material.channels[5].kind, NONE);
}

TEST(Material, lookups_of_channels_without_a_texture_give_the_colour_field)
{
    Material material;
    File_input_text block;
    parse_block(block, "reflection 0.5\ncolor 0.2 0.4 0.6\n");
    material.load(block);
    const struct {
        int channel;
        Vector3f expected;
    } cases[] = {
        {Material::COLOR, {0.2f, 0.4f, 0.6f}},
        // A SCALAR channel's colour field: black in a new material.
        {Material::REFLECTION, {0, 0, 0}},
        {Material::BUMPMAP, {0, 0, 0}},
        {Material::TRANSPARENCY, {1, 1, 1}},
        // Outside the list.
        {-1, {0, 0, 0}},
        {6, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(material.get_color_uv(c.channel, 0.5f, 0.5f, 0), c.expected) << c.channel;
        EXPECT_EQ(material.get_color(c.channel, {1, 0, 0}), c.expected) << c.channel;
    }
}

TEST(Material, the_first_texel_of_a_byte_image_scales_by_0_00392)
{
    Image image;
    image.create(2, 2, Image::FORMAT_RGBA, 1);
    const unsigned char first[4] = {255, 128, 0, 77};
    std::memcpy(image.pixels.data(), first, 4);
    Texture texture;
    texture.images = {&image};
    Material material = textured(texture);
    EXPECT_EQ(material.get_color_uv(Material::COLOR, 0, 0, 0), Vector3f(255 * 0.00392f, 128 * 0.00392f, 0));
}

TEST(Material, texel_coordinates_truncate_then_repeat_or_clamp)
{
    struct Case {
        unsigned width, height;
        float x, y;
        bool clamp;
        Vector3f expected;  // x and y of the mixed texel coordinates
    };
    const float huge = 3e9f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // Whole coordinates read one texel.
        {64, 64, 32, 32, false, {32, 32, 100}},
        // -0.25 truncates to 0: texels 0 and 1 with weights 0.25 and 0.75.
        {8, 8, -0.25f, 2, false, {0.75f, 2, 100}},
        // 12 repeats to 4 on an 8-pixel row, clamps to 7.
        {8, 8, 12, 0, false, {4, 0, 100}},
        {8, 8, 12, 0, true, {7, 0, 100}},
        // Halfway between texels 2 and 3, and between rows 5 and 6.
        {8, 8, 2.5f, 5.5f, false, {2.5f, 5.5f, 100}},
        // The far texel of the last column is the first one when repeating.
        {4, 4, 3.5f, 0, false, {1.5f, 0, 100}},
        {4, 4, 3.5f, 0, true, {3, 0, 100}},
        // Negative coordinates repeat from the far side.
        {4, 4, -3, -1, false, {1, 3, 100}},
        {4, 4, -3, -1, true, {0, 0, 100}},
        // Beyond the int range: INT_MAX, whose neighbour does not overflow,
        // and INT_MIN; NaN reads as INT_MIN with weight 0.
        {4, 4, huge, 0, true, {3, 0, 100}},
        {4, 4, -huge, 0, true, {0, 0, 100}},
        {4, 4, nan, 1, false, {0, 1, 100}},
        {4, 4, nan, nan, true, {0, 0, 100}},
    };
    for (const Case& c : cases) {
        Image image;
        make_coordinate_image(image, c.width, c.height);
        const std::string what = std::to_string(c.x) + ", " + std::to_string(c.y) + (c.clamp ? " clamped" : "");
        expect_near(sample_texel(image, c.clamp, c.x, c.y), c.expected, what);
    }
}

TEST(Material, texel_sampling_never_reads_outside_the_pixels)
{
    // A grey image reads its one channel as grey.
    Image grey;
    grey.create(2, 1, Image::FORMAT_GREY, 1);
    grey.pixels = {100, 200};
    EXPECT_EQ(sample_texel(grey, false, 1, 0), Vector3f(200 * 0.00392f, 200 * 0.00392f, 200 * 0.00392f));

    // Masks that disagree with the size, as a hand-filled image may have:
    // the texels past the buffer read black, nothing is read outside it.
    Image wrong;
    make_coordinate_image(wrong, 2, 2);
    wrong.width_mask = 7;
    wrong.height_mask = 7;
    EXPECT_EQ(sample_texel(wrong, false, 5, 5), Vector3f(0, 0, 0));
    wrong.width = 3;
    EXPECT_EQ(sample_texel(wrong, false, 2, 1), Vector3f(0, 0, 0));

    Image empty;
    EXPECT_EQ(sample_texel(empty, false, 0, 0), Vector3f(0, 0, 0));
}

TEST(Material, a_texture_that_cannot_be_read_gives_the_colour_field)
{
    const Vector3f field{0.25f, 0.5f, 0.75f};
    Image image;
    make_coordinate_image(image, 4, 4);
    Image empty;

    Texture none;
    Texture one;
    one.images = {&image};
    Texture holes;
    holes.images = {nullptr, &empty};

    Material without = textured(none);
    without.channels[Material::COLOR].texture = nullptr;
    EXPECT_EQ(without.get_color_uv(Material::COLOR, 0, 0, 0), field);
    EXPECT_EQ(without.get_color(Material::COLOR, {1, 0, 0}), field);

    EXPECT_EQ(textured(none).get_color_uv(Material::COLOR, 0, 0, 0), field);
    for (int index : {-1, 1, 1000})
        EXPECT_EQ(textured(one).get_color_uv(Material::COLOR, 0, 0, index), field) << index;
    EXPECT_EQ(textured(holes).get_color_uv(Material::COLOR, 0, 0, 0), field);
    EXPECT_EQ(textured(holes).get_color_uv(Material::COLOR, 0, 0, 1), field);

    // A 2D texture has no face 1 (-x), and a zero direction no face at all.
    EXPECT_EQ(textured(one).get_color(Material::COLOR, {-1, 0, 0}), field);
    EXPECT_EQ(textured(one).get_color(Material::COLOR, {0, 0, 0}), field);
    expect_near(textured(one).get_color(Material::COLOR, {1, 0, 0}), {2, 2, 100}, "face 0");
}

TEST(Material, a_direction_picks_its_cube_face_and_face_coordinates)
{
    std::vector<Image> faces(6);
    Texture cube;
    for (int f = 0; f < 6; ++f) {
        make_coordinate_image(faces[std::size_t(f)], 4, 4, float(f));
        cube.images.push_back(&faces[std::size_t(f)]);
    }
    struct Case {
        Vector3f direction;
        bool clamp;
        Vector3f expected;  // texel x, texel y, 100 + face
    };
    const Case cases[] = {
        // Ties go to x, then to y.
        {{1, 1, 0}, false, {0, 2, 100}},
        {{1, 1, 1}, false, {0, 0, 100}},
        {{0, 1, 1}, false, {2, 0, 102}},
        {{0, 0.5f, -1}, false, {2, 3, 105}},
        {{1, 0, 0}, false, {2, 2, 100}},
        {{-1, 0, 0}, false, {2, 2, 101}},
        {{0, -1, 0}, false, {2, 2, 103}},
        {{0, 0, 1}, false, {2, 2, 104}},
        // s = 1 and t = 0.5 on face 0: x = 4, y = 3. Repeating, x 4 and 5
        // become 0 and 1; clamped, both 3.
        {{1, -1, 0.5f}, false, {0, 3, 100}},
        {{1, -1, 0.5f}, true, {3, 3, 100}},
        // s = 0.5 and t = -0.5 on face 4: x = 3, y = 1.
        {{0.5f, 0.5f, 1}, false, {3, 1, 104}},
    };
    for (const Case& c : cases) {
        cube.clamp = c.clamp;
        Material material = textured(cube);
        std::ostringstream what;
        what << c.direction << (c.clamp ? " clamped" : "");
        expect_near(material.get_color(Material::COLOR, c.direction), c.expected, what.str());
    }

    // The centre of a 64 x 64 face is the texel (32, 32).
    Image big;
    make_coordinate_image(big, 64, 64);
    Texture one;
    one.images = {&big};
    expect_near(textured(one).get_color(Material::COLOR, {1, 0, 0}), {32, 32, 100}, "64 x 64");
}

TEST(Material, the_texture_scale_multiplies_both_lookups)
{
    Image image;
    make_coordinate_image(image, 8, 8);
    Texture texture;
    texture.images = {&image};
    Material material = textured(texture, 2);
    // u = 0.75 on 8 pixels at scale 2: x = 12, repeated to 4.
    expect_near(material.get_color_uv(Material::COLOR, 0.75f, 0.25f, 0), {4, 4, 100}, "repeat");
    texture.clamp = true;
    expect_near(material.get_color_uv(Material::COLOR, 0.75f, 0.25f, 0), {7, 4, 100}, "clamp");
    // The direction (1, 0, 1/2) reaches x = 4 x 2 and y = 6 x 2 on face 0.
    expect_near(material.get_color(Material::COLOR, {1, 0, 0.5f}), {7, 7, 100}, "face");
    // u runs across the width and v across the height: on 4 x 2 pixels,
    // (0.75, 0.5) is the texel (3, 1).
    Image wide;
    make_coordinate_image(wide, 4, 2);
    Texture wide_texture;
    wide_texture.images = {&wide};
    expect_near(textured(wide_texture).get_color_uv(Material::COLOR, 0.75f, 0.5f, 0), {3, 1, 100}, "4 x 2");
    // A face coordinate is worked out in double and rounded once: on a face
    // 5 wide at scale 1.25, s = -0.68 reaches x = 1 exactly, the texel
    // itself, where float arithmetic stops at 0.99999994.
    Image odd;
    make_coordinate_image(odd, 5, 4);
    Texture odd_texture;
    odd_texture.images = {&odd};
    odd_texture.clamp = true;
    EXPECT_EQ(textured(odd_texture, 1.25f).get_color(Material::COLOR, {1, 0.68f, 0}), Vector3f(1, 2.5f, 100));
    // Texel coordinates past the int range saturate.
    material.texture_scale = 1e30f;
    expect_near(material.get_color_uv(Material::COLOR, 1, -1, 0), {7, 0, 100}, "saturated");
}
