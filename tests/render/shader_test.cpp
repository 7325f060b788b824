/*
 * Checks how Shader reads constant declarations from a text config, binds them to uniform
 * locations and sends their values. No graphics context is needed: a recording shader and a
 * recording renderer turn each setter or texture request into a short string, and the tests
 * compare whole lists of these, so order counts as much as content. A test fills the uniform
 * table, loads and binds the declarations, then applies one group of constants to a camera, light
 * or material. Locations are looked up at binding, so the table has to be filled before that step.
 * Renderer::instance and Base::instance are globals that the applied values depend on, and the
 * fixture resets the renderer one after each test.
 */
#include "render/shader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "platform/base.h"
#include "render/image.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/input_base.h"
#include "tests/test_support.h"

namespace {

using Calls = std::vector<std::string>;

std::string numbers(const float* values, int count)
{
    std::ostringstream text;
    for (int i = 0; i < count; ++i)
        text << (i ? " " : "") << values[i];
    return text.str();
}

// A shader whose program has the uniforms of `uniforms`, and which writes
// down every setter call as "setter location values".
class Recording_shader : public Shader {
public:
    // Answers from the table instead of a compiled program. A name that is not in the table gives
    // -1, and the lookup itself is not written to `calls`.
    int get_location(const Shader_constant& constant) override
    {
        auto found = uniforms.find(constant.name);
        return found == uniforms.end() ? -1 : found->second;
    }
    // A single float is passed on by address with a count of 1, so scalars and vectors share one
    // formatter.
    void set_float(int location, float value) override { record("float", location, &value, 1); }
    void set_int(int location, int value) override
    {
        calls.push_back("int " + std::to_string(location) + " " + std::to_string(value));
    }
    void set_vector2(int location, const float* values) override { record("vector2", location, values, 2); }
    void set_vector3(int location, const float* values) override { record("vector3", location, values, 3); }
    void set_vector4(int location, const float* values) override { record("vector4", location, values, 4); }

    // Builds one entry such as "vector3 4 1 -2 3.5": setter, location, then `count` values read
    // from `values`. The caller must pass a count that the array really holds.
    void record(const char* setter, int location, const float* values, int count)
    {
        calls.push_back(std::string(setter) + " " + std::to_string(location) + " " + numbers(values, count));
    }
    // Loads the declarations and binds them.
    void declare(const std::string& text)
    {
        load(*parse_config(text));
        bind_constants();
        // Drops setter calls so that a test sees only what its own apply calls send. The
        // renderer's list is left alone and still holds the "set_shader" from binding; tests that
        // compare that list after declare() clear it themselves.
        calls.clear();
    }

    // Name to location. Location 0 is a valid entry; only an absent name, or one stored as -1,
    // counts as not found.
    std::map<std::string, int> uniforms;
    Calls calls;
};

// A renderer that writes down the shader and texture requests.
class Recording_renderer : public Renderer {
public:
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}
    void set_shader(Shader* shader) override
    {
        current = shader;
        calls.push_back("set_shader");
    }
    void bind_texture(int unit, Texture* texture) override
    {
        // Textures are told apart by address. One that the test did not name is written as "?", so
        // a wrong pointer shows up as a readable mismatch.
        auto found = names.find(texture);
        calls.push_back("bind " + std::to_string(unit) + " " + (found == names.end() ? "?" : found->second));
    }
    void disable_texture_unit(int unit) override { calls.push_back("disable " + std::to_string(unit)); }

    // The shader of the latest set_shader call, kept as a pointer because the call string does not
    // say which shader it was.
    Shader* current = nullptr;
    std::map<const Texture*, std::string> names;
    Calls calls;
};

// Puts the recording renderer in place of the global one for a single test. The instance is set in
// the constructor body, after the members exist, and cleared in the destructor body, before they
// are destroyed, so the global pointer does not outlive the renderer.
struct Shader_test : testing::Test {
    Recording_renderer renderer;
    // After the renderer, whose default camera logs its creation.
    Log_capture log;
    // Source of the TIME constant: tests assign `now` and expect that number in the next apply
    // call.
    Input_base clock;
    Recording_shader shader;

    Shader_test() { Renderer::instance = &renderer; }
    ~Shader_test() override { Renderer::instance = nullptr; }
};

// Reduces a group list to its names in list order, so one comparison checks membership, order and
// length.
std::vector<std::string> names_of(const std::vector<Shader_constant*>& list)
{
    std::vector<std::string> names;
    for (const Shader_constant* constant : list)
        names.push_back(constant->name);
    return names;
}

}  // namespace

// One lookup: a declaration keyword, the type word after it and the kind that the pair must give.
struct Kind_case {
    const char* keyword;
    const char* word;
    int kind;
};

// The first fifteen rows pair each type word with its own keyword. The remaining rows must all
// give NO_KIND: words of another keyword, a lower-case word, a word with a trailing space and an
// empty word.
const Kind_case kind_cases[] = {
    {"shader_constant", "FLOAT", Shader_constant::FLOAT},
    {"shader_constant", "VECTOR2F", Shader_constant::VECTOR2F},
    {"shader_constant", "VECTOR3F", Shader_constant::VECTOR3F},
    {"shader_constant", "VECTOR4F", Shader_constant::VECTOR4F},
    {"material_constant", "MATERIAL_FLOAT", Shader_constant::MATERIAL_FLOAT},
    {"material_constant", "MATERIAL_VECTOR2F", Shader_constant::MATERIAL_VECTOR2F},
    {"material_constant", "MATERIAL_VECTOR3F", Shader_constant::MATERIAL_VECTOR3F},
    {"material_constant", "MATERIAL_VECTOR4F", Shader_constant::MATERIAL_VECTOR4F},
    {"material_constant", "MATERIAL_TEXTURE", Shader_constant::MATERIAL_TEXTURE},
    {"light_constant", "LIGHT_POS", Shader_constant::LIGHT_POS},
    {"light_constant", "LIGHT_INV_RADIUS", Shader_constant::LIGHT_INV_RADIUS},
    {"light_constant", "LIGHT_RADIUS", Shader_constant::LIGHT_RADIUS},
    {"light_constant", "LIGHT_COLOR", Shader_constant::LIGHT_COLOR},
    {"global_constant", "CAMERA_POS", Shader_constant::CAMERA_POS},
    {"global_constant", "TIME", Shader_constant::TIME},
    // Only the words of a constant's own keyword count, exactly as written.
    {"light_constant", "CAMERA_POS", Shader_constant::NO_KIND},
    {"global_constant", "LIGHT_POS", Shader_constant::NO_KIND},
    {"material_constant", "FLOAT", Shader_constant::NO_KIND},
    {"shader_constant", "MATERIAL_FLOAT", Shader_constant::NO_KIND},
    {"shader_constant", "float", Shader_constant::NO_KIND},
    {"global_constant", "TIME ", Shader_constant::NO_KIND},
    {"global_constant", "", Shader_constant::NO_KIND},
};

TEST(Shader_tables, type_words_belong_to_their_keyword)
{
    for (const Kind_case& c : kind_cases) {
        int keyword = find_shader_keyword(c.keyword);
        // Stops the test here if the keyword is unknown, because its index is the first argument
        // of the next lookup.
        ASSERT_GE(keyword, 0) << c.keyword;
        EXPECT_EQ(find_constant_kind(keyword, c.word), c.kind) << c.keyword << " " << c.word;
    }
    EXPECT_EQ(find_shader_keyword("shader_constant"), SHADER_CONSTANT_KEYWORD);
    EXPECT_EQ(find_shader_keyword("material_constant"), MATERIAL_CONSTANT_KEYWORD);
    EXPECT_EQ(find_shader_keyword("light_constant"), LIGHT_CONSTANT_KEYWORD);
    EXPECT_EQ(find_shader_keyword("global_constant"), GLOBAL_CONSTANT_KEYWORD);
    // The keyword match is exact too: a capital first letter, a partial word and an empty string
    // are all refused.
    for (const char* other : {"file_glsl", "Shader_constant", "constant", ""})
        EXPECT_EQ(find_shader_keyword(other), -1) << other;
    // Both ends of the keyword range are covered. -1 is what find_shader_keyword() returns for an
    // unknown word, so its result can be passed on unchecked; SHADER_KEYWORD_COUNT is the first
    // index past the table.
    EXPECT_EQ(find_constant_kind(-1, "FLOAT"), Shader_constant::NO_KIND);
    EXPECT_EQ(find_constant_kind(SHADER_KEYWORD_COUNT, "TIME"), Shader_constant::NO_KIND);
}

TEST(Shader_tables, shader_registers_its_class)
{
    Shader* made = get_factory<Shader>().create_class("shader");
    ASSERT_NE(made, nullptr);
    // Compares the exact dynamic type, so a class derived from Shader would fail here.
    EXPECT_EQ(typeid(*made), typeid(Shader));
    // create_class() leaves the new object to the caller, so the test deletes it.
    delete made;
}

TEST_F(Shader_test, load_reads_declarations_in_block_order)
{
    // Ten lines give eight constants: the "file_glsl" line and the one starting with "other"
    // declare none, and neither causes a warning. The groups are interleaved on purpose, to show
    // that the common list follows the text and not the keyword.
    shader.load(*parse_config("file_glsl lighting.glsl\n"
                              "shader_constant VECTOR3F tint 1 0.5 0\n"
                              "material_constant MATERIAL_TEXTURE color_map 1\n"
                              "light_constant LIGHT_POS light_position\n"
                              "global_constant TIME time\n"
                              "shader_constant FLOAT gain\n"
                              "other FLOAT ignored 1\n"
                              "shader_constant VECTOR4F short 1 2\n"
                              "material_constant MATERIAL_FLOAT refraction\n"
                              "shader_constant VECTOR2F offset 3 4 5\n"));

    // `index` is the number after a material constant's name, its channel. It stays 0 for the
    // other groups and also when the number is left out, as for "refraction".
    struct Expected {
        const char* name;
        int kind;
        int index;
        float values[4];
    };
    const Expected expected[] = {
        {"tint", Shader_constant::VECTOR3F, 0, {1, 0.5f, 0, 0}},
        {"color_map", Shader_constant::MATERIAL_TEXTURE, 1, {0, 0, 0, 0}},
        {"light_position", Shader_constant::LIGHT_POS, 0, {0, 0, 0, 0}},
        {"time", Shader_constant::TIME, 0, {0, 0, 0, 0}},
        // A value the declaration does not give is 0.
        {"gain", Shader_constant::FLOAT, 0, {0, 0, 0, 0}},
        {"short", Shader_constant::VECTOR4F, 0, {1, 2, 0, 0}},
        {"refraction", Shader_constant::MATERIAL_FLOAT, 0, {0, 0, 0, 0}},
        // Numbers past the type's count are not read.
        {"offset", Shader_constant::VECTOR2F, 0, {3, 4, 0, 0}},
    };
    // The loop below indexes both lists by the same number, so a wrong size has to end the test
    // first.
    ASSERT_EQ(shader.constants.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Shader_constant& constant = *shader.constants[i];
        EXPECT_EQ(constant.name, expected[i].name);
        EXPECT_EQ(constant.kind, expected[i].kind) << constant.name;
        EXPECT_EQ(constant.index, expected[i].index) << constant.name;
        // Loading does not look up locations; -1 stands until bind_constants() runs.
        EXPECT_EQ(constant.location, -1) << constant.name;
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(constant.values[v], expected[i].values[v]) << constant.name << " " << v;
    }
    // Each group list is a filtered view of the common list with the order kept: "short" comes
    // before "offset" although a material constant lies between them.
    EXPECT_EQ(names_of(shader.shader_constants), (std::vector<std::string>{"tint", "gain", "short", "offset"}));
    EXPECT_EQ(names_of(shader.material_constants), (std::vector<std::string>{"color_map", "refraction"}));
    EXPECT_EQ(names_of(shader.light_constants), (std::vector<std::string>{"light_position"}));
    EXPECT_EQ(names_of(shader.global_constants), (std::vector<std::string>{"time"}));
    EXPECT_EQ(log.text(), "");
}

TEST_F(Shader_test, bad_declarations_warn_and_are_listed_without_kind)
{
    // Three unknown types and two illegal channels, then a last line with channel 5 that must stay
    // silent. With 6 and -1 both refused, this fixes 5 as the highest channel accepted without a
    // warning.
    shader.load(*parse_config("light_constant CAMERA_POS eye\n"
                              "global_constant time clock\n"
                              "shader_constant\n"
                              "material_constant MATERIAL_VECTOR3F far 6\n"
                              "material_constant MATERIAL_FLOAT before -1\n"
                              "material_constant MATERIAL_FLOAT last 5\n"));

    // Warnings come in the order of the declarations. The bare "shader_constant" line is reported
    // with an empty type and an empty name.
    EXPECT_EQ(log.text(), "(!) Unknown type 'CAMERA_POS' of light_constant 'eye' in Shader::load()\n"
                          "(!) Unknown type 'time' of global_constant 'clock' in Shader::load()\n"
                          "(!) Unknown type '' of shader_constant '' in Shader::load()\n"
                          "(!) Illegal material channel of 'far' in Shader::load(): 6\n"
                          "(!) Illegal material channel of 'before' in Shader::load(): -1\n");
    // A warning does not drop a declaration: all six lines are still listed.
    ASSERT_EQ(shader.constants.size(), 6u);
    EXPECT_EQ(names_of(shader.light_constants), (std::vector<std::string>{"eye"}));
    EXPECT_EQ(shader.light_constants[0]->kind, Shader_constant::NO_KIND);
    EXPECT_EQ(names_of(shader.global_constants), (std::vector<std::string>{"clock"}));
    EXPECT_EQ(names_of(shader.shader_constants), (std::vector<std::string>{""}));
    // The illegal channel number is kept as written, neither clamped nor replaced, so the code
    // that applies material constants has to skip it.
    EXPECT_EQ(shader.material_constants[0]->index, 6);
    EXPECT_EQ(shader.material_constants[1]->index, -1);
}

TEST_F(Shader_test, ninth_texture_declaration_warns_once)
{
    // Ten texture declarations, map0 to map9. The first eight fit, map8 is the ninth and is named
    // in the warning, and map9 must not cause a second one.
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "material_constant MATERIAL_TEXTURE map" + std::to_string(i) + " 0\n";
    shader.load(*parse_config(text));
    EXPECT_EQ(log.text(), "(!) More than 8 textures in Shader::load(), from 'map8' on nothing is bound\n");
    // The limit affects binding only; the declarations beyond it stay in the list.
    EXPECT_EQ(shader.material_constants.size(), 10u);
}

TEST_F(Shader_test, second_load_keeps_only_its_own_constants)
{
    // Both names have a location, so a -1 further down can only come from a missing bind and not
    // from a missing uniform.
    shader.uniforms = {{"a", 1}, {"b", 2}};
    // One constant for each of the four groups, so that a group list which the second load fails
    // to empty is noticed.
    shader.load(*parse_config("shader_constant FLOAT a 1\nmaterial_constant MATERIAL_FLOAT m 0\n"
                              "light_constant LIGHT_POS l\nglobal_constant TIME t\n"));
    shader.bind_constants();
    shader.load(*parse_config("shader_constant FLOAT b 2\n"));

    ASSERT_EQ(shader.constants.size(), 1u);
    EXPECT_EQ(names_of(shader.shader_constants), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(shader.material_constants.empty());
    EXPECT_TRUE(shader.light_constants.empty());
    EXPECT_TRUE(shader.global_constants.empty());
    // The new record is not bound yet; the map keeps the earlier lookups.
    EXPECT_EQ(shader.constants[0]->location, -1);
    EXPECT_EQ(shader.locations.count("a"), 1u);

    shader.apply_shader_constants();
    // Applying does not look up a location on its own: the unbound constant is sent with -1 and
    // its new value 2.
    EXPECT_EQ(shader.calls, (Calls{"float -1 2"}));
}

TEST_F(Shader_test, bind_makes_current_and_reports_each_missing_name)
{
    // "gain" sits at location 0, to show that 0 is taken as found and only a negative result is
    // reported.
    shader.uniforms = {{"tint", 3}, {"gain", 0}};
    // "missing" is declared twice, under two keywords. Each declaration gets its own warning,
    // while the name-keyed location map below ends up with a single entry for it.
    shader.load(*parse_config("shader_constant VECTOR3F tint 1 1 1\n"
                              "shader_constant FLOAT missing 1\n"
                              "shader_constant FLOAT gain 2\n"
                              "global_constant TIME missing\n"));
    shader.bind_constants();

    // Binding makes the shader current exactly once, however many constants it looks up.
    EXPECT_EQ(renderer.calls, (Calls{"set_shader"}));
    EXPECT_EQ(renderer.current, &shader);
    EXPECT_EQ(log.text(), "<!> Unable to bind shader value missing\n"
                          "<!> Unable to bind shader value missing\n");
    std::vector<int> locations;
    for (const auto& constant : shader.constants)
        locations.push_back(constant->location);
    EXPECT_EQ(locations, (std::vector<int>{3, -1, 0, -1}));
    EXPECT_EQ(shader.locations, (std::map<std::string, int>{{"tint", 3}, {"missing", -1}, {"gain", 0}}));
}

TEST_F(Shader_test, plain_shader_finds_no_uniform_and_sets_nothing)
{
    // Uses Shader itself instead of the recording class. Its own lookup finds nothing, so each
    // name is reported and stored as -1, and the program number stays 0.
    Shader plain;
    plain.load(*parse_config("shader_constant FLOAT gain 1\nglobal_constant CAMERA_POS eye\n"));
    plain.bind_constants();
    EXPECT_EQ(log.text(), "<!> Unable to bind shader value gain\n"
                          "<!> Unable to bind shader value eye\n");
    EXPECT_EQ(plain.locations, (std::map<std::string, int>{{"gain", -1}, {"eye", -1}}));
    EXPECT_EQ(plain.program, 0);
}

TEST_F(Shader_test, shader_constants_send_their_configured_values)
{
    shader.uniforms = {{"gain", 0}, {"offset", 1}, {"tint", 2}, {"plane", 3}};
    // The last two lines differ in effect: "unknown" has no kind and is never sent, while
    // "missing" has a kind but no uniform and is still sent, to location -1.
    shader.declare("shader_constant FLOAT gain 0.75\n"
                   "shader_constant VECTOR2F offset 1 2\n"
                   "shader_constant VECTOR3F tint 1 0.5 0\n"
                   "shader_constant VECTOR4F plane 0 0 1 -2.5\n"
                   "shader_constant MATRIX unknown 1\n"
                   "shader_constant FLOAT missing 9\n");
    shader.apply_shader_constants();
    // The second pass must repeat the first exactly, which shows that sending does not use up or
    // change the stored values.
    shader.apply_shader_constants();
    const Calls pass = {"float 0 0.75", "vector2 1 1 2", "vector3 2 1 0.5 0", "vector4 3 0 0 1 -2.5",
                        "float -1 9"};
    Calls both = pass;
    both.insert(both.end(), pass.begin(), pass.end());
    EXPECT_EQ(shader.calls, both);
}

TEST_F(Shader_test, global_constants_read_camera_and_clock)
{
    shader.uniforms = {{"eye", 4}, {"time", 5}};
    shader.declare("global_constant CAMERA_POS eye\nglobal_constant TIME time\n");
    Controller pose;
    // The camera has no position of its own here: CAMERA_POS is read through the camera's
    // controller.
    pose.position = {1, -2, 3.5f};
    Camera camera;
    camera.controller = &pose;
    renderer.camera = &camera;
    clock.now = 12.25f;

    shader.apply_global_constants();
    // Only the clock moves between the two calls. The second call sends 13.5 in place of 12.25, so
    // the time is read at each call and not kept from binding.
    clock.now = 13.5f;
    shader.apply_global_constants();
    EXPECT_EQ(shader.calls, (Calls{"vector3 4 1 -2 3.5", "float 5 12.25", "vector3 4 1 -2 3.5", "float 5 13.5"}));

    // Without a camera, a renderer or a window layer: the origin and 0.
    shader.calls.clear();
    // Takes the sources away in two steps. Without a camera the position falls back to 0 0 0 while
    // the time is still 13.5; without the two global instances the time becomes 0 as well. Each
    // constant is still sent.
    renderer.camera = nullptr;
    shader.apply_global_constants();
    Renderer::instance = nullptr;
    Base::instance = nullptr;
    shader.apply_global_constants();
    EXPECT_EQ(shader.calls, (Calls{"vector3 4 0 0 0", "float 5 13.5", "vector3 4 0 0 0", "float 5 0"}));
}

TEST_F(Shader_test, light_constants_read_the_light)
{
    shader.uniforms = {{"pos", 0}, {"inv", 1}, {"radius", 2}, {"color", 3}, {"wrong", 4}};
    // The last declaration uses a word of another keyword, so it has no kind. Although "wrong" has
    // location 4, no call with that location appears in any case below.
    shader.declare("light_constant LIGHT_POS pos\n"
                   "light_constant LIGHT_INV_RADIUS inv\n"
                   "light_constant LIGHT_RADIUS radius\n"
                   "light_constant LIGHT_COLOR color\n"
                   "light_constant CAMERA_POS wrong\n");
    Material orange;
    orange.channels[Material::COLOR].color = {1, 0.5f, 0};
    Material grey_texture;
    Image image;
    image.create(1, 1, Image::FORMAT_RGB, 1);
    // One byte pixel. The colour lookup scales bytes by 0.00392, so 255 gives 0.9996 and not 1,
    // and 128 gives 0.50176.
    image.pixels = {255, 128, 0};
    Texture texture;
    texture.set_image(&image);
    grey_texture.channels[Material::COLOR].kind = Material_channel::TEXTURE;
    grey_texture.channels[Material::COLOR].texture = &texture;

    // The light's intensity serves as its radius: an intensity of 4 must give a radius of 4 and an
    // inverse of 0.25.
    struct Light_case {
        Material* material;
        float intensity;
        Calls calls;
    };
    // The colour goes out as four numbers with a fixed 1 at the end, whether it comes from a
    // colour channel, a texture or the white default.
    const Light_case cases[] = {
        {&orange, 4, {"vector3 0 2 -1 0.5", "float 1 0.25", "float 2 4", "vector4 3 1 0.5 0 1"}},
        // A zero radius has an infinite inverse.
        {&orange, 0, {"vector3 0 2 -1 0.5", "float 1 inf", "float 2 0", "vector4 3 1 0.5 0 1"}},
        // Without a material the light is white.
        {nullptr, 2, {"vector3 0 2 -1 0.5", "float 1 0.5", "float 2 2", "vector4 3 1 1 1 1"}},
        {&grey_texture, 1, {"vector3 0 2 -1 0.5", "float 1 1", "float 2 1", "vector4 3 0.9996 0.50176 0 1"}},
    };
    Controller pose;
    pose.position = {2, -1, 0.5f};
    for (const Light_case& c : cases) {
        // A new light for each case, so nothing carries over from the case before.
        Primitive_point light;
        light.controller = &pose;
        light.material = c.material;
        light.intensity = c.intensity;
        shader.calls.clear();
        shader.apply_light_constants(&light);
        EXPECT_EQ(shader.calls, c.calls) << c.intensity;
    }
    shader.calls.clear();
    // A null light is accepted and sends nothing at all, not even default values.
    shader.apply_light_constants(nullptr);
    EXPECT_TRUE(shader.calls.empty());
}

TEST_F(Shader_test, material_values_from_channels)
{
    shader.uniforms = {{"f0", 0}, {"f1", 1}, {"f3", 3}, {"v3", 4}, {"v4", 5}, {"v2", 6}, {"far", 7}, {"neg", 8}};
    // Eight declarations but only five calls per material: the two-component type sends nothing,
    // and channels 6 and -1 lie outside the material's list. All eight have a location, so a
    // missing uniform is not the reason.
    shader.declare("material_constant MATERIAL_FLOAT f0 0\n"
                   "material_constant MATERIAL_FLOAT f1 1\n"
                   "material_constant MATERIAL_FLOAT f3 3\n"
                   "material_constant MATERIAL_VECTOR3F v3 0\n"
                   "material_constant MATERIAL_VECTOR4F v4 0\n"
                   "material_constant MATERIAL_VECTOR2F v2 0\n"
                   "material_constant MATERIAL_FLOAT far 6\n"
                   "material_constant MATERIAL_VECTOR3F neg -1\n");
    // Removes the "set_shader" left by binding, so that the list can be checked for emptiness
    // after the loop.
    renderer.calls.clear();

    Image bytes;
    bytes.create(2, 1, Image::FORMAT_RGB, 1);
    // The first pixel starts with 255, 10, 20, which become 0.9996, 0.0392 and 0.0784. The second
    // pixel has other values, so reading the wrong one would show.
    bytes.pixels = {255, 10, 20, 30, 40, 50};
    Image floats;
    floats.create(1, 1, Image::FORMAT_RGB, 0);
    // Float images are read unscaled: 2.5 arrives as 2.5, beyond the range a byte could give.
    floats.set_float(0, 2.5f);
    Image empty;
    Texture byte_texture;
    byte_texture.set_image(&bytes);
    Texture float_texture;
    float_texture.set_image(&floats);
    // Three ways for a texture to have nothing to read: an empty image list, a list with one null
    // entry, and an image without pixels. A null texture pointer is the fourth, used directly in
    // the table.
    Texture no_images;
    Texture null_image;
    null_image.set_number_of_images(1);
    Texture empty_image;
    empty_image.set_image(&empty);

    // Leaves the channel's colour field at its initial value, which is the 0 0 0 expected wherever
    // the texture cannot be read.
    auto texture_channel = [](Texture* texture) {
        Material_channel channel;
        channel.kind = Material_channel::TEXTURE;
        channel.texture = texture;
        return channel;
    };
    auto scalar = [](float value) {
        Material_channel channel;
        channel.kind = Material_channel::SCALAR;
        channel.value = value;
        return channel;
    };

    // Channel 0 feeds f0, v3 and v4, and channel 1 feeds f1. Channel 3 is the same scalar in each
    // case, so "float 3 1.33" repeats in all of them.
    struct Material_case {
        const char* what;
        Material_channel channel0;
        Material_channel channel1;
        Calls calls;
    };
    Material_channel white;
    white.kind = Material_channel::COLOR;
    white.color = {1, 1, 1};
    // A float constant does not read a colour channel: in the first case f0 sends 0 although the
    // colour is white.
    const Material_case cases[] = {
        {"colour and scalar", white, scalar(0.5f),
         {"float 0 0", "float 1 0.5", "float 3 1.33", "vector3 4 1 1 1", "vector4 5 1 1 1 1"}},
        {"byte texture", texture_channel(&byte_texture), texture_channel(&float_texture),
         {"float 0 0.9996", "float 1 2.5", "float 3 1.33", "vector3 4 0.9996 0.0392 0.0784",
          "vector4 5 0.9996 0.0392 0.0784 1"}},
        // A texture channel with nothing to read gives 0; the colour lookups
        // give the channel's colour field.
        {"no images", texture_channel(&no_images), texture_channel(&null_image),
         {"float 0 0", "float 1 0", "float 3 1.33", "vector3 4 0 0 0", "vector4 5 0 0 0 1"}},
        {"empty image", texture_channel(&empty_image), texture_channel(nullptr),
         {"float 0 0", "float 1 0", "float 3 1.33", "vector3 4 0 0 0", "vector4 5 0 0 0 1"}},
    };
    for (const Material_case& c : cases) {
        Material material;
        material.channels[0] = c.channel0;
        material.channels[1] = c.channel1;
        material.channels[3] = scalar(1.33f);
        shader.calls.clear();
        shader.apply_material_constants(&material);
        EXPECT_EQ(shader.calls, c.calls) << c.what;
    }
    // Reading a texture's first pixel for a value must not bind the texture or touch a unit.
    EXPECT_TRUE(renderer.calls.empty());

    // A material whose list lost channels reads none of them.
    Material short_list;
    // Only channel 0 is left, so the constants for channels 1 and 3 send nothing, not even 0.
    // Channel 0 still has its initial white.
    short_list.channels.resize(1);
    shader.calls.clear();
    shader.apply_material_constants(&short_list);
    EXPECT_EQ(shader.calls, (Calls{"float 0 0", "vector3 4 1 1 1", "vector4 5 1 1 1 1"}));
    shader.calls.clear();
    shader.apply_material_constants(nullptr);
    EXPECT_TRUE(shader.calls.empty());
}

TEST_F(Shader_test, texture_units_are_counted_per_call)
{
    // Each texture declaration takes the next unit: absent 0, bump 1, colour 2, far 3. The float
    // constant between them takes none.
    std::string text = "material_constant MATERIAL_TEXTURE absent 0\n"
                       "material_constant MATERIAL_FLOAT between 3\n"
                       "material_constant MATERIAL_TEXTURE bump 1\n"
                       "material_constant MATERIAL_TEXTURE colour 4\n"
                       "material_constant MATERIAL_TEXTURE far 9\n";
    // Named after the unit each one gets, following the four texture declarations above. unit8 and
    // unit9 are past the limit of eight units.
    for (int i = 4; i < 10; ++i)
        text += "material_constant MATERIAL_TEXTURE unit" + std::to_string(i) + " 0\n";
    // "absent" and unit4 to unit6 are left out and so show up with location -1. "far" has a
    // location, which makes it clear that its missing call is due to its channel.
    shader.uniforms = {{"between", 20}, {"bump", 21}, {"colour", 22}, {"far", 23}, {"unit7", 27}, {"unit8", 28},
                       {"unit9", 29}};
    shader.declare(text);

    Texture diffuse;
    Texture normals;
    renderer.names = {{&diffuse, "diffuse"}, {&normals, "normals"}};
    Material material;
    material.channels[0].kind = Material_channel::TEXTURE;
    material.channels[0].texture = &diffuse;
    material.channels[1].kind = Material_channel::TEXTURE;
    material.channels[1].texture = &normals;
    // Channel 4 is the colour white: no texture.

    renderer.calls.clear();
    // The second pass expects the same numbers, so the unit count has to start at 0 again in each
    // call and not continue from 9.
    for (int pass = 0; pass < 2; ++pass) {
        shader.calls.clear();
        renderer.calls.clear();
        shader.apply_material_constants(&material);
        // The first uniform does not exist: its unit is bound all the same.
        EXPECT_EQ(renderer.calls, (Calls{"bind 0 diffuse", "bind 1 normals", "disable 2", "bind 4 diffuse",
                                         "bind 5 diffuse", "bind 6 diffuse", "bind 7 diffuse"}));
        // Channel 9 is skipped but keeps its unit 3; units 8 and 9 bind
        // nothing and still name their unit.
        EXPECT_EQ(shader.calls, (Calls{"int -1 0", "float 20 0", "int 21 1", "int 22 2", "int -1 4", "int -1 5",
                                       "int -1 6", "int 27 7", "int 28 8", "int 29 9"}));
    }
}
