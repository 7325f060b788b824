// Whole frames of the plain scene: the kernel starts a real window, renderer
// and scene from a configuration, the scene renders one frame through the
// default render, and the pixels are read back before the buffer swap.

#include "scene/scene.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/kernel.h"
#include "platform/base.h"
#include "render/renderer.h"
#include "scene/camera.h"
#include "scene/primitive.h"
#include "tests/test_support.h"

namespace {

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

// Every fragment is the material's colour 0 times the light's colour.
const char* const flat_glsl = R"(
[Vertex shader]
void main()
{
    gl_Position = ftransform();
}
[Fragment shader]
uniform vec4 light_color;
uniform vec3 paint;
void main()
{
    gl_FragColor = vec4(paint * light_color.rgb, 1.0);
}
)";

const char* const flat_shader = R"(
    shader create shader flat {
        file_glsl flat.glsl
        light_constant LIGHT_COLOR light_color
        material_constant MATERIAL_VECTOR3F paint 0
    }
)";

// A camera at `position` looking at `view`, +y up on the screen.
std::string camera(const std::string& name, const std::string& position, const std::string& view,
                   bool use = true)
{
    return "    camera create camera " + name + " {\n        position " + position + "\n        view " + view +
           "\n        up 0 1 0\n        use_camera " + (use ? "true" : "false") + "\n    }\n";
}

std::string plane(const std::string& name, const std::string& normal, const std::string& distance,
                  const std::string& color)
{
    return "    primitive create plane " + name + " {\n        normal " + normal + "\n        distance " +
           distance + "\n        material create material {\n            color " + color +
           "\n        }\n    }\n";
}

std::string light(const std::string& name, const std::string& color)
{
    return "    light create point " + name + " {\n        position 0 0 3\n        intensity 10\n"
           "        material create material {\n            color " +
           color + "\n        }\n    }\n";
}

std::string configuration(const std::string& scene, const std::string& shader = flat_shader)
{
    return "base create sdl {\n    window_width " + std::to_string(WIDTH) + "\n    window_height " +
           std::to_string(HEIGHT) +
           "\n    window_caption scene_window_test\n}\n"
           "renderer create opengl\n"
           "scene create scene {\n" +
           scene + shader + "}\n";
}

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The colour of 0..1 components as the framebuffer stores it.
Rgb bytes(float r, float g, float b)
{
    return {int(r * 255 + 0.5f), int(g * 255 + 0.5f), int(b * 255 + 0.5f)};
}

struct Scene_window : testing::Test {
    Log_capture log;
    Kernel kernel;
    std::vector<unsigned char> pixels;
    // The window's size, as the frame was read.
    int width = 0;
    int height = 0;

    void TearDown() override { kernel.release(); }

    // Starts the kernel on `text` and renders one frame, as the main loop
    // does up to the swap; false when either fails.
    bool frame(const std::string& text)
    {
        write_file("flat.glsl", flat_glsl);
        write_file("scene.txt", text);
        if (!kernel.init("scene.txt")) {
            ADD_FAILURE() << log.text();
            return false;
        }
        render();
        return !HasFailure();
    }
    void render()
    {
        kernel.scene->update();
        kernel.scene->render();
        glFinish();
        width = Base::instance->width;
        height = Base::instance->height;
        pixels.assign(std::size_t(width) * std::size_t(height) * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // y counts from the bottom row, as OpenGL reads them.
    Rgb at(int x, int y) const
    {
        const unsigned char* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
    bool lit(int x, int y) const
    {
        Rgb c = at(x, y);
        return c.r + c.g + c.b > 0;
    }
    // Every pixel within one step of `expected`.
    void expect_everywhere(const Rgb& expected) const
    {
        EXPECT_EQ(width, WIDTH);
        EXPECT_EQ(height, HEIGHT);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Rgb c = at(x, y);
                if (std::abs(c.r - expected.r) > 1 || std::abs(c.g - expected.g) > 1 ||
                    std::abs(c.b - expected.b) > 1) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << c << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
};

// A floor filling the view of a camera above it.
const std::string floor_view =
    camera("above", "0 0 5", "0 0 0") + plane("floor", "0 0 -1", "0", "1 1 1");

}  // namespace

TEST_F(Scene_window, lights_add_up_on_a_lit_plane)
{
    struct Case {
        const char* name;
        std::string lights;
        Rgb expected;
    };
    const Case cases[] = {
        {"no light", "", {0, 0, 0}},
        {"one light", light("lamp", "0.25 0.5 0.75"), bytes(0.25f, 0.5f, 0.75f)},
        {"two lights", light("red", "0.25 0.5 0") + light("blue", "0.5 0 0.25"), bytes(0.75f, 0.5f, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(frame(configuration(floor_view + c.lights)));
        expect_everywhere(c.expected);
        kernel.release();
    }
}

TEST_F(Scene_window, material_colour_times_light_colour)
{
    ASSERT_TRUE(frame(configuration(camera("above", "0 0 5", "0 0 0") + plane("floor", "0 0 -1", "0", "0.5 1 0.25") +
                        light("lamp", "1 0.5 1"))));
    expect_everywhere(bytes(0.5f, 0.5f, 0.25f));
}

TEST_F(Scene_window, back_faces_are_culled)
{
    // The near plane turns its back to the camera: the far one shows
    // through it.
    ASSERT_TRUE(frame(configuration(camera("above", "0 0 5", "0 0 0") + plane("near", "0 0 1", "0", "1 0 0") +
                        plane("far", "0 0 -1", "1", "0 1 0") + light("lamp", "1 1 1"))));
    expect_everywhere({0, 255, 0});
}

TEST_F(Scene_window, the_last_camera_with_use_camera_is_current)
{
    // A red floor below the cameras, a green ceiling above them.
    const std::string room = plane("floor", "0 0 -1", "0", "1 0 0") + plane("ceiling", "0 0 1", "10", "0 1 0") +
                             light("lamp", "1 1 1");
    ASSERT_TRUE(frame(configuration(camera("down", "0 0 5", "0 0 0") + camera("up", "0 0 5", "0 0 10") +
                        camera("down_unused", "0 0 5", "0 0 0", false) + room)));
    EXPECT_EQ(Renderer::instance->camera, get_factory<Camera>().get("up"));
    expect_everywhere({0, 255, 0});
}

TEST_F(Scene_window, quad_pixels_match_its_screen_rectangle)
{
    // A quad of 2.5 x 1.5 at z = 0, counter-clockwise seen from above.
    write_file("quad.txt", "format vertex 3 0 0\n"
                           "num_vertices 4\nnum_indices 6\nvertex_elements 3\n"
                           "vertices\n-1 -0.5 0\n1.5 -0.5 0\n1.5 1 0\n-1 1 0\n"
                           "indices\n0 1 2 0 2 3\n");
    ASSERT_TRUE(frame(configuration(camera("above", "0.3 0.2 6", "0.3 0.2 0") +
                        "    primitive create mesh quad {\n"
                        "        material create material {\n            color 1 1 1\n        }\n"
                        "        batch create batch {\n            file_mesh quad.txt\n        }\n    }\n" +
                        light("lamp", "1 1 1"))));

    int lit_min_x = width, lit_max_x = -1, lit_min_y = height, lit_max_y = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!lit(x, y))
                continue;
            lit_min_x = std::min(lit_min_x, x);
            lit_max_x = std::max(lit_max_x, x);
            lit_min_y = std::min(lit_min_y, y);
            lit_max_y = std::max(lit_max_y, y);
        }
    }
    Primitive* quad = get_factory<Primitive>().get("quad");
    ASSERT_NE(quad, nullptr);
    ASSERT_NE(quad->bounding_box, nullptr);
    int min_x = -1, max_x = -1, min_y = -1, max_y = -1;
    ASSERT_TRUE(Renderer::instance->camera->get_screen_rect(*quad->bounding_box, min_x, max_x, min_y, max_y));
    // The quad lies inside the window, away from its edges.
    EXPECT_GT(lit_min_x, 5);
    EXPECT_LT(lit_max_x, WIDTH - 5);
    EXPECT_GT(lit_min_y, 5);
    EXPECT_LT(lit_max_y, HEIGHT - 5);
    // The rectangle truncates the projected corners; a pixel is drawn when
    // its centre is covered.
    EXPECT_NEAR(lit_min_x, min_x, 1);
    EXPECT_NEAR(lit_max_x, max_x, 1);
    EXPECT_NEAR(lit_min_y, min_y, 1);
    EXPECT_NEAR(lit_max_y, max_y, 1);
}

TEST_F(Scene_window, without_a_shader_only_the_depth_pass_is_drawn)
{
    ASSERT_TRUE(frame(configuration(floor_view + light("lamp", "1 1 1"), "")));
    expect_everywhere({0, 0, 0});
    render();
    const std::string warning = "(!) No shader for the light passes in Renderer_opengl::render()\n";
    const std::string text = log.text();
    const std::size_t first = text.find(warning);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << "reported more than once";
}

TEST_F(Scene_window, a_window_as_wide_as_the_display_sizes_the_default_camera)
{
    // A width of 0 asks SDL for the display's width. The renderer's default
    // camera, made before the window, must take the window's real size, as
    // the cameras of the scene do.
    std::string text = configuration(floor_view + light("lamp", "1 1 1"));
    const std::string asked = "window_width " + std::to_string(WIDTH) + "\n";
    ASSERT_NE(text.find(asked), std::string::npos);
    text.replace(text.find(asked), asked.size(), "window_width 0\n");
    ASSERT_TRUE(frame(text));
    EXPECT_GT(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
    for (const Camera* camera : {Renderer::instance->default_camera, Renderer::instance->camera}) {
        EXPECT_EQ(camera->screen_width, float(width));
        EXPECT_EQ(camera->screen_height, float(height));
    }
    EXPECT_EQ(log.text().find("(!)"), std::string::npos) << log.text();
}

TEST_F(Scene_window, demo_frame_renders_without_complaint)
{
    // The demonstration as the program runs it: from bin/, with the data
    // beside it.
    namespace fs = std::filesystem;
    fs::create_directory("bin");
    fs::create_directory_symlink(VORLANE_BUILD_DATA_DIR, "data");
    fs::copy_file(VORLANE_SOURCE_DIR "/config/room.txt", "bin/room.txt");
    ASSERT_EQ(chdir("bin"), 0);
    log = Log_capture();
    ASSERT_TRUE(kernel.init("room.txt")) << log.text();
    render();
    const std::string text = log.text();
    EXPECT_EQ(text.find("<!>"), std::string::npos) << text;
    EXPECT_EQ(text.find("(!)"), std::string::npos) << text;
    EXPECT_NE(text.find("Kernel initialization successful"), std::string::npos) << text;

    int lit_pixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lit_pixels += lit(x, y);
    EXPECT_GT(lit_pixels, width * height / 2) << "the room is dark";
}
