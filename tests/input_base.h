#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base.h"

// A window layer whose clock, keys, mouse and frame time a test sets. It
// installs itself as Base::instance for its lifetime, records every warp of
// the pointer and the arguments of the latest window it was asked to open.
class Input_base : public Base {
public:
    Input_base() { Base::instance = this; }
    ~Input_base() override
    {
        if (Base::instance == this)
            Base::instance = nullptr;
    }

    float get_time() override { return now; }
    void screenshot() override {}
    bool update() override { return true; }
    void swap() override {}
    using Base::create_window;
    void create_window(int w, int h, bool full, bool gl) override
    {
        created_window = std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(full) +
                         " " + std::to_string(gl);
        window_open = true;
    }
    void warp_mouse(int x, int y) override
    {
        warps.emplace_back(x, y);
        mouse_x = x;
        mouse_y = y;
    }

    float now = 0;
    std::vector<std::pair<int, int>> warps;
    // "width height fullscreen opengl" of the latest create_window.
    std::string created_window;
};
