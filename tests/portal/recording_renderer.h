/*
 * Replaces the renderer, its batches and its shader with doubles that draw nothing and append text
 * to a Call_log they hold by reference. When a test hands one log to all of them, it shows how
 * their calls interleave; that log has to outlive them. Test_surface joins such a batch to a
 * primitive the scene can draw. The helpers at the end filter the log and empty the global
 * factories between tests.
 */
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"

// Everything the portal render asks of the renderer, its batches and its
// shader, as one line per call in call order.
using Call_log = std::vector<std::string>;

class Recording_renderer : public Renderer {
public:
    explicit Recording_renderer(Call_log& calls) : calls(calls) {}

    // Left out of the log, so a test that compares the whole log never sees setup or resize calls.
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}

    void set_clip_rect(int x, int y, int width, int height) override
    {
        record("clip", x, y, width, height);
    }
    void set_scissor(int x, int y, int width, int height) override
    {
        record("scissor", x, y, width, height);
    }
    void set_camera(Camera*) override { calls.push_back("camera"); }
    void clear(int) override { calls.push_back("clear"); }
    void set_color(const Vector3f&) override { calls.push_back("color"); }
    void reset_state() override { calls.push_back("reset"); }
    void set_blend(int source, int destination, int equation) override
    {
        record("blend", source, destination, equation);
    }
    // The pointer is dropped: the log shows that a shader was set and when, not which one.
    void set_shader(Shader*) override { calls.push_back("shader"); }
    void render(const std::vector<Primitive*>& objects, const std::vector<Primitive*>& lights,
                Background*) override
    {
        record("plain", int(objects.size()), int(lights.size()));
    }

    // Each value follows the name after one space, so record("clip", 0, 0, 640, 480) logs "clip 0
    // 0 640 480".
    template <class... Ints>
    void record(const char* name, Ints... values)
    {
        std::ostringstream line;
        line << name;
        ((line << ' ' << values), ...);
        calls.push_back(line.str());
    }

    Call_log& calls;
};

class Recording_batch : public Batch {
public:
    Recording_batch(Call_log& calls, std::string name) : calls(calls), name(std::move(name)) {}

    void draw() override { calls.push_back("draw " + name); }
    // Logged as "depth" rather than "draw", so a test can pick out this pass by its prefix.
    void draw_positions() override { calls.push_back("depth " + name); }

    Call_log& calls;
    std::string name;
};

class Recording_shader : public Shader {
public:
    explicit Recording_shader(Call_log& calls) : calls(calls) {}

    void apply_global_constants() override { calls.push_back("global"); }
    void apply_shader_constants() override { calls.push_back("constants"); }
    void apply_light_constants(Primitive* light) override
    {
        // Lights are told apart by intensity, cut to a whole number: 2.9 logs as "light 2".
        calls.push_back("light " + std::to_string(int(light->intensity)));
    }
    void apply_material_constants(Material*) override { calls.push_back("material"); }

    Call_log& calls;
};

// A drawn object with a box and a recording batch, owned by the test.
class Test_surface : public Primitive_point {
public:
    Test_surface(Call_log& calls, const std::string& name, const Bounding_box& box)
        : recording(calls, name)
    {
        *bounding_box = box;
        // The pointer leads into this very object, so the surface must stay in place as long as it
        // can be drawn.
        batch = &recording;
    }

    Recording_batch recording;
};

// The calls of `calls` that start with `prefix`.
inline Call_log calls_starting(const Call_log& calls, const std::string& prefix)
{
    Call_log found;
    // A call shorter than the prefix does not match, and "draw a1" also finds "draw a10".
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    return found;
}

// Empties the registries the portal scene and its tests fill, so no test
// sees another's objects or automatic names.
inline void clear_portal_registries()
{
    get_factory<Primitive>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Shader>().destroy_objects();
    get_factory<Batch>().destroy_objects();
    get_factory<Camera>().destroy_objects();
    get_factory<Controller>().destroy_objects();
}
