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

    if (image.pixels.size() > (std::size_t(1) << 20))
        return;
    // File floats may be NaN or infinite; exposure must still stay defined.
    image.apply_exposure(1.5f);
    image.fill(COLOR_ORANGE);
    if (!image.pixels.empty() && !image.unsigned_byte && image.get_float(1) != 0.5f)
        __builtin_trap();
    image.fill_grid();
    image.set_unsigned_byte(0);
    image.apply_exposure(-1.0f);
    image.flip_vertical();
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
    bool loaded = image.load_float_from_memory(data, size);
    check_layout(image);
    if (loaded) {
        // Every float of the image came from the input.
        if (image.unsigned_byte || image.format != Image::FORMAT_RGB || image.width < 1 || image.height < 1 ||
            image.pixels.size() > size)
            __builtin_trap();
    } else {
        // A failure leaves the 64 x 64 byte image, all zero.
        if (image.width != 64 || image.height != 64 || !image.unsigned_byte)
            __builtin_trap();
        for (unsigned char byte : image.pixels)
            if (byte != 0)
                __builtin_trap();
    }
    // A failed read always leaves one of the same few images; running the
    // operations on it again for every input would only slow the search.
    if (loaded)
        run_operations(image);
    return 0;
}
