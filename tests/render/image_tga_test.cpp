#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "render/image.h"
#include "tests/render/image_fixtures.h"
#include "tests/test_support.h"

namespace {

bool load_tga(Image& image, const std::string& file)
{
    return image.load_from_memory(reinterpret_cast<const unsigned char*>(file.data()), file.size());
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
    {"width 0 with a large height, run-length", {0, 65535, 10, 24, 0, 0, "", {}}, 0, 65535, 1, 3, 24, 0, {}},
    {"width 0, grey run-length", {0, 6148, 11, 8, 0, 0, "", {}}, 0, 6148, 3, 1, 8, 0, {}},
    {"height 0 with a large width, run-length", {65535, 0, 10, 24, 0, 0, "", {}}, 65535, 0, 1, 3, 24, 0, {}},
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

// Larger pictures against the reading pixel by pixel: odd and even row
// counts, rows longer and shorter than a packet, run-length packets that
// run on from one row into the next, runs from 1 to 128 pixels, and rows
// that are whole blocks of the colour exchange (48 bytes of 3-byte pixels,
// 16 of 4-byte ones) or end a pixel or more after one.
TEST(Image_tga, larger_pictures_match_a_pixel_by_pixel_reading)
{
    struct Shape {
        unsigned width, height;
    };
    const Shape shapes[] = {{1, 1}, {5, 3}, {7, 4}, {16, 2}, {17, 3}, {21, 2}, {130, 5}, {64, 64}, {3, 257}};
    const unsigned depths[] = {24, 32};
    const unsigned types[] = {2, 10};
    unsigned seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const Shape& shape : shapes)
        for (unsigned depth : depths)
            for (unsigned type : types) {
                SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height) + ", " +
                             std::to_string(depth) + " bits, type " + std::to_string(type));
                const std::size_t bytes = depth / 8;
                const std::size_t count = std::size_t(shape.width) * shape.height;
                // The file's pixels in file order, with repeats for the runs.
                Bytes file_pixels;
                while (file_pixels.size() < count * bytes) {
                    Bytes p(bytes);
                    for (auto& b : p)
                        b = (unsigned char)next();
                    const std::size_t repeat = 1 + next() % 6;
                    for (std::size_t i = 0; i < repeat && file_pixels.size() < count * bytes; ++i)
                        file_pixels.insert(file_pixels.end(), p.begin(), p.end());
                }
                Bytes data = file_pixels;
                if (type == 10) {
                    data.clear();
                    for (std::size_t i = 0; i < count;) {
                        std::size_t run = 1;
                        while (i + run < count && run < 128 &&
                               std::equal(&file_pixels[i * bytes], &file_pixels[i * bytes] + bytes,
                                          &file_pixels[(i + run) * bytes]))
                            ++run;
                        if (run > 1) {
                            data.push_back((unsigned char)(0x80 | (run - 1)));
                            data.insert(data.end(), &file_pixels[i * bytes], &file_pixels[i * bytes] + bytes);
                        } else {
                            const std::size_t literal = std::min<std::size_t>(count - i, 1 + next() % 128);
                            data.push_back((unsigned char)(literal - 1));
                            data.insert(data.end(), &file_pixels[i * bytes], &file_pixels[(i + literal) * bytes]);
                            run = literal;
                        }
                        i += run;
                    }
                }
                Tga tga;
                tga.width = shape.width;
                tga.height = shape.height;
                tga.type = type;
                tga.depth = depth;
                tga.descriptor = depth == 32 ? 8 : 0;
                tga.data = data;
                Image image;
                ASSERT_TRUE(load_tga(image, make_tga(tga)));
                ASSERT_EQ(image.pixels.size(), count * bytes);
                // Row y of the image is file row height - 1 - y, each pixel
                // blue, green, red (, alpha) in the file.
                Bytes expected(count * bytes);
                for (std::size_t y = 0; y < shape.height; ++y)
                    for (std::size_t x = 0; x < shape.width; ++x) {
                        const unsigned char* in = &file_pixels[((shape.height - 1 - y) * shape.width + x) * bytes];
                        unsigned char* out = &expected[(y * shape.width + x) * bytes];
                        out[0] = in[2];
                        out[1] = in[1];
                        out[2] = in[0];
                        if (bytes == 4)
                            out[3] = in[3];
                    }
                EXPECT_EQ(image.pixels, expected);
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

const Tga_failure tga_failures[] = {
    {"colour-map type 1", with_color_map_type(1), After::grid},
    {"colour-mapped image type", with(1, 8, 0, 2, 2, Bytes(4, 0)), After::empty},
    {"black-and-white run-length type", with(9, 8, 0, 2, 2, Bytes(4, 0)), After::empty},
    {"empty file: the type reads as 0", "", After::empty},
    {"depth 15", with(2, 15, 0, 2, 2, Bytes(8, 0)), After::grid},
    {"8-bit true colour", with(2, 8, 0, 2, 2, Bytes(4, 0)), After::grid},
    {"16-bit grey", with(3, 16, 0, 2, 2, Bytes(8, 0)), After::grid},
    {"three bytes 0, 0, 2: the depth reads as 0", std::string("\0\0\2", 3), After::grid},
    {"alpha bits 1", with(2, 24, 1, 2, 2, Bytes(12, 9)), After::blank},
    {"header cut after the depth", with(2, 24, 0, 2, 2, {}).substr(0, 17), After::grid},
    {"raw data one byte short", with(2, 24, 0, 2, 2, Bytes(11, 9)), After::grid},
    {"raw size far past the file", with(2, 32, 8, 4000, 4000, Bytes(16, 9)), After::grid},
    {"run-length with no packets", with(10, 24, 0, 2, 2, {}), After::grid},
    {"run packet without its value", with(10, 24, 0, 2, 2, {0x83, 1, 2}), After::grid},
    {"raw packet cut short", with(10, 24, 0, 2, 2, {0x03, 1, 2, 3, 4, 5, 6}), After::grid},
    {"packets end before the last pixel", with(10, 24, 0, 2, 2, {0x82, 1, 2, 3}), After::grid},
    {"run-length count past what the packets can cover",
     with(10, 24, 0, 8000, 8000, {0xFF, 1, 2, 3, 0xFF, 1, 2, 3}), After::grid},
    {"buffer past the size limit",
     with(10, 32, 8, 65535, 65535, Bytes(1 << 16, 0xFF)), After::grid},
};

// The result and the image left behind are the whole report: no line.
TEST(Image_tga_failure, each_failure_leaves_its_image_and_no_line)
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
        EXPECT_EQ(log.text(), "");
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
              "(+) Load . in Image::load_from_file()\n");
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

// --- Run-length sizes the data can hold ----------------------------------

// A run-length packet is one header byte and at least one pixel and covers
// at most 128 pixels, so k packets' worth of bytes holds 128 k pixels.
struct Rle_depth {
    const char* name;
    unsigned type, depth;
    Bytes file_pixels[3];   // the pixel of packet 0, 1 and 2 as the file holds it
    Bytes image_pixels[3];  // and as the image holds it
};

const Rle_depth rle_depths[] = {
    {"grey 8", 11, 8, {{10}, {20}, {30}}, {{10}, {20}, {30}}},
    {"16-bit", 10, 16, {{0x00, 0x7C}, {0xE0, 0x03}, {0x1F, 0x00}}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
    {"24-bit", 10, 24, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {{3, 2, 1}, {6, 5, 4}, {9, 8, 7}}},
    {"32-bit", 10, 32, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, {{3, 2, 1, 4}, {7, 6, 5, 8}, {11, 10, 9, 12}}},
};

struct Rle_edge {
    const char* name;
    unsigned packets;      // k runs of 128 pixels
    unsigned extra_bytes;  // bytes after them, in units of pixel bytes
    bool one_more_pixel;   // 128 k + 1 pixels instead of 128 k
    bool loads;
};

const Rle_edge rle_edges[] = {
    {"128 pixels, one packet", 1, 0, false, true},
    {"129 pixels, one packet", 1, 0, true, false},
    {"384 pixels, three packets", 3, 0, false, true},
    {"385 pixels, three packets", 3, 0, true, false},
    // One byte short of a fourth minimal packet still holds only three.
    {"385 pixels, three packets and one pixel's bytes", 3, 1, true, false},
    {"384 pixels, three packets and one pixel's bytes", 3, 1, false, true},
};

TEST(Image_tga_size, run_length_data_holds_128_pixels_per_minimal_packet)
{
    for (const auto& d : rle_depths) {
        const std::size_t pixel_bytes = d.depth / 8;
        for (const auto& e : rle_edges) {
            SCOPED_TRACE(std::string(d.name) + ", " + e.name);
            // Packet j is a run of 128 of pixel j: file row j when the image
            // is 128 pixels wide.
            Bytes data;
            for (unsigned j = 0; j < e.packets; ++j) {
                data.push_back(0xFF);
                data.insert(data.end(), d.file_pixels[j].begin(), d.file_pixels[j].end());
            }
            data.insert(data.end(), e.extra_bytes * pixel_bytes, 0x80);
            const unsigned width = e.one_more_pixel ? 128 * e.packets + 1 : 128;
            const unsigned height = e.one_more_pixel ? 1 : e.packets;
            Log_capture log;
            Image image;
            EXPECT_EQ(load_tga(image, with(d.type, d.depth, 0, width, height, data)), e.loads);
            expect_consistent(image);
            if (!e.loads) {
                EXPECT_TRUE(is_grid(image));
                EXPECT_EQ(log.text(), "");
                continue;
            }
            EXPECT_EQ(log.text(), "");
            ASSERT_EQ(image.width, 128u);
            ASSERT_EQ(image.height, e.packets);
            // Row 0 is the file's last row.
            for (unsigned y = 0; y < e.packets; ++y)
                for (unsigned x = 0; x < 128; x += 127)
                    EXPECT_EQ(pixel(image, x, y), d.image_pixels[e.packets - 1 - y]) << x << ", " << y;
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define VORLANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLANE_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef VORLANE_ADDRESS_SANITIZER
}  // namespace
// The address sanitizer's allocation hooks (its runtime has them; not every
// compiler ships the header that declares them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
#endif

// Reads the file allowing allocations of up to 16 MiB more, and exits 0
// when the read fails with the grid image. An allocation past that ends the
// process with 4. The address sanitizer reserves more address space than a
// cap on it would leave, so there its allocation hook watches instead.
void load_with_little_memory(const std::string& file)
{
    const std::size_t allowance = std::size_t(16) << 20;
#ifdef VORLANE_ADDRESS_SANITIZER
    (void)allowance;
    __sanitizer_install_malloc_and_free_hooks(
        [](const volatile void*, std::size_t size) {
            if (size > (std::size_t(16) << 20))
                std::_Exit(4);
        },
        [](const volatile void*) {});
#else
    std::set_new_handler([] { std::_Exit(4); });
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + allowance;
    const rlimit limit{cap, cap};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
#endif
    Image image;
    const bool loaded = load_tga(image, file);
    std::_Exit(loaded ? 1 : is_grid(image) ? 0 : 2);
}

TEST(Image_tga_size, a_refused_size_is_not_allocated)
{
    // 4097 x 4097 = 128 k + 1 pixels for k = 131136, with k minimal 24-bit
    // packets: 512 KiB of data, where 128 pixels per byte would allow the
    // 48 MiB buffer.
    const unsigned k = 131136;
    Bytes data;
    for (unsigned j = 0; j < k; ++j)
        data.insert(data.end(), {0xFF, 1, 2, 3});
    // 4096 x 4098 = 128 k pixels: the same packets fill it, and its buffer
    // of the same size is more than the allowance. This shows that the
    // allowance catches an allocation of that size.
    EXPECT_EXIT(load_with_little_memory(with(10, 24, 0, 4096, 4098, data)), testing::ExitedWithCode(4), "");
    EXPECT_EXIT(load_with_little_memory(with(10, 24, 0, 4097, 4097, data)), testing::ExitedWithCode(0), "");
}

}  // namespace
