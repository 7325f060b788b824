/*
 * Runs the loader against a real OpenGL driver: SDL opens a small window with a context, the
 * loader fills the flags and pointers, and the test then calls through some of them and reads the
 * state back. The order is fixed, as extensions can be queried only while a context is current and
 * the pointers are usable only after loading.
 */
#include "render/opengl/gl_extensions.h"

#include <gtest/gtest.h>

#include <SDL.h>

namespace {

// SDL_Quit on every way out of the test, also after a failed assertion.
struct Sdl_session {
    // A failed ASSERT returns from the test body, so the cleanup sits in a destructor. SDL_Quit
    // may also be called when SDL_Init has failed.
    ~Sdl_session() { SDL_Quit(); }
};

template <typename Pointer>
void* address(Pointer pointer)
{
    return reinterpret_cast<void*>(pointer);
}

} // namespace

// On Mesa llvmpipe: the extensions the system relies on are offered and
// their entry points fetched; one the driver lacks stays off.
TEST(Gl_extensions_window, real_driver)
{
    Sdl_session session;
    // Without the parachute SDL installs no handlers for fatal signals, so a crash inside the
    // driver reaches the test runner as it is.
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
    // With SDL_OPENGL this also creates the context and makes it current; a depth of 0 takes that
    // of the display.
    ASSERT_NE(SDL_SetVideoMode(64, 64, 0, SDL_OPENGL), nullptr) << SDL_GetError();

    init_extensions();

    EXPECT_TRUE(gl_ext::has_ARB_multitexture);
    EXPECT_TRUE(gl_ext::has_ARB_shader_objects);
    EXPECT_TRUE(gl_ext::has_ARB_vertex_buffer_object);
    EXPECT_TRUE(gl_ext::has_ARB_texture_cube_map);
    EXPECT_TRUE(gl_ext::has_EXT_texture_filter_anisotropic);

    // The values are copied as the table is built, so it must stay below init_extensions().
    const struct {
        const char* name;
        void* value;
    } used[] = {
        {"glActiveTextureARB", address(gl_ext::glActiveTextureARB)},
        {"glClientActiveTextureARB", address(gl_ext::glClientActiveTextureARB)},
        {"glUseProgramObjectARB", address(gl_ext::glUseProgramObjectARB)},
        {"glCreateShaderObjectARB", address(gl_ext::glCreateShaderObjectARB)},
        {"glShaderSourceARB", address(gl_ext::glShaderSourceARB)},
        {"glCompileShaderARB", address(gl_ext::glCompileShaderARB)},
        {"glCreateProgramObjectARB", address(gl_ext::glCreateProgramObjectARB)},
        {"glAttachObjectARB", address(gl_ext::glAttachObjectARB)},
        {"glLinkProgramARB", address(gl_ext::glLinkProgramARB)},
        {"glGetObjectParameterivARB", address(gl_ext::glGetObjectParameterivARB)},
        {"glGetInfoLogARB", address(gl_ext::glGetInfoLogARB)},
        {"glGetUniformLocationARB", address(gl_ext::glGetUniformLocationARB)},
        {"glUniform1fARB", address(gl_ext::glUniform1fARB)},
        {"glUniform1iARB", address(gl_ext::glUniform1iARB)},
        {"glUniform2fvARB", address(gl_ext::glUniform2fvARB)},
        {"glUniform3fvARB", address(gl_ext::glUniform3fvARB)},
        {"glUniform4fvARB", address(gl_ext::glUniform4fvARB)},
        {"glUniformMatrix3fvARB", address(gl_ext::glUniformMatrix3fvARB)},
        {"glUniformMatrix4fvARB", address(gl_ext::glUniformMatrix4fvARB)},
        {"glGenBuffersARB", address(gl_ext::glGenBuffersARB)},
        {"glBindBufferARB", address(gl_ext::glBindBufferARB)},
        {"glBufferDataARB", address(gl_ext::glBufferDataARB)},
    };
    for (const auto& pointer : used)
        EXPECT_NE(pointer.value, nullptr) << pointer.name;

    // llvmpipe has no register combiners; SDL's lookup would hand out a stub
    // for the names anyway, so only the extension string keeps them null.
    EXPECT_FALSE(gl_ext::has_NV_register_combiners);
    EXPECT_EQ(gl_ext::glCombinerParameterfvNV, nullptr);
    EXPECT_EQ(gl_ext::glCombinerInputNV, nullptr);
    EXPECT_EQ(gl_ext::glGetFinalCombinerInputParameterivNV, nullptr);

    // The fetched pointers are the driver's functions: they change its state.
    ASSERT_NE(gl_ext::glActiveTextureARB, nullptr);
    // Unit 1, because unit 0 is the default and selecting it would change nothing visible.
    gl_ext::glActiveTextureARB(GL_TEXTURE1_ARB);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    // Puts the default unit back.
    gl_ext::glActiveTextureARB(GL_TEXTURE0_ARB);

    // Calling through a null pointer would crash the whole run, so these stop the test instead.
    ASSERT_NE(gl_ext::glGenBuffersARB, nullptr);
    ASSERT_NE(gl_ext::glBindBufferARB, nullptr);
    ASSERT_NE(gl_ext::glBufferDataARB, nullptr);
    // OpenGL never hands out 0 as a buffer name, so a 0 left here means nothing was written.
    GLuint buffer = 0;
    gl_ext::glGenBuffersARB(1, &buffer);
    EXPECT_NE(buffer, 0u);
    const float data[4] = {1, 2, 3, 4};
    gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    gl_ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);
    GLint size = 0;
    ASSERT_NE(gl_ext::glGetBufferParameterivARB, nullptr);
    gl_ext::glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    // Four floats, 16 bytes; the cast avoids comparing signed with unsigned.
    EXPECT_EQ(size, GLint(sizeof data));
    gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    ASSERT_NE(gl_ext::glDeleteBuffersARB, nullptr);
    gl_ext::glDeleteBuffersARB(1, &buffer);
    // OpenGL keeps an error until it is asked for, so this one check covers the calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
