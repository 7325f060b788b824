#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/vector.h"

// One bounding plane of a brush. A point p is outside the brush across this
// plane when a*p.x + b*p.y + c*p.z + d > 0, so (a, b, c) is the outward
// normal.
struct Collision_plane {
    float a = 0, b = 0, c = 0, d = 0;
};

// A convex brush: the intersection of the inner sides of its planes.
struct Collision_brush {
    // Minimum x, y, z, then maximum x, y, z: axis k is at k and k + 3.
    float bounds[6] = {0, 0, 0, 0, 0, 0};
    std::vector<Collision_plane> planes;
    std::string contents;
};

// A k-D tree node. A node whose axis is 0 (x), 1 (y) or 2 (z) splits at
// `dist` and has both children; any other axis marks a leaf. Leaves refer
// to the brushes they overlap; the brushes belong to the set.
struct Collision_node {
    std::unique_ptr<Collision_node> above;  // coordinate >= dist
    std::unique_ptr<Collision_node> below;  // coordinate <= dist
    std::vector<Collision_brush*> brushes;
    int axis = -1;
    float dist = 0;
};

// Next token of a collision-model file: whitespace-separated, with
// "/* ... */" comments and the bracket tokens "{", "}", "(", ")" dropped.
// "EOF" at the end of the input (and for a token "EOF" in the file).
std::string read_token(std::istream& in);

// Collision model for a moving sphere: convex brushes read from a text file
// and sorted into a k-D tree, and a trace that pushes the end of a move out
// of the brushes it would end inside.
class Collision_set_bsp {
public:
    // Deepest level of the tree (the root is level 0). A split read at this
    // level becomes a leaf and its subtree is read and dropped, which bounds
    // the recursion of insertion, trace and destruction for any file.
    static constexpr int max_tree_depth = 256;
    // Budget of one tree's leaves: each brush entry in a leaf costs one plus
    // the brush's plane count. A brush spanning many splits stands in many
    // leaves, so a hostile file could otherwise ask for memory and trace work
    // growing with the square of its size. Entries past the budget are left
    // out, with one warning, and once it is spent no more brushes go in.
    static constexpr size_t max_leaf_cost = size_t(1) << 22;

    // Files larger than this are refused as unreadable.
    static constexpr size_t max_file_bytes = size_t(1) << 28;

    // Reads the file (regular files only) with the stream form.
    void load_cm(const std::string& file_name);
    // Reads a collision model from `in`; `name` only labels the log lines.
    void load_cm(std::istream& in, const std::string& name);

    void read_node(Collision_node& node, std::istream& in);
    bool read_brush(Collision_brush& brush, std::istream& in);
    void insert_brush(Collision_node& node, Collision_brush* brush);

    void clip_brush(const Collision_brush& brush, const Vector3f& start, Vector3f& end,
                    float radius);
    void trace_node(const Collision_node& node, const Vector3f& start, Vector3f& end,
                    float radius);
    void trace(const Vector3f& start, Vector3f& end, float radius);

    std::vector<std::unique_ptr<Collision_brush>> brushes;  // file order
    std::unique_ptr<Collision_node> root;                   // null until "nodes"

private:
    size_t leaf_cost = 0;  // spent of max_leaf_cost by insert_brush
    bool leaf_cost_exceeded = false;
};
