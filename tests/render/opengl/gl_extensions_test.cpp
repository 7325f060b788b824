/*
 * Exercises the extension loader without a window or a driver: a test hands it an extension string
 * and a fake lookup, then inspects the global flags and pointers it sets. The helper run() empties
 * the lookup log and calls init_extensions; the fake lookups append to that log, and the log's
 * order ties a pointer to the name it was fetched for. Two kinds of expectation meet here: tables
 * written out by hand, and sweeps expanded from the loader's own list. Flags, pointers and log are
 * globals that outlive a test, so a check describes the latest run and must come after it.
 */
#include "render/opengl/gl_extensions.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// The lookups of a run, in order; the lookup answers the n-th one with the
// address of fake_code[n], so every pointer can be traced to its lookup.
std::vector<std::string> lookups;
// Only the addresses of these bytes matter; they are never read or called as code. 512 is more
// than the 261 entry points of the fullest run, so the modulo in the lookups does not wrap and the
// addresses within a run stay distinct.
std::array<char, 512> fake_code;

// The name is logged before the address is formed, so size() - 1 is this lookup's own position:
// the first lookup of a run gets fake_code[0], the second fake_code[1]. The result is never null.
void* record_lookup(const char* name)
{
    lookups.push_back(name);
    return &fake_code[(lookups.size() - 1) % fake_code.size()];
}

// Recomputes what record_lookup returned for a name by finding its position in the log. The first
// match wins, so if a name were fetched twice, the pointer from the second fetch would differ from
// this result. The modulo must stay the same as in record_lookup.
void* fake_address(const std::string& name)
{
    for (size_t i = 0; i < lookups.size(); ++i)
        if (lookups[i] == name)
            return &fake_code[i % fake_code.size()];
    // A name that was not looked up in this run gives null, which equals an unset pointer; callers
    // that compare against it have to rule out null separately.
    return nullptr;
}

// Fails for a single name and answers the others like record_lookup, to show what one missing
// function does to its neighbours.
void* lookup_failing_for_active_texture(const char* name)
{
    // Recording comes before the failure, so the failed name still counts as a lookup and the
    // later ones keep their positions.
    void* address = record_lookup(name);
    return std::string(name) == "glActiveTextureARB" ? nullptr : address;
}

// Logs the name although it yields nothing, so a test can tell a lookup that failed from one that
// was not attempted.
void* lookup_failing_always(const char* name)
{
    lookups.push_back(name);
    return nullptr;
}

// Clearing the log first makes positions start at 0 again, which record_lookup and fake_address
// both depend on. The flags and pointers are deliberately not touched here: resetting them is part
// of what init_extensions is tested for.
void run(const char* extension_string, Gl_lookup lookup = record_lookup)
{
    lookups.clear();
    init_extensions(extension_string, lookup);
}

// The entry points have many different function pointer types; turning them into void* lets them
// share one table and be compared with the fake addresses. The language leaves this cast to the
// platform, and platforms that hand out functions as void* support it.
template <typename Pointer>
void* address(Pointer pointer)
{
    return reinterpret_cast<void*>(pointer);
}

// The 53 names in the loader's test order, written out here rather
// than taken from the loader's table: each with its flag and the number of
// entry points a string offering only that name fetches.
struct Extension_case {
    const char* name;
    // A pointer to the flag rather than its value, so the row shows the state at the moment it is
    // read, after any run. It also serves as the flag's identity when two names share one.
    const bool* flag;
    // Includes the shared groups the name pulls in. GL_ARB_vertex_program has 19 program functions
    // plus 43 vertex attribute functions, 62 in all.
    size_t fetched_alone;
};
// The counts add up to 324, not 261, because three groups are counted under two names each: 19
// program functions, 43 vertex attribute functions and 1 blend equation, 63 together. A new
// extension needs a row here as well as in the loader's list, and its functions in
// every_entry_point.
const Extension_case extension_cases[] = {
    {"GL_ARB_depth_texture", &gl_ext::has_ARB_depth_texture, 0},
    {"GL_ARB_fragment_program", &gl_ext::has_ARB_fragment_program, 19},
    {"GL_ARB_fragment_shader", &gl_ext::has_ARB_fragment_shader, 0},
    {"GL_ARB_multisample", &gl_ext::has_ARB_multisample, 1},
    {"GL_ARB_multitexture", &gl_ext::has_ARB_multitexture, 10},
    {"GL_ARB_occlusion_query", &gl_ext::has_ARB_occlusion_query, 8},
    {"GL_ARB_shader_objects", &gl_ext::has_ARB_shader_objects, 39},
    {"GL_ARB_shading_language_100", &gl_ext::has_ARB_shading_language_100, 0},
    {"GL_ARB_shadow", &gl_ext::has_ARB_shadow, 0},
    {"GL_ARB_shadow_ambient", &gl_ext::has_ARB_shadow_ambient, 0},
    {"GL_ARB_texture_compression", &gl_ext::has_ARB_texture_compression, 7},
    {"GL_ARB_texture_cube_map", &gl_ext::has_ARB_texture_cube_map, 0},
    {"GL_ARB_texture_env_add", &gl_ext::has_ARB_texture_env_add, 0},
    {"GL_ARB_texture_env_combine", &gl_ext::has_ARB_texture_env_combine, 0},
    {"GL_ARB_texture_env_crossbar", &gl_ext::has_ARB_texture_env_crossbar, 0},
    {"GL_ARB_texture_env_dot3", &gl_ext::has_ARB_texture_env_dot3, 0},
    {"GL_ARB_transpose_matrix", &gl_ext::has_ARB_transpose_matrix, 4},
    {"GL_ARB_vertex_blend", &gl_ext::has_ARB_vertex_blend, 10},
    {"GL_ARB_vertex_buffer_object", &gl_ext::has_ARB_vertex_buffer_object, 11},
    {"GL_ARB_vertex_program", &gl_ext::has_ARB_vertex_program, 19 + 43},
    {"GL_ARB_vertex_shader", &gl_ext::has_ARB_vertex_shader, 3 + 43},
    {"GL_ATI_element_array", &gl_ext::has_ATI_element_array, 3},
    {"GL_ATI_envmap_normalmap", &gl_ext::has_ATI_envmap_normalmap, 4},
    {"GL_ATI_fragment_shader", &gl_ext::has_ATI_fragment_shader, 14},
    {"GL_ATI_map_object_buffer", &gl_ext::has_ATI_map_object_buffer, 2},
    {"GL_ATI_pn_triangles", &gl_ext::has_ATI_pn_triangles, 2},
    {"GL_ATI_texture_float", &gl_ext::has_ATI_texture_float, 0},
    {"GL_ATI_texture_mirror_once", &gl_ext::has_ATI_texture_mirror_once, 0},
    {"GL_ATI_vertex_array_object", &gl_ext::has_ATI_vertex_array_object, 12},
    {"GL_ATI_vertex_attrib_array_object", &gl_ext::has_ATI_vertex_attrib_array_object, 1},
    {"GL_ATI_vertex_streams", &gl_ext::has_ATI_vertex_streams, 37},
    {"GL_EXT_blend_color", &gl_ext::has_EXT_blend_color, 1},
    {"GL_EXT_blend_func_separate", &gl_ext::has_EXT_blend_func_separate, 1},
    {"GL_EXT_blend_minmax", &gl_ext::has_EXT_blend_minmax, 1},
    {"GL_EXT_blend_subtract", &gl_ext::has_EXT_blend_subtract, 1},
    {"GL_EXT_draw_range_elements", &gl_ext::has_EXT_draw_range_elements, 1},
    {"GL_EXT_fog_coord", &gl_ext::has_EXT_fog_coord, 5},
    {"GL_EXT_packed_pixels", &gl_ext::has_EXT_packed_pixels, 0},
    {"GL_EXT_polygon_offset", &gl_ext::has_EXT_polygon_offset, 1},
    {"GL_EXT_stencil_wrap", &gl_ext::has_EXT_stencil_wrap, 0},
    {"GL_EXT_texture3D", &gl_ext::has_EXT_texture3D, 1},
    {"GL_EXT_texture_compression_s3tc", &gl_ext::has_EXT_texture_compression_s3tc, 0},
    {"GL_EXT_texture_edge_clamp", &gl_ext::has_texture_edge_clamp, 0},
    {"GL_SGIS_texture_edge_clamp", &gl_ext::has_texture_edge_clamp, 0},
    {"GL_EXT_texture_filter_anisotropic", &gl_ext::has_EXT_texture_filter_anisotropic, 0},
    {"GL_EXT_texture_lod_bias", &gl_ext::has_EXT_texture_lod_bias, 0},
    {"GL_EXT_texture_rectangle", &gl_ext::has_EXT_texture_rectangle, 0},
    {"GL_HP_occlusion_test", &gl_ext::has_HP_occlusion_test, 0},
    {"GL_NV_blend_square", &gl_ext::has_NV_blend_square, 0},
    {"GL_NV_occlusion_query", &gl_ext::has_NV_occlusion_query, 7},
    {"GL_NV_register_combiners", &gl_ext::has_NV_register_combiners, 13},
    {"GL_NV_texture_env_combine4", &gl_ext::has_NV_texture_env_combine4, 0},
    {"GL_SGIS_generate_mipmap", &gl_ext::has_SGIS_generate_mipmap, 0},
};

// Joins the names of extension_cases with single blanks, forwards or backwards. The result is a
// temporary where callers write every_name().c_str(); it lives until the full call to run() has
// ended, but the pointer must not be kept longer.
std::string every_name(bool reversed = false)
{
    std::string text;
    const size_t count = std::size(extension_cases);
    for (size_t i = 0; i < count; ++i) {
        // A blank goes between names and not after the last, so the final name is ended by the end
        // of the string instead of by a separator.
        if (!text.empty())
            text += ' ';
        // Reversed, i = 0 picks index 52 and i = 52 picks index 0.
        text += extension_cases[reversed ? count - 1 - i : i].name;
    }
    return text;
}

// Every flag and pointer, expanded from the loader's table, for the sweeps
// "all false", "all null", "each holds its own lookup's result".
struct Named_flag {
    const char* name;
    // A copy taken when all_flags() is called; a later run does not change it.
    bool value;
};
// Defines the list's macros so that each flag becomes one initialiser and groups and entry points
// expand to nothing, then includes the list inside the braces. A pair of names sharing a flag
// yields one row, hence 52 flags for 53 names. The list is expanded again in all_pointers(), so it
// must stay includable more than once.
std::vector<Named_flag> all_flags()
{
    return {
#define VORLANE_GL_EXTENSION(suffix) {"has_" #suffix, gl_ext::has_##suffix},
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second) {"has_" #flag, gl_ext::has_##flag},
#define VORLANE_GL_GROUP(condition)
#define VORLANE_GL_END_GROUP()
#define VORLANE_GL_ENTRY(type, name)
#include "render/opengl/gl_extension_list.h"
    };
}

struct Named_pointer {
    std::string name;
    void* value;
};
// The counterpart of all_flags(): here flags and group markers expand to nothing and each entry
// point yields its name and current value. Since the group conditions are dropped, functions of
// extensions that are off are listed too, which is what lets a test see that they are null.
std::vector<Named_pointer> all_pointers()
{
    return {
#define VORLANE_GL_EXTENSION(suffix)
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second)
#define VORLANE_GL_GROUP(condition)
#define VORLANE_GL_END_GROUP()
#define VORLANE_GL_ENTRY(type, name) {#name, address(gl_ext::name)},
#include "render/opengl/gl_extension_list.h"
    };
}

// Gives the names of the flags that are true now, in the order of the loader's list and with the
// "has_" prefix, as in "has_ARB_multitexture". Comparing names instead of a count makes a failure
// say which flag was wrong.
std::vector<std::string> set_flags()
{
    std::vector<std::string> names;
    for (const auto& flag : all_flags())
        if (flag.value)
            names.push_back(flag.name);
    return names;
}

// Gives the names of the pointers that are not null now, whatever the flags say, so a function
// fetched for an extension that is off would show up.
std::vector<std::string> set_pointers()
{
    std::vector<std::string> names;
    for (const auto& pointer : all_pointers())
        if (pointer.value)
            names.push_back(pointer.name);
    return names;
}

} // namespace

// --- is_extension_supported ---------------------------------------------

struct Supported_case {
    const char* extensions;
    const char* name;
    bool supported;
};
// The overlap row in numbers: "GL_X_GL_X" is 9 characters long and matches at offset 0, but is
// followed by '_'. The search resumes at offset 9 and so misses the match at offset 5, which would
// have ended exactly at the end of the 14 characters. In "GL_ARB_shadowGL_ARB_shadow" the second
// match starts right where the first ends, so it is found.
const Supported_case supported_cases[] = {
    // Whole names only: the match inside the longer name is followed by '_'.
    {"GL_ARB_shadow_ambient", "GL_ARB_shadow", false},
    {"GL_ARB_shadow_ambient GL_ARB_depth_texture", "GL_ARB_shadow", false},
    {"GL_ARB_shadow_ambient GL_ARB_shadow", "GL_ARB_shadow", true},
    {"GL_ARB_shadow GL_ARB_shadow_ambient", "GL_ARB_shadow", true},
    {"GL_ARB_shadow GL_ARB_shadow_ambient", "GL_ARB_shadow_ambient", true},
    {"GL_ARB_shadowGL_ARB_shadow", "GL_ARB_shadow", true},
    // The only word, the first, the last (no trailing blank), before a blank.
    {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
    {"GL_ARB_multitexture GL_EXT_fog_coord", "GL_ARB_multitexture", true},
    {"GL_EXT_fog_coord GL_ARB_multitexture", "GL_ARB_multitexture", true},
    {"GL_EXT_fog_coord GL_ARB_multitexture ", "GL_ARB_multitexture", true},
    // The character before the match is not looked at.
    {"XGL_ARB_multitexture GL_EXT_fog_coord", "GL_ARB_multitexture", true},
    {"GL_EXT_fog_coordGL_ARB_multitexture", "GL_ARB_multitexture", true},
    // Only the blank separates: tab, newline, carriage return do not.
    {"GL_ARB_multitexture\tGL_EXT_fog_coord", "GL_ARB_multitexture", false},
    {"GL_ARB_multitexture\nGL_EXT_fog_coord", "GL_ARB_multitexture", false},
    {"GL_ARB_multitexture\n", "GL_ARB_multitexture", false},
    {"GL_ARB_multitexture\r\n", "GL_ARB_multitexture", false},
    // Prefixes of the name, other case, nothing.
    {"GL_ARB_multi", "GL_ARB_multitexture", false},
    {"GL_ARB_multitextur GL_ARB_multitextures", "GL_ARB_multitexture", false},
    {"gl_arb_multitexture", "GL_ARB_multitexture", false},
    {"", "GL_ARB_multitexture", false},
    // After a rejected match the search goes on past its whole length, so a
    // match overlapping it is not seen.
    {"GL_X_GL_X_GL_X", "GL_X_GL_X", false},
    // An empty name is never offered.
    {"GL_ARB_shadow", "", false},
    {"GL_ARB_shadow ", "", false},
    {"", "", false},
};

// EXPECT lets the loop go on after a failure, and the message quotes both strings because blanks
// and empty names would otherwise be hard to see.
TEST(Gl_extensions_supported, whole_names)
{
    for (const auto& c : supported_cases)
        EXPECT_EQ(is_extension_supported(c.extensions, c.name), c.supported)
            << '"' << c.extensions << "\" / \"" << c.name << '"';
}

// The C string functions have undefined behaviour on null, so both arguments have to be checked
// before either is searched or measured.
TEST(Gl_extensions_supported, null_string_or_name)
{
    EXPECT_FALSE(is_extension_supported(nullptr, "GL_ARB_shadow"));
    // Null string and empty name together: neither special case may lead to reading the other
    // argument wrongly.
    EXPECT_FALSE(is_extension_supported(nullptr, ""));
    EXPECT_FALSE(is_extension_supported("GL_ARB_shadow", nullptr));
}

// --- init_extensions: flags ----------------------------------------------

TEST(Gl_extensions_init, table_has_52_flags_and_261_entry_points)
{
    // The tests below repeat 52 and 261 as plain numbers, so a change to the loader's list shows
    // here first and then has to be carried through them. The 53rd name is the second spelling of
    // the texture edge clamp.
    EXPECT_EQ(all_flags().size(), 52u);
    EXPECT_EQ(all_pointers().size(), 261u);
    EXPECT_EQ(std::size(extension_cases), 53u);
}

// The runs follow each other without any cleanup between them, so each row also checks that the
// flags and pointers of the row before are gone.
TEST(Gl_extensions_init, each_name_alone_sets_its_flag_only)
{
    for (const auto& c : extension_cases) {
        SCOPED_TRACE(c.name);
        run(c.name);
        // Compares flag addresses, not names: for either edge clamp name, both edge clamp rows are
        // expected to read true, since they point to the same variable.
        for (const auto& other : extension_cases)
            EXPECT_EQ(*other.flag, other.flag == c.flag) << other.name;
        // Counts over the loader's own list, so a flag missing from extension_cases could not be
        // set unnoticed.
        EXPECT_EQ(set_flags().size(), 1u);
        // The number of lookups and the number of filled pointers are checked apart: a function
        // looked up twice, or looked up and not stored, would make them differ.
        EXPECT_EQ(lookups.size(), c.fetched_alone);
        EXPECT_EQ(set_pointers().size(), c.fetched_alone);
    }
}

// The name check says which flag is missing; the count over the loader's list then covers all 52.
TEST(Gl_extensions_init, every_name_sets_every_flag)
{
    run(every_name().c_str());
    for (const auto& c : extension_cases)
        EXPECT_TRUE(*c.flag) << c.name;
    EXPECT_EQ(set_flags().size(), 52u);
}

TEST(Gl_extensions_init, whole_names_through_init)
{
    // One string with three traps. The shadow name is followed by '_' and is rejected, the
    // multitexture name counts despite the 'X' before it, and the fog name is rejected because a
    // tab follows it. The cube map name after that tab still counts, because it reaches the end of
    // the string.
    run("GL_ARB_shadow_ambient XGL_ARB_multitexture GL_EXT_fog_coord\tGL_ARB_texture_cube_map");
    EXPECT_TRUE(gl_ext::has_ARB_shadow_ambient);
    EXPECT_FALSE(gl_ext::has_ARB_shadow);
    EXPECT_TRUE(gl_ext::has_ARB_multitexture);
    EXPECT_FALSE(gl_ext::has_EXT_fog_coord);
    EXPECT_TRUE(gl_ext::has_ARB_texture_cube_map);
    // A name rejected by the whole-word rule must also leave its functions unfetched, not just its
    // flag false.
    EXPECT_EQ(gl_ext::glFogCoordfEXT, nullptr);
    EXPECT_NE(gl_ext::glActiveTextureARB, nullptr);
}

struct Edge_clamp_case {
    const char* extensions;
    bool flag;
};
// Either spelling is enough, in any order. The fifth row has names that share only parts with
// them, and in the last row both spellings are present but rejected, one for the "_x" and one for
// the tab.
const Edge_clamp_case edge_clamp_cases[] = {
    {"GL_SGIS_texture_edge_clamp", true},
    {"GL_EXT_texture_edge_clamp", true},
    {"GL_EXT_texture_edge_clamp GL_SGIS_texture_edge_clamp", true},
    {"GL_SGIS_texture_edge_clamp GL_EXT_texture_edge_clamp", true},
    {"GL_ARB_texture_env_add GL_SGIS_generate_mipmap", false},
    {"GL_SGIS_texture_edge_clamp_x GL_EXT_texture_edge_clamp\t", false},
};

TEST(Gl_extensions_init, edge_clamp_names_share_one_flag)
{
    for (const auto& c : edge_clamp_cases) {
        run(c.extensions);
        EXPECT_EQ(gl_ext::has_texture_edge_clamp, c.flag) << c.extensions;
        // None of the names in these rows has entry points, so even a true flag must cause no
        // lookup.
        EXPECT_TRUE(lookups.empty()) << c.extensions;
    }
}

TEST(Gl_extensions_init, null_or_empty_string_offers_nothing)
{
    // The cast gives the null the same type as the literals; with a bare nullptr the element type
    // of the list could not be deduced. "GL_" is the start of every name in extension_cases, yet
    // is not a whole one.
    for (const char* extensions : {static_cast<const char*>(nullptr), "", " ", "GL_"}) {
        run(extensions);
        EXPECT_TRUE(set_flags().empty());
        EXPECT_TRUE(set_pointers().empty());
        EXPECT_TRUE(lookups.empty());
    }
}

// --- init_extensions: shared groups --------------------------------------

TEST(Gl_extensions_init, fragment_program_alone_fetches_program_functions_only)
{
    run("GL_ARB_fragment_program");
    EXPECT_TRUE(gl_ext::has_ARB_fragment_program);
    EXPECT_FALSE(gl_ext::has_ARB_vertex_program);
    // ASSERT, because front() and back() on an empty log would be undefined.
    ASSERT_EQ(lookups.size(), 19u);
    EXPECT_EQ(lookups.front(), "glProgramStringARB");
    EXPECT_EQ(lookups.back(), "glIsProgramARB");
    EXPECT_NE(gl_ext::glProgramStringARB, nullptr);
    EXPECT_NE(gl_ext::glBindProgramARB, nullptr);
    EXPECT_NE(gl_ext::glIsProgramARB, nullptr);
    // The vertex attribute functions belong to the vertex program and the vertex shader, so the
    // fragment program must leave them null.
    EXPECT_EQ(gl_ext::glVertexAttrib1sARB, nullptr);
    EXPECT_EQ(gl_ext::glVertexAttribPointerARB, nullptr);
    EXPECT_EQ(gl_ext::glGetVertexAttribPointervARB, nullptr);
    EXPECT_EQ(gl_ext::glBindAttribLocationARB, nullptr);
}

// The shader's own 3 functions come first, at positions 0 to 2, and the shared 43 follow from
// position 3. The program functions, which the vertex program would bring along, must stay null.
TEST(Gl_extensions_init, vertex_shader_alone_fetches_its_own_and_vertex_attribute_functions)
{
    run("GL_ARB_vertex_shader");
    EXPECT_TRUE(gl_ext::has_ARB_vertex_shader);
    // Stops the test here if the log is short, since the lines below index into it.
    ASSERT_EQ(lookups.size(), 3u + 43u);
    EXPECT_EQ(lookups[0], "glBindAttribLocationARB");
    EXPECT_EQ(lookups[1], "glGetActiveAttribARB");
    EXPECT_EQ(lookups[2], "glGetAttribLocationARB");
    EXPECT_EQ(lookups[3], "glVertexAttrib1sARB");
    EXPECT_EQ(lookups.back(), "glGetVertexAttribPointervARB");
    EXPECT_NE(gl_ext::glBindAttribLocationARB, nullptr);
    EXPECT_NE(gl_ext::glGetAttribLocationARB, nullptr);
    EXPECT_NE(gl_ext::glVertexAttrib4NubARB, nullptr);
    EXPECT_NE(gl_ext::glEnableVertexAttribArrayARB, nullptr);
    EXPECT_EQ(gl_ext::glProgramStringARB, nullptr);
    EXPECT_EQ(gl_ext::glIsProgramARB, nullptr);
}

// Covers both shared groups at once: positions 0 to 18 are the 19 program functions, so the vertex
// attributes begin at 19. The vertex shader's own functions lie between the two groups in the list
// and must be skipped.
TEST(Gl_extensions_init, vertex_program_fetches_program_and_vertex_attribute_functions)
{
    run("GL_ARB_vertex_program");
    ASSERT_EQ(lookups.size(), 19u + 43u);
    EXPECT_EQ(lookups[0], "glProgramStringARB");
    EXPECT_EQ(lookups[19], "glVertexAttrib1sARB");
    EXPECT_EQ(gl_ext::glBindAttribLocationARB, nullptr);
}

TEST(Gl_extensions_init, shared_groups_are_fetched_once)
{
    // Fetched one name at a time, these five would take 62 + 19 + 46 + 1 + 1 = 129 lookups;
    // together they need 66, because each shared group is fetched when any of its names is
    // offered, and then once.
    run("GL_ARB_vertex_program GL_ARB_fragment_program GL_ARB_vertex_shader "
        "GL_EXT_blend_minmax GL_EXT_blend_subtract");
    const std::set<std::string> distinct(lookups.begin(), lookups.end());
    EXPECT_EQ(lookups.size(), 19u + 3u + 43u + 1u);
    // The total alone could hide one function fetched twice and another left out; equal sizes of
    // set and log rule out a repeat.
    EXPECT_EQ(distinct.size(), lookups.size());
}

TEST(Gl_extensions_init, either_blend_name_fetches_the_blend_equation)
{
    for (const char* extensions : {"GL_EXT_blend_subtract", "GL_EXT_blend_minmax"}) {
        run(extensions);
        // Comparing the whole log shows both that the function is fetched and that nothing else
        // is.
        EXPECT_EQ(lookups, std::vector<std::string>{"glBlendEquationEXT"}) << extensions;
        EXPECT_NE(gl_ext::glBlendEquationEXT, nullptr) << extensions;
    }
}

// --- init_extensions: fetch order ----------------------------------------

// Every entry point a string offering everything fetches, in fetch order,
// written out here rather than taken from the loader's table, so that two
// neighbours exchanged anywhere show.
const char* const every_entry_point[] = {
    // Multisample (1)
    "glSampleCoverageARB",
    // Multitexture (10)
    "glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord1fARB", "glMultiTexCoord1fvARB",
    "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB", "glMultiTexCoord3fARB", "glMultiTexCoord3fvARB",
    "glMultiTexCoord4fARB", "glMultiTexCoord4fvARB",
    // Occlusion queries (8)
    "glGenQueriesARB", "glDeleteQueriesARB", "glIsQueryARB", "glBeginQueryARB", "glEndQueryARB", "glGetQueryivARB",
    "glGetQueryObjectivARB", "glGetQueryObjectuivARB",
    // Shader objects (39)
    "glDeleteObjectARB", "glGetHandleARB", "glDetachObjectARB", "glCreateShaderObjectARB", "glShaderSourceARB",
    "glCompileShaderARB", "glCreateProgramObjectARB", "glAttachObjectARB", "glLinkProgramARB",
    "glUseProgramObjectARB", "glValidateProgramARB", "glUniform1fARB", "glUniform2fARB", "glUniform3fARB",
    "glUniform4fARB", "glUniform1iARB", "glUniform2iARB", "glUniform3iARB", "glUniform4iARB", "glUniform1fvARB",
    "glUniform2fvARB", "glUniform3fvARB", "glUniform4fvARB", "glUniform1ivARB", "glUniform2ivARB", "glUniform3ivARB",
    "glUniform4ivARB", "glUniformMatrix2fvARB", "glUniformMatrix3fvARB", "glUniformMatrix4fvARB",
    "glGetObjectParameterfvARB", "glGetObjectParameterivARB", "glGetInfoLogARB", "glGetAttachedObjectsARB",
    "glGetUniformLocationARB", "glGetActiveUniformARB", "glGetUniformfvARB", "glGetUniformivARB",
    "glGetShaderSourceARB",
    // Texture compression (7)
    "glCompressedTexImage1DARB", "glCompressedTexImage2DARB", "glCompressedTexImage3DARB",
    "glCompressedTexSubImage1DARB", "glCompressedTexSubImage2DARB", "glCompressedTexSubImage3DARB",
    "glGetCompressedTexImageARB",
    // Transpose matrices (4)
    "glLoadTransposeMatrixfARB", "glLoadTransposeMatrixdARB", "glMultTransposeMatrixfARB",
    "glMultTransposeMatrixdARB",
    // Vertex blend (10)
    "glWeightbvARB", "glWeightsvARB", "glWeightivARB", "glWeightfvARB", "glWeightdvARB", "glWeightubvARB",
    "glWeightusvARB", "glWeightuivARB", "glWeightPointerARB", "glVertexBlendARB",
    // Vertex buffer objects (11)
    "glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB", "glBufferDataARB",
    "glBufferSubDataARB", "glGetBufferSubDataARB", "glMapBufferARB", "glUnmapBufferARB", "glGetBufferParameterivARB",
    "glGetBufferPointervARB",
    // Program functions, shared by the vertex and fragment programs (19)
    "glProgramStringARB", "glBindProgramARB", "glDeleteProgramsARB", "glGenProgramsARB",
    "glProgramEnvParameter4dARB", "glProgramEnvParameter4dvARB", "glProgramEnvParameter4fARB",
    "glProgramEnvParameter4fvARB", "glProgramLocalParameter4dARB", "glProgramLocalParameter4dvARB",
    "glProgramLocalParameter4fARB", "glProgramLocalParameter4fvARB", "glGetProgramEnvParameterdvARB",
    "glGetProgramEnvParameterfvARB", "glGetProgramLocalParameterdvARB", "glGetProgramLocalParameterfvARB",
    "glGetProgramivARB", "glGetProgramStringARB", "glIsProgramARB",
    // Vertex shader (3)
    "glBindAttribLocationARB", "glGetActiveAttribARB", "glGetAttribLocationARB",
    // Vertex attributes, shared by the vertex program and the vertex shader (43)
    "glVertexAttrib1sARB", "glVertexAttrib1fARB", "glVertexAttrib1dARB", "glVertexAttrib2sARB",
    "glVertexAttrib2fARB", "glVertexAttrib2dARB", "glVertexAttrib3sARB", "glVertexAttrib3fARB",
    "glVertexAttrib3dARB", "glVertexAttrib4sARB", "glVertexAttrib4fARB", "glVertexAttrib4dARB",
    "glVertexAttrib4NubARB", "glVertexAttrib1svARB", "glVertexAttrib1fvARB", "glVertexAttrib1dvARB",
    "glVertexAttrib2svARB", "glVertexAttrib2fvARB", "glVertexAttrib2dvARB", "glVertexAttrib3svARB",
    "glVertexAttrib3fvARB", "glVertexAttrib3dvARB", "glVertexAttrib4bvARB", "glVertexAttrib4svARB",
    "glVertexAttrib4ivARB", "glVertexAttrib4ubvARB", "glVertexAttrib4usvARB", "glVertexAttrib4uivARB",
    "glVertexAttrib4fvARB", "glVertexAttrib4dvARB", "glVertexAttrib4NbvARB", "glVertexAttrib4NsvARB",
    "glVertexAttrib4NivARB", "glVertexAttrib4NubvARB", "glVertexAttrib4NusvARB", "glVertexAttrib4NuivARB",
    "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
    "glGetVertexAttribdvARB", "glGetVertexAttribfvARB", "glGetVertexAttribivARB", "glGetVertexAttribPointervARB",
    // Element arrays (3)
    "glElementPointerATI", "glDrawElementArrayATI", "glDrawRangeElementArrayATI",
    // Environment bump maps (4)
    "glTexBumpParameterivATI", "glTexBumpParameterfvATI", "glGetTexBumpParameterivATI", "glGetTexBumpParameterfvATI",
    // Fragment shader operations (14)
    "glGenFragmentShadersATI", "glBindFragmentShaderATI", "glDeleteFragmentShaderATI", "glBeginFragmentShaderATI",
    "glEndFragmentShaderATI", "glPassTexCoordATI", "glSampleMapATI", "glColorFragmentOp1ATI",
    "glColorFragmentOp2ATI", "glColorFragmentOp3ATI", "glAlphaFragmentOp1ATI", "glAlphaFragmentOp2ATI",
    "glAlphaFragmentOp3ATI", "glSetFragmentShaderConstantATI",
    // Mapped object buffers (2)
    "glMapObjectBufferATI", "glUnmapObjectBufferATI",
    // PN triangles (2)
    "glPNTrianglesiATI", "glPNTrianglesfATI",
    // Vertex array objects (12)
    "glNewObjectBufferATI", "glIsObjectBufferATI", "glUpdateObjectBufferATI", "glGetObjectBufferfvATI",
    "glGetObjectBufferivATI", "glDeleteObjectBufferATI", "glArrayObjectATI", "glGetArrayObjectfvATI",
    "glGetArrayObjectivATI", "glVariantArrayObjectATI", "glGetVariantArrayObjectfvATI",
    "glGetVariantArrayObjectivATI",
    // Vertex attribute array objects (1)
    "glVertexAttribArrayObjectATI",
    // Vertex streams (37)
    "glClientActiveVertexStreamATI", "glVertexBlendEnviATI", "glVertexBlendEnvfATI", "glVertexStream2sATI",
    "glVertexStream2svATI", "glVertexStream2iATI", "glVertexStream2ivATI", "glVertexStream2fATI",
    "glVertexStream2fvATI", "glVertexStream2dATI", "glVertexStream2dvATI", "glVertexStream3sATI",
    "glVertexStream3svATI", "glVertexStream3iATI", "glVertexStream3ivATI", "glVertexStream3fATI",
    "glVertexStream3fvATI", "glVertexStream3dATI", "glVertexStream3dvATI", "glVertexStream4sATI",
    "glVertexStream4svATI", "glVertexStream4iATI", "glVertexStream4ivATI", "glVertexStream4fATI",
    "glVertexStream4fvATI", "glVertexStream4dATI", "glVertexStream4dvATI", "glNormalStream3bATI",
    "glNormalStream3bvATI", "glNormalStream3sATI", "glNormalStream3svATI", "glNormalStream3iATI",
    "glNormalStream3ivATI", "glNormalStream3fATI", "glNormalStream3fvATI", "glNormalStream3dATI",
    "glNormalStream3dvATI",
    // Blend colour (1)
    "glBlendColorEXT",
    // Separate blend functions (1)
    "glBlendFuncSeparateEXT",
    // Blend equation, shared by min/max and subtract (1)
    "glBlendEquationEXT",
    // Range elements (1)
    "glDrawRangeElementsEXT",
    // Fog coordinates (5)
    "glFogCoordfEXT", "glFogCoorddEXT", "glFogCoordfvEXT", "glFogCoorddvEXT", "glFogCoordPointerEXT",
    // Polygon offset (1)
    "glPolygonOffsetEXT",
    // 3D textures (1)
    "glTexImage3DEXT",
    // Occlusion queries, the second set (7)
    "glGenOcclusionQueriesNV", "glDeleteOcclusionQueriesNV", "glIsOcclusionQueryNV", "glBeginOcclusionQueryNV",
    "glEndOcclusionQueryNV", "glGetOcclusionQueryivNV", "glGetOcclusionQueryuivNV",
    // Register combiners (13)
    "glCombinerParameterfvNV", "glCombinerParameterfNV", "glCombinerParameterivNV", "glCombinerParameteriNV",
    "glCombinerInputNV", "glCombinerOutputNV", "glFinalCombinerInputNV", "glGetCombinerInputParameterfvNV",
    "glGetCombinerInputParameterivNV", "glGetCombinerOutputParameterfvNV", "glGetCombinerOutputParameterivNV",
    "glGetFinalCombinerInputParameterfvNV", "glGetFinalCombinerInputParameterivNV",
};

// The order is compared name by name with the hand-written table. Reordering the loader's list
// therefore fails here even if all pointers end up right.
TEST(Gl_extensions_init, fetch_order_offering_everything)
{
    ASSERT_EQ(std::size(every_entry_point), 261u);
    run(every_name().c_str());
    EXPECT_EQ(lookups, std::vector<std::string>(std::begin(every_entry_point), std::end(every_entry_point)));
    // fake_address() finds the first lookup of a name, so the pointer test below needs names that
    // are fetched once each.
    const std::set<std::string> distinct(lookups.begin(), lookups.end());
    EXPECT_EQ(distinct.size(), 261u);
}

// The loader walks its own list and asks whether each name is offered, so the driver's order must
// not matter.
TEST(Gl_extensions_init, fetch_order_does_not_follow_the_string)
{
    run(every_name().c_str());
    // A copy is needed, because the next run() clears the log.
    const std::vector<std::string> in_order = lookups;
    run(every_name(true).c_str());
    EXPECT_EQ(lookups, in_order);
}

// Catches a function stored in its neighbour's pointer: both would be non-null, but the address
// would belong to another position in the log.
TEST(Gl_extensions_init, each_pointer_holds_its_own_lookup_result)
{
    run(every_name().c_str());
    for (const auto& pointer : all_pointers()) {
        // Needed beside the comparison below: for a function that was never looked up, both sides
        // there would be null and compare equal.
        EXPECT_NE(pointer.value, nullptr) << pointer.name;
        EXPECT_EQ(pointer.value, fake_address(pointer.name)) << pointer.name;
    }
    // Three pointers named directly, without the macro expansion of all_pointers().
    // glActiveTextureARB is the second lookup and holds &fake_code[1]; glBufferDataARB comes after
    // 83 others and holds &fake_code[83].
    EXPECT_EQ(address(gl_ext::glActiveTextureARB), fake_address("glActiveTextureARB"));
    EXPECT_EQ(address(gl_ext::glBufferDataARB), fake_address("glBufferDataARB"));
    EXPECT_EQ(address(gl_ext::glUniformMatrix4fvARB), fake_address("glUniformMatrix4fvARB"));
}

// --- failures and repeated runs ------------------------------------------

TEST(Gl_extensions_init, failed_lookup_leaves_the_pointer_null_and_the_flag_true)
{
    // The failing function is the first of its group, so the checks show that a failure neither
    // stops the rest of the group nor the buffer functions after it.
    run("GL_ARB_multitexture GL_ARB_vertex_buffer_object", lookup_failing_for_active_texture);
    EXPECT_TRUE(gl_ext::has_ARB_multitexture);
    // A true flag therefore does not promise that each function is there; a caller has to check
    // the pointer itself.
    EXPECT_EQ(gl_ext::glActiveTextureARB, nullptr);
    EXPECT_NE(gl_ext::glClientActiveTextureARB, nullptr);
    EXPECT_NE(gl_ext::glMultiTexCoord4fvARB, nullptr);
    EXPECT_NE(gl_ext::glBindBufferARB, nullptr);
    // The failed lookup is among the 21.
    EXPECT_EQ(lookups.size(), 10u + 11u);
}

// Flags follow from the extension string alone. All 261 names are still tried, so no failure cuts
// the run short.
TEST(Gl_extensions_init, lookup_failing_always_leaves_every_flag_set)
{
    run(every_name().c_str(), lookup_failing_always);
    EXPECT_EQ(set_flags().size(), 52u);
    EXPECT_TRUE(set_pointers().empty());
    EXPECT_EQ(lookups.size(), 261u);
}

TEST(Gl_extensions_init, null_lookup_sets_flags_and_fetches_nothing)
{
    // Calls the loader directly, so the log still holds an earlier run and is not checked. The
    // empty pointer list shows both that a null lookup is not called and that older results are
    // cleared.
    init_extensions("GL_ARB_multitexture", nullptr);
    EXPECT_TRUE(gl_ext::has_ARB_multitexture);
    EXPECT_TRUE(set_pointers().empty());
}

// Goes from everything to one extension, then from everything to nothing, so that stale values
// would be left behind if a run merely added to the previous state.
TEST(Gl_extensions_init, every_run_resets_every_flag_and_pointer)
{
    run(every_name().c_str());
    // Without this the checks after the next run would prove nothing, as there might have been
    // nothing to clear.
    ASSERT_EQ(set_pointers().size(), 261u);

    run("GL_ARB_multitexture");
    EXPECT_EQ(set_flags(), std::vector<std::string>{"has_ARB_multitexture"});
    EXPECT_EQ(set_pointers().size(), 10u);
    EXPECT_EQ(gl_ext::glBindBufferARB, nullptr);

    // Fills everything again, because the null string must clear a full state and not just the 10
    // pointers left from before.
    run(every_name().c_str());
    run(nullptr);
    EXPECT_TRUE(set_flags().empty());
    EXPECT_TRUE(set_pointers().empty());
}
