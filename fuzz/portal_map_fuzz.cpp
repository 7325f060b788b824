// The compiled portal map reader over arbitrary bytes, then the checks that
// the visibility walk and the light insertion rely on.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/logger.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_map.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Materials the seeds name, so that surfaces are kept and reach the batch.
void make_materials()
{
    for (const char* name : {"m", "textures/wall", "textures/floor"}) {
        Material* material = get_factory<Material>().create("material", name);
        Texture* texture = get_factory<Texture>().create("texture_2d", std::string(name) + ".tga");
        texture->file_name = std::string(name) + "_missing.tga";
        material->channels[Material::COLOR].kind = Material_channel::TEXTURE;
        material->channels[Material::COLOR].texture = texture;
    }
}

void clear_registries()
{
    get_factory<Primitive>().destroy_objects();
    get_factory<Batch>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Texture>().destroy_objects();
    get_factory<Image>().destroy_objects();
    get_factory<Controller>().destroy_objects();
}

bool owns(const Scene_portal& scene, const Portal* portal)
{
    for (const auto& owned : scene.portals)
        if (owned.get() == portal)
            return true;
    for (const auto& owned : scene.earlier_portals)
        if (owned.get() == portal)
            return true;
    return false;
}

void check_scene(Scene_portal& scene)
{
    const int area_count = static_cast<int>(scene.areas.size());
    std::size_t surfaces = 0;
    for (int i = 0; i < area_count; ++i) {
        const Portal_area& area = *scene.areas[i];
        require(area.index == i && area.owner == &scene);
        for (const Primitive* mesh : area.surfaces) {
            require(mesh->batch && mesh->material);
            const Batch& batch = *mesh->batch;
            require(batch.find_fault().empty());
            require(batch.num_indices > 0 && batch.num_indices % 3 == 0);
            for (std::uint16_t index : batch.indices)
                require(index < batch.num_vertices);
        }
        surfaces += area.surfaces.size();
        // Small inputs only: the lists are short.
        for (const Portal* portal : area.portals)
            require(owns(scene, portal) && (portal->area_a == i || portal->area_b == i));
    }
    require(scene.primitives.size() == surfaces && scene.batches.size() == surfaces);
    for (const auto& portal : scene.portals) {
        require(portal->area_a >= -1 && portal->area_a < area_count);
        require(portal->area_b >= -1 && portal->area_b < area_count);
        require(portal->screen_points.size() == portal->points.size());
    }
    // A tree: every positive child names a node, and no node is reached
    // twice from the root.
    const std::size_t count = scene.nodes.size();
    std::vector<char> reached(count, 0);
    std::vector<std::size_t> pending;
    if (count > 0) {
        reached[0] = 1;
        pending.push_back(0);
    }
    while (!pending.empty()) {
        const Portal_node& node = scene.nodes[pending.back()];
        pending.pop_back();
        for (int child : {node.front, node.back}) {
            require(child >= -area_count);
            if (child <= 0)
                continue;
            require(static_cast<std::size_t>(child) < count && !reached[child]);
            reached[child] = 1;
            pending.push_back(static_cast<std::size_t>(child));
        }
    }
    for (const Vector3f& point : {Vector3f(0, 0, 0), Vector3f(100, -50, 20), Vector3f(-1e30f, 1e30f, 0)}) {
        int leaf = scene.find_area(point);
        require(leaf <= 0 && leaf >= -area_count);
    }
    Primitive* light = get_factory<Primitive>().create("point");
    light->intensity = 64;
    scene.insert_light(light, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged maps warn a lot; the lines are dropped rather than appended to
    // a file on every input.
    logger.threshold = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    make_materials();
    {
        Scene_portal scene;
        // Read twice into one scene: the second pass retires the first
        // pass's portals while its areas still list them.
        for (int pass = 0; pass < 2; ++pass) {
            std::istringstream in(text);
            read_portal_map(scene, in, "fuzz.proc");
        }
        check_scene(scene);
    }
    clear_registries();
    return 0;
}
