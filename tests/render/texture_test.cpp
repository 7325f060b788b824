/*
 * Checks how Texture gets its images: from config keys, from a single file name, or set by hand.
 * Small image files are written by helpers, and the tests then compare the image pointers, the
 * pixels and the exact log text. Images and textures live in global registries keyed by name,
 * which is how two textures come to share one image; the fixture empties both registries around
 * each test, since leftovers would change automatic names and log lines. Log capture usually
 * starts after the setup, so only the call under test is compared.
 */
#include "render/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/image.h"
#include "tests/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// An uncompressed true-colour TGA of one row, its pixels given as the file
// holds them: blue, green, red.
std::string make_tga_row(const Bytes& bgr)
{
    // The header is 18 bytes, and those not set below stay 0: no id text, no colour map and no
    // offset.
    std::string file(18, '\0');
    // Image type 2 is uncompressed true colour.
    file[2] = 2;
    // Three bytes per pixel, so a six-byte row has width 2. Only the low byte of the two-byte
    // width is written, which limits the row to 255 pixels.
    file[12] = char(bgr.size() / 3);
    file[14] = 1;
    // Bits per pixel: one byte each for blue, green and red.
    file[16] = 24;
    file.append(bgr.begin(), bgr.end());
    return file;
}

// A float image file of one pixel whose three components are `value`.
std::string make_float_pixel(float value)
{
    // "PF" marks three components per pixel, and the negative scale says that the floats are
    // stored low byte first.
    std::string file = "PF\n1 1\n-1.0\n";
    std::uint32_t word;
    // Copies the bits of the float unchanged; a cast would convert the number instead.
    std::memcpy(&word, &value, sizeof word);
    for (int component = 0; component < 3; ++component) {
        // Writes the low byte first whatever the byte order of the machine, to match the sign of
        // the scale. One pixel takes 12 bytes.
        for (int shift = 0; shift < 32; shift += 8)
            file += char(word >> shift & 0xFF);
    }
    return file;
}

Bytes pixel(const Image& image, unsigned x, unsigned y)
{
    // Rows are stored one after another: pixel (5, 7) of an image 64 wide with three channels
    // starts at (5 + 7 * 64) * 3 = 1359. The image must hold bytes, have at least three channels
    // and contain the pixel.
    const auto first = image.pixels.begin() + std::ptrdiff_t((x + y * image.width) * image.channels);
    return Bytes(first, first + 3);
}

// With orange, the two colours expected in the generated grid image, which also takes the place of
// a file that cannot be read.
const Bytes white{255, 255, 255};
const Bytes orange{255, 127, 0};

// Empty Texture and Image registries before and after each test.
struct Texture_registry : testing::Test {
    // References to the global registries, so entries made by Texture::load() or
    // create_from_file() are visible here.
    Factory<Texture>& textures = get_factory<Texture>();
    Factory<Image>& images = get_factory<Image>();
    Texture_registry() { clean(); }
    ~Texture_registry() override { clean(); }
    void clean()
    {
        // Textures hold plain pointers to images, so they go first and no registered texture is
        // left pointing at a destroyed image.
        textures.destroy_objects();
        images.destroy_objects();
    }
};

using Texture_load = Texture_registry;
using Texture_create_from_file = Texture_registry;

}  // namespace

TEST(Texture_class, both_names_make_a_plain_texture_that_uploads_nothing)
{
    for (const char* name : {"texture_2d", "texture_cube"}) {
        SCOPED_TRACE(name);
        Log_capture log;
        // create_class() only makes the object and leaves its ownership to the caller; the
        // unique_ptr deletes it at the end of each pass.
        std::unique_ptr<Texture> texture(get_factory<Texture>().create_class(name));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(typeid(*texture), typeid(Texture));
        EXPECT_TRUE(texture->images.empty());
        EXPECT_EQ(texture->file_name, "");
        EXPECT_EQ(texture->data_type, 0);
        // The class name "texture_cube" does not make a cube map; the type changes only when
        // load() finds the cube keys.
        EXPECT_EQ(texture->type, Texture::TYPE_2D);
        EXPECT_FALSE(texture->nearest);
        EXPECT_FALSE(texture->clamp);
        // The base class has nothing to upload to: it returns false, leaves the handle at 0 and
        // logs nothing.
        EXPECT_FALSE(texture->upload());
        EXPECT_EQ(texture->handle, 0u);
        EXPECT_EQ(log.text(), "");
    }
}

TEST_F(Texture_load, file_gives_a_2d_texture_and_the_cube_keys_are_not_read)
{
    // Two pixels in file order blue, green, red. They must come out as red, green, blue: 3, 2, 1
    // is read as 1, 2, 3.
    write_file("wall.tga", make_tga_row({3, 2, 1, 6, 5, 4}));
    // "file" wins over "file_rt" even when it comes later. sky.pfm is never written, and the
    // single registered image shows that it is not asked for either.
    auto config = parse_config("clamp true\nfile_rt sky.pfm\nfile wall.tga\n");
    Log_capture log;
    Texture texture;
    texture.load(*config);
    ASSERT_EQ(texture.images.size(), 1u);
    EXPECT_EQ(texture.images[0], images.get("wall.tga"));
    EXPECT_EQ(texture.images[0]->pixels, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(texture.type, Texture::TYPE_2D);
    EXPECT_TRUE(texture.clamp);
    EXPECT_EQ(images.objects.size(), 1u);
    EXPECT_EQ(log.text(),
              "( ) name of image: wall.tga\n"
              "(+) Load wall.tga in Image::load_from_file()\n");
}

TEST_F(Texture_load, cube_faces_follow_their_keys_in_the_order_rt_lf_fr_bk_up_dn)
{
    const char* const names[] = {"rt.pfm", "lf.pfm", "fr.pfm", "bk.pfm", "up.pfm", "dn.pfm"};
    // Each face gets its own value, 0.5 for the first up to 5.5 for the last, so two swapped faces
    // cannot go unnoticed.
    for (int face = 0; face < Texture::CUBE_FACES; ++face)
        write_file(names[face], make_float_pixel(float(face) + 0.5f));
    // The lines come in another order than the faces.
    auto config = parse_config("file_dn dn.pfm\nfile_up up.pfm\nfile_rt rt.pfm\n"
                               "file_bk bk.pfm\nfile_lf lf.pfm\nfile_fr fr.pfm\n");
    Log_capture log;
    Texture texture;
    texture.load(*config);
    EXPECT_EQ(texture.type, Texture::TYPE_CUBE);
    ASSERT_EQ(texture.images.size(), 6u);
    std::string expected_log;
    for (int face = 0; face < Texture::CUBE_FACES; ++face) {
        SCOPED_TRACE(names[face]);
        // The key is derived from the file name: the first two letters of "rt.pfm" give "file_rt".
        // This ties the order of face_keys to the order of `names`.
        EXPECT_EQ(std::string(Texture::face_keys[face]), std::string("file_") + std::string(names[face], 2));
        const Image* image = texture.images[std::size_t(face)];
        ASSERT_EQ(image, images.get(names[face]));
        EXPECT_EQ(image->unsigned_byte, 0);
        EXPECT_EQ(image->get_float(0), float(face) + 0.5f);
        // The expected log grows in face order, so the files must also be read in that order and
        // not in the order of the config lines.
        expected_log += std::string("( ) name of image: ") + names[face] + "\n";
        expected_log += std::string("(+) Load ") + names[face] + " in Image::load_from_file()\n";
    }
    EXPECT_EQ(log.text(), expected_log);
}

TEST_F(Texture_load, a_face_without_its_key_takes_the_file_of_the_face_before)
{
    write_file("side.pfm", make_float_pixel(1));
    write_file("top.pfm", make_float_pixel(2));
    // In the order rt, lf, fr, bk, up, dn the first key covers four faces and "file_up" covers the
    // last two.
    auto config = parse_config("file_rt side.pfm\nfile_up top.pfm\n");
    Log_capture log;
    Texture texture;
    texture.load(*config);
    Image* side = images.get("side.pfm");
    Image* top = images.get("top.pfm");
    ASSERT_NE(side, nullptr);
    ASSERT_NE(top, nullptr);
    // Repeated faces share one Image, so six entries point at only two objects.
    EXPECT_EQ(texture.images, (std::vector<Image*>{side, side, side, side, top, top}));
    EXPECT_EQ(images.objects.size(), 2u);
    // Each face reads its file again, also when the image is registered.
    EXPECT_EQ(log.text(),
              "( ) name of image: side.pfm\n"
              "(+) Load side.pfm in Image::load_from_file()\n"
              "( ) side.pfm already exists in Factory::create()\n"
              "(+) Load side.pfm in Image::load_from_file()\n"
              "( ) side.pfm already exists in Factory::create()\n"
              "(+) Load side.pfm in Image::load_from_file()\n"
              "( ) side.pfm already exists in Factory::create()\n"
              "(+) Load side.pfm in Image::load_from_file()\n"
              "( ) name of image: top.pfm\n"
              "(+) Load top.pfm in Image::load_from_file()\n"
              "( ) top.pfm already exists in Factory::create()\n"
              "(+) Load top.pfm in Image::load_from_file()\n");
}

// A config text and the size of the grid image it must lead to.
struct Grid_case {
    const char* config;
    unsigned width, height;
};

// Each side is judged on its own: in the last row the width 4 is kept while the height of -1
// becomes 64.
const Grid_case grid_cases[] = {
    {"width 16\nheight 8\n", 16, 8},
    {"", 64, 64},
    {"width 1\nheight 1\n", 1, 1},
    // Face keys without "file_rt" are no cube map.
    {"file_lf lf.pfm\nfile_dn dn.pfm\n", 64, 64},
    // A side below 1 is the default one, without a word.
    {"width 0\nheight -3\n", 64, 64},
    {"width 4\nheight -1\n", 4, 64},
};

TEST_F(Texture_load, without_file_keys_a_grid_image_under_an_automatic_name)
{
    for (const auto& c : grid_cases) {
        SCOPED_TRACE(c.config);
        // The automatic name depends on how many images are registered. Without this the grid of
        // the previous case would still count and the name would not be image_3.
        clean();
        // Three images registered before: the grid is the fourth.
        for (const char* name : {"a", "b", "c"})
            images.objects[name] = new Image();
        auto config = parse_config(c.config);
        Log_capture log;
        Texture texture;
        texture.load(*config);
        ASSERT_EQ(texture.images.size(), 1u);
        const Image* image = texture.images[0];
        ASSERT_EQ(image, images.get("image_3"));
        EXPECT_EQ(texture.type, Texture::TYPE_2D);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->format, Image::FORMAT_RGB);
        EXPECT_EQ(image->unsigned_byte, 1);
        // Three bytes per pixel with no padding: 16 by 8 gives 384.
        EXPECT_EQ(image->pixels.size(), std::size_t(c.width) * c.height * 3);
        EXPECT_EQ(pixel(*image, 0, 0), white);
        EXPECT_EQ(pixel(*image, c.width - 1, 0), white);
        EXPECT_EQ(pixel(*image, 0, c.height - 1), white);
        // In a 1 by 1 image the far corner is also pixel (0, 0), which has to be white, so orange
        // is expected only where both sides are larger than 1.
        if (c.width > 1 && c.height > 1) {
            EXPECT_EQ(pixel(*image, c.width - 1, c.height - 1), orange);
        }
        EXPECT_EQ(log.text(), "( ) name of image: image_3\n");
    }
}

TEST_F(Texture_load, textures_of_one_file_share_its_image_and_each_load_reads_it)
{
    write_file("wall.tga", make_tga_row({3, 2, 1}));
    auto config = parse_config("file wall.tga\n");
    Texture first;
    first.load(*config);
    // The file changes between the two loads, so the pixels tell whether the second load really
    // read it again.
    write_file("wall.tga", make_tga_row({9, 8, 7}));
    Log_capture log;
    Texture second;
    second.load(*config);
    ASSERT_EQ(second.images.size(), 1u);
    EXPECT_EQ(second.images, first.images);
    // The second load refills the shared Image in place, so the first texture also sees the new
    // pixels, 7, 8, 9.
    EXPECT_EQ(first.images[0]->pixels, (Bytes{7, 8, 9}));
    EXPECT_EQ(log.text(),
              "( ) wall.tga already exists in Factory::create()\n"
              "(+) Load wall.tga in Image::load_from_file()\n");
}

TEST_F(Texture_load, a_cube_map_loaded_again_from_one_file_keeps_its_type)
{
    write_file("sky.pfm", make_float_pixel(1));
    write_file("wall.tga", make_tga_row({3, 2, 1}));
    Texture texture;
    texture.load(*parse_config("file_rt sky.pfm\n"));
    texture.load(*parse_config("file wall.tga\n"));
    // Loading from "file" replaces the image list but does not set the type back, so the texture
    // stays a cube map with a single image.
    EXPECT_EQ(texture.type, Texture::TYPE_CUBE);
    EXPECT_EQ(texture.images, (std::vector<Image*>{images.get("wall.tga")}));
    // The images of the earlier load stay registered.
    EXPECT_NE(images.get("sky.pfm"), nullptr);
}

TEST_F(Texture_load, an_unreadable_file_leaves_the_readers_fallback)
{
    // No such file is written. The log is the same as for a readable file, so the pixels are what
    // shows the fallback.
    auto config = parse_config("file missing.tga\n");
    Log_capture log;
    Texture texture;
    texture.load(*config);
    ASSERT_EQ(texture.images.size(), 1u);
    const Image* image = texture.images[0];
    ASSERT_EQ(image, images.get("missing.tga"));
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(pixel(*image, 0, 0), white);
    EXPECT_EQ(pixel(*image, 5, 7), orange);
    EXPECT_EQ(log.text(),
              "( ) name of image: missing.tga\n"
              "(+) Load missing.tga in Image::load_from_file()\n");
}

TEST(Texture_images, set_image_forms_and_their_warnings)
{
    Image a, b;
    Texture texture;
    Log_capture log;
    texture.set_number_of_images(6);
    // Setting the count fills the list with null entries, to be assigned by index afterwards.
    EXPECT_EQ(texture.images, std::vector<Image*>(6, nullptr));
    texture.set_image(5, &a);
    texture.set_image(0, &b);
    // Outside the list on either side: nothing changes.
    texture.set_image(6, &b);
    texture.set_image(-1, &b);
    // Index 5 is the last valid one for six entries; 6 and -1 are refused with a warning and leave
    // the list as it was.
    EXPECT_EQ(texture.images, (std::vector<Image*>{&b, nullptr, nullptr, nullptr, nullptr, &a}));
    // Without an index the whole list is replaced by this one image, whatever its length was.
    texture.set_image(&a);
    EXPECT_EQ(texture.images, (std::vector<Image*>{&a}));
    texture.clear_images();
    EXPECT_TRUE(texture.images.empty());
    // The indexed form never makes the list longer, so on an empty list even index 0 is refused.
    texture.set_image(0, &a);
    EXPECT_TRUE(texture.images.empty());
    // Zero is a legal count and gives no warning, unlike the negative one below.
    texture.set_number_of_images(0);
    EXPECT_TRUE(texture.images.empty());
    // A count no texture needs does not allocate: the list stays empty.
    texture.set_image(&a);
    // The list holds one image before each of the two illegal counts, so the check shows that a
    // refused count also empties it.
    texture.set_number_of_images(-2);
    EXPECT_TRUE(texture.images.empty());
    texture.set_image(&a);
    texture.set_number_of_images(1 << 30);
    EXPECT_TRUE(texture.images.empty());
    EXPECT_EQ(log.text(),
              "(!) Illegal argument to Texture::set_image(): 6\n"
              "(!) Illegal argument to Texture::set_image(): -1\n"
              "(!) Illegal argument to Texture::set_image(): 0\n"
              "(!) Illegal argument to Texture::set_number_of_images(): -2\n"
              "(!) Illegal argument to Texture::set_number_of_images(): 1073741824\n");
}

TEST(Texture_images, a_change_of_the_list_lets_a_failed_upload_try_again)
{
    Image image;
    // One way of changing the list, and whether it must reset the failure flag. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Change_case {
        const char* name;
        void (*change)(Texture&, Image*);
        bool cleared;
    };
    const Change_case cases[] = {
        {"set_image at an index", [](Texture& t, Image* i) { t.set_image(0, i); }, true},
        {"set_image", [](Texture& t, Image* i) { t.set_image(i); }, true},
        {"clear_images", [](Texture& t, Image*) { t.clear_images(); }, true},
        {"set_number_of_images", [](Texture& t, Image*) { t.set_number_of_images(6); }, true},
        {"set_image outside the list", [](Texture& t, Image* i) { t.set_image(6, i); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Texture texture;
        // Six entries make index 0 valid and index 6 the first one outside.
        texture.set_number_of_images(6);
        // Set by hand in place of a real failed upload.
        texture.upload_failed = true;
        c.change(texture, &image);
        // A refused call changes nothing in the list, so there is no reason to try again and the
        // flag stays set.
        EXPECT_EQ(texture.upload_failed, !c.cleared);
    }
}

TEST_F(Texture_create_from_file, one_texture_per_file_name_through_the_registries)
{
    Log_capture log;
    // The file does not exist, yet both a texture and an image are registered under its name, and
    // the image holds the grid.
    Texture* texture = Texture::create_from_file("missing.tga");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(textures.get("missing.tga"), texture);
    EXPECT_EQ(typeid(*texture), typeid(Texture));
    Image* image = images.get("missing.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(texture->images, (std::vector<Image*>{image}));
    EXPECT_EQ(pixel(*image, 0, 0), white);
    EXPECT_EQ(pixel(*image, 5, 7), orange);
    // Not loaded: the flags keep their construction values.
    EXPECT_EQ(texture->type, Texture::TYPE_2D);
    EXPECT_FALSE(texture->clamp);

    // The second call finds both: the image is not read again.
    texture->images.clear();
    EXPECT_EQ(Texture::create_from_file("missing.tga"), texture);
    // The emptied list is filled again from the registered image. Unlike load(), this path does
    // not read the file a second time: the log has one "Load" line for two calls.
    EXPECT_EQ(texture->images, (std::vector<Image*>{image}));
    EXPECT_EQ(textures.objects.size(), 1u);
    EXPECT_EQ(images.objects.size(), 1u);
    EXPECT_EQ(log.text(),
              "( ) name of texture_2d: missing.tga\n"
              "( ) name of image: missing.tga\n"
              "(+) Load missing.tga in Image::load_from_file()\n"
              "( ) missing.tga already exists in Factory::create()\n");
}

TEST_F(Texture_create_from_file, a_texture_registered_under_the_name_gets_the_files_image)
{
    write_file("wall.tga", make_tga_row({3, 2, 1}));
    // Entered straight into the registry, so clean() destroys it; the test must not delete it.
    Image* other = new Image();
    images.objects["other"] = other;
    // A texture is already registered under the file name, made under another class name and with
    // six image slots.
    Texture* made = textures.create("texture_cube", "wall.tga");
    ASSERT_NE(made, nullptr);
    made->set_number_of_images(6);
    made->set_image(0, other);
    Log_capture log;
    EXPECT_EQ(Texture::create_from_file("wall.tga"), made);
    // The existing texture is returned, but its six slots, `other` included, give way to the
    // single image of the file.
    EXPECT_EQ(made->images, (std::vector<Image*>{images.get("wall.tga")}));
    EXPECT_EQ(made->images[0]->pixels, (Bytes{1, 2, 3}));
    EXPECT_EQ(log.text(),
              "( ) wall.tga already exists in Factory::create()\n"
              "( ) name of image: wall.tga\n"
              "(+) Load wall.tga in Image::load_from_file()\n");
}
