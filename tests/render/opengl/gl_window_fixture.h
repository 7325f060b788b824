#pragma once

// The window the OpenGL renderer tests draw in, shared by the window test
// executables of the renderer: each opens a window of its own.

#include "render/opengl/renderer_opengl.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <memory>
#include <utility>

#include "core/factory.h"
#include "render/opengl/gl_extensions.h"
#include "render/shader.h"

namespace {

constexpr int WIDTH = 80;
constexpr int HEIGHT = 60;

inline GLint get_int(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

inline bool enabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

// A linked program that draws white.
inline GLhandleARB make_program()
{
    const char* vertex = "void main() { gl_Position = ftransform(); }";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
    GLhandleARB program = gl_ext::glCreateProgramObjectARB();
    for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER_ARB), vertex},
                                std::pair{GLenum(GL_FRAGMENT_SHADER_ARB), fragment}}) {
        GLhandleARB shader = gl_ext::glCreateShaderObjectARB(type);
        gl_ext::glShaderSourceARB(shader, 1, &source, nullptr);
        gl_ext::glCompileShaderARB(shader);
        gl_ext::glAttachObjectARB(program, shader);
    }
    gl_ext::glLinkProgramARB(program);
    return program;
}

// A window of WIDTH x HEIGHT with an OpenGL context, and a renderer sized
// to it and initialised, as the kernel leaves them.
struct Renderer_opengl_window : testing::Test {
    std::unique_ptr<Renderer_opengl> renderer;

    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        ASSERT_NE(SDL_SetVideoMode(WIDTH, HEIGHT, 0, SDL_OPENGL), nullptr) << SDL_GetError();
        renderer = std::make_unique<Renderer_opengl>();
        renderer->resize(0, 0, WIDTH, HEIGHT);
        renderer->init();
        ASSERT_NE(gl_ext::glActiveTextureARB, nullptr);
        ASSERT_NE(gl_ext::glUseProgramObjectARB, nullptr);
    }
    void TearDown() override
    {
        renderer.reset();
        get_factory<Shader>().forget_objects();
        SDL_Quit();
    }

    // A rectangle in window pixels, counter-clockwise so culling keeps it.
    void fill_rect(float x0, float y0, float x1, float y1)
    {
        renderer->begin_2d(WIDTH, HEIGHT);
        glBegin(GL_QUADS);
        glVertex2f(x0, y0);
        glVertex2f(x1, y0);
        glVertex2f(x1, y1);
        glVertex2f(x0, y1);
        glEnd();
        renderer->end_2d();
    }
};

}  // namespace
