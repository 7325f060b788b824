/*
 * Checks the state the OpenGL renderer sets up and caches, first without a window and then against
 * a real OpenGL context. The setup tests need no context, so constructing the renderer and loading
 * its block has to work without one. The window tests compare three things: the renderer's cached
 * fields, the state OpenGL reports, and pixels read from the back buffer. To show that a repeated
 * request makes no call, they change OpenGL behind the cache and expect the change to survive.
 * Tests that provoke an OpenGL error read the errors until none is left, so that the next check
 * starts from none.
 */
#include "render/opengl/renderer_opengl.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/batch.h"
#include "render/opengl/batch_opengl.h"
#include "render/shader.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "tests/render/opengl/gl_window_fixture.h"
#include "tests/test_support.h"

namespace {

struct Rgb {
    int r, g, b;
};

// One step of tolerance per channel, because a colour may fall between two byte values: 0.5 is
// 127.5 of 255 and may be stored as 127 or 128.
bool near(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// Lets a failed pixel check print the colour it found.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The back buffer, before any swap.
Rgb read_pixel(int x, int y)
{
    // Rows count from the bottom of the window. One RGB pixel fills exactly these three bytes.
    unsigned char p[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(Renderer_opengl_setup, registered_as_opengl_with_the_opengl_constants)
{
    Renderer* made = get_factory<Renderer>().create_class("opengl");
    ASSERT_NE(dynamic_cast<Renderer_opengl*>(made), nullptr);
    std::unique_ptr<Renderer> owned(made);
    // The renderer hands these values to OpenGL as they are, so each constant has to equal its
    // OpenGL counterpart.
    EXPECT_EQ(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(Renderer::BLEND_ONE, GL_ONE);
    EXPECT_EQ(Renderer::BLEND_ADD, GL_FUNC_ADD);
    EXPECT_EQ(Renderer::DEPTH_LEQUAL, GL_LEQUAL);
    EXPECT_EQ(Renderer::CULL_BACK, GL_BACK);
    auto& opengl = static_cast<Renderer_opengl&>(*made);
    ASSERT_EQ(opengl.bound_textures.size(), 8u);
    for (const auto& bound : opengl.bound_textures)
        EXPECT_EQ(bound.handle, -1);
}

TEST(Renderer_opengl_setup, batches_made_after_the_renderer_are_opengl_batches)
{
    // The registry is shared by the whole process, and a renderer made by an earlier test has
    // already replaced this entry. It is put back first so that `before` is made by the plain
    // creator.
    auto& creators = get_factory<Batch>().creators;
    // As static initialisation leaves it.
    creators["batch"] = &create_instance<Batch, Batch>;
    std::unique_ptr<Batch> before(get_factory<Batch>().create_class("batch"));
    // Constructing the renderer is enough to replace the creator; neither init() nor a window is
    // needed.
    Renderer_opengl renderer;
    std::unique_ptr<Batch> after(get_factory<Batch>().create_class("batch"));
    ASSERT_NE(after, nullptr);
    // typeid compares the exact dynamic type. A dynamic_cast to Batch would also accept a
    // Batch_opengl and could not tell the two apart.
    EXPECT_EQ(typeid(*after), typeid(Batch_opengl));
    EXPECT_EQ(typeid(*before), typeid(Batch));
}

TEST(Renderer_opengl_setup, load_reads_default_anisotropy)
{
    struct Case {
        const char* block;
        int anisotropy;
        const char* log;
    };
    const Case cases[] = {
        {"default_anisotropy 8\n", 8, ""},
        {"other 3\n", 0, ""},
        // Stored as read: the texture upload sets no anisotropy below 1.
        {"default_anisotropy -4\n", -4, ""},
    };
    Renderer_opengl renderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Log_capture log;
        // 5 differs from each expected value, so a load that left the variable alone would fail.
        // The second case shows that a block without the key gives 0 rather than keeping the 5.
        default_anisotropy = 5;
        File_input_text block;
        std::istringstream in(c.block);
        ASSERT_TRUE(block.parse(in));
        renderer.load(block);
        EXPECT_EQ(default_anisotropy, c.anisotropy);
        EXPECT_EQ(log.text(), c.log);
    }
    // A new renderer starts every texture from 0 again.
    default_anisotropy = 5;
    Renderer_opengl other;
    EXPECT_EQ(default_anisotropy, 0);
}

TEST_F(Renderer_opengl_window, state_after_resize_and_init)
{
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(enabled(GL_CULL_FACE));
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_TRUE(enabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(enabled(GL_BLEND));
    // OpenGL clamps clear colours to 0 to 1, so a -1 left over would show that the query wrote
    // nothing.
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, WIDTH, HEIGHT}));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, WIDTH, HEIGHT}));

    EXPECT_EQ(renderer->current_depth_func, GL_LEQUAL);
    EXPECT_EQ(renderer->current_cull_face, GL_BACK);
    // -1 stands for blending off, matching the disabled GL_BLEND above.
    EXPECT_EQ(renderer->current_blend_src, -1);
    EXPECT_EQ(renderer->current_program, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, resize_sets_viewport_projection_and_clip_rectangle)
{
    struct Case {
        int x, y, width, height;
        double aspect;
    };
    const Case cases[] = {
        {0, 0, 800, 600, 800.0 / 600.0},
        {5, 6, 40, 20, 2.0},
        // A height of 0 (a minimised window) gives the aspect 1.
        {0, 0, 80, 0, 1.0},
        {0, 0, 0, 0, 1.0},
    };
    // The projection has a vertical field of view of 45 degrees, so its y scale is 1 / tan(22.5
    // degrees), about 2.4142. The x scale is that divided by the aspect: for 40 x 20 it is 1.2071,
    // and the quotient of the two gives back 2.
    const double focal = 1.0 / std::tan(22.5 * M_PI / 180.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Selects the other matrix first, so that finding GL_PROJECTION afterwards shows that
        // resize() switched to it.
        glMatrixMode(GL_MODELVIEW);
        renderer->resize(c.x, c.y, c.width, c.height);
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);
        // OpenGL returns the matrix column by column: 0 and 5 are the x and y scales, 14 is the
        // depth offset in the last column. An offset of -0.3 belongs to a near plane at 0.15.
        GLfloat m[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_NEAR(m[5], focal, 1e-5);
        EXPECT_NEAR(m[5] / m[0], c.aspect, 1e-5);
        // 2 far near / (near - far), about -2 near for a far plane this far.
        EXPECT_NEAR(m[14], -0.3, 1e-5);
        GLint box[4] = {};
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{c.x, c.y, c.width, c.height}));
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{c.x, c.y, c.width, c.height}));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // No check of its own: OpenGL reports a negative size as its error.
    Log_capture log;
    renderer->resize(0, 0, -5, 60);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    // OpenGL may hold more than one error, and each call returns one; the loop ends when none is
    // left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Each cached switch: a request reaches OpenGL on a change only. The state
// is changed behind the cache to show that a repeat makes no call.
TEST_F(Renderer_opengl_window, depth_test_and_cull_face_call_opengl_only_on_a_change)
{
    // One row per switch, so that depth test and culling go through the same steps. `set` points
    // to a member of the base class and still reaches the OpenGL renderer through the virtual
    // call.
    struct Switch {
        const char* name;
        GLenum cap;
        GLenum query;
        void (Renderer::*set)(int);
        int first, second;
        void (*set_behind)(GLenum);
        // A third value, different from `first` and `second`, so that reading it back can only
        // mean that the renderer made no call.
        GLenum behind;
    };
    const Switch switches[] = {
        {"depth", GL_DEPTH_TEST, GL_DEPTH_FUNC, &Renderer::set_depth_test, GL_LESS, GL_GREATER,
         [](GLenum f) { glDepthFunc(f); }, GL_ALWAYS},
        {"cull", GL_CULL_FACE, GL_CULL_FACE_MODE, &Renderer::set_cull_face, GL_FRONT, GL_BACK,
         [](GLenum f) { glCullFace(f); }, GL_FRONT_AND_BACK},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        Renderer& r = *renderer;
        (r.*s.set)(s.first);
        EXPECT_TRUE(enabled(s.cap));
        EXPECT_EQ(get_int(s.query), s.first);

        s.set_behind(s.behind);
        (r.*s.set)(s.first);
        EXPECT_EQ(get_int(s.query), GLint(s.behind)) << "a repeat reached OpenGL";
        (r.*s.set)(s.second);
        EXPECT_EQ(get_int(s.query), s.second);

        (r.*s.set)(-1);
        EXPECT_FALSE(enabled(s.cap));
        // Switched on behind the cache, which holds "off": if the second -1 made a call, it would
        // be off again.
        glEnable(s.cap);
        (r.*s.set)(-1);
        EXPECT_TRUE(enabled(s.cap)) << "a repeated off reached OpenGL";

        // Switched on again after off: enable and function both.
        glDisable(s.cap);
        // `second` was also the last function before the switch-off. Finding it again instead of
        // `behind` shows that going through off makes the renderer send the function anew, not
        // just the enable.
        s.set_behind(s.behind);
        (r.*s.set)(s.second);
        EXPECT_TRUE(enabled(s.cap));
        EXPECT_EQ(get_int(s.query), s.second);

        // A fresh renderer's cache starts at off: switching off calls nothing.
        Renderer_opengl fresh;
        (fresh.*s.set)(-1);
        // The new renderer does not look at what OpenGL has. Its cache says off while the switch
        // is on, so the request counts as a repeat and the switch stays on.
        EXPECT_TRUE(enabled(s.cap));
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, blending_calls_opengl_only_on_a_change)
{
    const int one = Renderer::BLEND_ONE;
    const int add = Renderer::BLEND_ADD;
    renderer->set_blend(one, one, add);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);

    // Factors and switch are both changed behind the cache, so a repeat that sent either of them
    // would show.
    glBlendFunc(GL_ZERO, GL_ZERO);
    glDisable(GL_BLEND);
    renderer->set_blend(one, one, add);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ZERO);

    // Another pair on the same switch: the factors only.
    glEnable(GL_BLEND);
    // The cache already holds blending as on, so only the factors are sent. That is why the test
    // itself has to enable GL_BLEND again just before.
    renderer->set_blend(Renderer::BLEND_SRC_ALPHA, Renderer::BLEND_ONE_MINUS_SRC_ALPHA, add);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    // Either factor alone is a change that reaches OpenGL.
    struct Pair {
        int source, destination;
    };
    // Each pair differs from the one before in a single factor. Coming from source alpha and one
    // minus source alpha, the first changes the destination, the second the source and the third
    // the destination again. A cache that compared only one of them would miss a step.
    const Pair pairs[] = {
        {Renderer::BLEND_SRC_ALPHA, Renderer::BLEND_ONE},
        {Renderer::BLEND_DST_COLOR, Renderer::BLEND_ONE},
        {Renderer::BLEND_DST_COLOR, Renderer::BLEND_ZERO},
    };
    for (const Pair& p : pairs) {
        renderer->set_blend(p.source, p.destination, add);
        EXPECT_EQ(get_int(GL_BLEND_SRC), p.source) << p.source << ", " << p.destination;
        EXPECT_EQ(get_int(GL_BLEND_DST), p.destination) << p.source << ", " << p.destination;
    }
    renderer->set_blend(Renderer::BLEND_SRC_ALPHA, Renderer::BLEND_ONE_MINUS_SRC_ALPHA, add);

    renderer->set_blend(-1, -1, add);
    EXPECT_FALSE(enabled(GL_BLEND));
    // Switching off leaves the cached destination at its last factor, so this field alone does not
    // tell whether blending is on.
    EXPECT_EQ(renderer->current_blend_dst, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    renderer->set_blend(-1, -1, add);
    EXPECT_TRUE(enabled(GL_BLEND));

    // After off, the same pair as before is set again in full.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ZERO);
    renderer->set_blend(Renderer::BLEND_SRC_ALPHA, Renderer::BLEND_ONE_MINUS_SRC_ALPHA, add);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    Renderer_opengl fresh;
    fresh.set_blend(-1, -1, add);
    EXPECT_TRUE(enabled(GL_BLEND));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Values that are no face, function or factor go to OpenGL as they are, and
// OpenGL reports them as its own error; the renderer writes nothing.
TEST_F(Renderer_opengl_window, requests_outside_the_constants_go_to_opengl_unchecked)
{
    Log_capture log;
    struct Case {
        const char* name;
        void (*request)(Renderer&);
        GLenum error;
    };
    // The rows run in this order on one renderer, and the checks after the loop depend on it: the
    // blend factors found there are those of the last row.
    const Case cases[] = {
        {"depth function", [](Renderer& r) { r.set_depth_test(12345); }, GL_INVALID_ENUM},
        {"cull face", [](Renderer& r) { r.set_cull_face(Renderer::DEPTH_LESS); }, GL_INVALID_ENUM},
        {"blend factor", [](Renderer& r) { r.set_blend(Renderer::BLEND_ONE, 7, Renderer::BLEND_ADD); },
         GL_INVALID_ENUM},
        // The equation is not passed on: the factors are set, the add
        // equation stays, and nothing is wrong.
        {"blend equation",
         [](Renderer& r) { r.set_blend(Renderer::BLEND_ZERO, Renderer::BLEND_SRC_COLOR, Renderer::BLEND_MAX); },
         GL_NO_ERROR},
    };
    for (const Case& c : cases) {
        c.request(*renderer);
        // Reads the first error the request raised; the loop below removes the rest, so that it is
        // not charged to the next case.
        EXPECT_EQ(glGetError(), c.error) << c.name;
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    EXPECT_EQ(log.text(), "");
    // The caches hold the requests; OpenGL kept what it had.
    EXPECT_EQ(renderer->current_depth_func, 12345);
    // OpenGL ignores a call that raises an error, so the function and the face set by init() are
    // still there.
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(renderer->current_cull_face, Renderer::DEPTH_LESS);
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    // From the last case. The factor 7 in the case before it was rejected, and the valid pair that
    // followed went through.
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ZERO);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_SRC_COLOR);
    EXPECT_EQ(get_int(GL_BLEND_EQUATION), GL_FUNC_ADD);
}

TEST_F(Renderer_opengl_window, shader_program_is_cached_and_null_is_program_0)
{
    GLhandleARB program = make_program();
    ASSERT_NE(program, 0u);
    Shader shader;
    shader.program = int(program);
    Shader without_program;

    renderer->set_shader(&shader);
    EXPECT_EQ(GLhandleARB(get_int(GL_CURRENT_PROGRAM)), program);
    // Drops the program behind the cache, so that a repeat which did reach OpenGL would bring it
    // back.
    gl_ext::glUseProgramObjectARB(0);
    renderer->set_shader(&shader);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0) << "a repeat reached OpenGL";

    gl_ext::glUseProgramObjectARB(program);
    renderer->set_shader(nullptr);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    gl_ext::glUseProgramObjectARB(program);
    // Null has just left the cache at program 0, and this shader has no program either, so the
    // request is a repeat. The program made current behind the cache has to survive it.
    renderer->set_shader(&without_program);
    EXPECT_EQ(GLhandleARB(get_int(GL_CURRENT_PROGRAM)), program) << "program 0 differs from null";

    // reset_state selects no program, among the rest.
    renderer->set_shader(&shader);
    // Blending and depth function are moved away from what init() left, so each check after
    // reset_state() has a change to find.
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_depth_test(Renderer::DEPTH_ALWAYS);
    renderer->reset_state();
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, camera_view_and_orientation_go_to_the_modelview_matrix)
{
    auto modelview = [] {
        GLfloat m[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        return std::vector<float>(m, m + 16);
    };
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Camera camera;
    // Sixteen different values, so that a transposed matrix or a swapped element would show. The
    // matrix is expected in OpenGL exactly as it is stored.
    for (int i = 0; i < 16; ++i)
        camera.view_matrix.m[i] = float(i + 1);
    renderer->set_camera(&camera);
    EXPECT_EQ(renderer->camera, &camera);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(modelview(), std::vector<float>(camera.view_matrix.m, camera.view_matrix.m + 16));

    renderer->set_camera(nullptr);
    EXPECT_EQ(renderer->camera, nullptr);
    EXPECT_EQ(modelview(), identity);

    Controller controller;
    for (int i = 0; i < 9; ++i)
        controller.orientation.m[i] = float(i + 1);
    camera.controller = &controller;
    glMatrixMode(GL_PROJECTION);
    renderer->set_camera_orientation(&camera);
    EXPECT_EQ(renderer->camera, &camera);
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    // The nine values fill the upper left 3 x 3 part, three to a column, each column closed with
    // 0. The last column is 0, 0, 0, 1, so the camera's position plays no part, and neither do the
    // 1 to 16 still in view_matrix.
    EXPECT_EQ(modelview(), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}));

    camera.controller = nullptr;
    renderer->set_camera_orientation(&camera);
    // Without a controller the result is the identity, not the view matrix.
    EXPECT_EQ(modelview(), identity);
    renderer->set_camera_orientation(nullptr);
    EXPECT_EQ(renderer->camera, nullptr);
    EXPECT_EQ(modelview(), identity);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, clear_and_scissored_clear)
{
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer->set_color({1, 1, 1});
    fill_rect(0, 0, WIDTH, HEIGHT);
    // The black pixels checked below mean something only if the window was white first, so the
    // test stops here otherwise.
    ASSERT_TRUE(near(read_pixel(40, 30), white)) << read_pixel(40, 30);

    // The last two arguments are a size, not a corner: the rectangle covers pixels 10 to 29 both
    // ways. Pixel 29 is therefore cleared and pixel 30 is not.
    renderer->set_clip_rect(10, 10, 20, 20);
    renderer->clear(Renderer::COLOR_BUFFER);
    EXPECT_TRUE(near(read_pixel(15, 15), black)) << read_pixel(15, 15);
    EXPECT_TRUE(near(read_pixel(29, 29), black)) << read_pixel(29, 29);
    EXPECT_TRUE(near(read_pixel(30, 30), white)) << read_pixel(30, 30);
    EXPECT_TRUE(near(read_pixel(5, 5), white)) << read_pixel(5, 5);

    // Clearing obeys the scissor rectangle, so it has to cover the window again before a clear can
    // reach every pixel.
    renderer->set_scissor(0, 0, WIDTH, HEIGHT);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    EXPECT_TRUE(near(read_pixel(30, 30), black)) << read_pixel(30, 30);
    EXPECT_TRUE(near(read_pixel(79, 59), black)) << read_pixel(79, 59);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, additive_blending_adds_overlapping_quads)
{
    // A quarter of 255 is 63.75 and a half 127.5, stored as about 64 and 128. Where two quads
    // overlap, red doubles to about 128 and green reaches the limit of 255.
    const Rgb single{64, 128, 0}, sum{128, 255, 0};
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_color({0.25f, 0.5f, 0});
    // The two quads cover columns 0 to 49 and 30 to 79, so they overlap from 30 to 49. The pixels
    // read at 10, 40 and 70 lie in the first only, in both, and in the second only.
    fill_rect(0, 0, 50, HEIGHT);
    fill_rect(30, 0, WIDTH, HEIGHT);
    EXPECT_TRUE(near(read_pixel(10, 30), single)) << read_pixel(10, 30);
    EXPECT_TRUE(near(read_pixel(40, 30), sum)) << read_pixel(40, 30);
    EXPECT_TRUE(near(read_pixel(70, 30), single)) << read_pixel(70, 30);

    // Blending off: a quad replaces what is there.
    renderer->set_blend(-1, -1, Renderer::BLEND_ADD);
    fill_rect(0, 0, WIDTH, HEIGHT);
    EXPECT_TRUE(near(read_pixel(40, 30), single)) << read_pixel(40, 30);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, debug_lines_green_in_3d_red_in_2d_and_gone_afterwards)
{
    const Rgb black{0, 0, 0}, green{0, 255, 0}, red{255, 0, 0};
    GLfloat projection_before[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_before);
    // Without a camera the modelview matrix is the identity, so the 3D line below is given
    // directly in eye coordinates.
    renderer->set_camera(nullptr);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);

    // A horizontal line at z = -1 through the centre of pixel row 30: the
    // view is 2 tan(22.5 degrees) high there.
    float y = float((0.5 / (HEIGHT / 2)) * std::tan(22.5 * M_PI / 180.0));
    // Half the view is 0.4142 * 80 / 60 = 0.55 wide there, so a line from -1 to 1 crosses the
    // whole window.
    renderer->add_line({-1, y, -1}, {1, y, -1});
    renderer->add_line_2d({0, 10.5f}, {WIDTH, 10.5f});
    // Neither the depth buffer nor a small scissor rectangle hides them.
    glClearDepth(0);
    // Fills the depth buffer with 0, the nearest value. A line drawn with the depth test on would
    // fail against it everywhere.
    renderer->clear(Renderer::DEPTH_BUFFER);
    glClearDepth(1);
    // Leaves one pixel in the corner, so the lines show at column 40 only if drawing them widens
    // the scissor rectangle.
    renderer->set_clip_rect(0, 0, 1, 1);

    renderer->draw_lines_if_any();
    EXPECT_TRUE(renderer->lines.empty());
    EXPECT_TRUE(renderer->lines_2d.empty());
    EXPECT_TRUE(near(read_pixel(40, 30), green)) << read_pixel(40, 30);
    EXPECT_TRUE(near(read_pixel(40, 10), red)) << read_pixel(40, 10);
    EXPECT_TRUE(near(read_pixel(40, 20), black)) << read_pixel(40, 20);
    // Afterwards: depth test off, scissor the window, the projection back.
    EXPECT_FALSE(enabled(GL_DEPTH_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, WIDTH, HEIGHT}));
    EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_MODELVIEW);
    GLfloat projection_after[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection_after);
    // Compared without tolerance: the projection has to come back exactly as it was before the 2D
    // lines were drawn.
    EXPECT_EQ(std::vector<float>(projection_after, projection_after + 16),
              std::vector<float>(projection_before, projection_before + 16));

    // The next frame queued nothing: nothing is drawn.
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    // Both queues were emptied by the first call, so the rows that were green and red stay black.
    renderer->draw_lines_if_any();
    EXPECT_TRUE(near(read_pixel(40, 30), black)) << read_pixel(40, 30);
    EXPECT_TRUE(near(read_pixel(40, 10), black)) << read_pixel(40, 10);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
