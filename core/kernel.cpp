#include "core/kernel.h"

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/background.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "scene/scene.h"

namespace {

// Makes the object of the first top-level section `name` through the
// registry of T; null, with the reason in the log, when it yields none.
template <class T>
T* create_section(File_input_text& config, const char* name, const char* missing)
{
    File_input_node* node = config.find(name);
    if (!node) {
        logger.error << missing << std::endl;
        return nullptr;
    }
    T* object = get_factory<T>().create(*node);
    // The section protocol is silent about "use" of a name nothing
    // registered; without this line such a start would fail unexplained.
    if (!object && node->values.size() >= 2 && node->values[0] == "use")
        logger.error << "No object named " << node->values[1] << " for " << name << " in Kernel::init()"
                     << std::endl;
    return object;
}

}  // namespace

Kernel::Kernel()
{
    Base::instance = nullptr;
    Renderer::instance = nullptr;
}

Kernel::~Kernel()
{
    release();
}

bool Kernel::init(const std::string& file_name)
{
    logger.section_begin << "Initializate kernel from " << file_name << std::endl;
    release();

    // The configuration tree lives only during start-up; every load copies
    // what it needs from it.
    auto config = std::make_unique<File_input_text>();
    if (!config->open_file(file_name))
        return false;

    Base::instance = create_section<Base>(*config, "base", "Base is not defined!");
    if (!Base::instance)
        return false;
    Renderer::instance = create_section<Renderer>(*config, "renderer", "Renderer is not defined!");
    if (!Renderer::instance)
        return false;

    Base& base = *Base::instance;
    Renderer& renderer = *Renderer::instance;
    bool opengl = renderer.wants_opengl();
    base.create_window(base.width, base.height, base.fullscreen, opengl);
    // The default camera was made with the size asked for, in which a side
    // of 0 stood for the display's: the picture would be stretched.
    if (renderer.default_camera)
        renderer.default_camera->take_window_size();
    renderer.resize(0, 0, base.width, base.height);
    renderer.init();
    renderer.clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    base.swap();

    Scene* made = create_section<Scene>(*config, "scene", "Scene is not defined!");
    if (!made)
        return false;
    scene.reset(made);
    scene->start();

    config.reset();
    logger.section_end << "Kernel initialization successful" << std::endl;
    return true;
}

void Kernel::start()
{
    Renderer::instance->start_rendering();
}

bool Kernel::update()
{
    scene->update();
    return Base::instance->update();
}

void Kernel::render()
{
    scene->render();
    // Lines go in before the swap, so they appear in the same frame as the scene.
    Renderer::instance->draw_lines_if_any();
    Base::instance->swap();
    ++Renderer::instance->frame_count;
}

void Kernel::stop()
{
    Renderer::instance->finish_rendering();
}

void Kernel::release()
{
    // Both calls need live objects, so they come before the registries are emptied.
    if (Base::instance)
        Base::instance->screenshot();
    if (Renderer::instance)
        Renderer::instance->close();
    scene.reset();
    // The scene registry only named the scene, which is gone now.
    get_factory<Scene>().forget_objects();

    get_factory<Primitive>().destroy_objects();
    get_factory<Background>().destroy_objects();
    get_factory<Texture>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Image>().destroy_objects();
    get_factory<Camera>().destroy_objects();
    get_factory<Controller>().destroy_objects();
    get_factory<Base>().destroy_objects();
    get_factory<Renderer>().destroy_objects();
    get_factory<Batch>().destroy_objects();
    get_factory<Shader>().destroy_objects();
    // With null here, a repeated release() skips the two calls at its top.
    Base::instance = nullptr;
    Renderer::instance = nullptr;
}
