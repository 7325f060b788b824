/*
 * Checks OpenGL texture uploads against a real driver: images with known content go in, and the
 * texels, sizes, filter settings and log lines are read back and compared. Two fixtures carry the
 * tests. The outer one empties the object registries, and the one derived from it adds an SDL
 * window, a context and a renderer. Most window tests fill an Image, attach it to a texture and
 * either bind it through the renderer, which uploads on first use, or call upload() directly.
 * Read-backs use whatever is bound on the active texture unit, so the order of binds and queries
 * matters. The global extension flags are switched by some tests and put back in TearDown().
 */
#include "render/opengl/texture_opengl.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/image.h"
#include "render/opengl/gl_extensions.h"
#include "render/opengl/renderer_opengl.h"
#include "tests/test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Floats = std::vector<float>;

// Window side in pixels. The drawing test stretches a 3 x 3 image over it, so one texel covers 30
// / 3 = 10 pixels, and its sample points are computed from that.
constexpr int WINDOW = 30;

// A byte image whose every component differs from its neighbours, so a
// row read from the wrong place shows.
void make_byte_image(Image& image, unsigned width, unsigned height, int format)
{
    // The last argument picks the component type: 1 stores one byte per component, 0 in
    // make_float_image() stores a four-byte float.
    image.create(width, height, format, 1);
    // The values run 17, 40, 63 and so on, wrapping modulo 256: component 11 is 17 + 253 = 270,
    // stored as 14. As 23 is odd, no value comes back within 256 components.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<unsigned char>(17 + 23 * i);
}

void make_float_image(Image& image, unsigned width, unsigned height, const Floats& values,
                      int format = Image::FORMAT_RGB)
{
    // The loop below runs over the values, not the pixels, so the list must not be longer than
    // width x height x channels. The buffer then holds four bytes for each component.
    image.create(width, height, format, 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        image.set_float(i, values[i]);
}

// 32-bit floats hold these exactly; most lie outside 0..1, several past
// 65504, the largest half float, and some between two half floats.
Floats float_values(std::size_t count, float offset)
{
    // Twelve steps fill exactly one 2 x 2 RGB image. The offset tells cube faces apart: step 0
    // gives 0.25 on face 0 and 3.25 on face 3. A large step such as 1e30 swallows the offset, so
    // faces differ in the small values.
    const float steps[] = {0.25f, 70000, 0, 1, 1e6f, 0.1f, 3, 65519, 1.5f, 1e-6f, 1e30f, 1025.5f};
    Floats values;
    // Beyond twelve values the steps start over: a 2 x 2 RGBA image takes 16, and values 12 to 15
    // repeat the first four.
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(steps[i % 12] + offset);
    return values;
}

// The float image file format: three header lines, then little-endian RGB
// floats.
std::string make_float_file(unsigned width, unsigned height, const Floats& values)
{
    // For a 2 x 2 image the header reads "PF", "2 2", "-1.0". The minus sign of the scale is what
    // declares the floats little-endian.
    std::string file = "PF\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n";
    for (float value : values) {
        // The bits are copied with memcpy, which avoids reading a float through an integer
        // pointer, and then written lowest byte first whatever the host's byte order. 1.0f is
        // 0x3F800000 and becomes 00 00 80 3F.
        std::uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        for (int shift = 0; shift < 32; shift += 8)
            file += char(word >> shift & 0xFF);
    }
    return file;
}

GLint get_int(GLenum name)
{
    // OpenGL leaves the output alone when a query fails, so the zero makes a refused query return
    // 0 instead of garbage. The error itself stays pending for the glGetError() check of the test.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLint parameter(GLenum target, GLenum name)
{
    // Asks about the texture currently bound to the target on the active unit, so the caller has
    // to bind it, or leave it bound, first.
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

GLint level_parameter(GLenum target, GLint level, GLenum name)
{
    // A level that was never given an image reports width 0, which the test without cube maps uses
    // to show that nothing was uploaded.
    GLint value = 0;
    glGetTexLevelParameteriv(target, level, name, &value);
    return value;
}

Bytes read_bytes(GLenum target, GLenum format, std::size_t size)
{
    // The filler makes bytes that OpenGL did not write stand out. glGetTexImage() is not told the
    // buffer size, so size must cover the whole of level 0. Pack alignment 1 keeps rows tight:
    // three RGB texels take 9 bytes, which the default alignment of 4 would pad to 12 and so write
    // past the end.
    Bytes data(size, 0xEE);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, data.data());
    return data;
}

Floats read_floats(GLenum target, std::size_t size, GLenum format = GL_RGB)
{
    // No test value is negative, so a leftover -7 means the driver wrote too little. As in
    // read_bytes(), the size has to cover all of level 0.
    Floats data(size, -7.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, format, GL_FLOAT, data.data());
    return data;
}

Floats floats_of(const Image& image)
{
    // Four bytes make one float, so 48 bytes of pixels give 12 values. Reading them through the
    // image compares a texture with what the image really stores, not with the list it was filled
    // from.
    Floats values(image.pixels.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = image.get_float(i);
    return values;
}

std::string upload_log(const std::string& type, unsigned width, unsigned height, GLuint handle,
                       const char* mipmap = "GL_LINEAR_MIPMAP_LINEAR")
{
    // The log of one successful upload, from opening to closing line. The driver chooses the
    // handle, so a test can build this text only after the upload has filled in texture.handle.
    return "(+) Upload texture\n"
           "( )   type = " + type + "\n"
           "( )   width " + std::to_string(width) + ", height " + std::to_string(height) + " bind to " +
           std::to_string(handle) + "\n"
           "( )   mipmap = " + mipmap + "\n"
           "(-)   Texture binded successful\n";
}

// Index i is the target for entry i of a texture's image list and for Texture::face_keys[i]. The
// cube map test relies on this order when it gives each face its own offset and reads it back
// here.
const GLenum face_targets[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
};

// Empty Texture and Image registries around each test.
struct Texture_opengl_registry : testing::Test {
    // The registries are shared by the whole process. Cleaning on entry as well as on exit keeps
    // objects made by tests without this fixture from shifting automatic names such as image_0.
    Texture_opengl_registry() { clean(); }
    ~Texture_opengl_registry() override
    {
        // The default anisotropy is a global which some tests change. Without the reset the next
        // texture built would start from their value.
        clean();
        default_anisotropy = 0;
    }
    static void clean()
    {
        // Textures hold pointers to images, so they go first and no registered texture is left
        // pointing at a destroyed image.
        get_factory<Texture>().destroy_objects();
        get_factory<Image>().destroy_objects();
    }
};

// A window with an OpenGL context and an initialised renderer, as the
// kernel leaves them, and the loader's flags restored afterwards.
struct Texture_opengl_window : Texture_opengl_registry {
    // Held by pointer because its life has to lie inside that of the context: made after the
    // window opens and destroyed before SDL_Quit().
    std::unique_ptr<Renderer_opengl> renderer;
    bool cube_maps = false;
    bool anisotropic = false;

    void SetUp() override
    {
        // The no-parachute flag stops SDL from catching fatal signals, so a crash reaches the test
        // runner as a crash. A failed ASSERT here skips the test body.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // This call creates the context as well as the window, so it has to come before the
        // renderer's init(), which needs a current context. A depth of 0 bits takes that of the
        // current display.
        ASSERT_NE(SDL_SetVideoMode(WINDOW, WINDOW, 0, SDL_OPENGL), nullptr) << SDL_GetError();
        renderer = std::make_unique<Renderer_opengl>();
        renderer->resize(0, 0, WINDOW, WINDOW);
        renderer->init();
        // Taken after init() and before a test body can switch the flags, so these are the values
        // TearDown() has to put back.
        cube_maps = gl_ext::has_ARB_texture_cube_map;
        anisotropic = gl_ext::has_EXT_texture_filter_anisotropic;
        ASSERT_TRUE(cube_maps);
        ASSERT_TRUE(anisotropic);
        ASSERT_NE(gl_ext::glActiveTextureARB, nullptr);
        // Each call of glGetError() returns and clears one recorded error, so it is repeated until
        // none is left. An error from the set-up would otherwise be blamed on the test.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The flags are globals that outlive the fixture. A test that turned one off would
        // otherwise leave it off for code that runs later.
        gl_ext::has_ARB_texture_cube_map = cube_maps;
        gl_ext::has_EXT_texture_filter_anisotropic = anisotropic;
        // The renderer goes while its context still exists, since SDL_Quit() takes the context
        // away.
        renderer.reset();
        SDL_Quit();
    }

    // Selecting the unit is a lasting side effect: it stays active after the return. Tests use
    // this, calling bound() first and then reading parameters or texels of the texture on that
    // unit.
    GLint bound(int unit, GLenum binding)
    {
        gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        return get_int(binding);
    }
};

}  // namespace

// Constructing the renderer is enough to swap the creators. init() is not called, so the test
// needs neither a window nor a context.
TEST_F(Texture_opengl_registry, the_renderer_makes_both_names_opengl_textures)
{
    auto& creators = get_factory<Texture>().creators;
    // As static initialisation leaves them.
    creators["texture_2d"] = &create_instance<Texture, Texture>;
    // Set by hand because a renderer built by an earlier test in the same process has already
    // replaced both entries.
    creators["texture_cube"] = &create_instance<Texture, Texture>;
    // Made before the renderer exists. The last check shows that the swap affects later creations
    // and leaves objects already made as plain Texture.
    std::unique_ptr<Texture> before(get_factory<Texture>().create_class("texture_2d"));
    Renderer_opengl renderer;
    for (const char* name : {"texture_2d", "texture_cube"}) {
        std::unique_ptr<Texture> made(get_factory<Texture>().create_class(name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(typeid(*made), typeid(Texture_opengl)) << name;
    }
    EXPECT_EQ(typeid(*before), typeid(Texture));
}

// One load: the global default before it, the config text, the anisotropy expected afterwards, and
// any log text expected after the line that names the image.
struct Anisotropy_case {
    int default_value;
    const char* config;
    int expected;
    const char* warning;
};

const Anisotropy_case anisotropy_cases[] = {
    {0, "", 0, ""},
    {4, "", 4, ""},
    {4, "anisotropy 16\n", 16, ""},
    {4, "anisotropy 0\n", 0, ""},
    // Stored as read; the upload sets no anisotropy below 1.
    {2, "anisotropy -1\n", -1, ""},
};

TEST_F(Texture_opengl_registry, anisotropy_is_the_default_then_the_key)
{
    for (const auto& c : anisotropy_cases) {
        SCOPED_TRACE(c.config);
        // Emptying the registries on each pass lets the image be called image_0 again, which the
        // expected log line depends on.
        clean();
        default_anisotropy = c.default_value;
        auto config = parse_config(c.config);
        // The capture starts after the config is parsed, so it holds what building and loading the
        // texture write and nothing from the parser.
        Log_capture log;
        Texture_opengl texture;
        // A value that occurs in no case. If load() kept the old setting when the key is absent,
        // 99 would remain and the first two cases would fail.
        texture.anisotropy = 99;
        texture.load(*config);
        EXPECT_EQ(texture.anisotropy, c.expected);
        EXPECT_EQ(log.text(), std::string("( ) name of image: image_0\n") + c.warning);
    }
    // A texture that is never loaded starts from the default too.
    default_anisotropy = 8;
    EXPECT_EQ(Texture_opengl().anisotropy, 8);
}

// gl_format serves twice: as the internal format the driver should report and as the format in
// which the texels are read back.
struct Layout_case {
    int format;
    unsigned width, height;
    GLenum gl_format;
};

// Rows of 9, 6, 15, 3 and 2 bytes are no multiple of 4; 3 x 3 and 5 x 4
// are no powers of two.
const Layout_case layout_cases[] = {
    {Image::FORMAT_RGB, 3, 3, GL_RGB},       {Image::FORMAT_RGB, 2, 2, GL_RGB},
    {Image::FORMAT_RGB, 5, 4, GL_RGB},       {Image::FORMAT_RGB, 1, 1, GL_RGB},
    {Image::FORMAT_RGBA, 3, 1, GL_RGBA},     {Image::FORMAT_RGBA, 2, 2, GL_RGBA},
    {Image::FORMAT_GREY, 3, 2, GL_ALPHA},    {Image::FORMAT_GREY, 2, 2, GL_ALPHA},
};

TEST_F(Texture_opengl_window, every_layout_uploads_texel_for_texel_with_its_mipmaps)
{
    for (const auto& c : layout_cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
        Image image;
        make_byte_image(image, c.width, c.height, c.format);
        Texture_opengl texture;
        texture.set_image(&image);
        Log_capture log;
        // The texture has no handle yet, so this first bind also uploads it. The queries that
        // follow look at unit 0, which bound() keeps active.
        renderer->bind_texture(0, &texture);
        ASSERT_NE(texture.handle, 0u);
        EXPECT_EQ(bound(0, GL_TEXTURE_BINDING_2D), GLint(texture.handle));
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), GLint(c.width));
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), GLint(c.height));
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.gl_format));
        // Equality of the whole buffer rules out both padding errors and rescaling: a 3 x 3 image
        // stretched to a power of two would already fail the size checks above.
        EXPECT_EQ(read_bytes(GL_TEXTURE_2D, c.gl_format, image.pixels.size()), image.pixels);
        // The whole chain down to 1 x 1, which the mipmap filter needs.
        unsigned levels = 0;
        // Counts the halvings of the longer side until it reaches 1. For 5 x 4 the side goes 5, 2,
        // 1, so levels is 2 and level 2 must be 1 x 1. A 1 x 1 image gives 0, and level 0 itself
        // is checked.
        for (unsigned side = std::max(c.width, c.height); side > 1; side /= 2)
            ++levels;
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, GLint(levels), GL_TEXTURE_WIDTH), 1);
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, GLint(levels), GL_TEXTURE_HEIGHT), 1);
        if (c.format == Image::FORMAT_GREY) {
            // Alpha only, which the shaders read a grey map through: neither
            // a luminance nor a red texture.
            EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE), 8);
            EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_LUMINANCE_SIZE), 0);
            EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE), 0);
        }
        // Rows that are not a multiple of 4 bytes need a tighter unpack alignment during the
        // upload. It is global state, so the default of 4 has to be back afterwards or later
        // uploads would read their rows wrongly.
        EXPECT_EQ(get_int(GL_UNPACK_ALIGNMENT), 4);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(log.text(), upload_log("GL_TEXTURE_2D", c.width, c.height, texture.handle));
    }
}

TEST_F(Texture_opengl_window, a_bound_texture_draws_its_texels)
{
    // The white fragment is scaled by its alpha: an RGB texel (alpha 1)
    // draws as it is, a grey texel, which is the alpha, as grey: red, green
    // and blue all the byte.
    for (int format : {Image::FORMAT_RGB, Image::FORMAT_GREY}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        Image image;
        make_byte_image(image, 3, 3, format);
        Texture_opengl texture;
        texture.set_image(&image);
        // Nearest filtering takes one texel from level 0. Linear filtering could mix in
        // neighbours, and the exact comparison below would fail.
        texture.nearest = true;
        renderer->bind_texture(0, &texture);
        ASSERT_NE(texture.handle, 0u);

        // Depth test and culling are off so that neither the depth buffer nor the winding of the
        // quad can discard it, whatever state the renderer left.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ZERO);
        glEnable(GL_BLEND);
        glColor3f(1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Sets up coordinates in window pixels, so the quad from 0 to WINDOW fills the window and
        // texture coordinates 0 to 1 span it once.
        renderer->begin_2d(WINDOW, WINDOW);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(WINDOW, 0);
        glTexCoord2f(1, 1);
        glVertex2f(WINDOW, WINDOW);
        glTexCoord2f(0, 1);
        glVertex2f(0, WINDOW);
        glEnd();
        renderer->end_2d();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);

        // Ten window pixels per texel; row 0 of the image at the bottom.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The buffers are never swapped here, so the picture is still in the back buffer.
        glReadBuffer(GL_BACK);
        for (unsigned y = 0; y < 3; ++y) {
            for (unsigned x = 0; x < 3; ++x) {
                unsigned char drawn[3] = {};
                // Samples the middle of each 10 x 10 block, away from texel borders: texel 2 is
                // read at pixel 5 + 20 = 25.
                glReadPixels(GLint(5 + 10 * x), GLint(5 + 10 * y), 1, 1, GL_RGB, GL_UNSIGNED_BYTE, drawn);
                // Index of the texel's first component. Texel (2, 1) is number 2 + 3 = 5, which is
                // byte 15 in an RGB image and byte 5 in a grey one.
                const std::size_t texel = (x + 3 * y) * image.channels;
                const Bytes expected = format == Image::FORMAT_GREY
                                           ? Bytes(3, image.pixels[texel])
                                           : Bytes(&image.pixels[texel], &image.pixels[texel] + 3);
                EXPECT_EQ(Bytes(drawn, drawn + 3), expected) << "texel " << x << ", " << y;
            }
        }
    }
}

// channels is the number of floats per texel and sizes both the input and the read-back: 2 x 2
// RGBA takes 2 x 2 x 4 = 16 floats.
struct Float_case {
    int format;
    unsigned channels;
    unsigned width, height;
    GLenum internal_format;
    GLenum gl_format;
};

// 2 x 2 is built by gluBuild2DMipmaps, 3 x 1 sent as it is.
const Float_case float_cases[] = {
    {Image::FORMAT_RGB, 3, 2, 2, GL_RGB32F_ARB, GL_RGB},
    {Image::FORMAT_RGB, 3, 3, 1, GL_RGB32F_ARB, GL_RGB},
    {Image::FORMAT_RGBA, 4, 2, 2, GL_RGBA32F_ARB, GL_RGBA},
    {Image::FORMAT_RGBA, 4, 3, 1, GL_RGBA32F_ARB, GL_RGBA},
    {Image::FORMAT_GREY, 1, 2, 2, GL_ALPHA32F_ARB, GL_ALPHA},
    {Image::FORMAT_GREY, 1, 3, 1, GL_ALPHA32F_ARB, GL_ALPHA},
};

TEST_F(Texture_opengl_window, a_float_image_uploads_as_32_bit_floats)
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The 32F internal formats come from this extension. Without it the comparisons below would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(is_extension_supported(extensions, "GL_ARB_texture_float"));
    for (const auto& c : float_cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
        const std::size_t count = std::size_t(c.width) * c.height * c.channels;
        Image image;
        make_float_image(image, c.width, c.height, float_values(count, 0), c.format);
        ASSERT_EQ(image.pixels.size(), count * 4);
        Texture_opengl texture;
        texture.set_image(&image);
        renderer->bind_texture(0, &texture);
        ASSERT_NE(texture.handle, 0u);
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), GLint(c.internal_format));
        // An alpha texture has no red component and would report 0 bits for it, so the grey cases
        // have to ask for the alpha size.
        const GLenum size = c.format == Image::FORMAT_GREY ? GL_TEXTURE_ALPHA_SIZE : GL_TEXTURE_RED_SIZE;
        EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, size), 32);
        // Every value comes back as it was: above 1, past the largest half
        // float, and between two half floats.
        EXPECT_EQ(read_floats(GL_TEXTURE_2D, count, c.gl_format), floats_of(image));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Texture_opengl_window, a_cube_map_of_six_float_files_uploads_on_the_cube_faces)
{
    std::string config;
    for (int face = 0; face < 6; ++face) {
        std::string name = "face" + std::to_string(face) + ".pfm";
        // Twelve floats are 2 x 2 texels of three components. Adding the face number as offset
        // makes a file that lands on the wrong face visible.
        write_file(name, make_float_file(2, 2, float_values(12, float(face))));
        config += std::string(Texture::face_keys[face]) + " " + name + "\n";
    }
    // Created by name through the registry, so it is the renderer's creator that runs. The
    // registry keeps ownership and the fixture destroys the texture.
    Texture* texture = get_factory<Texture>().create("texture_cube", "sky");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(typeid(*texture), typeid(Texture_opengl));
    texture->load(*parse_config(config));

    Log_capture log;
    renderer->bind_texture(1, texture);
    ASSERT_NE(texture->handle, 0u);
    // Leaves unit 1 active, which the face read-backs below depend on.
    EXPECT_EQ(bound(1, GL_TEXTURE_BINDING_CUBE_MAP_ARB), GLint(texture->handle));
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The values return in file order, so neither the loader nor the upload flips the rows.
        EXPECT_EQ(read_floats(face_targets[face], 12), float_values(12, float(face)));
        // Each face needs its own mipmap chain: 2 x 2 halves to a level 1 that is one texel wide.
        EXPECT_EQ(level_parameter(face_targets[face], 1, GL_TEXTURE_WIDTH), 1);
    }
    EXPECT_EQ(parameter(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.text(), upload_log("GL_TEXTURE_CUBE_MAP_ARB", 2, 2, texture->handle));
}

// One combination of texture settings. anisotropy is the request, expected_anisotropy what the
// driver should report; 1 is OpenGL's own default, seen when nothing was set.
struct Parameter_case {
    const char* name;
    bool cube, nearest, clamp, anisotropy_offered;
    int anisotropy;
    // -1: the driver's maximum.
    int expected_anisotropy;
};

const Parameter_case parameter_cases[] = {
    {"defaults", false, false, false, true, 0, 1},
    {"nearest and clamped", false, true, true, true, 4, 4},
    {"cube map clamped", true, false, true, true, 8, 8},
    {"above the driver's maximum", false, false, false, true, 1000, -1},
    {"cube map above the maximum", true, true, false, true, 1000, -1},
    {"anisotropy not offered", false, false, false, false, 8, 1},
};

TEST_F(Texture_opengl_window, filters_wrap_and_anisotropy_read_back_as_set)
{
    const GLint most = get_int(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    ASSERT_GE(most, 2);
    for (const auto& c : parameter_cases) {
        SCOPED_TRACE(c.name);
        // Overrides the detected flag to imitate a driver without the extension. The real driver
        // still has it, so the value can be queried below and must have stayed at 1.
        gl_ext::has_EXT_texture_filter_anisotropic = c.anisotropy_offered;
        std::vector<Image> faces(c.cube ? 6 : 1);
        Texture_opengl texture;
        // The list gets its length first, because set_image() with an index fills an entry that
        // already exists.
        texture.set_number_of_images(int(faces.size()));
        for (std::size_t i = 0; i < faces.size(); ++i) {
            make_byte_image(faces[i], 4, 4, Image::FORMAT_RGB);
            texture.set_image(int(i), &faces[i]);
        }
        texture.type = c.cube ? Texture::TYPE_CUBE : Texture::TYPE_2D;
        texture.nearest = c.nearest;
        texture.clamp = c.clamp;
        texture.anisotropy = c.anisotropy;
        Log_capture log;
        // upload() is called without the renderer, so the texture ends up bound on whichever unit
        // is active, and the queries below read that same unit.
        ASSERT_TRUE(texture.upload());
        const GLenum target = c.cube ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
        EXPECT_EQ(get_int(c.cube ? GL_TEXTURE_BINDING_CUBE_MAP_ARB : GL_TEXTURE_BINDING_2D), GLint(texture.handle));
        EXPECT_EQ(parameter(target, GL_TEXTURE_MIN_FILTER), c.nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        EXPECT_EQ(parameter(target, GL_TEXTURE_MAG_FILTER), c.nearest ? GL_NEAREST : GL_LINEAR);
        const GLint wrap = c.clamp ? GL_CLAMP : GL_REPEAT;
        EXPECT_EQ(parameter(target, GL_TEXTURE_WRAP_S), wrap);
        EXPECT_EQ(parameter(target, GL_TEXTURE_WRAP_T), wrap);
        if (c.cube) {
            EXPECT_EQ(parameter(target, GL_TEXTURE_WRAP_R), wrap);
        }
        const int expected = c.expected_anisotropy < 0 ? most : c.expected_anisotropy;
        GLfloat anisotropy = 0;
        glGetTexParameterfv(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, float(expected));
        // The stored request is lowered to what the driver took; without the
        // extension it stays as asked.
        EXPECT_EQ(texture.anisotropy, c.anisotropy_offered && c.anisotropy > 0 ? expected : c.anisotropy);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(log.text(), upload_log(c.cube ? "GL_TEXTURE_CUBE_MAP_ARB" : "GL_TEXTURE_2D", 4, 4,
                                         texture.handle, c.nearest ? "GL_NEAREST" : "GL_LINEAR_MIPMAP_LINEAR"));
    }
}

TEST_F(Texture_opengl_window, a_one_dimensional_texture_is_row_0_of_its_image)
{
    Image image;
    make_byte_image(image, 3, 2, Image::FORMAT_RGB);
    Texture_opengl texture;
    texture.set_image(&image);
    texture.type = Texture::TYPE_1D;
    Log_capture log;
    ASSERT_TRUE(texture.upload());
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_1D), GLint(texture.handle));
    // Row 0 is three texels of three bytes, so the first 9 of the image's 18 bytes. The second row
    // must not appear.
    EXPECT_EQ(read_bytes(GL_TEXTURE_1D, GL_RGB, 9), Bytes(image.pixels.begin(), image.pixels.begin() + 9));
    EXPECT_EQ(level_parameter(GL_TEXTURE_1D, 1, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The log still gives the image's full height of 2, although one row was used.
    EXPECT_EQ(log.text(), upload_log("GL_TEXTURE_1D", 3, 2, texture.handle));
}

TEST_F(Texture_opengl_window, a_one_dimensional_texture_binds_on_the_1d_target)
{
    Image image;
    make_byte_image(image, 4, 1, Image::FORMAT_RGB);
    Texture_opengl texture;
    texture.set_image(&image);
    texture.type = Texture::TYPE_1D;
    // Uploaded by the first bind, bound as it is by the second.
    renderer->bind_texture(1, &texture);
    ASSERT_NE(texture.handle, 0u);
    // The texture already has a handle, so this bind must use the 1D target from its type without
    // uploading again.
    renderer->bind_texture(2, &texture);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int unit : {1, 2}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(bound(unit, GL_TEXTURE_BINDING_1D), GLint(texture.handle));
        // Nothing may land on the 2D target of these units. A bind that ignored the texture's type
        // would show up here.
        EXPECT_EQ(bound(unit, GL_TEXTURE_BINDING_2D), 0);
        // The renderer remembers target and handle for each unit. The record has to agree with the
        // driver's state, or a later bind could be judged on wrong information.
        EXPECT_EQ(renderer->bound_textures[std::size_t(unit)].target, GL_TEXTURE_1D);
        EXPECT_EQ(renderer->bound_textures[std::size_t(unit)].handle, GLint(texture.handle));
    }
    // The loop ended with unit 2 active, so this reads the texture through its second binding.
    EXPECT_EQ(read_bytes(GL_TEXTURE_1D, GL_RGB, 12), image.pixels);
}

// The images of a failing case, kept alive by the fixture's vector.
struct Failure_case {
    const char* name;
    // 1 is a 2D texture and 3 a cube map, as the expected logs show. 2 is neither and tests the
    // rejection of an unknown type.
    int type;
    // Image sizes by list entry; 0 leaves the entry empty, -1 puts an image
    // without pixels there, -2 one whose buffer is cut short.
    std::vector<int> sides;
    bool cube_maps_offered;
    // The log after the opening "Upload texture" line, which the test adds itself because it is
    // common to the cases.
    const char* lines;
};

// Cube faces are measured against face 0: with sides 2, 2, 4 the third entry, face 2, is reported.
// Where cube maps are not offered, the number of images is still checked after the warning.
const Failure_case failure_cases[] = {
    {"missing image", 1, {0}, true,
     "( )   type = GL_TEXTURE_2D\n"
     "(!)   Texture image 0 is missing in Texture_opengl::upload()\n"
     "<!>   Texture uploaded unsuccessful\n"},
    {"image without pixels", 1, {-1}, true,
     "( )   type = GL_TEXTURE_2D\n"
     "(!)   Texture image 0 has no pixels in Texture_opengl::upload()\n"
     "<!>   Texture uploaded unsuccessful\n"},
    {"buffer cut short", 1, {-2}, true,
     "( )   type = GL_TEXTURE_2D\n"
     "(!)   Texture image 0 does not hold 2 x 2 pixels of its format in Texture_opengl::upload()\n"
     "<!>   Texture uploaded unsuccessful\n"},
    {"cube map of one image", 3, {2}, true,
     "( )   type = GL_TEXTURE_CUBE_MAP_ARB\n"
     "<!>   Trying to upload Cube Map with 1 images\n"},
    {"cube map with a missing face", 3, {2, 2, 2, 0, 2, 2}, true,
     "( )   type = GL_TEXTURE_CUBE_MAP_ARB\n"
     "(!)   Texture image 3 is missing in Texture_opengl::upload()\n"
     "<!>   Texture uploaded unsuccessful\n"},
    {"cube faces of two sizes", 3, {2, 2, 4, 2, 2, 2}, true,
     "( )   type = GL_TEXTURE_CUBE_MAP_ARB\n"
     "(!)   Cube map face 2 is 4 x 4 instead of 2 x 2 in Texture_opengl::upload()\n"
     "<!>   Texture uploaded unsuccessful\n"},
    {"cube map of one image, cube maps not offered", 3, {2}, false,
     "(!)   GL_TEXTURE_CUBE_MAP is not supported!\n"
     "<!>   Trying to upload Cube Map with 1 images\n"},
    {"unknown type", 2, {2}, true,
     "(!)   Illegal texture type in Texture_opengl::upload(): 2\n"
     "<!>   Texture uploaded unsuccessful\n"},
};

TEST_F(Texture_opengl_window, a_failed_upload_is_reported_once_and_not_retried)
{
    for (const auto& c : failure_cases) {
        SCOPED_TRACE(c.name);
        gl_ext::has_ARB_texture_cube_map = c.cube_maps_offered;
        // Sized once and never grown, so the pointers handed to the texture stay valid. An entry
        // that is never filled remains an image without pixels, which is what side -1 needs.
        std::vector<Image> images(c.sides.size());
        Texture_opengl texture;
        texture.type = c.type;
        texture.set_number_of_images(int(c.sides.size()));
        for (std::size_t i = 0; i < c.sides.size(); ++i) {
            const int side = c.sides[i];
            if (side == 0)
                continue;
            if (side > 0)
                make_byte_image(images[i], unsigned(side), unsigned(side), Image::FORMAT_RGB);
            if (side == -2) {
                make_byte_image(images[i], 2, 2, Image::FORMAT_RGB);
                // A 2 x 2 RGB image needs 12 bytes. With 5 left, the declared size and the buffer
                // disagree, and the upload must notice before the driver reads past the end.
                images[i].pixels.resize(5);
            }
            texture.set_image(int(i), &images[i]);
        }
        Log_capture log;
        // The one real attempt. It writes the whole expected log, and nothing that follows may add
        // to it.
        renderer->bind_texture(0, &texture);
        // Names bound behind the renderer's back on every target of unit 0:
        // each later bind of the failed texture uploads nothing and binds 0
        // on its own target only.
        GLuint names[3] = {};
        glGenTextures(3, names);
        const GLenum targets[3] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB};
        const GLenum bindings[3] = {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP_ARB};
        // Depends on the cube map flag set above: with cube maps off, a cube texture's own target
        // is the 2D one.
        const GLenum own_target = Texture_opengl::target_of(c.type);
        for (int frame = 1; frame < 3; ++frame) {
            gl_ext::glActiveTextureARB(GL_TEXTURE0_ARB);
            for (int i = 0; i < 3; ++i)
                glBindTexture(targets[i], names[i]);
            // Another unit is made active on purpose, so the bind has to select unit 0 itself.
            // Otherwise the 0 would go to unit 3 and the names on unit 0 would survive.
            gl_ext::glActiveTextureARB(GL_TEXTURE3_ARB);
            renderer->bind_texture(0, &texture);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bound(0, bindings[i]), targets[i] == own_target ? 0 : GLint(names[i])) << "target " << i;
        // -1 equals no texture name, so the unit's record cannot be mistaken for a texture that is
        // really bound.
        EXPECT_EQ(renderer->bound_textures[0].handle, -1);
        // A direct call fails as well, and the log comparison below shows that it does so
        // silently.
        EXPECT_FALSE(texture.upload());
        EXPECT_EQ(texture.handle, 0u);
        EXPECT_EQ(log.text(), std::string("(+) Upload texture\n") + c.lines);
        // The failure path has to close the indentation it opened, or later messages would be
        // shifted.
        EXPECT_EQ(logger.indent, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Texture_opengl_window, without_cube_maps_a_cube_texture_carries_on_as_a_2d_texture)
{
    // Only the flag changes, while the driver keeps its cube map support. TearDown() restores it.
    gl_ext::has_ARB_texture_cube_map = false;
    std::vector<Image> faces(6);
    Texture_opengl texture;
    texture.set_number_of_images(6);
    for (int i = 0; i < 6; ++i) {
        make_byte_image(faces[std::size_t(i)], 2, 2, Image::FORMAT_RGB);
        texture.set_image(i, &faces[std::size_t(i)]);
    }
    texture.type = Texture::TYPE_CUBE;
    texture.clamp = true;
    texture.anisotropy = 4;
    // With the flag off, the type maps to the 2D target. The upload, the bind and the renderer's
    // record checked below all have to agree on it.
    EXPECT_EQ(Texture_opengl::target_of(Texture::TYPE_CUBE), GLenum(GL_TEXTURE_2D));

    Log_capture log;
    renderer->bind_texture(2, &texture);
    ASSERT_NE(texture.handle, 0u);
    // Made, bound and set up on the 2D target; the faces go nowhere, since
    // the driver would refuse their targets.
    EXPECT_EQ(bound(2, GL_TEXTURE_BINDING_2D), GLint(texture.handle));
    EXPECT_EQ(renderer->bound_textures[2].target, GL_TEXTURE_2D);
    // Width 0 means level 0 was never given an image, so no face was sent to the 2D target by
    // mistake.
    EXPECT_EQ(level_parameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(parameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R), GL_CLAMP);
    GLfloat anisotropy = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, 4.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.text(), "(+) Upload texture\n"
                          "(!)   GL_TEXTURE_CUBE_MAP is not supported!\n"
                          "( )   width 2, height 2 bind to " + std::to_string(texture.handle) + "\n"
                          "( )   mipmap = GL_LINEAR_MIPMAP_LINEAR\n"
                          "(-)   Texture binded successful\n");
}

TEST_F(Texture_opengl_window, an_upload_again_keeps_the_texture_object)
{
    Image image;
    make_byte_image(image, 2, 2, Image::FORMAT_RGB);
    Texture_opengl texture;
    texture.set_image(&image);
    ASSERT_TRUE(texture.upload());
    const GLuint handle = texture.handle;
    ASSERT_NE(handle, 0u);

    // New content goes into the same object: no name is made and lost.
    for (unsigned char& byte : image.pixels)
        byte = static_cast<unsigned char>(255 - byte);
    // Starts after the first upload, so the expected text covers the second one alone.
    Log_capture log;
    ASSERT_TRUE(texture.upload());
    // A new handle here would mean the old texture object was left behind in the driver.
    EXPECT_EQ(texture.handle, handle);
    EXPECT_EQ(get_int(GL_TEXTURE_BINDING_2D), GLint(handle));
    EXPECT_EQ(read_bytes(GL_TEXTURE_2D, GL_RGB, image.pixels.size()), image.pixels);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(log.text(), upload_log("GL_TEXTURE_2D", 2, 2, handle));
}

TEST_F(Texture_opengl_window, an_image_attached_later_uploads_at_the_next_bind)
{
    Image image;
    make_byte_image(image, 2, 2, Image::FORMAT_RGB);
    Texture_opengl texture;
    Log_capture log;
    // No image yet: each bind tries again, since the image may come.
    renderer->bind_texture(0, &texture);
    // An empty list is not remembered as a failure, so the second bind writes the same message
    // again.
    renderer->bind_texture(0, &texture);
    const std::string empty =
        "(+) Upload texture\n"
        "( )   No images in texture\n"
        "<!>   Texture binded unsuccessful\n";
    EXPECT_EQ(log.text(), empty + empty);
    // An entry without image fails until the list changes.
    texture.set_number_of_images(1);
    // The list now has one entry without an image. This bind logs the failure and the next one
    // stays silent, which is why the message appears once in the final log.
    renderer->bind_texture(0, &texture);
    renderer->bind_texture(0, &texture);
    EXPECT_EQ(texture.handle, 0u);
    // Changing the list lifts the remembered failure, so the next bind uploads. Without that the
    // texture would stay unusable after one early bind.
    texture.set_image(0, &image);
    renderer->bind_texture(0, &texture);
    ASSERT_NE(texture.handle, 0u);
    EXPECT_EQ(bound(0, GL_TEXTURE_BINDING_2D), GLint(texture.handle));
    EXPECT_EQ(log.text(), empty + empty +
                              "(+) Upload texture\n"
                              "( )   type = GL_TEXTURE_2D\n"
                              "(!)   Texture image 0 is missing in Texture_opengl::upload()\n"
                              "<!>   Texture uploaded unsuccessful\n" +
                              upload_log("GL_TEXTURE_2D", 2, 2, texture.handle));
}
