#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/vector.h"
#include "scene/scene.h"

class File_input_text;
class Portal;
class Portal_area;
class Primitive;
class Shader;
struct Portal_node;

// The scene of a compiled portal map: after the ordinary scene sections it
// reads the material scripts, the compiled map and the entity map, and each
// frame draws only the areas the camera sees through chains of portals.
// Outside every area, or with portals switched off, it draws the whole map
// with the renderer's plain render.
class Scene_portal : public Scene {
public:
    Scene_portal();
    // Frees every area and portal; the meshes, batches, materials and lights
    // the readers made belong to their registries.
    ~Scene_portal() override;
    Scene_portal(const Scene_portal&) = delete;
    Scene_portal& operator=(const Scene_portal&) = delete;

    // The scene's own sections, then every "file_mtr" in line order, then
    // "use_portals", "file_proc" and "file_map", whatever their order.
    void load(File_input_text& block) override;
    // Caption, camera, clear, then the portal or the plain render.
    void render() override;
    // The debug keys 'b' and 'n', shader cycling by 'm', then the camera.
    bool update() override;

    // The file readers; each logs its own section.
    void load_mtr(const std::string& file_name);
    void load_proc(const std::string& file_name);
    void load_map(const std::string& file_name);

    // The tree leaf that holds `point`: -1 - i for the area at index i, 0
    // outside every area (or with no tree).
    int find_area(const Vector3f& point) const;
    // Files `light` in every area its sphere reaches, walking the tree from
    // `node` (the root when null). Front sides before back sides.
    void insert_light(Primitive* light, const Portal_node* node = nullptr);
    // Index of the first area named exactly `name`, or -1.
    int find_area_by_name(const std::string& name) const;
    // The path argument of one material-script keyword from `in`: the
    // first of the path read, `current` and `fallback` that opens.
    static std::string read_texture_path(std::istream& in, std::string current, std::string fallback);

    std::vector<std::unique_ptr<Portal_area>> areas;
    std::vector<std::unique_ptr<Portal>> portals;
    // Portals of earlier "interAreaPortals" sections, which the areas still
    // list and so must outlive the section that replaced them.
    std::vector<std::unique_ptr<Portal>> earlier_portals;
    // Node 0 is the root.
    std::vector<Portal_node> nodes;
    // The shader of the portal render's light passes; belongs to its
    // registry. Null while no shader is registered.
    Shader* current_shader = nullptr;
    // Position of current_shader in the shader registry's name order.
    int shader_index = 0;
    bool use_portals = true;
    // Debug overlays: each lit light's scissor rectangle (red) and box (green).
    bool show_light_rects = false;
    bool show_light_boxes = false;
};
