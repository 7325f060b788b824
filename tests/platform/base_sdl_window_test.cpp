// The SDL layer with real windows on a virtual X server of the test's own:
// the OpenGL window's log section, software pixels and the screenshot,
// the pointer, and the poll fed by real key and button events.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>

#include "core/file_input_text.h"
#include "platform/base_sdl.h"
#include "tests/test_support.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Polls until `done` holds, for at most two seconds of real time: events
// from the X server arrive when they arrive.
template <class Done>
bool poll_until(Base& base, Done done)
{
    for (int round = 0; round < 400; ++round) {
        base.update();
        if (done())
            return true;
        SDL_Delay(5);
    }
    return false;
}

}  // namespace

TEST(Base_SDL_window, opengl_window_logs_what_it_asked_for_and_got)
{
    Base_SDL base;
    File_input_text block;
    std::istringstream config("window_width 640\nwindow_height 480\nwindow_caption gl_window\n");
    block.parse(config);
    base.load(block);
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    const int bpp = SDL_GetVideoInfo()->vfmt->BitsPerPixel;

    Log_capture log;
    base.create_window(base.width, base.height, base.fullscreen, true);
    EXPECT_EQ(base.width, 640);
    EXPECT_EQ(base.height, 480);

    const std::string depth = std::to_string(bpp);
    const std::string colour = bpp == 8 ? "" : bpp <= 16 ? "5" : "8";
    const std::vector<std::string> expected = {
        R"(\(\+\) Window initialization)",
        R"(\( \)   Screen BPP : [0-9]+)",
        R"(\( \)   Vendor     : .+)",
        R"(\( \)   Renderer   : .+)",
        R"(\( \)   Version    : [0-9]+\.[0-9].*)",
        R"(\( \)   Size       : 640 x 480)",
        R"(\( \)   Fullscreen : 0)",
        R"(\( \)   SDL_GL_RED_SIZE    : requested )" + colour + R"(, got [0-9]+)",
        R"(\( \)   SDL_GL_GREEN_SIZE  : requested )" + colour + R"(, got [0-9]+)",
        R"(\( \)   SDL_GL_BLUE_SIZE   : requested )" + colour + R"(, got [0-9]+)",
        R"(\( \)   SDL_GL_DEPTH_SIZE  : requested )" + depth + R"(, got [0-9]+)",
        R"(\( \)   SDL_GL_DOUBLEBUFFER: requested 1, got 1)",
        R"(\(-\)   )",
    };
    const std::string text = log.text();
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), expected.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];

    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    EXPECT_STREQ(title, "gl_window");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(base.get_pixels(), nullptr);

    base.swap();
    // The shutdown action writes nothing for an OpenGL window.
    base.screenshot();
    EXPECT_FALSE(std::ifstream("screenshot.bmp").good());

    // The clock is SDL's milliseconds as seconds.
    Uint32 before = SDL_GetTicks();
    float now = base.get_time();
    Uint32 after = SDL_GetTicks();
    EXPECT_GE(now, before * 0.001f - 1e-6f);
    EXPECT_LE(now, after * 0.001f + 1e-6f);
}

TEST(Base_SDL_window, software_window_pixels_reach_the_screenshot)
{
    {
        Base_SDL base;
        base.init();
        base.create_window(100, 80, false, false);
        SDL_Surface* surface = SDL_GetVideoSurface();
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        auto* pixels = static_cast<unsigned char*>(base.get_pixels());
        ASSERT_EQ(pixels, surface->pixels);

        // Red in bits 16 to 23 of a little-endian word: blue comes first.
        base.put_pixel(1, 2, Vector3f(1, 0.5f, 0));
        const unsigned char* pixel = pixels + 2 * surface->pitch + 4;
        EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{0, 127, 255, 0}));
        base.swap();
        base.screenshot();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // A 24-bit BMP, rows bottom-up, each padded to four bytes.
    std::string bmp = read_file("screenshot.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bmp[at]); };
    unsigned offset = byte(10) | byte(11) << 8 | byte(12) << 16 | byte(13) << 24;
    ASSERT_EQ(byte(28), 24);
    const size_t stride = (100 * 3 + 3) / 4 * 4;
    const size_t at = offset + (80 - 1 - 2) * stride + 1 * 3;
    ASSERT_LT(at + 2, bmp.size());
    EXPECT_EQ(byte(at), 0);
    EXPECT_EQ(byte(at + 1), 127);
    EXPECT_EQ(byte(at + 2), 255);
}

TEST(Base_SDL_window, hidden_cursor_goes_to_the_window_centre)
{
    Base_SDL base;
    base.hide_cursor = true;
    base.init();
    base.create_window(801, 601, false, false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(base.mouse_x, 400);
    EXPECT_EQ(base.mouse_y, 300);
    // The pointer itself moved there: the polls come to read the same.
    EXPECT_TRUE(poll_until(base, [&] { return base.mouse_x == 400 && base.mouse_y == 300; }))
        << base.mouse_x << ", " << base.mouse_y;

    base.warp_mouse(10, 20);
    EXPECT_EQ(base.mouse_x, 10);
    EXPECT_EQ(base.mouse_y, 20);
    EXPECT_TRUE(poll_until(base, [&] { return base.mouse_x == 10 && base.mouse_y == 20; }))
        << base.mouse_x << ", " << base.mouse_y;

    base.show_cursor(true);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(base.mouse_x, 10);
}

TEST(Base_SDL_window, a_side_of_0_takes_the_display_size)
{
    struct Case {
        int width, height;
        bool opengl;
    };
    const Case cases[] = {{0, 0, true}, {0, 300, false}, {200, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Base_SDL base;
        base.init();
        // The display's size as SDL knows it before any window exists.
        const SDL_VideoInfo* info = SDL_GetVideoInfo();
        ASSERT_NE(info, nullptr);
        const int display_width = info->current_w;
        const int display_height = info->current_h;
        ASSERT_GT(display_width, 0);

        Log_capture log;
        base.create_window(c.width, c.height, false, c.opengl);
        const int width = c.width != 0 ? c.width : display_width;
        const int height = c.height != 0 ? c.height : display_height;
        EXPECT_EQ(base.width, width);
        EXPECT_EQ(base.height, height);
        EXPECT_EQ(SDL_GetVideoSurface()->w, width);
        const std::string size = "( )   Size       : " + std::to_string(width) + " x " + std::to_string(height);
        EXPECT_NE(log.text().find(size + "\n"), std::string::npos) << log.text();
    }
}

namespace {

// A window that has the keyboard focus, fed real input events through the
// X server's test extension (xdotool). The window manager is absent, so
// the test gives the window the focus itself.
struct Base_SDL_input : testing::Test {
    void SetUp() override
    {
        base.init();
        base.create_window(320, 240, false, false);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWMInfo(&info), 1);
        window = std::to_string(info.info.x11.wmwindow);
        ASSERT_EQ(xdotool("windowfocus --sync " + window), 0);
        base.update();
    }

    static int xdotool(const std::string& arguments)
    {
        return std::system(("xdotool " + arguments).c_str());
    }

    // Sends the input and waits until SDL holds `events` key events, so
    // that the next poll sees all of them at once.
    void send_keys(const std::string& arguments, int events)
    {
        ASSERT_EQ(xdotool(arguments), 0);
        for (int round = 0; round < 400; ++round) {
            SDL_PumpEvents();
            SDL_Event queued[16];
            if (SDL_PeepEvents(queued, 16, SDL_PEEKEVENT, SDL_KEYDOWNMASK | SDL_KEYUPMASK) >= events)
                return;
            SDL_Delay(5);
        }
        FAIL() << "the key events of '" << arguments << "' did not arrive";
    }

    Log_capture log;
    Base_SDL base;
    std::string window;
};

const int key_a = 'a';

}  // namespace

TEST_F(Base_SDL_input, a_release_is_a_hit_for_exactly_one_poll)
{
    send_keys("keydown a", 1);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_down[key_a], 1);
    EXPECT_EQ(base.key_hit[key_a], 0);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_hit[key_a], 0);

    send_keys("keyup a", 1);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_down[key_a], 0);
    EXPECT_EQ(base.key_hit[key_a], 1);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_hit[key_a], 0);
}

TEST_F(Base_SDL_input, a_tap_between_two_polls_is_never_seen)
{
    send_keys("keydown a keyup a", 2);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_down[key_a], 0);
    EXPECT_EQ(base.key_hit[key_a], 0);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_hit[key_a], 0);
}

TEST_F(Base_SDL_input, released_and_pressed_again_between_polls_is_no_hit)
{
    send_keys("keydown a", 1);
    EXPECT_TRUE(base.update());
    // Two commands, so the server stamps them apart and SDL does not take
    // the pair for key repeat.
    send_keys("keyup a", 1);
    SDL_Delay(20);
    send_keys("keydown a", 2);
    EXPECT_TRUE(base.update());
    EXPECT_EQ(base.key_down[key_a], 1);
    EXPECT_EQ(base.key_hit[key_a], 0);
}

TEST_F(Base_SDL_input, escape_or_q_held_stops_the_program)
{
    for (const char* key : {"Escape", "q"}) {
        SCOPED_TRACE(key);
        send_keys(std::string("keydown ") + key, 1);
        EXPECT_FALSE(base.update());
        EXPECT_FALSE(base.update());
        send_keys(std::string("keyup ") + key, 1);
        EXPECT_TRUE(base.update());
    }
    EXPECT_EQ(base.key_hit[Base::KEY_Q], 1);
}

TEST_F(Base_SDL_input, the_poll_reads_pointer_and_buttons)
{
    ASSERT_EQ(xdotool("mousemove 37 51"), 0);
    EXPECT_TRUE(poll_until(base, [&] { return base.mouse_x == 37 && base.mouse_y == 51; }))
        << base.mouse_x << ", " << base.mouse_y;
    ASSERT_EQ(xdotool("mousedown 1"), 0);
    EXPECT_TRUE(poll_until(base, [&] { return base.mouse_buttons == SDL_BUTTON(SDL_BUTTON_LEFT); }));
    ASSERT_EQ(xdotool("mousedown 3"), 0);
    EXPECT_TRUE(poll_until(base, [&] {
        return base.mouse_buttons == (SDL_BUTTON(SDL_BUTTON_LEFT) | SDL_BUTTON(SDL_BUTTON_RIGHT));
    }));
    ASSERT_EQ(xdotool("mouseup 1 mouseup 3"), 0);
    EXPECT_TRUE(poll_until(base, [&] { return base.mouse_buttons == 0; }));
}
