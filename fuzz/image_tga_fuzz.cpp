#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/logger.h"
#include "fuzz/image_checks.h"
#include "render/image.h"

namespace {

// The largest single allocation while `watching`, seen through the
// sanitizer's allocation hooks.
bool watching = false;
std::size_t largest_allocation = 0;

void on_allocation(const volatile void*, std::size_t size)
{
    if (watching)
        largest_allocation = std::max(largest_allocation, size);
}

void on_free(const volatile void*) {}

// The most pixels the bytes after the header and image ID can describe:
// raw data holds every pixel's bytes, and a run-length packet of one header
// byte and at least one pixel covers at most 128 pixels. 0 for a file whose
// header is incomplete or whose depth has no whole bytes.
std::uint64_t pixels_described(const uint8_t* data, std::size_t size)
{
    const std::size_t header = 18;
    if (size < header)
        return 0;
    const std::size_t id_length = data[0];
    const unsigned type = data[2];
    const std::uint64_t pixel_bytes = data[16] / 8;
    const std::uint64_t left = size - header - std::min(id_length, size - header);
    if (pixel_bytes == 0)
        return 0;
    if (type == 10 || type == 11)
        return 128 * (left / (1 + pixel_bytes));
    return left / pixel_bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Failed reads log a warning; drop it rather than append to a file on
    // every input.
    logger.threshold = -1;
    __sanitizer_install_malloc_and_free_hooks(on_allocation, on_free);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Image image;
    largest_allocation = 0;
    watching = true;
    bool loaded = image.load_from_memory(data, size);
    watching = false;
    check_layout(image);

    // Nothing is allocated for pixels the file cannot describe, whether the
    // read succeeds or not: no buffer is larger than the grid image or those
    // pixels at 4 bytes each.
    const std::uint64_t described = pixels_described(data, size);
    if (largest_allocation > std::max<std::uint64_t>(64 * 64 * 3, 4 * described))
        __builtin_trap();

    if (loaded) {
        // A loaded TGA holds bytes, and no more pixels than its data can
        // describe.
        if (!image.unsigned_byte || image.format == 0)
            __builtin_trap();
        if (std::uint64_t(image.width) * image.height > described)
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
