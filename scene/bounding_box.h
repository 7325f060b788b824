#pragma once

#include <cfloat>

#include "core/vector.h"

// An axis-aligned box: every point within half_extent of centre on each axis.
struct Bounding_box {
    Vector3f centre;
    Vector3f half_extent;
};

// The running minimum and maximum of points, per axis, and the box between
// them. Without points the box has centre 0 and the half extent -FLT_MAX on
// every axis: finite, so a frustum test multiplying it by a zero plane
// component stays a number, and so far below zero that every plane of a
// camera frustum rejects it.
struct Box_extent {
    Vector3f min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3f max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void add(const Vector3f& p)
    {
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }

    // Halved before the sum and the difference, which would overflow to
    // infinity for the empty extent; halving a float is exact.
    Bounding_box box() const { return {min * 0.5f + max * 0.5f, max * 0.5f - min * 0.5f}; }
};
