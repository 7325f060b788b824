/*
 * Each overload runs non-fatal EXPECT_NEAR checks, so one call reports every component that is off
 * and the test carries on.
 */
#pragma once

// Component-wise comparisons of vectors and matrices within a tolerance;
// a failure names the component, and `what` where it is given.

#include <gtest/gtest.h>

#include <string>

#include "core/matrix.h"
#include "core/vector.h"

// The tolerance is absolute: near 1000 adjacent floats lie about 6e-5 apart, so the default
// accepts only equal values there.
inline void expect_near(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A string as third argument selects this overload, whose tolerance stays at 1e-5.
inline void expect_near(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

inline void expect_near(const Vector4f& actual, const Vector4f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

inline void expect_near(const Matrix3x3f& actual, const Matrix3x3f& expected, float tolerance = 1e-5f)
{
    // The failure text reads actual.m[i] for every element, so the streamed index tells them
    // apart.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}
