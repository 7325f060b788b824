#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/colors.h"
#include "core/logger.h"
#include "render/image.h"

namespace {

// The layout fields agree with each other and with the buffer.
void check_layout(const Image& image)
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
void run_operations(Image& image)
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
    image.apply_exposure(0.75f);
    image.fill(COLOR_LIGHT_BLUE);
    if (image.channels > 0 && !image.pixels.empty() && image.unsigned_byte && image.pixels[0] != 51)
        __builtin_trap();
    image.fill_grid();
    image.set_unsigned_byte(0);
    check_layout(image);
    image.apply_exposure(-2.0f);
    image.flip_vertical();
    image.clear();
    check_layout(image);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Failed reads log a warning; drop it rather than append to a file on
    // every input.
    logger.threshold = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    bool loaded = image.load_from_memory(data, size);
    check_layout(image);
    if (loaded) {
        // A loaded TGA holds bytes, and no more pixels than its file could
        // describe (raw or run-length).
        if (!image.unsigned_byte || image.format == 0)
            __builtin_trap();
        if (std::uint64_t(image.width) * image.height > std::uint64_t(128) * size)
            __builtin_trap();
    } else if (!(image.format == 0 && image.pixels.empty()) && !(image.width == 64 && image.height == 64)) {
        // A failure leaves either the empty image or a 64 x 64 one.
        __builtin_trap();
    }
    // A failed read always leaves one of the same few images; running the
    // operations on it again for every input would only slow the search.
    if (loaded)
        run_operations(image);
    return 0;
}
