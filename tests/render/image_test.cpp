/*
 * Tests image code in three groups: loading float image files, sharing images by file name, and
 * changing pixel buffers in place. The float tests build files in memory: ramp() makes the
 * numbers, float_bytes() turns them into file bytes, and load_float() passes header and data to
 * the reader. The sharing tests go through the process-wide image factory, so their fixture
 * empties it before and after a test. The operation tests call create() first, since it sets the
 * layout that the later calls work on, then compare exact bytes or floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/factory.h"
#include "render/image.h"
#include "tests/render/image_fixtures.h"
#include "tests/test_support.h"

namespace {

bool load_float(Image& image, const std::string& file)
{
    // The length is passed along with the pointer because float data is full of zero bytes, which
    // would end a C string early.
    return image.load_float_from_memory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
}

// Little-endian bytes of the floats, as the float image file holds them.
std::string float_bytes(const std::vector<float>& values)
{
    std::string bytes;
    for (float value : values) {
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        // Shifting the word puts the low byte first whatever the byte order of the host: 1.0f is
        // 0x3F800000 and comes out as 00 00 80 3F.
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char(word >> shift & 0xFF);
    }
    return bytes;
}

// --- Float images --------------------------------------------------------

std::vector<float> ramp(std::size_t count)
{
    // The values run -3, -2.5, -2 and so on, passing through zero at i = 6. Multiples of a half
    // are exact in binary, so the tests can compare them with plain equality after a round trip.
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(float(i) * 0.5f - 3.0f);
    return values;
}

// A header the reader must accept, with the size it must find there. The test appends the pixel
// data itself.
struct Float_header_case {
    const char* name;
    std::string header;  // the three lines
    unsigned width, height;
};

// The size comes from the second line, and the number base follows the prefix: 0x10 is 16 and 010
// is octal 8. The first line may hold any text or none, up to 255 characters, and the third may be
// empty.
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
        // Three floats for each pixel, so the data is exactly as long as the header asks for.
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
    // 23 floats for an image that needs 18. The 5 left over must be ignored, leaving 18 x 4 = 72
    // bytes in the buffer.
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

// A complete file, header and data together, that the reader must refuse.
struct Float_failure {
    const char* name;
    std::string file;
};

// Where a case is about the header, the data mostly matches the intended size, so a short buffer
// cannot be what fails it: 4 x -2 comes with the 24 floats of a 4 x 2 image. The 256-character
// line is one past the longest that loads. In the short-data case substr(4) drops one float,
// leaving 68 of the 72 bytes needed.
const Float_failure float_failures[] = {
    {"empty file", ""},
    {"first line only", "PF\n"},
    {"two words", "PF\nthree two\n-1\n" + float_bytes(ramp(18))},
    {"one number", "PF\n3\n-1\n" + float_bytes(ramp(9))},
    {"no third line", "PF\n1 1"},
    {"first line of 256 characters", std::string(256, 'x') + "\n1 1\n\n" + float_bytes(ramp(3))},
    {"zero width", "PF\n0 5\n\n"},
    {"negative height", "PF\n4 -2\n\n" + float_bytes(ramp(24))},
    {"size past the limit", "PF\n100000 100000\n\n"},
    {"size past the long range", "PF\n99999999999999999999999 2\n\n"},
    {"data four bytes short", "PF\n3 2\n\n" + float_bytes(ramp(18)).substr(4)},
    {"no data", "PF\n1 1\n\n"},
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
        // The image before the load was 2 x 2 RGBA in floats, which differs from the default in
        // size, format, channels, depth and alpha, so a field left over from it would show here.
        expect_default_size(image);
        EXPECT_TRUE(all_zero(image));
        // The result and the image are the whole report.
        EXPECT_EQ(log.text(), "");
    }
}

TEST(Image_float, missing_file)
{
    Log_capture log;
    Image image;
    EXPECT_FALSE(image.load_float_from_file("missing.pfm"));
    expect_default_size(image);
    EXPECT_TRUE(all_zero(image));
    // The load message is logged although the file does not exist, so it marks an attempt and not
    // a success.
    EXPECT_EQ(log.text(), "(+) Load missing.pfm in Image::load_from_file()\n");
}

// --- Images shared by file name -------------------------------------------

struct Image_registry : testing::Test {
    // The factory outlives a single test. Images left in it would be found by name and returned
    // without reading the file the test has just written.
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
    // The file stores blue, green, red, so 1, 2, 3 becomes 3, 2, 1 in the buffer. The later 7, 8,
    // 9 must not appear.
    EXPECT_EQ(second->pixels, (Bytes{3, 2, 1}));
    EXPECT_EQ(images.get("brick.tga"), first);
    EXPECT_EQ(images.objects.size(), 1u);
    // Two calls but one pair of messages: the second call found the name in the factory and never
    // reached the loader.
    EXPECT_EQ(log.text(),
              "( ) name of image: brick.tga\n"
              "(+) Load brick.tga in Image::load_from_file()\n");
}

TEST_F(Image_registry, missing_file_is_registered_as_the_grid)
{
    Image* image = Image::get_from_file("nowhere.tga");
    ASSERT_NE(image, nullptr);
    // A missing file yields the 64 x 64 grid here, unlike the float loader, which leaves a zeroed
    // image. It is registered under its name, so asking again gives the same object.
    EXPECT_TRUE(is_grid(*image));
    EXPECT_EQ(images.get("nowhere.tga"), image);
    EXPECT_EQ(Image::get_from_file("nowhere.tga"), image);
}

// --- Operations ------------------------------------------------------------

struct Create_case {
    // The first line holds the arguments of create(), the second the layout expected from them.
    int format, unsigned_byte;
    int channels, bits_per_pixel, alpha_bits;
};

// The depth is channels x 8 for bytes and channels x 32 for floats. alpha_bits stays 8 for RGBA
// even when the components are 32-bit floats.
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
    // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits. The size has to be checked before
    // such a product is used, or the image could pass as an empty one.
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
    // Scaling by 255 cuts the fraction off: 127.5 gives 127 and 63.75 gives 63. The alpha bytes
    // keep what they had, 77 as set above and 0 from create().
    EXPECT_EQ(rgba.pixels, (Bytes{255, 127, 63, 77, 255, 127, 63, 0}));

    Image grey;
    grey.create(3, 1, Image::FORMAT_GREY, 1);
    grey.fill(Vector3f(0.5f, 1.0f, 1.0f));
    // A grey image takes the first component alone: 0.5 gives 127, where an average of the three
    // would give 212.
    EXPECT_EQ(grey.pixels, (Bytes{127, 127, 127}));

    // Colours outside 0..1 clamp rather than wrap.
    Image bytes;
    bytes.create(1, 1, Image::FORMAT_RGB, 1);
    bytes.fill(Vector3f(-0.5f, 2.0f, 0.999f));
    EXPECT_EQ(bytes.pixels, (Bytes{0, 255, 254}));

    Image floats;
    floats.create(1, 1, Image::FORMAT_RGBA, 0);
    // Float images store the colour as given, so -2 and 3 are not clamped as they are for bytes.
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
    // The first row and first column are white, which leaves one orange pixel in a 2 x 2 image, at
    // (1, 1). Its green is exactly 0.5 in floats, against 127 in bytes.
    const float expected[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0};
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(floats.get_float(i), expected[i]) << i;

    Image grey;
    grey.create(2, 2, Image::FORMAT_GREY, 1);
    grey.fill_grid();
    // The orange pixel is 255 here too, because its first component is full.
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
    // Each float was set to its own index, so 3 in slot 0 and 2 in slot 5 show that the rows
    // changed places while the order inside a row stayed.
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
    // Float components go into 1 - e^(-value x exposure) directly, without the byte scale: 2 at
    // exposure 0.5 gives 1 - e^-1. Alpha keeps its 5.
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
    // The conversion divides by 255, alpha included: 51 gives 0.2 and 102 gives 0.4. A full byte
    // becomes exactly 1, not the 0.9996 that apply_exposure() works with.
    EXPECT_EQ(image.get_float(0), 0.0f);
    EXPECT_FLOAT_EQ(image.get_float(1), 0.2f);
    EXPECT_EQ(image.get_float(2), 1.0f);
    EXPECT_FLOAT_EQ(image.get_float(3), 0.4f);

    // Floats never go back to bytes.
    image.set_unsigned_byte(1);
    // The request for bytes before this one changed nothing, so this call finds floats already and
    // must not divide by 255 a second time.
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
    // clear() zeroes the pixels but keeps the layout: 6 pixels of four floats are still 96 bytes.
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
    // With no width or height, the masks this checks are -1, and a depth of 0 means that channels
    // is 0 as well.
    expect_consistent(image);
}

}  // namespace
