// The compiled portal map reader over arbitrary bytes, then the checks that
// the visibility walk and the light insertion rely on.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/logger.h"
#include "fuzz/quiet_log.h"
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

// The images stay registered from one input to the next: they are the same
// grid images every time (their files do not exist), and painting them
// again for every input would take most of its time.
void clear_registries()
{
    get_factory<Primitive>().destroy_objects();
    get_factory<Batch>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Texture>().destroy_objects();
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
    silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    make_materials();
    {
        // The bytes in memory, as the program reads its files, and the stream
        // form read the same map.
        Scene_portal scene;
        read_portal_map(scene, text.data(), text.size(), "fuzz.proc");
        {
            Scene_portal from_stream;
            std::istringstream in(text);
            read_portal_map(from_stream, in, "fuzz.proc");
            require(from_stream.areas.size() == scene.areas.size());
            require(from_stream.portals.size() == scene.portals.size());
            require(from_stream.nodes.size() == scene.nodes.size());
            for (std::size_t i = 0; i < scene.areas.size(); ++i)
                require(from_stream.areas[i]->surfaces.size() == scene.areas[i]->surfaces.size());
            for (std::size_t i = 0; i < scene.nodes.size(); ++i) {
                const Portal_node& a = scene.nodes[i];
                const Portal_node& b = from_stream.nodes[i];
                require(a.front == b.front && a.back == b.back);
                const float pa[4] = {a.plane.x, a.plane.y, a.plane.z, a.plane.w};
                const float pb[4] = {b.plane.x, b.plane.y, b.plane.z, b.plane.w};
                for (int k = 0; k < 4; ++k)
                    require(pa[k] == pb[k] || (pa[k] != pa[k] && pb[k] != pb[k]));
            }
        }
        // Read again into the same scene: the second pass retires the first
        // pass's portals while its areas still list them.
        std::istringstream in(text);
        read_portal_map(scene, in, "fuzz.proc");
        check_scene(scene);
    }
    clear_registries();
    return 0;
}
