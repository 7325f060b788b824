#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/portal/portal_world.h"

namespace {

using Area_render = Portal_world;

TEST_F(Area_render, area_render_draws_depth_then_one_scissored_pass_per_light)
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

TEST_F(Area_render, light_passes_keep_to_the_light_and_the_incoming_rectangle)
{
    struct Case {
        const char* what;
        Vector3f light;
        float radius;
        int x0, y0, x1, y1;
        const char* scissor;  // "" for no pass
        // Where the surface's box (half extent 1) lies from the light, and
        // whether the pass draws it.
        Vector3f surface_offset = {0, 0, 0};
        bool lit = true;
    };
    const char* ahead = "scissor 319 219 161 161";
    const Case cases[] = {
        {"small light ahead", {0, 10, 0}, 1, 0, 0, 800, 600, "scissor 319 219 161 161"},
        {"clipped to the incoming rectangle", {0, 10, 0}, 1, 400, 0, 420, 600, "scissor 400 219 20 161"},
        {"larger than the view", {0, 5, 0}, 2, 0, 0, 800, 600, "scissor 0 0 800 600"},
        {"outside the incoming rectangle", {0, 10, 0}, 1, 600, 0, 800, 600, ""},
        {"camera inside the light's box", {0, 1, 0}, 5, 10, 20, 300, 400, "scissor 10 20 290 380"},
        {"sphere behind the camera", {0, -10, 0}, 1, 0, 0, 800, 600, ""},
        {"sphere left of the view", {-40, 10, 0}, 1, 0, 0, 800, 600, ""},
        {"radius not a number", {0, 10, 0}, nan_value, 0, 0, 800, 600, ""},
        // The pass runs, but a surface in view whose box misses the light's
        // on one axis alone is not drawn; boxes that touch meet.
        {"surface off the light on z", {0, 10, 0}, 1, 0, 0, 800, 600, ahead, {0, 0, 2.5f}, false},
        {"surface off the light on x", {0, 10, 0}, 1, 0, 0, 800, 600, ahead, {2.5f, 0, 0}, false},
        {"surface off the light on y", {0, 10, 0}, 1, 0, 0, 800, 600, ahead, {0, 2.5f, 0}, false},
        {"surface touching the light on z", {0, 10, 0}, 1, 0, 0, 800, 600, ahead, {0, 0, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        Portal_area& area = add_area();
        add_surface(area, {c.light + c.surface_offset, {1, 1, 1}});
        add_light(area, c.light, c.radius);
        area.render(*camera, nullptr, c.x0, c.y0, c.x1, c.y1);
        const Call_log scissors = calls_starting(calls, "scissor");
        if (*c.scissor)
            EXPECT_EQ(scissors, Call_log{c.scissor});
        else
            EXPECT_TRUE(scissors.empty());
        EXPECT_EQ(calls_starting(calls, "draw").size(), c.lit ? scissors.size() : 0u);
        // An unlit surface is in view: only the overlap keeps it out.
        if (!c.lit) {
            EXPECT_EQ(calls_starting(calls, "depth").size(), 1u);
        }
    }
}

TEST_F(Area_render, debug_overlays_queue_each_lit_lights_rectangle_and_box)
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

TEST_F(Area_render, without_a_shader_an_area_draws_its_depth_pass_only)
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

TEST_F(Area_render, the_walk_draws_what_chains_of_visible_portals_reach)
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

TEST_F(Area_render, an_area_seen_in_several_rectangles_is_drawn_within_each)
{
    struct Portal_row {
        int a, b;
        std::vector<Vector3f> points;
    };
    struct Case {
        const char* what;
        int areas;
        std::vector<Portal_row> portals;
        std::map<std::string, int> depth;
        Call_log clips;
    };
    const Case cases[] = {
        {"two portals into one area",
         2,
         {{0, 1, square_at_y(10, -3, -1, -1, 1)}, {0, 1, square_at_y(10, 1, 3, -1, 1)}},
         {{"a0", 1}, {"a1", 2}},
         {"clip 0 0 800 600", "clip 182 227 145 145", "clip 472 227 145 145"}},
        // Area 1 is seen through two portals side by side, and through
        // both of them the one portal into area 2: area 2 is drawn within
        // each half.
        {"both views lead on through one portal",
         3,
         {{0, 1, square_at_y(10, -3, -1, -1, 1)},
          {0, 1, square_at_y(10, 1, 3, -1, 1)},
          {1, 2, square_at_y(20, -4, 4, -1, 1)}},
         {{"a0", 1}, {"a1", 2}, {"a2", 2}},
         {"clip 0 0 800 600", "clip 182 227 145 145", "clip 255 263 72 73", "clip 472 227 145 145",
          "clip 472 263 72 73"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        for (int i = 0; i < c.areas; ++i)
            add_surface(add_area());
        for (const Portal_row& portal : c.portals)
            add_portal(portal.a, portal.b, portal.points);
        render_frame();
        EXPECT_EQ(depth_draws(), c.depth);
        EXPECT_EQ(calls_starting(calls, "clip"), c.clips);
    }
}

TEST_F(Area_render, a_view_through_a_drawn_entry_is_passed_over_only_within_a_drawn_rectangle)
{
    struct Case {
        const char* what;
        std::vector<Portal_rect> views;  // in order, one frame, one entry
        std::vector<bool> drawn;
    };
    const Portal_rect wide{100, 100, 500, 400};
    const Case cases[] = {
        {"the same rectangle again", {wide, wide}, {true, false}},
        {"within the first", {wide, {200, 150, 300, 250}}, {true, false}},
        {"sharing an edge, within", {wide, {100, 100, 500, 200}}, {true, false}},
        {"holding the first", {{200, 150, 300, 250}, wide}, {true, true}},
        {"overlapping", {wide, {400, 300, 700, 500}}, {true, true}},
        {"apart", {wide, {600, 450, 700, 550}}, {true, true}},
        {"within the two before together, not within either",
         {{100, 100, 300, 400}, {300, 100, 500, 400}, {200, 100, 400, 400}},
         {true, true, true}},
        // The wide view replaces the small one it holds and answers for it.
        {"within a view since held by a wider one",
         {{200, 150, 300, 250}, wide, {200, 150, 300, 250}, {210, 160, 290, 240}},
         {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Portal& entry = reset_to_two_areas();
        ++renderer->frame_count;
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            SCOPED_TRACE(i);
            const Portal_rect& r = c.views[i];
            calls.clear();
            scene->areas[1]->render(*camera, &entry, r.min_x, r.min_y, r.max_x, r.max_y);
            EXPECT_EQ(depth_draws().size(), c.drawn[i] ? 1u : 0u);
        }
        // Another entry, and the same entry in the next frame, draw again.
        Portal& other = add_portal(0, 1, square_at_y(10, -1, 1, -1, 1));
        const Portal_rect& first = c.views[0];
        for (Portal* portal : {&other, &entry}) {
            calls.clear();
            scene->areas[1]->render(*camera, portal, first.min_x, first.min_y, first.max_x, first.max_y);
            EXPECT_EQ(depth_draws().size(), portal == &other ? 1u : 0u);
        }
        ++renderer->frame_count;
        calls.clear();
        scene->areas[1]->render(*camera, &entry, first.min_x, first.min_y, first.max_x, first.max_y);
        EXPECT_EQ(depth_draws().size(), 1u);
    }
}

TEST_F(Area_render, views_through_one_entry_are_kept_up_to_a_bound)
{
    Portal& entry = reset_to_two_areas();
    Portal_area& area = *scene->areas[1];
    // Slits side by side, none within another: the first ones up to the
    // bound are drawn, the rest not.
    const int slits = int(Portal_area::MAX_DRAWS_PER_ENTRY) + 8;
    int drawn = 0;
    for (int i = 0; i < slits; ++i) {
        calls.clear();
        area.render(*camera, &entry, 10 * i, 0, 10 * i + 10, 600);
        drawn += int(depth_draws().size());
    }
    EXPECT_EQ(drawn, int(Portal_area::MAX_DRAWS_PER_ENTRY));
    // A view that holds them all takes their place: it is drawn, and a slit
    // is within it from then on.
    calls.clear();
    area.render(*camera, &entry, 0, 0, 800, 600);
    EXPECT_EQ(depth_draws().size(), 1u);
    calls.clear();
    area.render(*camera, &entry, 10 * (slits - 1), 0, 10 * slits, 600);
    EXPECT_TRUE(depth_draws().empty());
    EXPECT_EQ(area.last_frame[&entry].rects.size(), 1u);
}

TEST_F(Area_render, a_loop_of_portals_draws_each_area_once_per_entry)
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

TEST_F(Area_render, a_long_visible_corridor_is_walked_without_deep_recursion)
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
