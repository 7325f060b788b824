#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_input_text.h"
#include "core/logger.h"
#include "fuzz/quiet_log.h"

namespace {

// Every reader runs on every node, and each getter by the node's own name,
// so conversions meet whatever text the fuzzer invents. The results are
// folded into a sum the optimiser cannot drop.
void read_node(File_input_text& block, File_input_node& node, bool by_key, volatile float& sink)
{
    std::string text;
    int number = 0;
    float real = 0;
    bool flag = false;
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    Matrix3x3f m;

    sink = sink + float(node.get_name().size());
    while (node.next_string(text))
        sink = sink + float(text.size());
    node.cursor = -1;
    while (node.next_int(number))
        sink = sink + float(number);
    node.cursor = -1;
    while (node.next_float(real))
        sink = sink + real;
    node.cursor = -1;
    node.next_bool(flag);
    node.next_vector2(v2);
    node.next_vector3(v3);
    node.next_vector4(v4);
    node.next_matrix3(m);
    sink = sink + float(flag) + v2.y + v3.z + v4.w + m.m[8];

    // Each getter searches its block from the start, so calling them for
    // every node of a large block would make one input quadratic in time.
    if (!by_key)
        return;
    const std::string& key = node.get_name();
    block.get_string(key, text);
    block.get_int(key, number);
    block.get_float(key, real);
    block.get_bool(key, flag);
    block.get_vector2(key, v2);
    block.get_vector3(key, v3);
    block.get_vector4(key, v4);
    block.get_matrix3(key, m);
    if (block.get_block(key))
        sink = sink + 1;
    sink = sink + float(number) + real + v2.x + v3.x + v4.x + m.m[0];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    File_input_text root;
    root.parse(in);

    volatile float sink = 0;
    // Iterative walk: inputs may nest blocks deeper than recursion allows.
    std::vector<File_input_text*> blocks{&root};
    while (!blocks.empty()) {
        File_input_text* block = blocks.back();
        blocks.pop_back();
        block->reset();
        unsigned int visited = 0;
        while (File_input_node* node = block->next_node()) {
            read_node(*block, *node, ++visited <= 64, sink);
            if (File_input_text* child = node->get_block())
                blocks.push_back(child);
        }
        if (block->next_node())
            __builtin_trap();
    }
    return 0;
}
