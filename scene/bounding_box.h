#pragma once

#include "core/vector.h"

// An axis-aligned box: every point within half_extent of centre on each axis.
struct Bounding_box {
    Vector3f centre;
    Vector3f half_extent;
};
