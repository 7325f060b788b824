#pragma once

#include <cassert>
#include <ostream>

#include "core/vector.h"

// Both matrices store their elements column by column, the order OpenGL
// expects: element (row r, column c) is m[3 * c + r] (m[4 * c + r]).
// Rotations are right-handed and their angles in radians; a matrix applies
// to a column vector on its right.
struct Matrix3x3f {
    float m[9] = {};

    static constexpr Matrix3x3f identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
    static Matrix3x3f rotation_x(double angle);
    static Matrix3x3f rotation_y(double angle);
    static Matrix3x3f rotation_z(double angle);
    // The axis need not be unit length, but must not be zero.
    static Matrix3x3f rotation_axis(double angle, const Vector3f& axis);
    // The transpose of rotation_z(a) * rotation_y(b) * rotation_x(c).
    static Matrix3x3f rotation_euler(float a, float b, float c);
    // Rows: side, corrected up, minus forward. Side and corrected up are
    // left unnormalised, so they are unit vectors only when `up` is
    // perpendicular to the view direction.
    static Matrix3x3f look_at(const Vector3f& eye, const Vector3f& target, const Vector3f& up);

    // An index outside 0..2 logs a warning and gives the zero vector.
    Vector3f get_column(int index) const;
    Vector3f get_row(int index) const;

    // Storage index, 0..8.
    float& operator[](int index)
    {
        assert(index >= 0 && index < 9);
        return m[index];
    }
    const float& operator[](int index) const
    {
        assert(index >= 0 && index < 9);
        return m[index];
    }

    Matrix3x3f& operator+=(const Matrix3x3f& o);
    Matrix3x3f& operator-=(const Matrix3x3f& o);
    Matrix3x3f& operator*=(float f);
    // Dividing by 0 logs a warning and leaves the matrix as it was.
    Matrix3x3f& operator/=(float f);
    // The ordinary product: this becomes this * o.
    Matrix3x3f& operator*=(const Matrix3x3f& o);
};

struct Matrix4x4f {
    float m[16] = {};

    static constexpr Matrix4x4f identity()
    {
        return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }
    // Vertical field of view in degrees, aspect = width / height. A zero
    // depth range, a zero field of view or a zero aspect give the identity.
    static Matrix4x4f perspective(float fov, float aspect, float near, float far);
    static Matrix4x4f orthographic(float left, float right, float bottom, float top, float near,
                                   float far);

    // Storage index, 0..15.
    float& operator[](int index)
    {
        assert(index >= 0 && index < 16);
        return m[index];
    }
    const float& operator[](int index) const
    {
        assert(index >= 0 && index < 16);
        return m[index];
    }

    Matrix4x4f& operator+=(const Matrix4x4f& o);
    Matrix4x4f& operator-=(const Matrix4x4f& o);
    Matrix4x4f& operator*=(float f);
    // Dividing by 0 logs a warning and leaves the matrix as it was.
    Matrix4x4f& operator/=(float f);
    // The ordinary product: this becomes this * o.
    Matrix4x4f& operator*=(const Matrix4x4f& o);
};

// Matrix3x3f

bool operator==(const Matrix3x3f& a, const Matrix3x3f& b);
inline bool operator!=(const Matrix3x3f& a, const Matrix3x3f& b) { return !(a == b); }
Matrix3x3f operator-(const Matrix3x3f& a);
inline Matrix3x3f operator+(Matrix3x3f a, const Matrix3x3f& b) { return a += b; }
inline Matrix3x3f operator-(Matrix3x3f a, const Matrix3x3f& b) { return a -= b; }
inline Matrix3x3f operator*(Matrix3x3f a, float f) { return a *= f; }
inline Matrix3x3f operator*(float f, Matrix3x3f a) { return a *= f; }
inline Matrix3x3f operator/(Matrix3x3f a, float f) { return a /= f; }
Matrix3x3f operator*(const Matrix3x3f& a, const Matrix3x3f& b);
Vector3f operator*(const Matrix3x3f& a, const Vector3f& v);

// Matrix4x4f

bool operator==(const Matrix4x4f& a, const Matrix4x4f& b);
inline bool operator!=(const Matrix4x4f& a, const Matrix4x4f& b) { return !(a == b); }
Matrix4x4f operator-(const Matrix4x4f& a);
inline Matrix4x4f operator+(Matrix4x4f a, const Matrix4x4f& b) { return a += b; }
inline Matrix4x4f operator-(Matrix4x4f a, const Matrix4x4f& b) { return a -= b; }
inline Matrix4x4f operator*(Matrix4x4f a, float f) { return a *= f; }
inline Matrix4x4f operator*(float f, Matrix4x4f a) { return a *= f; }
inline Matrix4x4f operator/(Matrix4x4f a, float f) { return a /= f; }
Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);
Vector4f operator*(const Matrix4x4f& a, const Vector4f& v);

// Text forms: a line break, then one line "(e, e, e)" per stored column,
// with line breaks between the lines and none after the last.
std::ostream& operator<<(std::ostream& out, const Matrix3x3f& a);
std::ostream& operator<<(std::ostream& out, const Matrix4x4f& a);
