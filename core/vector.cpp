#include "core/vector.h"

#include <cmath>

namespace {

// Lengths are summed in double: float squares overflow above about 1e19
// and vanish below about 1e-19, which would turn a perfectly good direction
// into infinity or zero.
double length_of(double x, double y, double z = 0, double w = 0)
{
    return std::sqrt(x * x + y * y + z * z + w * w);
}

// The standard extraction writes 0 into its target when it fails, so each
// component is read into a temporary and kept only on success. A stream
// that has already failed reads nothing.
bool read_component(std::istream& in, float& out)
{
    float value;
    if (!(in >> value))
        return false;
    out = value;
    return true;
}

}  // namespace

// Division multiplies by one reciprocal, as the matrices do. Dividing by 0
// gives the zero vector whatever the components held (even infinities).
Vector2f& Vector2f::operator/=(float f)
{
    if (f == 0)
        return *this = Vector2f();
    return *this *= 1.0f / f;
}

Vector3f& Vector3f::operator/=(float f)
{
    if (f == 0)
        return *this = Vector3f();
    return *this *= 1.0f / f;
}

Vector4f& Vector4f::operator/=(float f)
{
    if (f == 0)
        return *this = Vector4f();
    return *this *= 1.0f / f;
}

float length(const Vector2f& v)
{
    return float(length_of(v.x, v.y));
}

float length(const Vector3f& v)
{
    return float(length_of(v.x, v.y, v.z));
}

float length(const Vector4f& v)
{
    return float(length_of(v.x, v.y, v.z, v.w));
}

// Each component is divided by the double length rather than multiplied by
// its reciprocal: for a subnormal length the float reciprocal would already
// be infinite.
Vector2f normalize(const Vector2f& v)
{
    double len = length_of(v.x, v.y);
    if (len == 0)
        return {};
    return {float(v.x / len), float(v.y / len)};
}

Vector3f normalize(const Vector3f& v)
{
    double len = length_of(v.x, v.y, v.z);
    if (len == 0)
        return {};
    return {float(v.x / len), float(v.y / len), float(v.z / len)};
}

Vector4f normalize(const Vector4f& v)
{
    double len = length_of(v.x, v.y, v.z, v.w);
    if (len == 0)
        return {};
    return {float(v.x / len), float(v.y / len), float(v.z / len), float(v.w / len)};
}

std::istream& operator>>(std::istream& in, Vector2f& v)
{
    if (read_component(in, v.x))
        read_component(in, v.y);
    return in;
}

std::istream& operator>>(std::istream& in, Vector3f& v)
{
    if (read_component(in, v.x) && read_component(in, v.y))
        read_component(in, v.z);
    return in;
}

std::istream& operator>>(std::istream& in, Vector4f& v)
{
    if (read_component(in, v.x) && read_component(in, v.y) && read_component(in, v.z))
        read_component(in, v.w);
    return in;
}

// Components go out as doubles so the stream's precision and flags apply
// exactly as they would to any other number written to it.
std::ostream& operator<<(std::ostream& out, const Vector2f& v)
{
    return out << '(' << double(v.x) << ',' << double(v.y) << ')';
}

std::ostream& operator<<(std::ostream& out, const Vector3f& v)
{
    return out << '(' << double(v.x) << ',' << double(v.y) << ',' << double(v.z) << ')';
}

std::ostream& operator<<(std::ostream& out, const Vector4f& v)
{
    return out << '(' << double(v.x) << ',' << double(v.y) << ',' << double(v.z) << ','
               << double(v.w) << ')';
}
