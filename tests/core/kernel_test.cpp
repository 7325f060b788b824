/*
 * Starts, runs and shuts down the kernel against a window layer, renderer and scene that do no
 * real work and append a line to one shared list at each call. The configuration texts name these
 * classes, so the kernel creates them itself through the registries. The tests then compare the
 * list, and often the captured log, with the exact expected sequence, so a changed order fails as
 * surely as a missing call. The list is global and grows until cleared, so tests empty it between
 * phases to look at one phase alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/kernel.h"
#include "platform/base.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/background.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "render/renderer.h"
#include "scene/scene.h"
#include "tests/test_support.h"

namespace {

// Every call the kernel makes on the stand-ins below, in order.
std::vector<std::string> calls;

void record(const std::string& call)
{
    calls.push_back(call);
}

// Stands in for the window layer: the window it "opens" is 320 x 240
// (or "opened_width" x "opened_height") whatever was asked, and its poll
// stops the program after `frames` polls.
// Not the shared Input_base: the kernel makes this one by class name from
// the configuration and owns it, and every call it takes joins `calls`.
class Test_base : public Base {
public:
    // Recording in the destructor makes the order of deletion visible in the same list as the
    // calls.
    ~Test_base() override { record("base deleted"); }
    void load(File_input_text& block) override
    {
        record("base load");
        block.get_int("window_width", width);
        block.get_int("window_height", height);
        block.get_bool("window_fullscreen", fullscreen);
        block.get_int("frames", frames);
        block.get_int("opened_width", opened_width);
        block.get_int("opened_height", opened_height);
    }
    void screenshot() override { record("base screenshot"); }
    bool update() override
    {
        record("base update");
        // Counts the poll after comparing: with `frames` 2 the polls numbered 0 and 1 give true
        // and the third gives false, so two frames are drawn. With the default 0 the first poll
        // already ends the loop.
        return polls++ < frames;
    }
    void swap() override { record("base swap"); }
    void create_window(int w, int h, bool full, bool opengl) override
    {
        // Records the size that was asked for, before the lines below replace it. The flags print
        // as 1 or 0.
        record("base create_window " + std::to_string(w) + " " + std::to_string(h) + " " +
               std::to_string(full) + " " + std::to_string(opengl));
        // The size held afterwards differs from the one asked, so a test can tell which of the two
        // the kernel passes on: 640 x 480 is asked, yet the renderer is resized to 320 x 240.
        width = opened_width;
        height = opened_height;
        window_open = true;
    }
    int frames = 0;
    int opened_width = 320;
    int opened_height = 240;
    int polls = 0;
};

// Replaces the renderer's work by records. Its load reads no keys, so a configuration can name it
// without a block.
class Test_renderer : public Renderer {
public:
    Test_renderer()
    {
        // Clearing both buffers passes 0x4000 | 0x100 = 16384 + 256 = 16640, the number in the
        // expected "renderer clear" entries.
        COLOR_BUFFER = 0x4000;
        DEPTH_BUFFER = 0x100;
    }
    ~Test_renderer() override { record("renderer deleted"); }
    void load(File_input_text&) override { record("renderer load"); }
    void init() override { record("renderer init"); }
    void close() override { record("renderer close"); }
    void start_rendering() override { record("renderer start_rendering"); }
    void finish_rendering() override { record("renderer finish_rendering"); }
    bool wants_opengl() override
    {
        record("renderer wants_opengl");
        // This answer reaches the window layer as the last number of "base create_window", hence
        // the 0 there.
        return false;
    }
    void resize(int x, int y, int w, int h) override
    {
        record("renderer resize " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) +
               " " + std::to_string(h));
    }
    void clear(int bits) override { record("renderer clear " + std::to_string(bits)); }
};

// Overrides every step the kernel calls without running the base versions, so no section is read
// and nothing is drawn.
class Test_scene : public Scene {
public:
    ~Test_scene() override { record("scene deleted"); }
    void load(File_input_text&) override { record("scene load"); }
    void start() override { record("scene start"); }
    bool update() override
    {
        record("scene update");
        // False on purpose: the expected frames still run to the end, which shows that only the
        // window layer's poll stops the loop.
        return false;
    }
    void render() override
    {
        // The number shows when the count rises: the first render sees 0, so a frame is counted
        // after it has been drawn.
        record("scene render frame " + std::to_string(Renderer::instance->frame_count));
    }
};

// These names are what the configuration texts write after "create". Objects without a name of
// their own get the class name and a number, such as test_base_0.
Class_registration<Base, Test_base> register_base("test_base");
Class_registration<Renderer, Test_renderer> register_renderer("test_renderer");
Class_registration<Scene, Test_scene> register_scene("test_scene");

const char* const full_config =
    "base create test_base {\n"
    "    window_width 640\n"
    "    window_height 480\n"
    "    window_fullscreen true\n"
    "    frames 2\n"
    "}\n"
    "renderer create test_renderer\n"
    "scene create test_scene {\n"
    "}\n";

// A new fixture is built for each test. Emptying the list here drops what the previous test's
// kernel recorded while it was being destroyed.
struct Kernel_test : testing::Test {
    Log_capture log;
    Kernel_test() { calls.clear(); }
};

}  // namespace

TEST_F(Kernel_test, start_up_frames_and_shutdown_run_in_order)
{
    write_file("scene.txt", full_config);
    {
        // The inner block ends the kernel's life before the last comparisons, so the shutdown
        // calls are in the list by then.
        Kernel kernel;
        ASSERT_TRUE(kernel.init("scene.txt"));
        EXPECT_NE(Base::instance, nullptr);
        EXPECT_NE(Renderer::instance, nullptr);
        EXPECT_NE(kernel.scene, nullptr);
        // The window exists before the renderer's init, and the first clear and swap come before
        // the scene loads.
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "base load",
                             "renderer load",
                             "renderer wants_opengl",
                             "base create_window 640 480 1 0",
                             "renderer resize 0 0 320 240",
                             "renderer init",
                             "renderer clear 16640",
                             "base swap",
                             "scene load",
                             "scene start",
                         }));
        calls.clear();

        // The loop of the entry point.
        kernel.start();
        // The third update returns false and skips its render, so the list below has three pairs
        // of updates but two renders and swaps.
        while (kernel.update())
            kernel.render();
        kernel.stop();
        EXPECT_EQ(calls, (std::vector<std::string>{
                             "renderer start_rendering",
                             "scene update",
                             "base update",
                             "scene render frame 0",
                             "base swap",
                             "scene update",
                             "base update",
                             "scene render frame 1",
                             "base swap",
                             "scene update",
                             "base update",
                             "renderer finish_rendering",
                         }));
        // Read while the kernel lives, since release sets the instance pointer to null.
        EXPECT_EQ(Renderer::instance->frame_count, 2);
        calls.clear();
    }
    // The screenshot and the renderer's close come first, while all three objects still exist.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "base screenshot",
                         "renderer close",
                         "scene deleted",
                         "base deleted",
                         "renderer deleted",
                     }));
    // Compared after the kernel is gone, so the text also shows that the loop and the shutdown log
    // nothing here.
    EXPECT_EQ(log.text(),
              "(+) Initializate kernel from scene.txt\n"
              "(+)   Create test_base\n"
              "( )     name of test_base: test_base_0\n"
              "(-)     \n"
              "(+)   Create test_renderer\n"
              "( )     name of controller: controller_0\n"
              "( )     name of camera: camera_0\n"
              "( )     name of test_renderer: test_renderer_0\n"
              "(-)     \n"
              "(+)   Create test_scene\n"
              "( )     name of test_scene: test_scene_0\n"
              "(-)     \n"
              "(-)   Kernel initialization successful\n");
}

TEST_F(Kernel_test, top_level_sections_are_found_by_name_first_one_counts)
{
    write_file("reversed.txt",
               "scene create test_scene\n"
               "other create test_base\n"
               "renderer create test_renderer\n"
               "base create test_base first {\n"
               "}\n"
               "base create test_base second {\n"
               "}\n");
    Kernel kernel;
    ASSERT_TRUE(kernel.init("reversed.txt"));
    EXPECT_EQ(calls[0], "base load");
    EXPECT_EQ(calls[1], "renderer load");
    // Eight calls come before it: two loads, the OpenGL question, the window, resize, init, clear
    // and swap. The scene stands first in the file and is still loaded last.
    EXPECT_EQ(calls[8], "scene load");
    // One object means that neither the "other" section nor the second "base" section created
    // anything.
    EXPECT_EQ(get_factory<Base>().objects.size(), 1u);
    EXPECT_EQ(Base::instance, get_factory<Base>().get("first"));
}

TEST_F(Kernel_test, the_default_camera_takes_the_size_of_the_open_window)
{
    // A width of 0 asks for the display's; the window layer then holds the
    // size it made, which is unusable only in the second case.
    struct Case {
        const char* opened;
        float width, height;
        const char* warnings;
    };
    // The second case loses its usable height of 240 too: one bad side replaces the whole size by
    // 800 x 600.
    const Case cases[] = {
        {"opened_width 1024\n", 1024, 240, ""},
        {"opened_width 0\n", 800, 600,
         "(!)   Window size 0 x 240 is unusable, camera takes 800 x 600 in Camera::take_window_size()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        write_file("zero.txt", std::string("base create test_base {\n    window_width 0\n    window_height 240\n    ") +
                                   c.opened + "}\nrenderer create test_renderer\nscene create test_scene\n");
        Log_capture fresh;
        // Declared after the capture, so it is destroyed first and empties the registries before
        // the next case starts.
        Kernel kernel;
        ASSERT_TRUE(kernel.init("zero.txt"));
        const Camera* camera = Renderer::instance->default_camera;
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->screen_width, c.width);
        EXPECT_EQ(camera->screen_height, c.height);
        std::string warnings;
        const std::string text = fresh.text();
        // Collects the warning lines from their mark to the line end, without the indentation
        // before it. If the last line had no newline, the length would wrap to a huge count and
        // substr would stop at the end of the text.
        for (std::size_t at = text.find("(!)"); at != std::string::npos; at = text.find("(!)", at + 1))
            warnings += text.substr(at, text.find('\n', at) + 1 - at);
        EXPECT_EQ(warnings, c.warnings) << text;
    }
}

TEST_F(Kernel_test, failed_start_ups)
{
    struct Case {
        const char* config;  // null: the file does not exist
        const char* log;
        std::vector<std::string> calls;
    };
    // Each case stops at the first thing that is lacking, and the calls show how far the start
    // came. Without a scene the window is already open, at the 800 x 600 that stands when no size
    // is configured.
    const Case cases[] = {
        {nullptr,
         "(+) Initializate kernel from case.txt\n"
         "<!>   Unable to open case.txt in File_input_text::open_file() \n",
         {}},
        {"renderer create test_renderer\nscene create test_scene\n",
         "(+) Initializate kernel from case.txt\n"
         "<!>   Base is not defined!\n",
         {}},
        {"base create test_base\nscene create test_scene\n",
         "(+) Initializate kernel from case.txt\n"
         "(+)   Create test_base\n"
         "( )     name of test_base: test_base_0\n"
         "(-)     \n"
         "<!>   Renderer is not defined!\n",
         {"base load"}},
        {"base create test_base\nrenderer create test_renderer\n",
         "(+) Initializate kernel from case.txt\n"
         "(+)   Create test_base\n"
         "( )     name of test_base: test_base_0\n"
         "(-)     \n"
         "(+)   Create test_renderer\n"
         "( )     name of controller: controller_0\n"
         "( )     name of camera: camera_0\n"
         "( )     name of test_renderer: test_renderer_0\n"
         "(-)     \n"
         "<!>   Scene is not defined!\n",
         {"base load", "renderer load", "renderer wants_opengl", "base create_window 800 600 0 0",
          "renderer resize 0 0 320 240", "renderer init", "renderer clear 16640", "base swap"}},
        {"base create no_such_window\n",
         "(+) Initializate kernel from case.txt\n"
         "(+)   Create no_such_window\n"
         "<!>     Unable to create class no_such_window in Factory::create()\n",
         {}},
        {"base use window\n",
         "(+) Initializate kernel from case.txt\n"
         "<!>   No object named window for base in Kernel::init()\n",
         {}},
    };
    for (const Case& c : cases) {
        Log_capture fresh;
        // Removes the file of the previous case or an earlier run, so that the null case really
        // finds none.
        std::remove("case.txt");
        if (c.config)
            write_file("case.txt", c.config);
        // The previous case's kernel recorded its deletions at the end of the loop body, after
        // that case was checked.
        calls.clear();
        Kernel kernel;
        EXPECT_FALSE(kernel.init("case.txt"));
        EXPECT_EQ(fresh.text(), c.log);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(kernel.scene, nullptr);
    }
}

TEST_F(Kernel_test, release_empties_the_registries_and_the_instance_pointers)
{
    write_file("scene.txt", full_config);
    Kernel kernel;
    ASSERT_TRUE(kernel.init("scene.txt"));
    kernel.release();
    EXPECT_EQ(Base::instance, nullptr);
    EXPECT_EQ(Renderer::instance, nullptr);
    EXPECT_EQ(kernel.scene, nullptr);
    EXPECT_TRUE(get_factory<Base>().objects.empty());
    EXPECT_TRUE(get_factory<Renderer>().objects.empty());
    EXPECT_TRUE(get_factory<Scene>().objects.empty());
    // From here an entry could come only from the second release.
    calls.clear();
    // A second release, as the destructor runs it, finds nothing to do.
    kernel.release();
    EXPECT_TRUE(calls.empty());
}

TEST_F(Kernel_test, init_releases_what_an_earlier_start_made)
{
    write_file("scene.txt", full_config);
    Kernel kernel;
    ASSERT_TRUE(kernel.init("scene.txt"));
    calls.clear();
    ASSERT_TRUE(kernel.init("scene.txt"));
    // Guards the range below, which needs five entries to exist.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5),
              (std::vector<std::string>{"base screenshot", "renderer close", "scene deleted", "base deleted",
                                        "renderer deleted"}));
    EXPECT_EQ(get_factory<Base>().objects.size(), 1u);
    // The number starts at 0 again, so a restart gives unnamed objects the same names as before.
    EXPECT_EQ(get_factory<Base>().objects.begin()->first, "test_base_0");
}

namespace {

// An object of registry T, of class Made, that says when it is deleted.
template <class T, class Made = T>
class Recorded : public Made {
public:
    // Runs before the destructor of Made, while the label still exists.
    ~Recorded() override { record(label); }
    std::string label;
};

// Puts an object straight into a registry, without a configuration. Made is needed where T is
// abstract: Primitive has pure virtual methods, so a Primitive_point stands in for it.
template <class T, class Made = T>
void add_recorded(const char* registry, const char* name)
{
    T* object = create_instance<T, Recorded<T, Made>>();
    // The cast is valid because the line above created exactly this class. Registry "shader" and
    // name "s" give the entry "shader s".
    static_cast<Recorded<T, Made>*>(object)->label = std::string(registry) + " " + name;
    get_factory<T>().objects[name] = object;
}

}  // namespace

TEST_F(Kernel_test, release_deletes_registry_by_registry_each_in_name_order)
{
    Kernel kernel;
    // Added out of order on purpose. Names compare by character code, capitals before small
    // letters, so the deletions run B, a, b.
    for (const char* name : {"b", "a", "B"})
        add_recorded<Primitive, Primitive_point>("primitive", name);
    add_recorded<Shader>("shader", "s");
    add_recorded<Batch>("batch", "b");
    add_recorded<Controller>("controller", "c");
    add_recorded<Camera>("camera", "c");
    add_recorded<Material>("material", "m");
    add_recorded<Texture>("texture", "t");
    add_recorded<Background>("background", "b");
    // A plain image records nothing, so it is missing from the expected calls and is checked by
    // its empty registry at the end.
    get_factory<Image>().create("image");
    get_factory<Base>().objects["w"] = create_instance<Base, Test_base>();
    get_factory<Renderer>().objects["r"] = create_instance<Renderer, Test_renderer>();
    calls.clear();

    kernel.release();
    // Primitives go first, while the materials and batches they point to still exist. The kernel
    // never started this base and renderer, and the list has no screenshot or close for them.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "primitive B",
                         "primitive a",
                         "primitive b",
                         "background b",
                         "texture t",
                         "material m",
                         "camera c",
                         "controller c",
                         "base deleted",
                         "renderer deleted",
                         "batch b",
                         "shader s",
                     }));
    EXPECT_TRUE(get_factory<Image>().objects.empty());
    EXPECT_TRUE(get_factory<Primitive>().objects.empty());
    EXPECT_TRUE(get_factory<Shader>().objects.empty());
}
