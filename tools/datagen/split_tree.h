#pragma once

// The tree of splitting planes of a portal world, built from the convex
// regions its areas fill: every leaf is one area's region or lies outside
// them all (leaf 0), so walking the tree from any point finds the area
// that holds it.

#include <vector>

#include "tools/datagen/world.h"

namespace datagen {

// The points in front of every plane (unit normals pointing inwards).
struct Convex_region {
    int area_number = 0;
    std::vector<Split_plane> planes;
};

Convex_region box_region(int area_number, Vec3 min, Vec3 max);

// The regions must not overlap and must lie inside the bounds. The
// splitting planes are the regions' own planes; the tree is built
// depth-first, front before back, so node 0 is the root and every other
// node has one parent.
std::vector<Tree_node> build_split_tree(const std::vector<Convex_region>& regions, Vec3 bounds_min, Vec3 bounds_max);

}  // namespace datagen
