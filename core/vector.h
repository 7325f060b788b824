/*
 * Provides float vectors of two, three and four components with componentwise arithmetic, dot
 * products, a 3D cross product and text streaming. The compound operators work in place and carry
 * the arithmetic. The binary ones take their left operand by value, apply the compound operator to
 * that copy and return it, so the caller's vector stays unchanged and both forms agree. In
 * particular, operator/ gets its handling of a zero divisor from operator/=.
 */
#pragma once

#include <istream>
#include <ostream>

// Plain float vectors. Vector3f serves for positions, directions and RGB
// colours (components in 0..1).
//
// Dividing by 0 yields the zero vector rather than infinities or NaN, so a
// degenerate length never spreads through later arithmetic.

struct Vector2f {
    // These zero defaults are what make the defaulted constructor below yield the zero vector, in
    // constant expressions too.
    float x = 0, y = 0;

    constexpr Vector2f() = default;
    constexpr Vector2f(float x_, float y_) : x(x_), y(y_) {}

    Vector2f& operator+=(const Vector2f& o) { x += o.x; y += o.y; return *this; }
    Vector2f& operator-=(const Vector2f& o) { x -= o.x; y -= o.y; return *this; }
    Vector2f& operator*=(float f) { x *= f; y *= f; return *this; }
    Vector2f& operator/=(float f);
};

struct Vector3f {
    float x = 0, y = 0, z = 0;

    constexpr Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    // The factor is a copy, so scaling a vector by one of its own components is well defined: with
    // v = (2,3,4), v *= v.x uses 2 throughout and gives (4,6,8).
    Vector3f& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    Vector3f& operator/=(float f);
};

// Here w is an ordinary fourth component with no homogeneous meaning: adding (1,2,3,1) and
// (4,5,6,1) gives (5,7,9,2), and nothing divides by w afterwards.
struct Vector4f {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vector4f() = default;
    constexpr Vector4f(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    Vector4f& operator+=(const Vector4f& o)
    {
        x += o.x; y += o.y; z += o.z; w += o.w;
        return *this;
    }
    Vector4f& operator-=(const Vector4f& o)
    {
        x -= o.x; y -= o.y; z -= o.z; w -= o.w;
        return *this;
    }
    Vector4f& operator*=(float f)
    {
        x *= f; y *= f; z *= f; w *= f;
        return *this;
    }
    Vector4f& operator/=(float f);
};

// Vector2f

inline bool operator==(const Vector2f& a, const Vector2f& b) { return a.x == b.x && a.y == b.y; }
// Defined as the negation of ==, which compares exactly and without tolerance. A vector with a NaN
// component is therefore unequal even to itself.
inline bool operator!=(const Vector2f& a, const Vector2f& b) { return !(a == b); }
inline Vector2f operator-(const Vector2f& a) { return {-a.x, -a.y}; }
inline Vector2f operator+(Vector2f a, const Vector2f& b) { return a += b; }
inline Vector2f operator-(Vector2f a, const Vector2f& b) { return a -= b; }
inline Vector2f operator*(Vector2f a, float f) { return a *= f; }
inline Vector2f operator*(float f, Vector2f a) { return a *= f; }
inline Vector2f operator/(Vector2f a, float f) { return a /= f; }
inline float dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
float length(const Vector2f& v);
Vector2f normalize(const Vector2f& v);

// Vector3f

inline bool operator==(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vector3f& a, const Vector3f& b) { return !(a == b); }
// A component of 0 becomes -0, which still compares equal to 0.
inline Vector3f operator-(const Vector3f& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3f operator+(Vector3f a, const Vector3f& b) { return a += b; }
inline Vector3f operator-(Vector3f a, const Vector3f& b) { return a -= b; }
inline Vector3f operator*(Vector3f a, float f) { return a *= f; }
inline Vector3f operator*(float f, Vector3f a) { return a *= f; }
inline Vector3f operator/(Vector3f a, float f) { return a /= f; }
inline float dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is perpendicular to both operands and follows the right-hand rule: (1,0,0) and
// (0,1,0) give (0,0,1), because z is 1*1 - 0*0. Swapping the operands flips the sign, and parallel
// operands give zero up to rounding.
inline Vector3f cross(const Vector3f& a, const Vector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const Vector3f& v);
Vector3f normalize(const Vector3f& v);

// Vector4f

inline bool operator==(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Vector4f& a, const Vector4f& b) { return !(a == b); }
inline Vector4f operator-(const Vector4f& a) { return {-a.x, -a.y, -a.z, -a.w}; }
inline Vector4f operator+(Vector4f a, const Vector4f& b) { return a += b; }
inline Vector4f operator-(Vector4f a, const Vector4f& b) { return a -= b; }
inline Vector4f operator*(Vector4f a, float f) { return a *= f; }
inline Vector4f operator*(float f, Vector4f a) { return a *= f; }
inline Vector4f operator/(Vector4f a, float f) { return a /= f; }
// All four products count, so a plane (normal, offset) dotted with a point whose w is 1 evaluates
// the plane equation: (0,0,1,-2) and (5,6,3,1) give 3 - 2 = 1.
inline float dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
float length(const Vector4f& v);
Vector4f normalize(const Vector4f& v);

// Text forms. Reading takes whitespace-separated floats in component order;
// a component that fails to read keeps its value, and the components after
// it are not read. Writing gives "(x,y,z)": no blanks, no line break, each
// component in the stream's current number format.

std::istream& operator>>(std::istream& in, Vector2f& v);
std::istream& operator>>(std::istream& in, Vector3f& v);
std::istream& operator>>(std::istream& in, Vector4f& v);
// The written form cannot be fed back to operator>>, since the opening parenthesis is not a float
// and the first component would fail to read.
std::ostream& operator<<(std::ostream& out, const Vector2f& v);
std::ostream& operator<<(std::ostream& out, const Vector3f& v);
std::ostream& operator<<(std::ostream& out, const Vector4f& v);
