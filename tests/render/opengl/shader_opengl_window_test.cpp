/*
 * Runs the shader class against a real OpenGL context: compiling, linking, loading GLSL files,
 * binding constants and drawing. The usual path is a file written by the test, a config that names
 * it and its constants, bind_constants(), and then the apply calls, whose results are read back
 * from the program, the texture units or a pixel. The current program, the active texture unit,
 * the loaded extensions and Renderer::instance are shared state, so the order of calls matters.
 * Log_capture objects are opened just before the calls whose lines are compared.
 */
#include "render/opengl/shader_opengl.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "platform/base.h"
#include "render/image.h"
#include "render/opengl/gl_extensions.h"
#include "render/opengl/texture_opengl.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/input_base.h"
#include "tests/render/opengl/gl_window_fixture.h"
#include "tests/test_support.h"

namespace {

// Both end in a newline so that a section marker can be appended directly and still start on its
// own line.
const char* const VERTEX = "void main() { gl_Position = ftransform(); }\n";
const char* const WHITE = "void main() { gl_FragColor = vec4(1.0); }\n";

// The buffer starts zeroed, so a call that writes nothing gives an empty string. A log longer than
// INFO_LOG_SIZE - 1 characters is cut there and still ends in a NUL.
std::string info_log(int object)
{
    char buffer[Shader_opengl::INFO_LOG_SIZE] = {};
    gl_ext::glGetInfoLogARB(GLhandleARB(object), sizeof buffer, nullptr, buffer);
    return buffer;
}

// The -1 start value tells a query that wrote nothing apart from a status of 0 or 1.
GLint object_parameter(int object, GLenum name)
{
    GLint value = -1;
    gl_ext::glGetObjectParameterivARB(GLhandleARB(object), name, &value);
    return value;
}

// The log lines a text makes when streamed and ended with a newline: one
// line per line of the text, and an empty last one after a final newline.
std::string logged(const std::string& prefix, const std::string& text)
{
    std::string lines;
    std::size_t begin = 0;
    // With the prefix "(!) ", the text "a\nb\n" gives "(!) a\n(!) b\n(!) \n", and an empty text
    // gives the single line "(!) \n". The loop ends on the piece that has no newline after it, so
    // at least one line is made.
    while (true) {
        std::size_t end = text.find('\n', begin);
        lines += prefix + text.substr(begin, end == std::string::npos ? std::string::npos : end - begin) + "\n";
        if (end == std::string::npos)
            return lines;
        // After a final newline begin equals text.size(), which substr() still accepts and answers
        // with an empty string.
        begin = end + 1;
    }
}

// Reads a uniform back from the program object, which need not be the current one. OpenGL writes
// as many floats as the uniform's type has, whatever the count asked for, so the buffer holds 16,
// enough for a mat4, and is cut to count afterwards. Slots that were not written show up as -99.
std::vector<float> uniform_floats(const Shader& shader, const char* name, int count)
{
    std::vector<float> values(16, -99.0f);
    GLint location = gl_ext::glGetUniformLocationARB(GLhandleARB(shader.program), name);
    EXPECT_GE(location, 0) << name;
    gl_ext::glGetUniformfvARB(GLhandleARB(shader.program), location, values.data());
    values.resize(std::size_t(count));
    return values;
}

// Samplers are read through this too: their value is the number of the texture unit they sample
// from.
GLint uniform_int(const Shader& shader, const char* name)
{
    GLint value = -99;
    GLint location = gl_ext::glGetUniformLocationARB(GLhandleARB(shader.program), name);
    EXPECT_GE(location, 0) << name;
    gl_ext::glGetUniformivARB(GLhandleARB(shader.program), location, &value);
    return value;
}

// Leaves the given unit active, so later texture calls act on that unit and not on the one active
// before.
GLint bound_on_unit(int unit)
{
    gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    GLint handle = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &handle);
    return handle;
}

// A 2 x 2 byte image of one colour.
void fill_image(Image& image, unsigned char r, unsigned char g, unsigned char b)
{
    image.create(2, 2, Image::FORMAT_RGB, 1);
    // Steps over whole three-byte pixels; the size has to be a multiple of three or the last
    // writes would pass the end.
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
    }
}

// Makes the fixture's renderer reachable through Renderer::instance for the length of one test.
// The pointer is set after the base SetUp(), and does not own the renderer. It is cleared before
// the base TearDown(), so it cannot be left pointing at a renderer that is gone. The clock is a
// member so that a test can fix the time that a TIME constant receives.
struct Shader_opengl_window : Renderer_opengl_window {
    Input_base clock;

    void SetUp() override
    {
        Renderer_opengl_window::SetUp();
        Renderer::instance = renderer.get();
    }
    void TearDown() override
    {
        Renderer::instance = nullptr;
        Renderer_opengl_window::TearDown();
    }
};

}  // namespace

// One pair of sources with the status expected of each stage. The flags decide both the object
// states and the log text that the test builds, so a new row needs no further code.
struct Compile_case {
    const char* what;
    const char* vertex;
    const char* fragment;
    bool vertex_compiles;
    bool fragment_compiles;
    bool links;
};

const Compile_case compile_cases[] = {
    {"both compile and link", VERTEX, WHITE, true, true, true},
    {"vertex error", "void main() { gl_Position = undeclared; }\n", WHITE, false, true, false},
    {"fragment error", VERTEX, "void main() { gl_FragColor = vec3(1.0) }\n", true, false, false},
    {"both errors", "main(", "}", false, false, false},
    // Both compile; the program has no vertex entry point.
    {"link error", "float unused() { return 1.0; }\n", WHITE, true, true, false},
};

TEST_F(Shader_opengl_window, compile_and_link_log_their_lines)
{
    for (const Compile_case& c : compile_cases) {
        // A fresh capture for each row, so the comparison below sees the lines of one compile()
        // and nothing from the row before.
        Log_capture log;
        Shader_opengl shader;
        shader.compile(c.vertex, c.fragment);

        // This one is fatal because the queries below need a real program object; with 0 they
        // would report errors that hide the cause.
        ASSERT_NE(shader.program, 0) << c.what;
        EXPECT_NE(shader.vertex_shader, 0) << c.what;
        EXPECT_NE(shader.fragment_shader, 0) << c.what;
        EXPECT_EQ(object_parameter(shader.vertex_shader, GL_OBJECT_COMPILE_STATUS_ARB) != 0, c.vertex_compiles)
            << c.what;
        EXPECT_EQ(object_parameter(shader.fragment_shader, GL_OBJECT_COMPILE_STATUS_ARB) != 0,
                  c.fragment_compiles)
            << c.what;
        EXPECT_EQ(object_parameter(shader.program, GL_OBJECT_LINK_STATUS_ARB) != 0, c.links) << c.what;
        // Only the shaders that compiled are attached.
        EXPECT_EQ(object_parameter(shader.program, GL_OBJECT_ATTACHED_OBJECTS_ARB),
                  int(c.vertex_compiles) + int(c.fragment_compiles))
            << c.what;

        // The log is rebuilt in the order it must appear: the program number, the vertex error,
        // the fragment error, then the program's own log, which is due just when both shaders
        // compiled. Driver messages differ, so they are fetched from the objects and not written
        // out here.
        std::string expected = "( ) Bind shader to " + std::to_string(shader.program) + "\n";
        if (!c.vertex_compiles)
            expected += "(!) Vertex shader error:\n" + logged("(!) ", info_log(shader.vertex_shader));
        if (!c.fragment_compiles)
            expected += "(!) Fragment shader error:\n" + logged("(!) ", info_log(shader.fragment_shader));
        if (c.vertex_compiles && c.fragment_compiles)
            expected += logged("( ) ", info_log(shader.program));
        EXPECT_EQ(log.text(), expected) << c.what;
        // In the link error row no fixed heading contains the word, so it has to come from the
        // driver's link log.
        if (!c.vertex_compiles || !c.fragment_compiles || !c.links) {
            EXPECT_NE(log.text().find("error"), std::string::npos) << c.what << ": no compiler message";
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Shader_opengl_window, every_compile_makes_new_objects_and_a_failed_program_is_still_used)
{
    Log_capture log;
    Shader_opengl shader;
    shader.compile(VERTEX, WHITE);
    // The names are copied because the second compile() overwrites the fields, and the old program
    // is queried through its copy afterwards.
    const int first[3] = {shader.program, shader.vertex_shader, shader.fragment_shader};
    shader.compile(VERTEX, "not glsl");
    EXPECT_NE(shader.program, first[0]);
    EXPECT_NE(shader.vertex_shader, first[1]);
    EXPECT_NE(shader.fragment_shader, first[2]);
    // The earlier objects are not deleted.
    EXPECT_EQ(object_parameter(first[0], GL_OBJECT_LINK_STATUS_ARB), 1);

    // OpenGL refuses a program that did not link and keeps the one it had;
    // the renderer has asked for it all the same.
    renderer->set_shader(&shader);
    EXPECT_EQ(renderer->current_program, shader.program);
    // glGetError() also clears the flag, so the refused program leaves no error behind for a later
    // check.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
}

TEST_F(Shader_opengl_window, glsl_files_compile_their_sections_in_either_order)
{
    // The fragment section comes first and ordinary prose precedes it. The lone brace in the notes
    // would break the compile if that text reached either source.
    write_file("reversed.glsl", std::string("Notes before the first marker { are ignored.\n[Fragment shader]\n") +
                                    WHITE + "[Vertex shader]\n" + VERTEX);
    write_file("no_fragment.glsl", std::string("[Vertex shader]\n") + VERTEX);

    Shader_opengl shader;
    shader.load(*parse_config("file_glsl reversed.glsl\n"));
    ASSERT_NE(shader.program, 0);
    EXPECT_EQ(object_parameter(shader.program, GL_OBJECT_LINK_STATUS_ARB), 1) << info_log(shader.program);

    // Opened after the first load, so that the captured text begins with the line about the
    // missing section.
    Log_capture log;
    Shader_opengl partial;
    partial.load_from_file("no_fragment.glsl");
    ASSERT_NE(partial.program, 0);
    const std::string warning = "(!) No [Fragment shader] in \"no_fragment.glsl\": its source is empty\n";
    // Just the start is compared, since the lines after the warning include messages that depend
    // on the driver.
    EXPECT_EQ(log.text().substr(0, warning.size()), warning);
    EXPECT_EQ(object_parameter(partial.program, GL_OBJECT_LINK_STATUS_ARB), 0);

    // A file that cannot be read keeps the program.
    const int program = partial.program;
    partial.load(*parse_config("file_glsl absent.glsl\n"));
    EXPECT_EQ(partial.program, program);
    EXPECT_NE(log.text().find("(!) Couldn't load \"absent.glsl\"\n"), std::string::npos);
}

TEST_F(Shader_opengl_window, uniforms_receive_the_constants_values)
{
    // The shader adds all its uniforms into the output colour. A GLSL compiler may drop a uniform
    // that does not affect the result, and its location would then be -1, which would fail the
    // read back and add lines to the bind log.
    write_file("all.glsl", std::string("[Vertex shader]\n") + VERTEX +
                               "[Fragment shader]\n"
                               "uniform float gain; uniform vec2 offset; uniform vec3 tint; uniform vec4 plane;\n"
                               "uniform float refraction; uniform float bump_level; uniform vec3 diffuse;\n"
                               "uniform vec4 diffuse4;\n"
                               "uniform sampler2D color_map; uniform sampler2D normal_map;\n"
                               "uniform vec3 light_position; uniform float light_inv_radius;\n"
                               "uniform float light_radius; uniform vec4 light_color;\n"
                               "uniform vec3 camera_position; uniform float time;\n"
                               "void main() {\n"
                               "    vec4 sum = vec4(gain + refraction + bump_level + light_inv_radius\n"
                               "                    + light_radius + time, offset, 0.0) + plane + diffuse4\n"
                               "             + light_color + vec4(tint + diffuse + light_position\n"
                               "                                  + camera_position, 0.0)\n"
                               "             + texture2D(color_map, vec2(0.5)) + texture2D(normal_map, vec2(0.5));\n"
                               "    gl_FragColor = sum;\n"
                               "}\n");
    Shader_opengl shader;
    // The number after a material constant is an index into the material's channels: refraction 3
    // takes the value of channels[3], while diffuse and diffuse4 both take the colour of
    // channels[2]. The absent sampler is put before the two real ones on purpose, to show what it
    // does to the unit numbers.
    shader.load(*parse_config("file_glsl all.glsl\n"
                              "shader_constant FLOAT gain 0.75\n"
                              "shader_constant VECTOR2F offset 1 2\n"
                              "shader_constant VECTOR3F tint 1 0.5 0\n"
                              "shader_constant VECTOR4F plane 0 0 1 -2.5\n"
                              "material_constant MATERIAL_FLOAT refraction 3\n"
                              "material_constant MATERIAL_FLOAT bump_level 1\n"
                              "material_constant MATERIAL_VECTOR3F diffuse 2\n"
                              "material_constant MATERIAL_VECTOR4F diffuse4 2\n"
                              "material_constant MATERIAL_TEXTURE not_in_program 0\n"
                              "material_constant MATERIAL_TEXTURE color_map 0\n"
                              "material_constant MATERIAL_TEXTURE normal_map 1\n"
                              "light_constant LIGHT_POS light_position\n"
                              "light_constant LIGHT_INV_RADIUS light_inv_radius\n"
                              "light_constant LIGHT_RADIUS light_radius\n"
                              "light_constant LIGHT_COLOR light_color\n"
                              "global_constant CAMERA_POS camera_position\n"
                              "global_constant TIME time\n"));
    ASSERT_EQ(object_parameter(shader.program, GL_OBJECT_LINK_STATUS_ARB), 1) << info_log(shader.program);
    {
        Log_capture log;
        // Binding looks names up in the linked program, so it comes after the load and before the
        // apply calls that use the locations.
        shader.bind_constants();
        EXPECT_EQ(log.text(), "<!> Unable to bind shader value not_in_program\n");
    }
    // Uniform calls write to whichever program is current, so the apply calls below depend on
    // this.
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), shader.program);

    // The poses are set on controllers of the test's own, so nothing hangs
    // on which classes the registry holds.
    Controller eye;
    eye.position = {4, 5, 6};
    Camera camera;
    camera.controller = &eye;
    renderer->camera = &camera;
    clock.now = 42.5f;

    Image colour_image;
    // Red and green differ in their first byte, 255 against 0. bump_level, which reads channel 1,
    // would therefore get a nonzero value if it were taken from the colour texture.
    fill_image(colour_image, 255, 0, 0);
    Image bump_image;
    fill_image(bump_image, 0, 255, 0);
    Texture_opengl colour_texture;
    colour_texture.set_image(&colour_image);
    Texture_opengl bump_texture;
    bump_texture.set_image(&bump_image);

    Material material;
    material.channels[0].kind = Material_channel::TEXTURE;
    material.channels[0].texture = &colour_texture;
    material.channels[1].kind = Material_channel::TEXTURE;
    material.channels[1].texture = &bump_texture;
    material.channels[2].kind = Material_channel::COLOR;
    material.channels[2].color = {0.25f, 0.5f, 0.75f};
    material.channels[3].value = 1.33f;

    Material light_material;
    light_material.channels[0].color = {1, 0.5f, 0.25f};
    Controller light_pose;
    light_pose.position = {7, 8, 9};
    Primitive_point light;
    light.controller = &light_pose;
    // An intensity of 4 is expected as a radius of 4 and an inverse radius of 1 / 4 = 0.25.
    light.intensity = 4;
    light.material = &light_material;

    shader.apply_global_constants();
    shader.apply_shader_constants();
    shader.apply_light_constants(&light);
    shader.apply_material_constants(&material);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    using F = std::vector<float>;
    // Exact comparison works here because the values are stored and returned as floats without
    // arithmetic. Fractions such as 0.75 are exact in binary, and 1.33f is the same literal on
    // both sides.
    EXPECT_EQ(uniform_floats(shader, "gain", 1), (F{0.75f}));
    EXPECT_EQ(uniform_floats(shader, "offset", 2), (F{1, 2}));
    EXPECT_EQ(uniform_floats(shader, "tint", 3), (F{1, 0.5f, 0}));
    EXPECT_EQ(uniform_floats(shader, "plane", 4), (F{0, 0, 1, -2.5f}));
    EXPECT_EQ(uniform_floats(shader, "refraction", 1), (F{1.33f}));
    // Pixel (0, 0) of the bump texture starts with the byte 0.
    EXPECT_EQ(uniform_floats(shader, "bump_level", 1), (F{0}));
    EXPECT_EQ(uniform_floats(shader, "diffuse", 3), (F{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(uniform_floats(shader, "diffuse4", 4), (F{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(uniform_floats(shader, "light_position", 3), (F{7, 8, 9}));
    EXPECT_EQ(uniform_floats(shader, "light_inv_radius", 1), (F{0.25f}));
    EXPECT_EQ(uniform_floats(shader, "light_radius", 1), (F{4}));
    EXPECT_EQ(uniform_floats(shader, "light_color", 4), (F{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(uniform_floats(shader, "camera_position", 3), (F{4, 5, 6}));
    EXPECT_EQ(uniform_floats(shader, "time", 1), (F{42.5f}));
    // The missing sampler took unit 0; the others follow it.
    EXPECT_EQ(uniform_int(shader, "color_map"), 1);
    EXPECT_EQ(uniform_int(shader, "normal_map"), 2);
    // A handle of 0 is what an empty unit reports, so the binding checks below would prove nothing
    // without these two.
    ASSERT_NE(colour_texture.handle, 0u);
    ASSERT_NE(bump_texture.handle, 0u);
    // Traced through the config: not_in_program takes unit 0 with channel 0, color_map unit 1 with
    // channel 0 again, and normal_map unit 2 with channel 1. The colour texture is therefore bound
    // twice.
    EXPECT_EQ(bound_on_unit(0), GLint(colour_texture.handle));
    EXPECT_EQ(bound_on_unit(1), GLint(colour_texture.handle));
    EXPECT_EQ(bound_on_unit(2), GLint(bump_texture.handle));

    // A material without textures (a colour in channel 0, nothing in 1)
    // disables the units and still names them.
    Material plain;
    shader.apply_material_constants(&plain);
    // The renderer's own record is checked here, where -1 stands for a unit without a texture;
    // OpenGL itself is not asked.
    for (int unit = 0; unit < 3; ++unit)
        EXPECT_EQ(renderer->bound_textures[std::size_t(unit)].handle, -1) << unit;
    EXPECT_EQ(uniform_int(shader, "color_map"), 1);
    EXPECT_EQ(uniform_int(shader, "normal_map"), 2);
    // The colour of an untouched channel is black, and the fourth component is filled with 1, as
    // it was for the colour set above.
    EXPECT_EQ(uniform_floats(shader, "diffuse4", 4), (F{0, 0, 0, 1}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Shader_opengl_window, a_tinted_textured_pass_draws_its_colour)
{
    // The texture is sampled at one fixed point, so the quad needs no texture coordinates and its
    // whole area gets one colour.
    write_file("tinted.glsl", std::string("[Vertex shader]\n") + VERTEX +
                                  "[Fragment shader]\n"
                                  "uniform vec3 tint; uniform sampler2D color_map;\n"
                                  "void main() { gl_FragColor = vec4(tint, 1.0) * texture2D(color_map, "
                                  "vec2(0.5)); }\n");
    Shader_opengl shader;
    shader.load(*parse_config("file_glsl tinted.glsl\n"
                              "shader_constant VECTOR3F tint 1 0.5 1\n"
                              "material_constant MATERIAL_TEXTURE color_map 0\n"));
    // Must precede the apply calls: it finds the locations they write to.
    shader.bind_constants();
    Image image;
    fill_image(image, 255, 255, 128);
    Texture_opengl texture;
    texture.set_image(&image);
    Material material;
    material.channels[0].kind = Material_channel::TEXTURE;
    material.channels[0].texture = &texture;

    renderer->clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    shader.apply_shader_constants();
    shader.apply_material_constants(&material);
    fill_rect(0, 0, WIDTH, HEIGHT);
    unsigned char pixel[3] = {};
    // Nothing has swapped the buffers yet, so the drawn image is still in the back buffer.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    // The tint scales the texel: 1 * 255 = 255, 0.5 * 255 = 127.5 and 1 * 128 = 128. The last two
    // allow a difference of 1 for the rounding to bytes.
    EXPECT_EQ(pixel[0], 255);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 128, 1);
}

TEST_F(Shader_opengl_window, matrices_are_sent_row_after_row)
{
    Shader_opengl shader;
    // All columns of both matrices go into the colour, which keeps the two uniforms active in the
    // linked program.
    shader.compile(VERTEX, "uniform mat3 m3; uniform mat4 m4;\n"
                           "void main() { gl_FragColor = vec4(m3[0] + m3[1] + m3[2], 1.0) + m4[0] + m4[1] + "
                           "m4[2] + m4[3]; }\n");
    // The setters take a location but no program, so this one has to be current before they run.
    renderer->set_shader(&shader);
    Shader_constant m3;
    m3.name = "m3";
    Shader_constant m4;
    m4.name = "m4";
    // Holds 1 to 16. The 3 x 3 matrix uses the first nine as rows 1 2 3, 4 5 6 and 7 8 9, not the
    // corner of the 4 x 4 one.
    float rows[16];
    for (int i = 0; i < 16; ++i)
        rows[i] = float(i + 1);
    shader.set_matrix3(shader.get_location(m3), rows);
    shader.set_matrix4(shader.get_location(m4), rows);

    // OpenGL hands matrices back column after column.
    std::vector<float> columns3 = uniform_floats(shader, "m3", 9);
    std::vector<float> columns4 = uniform_floats(shader, "m4", 16);
    // For r = 0 and c = 1 this compares columns3[3] with rows[1], which is 2. Distinct numbers
    // make a transposed matrix fail; equal ones would hide it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(columns3[std::size_t(c * 3 + r)], rows[r * 3 + c]) << r << " " << c;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(columns4[std::size_t(c * 4 + r)], rows[r * 4 + c]) << r << " " << c;
}

TEST_F(Shader_opengl_window, names_outside_the_program_are_reported_at_bind_only)
{
    Shader_opengl shader;
    shader.compile(VERTEX, WHITE);
    // The config names no GLSL file, so the program compiled above stays and just the constants
    // are added. The name gain appears twice with different types, and each entry is reported on
    // its own.
    shader.load(*parse_config("shader_constant FLOAT gain 1\n"
                              "shader_constant VECTOR4F gain 1 2 3 4\n"
                              "light_constant LIGHT_POS light_position\n"
                              "material_constant MATERIAL_TEXTURE color_map 0\n"));
    Primitive_point light;
    Material material;
    Log_capture log;
    shader.bind_constants();
    const std::string bind_lines = "<!> Unable to bind shader value gain\n"
                                   "<!> Unable to bind shader value gain\n"
                                   "<!> Unable to bind shader value light_position\n"
                                   "<!> Unable to bind shader value color_map\n";
    EXPECT_EQ(log.text(), bind_lines);
    // The captured text must stay as it was after binding: a line logged here would be repeated on
    // every pass that applies the constants.
    shader.apply_shader_constants();
    shader.apply_light_constants(&light);
    shader.apply_material_constants(&material);
    const float values[16] = {};
    shader.set_matrix4(-1, values);
    // OpenGL ignores location -1 without an error but answers other invalid ones with
    // GL_INVALID_OPERATION. Using -2 shows that the setter itself stops negative locations.
    shader.set_float(-2, 1);
    EXPECT_EQ(log.text(), bind_lines);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Shader_opengl_window, without_shader_objects_nothing_is_made_or_set)
{
    // The loader as a driver without any extension leaves it.
    init_extensions("", nullptr);
    Log_capture log;
    Shader_opengl shader;
    shader.compile(VERTEX, WHITE);
    EXPECT_EQ(log.text(), "(!) No shader objects in Shader_opengl::compile()\n");
    EXPECT_EQ(shader.program, 0);

    shader.load(*parse_config("shader_constant FLOAT gain 1\n"));
    Shader_constant gain;
    gain.name = "gain";
    EXPECT_EQ(shader.get_location(gain), -1);
    const float values[16] = {};
    // Both locations look valid, so a check for negative numbers would let them through; the
    // setters have to notice that the extension is absent.
    for (int location : {0, 1}) {
        shader.set_float(location, 1);
        shader.set_int(location, 1);
        shader.set_vector2(location, values);
        shader.set_vector3(location, values);
        shader.set_vector4(location, values);
        shader.set_matrix3(location, values);
        shader.set_matrix4(location, values);
    }
    shader.apply_shader_constants();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Loads the real entry points again before the fixture is torn down and other tests run. The
    // checks above are all non-fatal, so a failed one still reaches this line; a fatal one would
    // return early and skip it.
    init_extensions();
}
