#include "scene/scene.h"

#include <string>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/background.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

Class_registration<Scene, Scene> register_scene("scene");

}  // namespace

Scene::Scene() = default;

Scene::~Scene()
{
    clear();
}

void Scene::clear()
{
    primitives.clear();
    batches.clear();
    cameras.clear();
    lights.clear();
    background = nullptr;
}

void Scene::load(File_input_text& block)
{
    clear();

    // Read before any section runs, so it filters the lines of every
    // section wherever it stands in the block.
    int level = 0;
    if (block.get_int("log_level", level))
        logger.threshold = level;

    block.reset();
    while (File_input_node* node = block.next_node()) {
        const std::string& name = node->get_name();
        if (name == "texture") {
            get_factory<Texture>().create(*node);
        } else if (name == "material") {
            get_factory<Material>().create(*node);
        } else if (name == "primitive" || name == "light") {
            Primitive* primitive = get_factory<Primitive>().create(*node);
            if (!primitive)
                continue;
            if (name == "light")
                primitive->is_light = 1;
            primitive->start();
            (name == "light" ? lights : primitives).push_back(primitive);
        } else if (name == "camera") {
            Camera* camera = get_factory<Camera>().create(*node);
            if (!camera)
                continue;
            camera->start();
            cameras.push_back(camera);
        } else if (name == "background") {
            // A failed section forgets an earlier background too.
            background = get_factory<Background>().create(*node);
        } else if (name == "batch") {
            batches.push_back(get_factory<Batch>().create(*node));
        } else if (name == "shader") {
            if (Shader* shader = get_factory<Shader>().create(*node))
                shader->bind_constants();
        }
        // Any other node is the scene class's own key, or the key of a
        // derived scene, and is passed over.
    }
}

void Scene::start()
{
    // A derived scene appends objects of its own; a null entry is passed
    // over rather than trusted.
    for (Primitive* primitive : primitives) {
        if (!primitive)
            continue;
        primitive->start();
        primitive->compute_bounds();
    }
    for (Primitive* light : lights) {
        if (!light)
            continue;
        light->start();
        light->compute_bounds();
    }
}

bool Scene::update()
{
    for (Primitive* primitive : primitives) {
        if (primitive)
            primitive->update();
    }
    for (Primitive* light : lights) {
        if (light)
            light->update();
    }
    if (Renderer* renderer = Renderer::instance) {
        if (Camera* camera = renderer->camera)
            camera->update();
    }
    return true;
}

void Scene::render()
{
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return;
    renderer->set_camera(renderer->camera);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer->render(primitives, lights, background);
}
