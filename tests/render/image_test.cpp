#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/factory.h"
#include "render/image.h"
#include "tests/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A TGA file: the 18-byte header, the image ID, then `data` as it is
// (raw pixels or run-length packets, written by the case itself).
struct Tga {
    unsigned width = 0;
    unsigned height = 0;
    unsigned type = 2;
    unsigned depth = 24;
    unsigned descriptor = 0;
    unsigned color_map_type = 0;
    std::string id;
    Bytes data;
};

std::string make_tga(const Tga& tga)
{
    std::string file;
    file += char(tga.id.size());
    file += char(tga.color_map_type);
    file += char(tga.type);
    file += std::string(9, '\x55');  // colour-map fields and origin: never read
    file += char(tga.width & 0xFF);
    file += char(tga.width >> 8);
    file += char(tga.height & 0xFF);
    file += char(tga.height >> 8);
    file += char(tga.depth);
    file += char(tga.descriptor);
    file += tga.id;
    file.append(tga.data.begin(), tga.data.end());
    return file;
}

std::string make_tga(unsigned width, unsigned height, unsigned type, const Bytes& pixels)
{
    Tga tga;
    tga.width = width;
    tga.height = height;
    tga.type = type;
    tga.data = pixels;
    return make_tga(tga);
}

bool load_tga(Image& image, const std::string& file)
{
    return image.load_from_memory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

bool load_float(Image& image, const std::string& file)
{
    return image.load_float_from_memory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

// Little-endian bytes of the floats, as the float image file holds them.
std::string float_bytes(const std::vector<float>& values)
{
    std::string bytes;
    for (float value : values) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(word >> shift & 0xFF);
    }
    return bytes;
}

Bytes pixel(const Image& image, unsigned x, unsigned y)
{
    std::size_t first = (std::size_t(x) + std::size_t(y) * image.width) * image.channels;
    return Bytes(image.pixels.begin() + std::ptrdiff_t(first),
                 image.pixels.begin() + std::ptrdiff_t(first + image.channels));
}

// The fields every image state keeps in step with its buffer.
void expect_consistent(const Image& image)
{
    int component_bits = image.unsigned_byte ? 8 : 32;
    EXPECT_EQ(image.bits_per_pixel, image.channels * component_bits);
    EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * image.channels * (component_bits / 8));
    EXPECT_EQ(image.width_mask, int(image.width) - 1);
    EXPECT_EQ(image.height_mask, int(image.height) - 1);
}

void expect_default_size(const Image& image)
{
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 64u);
    EXPECT_EQ(image.format, Image::FORMAT_RGB);
    EXPECT_EQ(image.channels, 3);
    EXPECT_EQ(image.bits_per_pixel, 24);
    EXPECT_EQ(image.alpha_bits, 0);
    EXPECT_EQ(image.unsigned_byte, 1);
    EXPECT_EQ(image.width_mask, 63);
    EXPECT_EQ(image.height_mask, 63);
    EXPECT_EQ(image.pixels.size(), 64u * 64u * 3u);
}

const Bytes white{255, 255, 255};
const Bytes orange{255, 127, 0};

bool is_grid(const Image& image)
{
    if (image.width != 64 || image.height != 64 || image.channels != 3)
        return false;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            if (pixel(image, x, y) != (x == 0 || y == 0 ? white : orange))
                return false;
    return true;
}

bool all_zero(const Image& image)
{
    for (unsigned char byte : image.pixels)
        if (byte != 0)
            return false;
    return true;
}

// --- TGA files that load -------------------------------------------------

struct Tga_case {
    const char* name;
    Tga tga;
    unsigned width, height;
    int format, channels, bits_per_pixel, alpha_bits;
    Bytes pixels;  // row 0 first, as the image holds them
};

// Rows in the files run bottom-up and pixels are blue, green, red.
const Tga_case tga_cases[] = {
    {"24-bit 2x2: rows reversed, blue and red exchanged",
     {2, 2, 2, 24, 0, 0, "", {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43}},
     2, 2, 1, 3, 24, 0,
     {33, 32, 31, 43, 42, 41, 13, 12, 11, 23, 22, 21}},
    {"32-bit with alpha 8: fourth byte stays",
     {1, 2, 2, 32, 8, 0, "", {1, 2, 3, 4, 5, 6, 7, 8}},
     1, 2, 2, 4, 32, 8,
     {7, 6, 5, 8, 3, 2, 1, 4}},
    {"32-bit with alpha 0 is still RGBA",
     {1, 1, 2, 32, 0, 0, "", {1, 2, 3, 4}},
     1, 1, 2, 4, 32, 0,
     {3, 2, 1, 4}},
    {"top-left origin bit is not consulted",
     {1, 2, 2, 32, 0x28, 0, "", {1, 2, 3, 4, 5, 6, 7, 8}},
     1, 2, 2, 4, 32, 8,
     {7, 6, 5, 8, 3, 2, 1, 4}},
    {"image ID is skipped, colour-map type 2 accepted",
     {1, 1, 2, 24, 0, 2, "hello", {1, 2, 3}},
     1, 1, 1, 3, 24, 0,
     {3, 2, 1}},
    {"run packet of 3 then raw packet of 1",
     {2, 2, 10, 24, 0, 0, "", {0x82, 1, 2, 3, 0x00, 7, 8, 9}},
     2, 2, 1, 3, 24, 0,
     {3, 2, 1, 9, 8, 7, 3, 2, 1, 3, 2, 1}},
    {"one run of 128 fills 16x8",
     {16, 8, 10, 24, 0, 0, "", {0xFF, 1, 2, 3}},
     16, 8, 1, 3, 24, 0,
     [] { Bytes all; for (int i = 0; i < 128; ++i) all.insert(all.end(), {3, 2, 1}); return all; }()},
    {"raw packet past the last pixel: surplus dropped",
     {1, 2, 10, 24, 0, 0, "", {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
     1, 2, 1, 3, 24, 0,
     {6, 5, 4, 3, 2, 1}},
    {"run packet past the last pixel: surplus dropped",
     {3, 1, 10, 24, 0, 0, "", {0x80, 1, 2, 3, 0x85, 4, 5, 6}},
     3, 1, 1, 3, 24, 0,
     {3, 2, 1, 6, 5, 4, 6, 5, 4}},
    {"32-bit run-length",
     {1, 2, 10, 32, 8, 0, "", {0x81, 1, 2, 3, 4}},
     1, 2, 2, 4, 32, 8,
     {3, 2, 1, 4, 3, 2, 1, 4}},
    {"grey keeps one channel",
     {2, 2, 3, 8, 0, 0, "", {1, 2, 3, 4}},
     2, 2, 3, 1, 8, 0,
     {3, 4, 1, 2}},
    {"grey run-length",
     {3, 1, 11, 8, 0, 0, "", {0x81, 9, 0x00, 5}},
     3, 1, 3, 1, 8, 0,
     {9, 9, 5}},
    {"16-bit 5-5-5 widened to RGB",
     // 0x7C00 red, 0x03E0 green, 0x001F blue, 0x8421 one step of each with the top bit
     {4, 1, 2, 16, 0, 0, "", {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x21, 0x84}},
     4, 1, 1, 3, 24, 0,
     {255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 8, 8}},
    {"16-bit run-length",
     {2, 1, 10, 16, 0, 0, "", {0x81, 0x10, 0x42}},
     2, 1, 1, 3, 24, 0,
     {132, 132, 132, 132, 132, 132}},
    {"0x0 uncompressed", {0, 0, 2, 24, 0, 0, "", {}}, 0, 0, 1, 3, 24, 0, {}},
    {"0x0 run-length", {0, 0, 10, 24, 0, 0, "", {}}, 0, 0, 1, 3, 24, 0, {}},
    {"width 0 with a large height", {0, 65535, 2, 24, 0, 0, "", {}}, 0, 65535, 1, 3, 24, 0, {}},
};

TEST(Image_tga, decodes_the_supported_forms)
{
    for (const auto& c : tga_cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(load_tga(image, make_tga(c.tga)));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits_per_pixel, c.bits_per_pixel);
        EXPECT_EQ(image.alpha_bits, c.alpha_bits);
        EXPECT_EQ(image.unsigned_byte, 1);
        EXPECT_EQ(image.pixels, c.pixels);
        expect_consistent(image);
    }
}

TEST(Image_tga, file_wrapper_logs_the_load_line_only)
{
    write_file("wall.tga", make_tga(2, 2, 2, {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43}));
    Log_capture log;
    Image image;
    ASSERT_TRUE(image.load_from_file("wall.tga"));
    EXPECT_EQ(image.pixels, (Bytes{33, 32, 31, 43, 42, 41, 13, 12, 11, 23, 22, 21}));
    EXPECT_EQ(image.width_mask, 1);
    EXPECT_EQ(image.height_mask, 1);
    EXPECT_EQ(log.text(), "(+) Load wall.tga in Image::load_from_file()\n");
}

// --- TGA files that fail -------------------------------------------------

enum class After { grid, blank, empty };

struct Tga_failure {
    const char* name;
    std::string file;
    After after;
    const char* log;
};

std::string with_color_map_type(unsigned color_map_type)
{
    Tga tga;
    tga.width = 2;
    tga.height = 2;
    tga.color_map_type = color_map_type;
    tga.data = Bytes(12, 1);
    return make_tga(tga);
}

std::string with(unsigned type, unsigned depth, unsigned descriptor, unsigned width, unsigned height, Bytes data)
{
    Tga tga;
    tga.width = width;
    tga.height = height;
    tga.type = type;
    tga.depth = depth;
    tga.descriptor = descriptor;
    tga.data = std::move(data);
    return make_tga(tga);
}

const char* const truncated = "(!) TGA file is truncated in Image::load_from_memory()\n";

const Tga_failure tga_failures[] = {
    {"colour-map type 1", with_color_map_type(1), After::grid,
     "(!) Colour-mapped TGA images are not supported in Image::load_from_memory()\n"},
    {"colour-mapped image type", with(1, 8, 0, 2, 2, Bytes(4, 0)), After::empty,
     "(!) TGA image type 1 is not supported in Image::load_from_memory()\n"},
    {"black-and-white run-length type", with(9, 8, 0, 2, 2, Bytes(4, 0)), After::empty,
     "(!) TGA image type 9 is not supported in Image::load_from_memory()\n"},
    {"empty file: the type reads as 0", "", After::empty,
     "(!) TGA image type 0 is not supported in Image::load_from_memory()\n"},
    {"depth 15", with(2, 15, 0, 2, 2, Bytes(8, 0)), After::grid,
     "(!) TGA pixel depth 15 is not supported for image type 2 in Image::load_from_memory()\n"},
    {"8-bit true colour", with(2, 8, 0, 2, 2, Bytes(4, 0)), After::grid,
     "(!) TGA pixel depth 8 is not supported for image type 2 in Image::load_from_memory()\n"},
    {"16-bit grey", with(3, 16, 0, 2, 2, Bytes(8, 0)), After::grid,
     "(!) TGA pixel depth 16 is not supported for image type 3 in Image::load_from_memory()\n"},
    {"three bytes 0, 0, 2: the depth reads as 0", std::string("\0\0\2", 3), After::grid,
     "(!) TGA pixel depth 0 is not supported for image type 2 in Image::load_from_memory()\n"},
    {"alpha bits 1", with(2, 24, 1, 2, 2, Bytes(12, 9)), After::blank,
     "(!) TGA alpha bits 1 are not supported in Image::load_from_memory()\n"},
    {"header cut after the depth", with(2, 24, 0, 2, 2, {}).substr(0, 17), After::grid, truncated},
    {"raw data one byte short", with(2, 24, 0, 2, 2, Bytes(11, 9)), After::grid, truncated},
    {"raw size far past the file", with(2, 32, 8, 4000, 4000, Bytes(16, 9)), After::grid, truncated},
    {"run-length with no packets", with(10, 24, 0, 2, 2, {}), After::grid, truncated},
    {"run packet without its value", with(10, 24, 0, 2, 2, {0x83, 1, 2}), After::grid, truncated},
    {"raw packet cut short", with(10, 24, 0, 2, 2, {0x03, 1, 2, 3, 4, 5, 6}), After::grid, truncated},
    {"packets end before the last pixel", with(10, 24, 0, 2, 2, {0x82, 1, 2, 3}), After::grid, truncated},
    {"run-length count past what the packets can cover",
     with(10, 24, 0, 8000, 8000, {0xFF, 1, 2, 3, 0xFF, 1, 2, 3}), After::grid, truncated},
    {"buffer past the size limit",
     with(10, 32, 8, 65535, 65535, Bytes(1 << 16, 0xFF)), After::grid,
     "(!) TGA image of 65535 x 65535 pixels is too large in Image::load_from_memory()\n"},
};

TEST(Image_tga_failure, each_failure_leaves_its_image_and_one_warning)
{
    for (const auto& c : tga_failures) {
        SCOPED_TRACE(c.name);
        Log_capture log;
        Image image;
        EXPECT_FALSE(load_tga(image, c.file));
        switch (c.after) {
        case After::grid:
            EXPECT_TRUE(is_grid(image));
            expect_default_size(image);
            break;
        case After::blank:
            expect_default_size(image);
            EXPECT_TRUE(all_zero(image));
            break;
        case After::empty:
            EXPECT_TRUE(image.pixels.empty());
            EXPECT_EQ(image.width, 0u);
            EXPECT_EQ(image.height, 0u);
            EXPECT_EQ(image.format, 0);
            EXPECT_EQ(image.channels, 0);
            break;
        }
        expect_consistent(image);
        EXPECT_EQ(log.text(), c.log);
    }
}

TEST(Image_tga_failure, grid_has_white_row_and_column_zero)
{
    Image image;
    EXPECT_FALSE(load_tga(image, with_color_map_type(1)));
    EXPECT_EQ(pixel(image, 0, 0), white);
    EXPECT_EQ(pixel(image, 63, 0), white);
    EXPECT_EQ(pixel(image, 0, 63), white);
    EXPECT_EQ(pixel(image, 5, 7), orange);
    EXPECT_EQ(pixel(image, 63, 63), orange);
}

TEST(Image_tga_failure, missing_file_gives_the_grid)
{
    Log_capture log;
    Image image;
    EXPECT_FALSE(image.load_from_file("missing.tga"));
    EXPECT_TRUE(is_grid(image));
    // A directory opens as a stream but reads nothing.
    EXPECT_FALSE(image.load_from_file("."));
    EXPECT_TRUE(is_grid(image));
    EXPECT_EQ(log.text(),
              "(+) Load missing.tga in Image::load_from_file()\n"
              "(!) Unable to open missing.tga in Image::load_from_file()\n"
              "(+) Load . in Image::load_from_file()\n"
              "(!) Unable to open . in Image::load_from_file()\n");
}

TEST(Image_tga_failure, truncated_file_does_not_spoil_the_next_load)
{
    std::string good = make_tga(1, 2, 2, {1, 2, 3, 4, 5, 6});
    write_file("cut.tga", good.substr(0, good.size() - 1));
    write_file("good.tga", good);
    Log_capture log;
    Image image;
    EXPECT_FALSE(image.load_from_file("cut.tga"));
    EXPECT_TRUE(is_grid(image));
    ASSERT_TRUE(image.load_from_file("good.tga"));
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, (Bytes{6, 5, 4, 3, 2, 1}));
    expect_consistent(image);
    EXPECT_EQ(log.text(),
              "(+) Load cut.tga in Image::load_from_file()\n"
              "(!) TGA file is truncated in Image::load_from_memory()\n"
              "(+) Load good.tga in Image::load_from_file()\n");
}

TEST(Image_tga_failure, reload_replaces_an_earlier_image)
{
    Image image;
    ASSERT_TRUE(load_tga(image, with(2, 32, 8, 3, 3, Bytes(36, 7))));
    EXPECT_FALSE(load_tga(image, with(1, 8, 0, 2, 2, Bytes(4, 0))));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.alpha_bits, 0);
    expect_consistent(image);
}

// --- Float images --------------------------------------------------------

std::vector<float> ramp(std::size_t count)
{
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(float(i) * 0.5f - 3.0f);
    return values;
}

struct Float_header_case {
    const char* name;
    std::string header;  // the three lines
    unsigned width, height;
};

const Float_header_case float_header_cases[] = {
    {"decimal", "PF\n3 2\n-1.0\n", 3, 2},
    {"hex and octal", "any\n0x10 010\nthing\n", 16, 8},
    {"blanks, sign and trailing text", "\n  +7\t1 then words\n\n", 7, 1},
    {"CRLF line ends", "PF\r\n2 3\r\n-1\r\n", 2, 3},
    {"255-character first line", std::string(255, 'x') + "\n1 1\n\n", 1, 1},
};

TEST(Image_float, header_forms)
{
    for (const auto& c : float_header_cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values = ramp(std::size_t(c.width) * c.height * 3);
        Log_capture log;
        Image image;
        ASSERT_TRUE(load_float(image, c.header + float_bytes(values)));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.format, Image::FORMAT_RGB);
        EXPECT_EQ(image.channels, 3);
        EXPECT_EQ(image.bits_per_pixel, 96);
        EXPECT_EQ(image.alpha_bits, 0);
        EXPECT_EQ(image.unsigned_byte, 0);
        expect_consistent(image);
        // Rows stay in file order.
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(image.get_float(i), values[i]) << i;
        EXPECT_EQ(log.text(), "");
    }
}

TEST(Image_float, file_wrapper_and_extra_data)
{
    std::vector<float> values = ramp(3 * 2 * 3 + 5);
    write_file("sky.pfm", "PF\n3 2\n-1.0\n" + float_bytes(values));
    Log_capture log;
    Image image;
    ASSERT_TRUE(image.load_float_from_file("sky.pfm"));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels.size(), 72u);
    EXPECT_EQ(image.get_float(0), values[0]);
    EXPECT_EQ(image.get_float(17), values[17]);
    EXPECT_EQ(log.text(), "(+) Load sky.pfm in Image::load_from_file()\n");
}

struct Float_failure {
    const char* name;
    std::string file;
    const char* log;
};

const char* const unreadable = "(!) Float image header is unreadable in Image::load_float_from_memory()\n";

const Float_failure float_failures[] = {
    {"empty file", "", unreadable},
    {"first line only", "PF\n", unreadable},
    {"two words", "PF\nthree two\n-1\n" + float_bytes(ramp(18)), unreadable},
    {"one number", "PF\n3\n-1\n" + float_bytes(ramp(9)), unreadable},
    {"no third line", "PF\n1 1", unreadable},
    {"first line of 256 characters", std::string(256, 'x') + "\n1 1\n\n" + float_bytes(ramp(3)), unreadable},
    {"zero width", "PF\n0 5\n\n", "(!) Float image size 0 x 5 is not valid in Image::load_float_from_memory()\n"},
    {"negative height", "PF\n4 -2\n\n" + float_bytes(ramp(24)),
     "(!) Float image size 4 x -2 is not valid in Image::load_float_from_memory()\n"},
    {"size past the limit", "PF\n100000 100000\n\n",
     "(!) Float image of 100000 x 100000 pixels is too large in Image::load_float_from_memory()\n"},
    {"size past the long range", "PF\n99999999999999999999999 2\n\n",
     "(!) Float image of 9223372036854775807 x 2 pixels is too large in Image::load_float_from_memory()\n"},
    {"data four bytes short", "PF\n3 2\n\n" + float_bytes(ramp(18)).substr(4),
     "(!) Float image data is too short for 3 x 2 pixels in Image::load_float_from_memory()\n"},
    {"no data", "PF\n1 1\n\n",
     "(!) Float image data is too short for 1 x 1 pixels in Image::load_float_from_memory()\n"},
};

TEST(Image_float, failures_leave_the_zeroed_default_image)
{
    for (const auto& c : float_failures) {
        SCOPED_TRACE(c.name);
        Log_capture log;
        Image image;
        // Something to replace: a failure must not keep the earlier pixels.
        image.create(2, 2, Image::FORMAT_RGBA, 0);
        image.fill(Vector3f(1, 1, 1));
        EXPECT_FALSE(load_float(image, c.file));
        expect_default_size(image);
        EXPECT_TRUE(all_zero(image));
        EXPECT_EQ(log.text(), c.log);
    }
}

TEST(Image_float, missing_file)
{
    Log_capture log;
    Image image;
    EXPECT_FALSE(image.load_float_from_file("missing.pfm"));
    expect_default_size(image);
    EXPECT_TRUE(all_zero(image));
    EXPECT_EQ(log.text(),
              "(+) Load missing.pfm in Image::load_from_file()\n"
              "(!) Unable to open missing.pfm in Image::load_float_from_file()\n");
}

// --- Images shared by file name -------------------------------------------

struct Image_registry : testing::Test {
    Factory<Image>& images = get_factory<Image>();
    Image_registry() { images.destroy_objects(); }
    ~Image_registry() override { images.destroy_objects(); }
};

TEST_F(Image_registry, same_name_same_image_read_once)
{
    write_file("brick.tga", make_tga(1, 1, 2, {1, 2, 3}));
    Log_capture log;
    Image* first = Image::get_from_file("brick.tga");
    ASSERT_NE(first, nullptr);
    // A changed file is not read again.
    write_file("brick.tga", make_tga(1, 1, 2, {7, 8, 9}));
    Image* second = Image::get_from_file("brick.tga");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->pixels, (Bytes{3, 2, 1}));
    EXPECT_EQ(images.get("brick.tga"), first);
    EXPECT_EQ(images.objects.size(), 1u);
    EXPECT_EQ(log.text(),
              "( ) name of image: brick.tga\n"
              "(+) Load brick.tga in Image::load_from_file()\n");
}

TEST_F(Image_registry, missing_file_is_registered_as_the_grid)
{
    Image* image = Image::get_from_file("nowhere.tga");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(is_grid(*image));
    EXPECT_EQ(images.get("nowhere.tga"), image);
    EXPECT_EQ(Image::get_from_file("nowhere.tga"), image);
}

// --- Operations ------------------------------------------------------------

struct Create_case {
    int format, unsigned_byte;
    int channels, bits_per_pixel, alpha_bits;
};

const Create_case create_cases[] = {
    {1, 1, 3, 24, 0}, {2, 1, 4, 32, 8}, {3, 1, 1, 8, 0},
    {1, 0, 3, 96, 0}, {2, 0, 4, 128, 8}, {3, 0, 1, 32, 0},
};

TEST(Image_operations, create_sets_the_layout)
{
    for (const auto& c : create_cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " bytes " << c.unsigned_byte);
        Image image;
        image.create(5, 3, c.format, c.unsigned_byte);
        EXPECT_EQ(image.width, 5u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.unsigned_byte, c.unsigned_byte);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits_per_pixel, c.bits_per_pixel);
        EXPECT_EQ(image.alpha_bits, c.alpha_bits);
        EXPECT_EQ(image.buffer_size(), image.pixels.size());
        EXPECT_TRUE(all_zero(image));
        expect_consistent(image);
    }
}

TEST(Image_operations, create_refuses_unknown_formats_and_huge_sizes)
{
    Log_capture log;
    Image image;
    image.create(4, 4, 7, 1);
    EXPECT_EQ(image.format, 0);
    EXPECT_TRUE(image.pixels.empty());
    image.create(65536, 65536, Image::FORMAT_RGBA, 0);
    EXPECT_EQ(image.format, 0);
    EXPECT_TRUE(image.pixels.empty());
    expect_consistent(image);
    EXPECT_EQ(log.text(),
              "(!) Image format 7 is not supported in Image::create()\n"
              "(!) Image of 65536 x 65536 pixels is too large in Image::create()\n");
}

TEST(Image_operations, fill_writes_only_the_colour_channels)
{
    Image rgba;
    rgba.create(2, 1, Image::FORMAT_RGBA, 1);
    rgba.pixels[3] = 77;
    rgba.fill(Vector3f(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(rgba.pixels, (Bytes{255, 127, 63, 77, 255, 127, 63, 0}));

    Image grey;
    grey.create(3, 1, Image::FORMAT_GREY, 1);
    grey.fill(Vector3f(0.5f, 1.0f, 1.0f));
    EXPECT_EQ(grey.pixels, (Bytes{127, 127, 127}));

    // Colours outside 0..1 clamp rather than wrap.
    Image bytes;
    bytes.create(1, 1, Image::FORMAT_RGB, 1);
    bytes.fill(Vector3f(-0.5f, 2.0f, 0.999f));
    EXPECT_EQ(bytes.pixels, (Bytes{0, 255, 254}));

    Image floats;
    floats.create(1, 1, Image::FORMAT_RGBA, 0);
    floats.fill(Vector3f(0.25f, -2.0f, 3.0f));
    EXPECT_EQ(floats.get_float(0), 0.25f);
    EXPECT_EQ(floats.get_float(1), -2.0f);
    EXPECT_EQ(floats.get_float(2), 3.0f);
    EXPECT_EQ(floats.get_float(3), 0.0f);
}

TEST(Image_operations, fill_grid_at_any_size)
{
    Image one;
    one.create(1, 1, Image::FORMAT_RGB, 1);
    one.fill_grid();
    EXPECT_EQ(one.pixels, white);

    Image floats;
    floats.create(2, 2, Image::FORMAT_RGB, 0);
    floats.fill_grid();
    const float expected[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(floats.get_float(i), expected[i]) << i;

    Image grey;
    grey.create(2, 2, Image::FORMAT_GREY, 1);
    grey.fill_grid();
    EXPECT_EQ(grey.pixels, (Bytes{255, 255, 255, 255}));

    Image empty;
    empty.fill_grid();
    EXPECT_TRUE(empty.pixels.empty());
}

TEST(Image_operations, flip_vertical_keeps_a_middle_row)
{
    Image image;
    image.create(2, 3, Image::FORMAT_GREY, 1);
    image.pixels = {1, 2, 3, 4, 5, 6};
    image.flip_vertical();
    EXPECT_EQ(image.pixels, (Bytes{5, 6, 3, 4, 1, 2}));

    Image row;
    row.create(3, 1, Image::FORMAT_GREY, 1);
    row.pixels = {1, 2, 3};
    row.flip_vertical();
    EXPECT_EQ(row.pixels, (Bytes{1, 2, 3}));

    // Float rows are whole rows of floats.
    Image floats;
    floats.create(1, 2, Image::FORMAT_RGB, 0);
    for (std::size_t i = 0; i < 6; ++i)
        floats.set_float(i, float(i));
    floats.flip_vertical();
    EXPECT_EQ(floats.get_float(0), 3.0f);
    EXPECT_EQ(floats.get_float(5), 2.0f);
}

TEST(Image_operations, apply_exposure)
{
    Image rgba;
    rgba.create(1, 1, Image::FORMAT_RGBA, 1);
    rgba.pixels = {255, 144, 0, 200};
    rgba.apply_exposure(1.0f);
    // 1 - e^-(255 x 0.00392) = 0.6319...; 144 gives 109.99, where a byte read
    // as 144 / 255 would give 110.
    EXPECT_EQ(rgba.pixels, (Bytes{161, 109, 0, 200}));

    Image strong;
    strong.create(1, 1, Image::FORMAT_RGB, 1);
    strong.pixels = {255, 255, 255};
    strong.apply_exposure(1000.0f);
    EXPECT_EQ(strong.pixels, (Bytes{255, 255, 255}));
    // A negative exposure darkens to 0 instead of wrapping.
    strong.apply_exposure(-5.0f);
    EXPECT_EQ(strong.pixels, (Bytes{0, 0, 0}));

    Image grey;
    grey.create(2, 1, Image::FORMAT_GREY, 1);
    grey.pixels = {255, 0};
    grey.apply_exposure(1.0f);
    EXPECT_EQ(grey.pixels, (Bytes{161, 0}));

    Image floats;
    floats.create(1, 1, Image::FORMAT_RGBA, 0);
    floats.fill(Vector3f(1.0f, 0.0f, 2.0f));
    floats.set_float(3, 5.0f);
    floats.apply_exposure(0.5f);
    EXPECT_FLOAT_EQ(floats.get_float(0), 1.0f - std::exp(-0.5f));
    EXPECT_FLOAT_EQ(floats.get_float(1), 0.0f);
    EXPECT_FLOAT_EQ(floats.get_float(2), 1.0f - std::exp(-1.0f));
    EXPECT_EQ(floats.get_float(3), 5.0f);
}

TEST(Image_operations, set_unsigned_byte_only_converts_bytes_to_floats)
{
    Image image;
    image.create(2, 1, Image::FORMAT_RGBA, 1);
    image.pixels = {0, 51, 255, 102, 1, 2, 3, 4};
    image.set_unsigned_byte(1);
    EXPECT_EQ(image.unsigned_byte, 1);
    EXPECT_EQ(image.pixels.size(), 8u);

    image.set_unsigned_byte(0);
    EXPECT_EQ(image.unsigned_byte, 0);
    EXPECT_EQ(image.bits_per_pixel, 128);
    expect_consistent(image);
    EXPECT_EQ(image.get_float(0), 0.0f);
    EXPECT_FLOAT_EQ(image.get_float(1), 0.2f);
    EXPECT_EQ(image.get_float(2), 1.0f);
    EXPECT_FLOAT_EQ(image.get_float(3), 0.4f);

    // Floats never go back to bytes.
    image.set_unsigned_byte(1);
    image.set_unsigned_byte(0);
    EXPECT_EQ(image.unsigned_byte, 0);
    EXPECT_EQ(image.get_float(2), 1.0f);
    expect_consistent(image);
}

TEST(Image_operations, release_and_clear)
{
    Image image;
    image.create(3, 2, Image::FORMAT_RGBA, 0);
    image.fill(Vector3f(1, 1, 1));
    image.clear();
    EXPECT_EQ(image.pixels.size(), 3u * 2u * 16u);
    EXPECT_TRUE(all_zero(image));

    image.release();
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.width, 0u);
    EXPECT_EQ(image.height, 0u);
    EXPECT_EQ(image.format, 0);
    EXPECT_EQ(image.bits_per_pixel, 0);
    EXPECT_EQ(image.alpha_bits, 0);
    EXPECT_EQ(image.unsigned_byte, 1);
    expect_consistent(image);
}

}  // namespace
