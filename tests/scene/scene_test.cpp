#include "scene/scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/background.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// What the test objects and the renderer did, in order.
std::vector<std::string> events;

std::string tag_of(File_input_text& block)
{
    std::string tag = "?";
    block.get_string("tag", tag);
    return tag;
}

// A primitive that counts what the scene does with it; "tag" names it in
// the events.
class Test_primitive : public Primitive {
public:
    // These tests trace no rays, so both ray methods just report 0.
    int intersect(const Ray&, float&) override { return 0; }
    int get_hit_info(const Ray&, float, Hit_record&) override { return 0; }
    void load(File_input_text& block) override
    {
        Primitive::load(block);
        tag = tag_of(block);
    }
    void start() override
    {
        ++starts;
        // Written before the base method runs, and with is_light as it stands at that moment. The
        // suffix therefore shows whether the scene had marked the light before starting it, not
        // merely that it was marked in the end.
        events.push_back("start " + tag + (is_light ? " (light)" : ""));
        Primitive::start();
    }
    void update() override
    {
        events.push_back("update " + tag);
        Primitive::update();
    }
    // Unlike start() and update(), this does not pass the call on to Primitive, so no box is
    // worked out from it. The call is counted and recorded, which is enough to check that it
    // follows the start of the same object.
    void compute_bounds() override
    {
        ++bounds;
        events.push_back("bounds " + tag);
    }

    std::string tag;
    // Both counters outlast events.clear(), so they add up over a load and a later scene.start().
    int starts = 0;
    int bounds = 0;
};

class Test_camera : public Camera {
public:
    void load(File_input_text& block) override
    {
        Camera::load(block);
        tag = tag_of(block);
    }
    void start() override
    {
        events.push_back("start " + tag);
        Camera::start();
    }
    void update() override
    {
        events.push_back("update " + tag);
        Camera::update();
    }
    std::string tag;
};

class Test_shader : public Shader {
public:
    void load(File_input_text& block) override
    {
        Shader::load(block);
        tag = tag_of(block);
    }
    void bind_constants() override
    {
        events.push_back("bind " + tag);
        Shader::bind_constants();
    }
    std::string tag;
};

// Namespace-scope objects whose constructors tie each class to the name used after "create" in the
// texts below. The template's first argument picks the factory: a light also comes from the
// Primitive one.
Class_registration<Primitive, Test_primitive> register_primitive("test_primitive");
Class_registration<Camera, Test_camera> register_camera("test_camera");
Class_registration<Shader, Test_shader> register_shader("test_shader");

// A null camera fails the cast as well, so it too is reported as "another camera".
std::string name_of(Camera* camera)
{
    auto* test_camera = dynamic_cast<Test_camera*>(camera);
    return test_camera ? test_camera->tag : "another camera";
}

// Records what the scene asks of the renderer.
class Recording_renderer : public Renderer {
public:
    Recording_renderer()
    {
        // Distinct bits, so that a combined clear can be recognised in the events: 0x4000 | 0x100
        // is 0x4100, which clear() records as the decimal 16640.
        COLOR_BUFFER = 0x4000;
        DEPTH_BUFFER = 0x100;
    }
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}
    // Records the call and still runs the base version, because the scene's update goes by the
    // camera the renderer holds.
    void set_camera(Camera* new_camera) override
    {
        events.push_back("set_camera " + name_of(new_camera));
        Renderer::set_camera(new_camera);
    }
    void clear(int bits) override { events.push_back("clear " + std::to_string(bits)); }
    // Keeps the shader in this class's own current_shader and does not call the base version. A
    // null shader, or one of another class, is recorded as "other".
    void set_shader(Shader* shader) override
    {
        auto* test_shader = dynamic_cast<Test_shader*>(shader);
        current_shader = shader;
        events.push_back("set_shader " + (test_shader ? test_shader->tag : std::string("other")));
    }
    void render(const std::vector<Primitive*>& objects, const std::vector<Primitive*>& lights,
                Background* new_background) override
    {
        events.push_back("render");
        // The lists are copied, so a test can compare them after render() has returned; the
        // background is kept as a plain pointer.
        rendered_objects = objects;
        rendered_lights = lights;
        rendered_background = new_background;
    }

    Shader* current_shader = nullptr;
    std::vector<Primitive*> rendered_objects;
    std::vector<Primitive*> rendered_lights;
    Background* rendered_background = nullptr;
};

// Looks an object up by name in the factory for T. The result is null when no object has that
// name, which the tests use to check that something was not made.
template <class T>
T* registered(const std::string& name)
{
    return get_factory<T>().get(name);
}

// Null both when the name is unknown and when the object is of another class, so one null check in
// a test covers both.
Test_primitive* primitive(const std::string& name)
{
    return dynamic_cast<Test_primitive*>(registered<Primitive>(name));
}

// The renderer is declared before the scene, so the scene is destroyed first when the fixture goes
// away.
struct Scene_test : testing::Test {
    Log_capture log;
    std::unique_ptr<Recording_renderer> renderer;
    Scene scene;

    void SetUp() override
    {
        renderer = std::make_unique<Recording_renderer>();
        Renderer::instance = renderer.get();
        events.clear();
    }
    void TearDown() override
    {
        // The scene's lists point at objects the factories own. They are emptied before those
        // objects are destroyed, so that no list is left with dangling pointers.
        scene.clear();
        get_factory<Primitive>().destroy_objects();
        get_factory<Background>().destroy_objects();
        get_factory<Texture>().destroy_objects();
        get_factory<Material>().destroy_objects();
        get_factory<Image>().destroy_objects();
        get_factory<Camera>().destroy_objects();
        get_factory<Controller>().destroy_objects();
        get_factory<Batch>().destroy_objects();
        get_factory<Shader>().destroy_objects();
        // Cleared before the renderer is deleted, so the global pointer does not outlive what it
        // points to.
        Renderer::instance = nullptr;
        renderer.reset();
        // Tests leave other values behind, such as 3 or 7 from a log_level section, and the logger
        // is shared with the tests that follow.
        logger.threshold = 10;
    }

    void load(const std::string& text, int threshold = 10)
    {
        File_input_text block;
        parse_block(block, text);
        // What the renderer's constructor made is not part of the load.
        log = Log_capture();
        // Set again for each load, since a log_level in an earlier text stays in force. In the log
        // level test the case "absent" follows three that end at 3 and still has to begin at 8.
        logger.threshold = threshold;
        events.clear();
        scene.load(block);
    }
};

// The log line of the k-th controller made from now on with an automatic
// name.
std::string controller_line(std::size_t k)
{
    // k counts from zero, on top of the controllers that exist at the time of the call: with two
    // already there, controller_line(1) names controller_3. Expected texts must therefore be built
    // before the load that makes the controllers.
    return "( )   name of controller: controller_" +
           std::to_string(get_factory<Controller>().objects.size() + k) + "\n";
}

// The material stands ahead of the box and the sky, so that its name is known when they say "use
// paint". The last two sections are there to be passed over.
const char* const every_section = R"(
texture create texture_2d grid {
    width 4
    height 4
}
material create material paint {
    color 0.5 0.25 1
}
primitive create test_primitive box {
    tag box
    material use paint
}
camera create test_camera eye {
    tag eye
}
light create test_primitive lamp {
    tag lamp
}
background create skybox sky {
    material use paint
}
batch create batch mesh
shader create test_shader glow {
    tag glow
}
renderer create opengl
Primitive create test_primitive ghost
)";

}  // namespace

TEST_F(Scene_test, every_section_kind_lands_where_it_belongs)
{
    load(every_section);

    Test_primitive* box = primitive("box");
    Test_primitive* lamp = primitive("lamp");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(scene.primitives, std::vector<Primitive*>{box});
    EXPECT_EQ(scene.lights, std::vector<Primitive*>{lamp});
    EXPECT_EQ(scene.cameras, std::vector<Camera*>{registered<Camera>("eye")});
    EXPECT_EQ(scene.batches, std::vector<Batch*>{registered<Batch>("mesh")});
    // Checked before the comparison, which two null pointers would also satisfy.
    ASSERT_NE(registered<Background>("sky"), nullptr);
    EXPECT_EQ(scene.background, registered<Background>("sky"));
    EXPECT_EQ(static_cast<Background_skybox*>(scene.background)->material, registered<Material>("paint"));
    EXPECT_EQ(box->material, registered<Material>("paint"));
    EXPECT_NE(registered<Texture>("grid"), nullptr);

    // Box and lamp are the same class from the same factory; the section word alone decides which
    // list they join and whether is_light is set.
    EXPECT_EQ(box->is_light, 0u);
    EXPECT_EQ(lamp->is_light, 1u);
    // Each object is started by its section, a light after it is marked;
    // the shader is bound and left current.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "start box",
                          "start eye",
                          "start lamp (light)",
                          "bind glow",
                          "set_shader glow",
                      }));
    EXPECT_EQ(renderer->current_shader, registered<Shader>("glow"));
    // Neither "renderer" nor a name that differs in case makes anything.
    EXPECT_TRUE(get_factory<Renderer>().objects.empty());
    EXPECT_EQ(registered<Primitive>("ghost"), nullptr);
    EXPECT_EQ(log.text().find("<!>"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("ghost"), std::string::npos) << log.text();
}

// The level has to apply before the first section is handled, even when log_level stands last in
// the text, and it stays in force after the load. Starting from 8, a level of 3 keeps the "(+)"
// lines and drops the "( )" and "(-)" ones.
TEST_F(Scene_test, log_level_filters_every_section_wherever_it_stands)
{
    const std::string first = "primitive create test_primitive first {\n    tag first\n}\n";
    const std::string second = "light create test_primitive second {\n    tag second\n}\n";
    const std::string level = "log_level 3\n";
    struct Case {
        const char* name;
        std::string block;
        int threshold_after;
    };
    const Case cases[] = {
        {"first", level + first + second, 3},
        {"between", first + level + second, 3},
        {"last", first + second + level, 3},
        {"absent", first + second, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the names "first" and "second", so the primitives of the case before are
        // removed.
        get_factory<Primitive>().destroy_objects();
        // Each primitive makes its default controller, which takes the next
        // automatic name.
        const std::string full = "(+) Create test_primitive\n" + controller_line(0) +
                                 "( )   name of test_primitive: first\n"
                                 "(-)   \n"
                                 "(+) Create test_primitive\n" +
                                 controller_line(1) +
                                 "( )   name of test_primitive: second\n"
                                 "(-)   \n";
        const std::string filtered = "(+) Create test_primitive\n"
                                     "(+) Create test_primitive\n";
        load(c.block, 8);
        EXPECT_EQ(log.text(), c.threshold_after == 3 ? filtered : full);
        EXPECT_EQ(logger.threshold, c.threshold_after);
        EXPECT_EQ(scene.primitives.size(), 1u);
        EXPECT_EQ(scene.lights.size(), 1u);
    }
}

TEST_F(Scene_test, failed_sections_leave_defined_lists)
{
    // Taken before the load, while the controller count is still the one the box will meet.
    const std::string box_controller = controller_line(0);
    load(R"(
background create skybox sky
background create nothing
primitive create nothing
light use nobody
camera create nothing
batch create nothing
batch create batch mesh
shader use nobody
primitive create test_primitive box {
    tag box
}
)");
    // The failed background forgets the earlier one, the failed batch is
    // listed as null; the other failures add nothing.
    EXPECT_EQ(scene.background, nullptr);
    // Forgetting a background takes it out of the scene but does not delete it; the factory still
    // has it.
    EXPECT_NE(registered<Background>("sky"), nullptr);
    EXPECT_EQ(scene.batches, (std::vector<Batch*>{nullptr, registered<Batch>("mesh")}));
    EXPECT_EQ(scene.primitives, std::vector<Primitive*>{primitive("box")});
    EXPECT_TRUE(scene.lights.empty());
    EXPECT_TRUE(scene.cameras.empty());
    EXPECT_EQ(events, std::vector<std::string>{"start box"});
    // The four failed "create" sections, for background, primitive, camera and batch, each give a
    // "(+)" line and an error, with no closing "(-)". The two failed "use" sections, for light and
    // shader, leave no trace in the log.
    EXPECT_EQ(log.text(), "(+) Create skybox\n"
                          "( )   name of skybox: sky\n"
                          "(-)   \n"
                          "(+) Create nothing\n"
                          "<!>   Unable to create class nothing in Factory::create()\n"
                          "(+) Create nothing\n"
                          "<!>   Unable to create class nothing in Factory::create()\n"
                          "(+) Create nothing\n"
                          "<!>   Unable to create class nothing in Factory::create()\n"
                          "(+) Create nothing\n"
                          "<!>   Unable to create class nothing in Factory::create()\n"
                          "(+) Create batch\n"
                          "( )   name of batch: mesh\n"
                          "(-)   \n"
                          "(+) Create test_primitive\n" +
                              box_controller +
                              "( )   name of test_primitive: box\n"
                              "(-)   \n");
}

// Using an object again adds another list entry and does not look for duplicates. The load starts
// the box three times: when created, when used as a light and when used as a primitive.
// scene.start() then goes through two primitive entries and one light entry, giving 6 starts and 3
// bounds. Once set, is_light belongs to the object, so its entries among the primitives are
// reported as "(light)" too.
TEST_F(Scene_test, an_object_named_twice_is_listed_and_started_each_time)
{
    load(R"(
primitive create test_primitive box {
    tag box
}
light use box
primitive use box
)");
    Test_primitive* box = primitive("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(scene.primitives, (std::vector<Primitive*>{box, box}));
    EXPECT_EQ(scene.lights, std::vector<Primitive*>{box});
    EXPECT_EQ(box->is_light, 1u);
    EXPECT_EQ(box->starts, 3);

    events.clear();
    scene.start();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "start box (light)",
                          "bounds box",
                          "start box (light)",
                          "bounds box",
                          "start box (light)",
                          "bounds box",
                      }));
    EXPECT_EQ(box->starts, 6);
    EXPECT_EQ(box->bounds, 3);
}

// The shader named last in the text ends up current, not the one created last. Using an existing
// shader goes through the same two steps as creating one: its constants are bound, then it is
// handed to the renderer.
TEST_F(Scene_test, shader_use_binds_again_and_makes_it_current)
{
    load(R"(
shader create test_shader first {
    tag first
}
shader create test_shader second {
    tag second
}
shader use first
)");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "bind first",
                          "set_shader first",
                          "bind second",
                          "set_shader second",
                          "bind first",
                          "set_shader first",
                      }));
    EXPECT_EQ(renderer->current_shader, registered<Shader>("first"));
}

// Primitives come before lights whatever their order in the text: the lamp is written between
// floor and wall but handled after both. Cameras are started by their sections during the load and
// not again by scene.start().
TEST_F(Scene_test, start_update_and_render_in_list_order)
{
    load(R"(
primitive create test_primitive floor {
    tag floor
}
light create test_primitive lamp {
    tag lamp
}
primitive create test_primitive wall {
    tag wall
}
camera create test_camera near {
    tag near
    use_camera true
}
camera create test_camera far {
    tag far
}
background create skybox sky
)");
    // What a derived scene might append: null entries are passed over.
    scene.primitives.push_back(nullptr);
    // This null goes in front and the other at the end, so skipping is checked both before and
    // after real entries.
    scene.lights.insert(scene.lights.begin(), nullptr);
    events.clear();
    scene.start();
    EXPECT_EQ(events, (std::vector<std::string>{
                          "start floor",
                          "bounds floor",
                          "start wall",
                          "bounds wall",
                          "start lamp (light)",
                          "bounds lamp",
                      }));

    // Only the renderer's current camera is updated.
    events.clear();
    EXPECT_TRUE(scene.update());
    EXPECT_EQ(events, (std::vector<std::string>{"update floor", "update wall", "update lamp", "update near"}));

    events.clear();
    scene.render();
    // 16640 is the colour and depth bits together. The camera is set before the buffers are
    // cleared and the lists are drawn.
    EXPECT_EQ(events, (std::vector<std::string>{"set_camera near", "clear 16640", "render"}));
    // The lists are handed over unfiltered, with the null entries added above, so a renderer has
    // to expect nulls in them.
    EXPECT_EQ(renderer->rendered_objects, scene.primitives);
    EXPECT_EQ(renderer->rendered_lights, scene.lights);
    EXPECT_EQ(renderer->rendered_background, registered<Background>("sky"));
}

TEST_F(Scene_test, a_load_starts_from_empty_lists_and_clear_deletes_nothing)
{
    load(R"(
primitive create test_primitive box {
    tag box
}
light create test_primitive lamp {
    tag lamp
}
camera create test_camera eye {
    tag eye
}
batch create batch mesh
background create skybox sky
)");
    // The second text names none of the earlier objects, so anything left in the lists would have
    // come from the first load.
    load(R"(
primitive create test_primitive other {
    tag other
}
)");
    EXPECT_EQ(scene.primitives, std::vector<Primitive*>{primitive("other")});
    EXPECT_TRUE(scene.lights.empty());
    EXPECT_TRUE(scene.cameras.empty());
    EXPECT_TRUE(scene.batches.empty());
    EXPECT_EQ(scene.background, nullptr);

    scene.clear();
    EXPECT_TRUE(scene.primitives.empty());
    // These objects came from two loads and are in no scene list any more, yet the factories still
    // hold them: the lists refer to objects without owning them.
    for (const char* name : {"box", "lamp", "other"})
        EXPECT_NE(primitive(name), nullptr) << name;
    EXPECT_NE(registered<Camera>("eye"), nullptr);
    EXPECT_NE(registered<Batch>("mesh"), nullptr);
    EXPECT_NE(registered<Background>("sky"), nullptr);
}

TEST_F(Scene_test, without_a_renderer_update_and_render_do_nothing)
{
    load("primitive create test_primitive box {\n    tag box\n}\n");
    // Removed after the load, so the load itself still had a renderer. The unique_ptr keeps the
    // object until TearDown().
    Renderer::instance = nullptr;
    events.clear();
    EXPECT_TRUE(scene.update());
    scene.render();
    // The primitive is still updated and update() still returns true; the call to render() adds no
    // event.
    EXPECT_EQ(events, std::vector<std::string>{"update box"});
}

TEST_F(Scene_test, the_scene_class_is_registered)
{
    File_input_text block;
    parse_block(block, "scene create scene main {\n    log_level 7\n}\n");
    // The registry names the scene; its maker owns it, as the kernel does.
    std::unique_ptr<Scene> made(get_factory<Scene>().create(*block.nodes[0]));
    get_factory<Scene>().forget_objects();
    ASSERT_NE(made, nullptr);
    // The test never calls load() itself, so the 7 shows that create() also read the block nested
    // in the section.
    EXPECT_EQ(logger.threshold, 7);
}
