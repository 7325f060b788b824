/*
 * Checks 3x3 and 4x4 float matrices: their builders, row and column access, operators, products
 * and printed form. Storage is column-major, so element (row, column) of a 3x3 matrix sits at 3 *
 * column + row, and the expected tables list one column after another. Builder results are
 * compared within a tolerance because they go through rounded arithmetic; operators and products
 * mostly use values that are exact in float and are compared with ==. The operator tests run once
 * per matrix size and take what differs between the sizes from Matrix_traits, while warnings are
 * read back through a Log_capture.
 */
#include "core/matrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

#include "tests/expect_near.h"
#include "tests/test_support.h"

namespace {

const double quarter_turn = 1.5707963267948966;
// An absolute tolerance, suited to the builder results here, whose elements are at most 3 in size.
const float tolerance = 1e-5f;

// Moves the element at (c, r) to (r, c); for example a.m[1], row 1 of column 0, lands in t.m[3],
// row 0 of column 1.
Matrix3x3f transpose(const Matrix3x3f& a)
{
    Matrix3x3f t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t.m[3 * c + r] = a.m[3 * r + c];
    return t;
}

// Expands along the first row, which in column-major storage is m[0], m[3] and m[6], with the
// signs +, -, +.
float determinant(const Matrix3x3f& a)
{
    const float* m = a.m;
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
}

// N is deduced from both arrays, so comparing a 3x3 with a 4x4 result does not compile.
template <int N>
void expect_elements_near(const float (&actual)[N], const float (&expected)[N])
{
    for (int i = 0; i < N; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// A rotation keeps lengths and handedness: M * transpose(M) is the
// identity and the determinant is +1 (not -1, a reflection).
void expect_rotation(const Matrix3x3f& a)
{
    expect_elements_near((a * transpose(a)).m, Matrix3x3f::identity().m);
    EXPECT_NEAR(determinant(a), 1.0f, tolerance);
}

// ---------------------------------------------------------------------------
// Builders

struct Perspective_case {
    // The field of view is in degrees, and the bounds are distances along the view.
    float fov, aspect, near, far;
    float expected[16];
};

// In the first case half of 90 degrees has tangent 1, so element 5 is 1 and element 0 is 1 /
// aspect = 0.5. Depth gives -(3 + 1) / (3 - 1) = -2 in element 10 and -2 * 3 * 1 / (3 - 1) = -3 in
// element 14. The other cases would divide by zero and must yield the identity.
const Perspective_case perspective_cases[] = {
    {90, 2, 1, 3, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0}},
    {60, 1, 2, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},   // near == far
    {0, 1.5f, 1, 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, // no field of view
    {90, 0, 1, 3, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},   // zero aspect
};

TEST(Matrix_builders, perspective)
{
    for (const auto& c : perspective_cases) {
        SCOPED_TRACE(testing::Message() << "fov " << c.fov << " aspect " << c.aspect << " near "
                                        << c.near << " far " << c.far);
        expect_elements_near(Matrix4x4f::perspective(c.fov, c.aspect, c.near, c.far).m, c.expected);
    }
}

struct Orthographic_case {
    float left, right, bottom, top, near, far;
    float expected[16];
};

// Each axis is scaled by 2 / extent and shifted by -(sum of bounds) / extent, with z negated. In
// the first case the extents 2, 4 and 2 give the scales 1, 0.5 and -1, and the shifts are -2/2,
// -4/4 and -4/2.
const Orthographic_case orthographic_cases[] = {
    {0, 2, 0, 4, 1, 3, {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -1, -1, -2, 1}},
    {-1, 3, 2, 4, -5, 5, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.2f, 0, -0.5f, -3, 0, 1}},
};

TEST(Matrix_builders, orthographic)
{
    for (const auto& c : orthographic_cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " right " << c.right);
        expect_elements_near(
            Matrix4x4f::orthographic(c.left, c.right, c.bottom, c.top, c.near, c.far).m,
            c.expected);
    }
}

struct Look_at_case {
    const char* name;
    Vector3f eye, target, up;
    // The rows are side (view cross up), corrected up (side cross view) and the reversed view
    // direction.
    Vector3f rows[3];
};

const float half_sqrt2 = 0.70710678f;

// For the first case the view is (1, 0, 0), and its cross product with (0, 0, 1) is the side (0,
// -1, 0). When up lies along the view that product is zero, so the first two rows vanish and the
// result is no rotation.
const Look_at_case look_at_cases[] = {
    {"along +x, z up", {0, 0, 0}, {1, 0, 0}, {0, 0, 1},
     {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}},
    // Eye away from the origin looking down -z with y up: the identity.
    {"down -z from an offset eye", {1, 2, 3}, {1, 2, 0}, {0, 1, 0},
     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    // Up at 45 degrees to the view: up is normalised, side and corrected
    // up are not, so both have length sin 45.
    {"slanted up", {0, 0, 0}, {4, 0, 0}, {1, 0, 1},
     {{0, -half_sqrt2, 0}, {0, 0, half_sqrt2}, {-1, 0, 0}}},
    {"up along the view", {0, 0, 0}, {0, 0, 2}, {0, 0, 3},
     {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}}},
};

TEST(Matrix_builders, look_at_rows)
{
    for (const auto& c : look_at_cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3f a = Matrix3x3f::look_at(c.eye, c.target, c.up);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "row " << r);
            // A row is spread over the three columns, so its elements lie three apart in storage.
            expect_near({a.m[r], a.m[r + 3], a.m[r + 6]}, c.rows[r]);
        }
    }
}

struct Quarter_turn_case {
    const char* name;
    // The three axis builders share this signature, which lets one loop drive them from a table.
    Matrix3x3f (*build)(double);
    Vector3f in, out;
};

// Right-handed: seen from the positive end of the axis, a positive angle
// turns counter-clockwise.
const Quarter_turn_case quarter_turn_cases[] = {
    {"x", Matrix3x3f::rotation_x, {1, 0, 0}, {1, 0, 0}},
    {"x", Matrix3x3f::rotation_x, {0, 1, 0}, {0, 0, 1}},
    {"x", Matrix3x3f::rotation_x, {0, 0, 1}, {0, -1, 0}},
    {"y", Matrix3x3f::rotation_y, {1, 0, 0}, {0, 0, -1}},
    {"y", Matrix3x3f::rotation_y, {0, 1, 0}, {0, 1, 0}},
    {"y", Matrix3x3f::rotation_y, {0, 0, 1}, {1, 0, 0}},
    {"z", Matrix3x3f::rotation_z, {1, 0, 0}, {0, 1, 0}},
    {"z", Matrix3x3f::rotation_z, {0, 1, 0}, {-1, 0, 0}},
    {"z", Matrix3x3f::rotation_z, {0, 0, 1}, {0, 0, 1}},
};

TEST(Matrix_builders, axis_rotations_turn_a_quarter_counter_clockwise)
{
    for (const auto& c : quarter_turn_cases) {
        SCOPED_TRACE(testing::Message() << "rotation_" << c.name << " of (" << c.in.x << ","
                                        << c.in.y << "," << c.in.z << ")");
        // The cosine of the rounded quarter turn is tiny but not zero, so the comparison needs a
        // tolerance.
        expect_near(c.build(quarter_turn) * c.in, c.out);
    }
}

// One angle per quadrant: a wrong sign on a sine or a cosine, or a mix-up of the two, cannot
// cancel out in all of them.
const double angles[] = {0.3, -1.2, 2.5, 4.0};

TEST(Matrix_builders, rotation_axis_about_the_coordinate_axes)
{
    struct Axis_case {
        Vector3f axis;
        Matrix3x3f (*same_as)(double);
    };
    // The length of the axis must not matter.
    const Axis_case cases[] = {
        {{1, 0, 0}, Matrix3x3f::rotation_x}, {{0, 2, 0}, Matrix3x3f::rotation_y},
        {{0, 0, 1}, Matrix3x3f::rotation_z}, {{0, 0, 5}, Matrix3x3f::rotation_z},
    };
    for (const auto& c : cases)
        for (double angle : angles) {
            SCOPED_TRACE(testing::Message() << "axis (" << c.axis.x << "," << c.axis.y << ","
                                            << c.axis.z << ") angle " << angle);
            // Whole matrices are compared, so the direction of the turn is checked along with its
            // axis.
            expect_elements_near(Matrix3x3f::rotation_axis(angle, c.axis).m, c.same_as(angle).m);
        }
}

TEST(Matrix_builders, rotation_axis_about_a_diagonal)
{
    // A third of a turn about (1, 1, 1) carries x to y, y to z, z to x.
    Matrix3x3f a = Matrix3x3f::rotation_axis(2.0943951023931957, {1, 1, 1});
    expect_near(a * Vector3f(1, 0, 0), {0, 1, 0});
    expect_near(a * Vector3f(0, 1, 0), {0, 0, 1});
    expect_near(a * Vector3f(0, 0, 1), {1, 0, 0});

    // Any axis stays where it is.
    Matrix3x3f b = Matrix3x3f::rotation_axis(0.7, {1, 2, -2});
    // The axis has length 3 and comes back at that length: scaling it to unit length affects the
    // matrix, not the vector being turned.
    expect_near(b * Vector3f(1, 2, -2), {1, 2, -2});
}

TEST(Matrix_builders, rotation_euler_is_the_transposed_product_of_axis_rotations)
{
    for (double a : angles) {
        SCOPED_TRACE(testing::Message() << "a " << a);
        // With the other two angles zero their rotations are the identity, which shows that the
        // first argument is the turn about z.
        expect_elements_near(Matrix3x3f::rotation_euler(float(a), 0, 0).m,
                             transpose(Matrix3x3f::rotation_z(a)).m);
    }
    // The angles are stored as float so that both sides start from the same rounded values;
    // passing them on as double loses nothing.
    const float triples[][3] = {{0.3f, -1.2f, 2.5f}, {-2.0f, 0.4f, 1.1f}, {1.0f, 1.0f, -0.5f}};
    for (const auto& t : triples) {
        SCOPED_TRACE(testing::Message() << t[0] << " " << t[1] << " " << t[2]);
        // The order of the factors matters: x applies first, then y, then z. Transposing the
        // product reverses both the order and the direction of each turn.
        Matrix3x3f product = Matrix3x3f::rotation_z(t[0]) * Matrix3x3f::rotation_y(t[1]) *
                             Matrix3x3f::rotation_x(t[2]);
        expect_elements_near(Matrix3x3f::rotation_euler(t[0], t[1], t[2]).m, transpose(product).m);
    }
}

TEST(Matrix_builders, rotations_are_orthonormal)
{
    for (double angle : angles) {
        SCOPED_TRACE(testing::Message() << "angle " << angle);
        expect_rotation(Matrix3x3f::rotation_x(angle));
        expect_rotation(Matrix3x3f::rotation_y(angle));
        expect_rotation(Matrix3x3f::rotation_z(angle));
        expect_rotation(Matrix3x3f::rotation_axis(angle, {1, 2, -2}));
        // Three different angles are made from one, for example 0.3, 0.15 and 0.7, so that no two
        // turns coincide.
        expect_rotation(Matrix3x3f::rotation_euler(float(angle), float(angle) * 0.5f, 1.0f - float(angle)));
    }
    // Up perpendicular to the view makes look_at a rotation too.
    expect_rotation(Matrix3x3f::look_at({1, 1, 1}, {3, 2, 1}, {0, 0, 1}));
}

// ---------------------------------------------------------------------------
// Accessors

Matrix3x3f counting_matrix()
{
    // Each element holds its own storage index, so a wrong value tells which element was read:
    // column 1 is (3, 4, 5) and row 1 is (1, 4, 7).
    Matrix3x3f a;
    for (int i = 0; i < 9; ++i)
        a.m[i] = float(i);
    return a;
}

TEST(Matrix_accessors, rows_and_columns_follow_the_column_major_storage)
{
    // The capture has to exist before the accessors run; its text staying empty shows that valid
    // indexes give no warning.
    Log_capture log;
    Matrix3x3f a = counting_matrix();
    for (int i = 0; i < 3; ++i) {
        float f = float(i);
        EXPECT_EQ(a.get_column(i), Vector3f(3 * f, 3 * f + 1, 3 * f + 2)) << "column " << i;
        EXPECT_EQ(a.get_row(i), Vector3f(f, f + 3, f + 6)) << "row " << i;
    }
    EXPECT_EQ(log.text(), "");
}

TEST(Matrix_accessors, index_out_of_range_warns_and_gives_zero)
{
    Log_capture log;
    Matrix3x3f a = counting_matrix();
    // 3 is the first index past the end. INT_MIN needs the range check to come before any
    // arithmetic, since three times it overflows an int.
    const int bad[] = {3, -1, 100, INT_MIN};
    for (int index : bad) {
        EXPECT_EQ(a.get_row(index), Vector3f(0, 0, 0)) << "row " << index;
        EXPECT_EQ(a.get_column(index), Vector3f(0, 0, 0)) << "column " << index;
    }
    // The lines alternate between row and column because the loop calls both accessors for each
    // index.
    EXPECT_EQ(log.text(),
              "(!) Illegal argument to Matrix3x3f::get_row(): 3\n"
              "(!) Illegal argument to Matrix3x3f::get_column(): 3\n"
              "(!) Illegal argument to Matrix3x3f::get_row(): -1\n"
              "(!) Illegal argument to Matrix3x3f::get_column(): -1\n"
              "(!) Illegal argument to Matrix3x3f::get_row(): 100\n"
              "(!) Illegal argument to Matrix3x3f::get_column(): 100\n"
              "(!) Illegal argument to Matrix3x3f::get_row(): -2147483648\n"
              "(!) Illegal argument to Matrix3x3f::get_column(): -2147483648\n");
}

// ---------------------------------------------------------------------------
// Operators, the same set on both sizes

template <typename M>
struct Matrix_traits;

// The warning names the matrix type, so its text is kept per size beside the dimensions.
template <>
struct Matrix_traits<Matrix3x3f> {
    static constexpr int size = 3, count = 9;
    static constexpr const char* divide_warning =
        "(!) Attempted Divide by zero in Matrix3x3f::operator/\n";
};

template <>
struct Matrix_traits<Matrix4x4f> {
    static constexpr int size = 4, count = 16;
    static constexpr const char* divide_warning =
        "(!) Attempted Divide by zero in Matrix4x4f::operator/\n";
};

template <typename M>
class Matrix_operators : public testing::Test {
protected:
    static constexpr int count = Matrix_traits<M>::count;

    // Elements start, start + step, ...: all distinct and exact in float.
    static M sequence(float start, float step)
    {
        // For a 3x3 matrix, sequence(1, 1) gives 1 to 9 and sequence(0.5f, -2) gives 0.5, -1.5 and
        // so on down to -15.5.
        M a;
        for (int i = 0; i < count; ++i)
            a[i] = start + step * float(i);
        return a;
    }

    // Both operands are const, so a test that changes a matrix in place works on a copy.
    const M a = sequence(1, 1);
    const M b = sequence(0.5f, -2);
};

using Matrix_types = testing::Types<Matrix3x3f, Matrix4x4f>;
// Each TYPED_TEST below is instantiated once per listed type. Inside one, fixture members need
// this-> because the base class depends on the type parameter.
TYPED_TEST_SUITE(Matrix_operators, Matrix_types);

TYPED_TEST(Matrix_operators, equality_compares_every_element_exactly)
{
    TypeParam same = this->a;
    EXPECT_TRUE(same == this->a);
    EXPECT_FALSE(same != this->a);
    for (int i = 0; i < this->count; ++i) {
        TypeParam other = this->a;
        // Moves one element to the next larger float, the smallest possible change, so a
        // comparison with any tolerance would fail here.
        other[i] = std::nextafter(other[i], 1e9f);
        EXPECT_FALSE(other == this->a) << "element " << i;
        EXPECT_TRUE(other != this->a) << "element " << i;
    }
}

TYPED_TEST(Matrix_operators, element_wise_arithmetic)
{
    const TypeParam& a = this->a;
    const TypeParam& b = this->b;
    TypeParam sum = a + b, difference = a - b, negated = -a;
    // The divisor 4 is a power of two, so its reciprocal is exact and the quotient can be compared
    // with == whichever way it is computed.
    TypeParam left = a * 3.0f, right = 3.0f * a, quarter = a / 4.0f;
    for (int i = 0; i < this->count; ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_EQ(sum[i], a[i] + b[i]);
        EXPECT_EQ(difference[i], a[i] - b[i]);
        EXPECT_EQ(negated[i], -a[i]);
        EXPECT_EQ(left[i], 3 * a[i]);
        EXPECT_EQ(right[i], 3 * a[i]);
        EXPECT_EQ(quarter[i], a[i] / 4);
    }

    TypeParam c = a;
    // The value of the assignment expression is compared, so these lines also check that the
    // operator returns the updated matrix. c is reset before each one because the previous
    // operator changed it.
    EXPECT_EQ(c += b, sum);
    c = a;
    EXPECT_EQ(c -= b, difference);
    c = a;
    EXPECT_EQ(c *= 3.0f, left);
    c = a;
    EXPECT_EQ(c /= 4.0f, quarter);
}

TYPED_TEST(Matrix_operators, division_multiplies_by_the_reciprocal)
{
    // x / 3 and x * (1 / 3) round differently for several of the elements.
    EXPECT_EQ(this->a / 3.0f, this->a * (1.0f / 3.0f));
    TypeParam c = this->a;
    // The in-place form has to round the same way as the binary one.
    c /= 3.0f;
    EXPECT_EQ(c, this->a * (1.0f / 3.0f));
}

TYPED_TEST(Matrix_operators, division_by_zero_warns_and_changes_nothing)
{
    // Negative zero compares equal to zero but divides to infinities of the opposite sign, so both
    // must be caught.
    for (float zero : {0.0f, -0.0f}) {
        SCOPED_TRACE(testing::Message() << "dividing by " << (std::signbit(zero) ? "-0" : "0"));
        // A fresh capture per pass keeps the lines of the two zeros apart; each pass expects one
        // from / and one from /=.
        Log_capture log;
        EXPECT_EQ(this->a / zero, this->a);
        TypeParam c = this->a;
        c /= zero;
        EXPECT_EQ(c, this->a);
        const std::string line = Matrix_traits<TypeParam>::divide_warning;
        EXPECT_EQ(log.text(), line + line);
    }
}

TYPED_TEST(Matrix_operators, identity_is_neutral_in_products)
{
    const TypeParam identity = TypeParam::identity();
    // The diagonal is every (size + 1)-th stored element.
    for (int i = 0; i < this->count; ++i)
        EXPECT_EQ(identity[i], i % (Matrix_traits<TypeParam>::size + 1) == 0 ? 1.0f : 0.0f)
            << "element " << i;
    // Matrix products do not commute, so the identity is tried on either side.
    EXPECT_EQ(identity * this->a, this->a);
    EXPECT_EQ(this->a * identity, this->a);
    TypeParam c = this->a;
    c *= identity;
    EXPECT_EQ(c, this->a);
}

TYPED_TEST(Matrix_operators, in_place_product_matches_the_product)
{
    // The elements are small integers and halves, so every product is exact.
    TypeParam c = this->a;
    // c is the left factor: c *= b means c = c * b, not b * c.
    c *= this->b;
    EXPECT_EQ(c, this->a * this->b);
    // Squaring in place must not read elements it has already overwritten.
    c = this->b;
    c *= c;
    EXPECT_EQ(c, this->b * this->b);
}

// ---------------------------------------------------------------------------
// Products

// Elements listed in storage order (column by column).
const Matrix3x3f product_a{{1, 2, 3, 4, 5, 6, 7, 8, 10}};
const Matrix3x3f product_b{{2, 0, 1, -1, 3, 0, 0, 1, 4}};

TEST(Matrix_products, ordinary_product_3x3)
{
    // Column 0 of ab is product_a times (2, 0, 1), which is 2 * (1, 2, 3) + (7, 8, 10) = (9, 12,
    // 16).
    const Matrix3x3f ab{{9, 12, 16, 11, 13, 15, 32, 37, 46}};
    // The two orders give different matrices, so swapped factors cannot pass.
    const Matrix3x3f ba{{0, 9, 13, 3, 21, 28, 6, 34, 47}};
    EXPECT_EQ(product_a * product_b, ab);
    EXPECT_EQ(product_b * product_a, ba);

    Matrix3x3f c = product_a;
    c *= product_b;
    EXPECT_EQ(c, ab);

    // Squaring in place must not read elements it has already overwritten.
    c = product_a;
    c *= c;
    // Column 0 is 1 * (1, 2, 3) + 2 * (4, 5, 6) + 3 * (7, 8, 10) = (30, 36, 45).
    EXPECT_EQ(c, Matrix3x3f({{30, 36, 45, 66, 81, 102, 109, 134, 169}}));
}

TEST(Matrix_products, matrix_times_vector_3x3)
{
    // Each input component scales the matching column.
    EXPECT_EQ(product_a * Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    // 2 * (1, 2, 3) - (4, 5, 6) + (7, 8, 10) = (5, 7, 10).
    EXPECT_EQ(product_a * Vector3f(2, -1, 1), Vector3f(5, 7, 10));
}

// Puts the offsets in elements 12 to 14, the top of the fourth column, which a product multiplies
// by the vector's w.
Matrix4x4f translation(float x, float y, float z)
{
    Matrix4x4f t = Matrix4x4f::identity();
    t[12] = x;
    t[13] = y;
    t[14] = z;
    return t;
}

Matrix4x4f scaling(float s)
{
    Matrix4x4f t = Matrix4x4f::identity();
    // Element 15 stays 1, so w passes through unscaled.
    t[0] = t[5] = t[10] = s;
    return t;
}

TEST(Matrix_products, ordinary_product_4x4)
{
    const Vector4f point(1, 1, 1, 1);
    // The right-hand factor applies first.
    EXPECT_EQ(translation(1, 2, 3) * scaling(2) * point, Vector4f(3, 4, 5, 1));
    // Here the point moves to (2, 3, 4) before it is doubled; in the line above it is doubled to
    // (2, 2, 2) and then moved.
    EXPECT_EQ(scaling(2) * translation(1, 2, 3) * point, Vector4f(4, 6, 8, 1));
    // A direction (w = 0) ignores the translation.
    EXPECT_EQ(translation(1, 2, 3) * Vector4f(1, 1, 1, 0), Vector4f(1, 1, 1, 0));

    Matrix4x4f c = translation(1, 2, 3);
    // Applying a translation twice adds its offsets.
    c *= c;
    EXPECT_EQ(c, translation(2, 4, 6));
}

// ---------------------------------------------------------------------------
// Text forms

std::string text_of(const Matrix3x3f& a)
{
    std::ostringstream out;
    out << a;
    return out.str();
}

std::string text_of(const Matrix4x4f& a)
{
    std::ostringstream out;
    out << a;
    return out.str();
}

TEST(Matrix_text, one_line_per_stored_column)
{
    // The values run from -1 to 3 in steps of a half. The text opens with a newline and ends
    // without one, so a matrix starts on a line of its own after a label.
    Matrix3x3f a;
    for (int i = 0; i < 9; ++i)
        a[i] = float(i) * 0.5f - 1;
    EXPECT_EQ(text_of(a), "\n(-1, -0.5, 0)\n(0.5, 1, 1.5)\n(2, 2.5, 3)");

    Matrix4x4f b;
    for (int i = 0; i < 16; ++i)
        b[i] = float(i);
    EXPECT_EQ(text_of(b), "\n(0, 1, 2, 3)\n(4, 5, 6, 7)\n(8, 9, 10, 11)\n(12, 13, 14, 15)");
}

}  // namespace
