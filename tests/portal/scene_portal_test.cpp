/*
 * Runs a Scene_portal through update, render and load and checks what reaches the window caption,
 * the renderer and the log. The fixture starts with empty registries, installs a recording
 * renderer as Renderer::instance and only then makes the scene. Input goes in through base, as
 * released keys, window size and frame rate, and through the camera's controller; results come
 * back from the scene's fields, the call log, the stored captions and the log text. The current
 * shader is chosen in update, so a test has to call that first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "tests/portal/recording_renderer.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

constexpr int KEY_B = 98;
constexpr int KEY_M = 109;
constexpr int KEY_N = 110;

class Caption_base : public Input_base {
public:
    // Stored as a std::string copy, so the text stays valid after the caller's buffer is gone.
    void set_caption(const char* text) override { captions.push_back(text); }
    std::vector<std::string> captions;
};

class Counting_controller : public Controller {
public:
    void update() override { ++updates; }
    int updates = 0;
};

struct Scene_portal_fixture : testing::Test {
    Log_capture log;
    Caption_base base;
    Call_log calls;
    std::unique_ptr<Recording_renderer> renderer;
    std::unique_ptr<Scene_portal> scene;
    Camera* camera = nullptr;

    Scene_portal_fixture()
    {
        clear_portal_registries();
        renderer = std::make_unique<Recording_renderer>(calls);
        Renderer::instance = renderer.get();
        camera = renderer->camera;
        scene.reset(static_cast<Scene_portal*>(get_factory<Scene>().create_class("scene_portal")));
    }
    ~Scene_portal_fixture() override
    {
        // The scene goes while the renderer is still installed, and the instance is cleared before
        // the renderer it points to is destroyed.
        scene.reset();
        Renderer::instance = nullptr;
        renderer.reset();
        clear_portal_registries();
    }

    void release(std::initializer_list<int> keys)
    {
        // Flags from the last poll are wiped first, so release({}) is an update with no key
        // released.
        for (unsigned char& hit : base.key_hit)
            hit = 0;
        for (int key : keys)
            base.key_hit[key] = 1;
        scene->update();
    }

    void add_shader(const std::string& name) { get_factory<Shader>().create("shader", name); }

    // Searches by pointer and gives "none" when no registered shader is the current one.
    std::string current_shader_name() const
    {
        for (const auto& entry : get_factory<Shader>().objects)
            if (entry.second == scene->current_shader)
                return entry.first;
        return "none";
    }

    // Areas 0 to 3; x < 0 is area 0, x > 10 area 3, between them no area.
    void add_map()
    {
        for (int i = 0; i < 4; ++i) {
            auto area = std::make_unique<Portal_area>();
            area->owner = scene.get();
            area->index = i;
            scene->areas.push_back(std::move(area));
        }
        // A positive child is a node index, a negative one is area -1 - child, and 0 is no area.
        // For x = 15 node 0 leads to its front, node 1, where 15 - 10 > 0 gives -4, area 3; for x
        // = 5 node 1 gives its back, 0.
        scene->nodes = {{{1, 0, 0, 0}, 1, -1}, {{1, 0, 0, -10}, -4, 0}};
    }

    void place_camera(const Vector3f& position)
    {
        // Carries the controller's position over to the camera, so a test can render without
        // calling scene->update().
        camera->controller->position = position;
        camera->update();
    }
};

TEST_F(Scene_portal_fixture, the_registry_makes_a_portal_scene_with_its_defaults)
{
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->areas.empty());
    EXPECT_TRUE(scene->portals.empty());
    EXPECT_TRUE(scene->nodes.empty());
    EXPECT_EQ(scene->current_shader, nullptr);
    EXPECT_EQ(scene->shader_index, 0);
    EXPECT_TRUE(scene->use_portals);
    EXPECT_FALSE(scene->show_light_rects);
    EXPECT_FALSE(scene->show_light_boxes);
}

TEST_F(Scene_portal_fixture, released_keys_toggle_the_debug_overlays)
{
    struct Step {
        std::vector<int> keys;
        bool boxes, rects;
    };
    // The steps share one scene, so each expectation builds on the step before. The last one
    // starts at boxes on, rects off; b and n flip both and m leaves them alone.
    const Step steps[] = {
        {{}, false, false},
        {{KEY_B}, true, false},
        {{KEY_N}, true, true},
        {{KEY_B}, false, true},
        // Both in one poll act in one update.
        {{KEY_B, KEY_N}, true, false},
        {{}, true, false},
        {{KEY_B, KEY_N, KEY_M}, false, true},
    };
    for (const Step& step : steps) {
        for (unsigned char& hit : base.key_hit)
            hit = 0;
        for (int key : step.keys)
            base.key_hit[key] = 1;
        EXPECT_TRUE(scene->update());
        EXPECT_EQ(scene->show_light_boxes, step.boxes);
        EXPECT_EQ(scene->show_light_rects, step.rects);
    }
}

TEST_F(Scene_portal_fixture, m_cycles_the_shaders_in_name_order_and_wraps)
{
    struct Case {
        std::vector<std::string> registered;
        std::vector<std::string> after_each_m;  // the first entry before any m
    };
    // Order is by character code, not alphabet or number: 'B' (66) comes before 'b' (98), and
    // "shader_10" before "shader_2" because '1' is less than '2'. With a, b and c the index runs
    // 0, 1, 2, 0, 1.
    const Case cases[] = {
        {{"c", "a", "b"}, {"a", "b", "c", "a", "b"}},
        {{"bump", "Bump"}, {"Bump", "bump", "Bump"}},
        {{"shader_2", "shader_10"}, {"shader_10", "shader_2", "shader_10"}},
        {{"only"}, {"only", "only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered[0]);
        // The scene outlives the cases, so the registry and the index both start afresh;
        // release({}) then picks the first shader of the new set before its name is read.
        get_factory<Shader>().destroy_objects();
        scene->shader_index = 0;
        for (const std::string& name : c.registered)
            add_shader(name);
        release({});
        EXPECT_EQ(current_shader_name(), c.after_each_m[0]);
        for (std::size_t i = 1; i < c.after_each_m.size(); ++i) {
            release({KEY_M});
            EXPECT_EQ(current_shader_name(), c.after_each_m[i]);
        }
        // Held or not, no release means no change.
        release({});
        EXPECT_EQ(current_shader_name(), c.after_each_m.back());
    }
}

TEST_F(Scene_portal_fixture, without_shaders_m_does_nothing)
{
    // With nothing to cycle through, the index stays 0 and the two presses are not saved up: one m
    // after adding a and b gives b, index 1.
    release({KEY_M});
    release({KEY_M});
    EXPECT_EQ(scene->shader_index, 0);
    EXPECT_EQ(scene->current_shader, nullptr);

    // A registry that shrank below the index starts over at its first.
    add_shader("a");
    add_shader("b");
    release({KEY_M});
    EXPECT_EQ(current_shader_name(), "b");
    // The index is still 1 when z becomes the only shader, so the next update falls back to index
    // 0.
    get_factory<Shader>().destroy_objects();
    add_shader("z");
    release({});
    EXPECT_EQ(current_shader_name(), "z");
}

TEST_F(Scene_portal_fixture, update_moves_the_camera_and_nothing_else)
{
    Counting_controller moving;
    Primitive_point object, light;
    object.controller = &moving;
    light.controller = &moving;
    scene->primitives.push_back(&object);
    scene->lights.push_back(&light);
    // Only the controller is moved; carrying it into the view is left to scene->update(). A camera
    // at z = 5 shifts the world by -5, held in m[14].
    camera->controller->position = {0, 0, 5};
    scene->update();
    EXPECT_EQ(moving.updates, 0);
    // The camera's view follows its controller.
    EXPECT_EQ(camera->view_matrix.m[14], -5);
}

TEST_F(Scene_portal_fixture, the_caption_names_the_sector_and_the_frame_rate)
{
    add_map();
    struct Case {
        Vector3f position;
        float fps;
        const char* caption;
    };
    // The frame rate prints with up to six significant digits, so 1234567 becomes 1.23457e+06 and
    // 57 has no decimals. Sector -1 means the camera is in no area.
    const Case cases[] = {
        {{15, 0, 0}, 57, "Vorlane, sector: 3, fps: 57 m cycles shaders, b, n toggles debug info)"},
        {{5, 0, 0}, 57, "Vorlane, sector: -1, fps: 57 m cycles shaders, b, n toggles debug info)"},
        {{-5, 0, 0}, 0, "Vorlane, sector: 0, fps: 0 m cycles shaders, b, n toggles debug info)"},
        {{-5, 0, 0}, 61.25f, "Vorlane, sector: 0, fps: 61.25 m cycles shaders, b, n toggles debug info)"},
        {{-5, 0, 0}, 1234567, "Vorlane, sector: 0, fps: 1.23457e+06 m cycles shaders, b, n toggles debug info)"},
    };
    for (const Case& c : cases) {
        place_camera(c.position);
        base.fps = c.fps;
        // Emptied per case, so the comparison also proves that one render writes exactly one
        // caption.
        base.captions.clear();
        scene->render();
        EXPECT_EQ(base.captions, std::vector<std::string>{c.caption});
    }
    // Written again every frame, also when nothing in it changed.
    scene->render();
    scene->render();
    EXPECT_EQ(base.captions.size(), 3u);
}

TEST_F(Scene_portal_fixture, a_frame_draws_the_camera_area_or_falls_back_to_the_plain_render)
{
    add_map();
    add_shader("s");
    scene->update();
    Primitive_point object, light;
    scene->primitives.push_back(&object);
    scene->lights = {&light, &light};
    base.width = 640;
    base.height = 480;
    struct Case {
        const char* what;
        Vector3f position;
        bool use_portals;
        Call_log expected;
    };
    // Both paths begin with camera, clip and clear. The areas of add_map() hold no surfaces, so
    // the portal path shows its state setup and no depth or draw lines.
    const Call_log portal_render{"camera", "clip 0 0 640 480", "clear", "clip 0 0 640 480", "color", "reset",
                                 "blend 0 0 0", "shader"};
    const Call_log plain_render{"camera", "clip 0 0 640 480", "clear", "plain 1 2"};
    const Case cases[] = {
        {"in an area", {15, 0, 0}, true, portal_render},
        {"outside every area", {5, 0, 0}, true, plain_render},
        {"portals off", {15, 0, 0}, false, plain_render},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place_camera(c.position);
        scene->use_portals = c.use_portals;
        // Gives each case a frame number of its own, as portal results are kept per frame.
        ++renderer->frame_count;
        calls.clear();
        scene->render();
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(Scene_portal_fixture, without_a_map_every_frame_is_plain)
{
    File_input_text block;
    parse_block(block, "use_portals true\n");
    scene->load(block);
    place_camera({1, 2, 3});
    scene->render();
    EXPECT_EQ(calls, (Call_log{"camera", "clip 0 0 800 600", "clear", "plain 0 0"}));
    EXPECT_EQ(base.captions.back(), "Vorlane, sector: -1, fps: 0 m cycles shaders, b, n toggles debug info)");
}

TEST_F(Scene_portal_fixture, load_reads_the_scripts_then_the_map_then_the_entities)
{
    // The entity map's light lies in the map's only area: it is filed
    // there only when the map is read first, although its key comes first.
    write_file("room.proc",
               "model { \"_area0\" 0 }\n"
               "nodes { 1 ( 0 0 1 0 ) -1 0 }\n");
    // At z = 10 the light is in front of the plane z = 0, where child -1 stands for area 0.
    write_file("room.map",
               "{ \"classname\" \"light\" \"origin\" \"0 0 10\" \"_color\" \"1 1 1\""
               " \"light_radius\" \"5 5 5\" }\n");
    File_input_text block;
    parse_block(block,
                "file_mtr first.mtr\n"
                "file_map room.map\n"
                "use_portals false\n"
                "file_mtr\n"
                "file_proc room.proc\n"
                "file_mtr second.mtr\n"
                "file_proc ignored.proc\n");
    scene->load(block);
    EXPECT_FALSE(scene->use_portals);
    ASSERT_EQ(scene->areas.size(), 1u);
    EXPECT_EQ(scene->areas[0]->lights.size(), 1u);

    std::vector<std::string> loads;
    std::istringstream lines(log.text());
    // Keeps the lines about loading and drops their first four characters and the spaces after
    // them, leaving the bare message.
    for (std::string line; std::getline(lines, line);)
        if (line.find("Load ") != std::string::npos || line.find("file_mtr") != std::string::npos)
            loads.push_back(line.substr(line.find_first_not_of(" ", 4)));
    // There is no line for ignored.proc: a second file_proc is not read. The area line before
    // room.map shows that the area exists when the entities arrive.
    EXPECT_EQ(loads, (std::vector<std::string>{
                         "Load first.mtr in Scene_portal::load_mtr()",
                         "file_mtr without a file name in Scene_portal::load()",
                         "Load second.mtr in Scene_portal::load_mtr()",
                         "Load room.proc in Scene_portal::load_proc()",
                         "Load area (model) _area0 in Portal_area::read_from_file()",
                         "Load room.map in Scene_portal::load_map()",
                     }));
}

}  // namespace

namespace {

TEST_F(Scene_portal_fixture, areas_are_found_by_their_exact_name)
{
    // "_area1" is listed twice, at 0 and 3; the search returns the first.
    for (const char* name : {"_area1", "_area10", "monument", "_area1"}) {
        auto area = std::make_unique<Portal_area>();
        area->name = name;
        scene->areas.push_back(std::move(area));
    }
    struct Case {
        const char* name;
        int index;
    };
    // A mere prefix ("_area") or a longer name ("_area100") is no match and gives -1.
    const Case cases[] = {{"_area1", 0}, {"_area10", 1}, {"monument", 2}, {"_area", -1}, {"_area100", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(scene->find_area_by_name(c.name), c.index) << c.name;
}

}  // namespace
