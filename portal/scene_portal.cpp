#include "portal/scene_portal.h"

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_node.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "scene/camera.h"
#include "scene/primitive.h"

namespace {

Class_registration<Scene, Scene_portal> register_scene_portal("scene_portal");

constexpr int KEY_B = 98;
constexpr int KEY_M = 109;
constexpr int KEY_N = 110;

float plane_side(const Vector4f& plane, const Vector3f& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

}  // namespace

Scene_portal::Scene_portal() = default;

Scene_portal::~Scene_portal() = default;

void Scene_portal::load(File_input_text& block)
{
    Scene::load(block);

    // Every script, in line order, before either map: the area reader looks
    // up the materials the scripts made.
    block.reset();
    while (File_input_node* node = block.next_node()) {
        if (node->get_name() != "file_mtr")
            continue;
        node->cursor = -1;
        std::string file_name;
        if (!node->next_string(file_name)) {
            logger.warning << "file_mtr without a file name in Scene_portal::load()" << std::endl;
            continue;
        }
        load_mtr(file_name);
    }
    block.get_bool("use_portals", use_portals);
    // The entity map files its lights into the areas and the tree of the
    // compiled map, so the map comes first whatever the order of the keys.
    std::string file_name;
    if (block.get_string("file_proc", file_name))
        load_proc(file_name);
    if (block.get_string("file_map", file_name))
        load_map(file_name);
}

bool Scene_portal::update()
{
    if (Base* base = Base::instance) {
        if (base->key_hit[KEY_B])
            show_light_boxes = !show_light_boxes;
        if (base->key_hit[KEY_N])
            show_light_rects = !show_light_rects;
        const std::size_t shader_count = get_factory<Shader>().objects.size();
        // Without any shader 'm' has nothing to cycle through.
        if (base->key_hit[KEY_M] && shader_count > 0)
            shader_index = static_cast<int>((static_cast<std::size_t>(shader_index) + 1) % shader_count);
    }
    const auto& shaders = get_factory<Shader>().objects;
    current_shader = nullptr;
    if (!shaders.empty()) {
        // The registry may have shrunk since the index was set.
        if (shader_index < 0 || static_cast<std::size_t>(shader_index) >= shaders.size())
            shader_index = 0;
        current_shader = std::next(shaders.begin(), shader_index)->second;
    }
    if (Renderer* renderer = Renderer::instance) {
        if (Camera* camera = renderer->camera)
            camera->update();
    }
    return true;
}

void Scene_portal::render()
{
    Renderer* renderer = Renderer::instance;
    Base* base = Base::instance;
    if (!renderer)
        return;
    Camera* camera = renderer->camera;
    const int leaf = camera ? find_area(camera->get_position()) : 0;
    const int width = base ? base->width : 0;
    const int height = base ? base->height : 0;

    if (base) {
        std::ostringstream caption;
        caption << "Vorlane, sector: " << -1 - leaf << ", fps: " << double(base->fps)
                << " m cycles shaders, b, n toggles debug info)";
        base->set_caption(caption.str().c_str());
    }
    renderer->set_camera(camera);
    renderer->set_clip_rect(0, 0, width, height);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    // find_area gives only leaves of areas that exist.
    Portal_area* area = camera && leaf < 0 ? areas[static_cast<std::size_t>(-1 - leaf)].get() : nullptr;
    if (area && use_portals)
        area->render(*camera, nullptr, 0, 0, width, height);
    else
        renderer->render(primitives, lights, nullptr);
}

int Scene_portal::find_area_by_name(const std::string& name) const
{
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i] && areas[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

int Scene_portal::find_area(const Vector3f& point) const
{
    if (nodes.empty())
        return 0;
    // The map reader leaves a tree; the bound on the steps and the checks
    // on each child keep the walk finite and in range for any node list.
    std::size_t node = 0;
    for (std::size_t step = 0; step < nodes.size(); ++step) {
        const Portal_node& current = nodes[node];
        // A point on the plane, or a side that is not a number, goes back.
        const int child = plane_side(current.plane, point) > 0 ? current.front : current.back;
        if (child > 0) {
            if (static_cast<std::size_t>(child) >= nodes.size())
                return 0;
            node = static_cast<std::size_t>(child);
            continue;
        }
        if (child < 0 && static_cast<std::size_t>(-1 - static_cast<long long>(child)) >= areas.size())
            return 0;
        return child;
    }
    return 0;
}

void Scene_portal::insert_light(Primitive* light, const Portal_node* node)
{
    if (!light || nodes.empty())
        return;
    std::size_t start = 0;
    if (node) {
        if (node < nodes.data() || node >= nodes.data() + nodes.size())
            return;
        start = static_cast<std::size_t>(node - nodes.data());
    }
    const float r = light->intensity;
    const Vector3f p = light->get_position();

    // The walk of the tree with an explicit stack: each entry is a node
    // (index >= 0) or an area leaf (-1 - area). A node pushes its back side
    // first, so its front side is explored completely before it, as the
    // recursion would.
    std::vector<long long> pending{static_cast<long long>(start)};
    std::vector<bool> visited(nodes.size(), false);
    auto push_child = [&](int child) {
        if (child > 0 && static_cast<std::size_t>(child) < nodes.size())
            pending.push_back(child);
        else if (child < 0)
            pending.push_back(child);
    };
    while (!pending.empty()) {
        const long long entry = pending.back();
        pending.pop_back();
        if (entry < 0) {
            const long long area = -1 - entry;
            if (static_cast<unsigned long long>(area) >= areas.size() || !areas[std::size_t(area)])
                continue;
            areas[std::size_t(area)]->add_light(light);
            continue;
        }
        // A node list that is not a tree is walked once per node.
        if (visited[std::size_t(entry)])
            continue;
        visited[std::size_t(entry)] = true;
        const Portal_node& current = nodes[std::size_t(entry)];
        const float s = plane_side(current.plane, p);
        if (s < r)
            push_child(current.back);
        if (s > -r)
            push_child(current.front);
    }
}
