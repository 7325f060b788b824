#include "platform/base_sdl.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <SDL.h>
#include <GL/gl.h>

#include "core/factory.h"
#include "core/logger.h"

namespace {

Class_registration<Base, Base_SDL> register_sdl("sdl");

// Streaming a null character pointer puts a stream into a failed state, and
// a failed log stream swallows every later line, so C strings from the
// libraries go through this first.
const char* printable(const char* text)
{
    return text ? text : "(null)";
}

// The window layer writes the driver strings into its own log section, so
// this one OpenGL query lives here rather than behind the renderer.
const char* gl_string(GLenum name)
{
    return printable(reinterpret_cast<const char*>(glGetString(name)));
}

int gl_attribute(SDL_GLattr attribute)
{
    int value = 0;
    if (SDL_GL_GetAttribute(attribute, &value) < 0)
        value = 0;
    return value;
}

// The key code of an event as the number it holds. Any program may push
// an event with any value, and reading one outside the enumeration's range
// as an SDLKey is undefined, so the bytes are read as a plain integer.
int key_code(const SDL_keysym& keysym)
{
    std::underlying_type_t<SDLKey> raw;
    static_assert(sizeof raw == sizeof keysym.sym, "SDLKey is stored as its underlying type");
    std::memcpy(&raw, &keysym.sym, sizeof raw);
    return static_cast<int>(raw);
}

// The window system cannot go on: report it, shut SDL down and end the
// process with a failure status.
[[noreturn]] void fatal(const char* what)
{
    logger.error << what << printable(SDL_GetError()) << std::endl;
    SDL_Quit();
    std::exit(1);
}

// One colour component 0..1 as a byte: truncated toward zero, low 8 bits.
// Values no int can hold (and NaN) count as 0 instead of overflowing.
unsigned int channel(float component)
{
    float scaled = component * 255.0f;
    if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
        return 0;
    return static_cast<unsigned int>(static_cast<int>(scaled)) & 0xffu;
}

}  // namespace

Base_SDL::Base_SDL() = default;

Base_SDL::~Base_SDL()
{
    SDL_Quit();
}

void Base_SDL::load(File_input_text& block)
{
    Base::load(block);
    init();
}

void Base_SDL::init()
{
    // Without the parachute a crash reaches the debugger and the sanitizers
    // instead of being turned into a quiet exit.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        fatal("Error initialising SDL - ");
}

void Base_SDL::screenshot()
{
    if (opengl || !surface)
        return;
    SDL_RWops* file = SDL_RWFromFile("screenshot.bmp", "wb");
    if (!file) {
        logger.warning << "Unable to write screenshot.bmp - " << printable(SDL_GetError()) << std::endl;
        return;
    }
    SDL_SaveBMP_RW(surface, file, 1);
}

bool Base_SDL::update()
{
    poll_begin();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_KEYDOWN:
            poll_key(key_code(event.key.keysym), true);
            break;
        case SDL_KEYUP:
            poll_key(key_code(event.key.keysym), false);
            break;
        case SDL_QUIT:
            // The rest of the queue stays for later; the releases and the
            // mouse keep what the previous poll found.
            return false;
        default:
            break;
        }
    }
    int x = 0;
    int y = 0;
    Uint8 buttons = SDL_GetMouseState(&x, &y);
    return poll_end(x, y, buttons);
}

float Base_SDL::get_time()
{
    return static_cast<float>(SDL_GetTicks() * 0.001);
}

void Base_SDL::set_caption(const char* text)
{
    SDL_WM_SetCaption(text ? text : "", "");
}

void Base_SDL::swap()
{
    if (!surface)
        return;
    if (opengl) {
        glFlush();
        SDL_GL_SwapBuffers();
    } else {
        // The surface's own size: width and height are public and a rectangle
        // beyond the surface is an error of the X server.
        SDL_UpdateRect(surface, 0, 0, static_cast<Uint32>(surface->w), static_cast<Uint32>(surface->h));
    }
}

void Base_SDL::create_window(int width_, int height_, bool fullscreen_, bool opengl_)
{
    width = width_;
    height = height_;
    fullscreen = fullscreen_;
    opengl = opengl_;
    logger.section_begin << "Window initialization" << std::endl;

    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info)
        fatal("Video query failed - ");

    int bpp = info->vfmt ? info->vfmt->BitsPerPixel : 0;
    int red = 8, green = 8, blue = 8;
    if (bpp == 8) {
        red = 3;
        green = 3;
        blue = 2;
    } else if (bpp == 15 || bpp == 16) {
        red = green = blue = 5;
    }

    Uint32 flags = 0;
    if (opengl) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, blue);
        // As many depth bits as the display has per pixel.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bpp);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        flags = SDL_OPENGL;
    }
    if (fullscreen)
        flags |= SDL_FULLSCREEN;

    // A side of 0 goes to SDL as it is: SDL takes it as the display's size.
    if (width < 0 || width > MAX_WINDOW_SIDE || height < 0 || height > MAX_WINDOW_SIDE) {
        SDL_SetError("window size %d x %d is outside 0 to %d", width, height, MAX_WINDOW_SIDE);
        fatal("Video mode set failed - ");
    }
    if (!SDL_SetVideoMode(width, height, bpp, flags))
        fatal("Video mode set failed - ");
    surface = SDL_GetVideoSurface();
    width = surface->w;
    height = surface->h;
    window_open = true;

    if (opengl) {
        logger.detail << "Screen BPP : " << gl_attribute(SDL_GL_BUFFER_SIZE) << std::endl;
        logger.detail << "Vendor     : " << gl_string(GL_VENDOR) << std::endl;
        logger.detail << "Renderer   : " << gl_string(GL_RENDERER) << std::endl;
        logger.detail << "Version    : " << gl_string(GL_VERSION) << std::endl;
    }
    logger.detail << "Size       : " << width << " x " << height << std::endl;
    logger.detail << "Fullscreen : " << (fullscreen ? 1 : 0) << std::endl;
    if (opengl) {
        logger.detail << "SDL_GL_RED_SIZE    : requested " << red << ", got " << gl_attribute(SDL_GL_RED_SIZE)
                      << std::endl;
        logger.detail << "SDL_GL_GREEN_SIZE  : requested " << green << ", got "
                      << gl_attribute(SDL_GL_GREEN_SIZE) << std::endl;
        logger.detail << "SDL_GL_BLUE_SIZE   : requested " << blue << ", got " << gl_attribute(SDL_GL_BLUE_SIZE)
                      << std::endl;
        logger.detail << "SDL_GL_DEPTH_SIZE  : requested " << bpp << ", got " << gl_attribute(SDL_GL_DEPTH_SIZE)
                      << std::endl;
        logger.detail << "SDL_GL_DOUBLEBUFFER: requested 1, got " << gl_attribute(SDL_GL_DOUBLEBUFFER)
                      << std::endl;
    }

    set_caption(caption.c_str());
    show_cursor(!hide_cursor);
    logger.section_end << std::endl;
}

void Base_SDL::put_pixel(int x, int y, const Vector3f& color)
{
    if (!surface || !surface->pixels)
        return;
    if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) {
        logger.warning << "Pixel " << x << ", " << y << " is outside the " << surface->w << " x " << surface->h
                       << " window in Base_SDL::put_pixel()" << std::endl;
        return;
    }
    int bytes = surface->format->BytesPerPixel;
    Uint8* pixel = static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * bytes;
    unsigned int r = channel(color.x);
    unsigned int g = channel(color.y);
    unsigned int b = channel(color.z);
    // The surface's own channel layout is not consulted: the value is
    // written as 8 bits per channel with red in bits 16 to 23.
    switch (bytes) {
    case 1:
        pixel[0] = static_cast<Uint8>(b);
        break;
    case 2: {
        Uint16 packed = static_cast<Uint16>(g << 8 | b);
        std::memcpy(pixel, &packed, sizeof packed);
        break;
    }
    case 3:
        pixel[0] = static_cast<Uint8>(b);
        pixel[1] = static_cast<Uint8>(g);
        pixel[2] = static_cast<Uint8>(r);
        break;
    case 4:
        pixel[0] = static_cast<Uint8>(b);
        pixel[1] = static_cast<Uint8>(g);
        pixel[2] = static_cast<Uint8>(r);
        pixel[3] = 0;
        break;
    default:
        break;
    }
}

void* Base_SDL::get_pixels()
{
    return surface ? surface->pixels : nullptr;
}

void Base_SDL::warp_mouse(int x, int y)
{
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    mouse_x = x;
    mouse_y = y;
}

void Base_SDL::show_cursor(bool show)
{
    if (show) {
        SDL_ShowCursor(SDL_ENABLE);
        return;
    }
    SDL_ShowCursor(SDL_DISABLE);
    warp_mouse(width / 2, height / 2);
}
