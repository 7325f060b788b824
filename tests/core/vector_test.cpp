/*
 * Checks vectors of two, three and four floats: writing and reading them as text, component-wise
 * arithmetic, products, length and normalisation. Most inputs are exact in binary, so results are
 * compared with ==; lengths and unit vectors that need rounding use EXPECT_FLOAT_EQ. Failure cases
 * matter as much as values here: a failed read keeps the old component, and dividing by zero or
 * normalising a zero vector gives the zero vector.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "core/colors.h"

namespace {

template <typename V>
std::string text_of(const V& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// ---------------------------------------------------------------------------
// Text forms

TEST(Vector_text, written_form)
{
    EXPECT_EQ(text_of(COLOR_ORANGE), "(1,0.5,0)");
    EXPECT_EQ(text_of(COLOR_LIGHT_BLUE), "(0.2,0.6,1)");
    // The default stream precision is six significant digits, so 12345678 is written rounded and
    // in exponent form.
    EXPECT_EQ(text_of(Vector2f(-1.5f, 12345678)), "(-1.5,1.23457e+07)");
    EXPECT_EQ(text_of(Vector4f(1, -2, 0.25f, 1e-3f)), "(1,-2,0.25,0.001)");
}

TEST(Vector_text, written_form_follows_the_stream_format)
{
    std::ostringstream out;
    // fixed and setprecision stay in force until changed, so they reach all three components.
    out << std::fixed << std::setprecision(2) << Vector3f(1, 0.5f, 1.0f / 3);
    EXPECT_EQ(out.str(), "(1.00,0.50,0.33)");
}

struct Read_case {
    const char* text;
    Vector3f expected;  // read into (9, 9, 9)
    bool ok;
};

const Read_case read_cases[] = {
    {"1 2 3", {1, 2, 3}, true},
    {"  -1.5\n\t2e2   0.25 trailing", {-1.5f, 200, 0.25f}, true},
    {"1 2", {1, 2, 9}, false},
    {"", {9, 9, 9}, false},
    // After a failed component nothing more is read, though "3" follows.
    {"1 x 3", {1, 9, 9}, false},
    // Out of range for float: the extraction fails, the value stays.
    {"1 1e99 3", {1, 9, 9}, false},
};

TEST(Vector_text, read_keeps_components_that_fail)
{
    for (const auto& c : read_cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        std::istringstream in(c.text);
        // A 9 in the result marks a component that the read left alone.
        Vector3f v(9, 9, 9);
        in >> v;
        // A failed standard extraction can store 0 or the largest float in its target. Keeping the
        // 9 for "x" and "1e99" therefore needs the reader to store a component only after its
        // extraction succeeds.
        EXPECT_EQ(v, c.expected);
        // fail() is tested instead of good(), because reading the last number up to the end of the
        // text sets eofbit on a successful read.
        EXPECT_EQ(!in.fail(), c.ok);
    }
}

TEST(Vector_text, read_two_and_four_components)
{
    std::istringstream in("1 2 3 4 5 6");
    Vector2f a;
    Vector4f b;
    in >> a >> b;
    EXPECT_EQ(a, Vector2f(1, 2));
    EXPECT_EQ(b, Vector4f(3, 4, 5, 6));

    std::istringstream short_text("7 8 9");
    Vector4f c(1, 1, 1, 1);
    short_text >> c;
    EXPECT_EQ(c, Vector4f(7, 8, 9, 1));
    EXPECT_TRUE(short_text.fail());

    std::istringstream one("5");
    Vector2f d(1, 1);
    one >> d;
    EXPECT_EQ(d, Vector2f(5, 1));
    EXPECT_TRUE(one.fail());
}

TEST(Vector_text, read_from_a_failed_stream_changes_nothing)
{
    std::istringstream in("4 5 6");
    // The text itself is valid, so only the failed state can keep the vector unchanged.
    in.setstate(std::ios::failbit);
    Vector3f v(1, 2, 3);
    in >> v;
    EXPECT_EQ(v, Vector3f(1, 2, 3));
}

// ---------------------------------------------------------------------------
// Arithmetic

TEST(Vector_arithmetic, component_wise)
{
    const Vector3f a(1, 2, 3), b(0.5f, -4, 8);
    EXPECT_EQ(a + b, Vector3f(1.5f, -2, 11));
    EXPECT_EQ(a - b, Vector3f(0.5f, 6, -5));
    EXPECT_EQ(-a, Vector3f(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, Vector3f(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3f(2, 4, 6));
    EXPECT_EQ(a / 4.0f, Vector3f(0.25f, 0.5f, 0.75f));

    Vector3f c = a;
    c += b;
    EXPECT_EQ(c, a + b);
    // The sums are exact in float, so subtracting b gives back a without rounding error.
    c -= b;
    EXPECT_EQ(c, a);
    c *= -2.0f;
    EXPECT_EQ(c, Vector3f(-2, -4, -6));
    c /= -2.0f;
    EXPECT_EQ(c, a);

    const Vector2f p(1, -2), q(3, 5);
    EXPECT_EQ(p + q, Vector2f(4, 3));
    EXPECT_EQ(p - q, Vector2f(-2, -7));
    EXPECT_EQ(-p * 3.0f, Vector2f(-3, 6));
    EXPECT_EQ(q / 2.0f, Vector2f(1.5f, 2.5f));

    const Vector4f r(1, 2, 3, 4), s(4, 3, 2, 1);
    EXPECT_EQ(r + s, Vector4f(5, 5, 5, 5));
    EXPECT_EQ(r - s, Vector4f(-3, -1, 1, 3));
    EXPECT_EQ(0.5f * -r, Vector4f(-0.5f, -1, -1.5f, -2));
    EXPECT_EQ(r / 2.0f, Vector4f(0.5f, 1, 1.5f, 2));
}

TEST(Vector_arithmetic, equality_compares_every_component)
{
    const Vector4f base(1, 2, 3, 4);
    // Each entry differs from base in one component, so a comparison that skips a component fails
    // on its entry.
    const Vector4f differing[] = {{0, 2, 3, 4}, {1, 0, 3, 4}, {1, 2, 0, 4}, {1, 2, 3, 0}};
    EXPECT_TRUE(base == Vector4f(1, 2, 3, 4));
    EXPECT_FALSE(base != Vector4f(1, 2, 3, 4));
    for (const auto& other : differing) {
        EXPECT_FALSE(base == other) << text_of(other);
        EXPECT_TRUE(base != other) << text_of(other);
    }
    EXPECT_NE(Vector3f(1, 2, 3), Vector3f(1, 2, 0));
    EXPECT_NE(Vector2f(1, 2), Vector2f(1, 0));
}

TEST(Vector_arithmetic, division_by_zero_gives_the_zero_vector)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float zero : {0.0f, -0.0f}) {
        EXPECT_EQ(Vector2f(1, -2) / zero, Vector2f());
        // An infinite component must become 0 as well; multiplying it by a zero factor would give
        // NaN.
        EXPECT_EQ(Vector3f(1, -2, inf) / zero, Vector3f());
        EXPECT_EQ(Vector4f(1, -2, 3, -inf) / zero, Vector4f());
        Vector3f v(5, 6, 7);
        v /= zero;
        EXPECT_EQ(v, Vector3f());
    }
}

// ---------------------------------------------------------------------------
// Geometry

TEST(Vector_geometry, dot_and_cross)
{
    // 4 - 10 + 18 = 12.
    EXPECT_EQ(dot(Vector3f(1, 2, 3), Vector3f(4, -5, 6)), 12.0f);
    EXPECT_EQ(dot(Vector2f(1, 2), Vector2f(3, 4)), 11.0f);
    EXPECT_EQ(dot(Vector4f(1, 2, 3, 4), Vector4f(1, 1, 1, -1)), 2.0f);

    // Right-handed: x cross y is z, and the cycle continues.
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    EXPECT_EQ(cross(x, y), z);
    EXPECT_EQ(cross(y, z), x);
    EXPECT_EQ(cross(z, x), y);
    // Negating z also turns its zeros into -0, which == treats as equal to 0.
    EXPECT_EQ(cross(y, x), -z);

    const Vector3f a(1, 2, 3), b(4, 5, 6);
    // The components are 2*6 - 3*5, 3*4 - 1*6 and 1*5 - 2*4. The result is perpendicular to a, so
    // their dot product is -3 + 12 - 9 = 0.
    EXPECT_EQ(cross(a, b), Vector3f(-3, 6, -3));
    EXPECT_EQ(dot(cross(a, b), a), 0.0f);
    EXPECT_EQ(cross(a, a), Vector3f());
}

struct Length_case {
    Vector4f v;  // w is ignored for the shorter types
    // Lengths of the first two, the first three and all four components of v: (2, -3, 6, 0) gives
    // the root of 13, then 7 and 7.
    float length2, length3, length4;
};

const Length_case length_cases[] = {
    {{3, 4, 0, 0}, 5, 5, 5},
    {{2, -3, 6, 0}, std::sqrt(13.0f), 7, 7},
    {{1, 2, -2, 4}, std::sqrt(5.0f), 3, 5},
    {{0, 0, 0, 0}, 0, 0, 0},
    // The squares of these leave the float range, the lengths do not.
    {{3e30f, 4e30f, 0, 0}, 5e30f, 5e30f, 5e30f},
    {{3e-30f, 0, 4e-30f, 0}, 3e-30f, 5e-30f, 5e-30f},
};

TEST(Vector_geometry, length)
{
    for (const auto& c : length_cases) {
        SCOPED_TRACE(text_of(c.v));
        const Vector4f& v = c.v;
        // A square root is rounded, so a difference of a few units in the last place is allowed.
        EXPECT_FLOAT_EQ(length(Vector2f(v.x, v.y)), c.length2);
        EXPECT_FLOAT_EQ(length(Vector3f(v.x, v.y, v.z)), c.length3);
        EXPECT_FLOAT_EQ(length(v), c.length4);
    }
}

TEST(Vector_geometry, normalize)
{
    const Vector3f v(0, -3, 4);
    Vector3f n = normalize(v);
    EXPECT_FLOAT_EQ(n.x, 0);
    EXPECT_FLOAT_EQ(n.y, -0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    EXPECT_EQ(v, Vector3f(0, -3, 4));

    // 5, 12 and 13 form a right triangle, so the length is 13.
    Vector2f n2 = normalize(Vector2f(-5, 12));
    EXPECT_FLOAT_EQ(n2.x, -5.0f / 13);
    EXPECT_FLOAT_EQ(n2.y, 12.0f / 13);

    Vector4f n4 = normalize(Vector4f(1, 1, 1, 1));
    EXPECT_EQ(n4, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));

    // Directions far below or above the range of the float squares.
    for (float scale : {1e-30f, 1e-42f, 1e30f}) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Vector3f tiny = normalize(Vector3f(scale, 0, 0));
        EXPECT_EQ(tiny, Vector3f(1, 0, 0));
    }
}

TEST(Vector_geometry, zero_normalizes_to_zero)
{
    EXPECT_EQ(normalize(Vector2f()), Vector2f());
    EXPECT_EQ(normalize(Vector3f()), Vector3f());
    EXPECT_EQ(normalize(Vector4f()), Vector4f());
    // Dividing by the zero length would give NaN. The sign of the zeros is left open, so the
    // components are tested for NaN alone.
    Vector3f n = normalize(Vector3f(-0.0f, 0, -0.0f));
    EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
}

}  // namespace
