#pragma once

// A portal scene built by hand on a recording renderer, shared by the
// visibility and the area render tests.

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
#include "tests/input_base.h"
#include "tests/portal/recording_renderer.h"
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

    // A fresh world of two areas, the second with a surface, and one
    // portal from the first into it, ahead of the camera.
    Portal& reset_to_two_areas()
    {
        reset_world();
        add_area();
        add_surface(add_area());
        return add_portal(0, 1, square_at_y(10, -1, 1, -1, 1));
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

}  // namespace
