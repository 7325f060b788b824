#pragma once

// Images and image checks shared by the TGA reader tests and the other
// image tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "render/image.h"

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

inline std::string make_tga(const Tga& tga)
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

inline std::string make_tga(unsigned width, unsigned height, unsigned type, const Bytes& pixels)
{
    Tga tga;
    tga.width = width;
    tga.height = height;
    tga.type = type;
    tga.data = pixels;
    return make_tga(tga);
}

inline Bytes pixel(const Image& image, unsigned x, unsigned y)
{
    std::size_t first = (std::size_t(x) + std::size_t(y) * image.width) * image.channels;
    return Bytes(image.pixels.begin() + std::ptrdiff_t(first),
                 image.pixels.begin() + std::ptrdiff_t(first + image.channels));
}

// The fields every image state keeps in step with its buffer.
inline void expect_consistent(const Image& image)
{
    int component_bits = image.unsigned_byte ? 8 : 32;
    EXPECT_EQ(image.bits_per_pixel, image.channels * component_bits);
    EXPECT_EQ(image.pixels.size(), std::size_t(image.width) * image.height * image.channels * (component_bits / 8));
    EXPECT_EQ(image.width_mask, int(image.width) - 1);
    EXPECT_EQ(image.height_mask, int(image.height) - 1);
}

inline void expect_default_size(const Image& image)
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

inline bool is_grid(const Image& image)
{
    if (image.width != 64 || image.height != 64 || image.channels != 3)
        return false;
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x)
            if (pixel(image, x, y) != (x == 0 || y == 0 ? white : orange))
                return false;
    return true;
}

inline bool all_zero(const Image& image)
{
    for (unsigned char byte : image.pixels)
        if (byte != 0)
            return false;
    return true;
}

}  // namespace
