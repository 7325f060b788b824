/*
 * Exercises the reading of material scripts, from text clean-up through texture paths to finished
 * materials. Script text goes in through a memory stream or a real file, and the results come back
 * out of the global factories for materials, textures and images, which the tests look up by name.
 * Because that state is shared, tests that read scripts hold a Registries object, and those that
 * depend on files make them in the working directory first. Many cases compare log text exactly,
 * so a reworded message fails here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/logger.h"
#include "portal/material_script.h"
#include "portal/portal_area.h"
#include "portal/portal_map.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/test_support.h"

namespace {

// Empties the registries a script fills, before and after each test, so
// table cases in one test do not see each other's materials.
struct Registries {
    Registries() { clear(); }
    ~Registries() { clear(); }
    static void clear()
    {
        // Materials point to textures and textures point to images, so the holders go before what
        // they point to.
        get_factory<Material>().destroy_objects();
        get_factory<Texture>().destroy_objects();
        get_factory<Image>().destroy_objects();
    }
};

// Makes a file (and its folders) in the test's working directory.
void touch(const std::string& path)
{
    // A bare name such as wall.tga has no parent path, so the folder step is passed over for it.
    std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // The one-letter content is no image. The path lookup only asks whether the file opens, so
    // that is enough.
    write_file(path, "x");
}

void read_script(const std::string& text, const std::string& name = "test.mtr")
{
    std::istringstream in(text);
    read_material_script(in, name);
}

// The file name of the texture of a channel, or "<kind N>" when the
// channel holds no texture.
std::string channel_path(const Material& material, int channel)
{
    // The bounds-checked at() throws on a channel number out of range, which fails the test
    // instead of reading past the channels.
    const Material_channel& entry = material.channels.at(channel);
    // The null check keeps a half-filled channel from crashing the test. It yields a text such as
    // <kind 1> that matches none of the expected paths, so the comparison fails and shows the
    // kind.
    if (entry.kind != Material_channel::TEXTURE || !entry.texture)
        return "<kind " + std::to_string(entry.kind) + ">";
    return entry.texture->file_name;
}

// The end of a log text as long as `size`, or all of a shorter one, to be
// compared whole with the lines a read should end with.
std::string text_end(const std::string& text, std::size_t size)
{
    // The min keeps the unsigned subtraction from wrapping when the log is shorter than expected.
    // A text of 10 characters and a size of 4 start at 6; a text of 3 starts at 0 and is returned
    // whole.
    return text.substr(text.size() - std::min(size, text.size()));
}

}  // namespace

struct Replace_case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* result;
};

TEST(Material_script, replace_all_takes_the_leftmost_occurrence_until_none_is_left)
{
    // The search has to see text formed by an earlier replacement. With ab to ba, aab becomes aba
    // and then baa; a single pass moving on behind each replacement would stop at aba. Likewise
    // aaa with aa to a shrinks to aa and then to a.
    const Replace_case cases[] = {
        {"a,b,,c,", ",", "", "abc"},
        {"textures\\base\\wall", "\\", "/", "textures/base/wall"},
        {"addnormals(x", "addnormals(", "", "x"},
        // Removing one occurrence can make another from its neighbours.
        {"addnoaddnormals(rmals(x", "addnormals(", "", "x"},
        {"aabb", "ab", "", ""},
        {"aaa", "aa", "a", "a"},
        {"ab", "ab", "ba", "ba"},
        {"aab", "ab", "ba", "baa"},
        {"((x(", "(", "", "x"},
        {"", ",", "", ""},
        {"no match", ",", "", "no match"},
        // An empty pattern, or a replacement holding its pattern, would
        // never finish: nothing, or each original occurrence once.
        {"abc", "", "x", "abc"},
        {"a-b-", "-", "--", "a--b--"},
    };
    for (const auto& c : cases) {
        // replace_all edits its argument in place, so each case works on its own copy and the
        // literal stays available for the failure message.
        std::string text = c.text;
        replace_all(text, c.pattern, c.replacement);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.pattern << " / " << c.replacement;
    }
}

// Candidates are tried in the order input, current, fallback. The fallback is returned without
// having to exist, as the cases with an empty file list show.
struct Path_case {
    const char* input;
    std::vector<std::string> files;  // exist before the read
    const char* current;
    const char* fallback;
    const char* path;
    const char* next;  // the token the stream holds after the read
};

TEST(Material_script, read_texture_path_rewrites_and_falls_back)
{
    // One path token is taken, after an optional map or addnormals keyword, and the stream is left
    // right behind it. Commas and opening brackets are removed but closing ones stay:
    // addnormals(textures/x_local,heightmap(textures/x_h,4)) written without spaces turns into
    // textures/x_localheightmaptextures/x_h4)) before .tga is added. A name already containing
    // .tga, even in the middle as in x.tga.bak, gets no second one.
    const Path_case cases[] = {
        {"textures/base/wall }", {"textures/base/wall.tga"}, "wall.tga", "default", "textures/base/wall.tga", "}"},
        {"textures/base/wall }", {"wall.tga"}, "wall.tga", "default", "wall.tga", "}"},
        {"textures/base/wall }", {}, "wall.tga", "default", "default", "}"},
        {"map textures/a x", {"textures/a.tga"}, "c", "f", "textures/a.tga", "x"},
        {"Map textures/a x", {"textures/a.tga"}, "c", "f", "textures/a.tga", "x"},
        {"addnormals( textures/x_local, heightmap( textures/x_h, 4 ) )", {"textures/x_local.tga"}, "c", "f",
         "textures/x_local.tga", "heightmap("},
        {"addnormals textures/x_local", {"textures/x_local.tga"}, "c", "f", "textures/x_local.tga", ""},
        {"map addnormals(textures/x_local,heightmap(textures/x_h,4))", {"textures/x_localheightmaptextures/x_h4)).tga"},
         "c", "f", "textures/x_localheightmaptextures/x_h4)).tga", ""},
        {"addnormals(textures/x_local,heightmap(textures/x_h,4)) y", {"cur.tga"}, "cur.tga", "f", "cur.tga", "y"},
        {"textures\\base\\wall_s.tga", {"textures/base/wall_s.tga"}, "c", "f", "textures/base/wall_s.tga", ""},
        {"x.tga.bak", {"x.tga.bak"}, "c", "f", "x.tga.bak", ""},
        // Only the order of the keywords counts: "map" after "addnormals(".
        {"addnormals( map a", {"map.tga", "a.tga"}, "c", "f", "map.tga", "a"},
        // The current path is tried as it is, without rewriting.
        {"missing", {"cur,rent"}, "cur,rent", "f", "cur,rent", ""},
        // At the end of the input the path is ".tga", which is tried too.
        {"", {".tga"}, "c", "f", ".tga", ""},
        {"", {}, "c", "f", "f", ""},
        // A folder opens as no file.
        {"folder", {"folder.tga/inside"}, "c", "f", "f", ""},
    };
    for (const auto& c : cases) {
        // Paths are looked up relative to the working directory, so each case runs in a fresh
        // folder. Files left by one case could otherwise satisfy the lookup of the next.
        std::filesystem::path scratch = std::filesystem::current_path();
        std::filesystem::create_directory("case");
        std::filesystem::current_path("case");
        for (const auto& file : c.files)
            touch(file);
        std::istringstream in(c.input);
        EXPECT_EQ(Scene_portal::read_texture_path(in, c.current, c.fallback), c.path) << c.input;
        // Stays empty when the stream has nothing left, which is what the cases with an empty next
        // token expect.
        std::string next;
        in >> next;
        EXPECT_EQ(next, c.next) << c.input;
        // Step back out before deleting, since some platforms refuse to remove the current
        // directory.
        std::filesystem::current_path(scratch);
        std::filesystem::remove_all("case");
    }
}

TEST(Material_script, definition_makes_material_and_textures_and_logs)
{
    Registries registries;
    // Only the diffuse file exists. The bump and specular paths below are built from the material
    // name and are kept although no such files are there.
    touch("textures/base/wall.tga");
    Log_capture log;
    // qer_editorimage stands for a keyword the reader does not know: it and its value are passed
    // over without disturbing the definition.
    read_script("wall\n{\n    diffusemap textures/base/wall\n    qer_editorimage x\n}\n");

    Material* wall = get_factory<Material>().get("wall");
    ASSERT_TRUE(wall);
    EXPECT_EQ(channel_path(*wall, Material::COLOR), "textures/base/wall.tga");
    EXPECT_EQ(channel_path(*wall, Material::BUMPMAP), "wall_local.tga");
    EXPECT_EQ(channel_path(*wall, Material::REFLECTION), "wall_s.tga");
    for (int channel = 0; channel < 3; ++channel) {
        Texture* texture = wall->channels[channel].texture;
        // The channel must hold the very object registered under its file name, not a second
        // texture with an equal path.
        EXPECT_EQ(get_factory<Texture>().get(texture->file_name), texture);
        // The area reader attaches the images later, from the file names.
        EXPECT_TRUE(texture->images.empty());
    }
    // The fixed textures carry their file's image (the reader's stand-in
    // here, since none of them exists).
    for (const char* path : {flat_reflection_path, default_texture_path, flat_local_path}) {
        Texture* texture = get_factory<Texture>().get(path);
        ASSERT_TRUE(texture) << path;
        ASSERT_EQ(texture->images.size(), 1u) << path;
        EXPECT_EQ(texture->images[0], get_factory<Image>().get(path)) << path;
    }
    EXPECT_EQ(get_factory<Material>().objects.size(), 1u);
    // Three fixed textures plus the three made for wall.
    EXPECT_EQ(get_factory<Texture>().objects.size(), 6u);

    const std::string text = log.text();
    // The first line and the tail are compared exactly, while whatever is logged between them is
    // left open. The tail also fixes the order in which the textures are made: bump, diffuse,
    // specular.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "(+) Load test.mtr in Scene_portal::load_mtr()\n");
    const std::string tail = "( )   name of material: wall\n"
                             "( )   name of texture_2d: wall_local.tga\n"
                             "( )   name of texture_2d: textures/base/wall.tga\n"
                             "( )   name of texture_2d: wall_s.tga\n"
                             "(-)   test.mtr loaded succesfully \n";
    EXPECT_EQ(text_end(text, tail.size()), tail);
    EXPECT_EQ(logger.indent, 0);
}

// The three paths are checked against the COLOR, BUMPMAP and REFLECTION channels, in that order.
struct Definition_case {
    const char* script;
    const char* material;
    const char* diffuse;
    const char* local;
    const char* specular;
};

TEST(Material_script, keywords_names_comments_and_blocks)
{
    // Keywords count at any brace depth, and a repeated one overrides the earlier. Spelling
    // matters: diffuseMap is accepted next to diffusemap, but bumpMap and specularMap are ignored,
    // so those channels keep the paths built from the name. A keyword whose file is missing gives
    // a different fallback for each channel. The word table is skipped, so the name after it
    // becomes the material's.
    const Definition_case cases[] = {
        {"table sinTable { { 0, 1, 0, -1 } }", "sinTable", "sinTable.tga", "sinTable_local.tga", "sinTable_s.tga"},
        {"m { { blend bumpmap map textures/x_local } }", "m", "m.tga", "textures/x_local.tga", "m_s.tga"},
        {"m { bumpMap textures/x_local specularMap textures/a }", "m", "m.tga", "m_local.tga", "m_s.tga"},
        {"m { diffuseMap textures/a specularmap textures/a }", "m", "textures/a.tga", "m_local.tga",
         "textures/a.tga"},
        {"m { diffusemap textures/a diffusemap textures/b }", "m", "textures/b.tga", "m_local.tga", "m_s.tga"},
        {"m { diffusemap textures/missing }", "m", "default", "m_local.tga", "m_s.tga"},
        {"m { bumpmap textures/missing specularmap textures/missing }", "m", "m.tga",
         "../data/textures/flat_local.tga", "../data/textures/flat_reflection.tga"},
        {"// a comment { with braces\nm { }", "m", "m.tga", "m_local.tga", "m_s.tga"},
        {"//x { y\nm { }", "m", "m.tga", "m_local.tga", "m_s.tga"},
        {"m { //{ hidden\n diffusemap textures/a }", "m", "textures/a.tga", "m_local.tga", "m_s.tga"},
        {"/* words */ m { }", "m", "m.tga", "m_local.tga", "m_s.tga"},
        {"} { }", "}", "}.tga", "}_local.tga", "}_s.tga"},
        // A block without a new name makes the same material again with
        // the paths as they were.
        {"m { diffusemap textures/a } { bumpmap textures/b }", "m", "textures/a.tga", "textures/b.tga",
         "m_s.tga"},
        // Nothing named the definition: the paths no keyword gave stay
        // empty, and name a texture all the same.
        {"{ diffusemap textures/missing }", "", "default", "", ""},
        {"{ }", "", "", "", ""},
    };
    for (const auto& c : cases) {
        // Constructed inside the loop so that the count of one material at the end holds for each
        // script by itself.
        Registries registries;
        touch("textures/a.tga");
        touch("textures/b.tga");
        touch("textures/x_local.tga");
        read_script(c.script);
        Material* material = get_factory<Material>().get(c.material);
        ASSERT_TRUE(material) << c.script;
        EXPECT_EQ(channel_path(*material, Material::COLOR), c.diffuse) << c.script;
        EXPECT_EQ(channel_path(*material, Material::BUMPMAP), c.local) << c.script;
        EXPECT_EQ(channel_path(*material, Material::REFLECTION), c.specular) << c.script;
        // Also shows that the second, unnamed block reuses the material m instead of adding
        // another.
        EXPECT_EQ(get_factory<Material>().objects.size(), 1u) << c.script;
    }
}

TEST(Material_script, empty_path_makes_a_texture_that_takes_the_image_of_no_file)
{
    Registries registries;
    Log_capture log;
    read_script("{ }");
    Material* material = get_factory<Material>().get("");
    ASSERT_TRUE(material);
    Texture* texture = get_factory<Texture>().get("");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->file_name, "");
    // All three paths are empty and therefore name the same texture: one is created, and the other
    // two requests find it, which gives the two "already exists" lines in the log below.
    for (int channel : {Material::COLOR, Material::BUMPMAP, Material::REFLECTION}) {
        EXPECT_EQ(material->channels[channel].kind, Material_channel::TEXTURE) << channel;
        EXPECT_EQ(material->channels[channel].texture, texture) << channel;
    }
    EXPECT_TRUE(texture->images.empty());
    const std::string text = log.text();
    const std::string tail = "( )   name of material: \n"
                             "( )   name of texture_2d: \n"
                             "( )    already exists in Factory::create()\n"
                             "( )    already exists in Factory::create()\n"
                             "(-)   test.mtr loaded succesfully \n";
    EXPECT_EQ(text_end(text, tail.size()), tail);

    // A surface naming the material loads the empty file name, which does
    // not open: the texture gets the image reader's stand-in.
    Scene_portal scene;
    // The smallest map that uses the material: one area with one surface, whose quoted material
    // name is empty, made of three vertices of eight numbers each and the indices 0 1 2.
    std::istringstream map("model { \"_area0\" 1 { \"\" 3 3 ( 0 0 0 0 0 0 0 1 ) ( 0 1 0 0 1 0 0 1 ) "
                           "( 1 0 0 1 0 0 0 1 ) 0 1 2 } }\n");
    read_portal_map(scene, map, "test.proc");
    ASSERT_EQ(scene.areas.size(), 1u);
    EXPECT_EQ(scene.areas[0]->surfaces.size(), 1u);
    Image* image = get_factory<Image>().get("");
    ASSERT_TRUE(image);
    // Exactly one image is attached, and it is the one registered under the same empty name as the
    // texture.
    ASSERT_EQ(texture->images, std::vector<Image*>{image});
    EXPECT_GT(image->width, 0u);
    EXPECT_FALSE(image->pixels.empty());
    // The two spaces after Load are right: the empty file name sits between them.
    EXPECT_NE(log.text().find("Load  in Image::load_from_file()\n"), std::string::npos) << log.text();
    // Registries does not cover these two factories, so they are emptied by hand.
    get_factory<Primitive>().destroy_objects();
    get_factory<Batch>().destroy_objects();
}

TEST(Material_script, existing_material_keeps_its_other_channels_and_paths_share_textures)
{
    Registries registries;
    // Creates the material before any script is read, with values no script here sets, to show
    // that a definition updates the existing object instead of replacing it.
    Material* configured = get_factory<Material>().create("material", "wall");
    configured->channels[Material::TRANSPARENCY].kind = Material_channel::SCALAR;
    configured->channels[Material::TRANSPARENCY].value = 0.25f;
    configured->texture_scale = 4;
    // This test makes no file for textures/x, so both materials fall back to the path default and
    // have to share one texture object.
    read_script("wall { diffusemap textures/x } floor { diffusemap textures/x }");
    // An empty definition starts again from the name: wall goes back to wall.tga and does not keep
    // default from the first script.
    read_script("wall { }", "second.mtr");

    ASSERT_EQ(get_factory<Material>().get("wall"), configured);
    EXPECT_EQ(configured->channels[Material::TRANSPARENCY].kind, Material_channel::SCALAR);
    EXPECT_EQ(configured->channels[Material::TRANSPARENCY].value, 0.25f);
    EXPECT_EQ(configured->texture_scale, 4);
    // The second script's definition wins.
    EXPECT_EQ(channel_path(*configured, Material::COLOR), "wall.tga");
    Material* floor = get_factory<Material>().get("floor");
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->channels[Material::COLOR].texture, get_factory<Texture>().get("default"));
}

TEST(Material_script, end_of_input_inside_a_block_makes_no_material)
{
    // The input ends after a complete keyword and path, after a keyword without its path, and
    // after an inner block that closed while the outer one is still open.
    for (const char* script : {"m { diffusemap textures/a", "m { diffusemap", "m { { }"}) {
        Registries registries;
        Log_capture log;
        read_script(script);
        EXPECT_FALSE(get_factory<Material>().get("m")) << script;
        const std::string text = log.text();
        // The read still finishes with its usual closing line; only the unfinished material is
        // dropped.
        const std::string tail = "(!)   end of file inside the definition of m, no material made\n"
                                 "(-)   test.mtr loaded succesfully \n";
        EXPECT_EQ(text_end(text, tail.size()), tail) << script;
    }
}

TEST(Material_script, load_mtr_opens_regular_files_only)
{
    Registries registries;
    // On some platforms a stream opens a folder without an error, so a folder with the right
    // extension is tried as well as a missing file.
    std::filesystem::create_directory("folder.mtr");
    Scene_portal scene;
    for (const char* name : {"missing.mtr", "folder.mtr"}) {
        Log_capture log;
        scene.load_mtr(name);
        // The whole log is compared: a failed open ends with the error line and has no closing (-)
        // line, yet the indent must be back at 0.
        EXPECT_EQ(log.text(), std::string("(+) Load ") + name + " in Scene_portal::load_mtr()\n<!>   unable to open " +
                                  name + "\n")
            << name;
        EXPECT_EQ(logger.indent, 0);
    }
    // Not even the fixed textures are made.
    EXPECT_TRUE(get_factory<Texture>().objects.empty());

    // The same scene object is used after both failures, showing that they do not keep a later
    // load from working.
    write_file("walls.mtr", "wall { }\n");
    scene.load_mtr("walls.mtr");
    EXPECT_TRUE(get_factory<Material>().get("wall"));
}
