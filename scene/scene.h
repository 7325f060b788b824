#pragma once

#include <vector>

class Background;
class Batch;
class Camera;
class File_input_text;
class Primitive;

// The configured world, registered as "scene": loaded once from the
// "scene" section, started once, then updated and rendered every frame.
// The kernel owns it; every object it lists belongs to its registry, and a
// list may name an object more than once.
class Scene {
public:
    Scene();
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Empties the lists, sets the log threshold from "log_level" (wherever
    // the key stands in the block) and runs the sections in file order.
    virtual void load(File_input_text& block);
    // Draws through the renderer's default render from its current camera.
    virtual void render();
    // Updates the controllers of the primitives and lights, then the
    // renderer's current camera. Runs before the frame's event poll; always
    // true, and the kernel ignores the result.
    virtual bool update();
    // Runs once, after the load and before the first frame: starts every
    // primitive and light again and computes their boxes.
    virtual void start();
    // Empties the four lists and forgets the background; deletes nothing.
    void clear();

    // "primitive" sections; the objects drawn.
    std::vector<Primitive*> primitives;
    // "batch" sections, null results included.
    std::vector<Batch*> batches;
    // "camera" sections. The current camera is the renderer's, not one of
    // these.
    std::vector<Camera*> cameras;
    // "light" sections.
    std::vector<Primitive*> lights;
    // The last "background" section's result, null included.
    Background* background = nullptr;
};
