#pragma once

#include "platform/base.h"

struct SDL_Surface;

// The window layer on SDL 1.2, registered as "sdl". One window per
// process; deleting the object shuts SDL down.
class Base_SDL : public Base {
public:
    // Window sides beyond this, and negative ones, are refused before SDL
    // sees them: a software surface keeps its row length in 16 bits, and the
    // pixel memory of a window must stay bounded whatever the configuration
    // says. A side of 0 asks SDL for the display's current size.
    static constexpr int MAX_WINDOW_SIDE = 8192;

    Base_SDL();
    ~Base_SDL() override;

    // Base::load, then init.
    void load(File_input_text& block) override;
    void init() override;
    void screenshot() override;
    bool update() override;
    float get_time() override;
    void set_caption(const char* text) override;
    void swap() override;
    using Base::create_window;
    void create_window(int width, int height, bool fullscreen, bool opengl) override;
    void put_pixel(int x, int y, const Vector3f& color) override;
    void* get_pixels() override;
    void warp_mouse(int x, int y) override;
    void show_cursor(bool show) override;

private:
    // The video surface of the window; null until the window is made.
    SDL_Surface* surface = nullptr;
};
