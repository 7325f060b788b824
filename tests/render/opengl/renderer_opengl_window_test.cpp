#include "render/opengl/renderer_opengl.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>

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
#include "render/opengl/gl_extensions.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/test_support.h"

namespace {

constexpr int WIDTH = 80;
constexpr int HEIGHT = 60;

struct Rgb {
    int r, g, b;
};

bool near(const Rgb& a, const Rgb& b)
{
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The back buffer, before any swap.
Rgb read_pixel(int x, int y)
{
    unsigned char p[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

GLint get_int(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool enabled(GLenum cap)
{
    return glIsEnabled(cap) == GL_TRUE;
}

// The texture bound on `target` of `unit`, read back from OpenGL.
GLint binding_on_unit(int unit, GLenum binding)
{
    gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    return get_int(binding);
}

void rebind_behind(int unit, GLenum target, GLuint handle)
{
    gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    glBindTexture(target, handle);
}

// A linked program that draws white.
GLhandleARB make_program()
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

TEST(Renderer_opengl_setup, registered_as_opengl_with_the_opengl_constants)
{
    Renderer* made = get_factory<Renderer>().create_class("opengl");
    ASSERT_NE(dynamic_cast<Renderer_opengl*>(made), nullptr);
    std::unique_ptr<Renderer> owned(made);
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
    auto& creators = get_factory<Batch>().creators;
    // As static initialisation leaves it.
    creators["batch"] = &create_instance<Batch, Batch>;
    std::unique_ptr<Batch> before(get_factory<Batch>().create_class("batch"));
    Renderer_opengl renderer;
    std::unique_ptr<Batch> after(get_factory<Batch>().create_class("batch"));
    ASSERT_NE(after, nullptr);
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
        {"default_anisotropy -4\n", 0,
         "(!) Illegal default_anisotropy in Renderer_opengl::load(): -4\n"},
    };
    Renderer_opengl renderer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        Log_capture log;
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
        // A side of 0 (a minimised window) gives the aspect 1.
        {0, 0, 80, 0, 1.0},
        {0, 0, 0, 60, 1.0},
    };
    const double focal = 1.0 / std::tan(22.5 * M_PI / 180.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        glMatrixMode(GL_MODELVIEW);
        renderer->resize(c.x, c.y, c.width, c.height);
        EXPECT_EQ(get_int(GL_MATRIX_MODE), GL_PROJECTION);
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

    Log_capture log;
    renderer->resize(0, 0, -5, 60);
    EXPECT_EQ(log.text(), "(!) Illegal size in Renderer_opengl::resize(): -5 x 60\n");
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Each cached switch: a request reaches OpenGL on a change only. The state
// is changed behind the cache to show that a repeat makes no call.
TEST_F(Renderer_opengl_window, depth_test_and_cull_face_call_opengl_only_on_a_change)
{
    struct Switch {
        const char* name;
        GLenum cap;
        GLenum query;
        void (Renderer::*set)(int);
        int first, second;
        void (*set_behind)(GLenum);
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
        glEnable(s.cap);
        (r.*s.set)(-1);
        EXPECT_TRUE(enabled(s.cap)) << "a repeated off reached OpenGL";

        // Switched on again after off: enable and function both.
        glDisable(s.cap);
        s.set_behind(s.behind);
        (r.*s.set)(s.second);
        EXPECT_TRUE(enabled(s.cap));
        EXPECT_EQ(get_int(s.query), s.second);

        // A fresh renderer's cache starts at off: switching off calls nothing.
        Renderer_opengl fresh;
        (fresh.*s.set)(-1);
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

    glBlendFunc(GL_ZERO, GL_ZERO);
    glDisable(GL_BLEND);
    renderer->set_blend(one, one, add);
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ZERO);

    // Another pair on the same switch: the factors only.
    glEnable(GL_BLEND);
    renderer->set_blend(Renderer::BLEND_SRC_ALPHA, Renderer::BLEND_ONE_MINUS_SRC_ALPHA, add);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);

    renderer->set_blend(-1, -1, add);
    EXPECT_FALSE(enabled(GL_BLEND));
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

TEST_F(Renderer_opengl_window, requests_outside_the_constants_are_reported_and_ignored)
{
    Log_capture log;
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_depth_test(12345);
    renderer->set_cull_face(Renderer::DEPTH_LESS);
    renderer->set_blend(Renderer::BLEND_ONE, 7, Renderer::BLEND_ADD);
    // The factors are set; the add equation stays.
    renderer->set_blend(Renderer::BLEND_ZERO, Renderer::BLEND_SRC_COLOR, Renderer::BLEND_MAX);
    EXPECT_EQ(log.text(),
              "(!) Illegal depth function in Renderer_opengl::set_depth_test(): 12345\n"
              "(!) Illegal cull face in Renderer_opengl::set_cull_face(): 513\n"
              "(!) Illegal blend factors in Renderer_opengl::set_blend(): 1, 7\n"
              "(!) Unsupported blend equation in Renderer_opengl::set_blend(): 32776\n");
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(renderer->current_depth_func, GL_LEQUAL);
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(renderer->current_cull_face, GL_BACK);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ZERO);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_SRC_COLOR);
    EXPECT_EQ(get_int(GL_BLEND_EQUATION), GL_FUNC_ADD);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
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
    gl_ext::glUseProgramObjectARB(0);
    renderer->set_shader(&shader);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0) << "a repeat reached OpenGL";

    gl_ext::glUseProgramObjectARB(program);
    renderer->set_shader(nullptr);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    gl_ext::glUseProgramObjectARB(program);
    renderer->set_shader(&without_program);
    EXPECT_EQ(GLhandleARB(get_int(GL_CURRENT_PROGRAM)), program) << "program 0 differs from null";

    // reset_state selects no program, among the rest.
    renderer->set_shader(&shader);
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
    EXPECT_EQ(modelview(), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}));

    camera.controller = nullptr;
    renderer->set_camera_orientation(&camera);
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
    ASSERT_TRUE(near(read_pixel(40, 30), white)) << read_pixel(40, 30);

    renderer->set_clip_rect(10, 10, 20, 20);
    renderer->clear(Renderer::COLOR_BUFFER);
    EXPECT_TRUE(near(read_pixel(15, 15), black)) << read_pixel(15, 15);
    EXPECT_TRUE(near(read_pixel(29, 29), black)) << read_pixel(29, 29);
    EXPECT_TRUE(near(read_pixel(30, 30), white)) << read_pixel(30, 30);
    EXPECT_TRUE(near(read_pixel(5, 5), white)) << read_pixel(5, 5);

    renderer->set_scissor(0, 0, WIDTH, HEIGHT);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    EXPECT_TRUE(near(read_pixel(30, 30), black)) << read_pixel(30, 30);
    EXPECT_TRUE(near(read_pixel(79, 59), black)) << read_pixel(79, 59);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, additive_blending_adds_overlapping_quads)
{
    const Rgb single{64, 128, 0}, sum{128, 255, 0};
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_color({0.25f, 0.5f, 0});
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
    renderer->set_camera(nullptr);
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);

    // A horizontal line at z = -1 through the centre of pixel row 30: the
    // view is 2 tan(22.5 degrees) high there.
    float y = float((0.5 / (HEIGHT / 2)) * std::tan(22.5 * M_PI / 180.0));
    renderer->add_line({-1, y, -1}, {1, y, -1});
    renderer->add_line_2d({0, 10.5f}, {WIDTH, 10.5f});
    // Neither the depth buffer nor a small scissor rectangle hides them.
    glClearDepth(0);
    renderer->clear(Renderer::DEPTH_BUFFER);
    glClearDepth(1);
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
    EXPECT_EQ(std::vector<float>(projection_after, projection_after + 16),
              std::vector<float>(projection_before, projection_before + 16));

    // The next frame queued nothing: nothing is drawn.
    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer->draw_lines_if_any();
    EXPECT_TRUE(near(read_pixel(40, 30), black)) << read_pixel(40, 30);
    EXPECT_TRUE(near(read_pixel(40, 10), black)) << read_pixel(40, 10);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// Uploads like an OpenGL texture: a new name bound on its own target of
// whichever unit is active.
class Test_texture : public Texture {
public:
    explicit Test_texture(int texture_type = 1) { type = texture_type; }
    bool upload() override
    {
        ++uploads;
        unit_at_upload = get_int(GL_ACTIVE_TEXTURE_ARB);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(type == 3 ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D, name);
        handle = name;
        return true;
    }
    int uploads = 0;
    GLint unit_at_upload = -1;
};

}  // namespace

TEST_F(Renderer_opengl_window, texture_upload_binds_on_the_unit_being_bound)
{
    Test_texture first, second;
    renderer->bind_texture(0, &first);
    ASSERT_EQ(first.uploads, 1);
    EXPECT_EQ(first.unit_at_upload, GL_TEXTURE0_ARB);

    // Something else leaves unit 5 active; the upload for unit 2 still
    // lands on unit 2, and unit 0 keeps its texture.
    renderer->bind_texture_handle(5, int(first.handle));
    renderer->bind_texture(2, &second);
    EXPECT_EQ(second.uploads, 1);
    EXPECT_EQ(second.unit_at_upload, GL_TEXTURE2_ARB);
    EXPECT_EQ(GLuint(binding_on_unit(2, GL_TEXTURE_BINDING_2D)), second.handle);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), first.handle);
    EXPECT_EQ(renderer->bound_textures[2].handle, int(second.handle));
    EXPECT_EQ(renderer->bound_textures[2].target, GL_TEXTURE_2D);

    // Uploaded once: later binds only bind.
    renderer->bind_texture(2, &second);
    renderer->bind_texture(3, &second);
    EXPECT_EQ(second.uploads, 1);
    EXPECT_EQ(GLuint(binding_on_unit(3, GL_TEXTURE_BINDING_2D)), second.handle);

    // An upload on a unit that held another texture leaves a true entry:
    // binding the old texture there again reaches OpenGL.
    Test_texture third;
    renderer->bind_texture(0, &third);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), third.handle);
    renderer->bind_texture(0, &first);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), first.handle);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, texture_cache_binds_again_after_a_disable)
{
    Test_texture texture;
    renderer->bind_texture(1, &texture);
    const GLuint handle = texture.handle;

    rebind_behind(1, GL_TEXTURE_2D, 0);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(binding_on_unit(1, GL_TEXTURE_BINDING_2D), 0) << "a repeat reached OpenGL";

    renderer->disable_texture_unit(1);
    EXPECT_EQ(renderer->bound_textures[1].handle, -1);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_2D)), handle);

    // A null texture disables the unit, like disable_texture_unit.
    rebind_behind(1, GL_TEXTURE_2D, 0);
    renderer->bind_texture(1, nullptr);
    EXPECT_EQ(renderer->bound_textures[1].handle, -1);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_2D)), handle);

    // The same through handles and all units at once.
    renderer->bind_texture_handle(0, int(handle));
    rebind_behind(0, GL_TEXTURE_2D, 0);
    renderer->disable_texture_units();
    for (const auto& bound : renderer->bound_textures)
        EXPECT_EQ(bound.handle, -1);
    renderer->bind_texture_handle(0, int(handle));
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), handle);
    EXPECT_EQ(texture.uploads, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, cube_texture_binds_on_the_cube_target)
{
    Test_texture flat;
    Test_texture cube(3);
    renderer->bind_texture(0, &flat);
    renderer->bind_texture(0, &cube);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_CUBE_MAP_ARB)), cube.handle);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), flat.handle);
    EXPECT_EQ(renderer->bound_textures[0].target, GL_TEXTURE_CUBE_MAP_ARB);
    EXPECT_EQ(renderer->bound_textures[0].handle, int(cube.handle));

    // The entry keeps the target: the 2D texture on the same unit binds
    // again even though the cube was bound last.
    rebind_behind(0, GL_TEXTURE_2D, 0);
    renderer->bind_texture(0, &flat);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), flat.handle);

    // Disabling forgets the cube too; binding it on another unit leaves
    // unit 0 alone.
    rebind_behind(0, GL_TEXTURE_CUBE_MAP_ARB, 0);
    renderer->bind_texture(1, &cube);
    renderer->disable_texture_unit(1);
    rebind_behind(1, GL_TEXTURE_CUBE_MAP_ARB, 0);
    renderer->bind_texture(1, &cube);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_CUBE_MAP_ARB)), cube.handle);
    EXPECT_EQ(binding_on_unit(0, GL_TEXTURE_BINDING_CUBE_MAP_ARB), 0);
    EXPECT_EQ(cube.uploads, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, texture_units_outside_0_to_7_are_ignored_with_a_warning)
{
    Test_texture texture;
    renderer->bind_texture(0, &texture);
    const auto before = renderer->bound_textures;

    Log_capture log;
    renderer->bind_texture(8, &texture);
    renderer->bind_texture(-1, &texture);
    renderer->bind_texture_handle(8, int(texture.handle));
    renderer->disable_texture_unit(8);
    renderer->bind_texture(9, nullptr);
    renderer->bind_texture_handle(0, -3);
    EXPECT_EQ(log.text(),
              "(!) Illegal texture unit in Renderer_opengl::bind_texture(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::bind_texture(): -1\n"
              "(!) Illegal texture unit in Renderer_opengl::bind_texture_handle(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::disable_texture_unit(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::disable_texture_unit(): 9\n"
              "(!) Illegal texture handle in Renderer_opengl::bind_texture_handle(): -3\n");
    EXPECT_EQ(texture.uploads, 1);
    ASSERT_EQ(renderer->bound_textures.size(), before.size());
    for (size_t unit = 0; unit < before.size(); ++unit) {
        EXPECT_EQ(renderer->bound_textures[unit].handle, before[unit].handle);
        EXPECT_EQ(renderer->bound_textures[unit].target, before[unit].target);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// Every call the default render makes on the stand-ins below, in order.
std::vector<std::string> calls;

// "blended" while blending is on, "shaded" while a program is current.
std::string blend_state()
{
    return std::string(glIsEnabled(GL_BLEND) ? " blended" : " opaque") +
           (get_int(GL_CURRENT_PROGRAM) != 0 ? " shaded" : "");
}

class Recording_batch : public Batch {
public:
    explicit Recording_batch(std::string batch_name) : name(std::move(batch_name)) {}
    void draw() override { calls.push_back(name + " draw" + blend_state()); }
    void draw_positions() override { calls.push_back(name + " positions" + blend_state()); }
    std::string name;
};

class Named_material : public Material {
public:
    explicit Named_material(std::string material_name) : name(std::move(material_name)) {}
    std::string name;
};

class Named_primitive : public Primitive {
public:
    std::string name;
};

class Recording_shader : public Shader {
public:
    void apply_global_constants() override { calls.push_back("global constants"); }
    void apply_shader_constants() override { calls.push_back("shader constants"); }
    void apply_light_constants(Primitive* light) override
    {
        calls.push_back("light " + static_cast<Named_primitive*>(light)->name);
    }
    void apply_material_constants(Material* material) override
    {
        calls.push_back("material " + static_cast<Named_material*>(material)->name);
    }
};

// Objects of the scene the default render draws, with the camera that culls
// them: plane 0 keeps x >= 5, plane 5 keeps y <= 2, the others keep all.
struct Render_scene {
    Camera camera;
    std::vector<std::unique_ptr<Recording_batch>> batches;
    std::vector<std::unique_ptr<Named_material>> materials;
    std::vector<std::unique_ptr<Named_primitive>> primitives;
    std::vector<Primitive*> objects;
    std::vector<Primitive*> lights;

    Render_scene()
    {
        for (Vector4f& plane : camera.planes)
            plane = {0, 0, 0, 1};
        camera.planes[0] = {1, 0, 0, -5};
        camera.planes[5] = {0, -1, 0, 2};
        object("inside", {10, 0, 0}, true, true);
        // 4 - 5 + 1: the box touches plane 0 exactly.
        object("touching", {4, 0, 0}, true, true);
        object("outside", {3, 0, 0}, true, true);
        object("outside_last_plane", {10, 4, 0}, true, true);
        object("no_batch", {10, 0, 0}, false, true);
        object("no_material", {10, 0, 0}, true, false);
        light("red");
        light("blue");
    }
    Named_primitive* make(const std::string& name, const Vector3f& centre)
    {
        primitives.push_back(std::make_unique<Named_primitive>());
        Named_primitive* p = primitives.back().get();
        p->name = name;
        p->bounding_box.centre = centre;
        p->bounding_box.half_extent = {1, 1, 1};
        return p;
    }
    void object(const std::string& name, const Vector3f& centre, bool with_batch, bool with_material)
    {
        Named_primitive* p = make(name, centre);
        if (with_batch) {
            batches.push_back(std::make_unique<Recording_batch>(name));
            p->batch = batches.back().get();
        }
        if (with_material) {
            materials.push_back(std::make_unique<Named_material>(name));
            p->material = materials.back().get();
        }
        objects.push_back(p);
    }
    void light(const std::string& name) { lights.push_back(make(name, {0, 0, 0})); }
};

}  // namespace

TEST_F(Renderer_opengl_window, default_render_depth_pass_then_one_pass_per_light)
{
    Render_scene scene;
    Recording_shader shader;
    Recording_shader later_shader;
    get_factory<Shader>().objects["b_shader"] = &later_shader;
    get_factory<Shader>().objects["a_shader"] = &shader;
    shader.program = int(make_program());
    later_shader.program = int(make_program());
    renderer->camera = &scene.camera;
    // State left from elsewhere does not leak into the depth pass.
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_shader(&later_shader);
    calls.clear();

    renderer->render(scene.objects, scene.lights, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                         "light red",
                         "material inside",
                         "inside draw blended shaded",
                         "material touching",
                         "touching draw blended shaded",
                         "no_material draw blended shaded",
                         "light blue",
                         "material inside",
                         "inside draw blended shaded",
                         "material touching",
                         "touching draw blended shaded",
                         "no_material draw blended shaded",
                     }));
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), shader.program);
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);

    // No light: the shader and its global constants are still bound.
    calls.clear();
    renderer->render(scene.objects, {}, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                     }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, default_render_without_shader_or_camera)
{
    Render_scene scene;
    renderer->camera = &scene.camera;
    calls.clear();
    renderer->render(scene.objects, scene.lights, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                     }));
    EXPECT_FALSE(enabled(GL_BLEND));

    // Without a camera nothing is culled; objects without batch are still
    // skipped, and so are null entries.
    Recording_shader shader;
    get_factory<Shader>().objects["shader"] = &shader;
    renderer->camera = nullptr;
    scene.objects.push_back(nullptr);
    scene.lights = {scene.lights[0], nullptr};
    calls.clear();
    renderer->render(scene.objects, scene.lights, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "outside positions opaque",
                         "outside_last_plane positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                         "light red",
                         "material inside",
                         "inside draw blended",
                         "material touching",
                         "touching draw blended",
                         "material outside",
                         "outside draw blended",
                         "material outside_last_plane",
                         "outside_last_plane draw blended",
                         "no_material draw blended",
                     }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
