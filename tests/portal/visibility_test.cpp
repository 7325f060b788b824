#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "tests/portal/recording_renderer.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

const float nan_value = std::numeric_limits<float>::quiet_NaN();

// A square in the plane y = `y`, x from x0 to x1 and z from z0 to z1.
std::vector<Vector3f> square_at_y(float y, float x0, float x1, float z0, float z1)
{
    return {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
}

// A square through the eye of a camera at the origin looking along +y: it
// crosses the near plane and covers the whole window.
std::vector<Vector3f> straddling_square()
{
    return {{0, -10, -10}, {0, 10, -10}, {0, 10, 10}, {0, -10, 10}};
}

// A portal scene built by hand on a recording renderer: a camera at the
// origin looking along +y with +z up, on an 800 x 600 window.
struct Portal_world : testing::Test {
    Log_capture log;
    Input_base base;
    Call_log calls;
    std::unique_ptr<Recording_renderer> renderer;
    std::unique_ptr<Scene_portal> scene;
    std::unique_ptr<Recording_shader> shader;
    std::vector<std::unique_ptr<Test_surface>> owned_surfaces;
    std::vector<std::unique_ptr<Primitive_point>> owned_lights;
    Camera* camera = nullptr;

    Portal_world()
    {
        clear_portal_registries();
        renderer = std::make_unique<Recording_renderer>(calls);
        Renderer::instance = renderer.get();
        camera = renderer->camera;
        aim({0, 0, 0}, {0, 1, 0});
        scene = std::make_unique<Scene_portal>();
        shader = std::make_unique<Recording_shader>(calls);
        scene->current_shader = shader.get();
    }
    ~Portal_world() override
    {
        scene.reset();
        owned_surfaces.clear();
        owned_lights.clear();
        Renderer::instance = nullptr;
        renderer.reset();
        clear_portal_registries();
    }

    void aim(const Vector3f& eye, const Vector3f& target)
    {
        camera->controller->position = eye;
        camera->controller->look_at(eye, target, {0, 0, 1});
        camera->update();
    }

    Portal_area& add_area()
    {
        auto area = std::make_unique<Portal_area>();
        area->owner = scene.get();
        area->index = int(scene->areas.size());
        area->name = "_area" + std::to_string(area->index);
        scene->areas.push_back(std::move(area));
        return *scene->areas.back();
    }

    // One surface, named after its area, with a box in view of the camera.
    Test_surface& add_surface(Portal_area& area, const Bounding_box& box = {{0, 5, 0}, {1, 1, 1}},
                              std::string name = "")
    {
        if (name.empty())
            name = "a" + std::to_string(area.index);
        owned_surfaces.push_back(std::make_unique<Test_surface>(calls, name, box));
        area.surfaces.push_back(owned_surfaces.back().get());
        return *owned_surfaces.back();
    }

    Primitive_point& add_light(Portal_area& area, const Vector3f& position, float radius)
    {
        owned_lights.push_back(std::make_unique<Primitive_point>());
        Primitive_point& light = *owned_lights.back();
        light.controller->position = position;
        light.intensity = radius;
        area.lights.push_back(&light);
        return light;
    }

    Portal& add_portal(int a, int b, const std::vector<Vector3f>& points)
    {
        auto portal = std::make_unique<Portal>();
        portal->owner = scene.get();
        portal->points = points;
        portal->screen_points.resize(points.size());
        portal->area_a = a;
        portal->area_b = b;
        for (int side : {a, b})
            if (side >= 0 && side < int(scene->areas.size()))
                scene->areas[side]->portals.push_back(portal.get());
        scene->portals.push_back(std::move(portal));
        return *scene->portals.back();
    }

    // Drops every area and portal, for the next case of a table.
    void reset_world()
    {
        scene->areas.clear();
        scene->portals.clear();
        calls.clear();
    }

    void render_frame()
    {
        calls.clear();
        scene->areas[0]->render(*camera, nullptr, 0, 0, 800, 600);
    }

    // Depth passes per surface name in the calls of the last frame.
    std::map<std::string, int> depth_draws() const
    {
        std::map<std::string, int> count;
        for (const std::string& call : calls_starting(calls, "depth "))
            ++count[call.substr(6)];
        return count;
    }
};

using Visibility = Portal_world;

TEST_F(Visibility, find_area_walks_the_tree_to_a_leaf)
{
    for (int i = 0; i < 3; ++i)
        add_area();
    struct Case {
        const char* what;
        std::vector<Portal_node> nodes;
        Vector3f point;
        int leaf;
    };
    const Portal_node up{{0, 0, 1, 0}, -1, 0};
    // x > 0: node 1 (y > 10: area 2, else area 0); otherwise area 1.
    const std::vector<Portal_node> two_levels{{{1, 0, 0, 0}, 1, -2}, {{0, 1, 0, -10}, -3, -1}};
    const Case cases[] = {
        {"no tree", {}, {1, 2, 3}, 0},
        {"in front", {up}, {0, 0, 5}, -1},
        {"on the plane goes back", {up}, {0, 0, 0}, 0},
        {"behind", {up}, {0, 0, -5}, 0},
        {"not a number goes back", {up}, {0, 0, nan_value}, 0},
        {"front then front", two_levels, {5, 20, 0}, -3},
        {"front then back", two_levels, {5, 0, 0}, -1},
        {"back", two_levels, {-5, 20, 0}, -2},
        // Lists the map reader never leaves still give an answer.
        {"child past the list", {{{0, 0, 1, 0}, 7, 0}}, {0, 0, 5}, 0},
        {"leaf of a missing area", {{{0, 0, 1, 0}, -4, 0}}, {0, 0, 5}, 0},
        {"leaf far below every area", {{{0, 0, 1, 0}, INT_MIN, 0}}, {0, 0, 5}, 0},
        {"cycle", {{{0, 0, 1, 0}, 1, 0}, {{0, 0, 1, 0}, 0, 0}}, {0, 0, 5}, 0},
        {"node leading to itself", {{{0, 0, 1, 0}, 1, 0}, {{0, 0, 1, 0}, 1, 0}}, {0, 0, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene->nodes = c.nodes;
        EXPECT_EQ(scene->find_area(c.point), c.leaf);
    }
}

TEST_F(Visibility, insert_light_files_a_light_on_every_side_its_sphere_reaches)
{
    add_area();  // front
    add_area();  // back
    scene->nodes = {{{0, 0, 1, 0}, -1, -2}};
    struct Case {
        float z, radius;
        bool front, back;
    };
    const Case cases[] = {
        {4, 10, true, true},
        {0, 10, true, true},
        // The back needs s < r, the front s > -r.
        {10, 10, true, false},
        {-10, 10, false, true},
        {20, 10, true, false},
        {-20, 10, false, true},
        {0, 0, false, false},
        {nan_value, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " radius " << c.radius);
        for (auto& area : scene->areas)
            area->lights.clear();
        Primitive_point light;
        light.controller->position = {0, 0, c.z};
        light.intensity = c.radius;
        scene->insert_light(&light);
        EXPECT_EQ(scene->areas[0]->lights.size(), c.front ? 1u : 0u);
        EXPECT_EQ(scene->areas[1]->lights.size(), c.back ? 1u : 0u);
    }
}

TEST_F(Visibility, insert_light_lists_a_light_once_per_area_and_starts_where_asked)
{
    Portal_area& a0 = add_area();
    Portal_area& a1 = add_area();
    // Both sides of the root lead to area 0 (the back through node 1),
    // node 1's front to area 1.
    scene->nodes = {{{1, 0, 0, 0}, -1, 1}, {{0, 1, 0, 0}, -2, -1}};
    Primitive_point first, second;
    first.intensity = second.intensity = 100;
    scene->insert_light(&first);
    scene->insert_light(&second);
    scene->insert_light(&first);
    EXPECT_EQ(a0.lights, (std::vector<Primitive*>{&first, &second}));
    EXPECT_EQ(a1.lights, (std::vector<Primitive*>{&first, &second}));

    // From node 1 only its own leaves are reached.
    a0.lights.clear();
    a1.lights.clear();
    Primitive_point third;
    third.intensity = 1;
    third.controller->position = {-50, 50, 0};
    scene->insert_light(&third, &scene->nodes[1]);
    EXPECT_TRUE(a0.lights.empty());
    EXPECT_EQ(a1.lights, std::vector<Primitive*>{&third});

    // A node that is not one of the scene's, a null light and an empty
    // tree file nothing.
    Portal_node stray{{0, 0, 1, 0}, -1, -2};
    scene->insert_light(&third, &stray);
    scene->insert_light(nullptr);
    scene->nodes.clear();
    scene->insert_light(&third);
    EXPECT_EQ(a1.lights, std::vector<Primitive*>{&third});
    EXPECT_TRUE(a0.lights.empty());
}

TEST_F(Visibility, hostile_trees_end)
{
    Portal_area& area = add_area();
    Primitive_point light;
    light.controller->position = {0, 0, 5};
    light.intensity = 1;

    // A chain far deeper than any call stack would take.
    const int depth = 1000000;
    scene->nodes.assign(depth, Portal_node{{0, 0, 1, 0}, 0, 0});
    for (int i = 0; i + 1 < depth; ++i)
        scene->nodes[i].front = i + 1;
    scene->nodes.back().front = -1;
    EXPECT_EQ(scene->find_area({0, 0, 5}), -1);
    scene->insert_light(&light);
    EXPECT_EQ(area.lights.size(), 1u);

    // Every node leads to the next through both sides: a walk that did not
    // remember the nodes passed would take 2^64 steps.
    area.lights.clear();
    light.intensity = 100;
    scene->nodes.assign(64, Portal_node{{0, 0, 1, 0}, 0, 0});
    for (int i = 0; i + 1 < 64; ++i)
        scene->nodes[i].front = scene->nodes[i].back = i + 1;
    scene->nodes.back().front = -1;
    scene->insert_light(&light);
    EXPECT_EQ(area.lights.size(), 1u);

    // Cycles.
    scene->nodes = {{{0, 0, 1, 0}, 1, 1}, {{0, 0, 1, 0}, 0, 1}};
    scene->insert_light(&light);
    EXPECT_EQ(scene->find_area({0, 0, -5}), 0);
}

TEST_F(Visibility, test_frustum_classifies_portals)
{
    Portal portal;
    struct Case {
        const char* what;
        std::vector<Vector3f> points;
        int visibility;
    };
    const Case cases[] = {
        {"no points", {}, Portal::HIDDEN},
        {"ahead", square_at_y(10, -1, 1, -1, 1), Portal::IN_FRONT},
        {"larger than the view", square_at_y(10, -100, 100, -100, 100), Portal::IN_FRONT},
        {"behind the camera", square_at_y(-10, -1, 1, -1, 1), Portal::HIDDEN},
        {"crossing the near plane", straddling_square(), Portal::STRADDLING},
        {"left of the view", square_at_y(10, -30, -20, -1, 1), Portal::HIDDEN},
        {"right of the view", square_at_y(10, 20, 30, -1, 1), Portal::HIDDEN},
        {"above the view", square_at_y(10, -1, 1, 20, 30), Portal::HIDDEN},
        {"below the view", square_at_y(10, -1, 1, -30, -20), Portal::HIDDEN},
        // The far plane is not used.
        {"beyond the far plane", square_at_y(1e6f, -1, 1, -1, 1), Portal::IN_FRONT},
        {"a point not a number", {{0, 10, 0}, {nan_value, 10, 0}}, Portal::STRADDLING},
        {"only points not a number", {{nan_value, 10, 0}}, Portal::HIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        portal.points = c.points;
        EXPECT_EQ(portal.test_frustum(*camera), c.visibility);
    }
}

TEST_F(Visibility, project_maps_points_to_window_pixels)
{
    Portal portal;
    // One unit off the axis at distance 10: 400 / (10 tan 22.5 * 4 / 3) and
    // 300 / (10 tan 22.5) pixels, 72.4 either way, truncated.
    portal.points = square_at_y(10, -1, 1, -1, 1);
    portal.points.push_back({0, 10, 0});
    portal.project();
    const std::vector<std::pair<int, int>> expected{{327, 227}, {472, 227}, {472, 372}, {327, 372}, {400, 300}};
    EXPECT_EQ(portal.screen_points, expected);
    EXPECT_EQ(portal.rect.min_x, 327);
    EXPECT_EQ(portal.rect.min_y, 227);
    EXPECT_EQ(portal.rect.max_x, 472);
    EXPECT_EQ(portal.rect.max_y, 372);
}

TEST_F(Visibility, project_turns_every_value_into_a_defined_pixel)
{
    // A clip matrix that passes x to X, y to Y and z to w, so each case
    // names its clip coordinates directly.
    Matrix4x4f m;
    m.m[0] = 1;
    m.m[5] = 1;
    m.m[11] = 1;
    camera->clip_matrix = m;
    struct Case {
        const char* what;
        Vector3f point;
        std::pair<int, int> pixel;
    };
    const float huge = 1e30f;
    const Case cases[] = {
        {"centre", {0, 0, 1}, {400, 300}},
        {"corner", {1, 1, 1}, {800, 600}},
        {"w zero", {5, 5, 0}, {0, 0}},
        {"w not a number", {5, 5, nan_value}, {0, 0}},
        {"saturates right and up", {huge, huge, 1}, {INT_MAX, INT_MAX}},
        {"saturates left and down", {-huge, -huge, 1}, {INT_MIN, INT_MIN}},
        {"behind the eye mirrors", {1, 1, -1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Portal portal;
        portal.points = {c.point};
        portal.project();
        ASSERT_EQ(portal.screen_points.size(), 1u);
        EXPECT_EQ(portal.screen_points[0], c.pixel);
    }

    // A clip x that is not a number, with a usable w.
    camera->clip_matrix.m[12] = nan_value;
    Portal odd;
    odd.points = {{0, 0, 1}};
    odd.project();
    EXPECT_EQ(odd.screen_points[0], std::make_pair(INT_MIN, 300));
    camera->clip_matrix.m[12] = 0;

    // The rectangle starts at +-99999: points beyond it on one side leave
    // that side's start value.
    Portal portal;
    portal.points = {{huge, huge, 1}, {2 * huge, 2 * huge, 1}};
    portal.project();
    EXPECT_EQ(portal.rect.min_x, 99999);
    EXPECT_EQ(portal.rect.min_y, 99999);
    EXPECT_EQ(portal.rect.max_x, INT_MAX);
    EXPECT_EQ(portal.rect.max_y, INT_MAX);
}

TEST_F(Visibility, portal_render_clips_the_portal_rectangle_against_the_incoming_one)
{
    struct Case {
        const char* what;
        Portal_rect portal;
        int visibility;
        int x0, y0, x1, y1;
        const char* clip;  // the far area's scissor, or "" for no draw
    };
    const Case cases[] = {
        {"inside", {100, 100, 200, 200}, Portal::IN_FRONT, 0, 0, 800, 600, "clip 100 100 100 100"},
        {"overlapping", {100, 100, 200, 200}, Portal::IN_FRONT, 150, 50, 400, 180, "clip 150 100 50 80"},
        {"touching on x", {100, 100, 200, 200}, Portal::IN_FRONT, 200, 0, 800, 600, ""},
        {"touching on y", {100, 100, 200, 200}, Portal::IN_FRONT, 0, 0, 800, 100, ""},
        {"apart", {100, 100, 200, 200}, Portal::IN_FRONT, 300, 300, 400, 400, ""},
        {"empty portal", {200, 100, 100, 200}, Portal::IN_FRONT, 0, 0, 800, 600, ""},
        {"straddling takes the window", {100, 100, 200, 200}, Portal::STRADDLING, 10, 20, 900, 700,
         "clip 10 20 790 580"},
        {"hidden", {100, 100, 200, 200}, Portal::HIDDEN, 0, 0, 800, 600, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        add_area();
        add_surface(add_area());
        Portal& portal = add_portal(0, 1, square_at_y(10, -1, 1, -1, 1));
        // Computed in this frame already: the stored values are used.
        portal.frame_stamp = renderer->frame_count;
        portal.visibility = c.visibility;
        portal.rect = c.portal;
        portal.render(*camera, 0, c.x0, c.y0, c.x1, c.y1);
        const Call_log clips = calls_starting(calls, "clip");
        if (*c.clip) {
            ASSERT_EQ(clips.size(), 1u);
            EXPECT_EQ(clips[0], c.clip);
        } else {
            EXPECT_TRUE(clips.empty());
        }
    }
}

TEST_F(Visibility, portal_render_leads_to_the_far_side_and_nowhere_else)
{
    struct Case {
        int area_a, area_b, from;
        const char* drawn;
    };
    const Case cases[] = {
        {0, 1, 0, "a1"},
        {0, 1, 1, "a0"},
        {1, 0, 1, "a0"},
        // From an area the portal does not border: its first area.
        {1, 0, 7, "a1"},
        {0, -1, 0, ""},
        {-1, 1, 1, ""},
        {0, 5, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area_a << " " << c.area_b << " from " << c.from);
        reset_world();
        add_surface(add_area());
        add_surface(add_area());
        Portal& portal = add_portal(c.area_a, c.area_b, square_at_y(10, -1, 1, -1, 1));
        portal.render(*camera, c.from, 0, 0, 800, 600);
        const Call_log depth = calls_starting(calls, "depth");
        if (*c.drawn)
            EXPECT_EQ(depth, Call_log{std::string("depth ") + c.drawn});
        else
            EXPECT_TRUE(depth.empty());
    }
}

TEST_F(Visibility, a_portal_is_tested_and_projected_once_per_frame)
{
    add_area();
    add_surface(add_area());
    Portal& portal = add_portal(0, 1, square_at_y(10, -1, 1, -1, 1));
    EXPECT_EQ(portal.frame_stamp, Portal::NEVER_COMPUTED);
    portal.render(*camera, 0, 0, 0, 800, 600);
    EXPECT_EQ(portal.frame_stamp, 0);
    EXPECT_EQ(portal.visibility, Portal::IN_FRONT);
    EXPECT_EQ(portal.rect.min_x, 327);

    // Moved behind the camera within the same frame: the first result
    // still holds. (The far area, drawn through this portal already, is
    // made drawable again to show the rectangle used.)
    portal.points = square_at_y(-10, -1, 1, -1, 1);
    scene->areas[1]->last_frame.clear();
    calls.clear();
    portal.render(*camera, 0, 0, 0, 800, 600);
    EXPECT_EQ(portal.visibility, Portal::IN_FRONT);
    EXPECT_EQ(calls_starting(calls, "clip"), Call_log{"clip 327 227 145 145"});
    // Without that, the area is not drawn through the same portal twice.
    calls.clear();
    portal.render(*camera, 0, 0, 0, 800, 600);
    EXPECT_TRUE(calls.empty());

    // The next frame computes again: behind the camera, hidden, and the
    // rectangle is left as it was.
    ++renderer->frame_count;
    calls.clear();
    portal.render(*camera, 0, 0, 0, 800, 600);
    EXPECT_EQ(portal.frame_stamp, 1);
    EXPECT_EQ(portal.visibility, Portal::HIDDEN);
    EXPECT_EQ(portal.rect.min_x, 327);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Visibility, area_render_draws_depth_then_one_scissored_pass_per_light)
{
    Portal_area& area = add_area();
    add_surface(area, {{0, 10, 0}, {1, 1, 1}}, "near");
    // Out of view behind the camera: no pass draws it.
    add_surface(area, {{0, -20, 0}, {1, 1, 1}}, "behind");
    // In view but away from the light.
    add_surface(area, {{0, 50, 0}, {1, 1, 1}}, "far");
    add_light(area, {0, 10, 0}, 1);
    area.render(*camera, nullptr, 0, 0, 800, 600);

    // The light's box from (-1, 9, -1) to (1, 11, 1): its nearest face at
    // y = 9 reaches 1 / (9 tan 22.5 * 4 / 3) of the half width and
    // 1 / (9 tan 22.5) of the half height to each side, 80.5 pixels.
    const Call_log expected{
        "clip 0 0 800 600", "color", "reset", "depth near", "depth far",
        "blend 0 0 0", "shader", "global", "constants",
        "scissor 319 219 161 161", "light 1", "material", "draw near",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(renderer->lines.empty());
    EXPECT_TRUE(renderer->lines_2d.empty());
}

TEST_F(Visibility, light_passes_keep_to_the_light_and_the_incoming_rectangle)
{
    struct Case {
        const char* what;
        Vector3f light;
        float radius;
        int x0, y0, x1, y1;
        const char* scissor;  // "" for no pass
    };
    const Case cases[] = {
        {"small light ahead", {0, 10, 0}, 1, 0, 0, 800, 600, "scissor 319 219 161 161"},
        {"clipped to the incoming rectangle", {0, 10, 0}, 1, 400, 0, 420, 600, "scissor 400 219 20 161"},
        {"larger than the view", {0, 5, 0}, 2, 0, 0, 800, 600, "scissor 0 0 800 600"},
        {"outside the incoming rectangle", {0, 10, 0}, 1, 600, 0, 800, 600, ""},
        {"camera inside the light's box", {0, 1, 0}, 5, 10, 20, 300, 400, "scissor 10 20 290 380"},
        {"sphere behind the camera", {0, -10, 0}, 1, 0, 0, 800, 600, ""},
        {"sphere left of the view", {-40, 10, 0}, 1, 0, 0, 800, 600, ""},
        {"radius not a number", {0, 10, 0}, nan_value, 0, 0, 800, 600, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        Portal_area& area = add_area();
        add_surface(area, {c.light, {1, 1, 1}});
        add_light(area, c.light, c.radius);
        area.render(*camera, nullptr, c.x0, c.y0, c.x1, c.y1);
        const Call_log scissors = calls_starting(calls, "scissor");
        if (*c.scissor)
            EXPECT_EQ(scissors, Call_log{c.scissor});
        else
            EXPECT_TRUE(scissors.empty());
        EXPECT_EQ(calls_starting(calls, "draw").size(), scissors.size());
    }
}

TEST_F(Visibility, debug_overlays_queue_each_lit_lights_rectangle_and_box)
{
    Portal_area& area = add_area();
    add_surface(area);
    add_light(area, {0, 10, 0}, 1);
    // Outside the view: queues nothing.
    add_light(area, {0, -10, 0}, 1);
    struct Case {
        bool rects, boxes;
        std::size_t points_2d, points_3d;
    };
    const Case cases[] = {{false, false, 0, 0}, {true, false, 8, 0}, {false, true, 0, 24}, {true, true, 8, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rects << c.boxes);
        scene->show_light_rects = c.rects;
        scene->show_light_boxes = c.boxes;
        renderer->lines.clear();
        renderer->lines_2d.clear();
        ++renderer->frame_count;
        area.render(*camera, nullptr, 0, 0, 800, 600);
        ASSERT_EQ(renderer->lines_2d.size(), c.points_2d);
        ASSERT_EQ(renderer->lines.size(), c.points_3d);
        if (c.rects) {
            // The corners of the light's scissor rectangle.
            EXPECT_EQ(renderer->lines_2d[0], Vector2f(319, 219));
            EXPECT_EQ(renderer->lines_2d[4], Vector2f(480, 380));
        }
        if (c.boxes) {
            EXPECT_EQ(renderer->lines[0], Vector3f(1, 11, 1));
        }
    }
}

TEST_F(Visibility, without_a_shader_an_area_draws_its_depth_pass_only)
{
    scene->current_shader = nullptr;
    Portal_area& area = add_area();
    add_surface(area);
    add_light(area, {0, 5, 0}, 2);
    add_surface(add_area());
    add_portal(0, 1, square_at_y(10, -1, 1, -1, 1));
    render_frame();
    EXPECT_EQ(calls, (Call_log{"clip 0 0 800 600", "color", "reset", "depth a0", "clip 327 227 145 145",
                               "color", "reset", "depth a1"}));
}

TEST_F(Visibility, the_walk_draws_what_chains_of_visible_portals_reach)
{
    for (int i = 0; i < 6; ++i)
        add_surface(add_area());
    add_portal(0, 1, square_at_y(10, -2, 2, -2, 2));       // visible
    add_portal(1, 2, square_at_y(20, -1, 1, -1, 1));       // visible through the first
    add_portal(0, 3, square_at_y(-10, -2, 2, -2, 2));      // behind the camera
    add_portal(1, 4, square_at_y(20, -30, -20, -1, 1));    // left of the view
    add_portal(2, 4, square_at_y(30, 10, 11, -1, 1));      // outside the first portal's rectangle
    // Area 5 has no portal at all.
    render_frame();
    EXPECT_EQ(depth_draws(), (std::map<std::string, int>{{"a0", 1}, {"a1", 1}, {"a2", 1}}));
    // Depth first, each area within its own portal's rectangle.
    EXPECT_EQ(calls_starting(calls, "clip"),
              (Call_log{"clip 0 0 800 600", "clip 255 155 289 289", "clip 363 263 73 73"}));

    // Nothing is drawn twice in a frame; the next frame draws it all again.
    scene->areas[0]->render(*camera, nullptr, 0, 0, 800, 600);
    EXPECT_EQ(depth_draws().size(), 3u);
    ++renderer->frame_count;
    render_frame();
    EXPECT_EQ(depth_draws(), (std::map<std::string, int>{{"a0", 1}, {"a1", 1}, {"a2", 1}}));
}

TEST_F(Visibility, two_portals_into_one_area_draw_it_twice)
{
    add_surface(add_area());
    add_surface(add_area());
    add_portal(0, 1, square_at_y(10, -3, -1, -1, 1));
    add_portal(0, 1, square_at_y(10, 1, 3, -1, 1));
    render_frame();
    EXPECT_EQ(depth_draws(), (std::map<std::string, int>{{"a0", 1}, {"a1", 2}}));
    EXPECT_EQ(calls_starting(calls, "clip"),
              (Call_log{"clip 0 0 800 600", "clip 182 227 145 145", "clip 472 227 145 145"}));
}

TEST_F(Visibility, a_loop_of_portals_draws_each_area_once_per_entry)
{
    // Three areas in a ring whose portals all cover the whole window.
    for (int i = 0; i < 3; ++i)
        add_surface(add_area());
    add_portal(0, 1, straddling_square());
    add_portal(1, 2, straddling_square());
    add_portal(2, 0, straddling_square());
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        render_frame();
        // Area 0 as the camera's own and through both of its portals, the
        // others through each of theirs.
        EXPECT_EQ(depth_draws(), (std::map<std::string, int>{{"a0", 3}, {"a1", 2}, {"a2", 2}}));
        ++renderer->frame_count;
    }
}

TEST_F(Visibility, a_long_visible_corridor_is_walked_without_deep_recursion)
{
    const int length = 200000;
    for (int i = 0; i < length; ++i)
        add_area();
    add_surface(*scene->areas.back());
    for (int i = 0; i + 1 < length; ++i)
        add_portal(i, i + 1, straddling_square());
    render_frame();
    EXPECT_EQ(depth_draws(), (std::map<std::string, int>{{"a" + std::to_string(length - 1), 1}}));
    EXPECT_EQ(calls_starting(calls, "clip").size(), std::size_t(length));
}

}  // namespace
