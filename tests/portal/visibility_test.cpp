#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/portal/portal_world.h"

namespace {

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
    // A list set directly is checked as it now stands.
    Primitive_point extra;
    extra.intensity = 100;
    a0.lights = {&extra};
    scene->insert_light(&extra);
    EXPECT_EQ(a0.lights, std::vector<Primitive*>{&extra});
    EXPECT_EQ(a1.lights, (std::vector<Primitive*>{&first, &second, &extra}));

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

TEST_F(Visibility, hostile_trees_from_a_map_file_load_and_end)
{
    // A chain of nodes deeper than any call stack would take, every other
    // node also naming itself; and a small tree whose children lead back
    // and past the list. The walks end either way; what the reader keeps
    // of a child that leads back is its own choice, so the cases check
    // only the leaves that stay reachable.
    const int depth = 200000;
    std::string chain = "model { \"_area0\" 0 }\nnodes { " + std::to_string(depth) + "\n";
    for (int i = 0; i + 1 < depth; ++i)
        chain += "( 0 0 1 0 ) " + std::to_string(i + 1) + " " + (i % 2 ? "0" : std::to_string(i)) + "\n";
    chain += "( 0 0 1 0 ) -1 0\n}\n";
    struct Case {
        const char* what;
        std::string text;
        int leaf;
        std::size_t lights;
    };
    const Case cases[] = {
        {"a long chain", chain, -1, 1},
        {"loops", "model { \"_area0\" 0 }\nnodes { 3\n( 0 0 1 0 ) 1 2\n( 0 0 1 0 ) 0 1\n( 0 0 1 0 ) -1 99\n}\n",
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("hostile.proc", c.text);
        Scene_portal loaded;
        loaded.load_proc("hostile.proc");
        ASSERT_EQ(loaded.areas.size(), 1u);
        Primitive_point light;
        light.controller->position = {0, 0, 5};
        light.intensity = 1;
        EXPECT_EQ(loaded.find_area({0, 0, 5}), c.leaf);
        loaded.insert_light(&light);
        EXPECT_EQ(loaded.areas[0]->lights.size(), c.lights);
    }
}

TEST_F(Visibility, test_frustum_classifies_portals)
{
    Portal portal;
    // The point on the view axis that lies exactly on the near plane.
    const Vector4f& near = camera->planes[Camera::PLANE_NEAR];
    const Vector3f on_near{0, -near.w / near.y, 0};
    ASSERT_EQ(near.x * on_near.x + near.y * on_near.y + near.z * on_near.z + near.w, 0.0f);
    std::vector<Vector3f> on_near_rest_behind = square_at_y(-10, -1, 1, -1, 1);
    on_near_rest_behind.push_back(on_near);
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
        // A point on the near plane is not in front of it.
        {"one point on the near plane, the rest behind", on_near_rest_behind, Portal::HIDDEN},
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
        {"saturates beyond the float range", {huge, -huge, 1 / huge}, {INT_MAX, INT_MIN}},
        {"behind the eye mirrors", {1, 1, -1}, {0, 0}},
        // Projected in double and rounded to float once: float arithmetic
        // all the way gives 288 across and 260 up.
        {"x rounded in double", {-8.07271194f, 4.67081928f, 28.83111f}, {287, 348}},
        {"y rounded in double", {0.577401161f, -1.33585358f, 10.2757931f}, {422, 261}},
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
        Portal& portal = reset_to_two_areas();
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

}  // namespace
