// The binary mesh reader over arbitrary bytes, then everything that later
// reads what it accepted.

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    Batch batch;
    batch.elements = {{Vertex_element::COLOR, 3, 0, 0}};
    if (!batch.read_bin(data, size, "fuzz")) {
        check_cleared(batch);
        // A rejected file leaves the element list as it was.
        require(batch.elements.size() == 1 && batch.elements[0].type == Vertex_element::COLOR);
        return 0;
    }
    check_invariants(batch);
    // What was accepted is the start of the input, written back exactly.
    std::string bytes;
    require(batch.write_bin(bytes));
    require(bytes.size() <= size && std::memcmp(bytes.data(), data, bytes.size()) == 0);
    run_operations(batch);
    check_binary_round_trip(batch);
    check_text_round_trip(batch);
    return 0;
}
