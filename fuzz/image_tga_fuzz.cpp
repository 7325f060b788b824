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
