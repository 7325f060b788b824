// The entity map reader over arbitrary bytes, on a small fixed tree, then
// the checks the area render relies on.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/factory.h"
#include "core/logger.h"
#include "fuzz/quiet_log.h"
#include "portal/entity_map.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

// Unlike assert, this stays active when NDEBUG is defined.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A renderer that draws nothing, so player starts have a camera to aim.
class Quiet_renderer : public Renderer {
public:
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}
};

bool finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Expects exactly two lights in the scene, whatever the input held, then checks the light list of
// each area.
void check_scene(const Scene_portal& scene)
{
    require(scene.lights.size() == 2);
    for (const auto& area : scene.areas) {
        const std::vector<Primitive*>& lights = area->lights;
        for (std::size_t i = 0; i < lights.size(); ++i) {
            const Primitive* light = lights[i];
            require(light->is_light == 1 && light->material);
            // A NaN intensity fails here as well, since comparisons with NaN are false.
            require(light->intensity >= 0.1f);
            require(finite(light->get_position()));
            // No light may appear twice in one area. Only the entries after i are searched, so
            // each pair is compared once: in a list of three, i = 0 looks at 1 and 2.
            require(std::find(lights.begin() + long(i) + 1, lights.end(), light) == lights.end());
        }
    }
    if (Renderer::instance && Renderer::instance->camera)
        require(finite(Renderer::instance->camera->get_position()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_log();
    return 0;
}

// In the fixed tree a negative child c stands for area -c - 1: a point with z = -1 and x = 5 goes
// from node 0 to node 1, whose child -2 is area 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        Quiet_renderer renderer;
        Renderer::instance = &renderer;
        renderer.camera->controller = get_factory<Controller>().create("fps");
        Scene_portal scene;
        for (int i = 0; i < 3; ++i) {
            auto area = std::make_unique<Portal_area>();
            area->owner = &scene;
            // The index must match the position in scene.areas.
            area->index = i;
            scene.areas.push_back(std::move(area));
        }
        // z > 0: area 0; below, x > 0 is area 1, the rest area 2 or outside.
        scene.nodes = {{{0, 0, 1, 0}, -1, 1}, {{1, 0, 0, 0}, -2, 2}, {{0, 1, 0, 0}, -3, 0}};
        read_entity_map(scene, reinterpret_cast<const char*>(data), size, "fuzz.map");
        // Must run while Renderer::instance is still set, or the camera check would be skipped
        // silently.
        check_scene(scene);
        // The renderer is a local of this block, so the global pointer is cleared before it
        // dangles.
        Renderer::instance = nullptr;
    }
    // The factories are emptied after the block has ended, so the scene, whose areas hold plain
    // pointers to primitives, is gone first. Emptying them keeps objects of one input from
    // reaching the next.
    get_factory<Primitive>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Camera>().destroy_objects();
    get_factory<Controller>().destroy_objects();
    return 0;
}
