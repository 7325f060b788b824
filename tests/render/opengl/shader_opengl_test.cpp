/*
 * Checks the parts of the shader class that work without a window: cutting a text into its two
 * GLSL sources, the class the factory creates, and a load that fails. The splitting runs from a
 * table, while the other tests act on the shared factory and on the captured log.
 */
#include "render/opengl/shader_opengl.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "core/factory.h"
#include "render/opengl/renderer_opengl.h"
#include "tests/test_support.h"

struct Split_case {
    const char* what;
    std::string text;
    bool has_vertex;
    std::string vertex;
    bool has_fragment;
    std::string fragment;
};

// When a marker is absent, the expected source is the empty string. The last row gives its length,
// 20 = 2 + 15 + 3, because a plain literal would end at its first NUL byte.
const Split_case split_cases[] = {
    {"vertex first, line ends kept", "notes\n[Vertex shader]\nV\n[Fragment shader]\nF\n", true, "\nV\n", true,
     "\nF\n"},
    {"fragment first", "[Fragment shader]F[Vertex shader]V", true, "V", true, "F"},
    {"no fragment marker", "x[Vertex shader]V", true, "V", false, ""},
    {"no vertex marker", "[Fragment shader]F", false, "", true, "F"},
    {"no marker", "void main() {}", false, "", false, ""},
    {"empty text", "", false, "", false, ""},
    {"markers only", "[Vertex shader][Fragment shader]", true, "", true, ""},
    // Only the first occurrence of each marker counts: a later vertex
    // marker stays in the fragment source.
    {"repeated markers", "[Vertex shader]A[Fragment shader]B[Vertex shader]C", true, "A", true,
     "B[Vertex shader]C"},
    {"marker inside a marker", "[Vertex shader[Fragment shader]]F", false, "", true, "]F"},
    {"wrong case", "[vertex shader]V[Fragment Shader]F", false, "", false, ""},
    {"NUL bytes count", std::string("a\0[Vertex shader]b\0c", 20), true, std::string("b\0c", 3), false, ""},
};

TEST(Glsl_sections, split_by_first_markers)
{
    for (const Split_case& c : split_cases) {
        Glsl_sections sections = split_glsl_sections(c.text);
        EXPECT_EQ(sections.has_vertex, c.has_vertex) << c.what;
        EXPECT_EQ(sections.vertex, c.vertex) << c.what;
        EXPECT_EQ(sections.has_fragment, c.has_fragment) << c.what;
        EXPECT_EQ(sections.fragment, c.fragment) << c.what;
    }
}

TEST(Shader_opengl, renderer_installs_its_creator_for_shader)
{
    Shader* before = get_factory<Shader>().create_class("shader");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(typeid(*before), typeid(Shader));
    {
        // The renderer lives just for this block, and its constructor is what changes the creator,
        // so the first object has to be made before it.
        Renderer_opengl renderer;
        Shader* after = get_factory<Shader>().create_class("shader");
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(typeid(*after), typeid(Shader_opengl));
        delete after;
    }
    // An object made before keeps its class.
    EXPECT_EQ(typeid(*before), typeid(Shader));
    delete before;
}

TEST(Shader_opengl, unreadable_file_keeps_the_program)
{
    Log_capture log;
    Shader_opengl shader;
    // The 7 is an arbitrary mark that no OpenGL call made; finding it afterwards shows that
    // neither failed load touched the field.
    shader.program = 7;
    shader.load_from_file("missing.glsl");
    shader.load_from_file(".");
    EXPECT_EQ(log.text(), "(!) Couldn't load \"missing.glsl\"\n(!) Couldn't load \".\"\n");
    EXPECT_EQ(shader.program, 7);
}
