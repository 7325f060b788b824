#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/logger.h"
#include "fuzz/image_checks.h"
#include "render/image.h"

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
