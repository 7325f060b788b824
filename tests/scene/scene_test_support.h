#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_input_text.h"
#include "platform/base.h"

// A window layer whose clock, keys, mouse and frame time a test sets. It
// installs itself as Base::instance for its lifetime and records every
// warp of the pointer.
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
    void create_window(int, int, bool, bool) override {}
    void warp_mouse(int x, int y) override
    {
        warps.emplace_back(x, y);
        mouse_x = x;
        mouse_y = y;
    }

    float now = 0;
    std::vector<std::pair<int, int>> warps;
};

// Reads configuration text into `block`.
inline void parse_block(File_input_text& block, const std::string& text)
{
    std::istringstream in(text);
    block.parse(in);
}
