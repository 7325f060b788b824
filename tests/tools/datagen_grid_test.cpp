// The grids of rooms for the benchmarks, read back: counts for a few
// sizes, rooms where the tree puts them, portals between neighbours, and
// surfaces that split before they pass the reader's 16-bit counts.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/tools/portal_data_walker.h"
#include "tools/datagen/entity_file.h"
#include "tools/datagen/grid_world.h"
#include "tools/datagen/proc_file.h"

namespace {

using datagen::room_height;
using datagen::room_size;

// One grid to test: rooms is the number along each side, so the grid holds its square, and density
// sets how finely each face is divided.
struct Grid_case {
    int rooms, density;
};
// The sizes cover a lone room with no portals, the smallest grid with neighbours, a denser face
// mesh, and a grid of 1600 rooms that makes a large tree.
const Grid_case grid_cases[] = {{1, 1}, {2, 1}, {3, 2}, {40, 1}};

TEST(Datagen_grid, counts_rooms_portals_lights_and_a_start)
{
    for (const Grid_case& c : grid_cases) {
        const int n = c.rooms;
        const datagen::World world = datagen::make_grid_world({n, c.density});
        const walker::Proc proc = walker::read_proc(datagen::write_proc_file(world));
        ASSERT_TRUE(proc.faults.empty()) << n << ": " << proc.faults.front();
        EXPECT_EQ(proc.models.size(), std::size_t(n * n));
        EXPECT_EQ(proc.area_count, n * n);
        // Each of the n rows has n - 1 doorways, and so has each of the n columns: 3 rooms a side
        // give 2 · 3 · 2 = 12 portals, one room gives none.
        EXPECT_EQ(proc.portals.size(), std::size_t(2 * n * (n - 1)));
        // Six planes close off the outside, and parting n² rooms from one another takes n² - 1
        // two-way splits; 3 rooms a side give 6 + 8 = 14 nodes.
        EXPECT_EQ(proc.nodes.size(), std::size_t(6 + n * n - 1));

        std::vector<std::string> faults;
        const auto entities = walker::read_entities(datagen::write_entity_file(world), faults);
        EXPECT_TRUE(faults.empty());
        int lights = 0, starts = 0;
        for (const auto& e : entities) {
            // The condition adds 0 or 1, so a light without a colour or a radius goes uncounted
            // and the total falls short of n².
            lights += e.get("classname") == "light" && e.has("_color") && e.has("light_radius");
            starts += e.get("classname") == "info_player_start";
        }
        EXPECT_EQ(lights, n * n);
        EXPECT_EQ(starts, 1);
    }
}

TEST(Datagen_grid, every_room_is_its_own_leaf_and_every_portal_joins_neighbours)
{
    for (const Grid_case& c : grid_cases) {
        const int n = c.rooms;
        const walker::Proc proc = walker::read_proc(datagen::write_proc_file(datagen::make_grid_world({n, c.density})));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const walker::Point centre{(x + 0.5) * room_size, (y + 0.5) * room_size, 1.7};
                // Rooms are numbered row by row, so room (2, 1) of a 3 by 3 grid is area 5 and its
                // leaf is -6.
                ASSERT_EQ(walker::find_leaf(proc, centre), -1 - (y * n + x)) << n << ": room " << x << " " << y;
                EXPECT_EQ(walker::area_number(proc.models[y * n + x].name), y * n + x);
            }
        const double e = n * room_size;
        for (walker::Point outside : {walker::Point{-1, 4, 2}, {e + 1, 4, 2}, {4, -1, 2}, {4, e + 1, 2},
                                      {4, 4, -1}, {4, 4, room_height + 1}})
            EXPECT_EQ(walker::find_leaf(proc, outside), 0) << n;

        std::set<std::pair<int, int>> joined;
        for (const auto& portal : proc.portals) {
            // The middle below is summed from quarters of the corners, which is right only for
            // four points.
            ASSERT_EQ(portal.points.size(), 4u);
            const int a = portal.area_a, b = portal.area_b;
            EXPECT_TRUE(b == a + 1 || b == a + n) << a << " " << b;
            // The set refuses a pair it already holds, so a second portal between the same two
            // rooms fails here.
            EXPECT_TRUE(joined.insert({a, b}).second);
            // The doorway's middle, a little into either room.
            walker::Point mid{0, 0, 0};
            for (const auto& p : portal.points)
                for (int k = 0; k < 3; ++k)
                    mid[k] += p[k] / 4;
            const int axis = b == a + 1 ? 0 : 1;
            walker::Point before = mid, after = mid;
            // find_leaf sends a point on the splitting plane to the back side, so the middle is
            // moved 0.1 each way to land inside one room.
            before[axis] -= 0.1;
            after[axis] += 0.1;
            EXPECT_EQ(walker::find_leaf(proc, before), -1 - a);
            EXPECT_EQ(walker::find_leaf(proc, after), -1 - b);
        }
    }
}

TEST(Datagen_grid, dense_faces_split_into_surfaces_within_the_counts)
{
    const int density = datagen::max_grid_density;
    const walker::Proc proc = walker::read_proc(datagen::write_proc_file(datagen::make_grid_world({1, density})));
    ASSERT_TRUE(proc.faults.empty()) << proc.faults.front();
    ASSERT_EQ(proc.models.size(), 1u);
    std::size_t vertices = 0, indices = 0;
    std::set<std::string> materials;
    for (const auto& s : proc.models[0].surfaces) {
        EXPECT_LE(s.vertices.size(), 65535u);
        EXPECT_LE(s.indices.size(), 65535u);
        vertices += s.vertices.size();
        indices += s.indices.size();
        materials.insert(s.material);
    }
    // A single room has its floor, its ceiling and four plain walls: six
    // faces, each of (density + 1)² vertices and 6 · density² indices.
    EXPECT_EQ(materials.size(), 3u);
    // Three materials over six surfaces mean that some faces sharing a material stay in separate
    // surfaces.
    EXPECT_EQ(proc.models[0].surfaces.size(), 6u);
    EXPECT_EQ(vertices, 6u * (density + 1) * (density + 1));
    EXPECT_EQ(indices, 6u * 6 * density * density);
}

}  // namespace
