#pragma once

#include <climits>
#include <cmath>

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
