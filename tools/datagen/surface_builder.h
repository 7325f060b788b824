#pragma once

// Builds the triangle surfaces of an area from quads, walls with openings
// and boxes, one material per builder. Large faces are cut into a grid of
// cells (the density), and a builder starts a new surface of the same
// material whenever the next face would pass the map's 16-bit counts.

#include <string>
#include <vector>

#include "tools/datagen/world.h"

namespace datagen {

// Planar texture mapping: s = dot(p, s_axis), t = dot(p, t_axis).
struct Texture_axes {
    Vec3 s_axis, t_axis;
};

// The mapping of a face that `facing` points away from, seen from that
// side: s grows to the right and t upwards (along +z for walls, +y for
// floors and ceilings), `scale` world units per texture.
Texture_axes face_axes(Vec3 facing, double scale);

class Surface_builder {
public:
    Surface_builder(std::string material, int density);

    // A planar convex quad whose corners turn counter-clockwise seen from
    // the side `normal` points to.
    void add_quad(const Vec3 (&corners)[4], Vec3 normal, const Texture_axes& axes);
    void add_triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, const Texture_axes& axes);

    // Faces added while this is set are written with the opposite winding
    // (clockwise seen from their normal); the map reader turns them back.
    void set_reversed(bool reversed) { reversed_ = reversed; }

    // Moves the surfaces that hold triangles to the end of `out`.
    void append_to(std::vector<Surface>& out);

private:
    Surface& room_for(std::size_t vertices, std::size_t indices);
    void add_triangle_indices(Surface& surface, std::uint32_t a, std::uint32_t b, std::uint32_t c);

    std::string material_;
    int density_;
    bool reversed_ = false;
    std::vector<Surface> surfaces_;
};

// An opening in a wall, in the wall's own coordinates: u along the wall
// from its start, v upwards from its foot. With apex above top the opening
// is a pointed arch: its sides end at top and meet at (middle, apex).
struct Opening {
    double u0 = 0, u1 = 0, bottom = 0, top = 0, apex = 0;
};

// A vertical wall of the points origin + u·along + v·(0, 0, 1) for u in
// [0, length] and v in [0, height], `along` a unit vector, seen from the
// side `facing` points to, with the openings cut out. Openings lie inside
// the wall and apart from each other, in the order of u.
void add_wall(Surface_builder& builder, Vec3 origin, Vec3 along, double length, double height, Vec3 facing,
              const std::vector<Opening>& openings, double texture_scale);

// The outline of an opening in world coordinates: four points, or five
// for a pointed arch (bottom edge first, then up the far side, over the
// apex and down).
std::vector<Vec3> opening_outline(Vec3 origin, Vec3 along, const Opening& opening);

// The faces of an axis-aligned box seen from outside, without its bottom
// face when it stands on the floor.
void add_box(Surface_builder& builder, Vec3 min, Vec3 max, bool with_bottom, double texture_scale);

}  // namespace datagen
