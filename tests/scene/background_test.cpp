/*
 * Checks which colour a background returns for a direction and how a skybox comes by the material
 * behind that colour. Two tests parse section text and hand the node to the background factory,
 * which makes a skybox or loads a registered one again. The cube test wires image, texture and
 * material together by hand, and the last test loads a plain background directly. The factories
 * are shared, so the fixture empties them after each test.
 */
#include "scene/background.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/colors.h"
#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

const Vector3f directions[] = {
    {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-3, 2, 1}, {1, 1, 1}, {0, 0.5f, -1},
};

void expect_color(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

struct Background_test : testing::Test {
    Log_capture log;

    // Holders go before what they point to: a skybox holds a material, a material channel a
    // texture, a cube texture its images. The last test also relies on finding no leftover
    // material.
    void TearDown() override
    {
        get_factory<Background>().destroy_objects();
        get_factory<Material>().destroy_objects();
        get_factory<Texture>().destroy_objects();
        get_factory<Image>().destroy_objects();
    }

    // Runs the section protocol on the first node of `text`, as the scene's
    // "background" sections do.
    Background* section(const std::string& text)
    {
        File_input_text block;
        parse_block(block, text);
        return get_factory<Background>().create(*block.nodes.at(0));
    }
};

}  // namespace

TEST_F(Background_test, skybox_material_from_its_block)
{
    // Registered before the loop, so that "use painted" finds it and its creation message is gone
    // once the capture is renewed. No colour is set on it, hence the white expected below.
    get_factory<Material>().create("material", "painted");
    struct Case {
        const char* name;
        const char* block;
        // The material registered under this name, or none.
        const char* material;
        Vector3f color;
        const char* log;
    };
    // The last column holds only what the nested material node logs. An unknown class is reported,
    // an unknown name is silent, and both leave the skybox without a material and so black.
    const Case cases[] = {
        {"no material node", "", nullptr, COLOR_BLACK, ""},
        {"colour material",
         "    material create material sky_paint {\n        color 0.2 0.6 1.0\n    }\n", "sky_paint",
         COLOR_LIGHT_BLUE,
         "(+)   Create material\n( )     name of material: sky_paint\n(-)     \n"},
        {"used material", "    material use painted\n", "painted", COLOR_WHITE, ""},
        {"unregistered class", "    material create paint\n", nullptr, COLOR_BLACK,
         "(+)   Create paint\n<!>     Unable to create class paint in Factory::create()\n"},
        {"unknown name", "    material use nothing\n", nullptr, COLOR_BLACK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = Log_capture();
        auto* sky = dynamic_cast<Background_skybox*>(
            section(std::string("background create skybox {\n") + c.block + "}\n"));
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(sky->material, c.material ? get_factory<Material>().get(c.material) : nullptr);
        for (const Vector3f& direction : directions)
            expect_color(sky->get_color(direction), c.color);
        // The section gives no name, so the factory numbers the skybox. Earlier ones stay
        // registered until the test ends: the first case expects skybox_0, the fifth skybox_4.
        const std::string opening = "(+) Create skybox\n( )   name of skybox: skybox_" +
                                    std::to_string(get_factory<Background>().objects.size() - 1) + "\n";
        EXPECT_EQ(log.text(), opening + c.log + "(-)   \n");
    }
}

TEST_F(Background_test, loading_again_keeps_the_material_unless_the_block_names_one)
{
    auto* sky = dynamic_cast<Background_skybox*>(
        section("background create skybox sky {\n    material create material blue {\n        color 0 0 1\n"
                "    }\n}\n"));
    ASSERT_NE(sky, nullptr);
    Material* blue = get_factory<Material>().get("blue");
    ASSERT_NE(blue, nullptr);

    // The same name again: the registered skybox is loaded again.
    EXPECT_EQ(section("background create skybox sky {\n    exposure 2\n}\n"), sky);
    EXPECT_EQ(sky->material, blue);
    expect_color(sky->get_color({0, 0, -1}), COLOR_BLUE);

    // A node that yields nothing forgets the material: black from then on.
    EXPECT_EQ(section("background create skybox sky {\n    material use missing\n}\n"), sky);
    EXPECT_EQ(sky->material, nullptr);
    expect_color(sky->get_color({0, 0, -1}), COLOR_BLACK);
}

TEST_F(Background_test, skybox_looks_up_the_cube_face_of_the_direction)
{
    // Six one-pixel faces, each its own grey, in the order rt, lf, fr, bk,
    // up, dn.
    Texture* cube = get_factory<Texture>().create("texture_cube", "faces");
    ASSERT_NE(cube, nullptr);
    cube->type = Texture::TYPE_CUBE;
    cube->set_number_of_images(6);
    // The bytes run from 40 for face 0 to 240 for face 5, so the faces differ and the values fit
    // an unsigned char.
    for (int face = 0; face < 6; ++face) {
        Image* image = get_factory<Image>().create("image", "face" + std::to_string(face));
        ASSERT_NE(image, nullptr);
        image->create(1, 1, Image::FORMAT_RGB, 1);
        ASSERT_EQ(image->pixels.size(), 3u);
        image->pixels.assign(3, static_cast<unsigned char>(40 * (face + 1)));
        cube->set_image(face, image);
    }
    Material* material = get_factory<Material>().create("material", "cube_sky");
    material->channels[Material::COLOR].kind = Material_channel::TEXTURE;
    material->channels[Material::COLOR].texture = cube;

    Background_skybox sky;
    sky.material = material;
    struct Case {
        Vector3f direction;
        int face;
    };
    // The component of largest magnitude picks the face together with its sign: (0.1, 2, 0) is
    // mostly +y and reads face 2, (0.5, 0, -1) is mostly -z and reads face 5. Unit length is not
    // needed.
    const Case cases[] = {
        {{1, 0.2f, 0}, 0}, {{-1, 0, 0.5f}, 1}, {{0.1f, 2, 0}, 2},
        {{0, -2, 1}, 3},   {{0, 0, 3}, 4},     {{0.5f, 0, -1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // Bytes are scaled by 0.00392, slightly less than 1/255: byte 240 gives 0.9408, not
        // 0.9412, a difference the comparison would catch.
        const float grey = 40 * (c.face + 1) * 0.00392f;
        expect_color(sky.get_color(c.direction), {grey, grey, grey});
    }
}

TEST_F(Background_test, plain_background_is_black)
{
    Background background;
    File_input_text block;
    // A white material in the block would show in the colours or in the registry if the base class
    // acted on the node.
    parse_block(block, "material create material {\n    color 1 1 1\n}\n");
    background.load(block);
    for (const Vector3f& direction : directions)
        expect_color(background.get_color(direction), COLOR_BLACK);
    EXPECT_TRUE(get_factory<Material>().objects.empty());
}
