// The demonstration map as the portal scene will read it: its compiled
// map, entity map and material scripts, read back with small readers of
// their own formats and checked for what the map promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>

#include "tests/tools/portal_data_walker.h"
#include "tools/datagen/demo_world.h"
#include "tools/datagen/entity_file.h"
#include "tools/datagen/material_scripts.h"
#include "tools/datagen/proc_file.h"

namespace {

using walker::Point;

// The map is generated and parsed on the first call only. Later calls, including those from
// area_at for every sampled point, return the same object, so references into it stay valid across
// tests.
const walker::Proc& demo_proc()
{
    static const walker::Proc proc = walker::read_proc(datagen::write_proc_file(datagen::make_demo_world()));
    return proc;
}

Point operator+(Point a, Point b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point operator-(Point a, Point b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point operator*(Point a, double f) { return {a[0] * f, a[1] * f, a[2] * f}; }
double dot(Point a, Point b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point cross(Point a, Point b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero: its length would be 0 and the components would come out as NaN.
Point unit(Point a) { return a * (1 / std::sqrt(dot(a, a))); }
// A vertex is eight numbers: the position is in elements 0 to 2 and the normal in 5 to 7.
Point position(const std::array<double, 8>& v) { return {v[0], v[1], v[2]}; }
Point normal(const std::array<double, 8>& v) { return {v[5], v[6], v[7]}; }

// The area number a point lies in, −1 outside every area.
int area_at(const Point& p) { return int(-1 - walker::find_leaf(demo_proc(), p)); }

std::set<int> area_numbers()
{
    std::set<int> numbers;
    // A model whose name gives a negative number, such as the monument, is no area and is left
    // out.
    for (const auto& model : demo_proc().models)
        if (walker::area_number(model.name) >= 0)
            numbers.insert(walker::area_number(model.name));
    return numbers;
}

// A portal's plane normal (Newell's method) and centre.
Point portal_normal(const walker::Portal& portal)
{
    Point n{0, 0, 0};
    // The modulo pairs the last corner with the first. Without that closing edge the sum would
    // change with the polygon's distance from the origin. The result's direction follows the order
    // of the corners, so reversing them flips the normal.
    for (std::size_t i = 0; i < portal.points.size(); ++i)
        n = n + cross(portal.points[i], portal.points[(i + 1) % portal.points.size()]);
    return unit(n);
}
Point portal_centre(const walker::Portal& portal)
{
    Point c{0, 0, 0};
    for (const Point& p : portal.points)
        c = c + p * (1.0 / portal.points.size());
    return c;
}

TEST(Demo_map, reads_whole_with_every_count_in_bounds)
{
    const walker::Proc& proc = demo_proc();
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(proc.faults.empty()) << proc.faults.front();
    EXPECT_EQ(proc.portal_sections, 1);
    EXPECT_EQ(proc.node_sections, 1);
    // Six areas and the monument make seven models, while area_count below counts the areas alone.
    EXPECT_EQ(proc.models.size(), 7u);
    EXPECT_EQ(area_numbers(), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(proc.area_count, 6);
    // The file's area numbers and the areas' positions differ after the
    // model that is no area.
    EXPECT_EQ(proc.models[3].name, "monument");
    EXPECT_EQ(proc.models[4].name, "_area3");
}

TEST(Demo_map, surfaces_face_into_their_areas_with_both_windings)
{
    int counter_clockwise = 0, clockwise = 0, empty_areas = 0;
    for (const auto& model : demo_proc().models) {
        const int number = walker::area_number(model.name);
        if (number < 0)
            continue;
        // The bool adds 0 or 1; the total is compared with 1 at the end, so exactly one area may
        // be without surfaces.
        empty_areas += model.surfaces.empty();
        for (const auto& surface : model.surfaces)
            for (std::size_t j = 0; j + 2 < surface.indices.size(); j += 3) {
                const auto& a = surface.vertices[surface.indices[j]];
                const Point p = position(a), q = position(surface.vertices[surface.indices[j + 1]]),
                            r = position(surface.vertices[surface.indices[j + 2]]);
                // The sign tells the winding against the first vertex's normal. With p (0,0,0), q
                // (1,0,0), r (0,1,0) and normal (0,0,1) the turn is 1, counter-clockwise; swapping
                // q and r gives −1. Zero means the three points lie on a line or the normal lies
                // in the triangle's plane.
                const double turn = dot(cross(q - p, r - p), normal(a));
                ASSERT_NE(turn, 0) << "a degenerate triangle in " << model.name;
                (turn > 0 ? counter_clockwise : clockwise) += 1;
                // Just off the triangle, on the side the file's normal
                // shows, lies the area itself.
                const Point centre = (p + q + r) * (1.0 / 3);
                // The stored normal picks the side, not the winding, so triangles of both windings
                // pass the same check. The step of 0.01 takes the point off the surface's own
                // plane, where rounding could put it on either side.
                EXPECT_EQ(area_at(centre + unit(normal(a)) * 0.01), number)
                    << model.name << " " << surface.material << " at " << centre[0] << " " << centre[1] << " "
                    << centre[2];
            }
    }
    EXPECT_GT(counter_clockwise, 0);
    EXPECT_GT(clockwise, 0);
    EXPECT_EQ(empty_areas, 1);
}

TEST(Demo_map, tree_is_a_tree_whose_leaves_name_every_area)
{
    const auto& nodes = demo_proc().nodes;
    ASSERT_FALSE(nodes.empty());
    std::vector<int> parents(nodes.size(), 0);
    std::set<long> leaves;
    int slanted = 0;
    for (const auto& node : nodes) {
        // A child above 0 is a node index. Anything else is a leaf: 0 is the space outside every
        // area and −1 − n is area n, so area 3 is stored as −4 and area_at turns it back with −1 −
        // (−4) = 3.
        for (long child : {node.front, node.back}) {
            // This has to stop the test, since a larger child would index past the end of parents
            // below.
            ASSERT_LT(child, long(nodes.size()));
            if (child > 0)
                ++parents[child];
            else
                leaves.insert(child);
        }
        // Counts the non-zero parts of the plane's normal: an axis-aligned plane has one, a
        // slanted plane two or three.
        const int axes = (node.plane[0] != 0) + (node.plane[1] != 0) + (node.plane[2] != 0);
        slanted += axes > 1;
    }
    EXPECT_EQ(parents[0], 0);
    for (std::size_t i = 1; i < nodes.size(); ++i)
        EXPECT_EQ(parents[i], 1) << "node " << i;  // with node 0 the root, one parent each makes a tree
    // For areas 0 to 5 the leaves must be exactly 0 and −1 to −6, so an area without a leaf fails
    // as surely as a leaf without an area.
    std::set<long> expected{0};
    for (int n : area_numbers())
        expected.insert(-1 - n);
    EXPECT_EQ(leaves, expected);
    EXPECT_EQ(slanted, 1);
}

struct Place {
    const char* what;
    Point at;
    int area;  // −1: outside every area
};
// Each area has at least one point. The −1 rows probe the gaps between areas, the space above and
// below the hall, and the far side of the slanted wall, where (39.5, 11.5) is outside though (37,
// 10) is still in the east room.
const Place places[] = {
    {"hall", {8, 6, 1.7}, 0},
    {"corridor", {22, 6, 1.7}, 1},
    {"east room", {34, 6, 1.7}, 2},
    {"east room beside the slanted wall", {37, 10, 1.7}, 2},
    {"gallery", {18, 16, 1.7}, 3},
    {"court", {46, 4, 1.7}, 4},
    {"alcove", {-3, 6, 1.7}, 5},
    {"south of the hall, by the monument", {8, -5, 1.7}, -1},
    {"between corridor and gallery", {22, 10, 1.7}, -1},
    {"above the hall", {8, 6, 5.5}, -1},
    {"below the floor", {8, 6, -0.5}, -1},
    {"beyond the slanted wall", {39.5, 11.5, 1.7}, -1},
    {"far east", {60, 4, 1.7}, -1},
};

TEST(Demo_map, points_fall_in_their_areas)
{
    for (const Place& p : places)
        EXPECT_EQ(area_at(p.at), p.area) << p.what;
}

TEST(Demo_map, every_portal_joins_the_areas_it_names)
{
    const auto& proc = demo_proc();
    const std::set<int> numbers = area_numbers();
    std::map<std::pair<int, int>, int> pairs;
    int pentagons = 0, to_missing = 0;
    for (const auto& portal : proc.portals) {
        ASSERT_GE(portal.points.size(), 3u);
        const Point n = portal_normal(portal), c = portal_centre(portal);
        // The plane runs through the mean of the corners, so each corner's distance from it shows
        // whether the polygon is flat.
        for (const Point& p : portal.points)
            EXPECT_NEAR(dot(p - c, n), 0, 1e-5);
        pentagons += portal.points.size() == 5;
        // A number no model carries becomes −1, the value area_at gives outside every area, so the
        // two can be compared directly.
        auto leaf_area = [&](int number) { return numbers.count(number) ? number : -1; };
        const int a = leaf_area(portal.area_a), b = leaf_area(portal.area_b);
        to_missing += (a < 0) + (b < 0);
        // Either side of the polygon lies one of its two areas.
        const std::set<int> sides{area_at(c + n * 0.05), area_at(c - n * 0.05)};
        // Comparing sets leaves open which area is on which side, because the normal's direction
        // depends on the corner order.
        EXPECT_EQ(sides, (std::set<int>{a, b})) << "portal " << portal.area_a << "-" << portal.area_b;
        // The smaller number goes first, so a portal named 3-0 counts towards the same pair as one
        // named 0-3.
        ++pairs[{std::min(a, b), std::max(a, b)}];
    }
    EXPECT_EQ(pentagons, 1);
    EXPECT_EQ(to_missing, 1);
    EXPECT_EQ(pairs[std::pair(0, 3)], 2) << "two doorways lead from the hall into the gallery";

    // A loop: some portal joins two areas that other portals already join.
    std::vector<int> group(16);
    // Each area starts as a group of its own. An entry that points to itself is the root of its
    // group, and find follows the entries up to that root.
    std::iota(group.begin(), group.end(), 0);
    auto find = [&](int x) {
        while (group[x] != x)
            x = group[x];
        return x;
    };
    bool loop = false;
    for (const auto& [pair, count] : pairs) {
        // A pair with −1 leads out of the map; it can close no loop, and −1 must not be used as an
        // index into group.
        if (pair.first < 0)
            continue;
        const int x = find(pair.first), y = find(pair.second);
        // Equal roots mean a path between the two areas exists already, so this pair closes a
        // loop: after 0-1, 0-3 and 1-2, the pair 2-3 finds one root for both. Keys are distinct
        // pairs, so the two doorways between 0 and 3 do not count as a loop by themselves.
        loop = loop || x == y;
        group[x] = y;
    }
    EXPECT_TRUE(loop);
}

// The walk of the map's description: from the player start through the
// hall's east doorway, the corridor and the east room, up through the
// pointed arch into the gallery and back into the hall.
const Point walk[] = {
    {8, 2, 1.7},  {8, 6, 1.7},    {22, 6, 1.7},  {31.5, 6, 1.7},  {31.5, 16, 1.7},
    {12, 16, 1.7}, {12, 8, 1.7}, {1, 6, 1.7},   {-3, 6, 1.7},
};

TEST(Demo_map, the_walk_crosses_from_area_to_area_only_through_portals)
{
    const auto& proc = demo_proc();
    std::set<int> visited;
    for (std::size_t i = 0; i + 1 < std::size(walk); ++i) {
        // The longest leg, from x 31.5 to x 12, is 19.5 long, so a step is at most about 0.049.
        const int steps = 400;
        Point before = walk[i];
        for (int s = 1; s <= steps; ++s) {
            const Point here = walk[i] + (walk[i + 1] - walk[i]) * (double(s) / steps);
            const int from = area_at(before), to = area_at(here);
            ASSERT_GE(to, 0) << "the walk leaves the map at " << here[0] << " " << here[1];
            visited.insert(to);
            if (from != to) {
                // The midpoint stands in for the exact crossing. It is off by no more than half a
                // step, about 0.025, well within the 0.1 allowed between it and the portal's
                // plane.
                const Point crossing = (before + here) * 0.5;
                bool through = false;
                for (const auto& portal : proc.portals) {
                    // Pairs are compared without order. Where two portals join the same areas, as
                    // between hall and gallery, both are tried and passing through either is
                    // enough.
                    if (std::set<int>{portal.area_a, portal.area_b} != std::set<int>{from, to})
                        continue;
                    const Point n = portal_normal(portal);
                    // Inside the polygon: on the inner side of every edge.
                    bool inside = std::fabs(dot(crossing - portal.points[0], n)) < 0.1;
                    for (std::size_t k = 0; k < portal.points.size(); ++k) {
                        const Point edge = portal.points[(k + 1) % portal.points.size()] - portal.points[k];
                        // The normal follows the corner order, so the product is positive on the
                        // inner side whichever way round the corners run. Testing all edges this
                        // way holds for convex polygons only.
                        inside = inside && dot(cross(edge, crossing - portal.points[k]), n) > 0;
                    }
                    through = through || inside;
                }
                EXPECT_TRUE(through) << "from area " << from << " to " << to << " outside a doorway";
            }
            before = here;
        }
    }
    // Area 4, the court, is missing because the walk does not go there.
    EXPECT_EQ(visited, (std::set<int>{0, 1, 2, 3, 5}));
}

std::vector<walker::Entity> demo_entities(std::string* text_out = nullptr)
{
    const std::string text = datagen::write_entity_file(datagen::make_demo_world());
    // The raw text lets a caller count tokens that the parsed entities no longer show.
    if (text_out)
        *text_out = text;
    std::vector<std::string> faults;
    auto entities = walker::read_entities(text, faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    return entities;
}

TEST(Demo_entities, lights_cover_every_case_the_reader_knows)
{
    std::string text;
    const auto entities = demo_entities(&text);
    // The pointers refer into entities, which therefore has to be kept in a variable for the rest
    // of the test.
    std::vector<const walker::Entity*> lights;
    for (const auto& e : entities) {
        // The reader sees only the keys after the class name.
        ASSERT_FALSE(e.keys.empty());
        EXPECT_EQ(e.keys.front().first, "classname");
        if (e.get("classname") == "light")
            lights.push_back(&e);
    }
    // No other token reads as the start of a light.
    std::size_t light_tokens = 0;
    // The search includes both quotes, so "light_radius" does not match. Equal counts then mean
    // that no key or other value in the file is exactly light.
    for (std::size_t at = 0; (at = text.find("\"light\"", at)) != std::string::npos; ++at)
        ++light_tokens;
    EXPECT_EQ(light_tokens, lights.size());

    int spanning = 0, tiny = 0, in_void = 0, without_color = 0, without_radius = 0;
    std::map<std::string, int> colours;
    for (const walker::Entity* light : lights) {
        ASSERT_TRUE(light->has("origin"));
        without_color += !light->has("_color");
        without_radius += !light->has("light_radius");
        // A light without a colour or a radius is only counted; it takes no part in the colour and
        // reach checks below.
        if (!light->has("_color") || !light->has("light_radius"))
            continue;
        // Colours are keyed by their text, so two lights share one only if it is written the same
        // way.
        ++colours[light->get("_color")];
        const Point r = walker::triple(light->get("light_radius"));
        // The mean of the three numbers serves as one radius: 3, 6 and 9 give about 6. A mean
        // under 0.1 is counted as tiny and replaced by 1, so such a light is still tested with a
        // usable reach.
        float radius = float((r[1] + r[0] + r[2]) * 0.33333334f);
        if (radius < 0.1f) {
            ++tiny;
            radius = 1;
        }
        const auto reached = walker::areas_reached(demo_proc(), walker::triple(light->get("origin")), radius);
        spanning += reached.size() >= 2;
        // A light whose reach touches no area at all counts as standing in the void.
        in_void += reached.empty();
    }
    EXPECT_GE(spanning, 2);
    EXPECT_EQ(tiny, 1);
    EXPECT_EQ(in_void, 1);
    EXPECT_EQ(without_color, 1);
    EXPECT_EQ(without_radius, 1);
    EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [](const auto& c) { return c.second >= 2; }));
}

TEST(Demo_entities, two_player_starts_the_last_in_the_hall)
{
    std::vector<Point> starts;
    for (const auto& e : demo_entities())
        if (e.get("classname") == "info_player_start")
            starts.push_back(walker::triple(e.get("origin")));
    // Stops here on another count, since both elements are indexed below. Their order is the order
    // in the file: first the east room, then the hall.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(area_at(starts[0]), 2);
    EXPECT_EQ(area_at(starts[1]), 0);
    // The last start must be the point where the walk begins, so moving one means moving the
    // other.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(starts[1][k], walk[0][k], 1e-6);
}

// The scripts read as the scene reads them, from the program's directory
// bin/ beside the build tree's data/.
walker::Script_reading demo_scripts()
{
    // Maps a script's path to the build tree: ../data/textures/demo_brick.tga is looked up as
    // textures/demo_brick.tga under the build's data directory. A path with another prefix is
    // reported as absent.
    auto exists = [](const std::string& path) {
        const std::string prefix = "../data/";
        return path.compare(0, prefix.size(), prefix) == 0 &&
               std::filesystem::is_regular_file(std::string(VORLANE_BUILD_DATA_DIR) + "/" + path.substr(prefix.size()));
    };
    walker::Script_reading reading;
    // Both scripts are read into one object, so the tests check the two together.
    walker::read_script(datagen::demo_script_a(), exists, reading);
    walker::read_script(datagen::demo_script_b(), exists, reading);
    return reading;
}

TEST(Demo_materials, scripts_define_every_surface_material_but_the_crates)
{
    const auto reading = demo_scripts();
    std::set<std::string> undefined;
    for (const auto& model : demo_proc().models)
        for (const auto& surface : model.surfaces)
            if (!reading.materials.count(surface.material))
                undefined.insert(surface.material);
    // The set holds each name once, however many surfaces use it. A further undefined material
    // fails here, and so does a script that starts to define this one.
    EXPECT_EQ(undefined, std::set<std::string>{"demo/crate_unknown"});
    for (const auto& [name, paths] : reading.materials)
        for (const std::string& path : {paths.diffuse, paths.local, paths.specular}) {
            // The prefix is 8 characters long. This check must come first and stop the test,
            // because substr(8) below throws on a shorter path.
            ASSERT_EQ(path.compare(0, 8, "../data/"), 0) << name << ": " << path;
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(VORLANE_BUILD_DATA_DIR) + "/" + path.substr(8)))
                << name << ": " << path;
        }
}

TEST(Demo_materials, scripts_use_every_form_of_the_language)
{
    const auto reading = demo_scripts();
    const std::set<std::string> forms{"diffusemap", "diffuseMap",  "bumpmap",   "specularmap",  "map",
                                      "Map",        "addnormals(", "addnormals", "backslash",    "with .tga",
                                      "without .tga", "//",        "/*"};
    // The sets must be equal, so a form dropped from the scripts fails just as a newly recorded
    // one does.
    EXPECT_EQ(reading.forms, forms);
    EXPECT_EQ(reading.deepest, 2);
    EXPECT_EQ(reading.fell_back_to_current, 1);
    EXPECT_EQ(reading.fell_back_to_fixed, 2);
    EXPECT_FALSE(reading.ended_inside_block);
}

struct Resolved {
    const char* material;
    walker::Material_paths paths;
};
// Two rows stand out: plaster has the flat local and specular maps in place of its own, and the
// metal's name is itself a path, which with .tga added is its diffuse map.
const Resolved resolved[] = {
    {"demo/floor_tiles",
     {"../data/textures/demo_tiles.tga", "../data/textures/demo_tiles_local.tga", "../data/textures/demo_tiles_s.tga"}},
    {"demo/brick_wall",
     {"../data/textures/demo_brick.tga", "../data/textures/demo_brick_local.tga", "../data/textures/demo_brick_s.tga"}},
    {"demo/plaster",
     {"../data/textures/demo_plaster.tga", "../data/textures/flat_local.tga", "../data/textures/flat_reflection.tga"}},
    {"../data/textures/demo_metal",
     {"../data/textures/demo_metal.tga", "../data/textures/demo_metal_local.tga", "../data/textures/demo_metal_s.tga"}},
    {"demo/stone",
     {"../data/textures/demo_stone.tga", "../data/textures/demo_stone_local.tga", "../data/textures/demo_stone_s.tga"}},
    {"demo/wood_floor",
     {"../data/textures/demo_wood.tga", "../data/textures/demo_wood_local.tga", "../data/textures/demo_wood_s.tga"}},
};

TEST(Demo_materials, paths_resolve_to_the_maps_meant)
{
    const auto reading = demo_scripts();
    // The sizes match and each name in the table is looked up below, so the scripts can define no
    // material that the table lacks.
    ASSERT_EQ(reading.materials.size(), std::size(resolved));
    for (const Resolved& r : resolved) {
        // Stops before at(), which throws for a name that is not in the map.
        ASSERT_TRUE(reading.materials.count(r.material)) << r.material;
        const auto& got = reading.materials.at(r.material);
        EXPECT_EQ(got.diffuse, r.paths.diffuse) << r.material;
        EXPECT_EQ(got.local, r.paths.local) << r.material;
        EXPECT_EQ(got.specular, r.paths.specular) << r.material;
    }
}

}  // namespace
