#include "tools/datagen/demo_world.h"

#include <cmath>
#include <deque>
#include <utility>

#include "tools/datagen/split_tree.h"
#include "tools/datagen/surface_builder.h"

namespace datagen {

namespace {

// The materials the surfaces name; the material scripts define all but
// the crate's.
const char* const tiles = "demo/floor_tiles";
const char* const brick = "demo/brick_wall";
const char* const plaster = "demo/plaster";
const char* const metal = "../data/textures/demo_metal";
const char* const stone = "demo/stone";
const char* const wood = "demo/wood_floor";
const char* const crate = "demo/crate_unknown";

const double sqrt_half = std::sqrt(0.5);

// The area numbers; 7 names the area behind the window that the map does
// not hold.
enum Area_number { hall = 0, corridor = 1, east = 2, gallery = 3, court = 4, alcove = 5, missing = 7 };

constexpr Vec3 x_axis{1, 0, 0}, y_axis{0, 1, 0};

// The builders of one model, one per material, in the order their
// surfaces are written.
class Model_builder {
public:
    explicit Model_builder(std::string name) { model_.name = std::move(name); }

    Surface_builder& with(const char* material)
    {
        for (auto& b : builders_)
            if (b.first == material)
                return b.second;
        builders_.emplace_back(material, Surface_builder(material, 1));
        return builders_.back().second;
    }
    Model take()
    {
        for (auto& b : builders_)
            b.second.append_to(model_.surfaces);
        return std::move(model_);
    }

private:
    Model model_;
    std::deque<std::pair<std::string, Surface_builder>> builders_;  // references stay valid
};

// The floor and the ceiling over the same outline (corners counter-
// clockwise seen from above).
void add_floor_and_ceiling(Model_builder& m, const char* floor, const char* ceiling, const Vec3 (&outline)[4],
                           double height, double floor_scale, double ceiling_scale, bool reversed_ceiling)
{
    m.with(floor).add_quad(outline, {0, 0, 1}, face_axes({0, 0, 1}, floor_scale));
    const Vec3 up{0, 0, height};
    const Vec3 over[4] = {outline[0] + up, outline[3] + up, outline[2] + up, outline[1] + up};
    Surface_builder& c = m.with(ceiling);
    c.set_reversed(reversed_ceiling);
    c.add_quad(over, {0, 0, -1}, face_axes({0, 0, -1}, ceiling_scale));
    c.set_reversed(false);
}

Model make_hall()
{
    Model_builder m(area_name(hall));
    add_floor_and_ceiling(m, tiles, plaster, {{0, 0, 0}, {16, 0, 0}, {16, 12, 0}, {0, 12, 0}}, 5, 2, 4, true);
    Surface_builder& w = m.with(brick);
    add_wall(w, {0, 0, 0}, x_axis, 16, 5, {0, 1, 0}, {}, 2);
    add_wall(w, {0, 12, 0}, x_axis, 16, 5, {0, -1, 0}, {{3, 5, 0, 3}, {11, 13, 0, 3}}, 2);
    add_wall(w, {0, 0, 0}, y_axis, 12, 5, {1, 0, 0}, {{5, 7, 0, 2.5}}, 2);
    add_wall(w, {16, 0, 0}, y_axis, 12, 5, {-1, 0, 0}, {{4.5, 7.5, 0, 3}}, 2);
    add_box(m.with(metal), {7.5, 7.5, 0}, {8.5, 8.5, 1}, false, 2);
    return m.take();
}

Model make_corridor()
{
    Model_builder m(area_name(corridor));
    add_floor_and_ceiling(m, stone, metal, {{16, 4, 0}, {28, 4, 0}, {28, 8, 0}, {16, 8, 0}}, 3.5, 3, 2, false);
    Surface_builder& w = m.with(stone);
    // The corridor's walls are written clockwise; the reader turns them.
    w.set_reversed(true);
    add_wall(w, {16, 4, 0}, x_axis, 12, 3.5, {0, 1, 0}, {}, 3);
    add_wall(w, {16, 8, 0}, x_axis, 12, 3.5, {0, -1, 0}, {}, 3);
    add_wall(w, {16, 4, 0}, y_axis, 4, 3.5, {1, 0, 0}, {{0.5, 3.5, 0, 3}}, 3);
    add_wall(w, {28, 4, 0}, y_axis, 4, 3.5, {-1, 0, 0}, {{0.5, 3.5, 0, 3}}, 3);
    w.set_reversed(false);
    return m.take();
}

Model make_east_room()
{
    Model_builder m(area_name(east));
    // The room's north-east corner is cut off by the slanted wall x + y = 48.
    add_floor_and_ceiling(m, wood, plaster, {{28, 0, 0}, {40, 0, 0}, {40, 8, 0}, {28, 8, 0}}, 5, 4, 4, false);
    add_floor_and_ceiling(m, wood, plaster, {{28, 8, 0}, {40, 8, 0}, {36, 12, 0}, {28, 12, 0}}, 5, 4, 4, false);
    Surface_builder& w = m.with(brick);
    add_wall(w, {28, 0, 0}, x_axis, 12, 5, {0, 1, 0}, {{4, 8, 1.5, 3.5}}, 2);
    add_wall(w, {28, 0, 0}, y_axis, 12, 5, {1, 0, 0}, {{4.5, 7.5, 0, 3}}, 2);
    add_wall(w, {28, 12, 0}, x_axis, 8, 5, {0, -1, 0}, {{2, 5, 0, 2.5, 3.4}}, 2);
    add_wall(w, {40, 0, 0}, y_axis, 8, 5, {-1, 0, 0}, {{1, 7, 0, 4}}, 2);
    add_wall(w, {36, 12, 0}, {sqrt_half, -sqrt_half, 0}, 4 / sqrt_half, 5, {-sqrt_half, -sqrt_half, 0}, {}, 2);
    // A crate whose material no script defines: the reader leaves it out.
    add_box(m.with(crate), {37, 2, 0}, {38.2, 3.2, 1.2}, false, 1);
    return m.take();
}

Model make_gallery()
{
    Model_builder m(area_name(gallery));
    add_floor_and_ceiling(m, wood, metal, {{0, 12, 0}, {36, 12, 0}, {36, 20, 0}, {0, 20, 0}}, 4, 4, 2, false);
    Surface_builder& w = m.with(stone);
    add_wall(w, {0, 12, 0}, x_axis, 36, 4, {0, 1, 0}, {{3, 5, 0, 3}, {11, 13, 0, 3}, {30, 33, 0, 2.5, 3.4}}, 3);
    add_wall(w, {0, 20, 0}, x_axis, 36, 4, {0, -1, 0}, {}, 3);
    add_wall(w, {0, 12, 0}, y_axis, 8, 4, {1, 0, 0}, {}, 3);
    add_wall(w, {36, 12, 0}, y_axis, 8, 4, {-1, 0, 0}, {}, 3);
    return m.take();
}

Model make_alcove()
{
    Model_builder m(area_name(alcove));
    add_floor_and_ceiling(m, tiles, plaster, {{-6, 3, 0}, {0, 3, 0}, {0, 9, 0}, {-6, 9, 0}}, 3, 2, 4, false);
    Surface_builder& w = m.with(metal);
    add_wall(w, {-6, 3, 0}, x_axis, 6, 3, {0, 1, 0}, {}, 2);
    add_wall(w, {-6, 9, 0}, x_axis, 6, 3, {0, -1, 0}, {}, 2);
    add_wall(w, {-6, 3, 0}, y_axis, 6, 3, {1, 0, 0}, {}, 2);
    add_wall(w, {0, 3, 0}, y_axis, 6, 3, {-1, 0, 0}, {{2, 4, 0, 2.5}}, 2);
    return m.take();
}

// An obelisk in the open south of the hall: a model whose name is no area
// name, so no leaf and no portal leads to it; only the plain render, with
// the camera outside every area, shows it.
Model make_monument()
{
    Model_builder m("monument");
    Surface_builder& s = m.with(stone);
    add_box(s, {7, -9, 0}, {9, -7, 6}, false, 3);
    const Vec3 apex{8, -8, 7.5};
    const Vec3 base[4] = {{7, -9, 6}, {9, -9, 6}, {9, -7, 6}, {7, -7, 6}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 a = base[i], b = base[(i + 1) % 4];
        Vec3 n = cross(b - a, apex - a);
        n = n * (1.0 / std::sqrt(dot(n, n)));
        s.add_triangle(a, b, apex, n, face_axes({n.x, n.y, 0}, 3));
    }
    return m.take();
}

Portal_polygon portal(int a, int b, Vec3 origin, Vec3 along, const Opening& opening)
{
    return {a, b, opening_outline(origin, along, opening)};
}

std::vector<Convex_region> regions()
{
    Convex_region east_room = box_region(east, {28, 0, 0}, {40, 12, 5});
    east_room.planes.push_back({-sqrt_half, -sqrt_half, 0, 48 * sqrt_half});
    return {
        box_region(hall, {0, 0, 0}, {16, 12, 5}),   box_region(corridor, {16, 4, 0}, {28, 8, 3.5}),
        east_room,                                  box_region(gallery, {0, 12, 0}, {36, 20, 4}),
        box_region(court, {40, 0, 0}, {52, 8, 5}),  box_region(alcove, {-6, 3, 0}, {0, 9, 3}),
    };
}

Light_entity light(const char* name, Vec3 origin, Vec3 color, Vec3 radius)
{
    return {name, origin, true, color, true, radius};
}

}  // namespace

World make_demo_world()
{
    World world;
    world.title = "demo";
    // The monument comes between the areas, so the areas after it have
    // indices one above their numbers.
    world.models.push_back(make_hall());
    world.models.push_back(make_corridor());
    world.models.push_back(make_east_room());
    world.models.push_back(make_monument());
    world.models.push_back(make_gallery());
    world.models.push_back(Model{area_name(court), {}});
    world.models.push_back(make_alcove());
    world.area_count = 6;

    world.portals = {
        portal(hall, corridor, {16, 0, 0}, y_axis, {4.5, 7.5, 0, 3}),
        portal(corridor, east, {28, 0, 0}, y_axis, {4.5, 7.5, 0, 3}),
        portal(hall, gallery, {0, 12, 0}, x_axis, {3, 5, 0, 3}),
        portal(hall, gallery, {0, 12, 0}, x_axis, {11, 13, 0, 3}),
        portal(east, gallery, {0, 12, 0}, x_axis, {30, 33, 0, 2.5, 3.4}),
        portal(east, court, {40, 0, 0}, y_axis, {1, 7, 0, 4}),
        portal(alcove, hall, {0, 0, 0}, y_axis, {5, 7, 0, 2.5}),
        portal(east, missing, {0, 0, 0}, x_axis, {32, 36, 1.5, 3.5}),
    };

    world.nodes = build_split_tree(regions(), {-64, -64, -16}, {128, 96, 32});

    const Vec3 warm{1, 0.92, 0.8}, amber{0.95, 0.7, 0.45};
    world.lights = {
        light("hall_lamp", {8, 6, 4.2}, warm, {12, 12, 12}),
        // Reaches through the doorway into the corridor; its three extents
        // average to 7.
        light("doorway_lamp", {17, 6, 2.9}, {0.55, 0.75, 1}, {6, 7, 8}),
        light("east_lamp", {34, 5, 4.2}, warm, {12, 12, 12}),
        light("gallery_west_lamp", {8, 16, 3.4}, amber, {10, 10, 10}),
        light("gallery_east_lamp", {27, 16, 3.4}, amber, {10, 10, 10}),
        light("alcove_lamp", {-3, 6, 2.4}, {0.7, 1, 0.75}, {6, 6, 6}),
        // Too small a radius: the reader logs it and uses 1.
        light("tiny_lamp", {-5.5, 8.5, 2.8}, {1, 0.4, 0.1}, {0.05, 0.05, 0.05}),
        light("court_lamp", {45, 4, 3}, {0.8, 0.8, 1}, {9, 9, 9}),
        // Outside the map: its sphere reaches no area.
        light("void_lamp", {8, -30, 5}, {1, 0, 0}, {3, 3, 3}),
    };
    Light_entity no_color{"dark_lamp_without_color", {22, 6, 3}, false, {}, true, {8, 8, 8}};
    Light_entity no_radius{"dark_lamp_without_radius", {4, 16, 3}, true, {1, 1, 1}, false, {}};
    world.lights.push_back(no_color);
    world.lights.push_back(no_radius);

    // The last start is the one the camera keeps.
    world.player_starts = {{"start_east_room", {31, 3, eye_height}}, {"start_hall", {8, 2, eye_height}}};
    return world;
}

}  // namespace datagen
