#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/logger.h"
#include "fuzz/quiet_log.h"
#include "portal/collision_set_bsp.h"

namespace {

// Every split has both children and no path runs past the depth cap.
void check_tree(const Collision_node& root)
{
    struct Item {
        const Collision_node* node;
        int depth;
    };
    std::vector<Item> pending{{&root, 0}};
    while (!pending.empty()) {
        Item item = pending.back();
        pending.pop_back();
        if (item.depth > Collision_set_bsp::max_tree_depth)
            __builtin_trap();
        const Collision_node& node = *item.node;
        if (node.axis > 2)
            __builtin_trap();
        if (node.axis < 0) {
            if (node.above || node.below)
                __builtin_trap();
            continue;
        }
        if (!node.above || !node.below || !node.brushes.empty())
            __builtin_trap();
        pending.push_back({node.above.get(), item.depth + 1});
        pending.push_back({node.below.get(), item.depth + 1});
    }
}

// A few fixed moves through the origin region, and for the first brushes a
// move from outside their box into its centre, so the planes the input made
// are met as well.
void trace_moves(Collision_set_bsp& set, volatile float& sink)
{
    struct Move {
        Vector3f start, end;
        float radius;
    };
    std::vector<Move> moves = {
        {{3, 0, 0}, {0, 0, 0}, 0.5f},
        {{-100, -100, -100}, {100, 100, 100}, 1},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 5, -5}, {0, -5, 5}, -0.5f},
    };
    for (size_t i = 0; i < set.brushes.size() && i < 4; ++i) {
        const float* b = set.brushes[i]->bounds;
        Vector3f centre((b[0] + b[3]) * 0.5f, (b[1] + b[4]) * 0.5f, (b[2] + b[5]) * 0.5f);
        moves.push_back({Vector3f(b[3] + 1, b[4] + 1, b[5] + 1), centre, 0.25f});
    }
    for (const Move& move : moves) {
        Vector3f end = move.end;
        set.trace(move.start, end, move.radius);
        sink = sink + end.x + end.y + end.z;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    volatile float sink = 0;
    Collision_set_bsp set;
    // Loaded twice into the same set: the second load replaces the tree and
    // appends to the brush list, so freeing the old tree is exercised too.
    for (int pass = 0; pass < 2; ++pass) {
        std::istringstream in(text);
        set.load_cm(in, "fuzz.cm");
    }
    if (set.root)
        check_tree(*set.root);
    trace_moves(set, sink);
    return 0;
}
