/*
 * Checks how the text of an entity map becomes lights in a portal scene and a pose for the current
 * camera. Each test starts from a scene with one area, feeds it map text either straight to the
 * reader or through a file and load_map, then compares lights, materials, camera or log with what
 * the text should give. Lights, materials and controllers sit in global registries while the scene
 * and its area hold plain pointers to the lights, so the registries and those lists have to be
 * emptied together. Generated names such as point_0 depend on what was created before, which makes
 * the setup order part of the expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "portal/entity_map.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "tests/input_base.h"
#include "tests/portal/recording_renderer.h"
#include "tests/test_support.h"

namespace {

// Members are destroyed in reverse order, so the log capture and the call list outlive the
// renderer built on that list.
struct Entity_map_fixture : testing::Test {
    Log_capture log;
    Input_base base;
    Call_log calls;
    std::unique_ptr<Recording_renderer> renderer;
    std::unique_ptr<Scene_portal> scene;

    Entity_map_fixture()
    {
        // The registries outlive a test. Clearing them before the renderer exists lets its
        // camera's controller become controller_0, which the names expected in
        // load_map_logs_its_section rely on.
        clear_portal_registries();
        renderer = std::make_unique<Recording_renderer>(calls);
        Renderer::instance = renderer.get();
        scene = std::make_unique<Scene_portal>();
        // One area on both sides of one plane: every light reaches it.
        auto area = std::make_unique<Portal_area>();
        area->owner = scene.get();
        scene->areas.push_back(std::move(area));
        // Both children of the single plane are -1, and both lead to the only area, so a light's
        // position never decides whether it is filed.
        scene->nodes = {{{0, 0, 1, 0}, -1, -1}};
    }
    ~Entity_map_fixture() override
    {
        // The scene goes while the renderer is still installed, and the static pointer is cleared
        // before the renderer it points to is freed. The registries come last, after the users of
        // their objects.
        scene.reset();
        Renderer::instance = nullptr;
        renderer.reset();
        clear_portal_registries();
    }

    // Deletes the lights and materials of the previous case; the camera
    // and the controllers stay.
    void forget_lights()
    {
        // Destroying the objects leaves dangling pointers in the scene's and the area's light
        // lists, so both lists must be emptied before anything reads them.
        get_factory<Primitive>().destroy_objects();
        get_factory<Material>().destroy_objects();
        scene->lights.clear();
        scene->areas[0]->lights.clear();
    }

    void read(const std::string& text) { read_entity_map(*scene, text.data(), text.size(), "test.map"); }

    // The lights the reader has put into the only area. This is a live reference, so it changes
    // with the next read or forget_lights().
    const std::vector<Primitive*>& filed() const { return scene->areas[0]->lights; }

    // The map's lights: every point the registry holds apart from the two
    // sun lights, in creation order.
    std::vector<Primitive*> made_lights() const
    {
        // Walks point_0, point_1 and so on up to the first name the registry lacks, so the
        // numbering must have no gaps. With one light in the map, point_0 is that light, point_1
        // and point_2 are the suns that the search in scene->lights leaves out, and point_3 ends
        // the loop.
        std::vector<Primitive*> lights;
        for (int i = 0; Primitive* light = get_factory<Primitive>().get("point_" + std::to_string(i)); ++i)
            if (std::find(scene->lights.begin(), scene->lights.end(), light) == scene->lights.end())
                lights.push_back(light);
        return lights;
    }

    // Finds the registry name by comparing pointers, as the tests never ask the material itself. A
    // null or unregistered material gives "none".
    static std::string material_name(const Material* material)
    {
        for (const auto& entry : get_factory<Material>().objects)
            if (entry.second == material)
                return entry.first;
        return "none";
    }
};

// The error lines of a log, without their prefix and indentation.
std::vector<std::string> error_lines(const std::string& log)
{
    std::vector<std::string> errors;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 4, "<!> ") == 0)
            errors.push_back(line.substr(line.find_first_not_of(' ', 4)));
    return errors;
}

// A light is filed in the area only if both a colour and a radius were read after its light token.
// Without one of them it still exists in the registry, which is why the cases look it up through
// made_lights().
TEST_F(Entity_map_fixture, lights_take_their_keys_up_to_the_closing_brace)
{
    struct Case {
        const char* what;
        const char* text;
        bool filed;
        Vector3f position;
        float radius;
        const char* material;
        std::vector<std::string> errors;
    };
    // The radius is the mean of the three extents: (100 + 200 + 300) / 3 = 200. Values below 0.1
    // become 1 and log the refused number, but a light with no light_radius key keeps 0 and logs
    // nothing. In the case with keys ahead of the light token, origin and colour are lost, so only
    // the radius of 4 remains.
    const Case cases[] = {
        {"a whole light",
         "{ \"classname\" \"light\" \"origin\" \"0 0 64\" \"_color\" \"1 0.5 0\" \"light_radius\" \"300 300 300\" }",
         true, {0, 0, 64}, 300, "(1,0.5,0)", {}},
        {"the radius is the mean extent",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"100 200 300\" }", true, {}, 200, "(1,1,1)", {}},
        {"a radius below 0.1 is replaced",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"0.05 0.05 0.05\" }", true, {}, 1, "(1,1,1)",
         {"0.05"}},
        {"a negative radius is replaced",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"-3 -3 -3\" }", true, {}, 1, "(1,1,1)", {"-3"}},
        {"quotes standing apart",
         "{ \"light\" \"origin\" \" 64 -128 32 \" \"_color\" \" 0 0 1 \" \"light_radius\" \" 8 8 8 \" }", true,
         {64, -128, 32}, 8, "(0,0,1)", {}},
        {"keys before the light token are not seen",
         "{ \"origin\" \"1 2 3\" \"_color\" \"1 0 0\" \"light\" \"light_radius\" \"4 4 4\" }", false, {}, 4,
         "none", {}},
        {"a colour and no radius", "{ \"light\" \"_color\" \"1 1 1\" }", false, {}, 0, "(1,1,1)", {}},
        {"a radius and no colour", "{ \"light\" \"light_radius\" \"5 5 5\" }", false, {}, 5, "none", {}},
        {"the last key of a kind counts",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"5 5 5\" \"light_radius\" \"7 7 7\""
         " \"origin\" \"1 1 1\" \"origin\" \"2 2 2\" }",
         true, {2, 2, 2}, 7, "(1,1,1)", {}},
        {"other tokens are passed over",
         "{ \"light\" \"_colour\" \"9 9 9\" \"_color\" \"0.25 0.5 1\" \"radius\" \"1\" \"light_radius\" \"6 6 6\" }",
         true, {}, 6, "(0.25,0.5,1)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_lights();
        scene->areas[0]->lights.clear();
        // A capture of its own per case, so errors logged by earlier cases don't count.
        Log_capture fresh;
        read(c.text);
        const std::vector<Primitive*> lights = made_lights();
        // Must stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(lights.size(), 1u);
        Primitive* light = lights[0];
        EXPECT_EQ(light->is_light, 1u);
        EXPECT_EQ(light->get_position(), c.position);
        // A light keeps its radius in intensity.
        EXPECT_EQ(light->intensity, c.radius);
        EXPECT_EQ(material_name(light->material), c.material);
        // Compares pointers, so the filed light has to be the very object in the registry.
        EXPECT_EQ(filed(), c.filed ? std::vector<Primitive*>{light} : std::vector<Primitive*>{});
        EXPECT_EQ(error_lines(fresh.text()), c.errors);
    }
}

// The colour, written as "(r,g,b)", is the material's registry name, and that name is what makes
// lights share it.
TEST_F(Entity_map_fixture, lights_of_one_colour_share_one_material)
{
    read("{ \"light\" \"_color\" \"1 0.5 0\" \"light_radius\" \"3 3 3\" }\n"
         "{ \"light\" \"_color\" \"1 0.5 0\" \"light_radius\" \"4 4 4\" }\n"
         "{ \"light\" \"_color\" \"0 0.5 1\" \"light_radius\" \"5 5 5\" }\n");
    ASSERT_EQ(filed().size(), 3u);
    EXPECT_EQ(filed()[0]->material, filed()[1]->material);
    EXPECT_NE(filed()[0]->material, filed()[2]->material);
    const Material* orange = get_factory<Material>().get("(1,0.5,0)");
    ASSERT_NE(orange, nullptr);
    EXPECT_EQ(filed()[0]->material, orange);
    EXPECT_EQ(orange->channels[Material::COLOR].kind, Material_channel::COLOR);
    EXPECT_EQ(orange->channels[Material::COLOR].color, Vector3f(1, 0.5f, 0));

    // A material found by its name keeps its channels.
    Material* taken = get_factory<Material>().create("material", "(0,1,0)");
    // SCALAR serves as a marker: a material the reader makes itself gets COLOR, as checked above,
    // so a rewritten channel would show.
    taken->channels[Material::COLOR].kind = Material_channel::SCALAR;
    read("{ \"light\" \"_color\" \"0 1 0\" \"light_radius\" \"3 3 3\" }");
    // The three earlier lights are still filed, so the new one is the last.
    EXPECT_EQ(filed().back()->material, taken);
    EXPECT_EQ(taken->channels[Material::COLOR].kind, Material_channel::SCALAR);
}

TEST_F(Entity_map_fixture, every_map_gets_the_two_sun_lights)
{
    // No text here files a light: one is empty, one has no light entity, and one ends inside the
    // colour with no radius read. Any light in the area would therefore have to be a sun.
    for (const char* text : {"", "{ \"classname\" \"worldspawn\" }", "{ \"light\" \"_color\" \"1 1"}) {
        SCOPED_TRACE(text);
        // Emptied so that the count of two below covers this read alone.
        scene->lights.clear();
        read(text);
        ASSERT_EQ(scene->lights.size(), 2u);
        struct Sun {
            Vector3f position, colour;
        };
        // The order matters, as the suns are compared by index. Each stands about 7071 from the
        // origin (5000 times the square root of 2), within its own radius of 15000.
        const Sun suns[] = {{{-5000, 0, -5000}, {0.5f, 0.9f, 0.8f}}, {{5000, 0, 5000}, {1, 0.9f, 0.8f}}};
        for (int k = 0; k < 2; ++k) {
            const Primitive* sun = scene->lights[k];
            EXPECT_EQ(sun->is_light, 1u);
            EXPECT_EQ(sun->get_position(), suns[k].position);
            EXPECT_EQ(sun->intensity, 15000.0f);
            ASSERT_NE(sun->material, nullptr);
            EXPECT_EQ(sun->material->channels[Material::COLOR].kind, Material_channel::COLOR);
            EXPECT_EQ(sun->material->channels[Material::COLOR].color, suns[k].colour);
        }
        // Only the plain render lights with them.
        for (const Primitive* light : filed())
            EXPECT_NE(light->intensity, 15000.0f);
    }
}

// Position and aim are separate results: an origin after the start token turns either controller,
// but only the first-person one is moved.
TEST_F(Entity_map_fixture, the_player_start_aims_the_current_camera)
{
    Camera* camera = renderer->camera;
    Controller* plain = camera->controller;
    // A position no map text uses, so a plain controller that was moved would be noticed.
    plain->position = {7, 8, 9};
    Controller_fps* fps = static_cast<Controller_fps*>(get_factory<Controller>().create("fps"));

    struct Case {
        const char* what;
        Controller* controller;
        const char* text;
        Vector3f position;
        bool aimed;
    };
    const Case cases[] = {
        {"first-person", fps, "{ \"classname\" \"info_player_start\" \"origin\" \"100 200 0\" }", {100, 200, 0},
         true},
        {"the last origin wins", fps,
         "{ \"info_player_start\" \"origin\" \"1 2 3\" }\n{ \"info_player_start\" \"origin\" \"4 5 6\" }",
         {4, 5, 6}, true},
        {"a plain controller keeps its position", plain,
         "{ \"info_player_start\" \"origin\" \"100 200 0\" }", {7, 8, 9}, true},
        {"no origin", plain, "{ \"info_player_start\" \"angle\" \"90\" }", {7, 8, 9}, false},
        {"an origin before the start token", plain, "{ \"origin\" \"1 1 1\" \"info_player_start\" }", {7, 8, 9},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera->controller = c.controller;
        // Undoes the aim of the previous case, which would otherwise hide a start that failed to
        // turn the camera or make an unaimed case fail.
        c.controller->orientation = Matrix3x3f::identity();
        read(c.text);
        EXPECT_EQ(camera->get_position(), c.position);
        // Looking along +y with +z up.
        const Matrix3x3f aimed = Matrix3x3f::look_at({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
        EXPECT_EQ(c.controller->orientation, c.aimed ? aimed : Matrix3x3f::identity());
    }
    // The last first-person case put the camera at (4, 5, 6), and the target lies one unit along
    // +y from there. The later cases use the plain controller and leave these values alone.
    EXPECT_EQ(fps->target, Vector3f(4, 6, 6));
    EXPECT_EQ(fps->up, Vector3f(0, 0, 1));

    // Without a renderer there is no camera to aim, and nothing fails.
    Renderer::instance = nullptr;
    read("{ \"info_player_start\" \"origin\" \"1 1 1\" }");
    Renderer::instance = renderer.get();
}

// Whatever was read before the cut counts: a light whose colour and radius are complete is filed
// even if its entity never closes, and components of a vector that were not read stay 0.
TEST_F(Entity_map_fixture, a_map_cut_short_ends_with_a_warning_and_keeps_what_it_read)
{
    struct Case {
        const char* what;
        const char* text;
        int warning_line;  // 0: none
        bool filed;
        Vector3f position;
    };
    const Case cases[] = {
        {"complete", "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n", 0, true, {}},
        {"no closing brace", "{\n\"light\"\n\"_color\" \"1 1 1\"\n\"light_radius\" \"3 3 3\"\n", 5, true, {}},
        {"ends in a value", "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" \"origin\" \"1 2", 1, true,
         {1, 2, 0}},
        {"a value that is no number",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\"\n\"origin\" \"1 x 3\" }\n"
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n",
         2, true, {1, 0, 0}},
        // A number the float extraction refuses ends the file as well: an
        // exponent without digits, a value beyond the float range.
        {"an exponent without digits",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\"\n\"origin\" \"1 2 3e\" }\n"
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n",
         2, true, {1, 2, 0}},
        {"an exponent with a sign only",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\"\n\"origin\" \"1 2 3e+\" }\n"
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n",
         2, true, {1, 2, 0}},
        {"far beyond the float range",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\"\n\"origin\" \"1e999 5 5\" }\n"
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n",
         2, true, {0, 0, 0}},
        {"just beyond the float range",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\"\n\"origin\" \"5 -3.5e38 5\" }\n"
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" }\n",
         2, true, {5, 0, 0}},
        {"the largest float and one too small to hold",
         "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3\" \"origin\" \"3.4028235e38 1e-999 2\" }\n",
         0, true, {FLT_MAX, 0, 2}},
        {"a value without its closing character", "{ \"light\" \"_color\" \"1 1 1\" \"light_radius\" \"3 3 3",
         1, true, {}},
        {"the start of a value only", "{ \"light\" \"_color\" \"", 1, false, {}},
        {"a player start cut short", "{ \"info_player_start\" \"origin\"", 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        forget_lights();
        scene->areas[0]->lights.clear();
        write_file("cut.map", c.text);
        Log_capture fresh;
        scene->load_map("cut.map");
        const std::string text = fresh.text();
        const std::string success = "(-)   cut.map loaded succesfully \n";
        // Guards the subtraction below, which would wrap around for a log shorter than the success
        // line.
        ASSERT_GE(text.size(), success.size());
        EXPECT_EQ(text.substr(text.size() - success.size()), success);
        const std::string warning = "(!)   Entity map cut.map ends early at line " + std::to_string(c.warning_line) + "\n";
        // One warning, after the entities and before the success line.
        if (c.warning_line) {
            EXPECT_NE(text.find("(+) Load cut.map in Scene_portal::load_map()\n"), std::string::npos);
            const std::size_t at = text.find(warning);
            EXPECT_NE(at, std::string::npos) << text;
            // Starting one past the match skips the warning just found, so only a second one can
            // be hit.
            EXPECT_EQ(text.find("(!)", at + 1), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("(!)"), std::string::npos) << text;
        }
        ASSERT_EQ(filed().size(), c.filed ? 1u : 0u);
        if (c.filed) {
            EXPECT_EQ(filed()[0]->get_position(), c.position);
        }
        // The suns are added even when the map text is cut short.
        EXPECT_EQ(scene->lights.size(), 2u);
    }
}

TEST_F(Entity_map_fixture, load_map_logs_its_section)
{
    write_file("one.map", "{ \"light\" \"_color\" \"1 0.5 0\" \"light_radius\" \"3 3 3\" }\n");
    // Starts after the fixture's setup, so the creation of controller_0 is not in this text. Each
    // light then logs a controller, a point and a material, with the map's light ahead of the suns
    // and its material named by colour.
    Log_capture fresh;
    scene->load_map("one.map");
    // The renderer's camera took controller_0.
    EXPECT_EQ(fresh.text(),
              "(+) Load one.map in Scene_portal::load_map()\n"
              "( )   name of controller: controller_1\n"
              "( )   name of point: point_0\n"
              "( )   name of material: (1,0.5,0)\n"
              "( )   name of controller: controller_2\n"
              "( )   name of point: point_1\n"
              "( )   name of material: material_1\n"
              "( )   name of controller: controller_3\n"
              "( )   name of point: point_2\n"
              "( )   name of material: material_2\n"
              "(-)   one.map loaded succesfully \n");
}

// Unlike an empty map, which still gets its two suns, a file that can't be opened adds no light at
// all and the log has no success line.
TEST_F(Entity_map_fixture, a_map_that_cannot_be_opened_makes_nothing)
{
    Log_capture fresh;
    scene->load_map("missing.map");
    EXPECT_EQ(fresh.text(),
              "(+) Load missing.map in Scene_portal::load_map()\n"
              "<!>   unable to open missing.map\n");
    EXPECT_TRUE(scene->lights.empty());
    EXPECT_TRUE(get_factory<Primitive>().objects.empty());
}

}  // namespace
