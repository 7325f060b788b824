#pragma once

#include <memory>
#include <string>

class Scene;

// Builds the window layer, the renderer and the scene from the
// configuration, runs the two steps of every frame and shuts down.
class Kernel {
public:
    Kernel();
    ~Kernel();
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    bool init(const std::string& file_name);
    void start();
    bool update();
    void render();
    void stop();
    // Gives the window layer its shutdown action, closes the renderer,
    // deletes the scene and every registered object, and empties the
    // registries and instance pointers so nothing dangles.
    void release();

    std::unique_ptr<Scene> scene;
};
