// The text mesh reader over arbitrary bytes, then everything that later
// reads what it accepted.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/logger.h"
#include "fuzz/batch_checks.h"
#include "render/batch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Rejected files log a warning; drop it rather than append to a file on
    // every input.
    logger.threshold = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace batch_checks;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Batch batch;
    if (!batch.read_mesh(in, "fuzz")) {
        check_cleared(batch);
        require(batch.elements.empty());
        return 0;
    }
    check_invariants(batch);
    require(batch.primitive_type == 0);
    run_operations(batch);
    check_binary_round_trip(batch);
    check_text_round_trip(batch);
    return 0;
}
