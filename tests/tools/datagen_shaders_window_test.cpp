// The generated shaders on the real driver: each compiles and links, every
// uniform its configuration declares is live in the program (an unused one
// would be reported unbound), and drawn over a lit, textured square the
// three look clearly different from one another.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/image.h"
#include "render/opengl/gl_extensions.h"
#include "tools/datagen/data_set.h"
#include "tools/datagen/shaders.h"

namespace {

// The side of the square window in pixels; the viewport and the read-back use it too, so a picture
// is 64 · 64 · 3 = 12288 bytes.
constexpr int size = 64;

// Shuts SDL down on every way out of the test, including the early return that a failed ASSERT
// makes.
struct Sdl_session {
    ~Sdl_session() { SDL_Quit(); }
};

std::map<std::string, std::string> files()
{
    std::map<std::string, std::string> map;
    for (auto& f : datagen::demo_data_files())
        map[f.path] = f.bytes;
    return map;
}

// The sections as the shader reader cuts them.
std::string section(const std::string& text, const std::string& marker, const std::string& other)
{
    // When the other marker comes first or is absent, the section runs to the end of the text. In
    // "[Vertex shader]V[Fragment shader]F" the vertex section starts at 15 and stops at 16, giving
    // "V"; the fragment section starts at 33, finds the other marker at 0, and takes the rest,
    // "F".
    const std::size_t from = text.find(marker) + marker.size(), to = text.find(other);
    return text.substr(from, to > from ? to - from : std::string::npos);
}

GLhandleARB compile(GLenum type, const std::string& source)
{
    const GLhandleARB shader = gl_ext::glCreateShaderObjectARB(type);
    const char* text = source.c_str();
    gl_ext::glShaderSourceARB(shader, 1, &text, nullptr);
    gl_ext::glCompileShaderARB(shader);
    GLint ok = 0;
    gl_ext::glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &ok);
    char log[4096] = "";
    gl_ext::glGetInfoLogARB(shader, sizeof log, nullptr, log);
    // A failed compilation does not stop the test: the log is reported and the shader still
    // returned, so the link check in draw reports as well.
    EXPECT_TRUE(ok) << log;
    return shader;
}

// Decodes an image and loads it into a new texture, which stays bound to the texture unit active
// at the call; the caller must select the unit first.
GLuint upload(const std::string& bytes)
{
    Image image;
    EXPECT_TRUE(image.load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The rows are packed without padding, and the default alignment of 4 would skew an image
    // whose row length is not a multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Only level 0 is loaded. The default minifying filter needs mipmaps, without which the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE, image.pixels.data());
    return name;
}

// Draws the unit square of the brick wall, facing the viewer, under one
// light, with the program's uniforms set as the scene sets them, and
// returns the pixels.
std::vector<unsigned char> draw(const datagen::Shader_program& program, const std::map<std::string, std::string>& data)
{
    const std::string text = data.at(program.path);
    const GLhandleARB handle = gl_ext::glCreateProgramObjectARB();
    gl_ext::glAttachObjectARB(handle, compile(GL_VERTEX_SHADER_ARB, section(text, "[Vertex shader]", "[Fragment shader]")));
    gl_ext::glAttachObjectARB(handle,
                              compile(GL_FRAGMENT_SHADER_ARB, section(text, "[Fragment shader]", "[Vertex shader]")));
    gl_ext::glLinkProgramARB(handle);
    GLint linked = 0;
    gl_ext::glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
    EXPECT_TRUE(linked) << program.path;
    gl_ext::glUseProgramObjectARB(handle);

    // A texture declaration's first value picks its map from this list: 0 the brick, 1 its _local
    // map, 2 its _s map.
    const char* const maps[3] = {"textures/demo_brick.tga", "textures/demo_brick_local.tga", "textures/demo_brick_s.tga"};
    int unit = 0;
    for (const auto& d : program.declarations) {
        const GLint location = gl_ext::glGetUniformLocationARB(handle, d.name);
        // The check does not end the test; OpenGL ignores a uniform set at location -1, so the
        // remaining declarations are still tried.
        EXPECT_GE(location, 0) << program.path << ": " << d.name << " is not a live uniform";
        std::istringstream in(d.values);
        // Values missing from the declaration stay 0, so a single number is enough for a FLOAT.
        float v[4] = {0, 0, 0, 0};
        for (float& f : v)
            in >> f;
        const std::string type = d.type;
        if (type == "MATERIAL_TEXTURE") {
            // The unit must be active before upload binds its texture. The sampler then receives
            // the unit's index, not the texture's name, and the index rises only for textures, so
            // they fill units 0, 1, 2 in declaration order.
            gl_ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit);
            glBindTexture(GL_TEXTURE_2D, upload(data.at(maps[int(v[0])])));
            glEnable(GL_TEXTURE_2D);
            gl_ext::glUniform1iARB(location, unit++);
        } else if (type == "LIGHT_POS") {
            const float p[3] = {0.3f, 0.2f, 0.8f};
            gl_ext::glUniform3fvARB(location, 1, p);
        } else if (type == "LIGHT_COLOR") {
            const float c[4] = {1, 0.9f, 0.8f, 0};
            gl_ext::glUniform4fvARB(location, 1, c);
        } else if (type == "LIGHT_INV_RADIUS") {
            // The inverse of the radius 3 given for LIGHT_RADIUS; the two must change together.
            gl_ext::glUniform1fARB(location, 1 / 3.0f);
        } else if (type == "LIGHT_RADIUS") {
            gl_ext::glUniform1fARB(location, 3);
        } else if (type == "CAMERA_POS") {
            const float p[3] = {0, 0, 5};
            gl_ext::glUniform3fvARB(location, 1, p);
        } else if (type == "TIME") {
            gl_ext::glUniform1fARB(location, 0.5f);
        } else if (type == "FLOAT") {
            gl_ext::glUniform1fARB(location, v[0]);
        } else if (type == "VECTOR3F") {
            gl_ext::glUniform3fvARB(location, 1, v);
        }
    }

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
        // The coordinates are set before glVertex3f because that call emits the vertex with the
        // current values. Unit 0 maps -1..1 to 0..1; units 1 to 3 carry the square's normal and
        // the directions in which the two texture coordinates grow.
        gl_ext::glMultiTexCoord2fARB(GL_TEXTURE0_ARB, (c[0] + 1) / 2, (c[1] + 1) / 2);
        gl_ext::glMultiTexCoord3fARB(GL_TEXTURE1_ARB, 0, 0, 1);
        gl_ext::glMultiTexCoord3fARB(GL_TEXTURE2_ARB, 1, 0, 0);
        gl_ext::glMultiTexCoord3fARB(GL_TEXTURE3_ARB, 0, 1, 0);
        glVertex3f(c[0], c[1], 0);
    }
    glEnd();
    std::vector<unsigned char> pixels(size * size * 3);
    // The buffers are not swapped, so the picture is still in the back buffer.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    gl_ext::glUseProgramObjectARB(0);
    // Errors stay recorded until they are asked for, so this also covers the uploads and uniform
    // calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << program.path;
    return pixels;
}

double mean(const std::vector<unsigned char>& p)
{
    double sum = 0;
    for (unsigned char c : p)
        sum += c;
    return sum / p.size();
}

// The share of pixels with a colour component that differs by more than an
// eighth of the range.
double share_apart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // Both pictures must have the same size, since b is read at a's positions. A pixel counts once
    // however many components differ: 100 against 133 is apart, 100 against 132 is not.
    int apart = 0;
    for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
        bool differs = false;
        for (int c = 0; c < 3; ++c)
            differs = differs || std::abs(int(a[i + c]) - int(b[i + c])) > 32;
        apart += differs;
    }
    return apart / double(a.size() / 3);
}

TEST(Datagen_shaders_window, compile_bind_every_uniform_and_look_different)
{
    Sdl_session session;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
    // The attribute acts on the next video mode set, and the extensions are loaded only after that
    // mode has created the OpenGL context.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ASSERT_NE(SDL_SetVideoMode(size, size, 0, SDL_OPENGL), nullptr) << SDL_GetError();
    init_extensions();
    ASSERT_TRUE(gl_ext::has_ARB_shader_objects);
    ASSERT_NE(gl_ext::glMultiTexCoord3fARB, nullptr);
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With this projection the corners at ±1 fall on the window's edges, so the square covers
    // every pixel.
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const auto data = files();
    std::vector<std::vector<unsigned char>> pictures;
    for (const auto& program : datagen::demo_shader_programs()) {
        pictures.push_back(draw(program, data));
        // A picture left at the black clear colour has a mean of 0 out of 255.
        EXPECT_GT(mean(pictures.back()), 20) << program.path << " draws almost nothing";
    }
    ASSERT_EQ(pictures.size(), 3u);
    // Three pictures make the pairs 0-1, 0-2 and 1-2; more than 0.05 of 4096 pixels means at least
    // 205 must differ.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_GT(share_apart(pictures[i], pictures[j]), 0.05) << "programs " << i << " and " << j << " look alike";
}

}  // namespace
