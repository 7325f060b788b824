/*
 * Implements the arithmetic, constructors and text output of the column-major 3x3 and 4x4 float
 * matrices. Element-wise work, matrix products and printing go through templates on the raw
 * arrays, so both sizes behave alike. The 3x3 brace lists are read by columns: each group of three
 * is the image of one axis. Matrix products are built in a fresh object before being assigned, so
 * a matrix can be multiplied by itself.
 */
#include "core/matrix.h"

#include <cmath>
#include <ostream>

#include "core/logger.h"

namespace {

// The shared element-wise operations of both sizes, over `N` stored floats.

template <int N>
bool equal(const float (&a)[N], const float (&b)[N])
{
    // The comparison is exact, without tolerance: a NaN makes a matrix unequal even to itself,
    // while 0 and -0 match.
    for (int i = 0; i < N; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// a += sign * b, element by element.
template <int N>
void add(float (&a)[N], const float (&b)[N], float sign)
{
    for (int i = 0; i < N; ++i)
        a[i] += sign * b[i];
}

template <int N>
void scale(float (&a)[N], float f)
{
    for (int i = 0; i < N; ++i)
        a[i] *= f;
}

// The product of two column-major `Size` x `Size` matrices. `out` must not
// alias either operand.
template <int Size>
void multiply(const float* a, const float* b, float* out)
{
    for (int c = 0; c < Size; ++c)
        for (int r = 0; r < Size; ++r) {
            float sum = 0;
            // Row r of a meets column c of b. For Size 3, r = 0 and c = 1 this gives out[3] = a[0]
            // * b[3] + a[3] * b[4] + a[6] * b[5].
            for (int k = 0; k < Size; ++k)
                sum += a[Size * k + r] * b[Size * c + k];
            out[Size * c + r] = sum;
        }
}

template <int Size>
void write_columns(std::ostream& out, const float* a)
{
    out << '\n';
    // Each printed line is a stored column, so the text looks transposed: the translation of a 4x4
    // matrix shows in its last line.
    for (int c = 0; c < Size; ++c) {
        if (c > 0)
            out << '\n';
        out << '(';
        for (int r = 0; r < Size; ++r) {
            if (r > 0)
                out << ", ";
            out << double(a[Size * c + r]);
        }
        out << ')';
    }
}

}  // namespace

// Matrix3x3f

Matrix3x3f Matrix3x3f::rotation_x(double angle)
{
    float c = float(std::cos(angle)), s = float(std::sin(angle));
    // At a quarter turn c = 0 and s = 1, so the second column is (0, 0, 1): y goes to z.
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}

Matrix3x3f Matrix3x3f::rotation_y(double angle)
{
    float c = float(std::cos(angle)), s = float(std::sin(angle));
    return {{c, 0, -s, 0, 1, 0, s, 0, c}};
}

Matrix3x3f Matrix3x3f::rotation_z(double angle)
{
    float c = float(std::cos(angle)), s = float(std::sin(angle));
    return {{c, s, 0, -s, c, 0, 0, 0, 1}};
}

Matrix3x3f Matrix3x3f::rotation_axis(double angle, const Vector3f& axis)
{
    // A zero axis would make this reciprocal infinite and fill the result with NaN. With axis (0,
    // 0, 1) the formula reduces to rotation_z.
    float inv = 1.0f / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float x = axis.x * inv, y = axis.y * inv, z = axis.z * inv;
    float c = float(std::cos(angle)), s = float(std::sin(angle)), t = 1 - c;
    return {{x * x + c * (1 - x * x), t * x * y + z * s, t * x * z - y * s,
             t * x * y - z * s, y * y + c * (1 - y * y), t * y * z + x * s,
             t * x * z + y * s, t * y * z - x * s, z * z + c * (1 - z * z)}};
}

Matrix3x3f Matrix3x3f::rotation_euler(float a, float b, float c)
{
    float ca = std::cos(a), sa = std::sin(a);
    float cb = std::cos(b), sb = std::sin(b);
    float cc = std::cos(c), sc = std::sin(c);
    // Being a transpose, this turns the opposite way to the single-axis functions: with b = c = 0
    // and a quarter turn for a, x goes to -y, whereas rotation_z sends it to y.
    return {{ca * cb, sc * sb * ca - cc * sa, sb * ca * cc + sa * sc,
             cb * sa, cc * ca + sc * sa * sb, sa * sb * cc - ca * sc,
             -sb, sc * cb, cc * cb}};
}

Matrix3x3f Matrix3x3f::look_at(const Vector3f& eye, const Vector3f& target, const Vector3f& up)
{
    // Only the direction from eye to target counts; no translation is stored. Eye at the origin,
    // target (0, 0, -1) and up (0, 1, 0) give the identity. If eye equals target, normalize()
    // returns zero and so every element is zero.
    Vector3f f = normalize(target - eye);
    Vector3f u = normalize(up);
    Vector3f side = cross(f, u);
    Vector3f up2 = cross(side, f);
    return {{side.x, up2.x, -f.x, side.y, up2.y, -f.y, side.z, up2.z, -f.z}};
}

Vector3f Matrix3x3f::get_column(int index) const
{
    if (index < 0 || index > 2) {
        logger.warning << "Illegal argument to Matrix3x3f::get_column(): " << index << std::endl;
        return {};
    }
    return {m[3 * index], m[3 * index + 1], m[3 * index + 2]};
}

Vector3f Matrix3x3f::get_row(int index) const
{
    if (index < 0 || index > 2) {
        logger.warning << "Illegal argument to Matrix3x3f::get_row(): " << index << std::endl;
        return {};
    }
    // Neighbours in a row lie one whole column, three floats, apart.
    return {m[index], m[index + 3], m[index + 6]};
}

Matrix3x3f& Matrix3x3f::operator+=(const Matrix3x3f& o)
{
    add(m, o.m, 1.0f);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator-=(const Matrix3x3f& o)
{
    add(m, o.m, -1.0f);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(float f)
{
    scale(m, f);
    return *this;
}

// Both division forms go through here, so /= reports under operator/ too.
Matrix3x3f& Matrix3x3f::operator/=(float f)
{
    if (f == 0) {
        logger.warning << "Attempted Divide by zero in Matrix3x3f::operator/" << std::endl;
        return *this;
    }
    scale(m, 1.0f / f);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& o)
{
    return *this = *this * o;
}

bool operator==(const Matrix3x3f& a, const Matrix3x3f& b)
{
    return equal(a.m, b.m);
}

Matrix3x3f operator-(const Matrix3x3f& a)
{
    Matrix3x3f out = a;
    scale(out.m, -1.0f);
    return out;
}

Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b)
{
    Matrix3x3f out;
    multiply<3>(a.m, b.m, out.m);
    return out;
}

Vector3f operator*(const Matrix3x3f& a, const Vector3f& v)
{
    const float* m = a.m;
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z,
            m[1] * v.x + m[4] * v.y + m[7] * v.z,
            m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

std::ostream& operator<<(std::ostream& out, const Matrix3x3f& a)
{
    write_columns<3>(out, a.m);
    return out;
}

// Matrix4x4f

Matrix4x4f Matrix4x4f::perspective(float fov, float aspect, float near, float far)
{
    Matrix4x4f out = identity();
    // Half the angle, converted from degrees to radians. For fov 90 the cotangent below is 1, so
    // m[5] = 1 and m[0] = 1 / aspect.
    double half = fov * 0.5 * 0.017453292519943295;
    double depth = double(far) - double(near);
    double sine = std::sin(half);
    // At this point out is still the identity, which is returned when a divisor below would be
    // zero.
    if (depth == 0 || sine == 0 || aspect == 0)
        return out;
    double cot = std::cos(half) / sine;
    out.m[0] = float(cot / aspect);
    out.m[5] = float(cot);
    // With m[11] = -1 and m[15] = 0, w becomes -z, so dividing by w shrinks distant points. Near 1
    // and far 3 give m[10] = -2 and m[14] = -3: z = -1 ends at -1 / 1 = -1 and z = -3 at 3 / 3 =
    // 1.
    out.m[10] = float(-(double(far) + near) / depth);
    out.m[11] = -1;
    out.m[14] = float(-2 * double(near) * far / depth);
    out.m[15] = 0;
    return out;
}

Matrix4x4f Matrix4x4f::orthographic(float left, float right, float bottom, float top, float near,
                                    float far)
{
    Matrix4x4f out;
    // The two bounds of a pair must differ, as their differences are divisors. Left 0 and right
    // 800 give m[0] = 0.0025 and m[12] = -1, so x = 0 lands on -1 and x = 800 on 1.
    out.m[0] = 2 / (right - left);
    out.m[5] = 2 / (top - bottom);
    out.m[10] = -2 / (far - near);
    out.m[12] = (left + right) / (left - right);
    out.m[13] = (bottom + top) / (bottom - top);
    out.m[14] = (near + far) / (near - far);
    out.m[15] = 1;
    return out;
}

Matrix4x4f& Matrix4x4f::operator+=(const Matrix4x4f& o)
{
    add(m, o.m, 1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator-=(const Matrix4x4f& o)
{
    add(m, o.m, -1.0f);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(float f)
{
    scale(m, f);
    return *this;
}

// Both division forms go through here, so /= reports under operator/ too.
Matrix4x4f& Matrix4x4f::operator/=(float f)
{
    if (f == 0) {
        logger.warning << "Attempted Divide by zero in Matrix4x4f::operator/" << std::endl;
        return *this;
    }
    scale(m, 1.0f / f);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& o)
{
    return *this = *this * o;
}

bool operator==(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return equal(a.m, b.m);
}

Matrix4x4f operator-(const Matrix4x4f& a)
{
    Matrix4x4f out = a;
    scale(out.m, -1.0f);
    return out;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    multiply<4>(a.m, b.m, out.m);
    return out;
}

Vector4f operator*(const Matrix4x4f& a, const Vector4f& v)
{
    const float* m = a.m;
    // The fourth column holds the translation and is scaled by v.w: a point with w = 1 moves, a
    // direction with w = 0 does not.
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

std::ostream& operator<<(std::ostream& out, const Matrix4x4f& a)
{
    write_columns<4>(out, a.m);
    return out;
}
