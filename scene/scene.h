#pragma once

class File_input_text;

// The configured world: loaded once from the "scene" section, started once,
// then updated and rendered every frame. The kernel owns it.
class Scene {
public:
    virtual ~Scene();

    virtual void load(File_input_text& block);
    virtual void render();
    // Runs before the frame's event poll; the kernel ignores the result.
    virtual bool update();
    // Runs once, after the load and before the first frame.
    virtual void start();
};
