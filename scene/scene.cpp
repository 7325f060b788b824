#include "scene/scene.h"

#include "core/file_input_text.h"

Scene::~Scene() = default;

void Scene::load(File_input_text& /*block*/)
{
}

void Scene::render()
{
}

bool Scene::update()
{
    return true;
}

void Scene::start()
{
}
