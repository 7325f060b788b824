/*
 * Checks a float to int conversion, and a double to float step that can precede it, at the inputs
 * where a plain cast would be undefined: values outside the target's range and NaN.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/screen_int.h"

TEST(Screen_int, truncates_toward_zero_and_saturates_by_sign)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        int expected;
    };
    // Above 2147483520 the next float is already 2^31, one more than INT_MAX. NaN has no side to
    // saturate to and is fixed at INT_MIN, whatever its sign bit.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {479.99f, 479},
        {-0.5f, 0},
        {-3.9f, -3},
        // The largest floats inside the range convert exactly.
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
        // 2^31 and beyond: a far right edge stays a right edge.
        {2147483648.0f, INT_MAX},
        {1e20f, INT_MAX},
        {inf, INT_MAX},
        {-2147483904.0f, INT_MIN},
        {-1e20f, INT_MIN},
        {-inf, INT_MIN},
        {nan, INT_MIN},
        {-nan, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen_int(c.value), c.expected) << c.value;
}

TEST(Screen_int, doubles_round_to_float_once_and_stay_defined_beyond_its_range)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        double value;
        float expected;
    };
    // Floats near 723 are about 0.00006 apart, so 722.99999999 becomes 723 before truncation and
    // yields 723, not 722.
    const Case cases[] = {
        {722.99999999, 723.0f},
        {-75.000000001, -75.0f},
        {3.5e38, inf},
        {-1e300, -inf},
        {double(std::numeric_limits<float>::max()), std::numeric_limits<float>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_float(c.value), c.expected) << c.value;
        EXPECT_EQ(screen_int(to_float(c.value)), screen_int(c.expected)) << c.value;
    }
    // NaN is unequal even to itself, so it needs isnan instead of a table row.
    EXPECT_TRUE(std::isnan(to_float(std::numeric_limits<double>::quiet_NaN())));
}
