/*
 * Turns walls, boxes, quads and triangles into indexed surfaces of one material. Faces end in
 * add_quad or add_triangle, which reserve space through room_for, append vertices with projected
 * texture coordinates, and leave the winding to add_triangle_indices. Walls are cut around their
 * openings in flat wall coordinates, which Wall_frame maps to world corners, and a box is four
 * such walls plus its caps. append_to hands over the result and empties the builder.
 */
#include "tools/datagen/surface_builder.h"

#include <cmath>
#include <utility>

namespace datagen {

namespace {

constexpr Vec3 up{0, 0, 1};

Vec3 lerp(Vec3 a, Vec3 b, double f) { return a + (b - a) * f; }

// Texture coordinates come from the world position, so neighbouring faces with the same axes
// continue the texture without a jump.
Vertex make_vertex(Vec3 p, Vec3 normal, const Texture_axes& axes)
{
    return {p, dot(p, axes.s_axis), dot(p, axes.t_axis), normal};
}

}  // namespace

Texture_axes face_axes(Vec3 facing, double scale)
{
    // With a scale of 64, moving 64 units along an axis advances the coordinate by 1; the scale
    // must not be zero.
    const double k = 1.0 / scale;
    if (std::fabs(facing.z) > 0.5)  // floor or ceiling
        return {{k, 0, 0}, {0, k, 0}};
    // Seen from the facing side, the viewer looks along −facing; with +z
    // up, the right-hand direction is (−facing) × up = up × facing.
    Vec3 level{facing.x, facing.y, 0};
    // Dropping z and normalising again keeps t vertical for a leaning face. A facing of (0, -1, 0)
    // gives an s axis along +x.
    level = level * (1.0 / std::sqrt(dot(level, level)));
    return {cross(up, level) * k, up * k};
}

// add_quad divides by the density, so values below 1 become 1.
Surface_builder::Surface_builder(std::string material, int density)
    : material_(std::move(material)), density_(density < 1 ? 1 : density)
{
}

// Callers ask for a whole face at once, so no face is spread over two surfaces. The reference
// holds only until the next call, which may grow surfaces_ and move its elements.
Surface& Surface_builder::room_for(std::size_t vertices, std::size_t indices)
{
    if (surfaces_.empty() || surfaces_.back().vertices.size() + vertices > max_surface_count ||
        surfaces_.back().indices.size() + indices > max_surface_count) {
        surfaces_.emplace_back();
        surfaces_.back().material = material_;
    }
    return surfaces_.back();
}

// Exchanging the last two indices turns the triangle round while its vertices and normals stay the
// same.
void Surface_builder::add_triangle_indices(Surface& surface, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    surface.indices.push_back(a);
    surface.indices.push_back(reversed_ ? c : b);
    surface.indices.push_back(reversed_ ? b : c);
}

// A density of 4 gives 5 x 5 = 25 vertices and 4 x 4 x 6 = 96 indices.
void Surface_builder::add_quad(const Vec3 (&corners)[4], Vec3 normal, const Texture_axes& axes)
{
    const int n = density_;
    const std::size_t row = static_cast<std::size_t>(n) + 1;
    Surface& surface = room_for(row * row, 6 * static_cast<std::size_t>(n) * n);
    // Indices count from the start of the surface, which may already hold other faces.
    const auto first = static_cast<std::uint32_t>(surface.vertices.size());
    for (int j = 0; j <= n; ++j) {
        const double v = double(j) / n;
        // Each row runs between points on the left and right edges, so the grid also fits quads
        // that are not rectangles, such as those above an arch.
        const Vec3 left = lerp(corners[0], corners[3], v);
        const Vec3 right = lerp(corners[1], corners[2], v);
        for (int i = 0; i <= n; ++i)
            surface.vertices.push_back(make_vertex(lerp(left, right, double(i) / n), normal, axes));
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // With n = 2 and first = 0, a row has 3 vertices and the first cell is a = 0, b = 1, c
            // = 4, d = 3: triangles 0 1 4 and 0 4 3, turning like the corners.
            const auto a = static_cast<std::uint32_t>(first + j * row + i);
            const auto b = static_cast<std::uint32_t>(a + 1);
            const auto c = static_cast<std::uint32_t>(a + row + 1);
            const auto d = static_cast<std::uint32_t>(a + row);
            add_triangle_indices(surface, a, b, c);
            add_triangle_indices(surface, a, c, d);
        }
    }
}

void Surface_builder::add_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, const Texture_axes& axes)
{
    // The density does not apply here: a triangle stays whole.
    Surface& surface = room_for(3, 3);
    const auto first = static_cast<std::uint32_t>(surface.vertices.size());
    for (Vec3 p : {a, b, c})
        surface.vertices.push_back(make_vertex(p, normal, axes));
    add_triangle_indices(surface, first, first + 1, first + 2);
}

void Surface_builder::append_to(std::vector<Surface>& out)
{
    for (Surface& surface : surfaces_)
        if (!surface.indices.empty())
            out.push_back(std::move(surface));
    // The surfaces were moved from; clearing makes the next face start a new one. The reversed
    // setting stays.
    surfaces_.clear();
}

namespace {

struct Wall_frame {
    Vec3 origin, along, facing;
    bool flipped;  // along × up points away from the facing side

    Vec3 at(double u, double v) const { return origin + along * u + up * v; }

    // A quad of the wall given by its corners in wall coordinates,
    // counter-clockwise in the (u, v) plane.
    void quad(Surface_builder& builder, const Texture_axes& axes, double u0, double v0, double u1, double v1,
              double u2, double v2, double u3, double v3) const
    {
        if (!flipped) {
            const Vec3 corners[4] = {at(u0, v0), at(u1, v1), at(u2, v2), at(u3, v3)};
            builder.add_quad(corners, facing, axes);
        } else {
            // Seen from the facing side, u runs leftwards here, so the left and right corners
            // change places to keep the order counter-clockwise.
            const Vec3 corners[4] = {at(u1, v1), at(u0, v0), at(u3, v3), at(u2, v2)};
            builder.add_quad(corners, facing, axes);
        }
    }
    void rect(Surface_builder& builder, const Texture_axes& axes, double u0, double v0, double u1, double v1) const
    {
        // Drops empty strips, such as the one below a door whose bottom is 0.
        if (u1 > u0 && v1 > v0)
            quad(builder, axes, u0, v0, u1, v0, u1, v1, u0, v1);
    }
};

}  // namespace

void add_wall(Surface_builder& builder, Vec3 origin, Vec3 along, double length, double height, Vec3 facing,
              const std::vector<Opening>& openings, double texture_scale)
{
    // For along = +x, along × up is -y: a wall facing -y is not flipped, one facing +y is.
    const Wall_frame wall{origin, along, facing, dot(cross(along, up), facing) < 0};
    const Texture_axes axes = face_axes(facing, texture_scale);
    // u is where the last opening ended. In a wall 10 long and 4 high, a door from 3 to 5 with top
    // 2.5 leaves 0 to 3 at full height, 3 to 5 from 2.5 to 4, and 5 to 10 at full height. Openings
    // out of order would make strips cover earlier ones.
    double u = 0;
    for (const Opening& o : openings) {
        wall.rect(builder, axes, u, 0, o.u0, height);
        wall.rect(builder, axes, o.u0, 0, o.u1, o.bottom);
        if (o.apex > o.top) {
            // Above a pointed arch: two quads that meet over the apex.
            const double middle = (o.u0 + o.u1) / 2;
            wall.quad(builder, axes, o.u0, o.top, middle, o.apex, middle, height, o.u0, height);
            wall.quad(builder, axes, middle, o.apex, o.u1, o.top, o.u1, height, middle, height);
        } else {
            wall.rect(builder, axes, o.u0, o.top, o.u1, height);
        }
        u = o.u1;
    }
    wall.rect(builder, axes, u, 0, length, height);
}

// The points turn counter-clockwise in (u, v), whichever way the wall faces.
std::vector<Vec3> opening_outline(Vec3 origin, Vec3 along, const Opening& o)
{
    auto at = [&](double u, double v) { return origin + along * u + up * v; };
    std::vector<Vec3> points{at(o.u0, o.bottom), at(o.u1, o.bottom), at(o.u1, o.top)};
    if (o.apex > o.top)
        points.push_back(at((o.u0 + o.u1) / 2, o.apex));
    points.push_back(at(o.u0, o.top));
    return points;
}

void add_box(Surface_builder& builder, Vec3 min, Vec3 max, bool with_bottom, double texture_scale)
{
    const Vec3 size = max - min;
    // Each side runs from a corner so that along × up points out of the
    // box, the side from which it is seen.
    struct Side {
        Vec3 origin, along, facing;
        double length;
    };
    const Side sides[4] = {
        {min, {1, 0, 0}, {0, -1, 0}, size.x},
        {{max.x, min.y, min.z}, {0, 1, 0}, {1, 0, 0}, size.y},
        {{max.x, max.y, min.z}, {-1, 0, 0}, {0, 1, 0}, size.x},
        {{min.x, max.y, min.z}, {0, -1, 0}, {-1, 0, 0}, size.y},
    };
    // Without openings each side is a single rectangle, and a box of no height gets no sides.
    for (const Side& s : sides)
        add_wall(builder, s.origin, s.along, s.length, size.z, s.facing, {}, texture_scale);
    const Vec3 top[4] = {{min.x, min.y, max.z}, {max.x, min.y, max.z}, {max.x, max.y, max.z}, {min.x, max.y, max.z}};
    builder.add_quad(top, {0, 0, 1}, face_axes({0, 0, 1}, texture_scale));
    if (with_bottom) {
        // Runs the opposite way round from the top, so that it is counter-clockwise seen from
        // below.
        const Vec3 bottom[4] = {{min.x, min.y, min.z}, {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, min.y, min.z}};
        builder.add_quad(bottom, {0, 0, -1}, face_axes({0, 0, -1}, texture_scale));
    }
}

}  // namespace datagen
