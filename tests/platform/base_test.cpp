// The window layer's rules without a window: the clock and frame counting
// driven by a fake clock, the poll's key and mouse bookkeeping, the
// configuration keys, and the SDL layer on SDL's dummy video driver (which
// needs no display): queued events, software pixels, the screenshot and the
// fatal failures of the window system.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <signal.h>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "platform/base_sdl.h"
#include "tests/input_base.h"
#include "tests/test_support.h"

namespace {

bool all_zero(const unsigned char* keys)
{
    for (int code = 0; code < Base::KEY_COUNT; ++code)
        if (keys[code])
            return false;
    return true;
}

// One poll of the window-free layer: the key events, then the mouse.
bool poll(Base& base, const std::vector<std::pair<int, bool>>& events, int x = 0, int y = 0,
          std::uint16_t buttons = 0)
{
    base.poll_begin();
    for (const auto& event : events)
        base.poll_key(event.first, event.second);
    return base.poll_end(x, y, buttons);
}

}  // namespace

TEST(Base_layer, starts_windowed_at_800_by_600_with_no_input)
{
    // The renderer's default camera reads the size before any window or
    // configuration key exists.
    Input_base base;
    EXPECT_EQ(base.width, 800);
    EXPECT_EQ(base.height, 600);
    EXPECT_FALSE(base.fullscreen);
    EXPECT_TRUE(base.opengl);
    EXPECT_FALSE(base.hide_cursor);
    EXPECT_FALSE(base.caption.empty());
    EXPECT_EQ(base.last_time, -1);
    EXPECT_EQ(base.fps, 0);
    EXPECT_EQ(base.frame_time, 0);
    EXPECT_EQ(base.fps_count, 0);
    EXPECT_TRUE(all_zero(base.key_down));
    EXPECT_TRUE(all_zero(base.key_previous));
    EXPECT_TRUE(all_zero(base.key_hit));
    EXPECT_EQ(base.mouse_x, 0);
    EXPECT_EQ(base.mouse_y, 0);
    EXPECT_EQ(base.mouse_buttons, 0);
}

TEST(Base_layer, load_reads_the_five_keys_and_keeps_the_rest)
{
    Input_base base;
    File_input_text block;
    parse_block(block,
                "window_width 1024\nwindow_height 512\nwindow_fullscreen TRUE\n"
                "window_caption demo\nhide_cursor 1\n");
    base.load(block);
    EXPECT_EQ(base.width, 1024);
    EXPECT_EQ(base.height, 512);
    EXPECT_TRUE(base.fullscreen);
    EXPECT_EQ(base.caption, "demo");
    EXPECT_TRUE(base.hide_cursor);

    Input_base untouched;
    File_input_text other;
    parse_block(other, "window_title x\nwidth 5\n");
    untouched.load(other);
    EXPECT_EQ(untouched.width, 800);
    EXPECT_EQ(untouched.height, 600);
    EXPECT_FALSE(untouched.fullscreen);
    EXPECT_EQ(untouched.caption, Input_base().caption);
    EXPECT_FALSE(untouched.hide_cursor);
}

TEST(Base_layer, three_argument_window_uses_the_opengl_flag)
{
    Input_base base;
    base.create_window(640, 480, true);
    EXPECT_EQ(base.created_window, "640 480 1 1");
    base.opengl = false;
    base.create_window(320, 200, false);
    EXPECT_EQ(base.created_window, "320 200 0 0");
}

TEST(Base_timer, polls_every_quarter_second_count_six_frames_in_the_first_window)
{
    Log_capture log;
    Input_base base;
    struct Step {
        float now;
        float frame_time;
        float fps;
        int fps_count;
        float fps_time;
    };
    // The fifth poll, exactly one second after the first, leaves the
    // counting window open; the sixth closes it with all six polls.
    const Step steps[] = {
        {0.00f, 0.00f, 0, 1, 0.00f}, {0.25f, 0.25f, 0, 2, 0.00f}, {0.50f, 0.25f, 0, 3, 0.00f},
        {0.75f, 0.25f, 0, 4, 0.00f}, {1.00f, 0.25f, 0, 5, 0.00f}, {1.25f, 0.25f, 6, 0, 1.25f},
        {1.50f, 0.25f, 6, 1, 1.25f}, {2.25f, 0.75f, 6, 2, 1.25f}, {2.50f, 0.25f, 3, 0, 2.50f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        base.now = step.now;
        base.update_timer();
        EXPECT_FLOAT_EQ(base.frame_time, step.frame_time);
        EXPECT_EQ(base.fps, step.fps);
        EXPECT_EQ(base.fps_count, step.fps_count);
        EXPECT_FLOAT_EQ(base.fps_time, step.fps_time);
        EXPECT_FLOAT_EQ(base.last_time, step.now);
    }
    // The frame rate goes to the disabled level only.
    EXPECT_EQ(log.text(), "");
}

TEST(Base_timer, first_poll_late_in_the_clock_has_no_frame_time)
{
    Input_base base;
    base.now = 100.0f;
    base.update_timer();
    EXPECT_EQ(base.frame_time, 0);
    EXPECT_EQ(base.fps_time, 100.0f);
    EXPECT_EQ(base.fps, 0);
    // A stall of three seconds closes the window with the two polls in it.
    base.now = 103.0f;
    base.update_timer();
    EXPECT_EQ(base.frame_time, 3.0f);
    EXPECT_EQ(base.fps, 2);
    EXPECT_EQ(base.fps_count, 0);
}

TEST(Base_poll, a_release_is_a_hit_for_exactly_one_poll)
{
    const int w = 'w';
    Input_base base;
    EXPECT_TRUE(poll(base, {{w, true}}));
    EXPECT_EQ(base.key_down[w], 1);
    EXPECT_EQ(base.key_hit[w], 0);
    EXPECT_TRUE(poll(base, {}));
    EXPECT_EQ(base.key_previous[w], 1);
    EXPECT_EQ(base.key_hit[w], 0);
    EXPECT_TRUE(poll(base, {{w, false}}));
    EXPECT_EQ(base.key_previous[w], 1);
    EXPECT_EQ(base.key_down[w], 0);
    EXPECT_EQ(base.key_hit[w], 1);
    // Whatever happens next, the hit is gone.
    EXPECT_TRUE(poll(base, {{w, true}}));
    EXPECT_EQ(base.key_hit[w], 0);
    EXPECT_TRUE(poll(base, {{w, false}}));
    EXPECT_TRUE(poll(base, {}));
    EXPECT_EQ(base.key_hit[w], 0);
}

TEST(Base_poll, changes_that_cancel_out_between_polls_are_not_seen)
{
    const int a = 'a';
    Input_base base;
    // Pressed and released between two polls.
    EXPECT_TRUE(poll(base, {{a, true}, {a, false}}));
    EXPECT_EQ(base.key_down[a], 0);
    EXPECT_EQ(base.key_hit[a], 0);
    EXPECT_TRUE(poll(base, {}));
    EXPECT_EQ(base.key_hit[a], 0);
    // Held, then released and pressed again between two polls.
    EXPECT_TRUE(poll(base, {{a, true}}));
    EXPECT_TRUE(poll(base, {{a, false}, {a, true}}));
    EXPECT_EQ(base.key_down[a], 1);
    EXPECT_EQ(base.key_hit[a], 0);
}

TEST(Base_poll, escape_or_q_held_stops_every_poll)
{
    for (int stop_key : {Base::KEY_ESCAPE, Base::KEY_Q}) {
        SCOPED_TRACE(stop_key);
        Input_base base;
        EXPECT_FALSE(poll(base, {{stop_key, true}}));
        EXPECT_FALSE(poll(base, {}));
        // The release itself goes on, as a hit.
        EXPECT_TRUE(poll(base, {{stop_key, false}}));
        EXPECT_EQ(base.key_hit[stop_key], 1);
        // Tapped between two polls: never held at a poll, so no stop.
        EXPECT_TRUE(poll(base, {{stop_key, true}, {stop_key, false}}));
    }
    Input_base base;
    EXPECT_TRUE(poll(base, {{'Q', true}, {'w', true}, {SDLK_UNDO, true}}));
}

TEST(Base_poll, every_key_code_has_its_own_entry_and_others_are_ignored)
{
    for (int code = 0; code < Base::KEY_COUNT; ++code) {
        Input_base base;
        poll(base, {{code, true}});
        poll(base, {{code, false}});
        for (int other = 0; other < Base::KEY_COUNT; ++other)
            ASSERT_EQ(base.key_hit[other], other == code ? 1 : 0) << code << " " << other;
    }

    // Codes outside the arrays would land in the neighbouring arrays or
    // fields; they change nothing at all.
    Input_base base;
    base.poll_begin();
    for (int code : {-1, -2, Base::KEY_COUNT, Base::KEY_COUNT + 1, 400, 1000, INT_MIN, INT_MAX}) {
        base.poll_key(code, true);
        base.poll_key(code, false);
        base.poll_key(code, true);
    }
    EXPECT_TRUE(all_zero(base.key_previous));
    EXPECT_TRUE(all_zero(base.key_down));
    EXPECT_TRUE(all_zero(base.key_hit));
    EXPECT_EQ(base.mouse_x, 0);
    EXPECT_TRUE(base.poll_end(0, 0, 0));
}

TEST(Base_poll, mouse_state_is_taken_at_the_end_of_the_poll)
{
    Input_base base;
    EXPECT_TRUE(poll(base, {}, 12, 34, 5));
    EXPECT_EQ(base.mouse_x, 12);
    EXPECT_EQ(base.mouse_y, 34);
    EXPECT_EQ(base.mouse_buttons, 5);
}

namespace {

// The SDL layer on the dummy video driver: events, a software surface
// with the dummy display's 8 bits per pixel, no OpenGL.
struct Base_SDL_dummy : testing::Test {
    Base_SDL_dummy() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    Log_capture log;
};

void push_key(Uint8 type, int code)
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    // Stored as bytes: most test codes are no SDLKey value.
    std::memcpy(&event.key.keysym.sym, &code, sizeof code);
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

void push_quit()
{
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 0);
}

}  // namespace

TEST_F(Base_SDL_dummy, the_name_sdl_makes_the_sdl_layer)
{
    auto creator = get_factory<Base>().creators.find("sdl");
    ASSERT_NE(creator, get_factory<Base>().creators.end());
    std::unique_ptr<Base> made(creator->second());
    EXPECT_NE(dynamic_cast<Base_SDL*>(made.get()), nullptr);
}

TEST_F(Base_SDL_dummy, crash_signals_stay_with_the_debugger_and_sanitizers)
{
    // SDL's own crash handler would turn a crash into a quiet exit.
    const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGQUIT};
    struct sigaction before[4];
    for (int i = 0; i < 4; ++i)
        sigaction(signals[i], nullptr, &before[i]);
    Base_SDL base;
    base.init();
    for (int i = 0; i < 4; ++i) {
        struct sigaction now;
        sigaction(signals[i], nullptr, &now);
        EXPECT_EQ(reinterpret_cast<void*>(now.sa_sigaction), reinterpret_cast<void*>(before[i].sa_sigaction))
            << signals[i];
    }
}

TEST_F(Base_SDL_dummy, a_quit_event_stops_the_poll_and_keeps_the_last_results)
{
    Base_SDL base;
    base.init();
    push_key(SDL_KEYDOWN, 'w');
    ASSERT_TRUE(base.update());
    push_key(SDL_KEYUP, 'w');
    ASSERT_TRUE(base.update());
    ASSERT_EQ(base.key_hit['w'], 1);

    base.mouse_x = 17;
    base.mouse_y = 23;
    base.mouse_buttons = 4;
    push_key(SDL_KEYDOWN, 'a');
    push_quit();
    push_key(SDL_KEYDOWN, 'e');
    EXPECT_FALSE(base.update());
    // Events before the quit are recorded, the releases and the mouse are
    // those of the previous poll, and what follows the quit stays queued.
    EXPECT_EQ(base.key_down['a'], 1);
    EXPECT_EQ(base.key_down['e'], 0);
    EXPECT_EQ(base.key_hit['w'], 1);
    EXPECT_EQ(base.mouse_x, 17);
    EXPECT_EQ(base.mouse_y, 23);
    EXPECT_EQ(base.mouse_buttons, 4);

    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_down['e'], 1);
    EXPECT_EQ(base.key_hit['w'], 0);
}

TEST_F(Base_SDL_dummy, key_events_outside_the_arrays_are_ignored)
{
    Base_SDL base;
    base.init();
    for (int code : {int(SDLK_LAST), int(SDLK_LAST) + 1, 400, 0xffff, -1, INT_MIN}) {
        push_key(SDL_KEYDOWN, code);
        push_key(SDL_KEYUP, code);
        push_key(SDL_KEYDOWN, code);
    }
    push_key(SDL_KEYDOWN, SDLK_UNDO);
    EXPECT_TRUE(base.update());
    EXPECT_TRUE(all_zero(base.key_previous));
    EXPECT_TRUE(all_zero(base.key_hit));
    for (int code = 0; code < Base::KEY_COUNT; ++code)
        ASSERT_EQ(base.key_down[code], code == SDLK_UNDO ? 1 : 0) << code;
}

TEST_F(Base_SDL_dummy, software_window_logs_its_size_and_takes_pixels_inside_it)
{
    Base_SDL base;
    base.caption = "dummy window";
    base.init();
    base.create_window(320, 200, false, false);
    EXPECT_EQ(base.width, 320);
    EXPECT_EQ(base.height, 200);
    EXPECT_EQ(log.text(),
              "(+) Window initialization\n"
              "( )   Size       : 320 x 200\n"
              "( )   Fullscreen : 0\n"
              "(-)   \n");
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_STREQ(title, "dummy window");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    // One byte per pixel holds blue: 0.2 x 255 = 51.
    SDL_Surface* surface = SDL_GetVideoSurface();
    ASSERT_EQ(surface->format->BytesPerPixel, 1);
    auto* pixels = static_cast<unsigned char*>(base.get_pixels());
    ASSERT_EQ(pixels, surface->pixels);
    std::vector<unsigned char> before(pixels, pixels + surface->pitch * surface->h);
    base.put_pixel(7, 3, Vector3f(1, 0.5f, 0.2f));
    EXPECT_EQ(pixels[3 * surface->pitch + 7], 51);
    base.put_pixel(0, 0, Vector3f(0, 0, 1));
    EXPECT_EQ(pixels[0], 255);
    base.put_pixel(319, 199, Vector3f(0, 0, NAN));
    EXPECT_EQ(pixels[199 * surface->pitch + 319], 0);
    before[3 * surface->pitch + 7] = 51;
    before[0] = 255;
    before[199 * surface->pitch + 319] = 0;

    // Outside the surface nothing is written and the call says why.
    Log_capture outside;
    base.put_pixel(-1, 0, Vector3f(1, 1, 1));
    base.put_pixel(320, 5, Vector3f(1, 1, 1));
    base.put_pixel(5, 200, Vector3f(1, 1, 1));
    base.put_pixel(INT_MAX, INT_MIN, Vector3f(1, 1, 1));
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + surface->pitch * surface->h), before);
    EXPECT_EQ(outside.text(),
              "(!) Pixel -1, 0 is outside the 320 x 200 window in Base_SDL::put_pixel()\n"
              "(!) Pixel 320, 5 is outside the 320 x 200 window in Base_SDL::put_pixel()\n"
              "(!) Pixel 5, 200 is outside the 320 x 200 window in Base_SDL::put_pixel()\n"
              "(!) Pixel 2147483647, -2147483648 is outside the 320 x 200 window in Base_SDL::put_pixel()\n");
    base.swap();
}

TEST_F(Base_SDL_dummy, no_window_no_pixels)
{
    Base_SDL base;
    base.init();
    EXPECT_EQ(base.get_pixels(), nullptr);
    base.opengl = false;
    base.put_pixel(0, 0, Vector3f(1, 1, 1));
    base.swap();
    base.screenshot();
    EXPECT_FALSE(std::ifstream("screenshot.bmp").good());
    EXPECT_EQ(log.text(), "");
}

TEST_F(Base_SDL_dummy, software_window_screenshot_is_a_bmp_of_the_window)
{
    {
        Base_SDL base;
        base.init();
        base.create_window(64, 48, false, false);
        base.put_pixel(0, 47, Vector3f(1, 1, 1));
        base.screenshot();
    }
    std::string bmp = read_file("screenshot.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto u32 = [&](size_t at) {
        return unsigned(static_cast<unsigned char>(bmp[at])) | unsigned(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               unsigned(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               unsigned(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(18), 64u);
    EXPECT_EQ(u32(22), 48u);
    // The screenshot is the shutdown action; deleting the layer closed SDL.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

namespace {

// Fatal failures of the window system end the process with status 1 after
// one error line; the child's log lands in the test's directory.
struct Fatal_case {
    const char* name;
    const char* driver;
    const char* display;  // null: leave DISPLAY as it is
    bool init;
    int width, height;
    bool fullscreen, opengl;
    const char* log;
};

void run_fatal(const Fatal_case& c)
{
    setenv("SDL_VIDEODRIVER", c.driver, 1);
    if (c.display)
        setenv("DISPLAY", c.display, 1);
    Base_SDL base;
    if (c.init)
        base.init();
    base.create_window(c.width, c.height, c.fullscreen, c.opengl);
    std::exit(0);
}

}  // namespace

TEST(Base_SDL_fatal, window_system_failures_exit_with_status_1)
{
    // The forking style keeps the child in this test's directory, where
    // its log is read back afterwards.
    testing::FLAGS_gtest_death_test_style = "fast";
    const Fatal_case cases[] = {
        {"no display", "x11", ":nowhere", true, 800, 600, false, true,
         "<!> Error initialising SDL - No available video device\n"},
        {"no initialisation", "dummy", nullptr, false, 800, 600, false, true,
         "(+) Window initialization\n"
         "<!>   Video query failed - \n"},
        {"no OpenGL on the dummy driver", "dummy", nullptr, true, 800, 600, false, true,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - OpenGL not available\n"},
        // A side of 0 is SDL's to take (the display's size); only negative
        // sides and those past 8192 are refused.
        {"negative width", "dummy", nullptr, true, -1, 0, false, false,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - window size -1 x 0 is outside 0 to 8192\n"},
        {"negative height", "dummy", nullptr, true, 640, -480, false, false,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - window size 640 x -480 is outside 0 to 8192\n"},
        {"too wide", "dummy", nullptr, true, 8193, 1, true, false,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - window size 8193 x 1 is outside 0 to 8192\n"},
        {"too high", "dummy", nullptr, true, 0, 8193, false, false,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - window size 0 x 8193 is outside 0 to 8192\n"},
        {"extremes", "dummy", nullptr, true, INT_MIN, INT_MAX, false, false,
         "(+) Window initialization\n"
         "<!>   Video mode set failed - window size -2147483648 x 2147483647 is outside 0 to 8192\n"},
    };
    for (const Fatal_case& c : cases) {
        SCOPED_TRACE(c.name);
        Log_capture log;
        EXPECT_EXIT(run_fatal(c), testing::ExitedWithCode(1), "");
        EXPECT_EQ(log.text(), c.log);
    }
}
