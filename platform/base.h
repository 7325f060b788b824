#pragma once

#include <cstdint>
#include <string>

#include "core/vector.h"

class File_input_text;

// The window, input and clock layer. One instance, made from the
// configuration's "base" section, lives in Base::instance; everything else
// reads its fields directly.
//
// The key arrays are indexed by the window library's key code (0 to
// KEY_COUNT - 1). A "hit" is a release: key_hit is 1 for the one poll that
// saw a key go up.
class Base {
public:
    static constexpr int KEY_COUNT = 323;
    // Key codes the poll itself looks at: holding either stops the program.
    static constexpr int KEY_ESCAPE = 27;
    static constexpr int KEY_Q = 113;
    // The size a window is made with when the configuration names none.
    static constexpr int DEFAULT_WIDTH = 800;
    static constexpr int DEFAULT_HEIGHT = 600;

    Base();
    virtual ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Reads "window_width", "window_height", "window_fullscreen",
    // "window_caption" and "hide_cursor"; absent keys keep their values.
    virtual void load(File_input_text& block);
    // Starts the window system.
    virtual void init();
    // Shutdown action of the window layer.
    virtual void screenshot() = 0;
    // Polls events; false once the program is to stop.
    virtual bool update() = 0;
    // Seconds of the layer's clock.
    virtual float get_time();
    virtual void set_caption(const char* text);
    // Presents the finished frame.
    virtual void swap() = 0;
    // Opens the window with `opengl` as it stands.
    virtual void create_window(int width, int height, bool fullscreen);
    // Opens the window; afterwards width and height hold the size obtained.
    virtual void create_window(int width, int height, bool fullscreen, bool opengl) = 0;
    // Writes one pixel of a window without OpenGL; colour components 0..1.
    virtual void put_pixel(int x, int y, const Vector3f& color);
    // The pixel memory of a window without OpenGL; null when there is none.
    virtual void* get_pixels();
    // Moves the mouse pointer; mouse_x and mouse_y follow at once.
    virtual void warp_mouse(int x, int y);
    // Shows the pointer, or hides it and moves it to the window centre.
    virtual void show_cursor(bool show);

    // Measures frame_time and counts the frames per second from get_time().
    void update_timer();

    // The poll in three steps, free of the window system, so every event
    // source drives the same rules:
    // poll_begin() times the poll and remembers which keys were down;
    void poll_begin();
    // poll_key() records one key event; codes outside the arrays are ignored;
    void poll_key(int code, bool down);
    // poll_end() derives the releases, takes the mouse state and tells
    // whether the program goes on (false while Escape or 'q' is held).
    bool poll_end(int x, int y, std::uint16_t buttons);

    static Base* instance;

    // The size asked for until the window is open (a side of 0 asks for
    // the display's), then the size obtained.
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    // Set once create_window has made the window.
    bool window_open = false;
    bool fullscreen = false;
    bool hide_cursor = false;
    bool opengl = true;
    std::string caption = "vorlane";
    // Polls counted in the last completed counting window (> 1 s).
    float fps = 0;
    // Seconds between the previous poll and the latest one.
    float frame_time = 0;
    // Clock of the latest poll; negative until the first poll is timed.
    float last_time = -1;
    // Clock at which the current counting window began.
    float fps_time = 0;
    int fps_count = 0;
    // key_down as it stood before the latest poll's events.
    unsigned char key_previous[KEY_COUNT] = {};
    unsigned char key_down[KEY_COUNT] = {};
    // Released since the previous poll.
    unsigned char key_hit[KEY_COUNT] = {};
    // Window pixels, y counted downwards from the top edge.
    int mouse_x = 0;
    int mouse_y = 0;
    // Bit 0 left, bit 1 middle, bit 2 right.
    std::uint16_t mouse_buttons = 0;
};
