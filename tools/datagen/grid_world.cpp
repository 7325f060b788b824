/*
 * Builds a world of n × n equal rooms: a model for each room, then the portals, the tree of
 * splitting planes, the lights and the player start. The number y * n + x ties these together, as
 * it names a room's model, its side of a portal, its leaf in the tree and its lamp. A change to
 * the numbering must therefore reach all of them.
 */
#include "tools/datagen/grid_world.h"

#include <string>

#include "tools/datagen/surface_builder.h"

namespace datagen {

namespace {

// The doorways sit in the middle of each wall.
const Opening doorway{3, 5, 0, 2.8};

constexpr Vec3 x_axis{1, 0, 0}, y_axis{0, 1, 0};

Model make_room(int n, int x, int y, int density)
{
    const double x0 = x * room_size, y0 = y * room_size, x1 = x0 + room_size, y1 = y0 + room_size;
    Surface_builder floor("grid/floor", density), ceiling("grid/ceiling", density), walls("grid/wall", density);
    // Counter-clockwise seen from above; the ceiling's corners run the other way round, to match
    // its downward normal.
    const Vec3 outline[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    floor.add_quad(outline, {0, 0, 1}, face_axes({0, 0, 1}, 2));
    const Vec3 over[4] = {{x0, y0, room_height}, {x0, y1, room_height}, {x1, y1, room_height}, {x1, y0, room_height}};
    ceiling.add_quad(over, {0, 0, -1}, face_axes({0, 0, -1}, 4));

    // Only a wall with a neighbour behind it is pierced. The two rooms each cut their own copy of
    // the shared wall, measured along the same axis, so both holes line up with the one portal
    // between them.
    auto openings = [](bool neighbour) { return neighbour ? std::vector<Opening>{doorway} : std::vector<Opening>{}; };
    add_wall(walls, {x0, y0, 0}, x_axis, room_size, room_height, {0, 1, 0}, openings(y > 0), 2);
    add_wall(walls, {x0, y1, 0}, x_axis, room_size, room_height, {0, -1, 0}, openings(y < n - 1), 2);
    add_wall(walls, {x0, y0, 0}, y_axis, room_size, room_height, {1, 0, 0}, openings(x > 0), 2);
    add_wall(walls, {x1, y0, 0}, y_axis, room_size, room_height, {-1, 0, 0}, openings(x < n - 1), 2);

    Model model{area_name(y * n + x), {}};
    floor.append_to(model.surfaces);
    walls.append_to(model.surfaces);
    ceiling.append_to(model.surfaces);
    return model;
}

// Cells [x0, x1) × [y0, y1) of the grid, split in halves along the longer
// side until each is one room.
int grid_subtree(World& world, int n, int x0, int x1, int y0, int y1)
{
    if (x1 - x0 == 1 && y1 - y0 == 1)
        return area_leaf(y0 * n + x0);
    // The slot is taken before the recursion, so a parent comes before its children. It is kept as
    // an index because the recursive calls grow the vector and could leave a reference dangling.
    const int index = static_cast<int>(world.nodes.size());
    world.nodes.emplace_back();
    Split_plane plane;
    int front, back;
    if (x1 - x0 >= y1 - y0) {
        const int middle = (x0 + x1) / 2;
        // The front is where x - middle * room_size is positive. For three columns middle is 1 and
        // the plane x = 8: columns 1 and 2 go in front, column 0 behind.
        plane = {1, 0, 0, -middle * room_size};
        front = grid_subtree(world, n, middle, x1, y0, y1);
        back = grid_subtree(world, n, x0, middle, y0, y1);
    } else {
        const int middle = (y0 + y1) / 2;
        plane = {0, 1, 0, -middle * room_size};
        front = grid_subtree(world, n, x0, x1, middle, y1);
        back = grid_subtree(world, n, x0, x1, y0, middle);
    }
    world.nodes[index] = {plane, front, back};
    return index;
}

}  // namespace

World make_grid_world(const Grid_shape& shape)
{
    const int n = shape.rooms;
    World world;
    world.title = "grid " + std::to_string(n) + " x " + std::to_string(n);
    world.area_count = n * n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            world.models.push_back(make_room(n, x, y, shape.density));

    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int here = y * n + x;
            const Vec3 corner{x * room_size, y * room_size, 0};
            // Looking only towards higher x and y adds each doorway once, from the lower-numbered
            // room.
            if (x < n - 1)
                world.portals.push_back({here, here + 1, opening_outline(corner + Vec3{room_size, 0, 0}, y_axis, doorway)});
            if (y < n - 1)
                world.portals.push_back({here, here + n, opening_outline(corner + Vec3{0, room_size, 0}, x_axis, doorway)});
        }

    // First the six sides of the whole grid, each with the outside behind
    // it, then the rooms.
    const double extent = n * room_size;
    const Split_plane sides[6] = {{1, 0, 0, 0}, {-1, 0, 0, extent}, {0, 1, 0, 0}, {0, -1, 0, extent},
                                  {0, 0, 1, 0}, {0, 0, -1, room_height}};
    for (int i = 0; i < 6; ++i)
        world.nodes.push_back({sides[i], i + 1, 0});
    const int rooms = grid_subtree(world, n, 0, n, 0, n);
    // With several rooms the subtree starts at node 6, which the loop has already written here. A
    // single room makes no node and returns its leaf instead, so the link must be set.
    world.nodes[5].front = rooms;

    const Vec3 palette[4] = {{1, 0.9, 0.75}, {0.75, 0.85, 1}, {1, 0.75, 0.6}, {0.8, 1, 0.8}};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const Vec3 centre{(x + 0.5) * room_size, (y + 0.5) * room_size, 3.2};
            // Steps of 1 along x and 2 along y, modulo 4, give neighbouring rooms different
            // colours.
            world.lights.push_back({"room_" + std::to_string(y * n + x) + "_lamp", centre, true,
                                    palette[(x + 2 * y) % 4], true, {7, 7, 7}});
        }
    world.player_starts.push_back({"start", {room_size / 2, room_size / 2, 1.7}});
    return world;
}

}  // namespace datagen
