#pragma once

#include "core/vector.h"

// One splitting plane of the map's tree, stored by value in
// Scene_portal::nodes; node 0 is the root. A point p lies in front when
// plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w > 0.
//
// A child greater than 0 is the index of another node; a negative child
// -1 - i is the leaf of the area at index i of Scene_portal::areas; 0 is a
// leaf outside every area. After the map is read every positive child is
// an index of the node list and no node is reached twice from the root.
struct Portal_node {
    Vector4f plane;  // a, b, c, d
    int front = 0;
    int back = 0;
};
