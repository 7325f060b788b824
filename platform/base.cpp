/*
 * Supplies inert defaults for the window calls and the clock and key bookkeeping shared by derived
 * layers. Each poll runs poll_begin, then poll_key per event, then poll_end, which compares the
 * keys with the snapshot poll_begin took. Timing rests on the virtual get_time, so with the
 * default clock frame_time and fps stay 0.
 */
#include "platform/base.h"

#include <cstring>

#include "core/file_input_text.h"
#include "core/logger.h"

Base* Base::instance = nullptr;

Base::Base() = default;

Base::~Base() = default;

void Base::load(File_input_text& block)
{
    block.get_int("window_width", width);
    block.get_int("window_height", height);
    block.get_bool("window_fullscreen", fullscreen);
    block.get_string("window_caption", caption);
    block.get_bool("hide_cursor", hide_cursor);
}

void Base::init()
{
}

float Base::get_time()
{
    return 0;
}

void Base::set_caption(const char* /*text*/)
{
}

void Base::create_window(int width_, int height_, bool fullscreen_)
{
    create_window(width_, height_, fullscreen_, opengl);
}

void Base::put_pixel(int /*x*/, int /*y*/, const Vector3f& /*color*/)
{
}

void* Base::get_pixels()
{
    return nullptr;
}

void Base::warp_mouse(int /*x*/, int /*y*/)
{
}

void Base::show_cursor(bool /*show*/)
{
}

void Base::update_timer()
{
    float now = get_time();
    // Starting both clocks at now makes the first frame_time 0.
    if (last_time < 0) {
        fps_time = now;
        last_time = now;
    }
    frame_time = now - last_time;
    ++fps_count;
    last_time = now;
    // A window of exactly one second stays open: the count closes only
    // once more than a second has passed since it began.
    if (now - fps_time > 1) {
        fps_time = now;
        // The count is not divided by the window's length: first polls at 0, 0.5, 1.0 and 1.5 s
        // give 4.
        fps = static_cast<float>(fps_count);
        fps_count = 0;
        logger.silent << fps << std::endl;
    }
}

void Base::poll_begin()
{
    update_timer();
    std::memcpy(key_previous, key_down, sizeof key_down);
}

void Base::poll_key(int code, bool down)
{
    if (code < 0 || code >= KEY_COUNT)
        return;
    key_down[code] = down ? 1 : 0;
}

bool Base::poll_end(int x, int y, std::uint16_t buttons)
{
    // A key pressed and released within one poll gives no hit, because its snapshot is still 0.
    for (int code = 0; code < KEY_COUNT; ++code)
        key_hit[code] = key_previous[code] == 1 && key_down[code] == 0 ? 1 : 0;
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = buttons;
    return key_down[KEY_ESCAPE] != 1 && key_down[KEY_Q] != 1;
}
