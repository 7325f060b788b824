#pragma once

class File_input_text;

// The drawing interface. One instance, made from the configuration's
// "renderer" section, lives in Renderer::instance.
class Renderer {
public:
    virtual ~Renderer();

    virtual void load(File_input_text& block);
    virtual void init() = 0;
    virtual void close() = 0;
    virtual void start_rendering();
    virtual void finish_rendering();
    // Whether the window needs an OpenGL context.
    virtual bool wants_opengl();
    virtual void resize(int x, int y, int width, int height) = 0;
    virtual void clear(int bits);
    virtual void draw_lines();

    // Draws the queued debug lines when there are any.
    void draw_lines_if_any();

    static Renderer* instance;
    // Clear bits in the renderer's own values; 0 until a renderer sets them.
    static int COLOR_BUFFER;
    static int DEPTH_BUFFER;

    // Frames presented; the kernel alone advances it.
    int frame_count = 0;
};
