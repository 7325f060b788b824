#pragma once

#include <climits>
#include <cmath>
#include <limits>

// A screen coordinate as an int, truncated toward zero. Every float makes a
// defined int: NaN gives INT_MIN, and a value beyond the int range saturates
// by its sign, so a far right edge stays a right edge.
inline int screen_int(float value)
{
    if (std::isnan(value))
        return INT_MIN;
    // 2^31 is the first float above INT_MAX; -2^31 itself converts exactly.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// A double rounded to float, where a value beyond the float range becomes
// an infinity of its sign (the plain conversion is undefined there) and NaN
// stays NaN. Screen coordinates are computed in double, rounded to float
// once, then made ints by screen_int.
inline float to_float(double value)
{
    if (value > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (value < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return float(value);
}
