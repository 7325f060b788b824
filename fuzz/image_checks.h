#pragma once

// Checks shared by the image fuzz targets.

#include <cstddef>
#include <vector>

#include "core/colors.h"
#include "render/image.h"

// The layout fields agree with each other and with the buffer.
inline void check_layout(const Image& image)
{
    static const unsigned format_channels[] = {0, 3, 4, 1};
    if (image.format < 0 || image.format > 3 || image.channels != format_channels[image.format])
        __builtin_trap();
    if (image.bits_per_pixel != image.channels * (image.unsigned_byte ? 8 : 32))
        __builtin_trap();
    if (image.pixels.size() != image.buffer_size() || image.pixels.size() > Image::max_buffer_bytes)
        __builtin_trap();
    if (image.width_mask != int(image.width) - 1 || image.height_mask != int(image.height) - 1)
        __builtin_trap();
}

// Every operation that reads or writes the pixels, each followed by the
// layout check; the sanitizers catch any access outside the buffer.
inline void run_operations(Image& image)
{
    std::vector<unsigned char> before = image.pixels;
    image.flip_vertical();
    image.flip_vertical();
    if (image.pixels != before)
        __builtin_trap();
    check_layout(image);

    // Exposure and float conversion cost time per pixel; the large images
    // the fuzzer can describe add nothing the small ones do not reach.
    if (image.pixels.size() > (std::size_t(1) << 20))
        return;
    // File floats may be NaN or infinite; exposure must still stay defined.
    image.apply_exposure(0.75f);
    image.fill(COLOR_LIGHT_BLUE);
    if (!image.pixels.empty() && image.unsigned_byte && image.pixels[0] != 51)
        __builtin_trap();
    if (!image.pixels.empty() && !image.unsigned_byte && image.get_float(0) != 0.2f)
        __builtin_trap();
    image.fill_grid();
    image.set_unsigned_byte(0);
    check_layout(image);
    image.apply_exposure(-2.0f);
    image.flip_vertical();
    image.clear();
    check_layout(image);
}
