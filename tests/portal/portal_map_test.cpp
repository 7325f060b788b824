/*
 * Feeds small map texts in the .proc format to the reader and checks what each read leaves in a
 * Scene_portal (areas with their surfaces, portals, tree nodes) and which lines it logs. Helpers
 * build the text and register materials; most tests pass it through read_map as a stream, and the
 * last ones write it to disk for load_proc. Surfaces, textures and the like live in global
 * registries, so each test that reads a map starts from emptied ones and must register its
 * materials before the read, because a surface whose material is not found joins no list. The log
 * is compared too, since it is how dropped or cut input shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/logger.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_map.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/test_support.h"

namespace {

// Empties the registries a map fills, before and after each test.
struct Registries {
    // Emptying on entry keeps objects of earlier tests from shifting the generated names: the
    // checks expect the first surface to get mesh_0, batch_0 and controller_0. The tests declare
    // this object before their scene, so it is destroyed after the scene and the registered
    // objects outlive the scene's raw pointers to them.
    Registries() { clear(); }
    ~Registries() { clear(); }
    static void clear()
    {
        // Users go before what they use: a primitive points at its batch and material, a material
        // at its textures and a texture at its images.
        get_factory<Primitive>().destroy_objects();
        get_factory<Batch>().destroy_objects();
        get_factory<Material>().destroy_objects();
        get_factory<Texture>().destroy_objects();
        get_factory<Image>().destroy_objects();
        get_factory<Controller>().destroy_objects();
    }
};

// Reads from memory through the same reader that takes any stream. The name opens no file here; it
// appears in the first and last log lines, so tests comparing the log depend on it.
void read_map(Scene_portal& scene, const std::string& text, const std::string& name = "test.proc")
{
    std::istringstream in(text);
    read_portal_map(scene, in, name);
}

// Registers a material whose colour channel is a texture with a file name.
Material* make_material(const std::string& name, const std::string& texture_file = "")
{
    Material* material = get_factory<Material>().create("material", name);
    // Without a texture file the material has no texture, so a surface using it loads no image and
    // adds no image lines to the log.
    if (!texture_file.empty()) {
        Texture* texture = get_factory<Texture>().create("texture_2d", texture_file);
        // The registry name alone does not make the texture load an image; the reader goes by
        // file_name, so it has to be set as well.
        texture->file_name = texture_file;
        material->channels[Material::COLOR].kind = Material_channel::TEXTURE;
        material->channels[Material::COLOR].texture = texture;
    }
    return material;
}

// One surface of the text format: material, counts, vertices, indices.
std::string surface(const std::string& material, const std::string& vertices, const std::string& indices,
                    int vertex_count, int index_count)
{
    // The counts are separate arguments and are not checked against the lists, so a test can write
    // a count that is negative or beyond the limits. With "m", counts 3 and 3 and indices 0 1 2
    // the result starts { "m" 3 3 and ends 0 1 2 }.
    return "{ \"" + material + "\" " + std::to_string(vertex_count) + " " + std::to_string(index_count) + " " +
           vertices + " " + indices + " }\n";
}

// A right triangle in the plane z = 0 whose normals point up +z.
const std::string triangle_vertices = "( 0 0 0 0 0 0 0 1 ) ( 0 1 0 0 1 0 0 1 ) ( 1 0 0 1 0 0 0 1 )";

std::string model(const std::string& name, const std::vector<std::string>& surfaces)
{
    // The surface count comes from the vector, so it agrees with the records that follow. Texts
    // that need another count or a cut record are written out by hand.
    std::string text = "model { \"" + name + "\" " + std::to_string(surfaces.size()) + "\n";
    for (const auto& s : surfaces)
        text += s;
    return text + "}\n";
}

// Two areas, written in the order _area1, _area0, a portal between them and
// a two-node tree.
const std::string two_area_map =
    "mapProcFile003\n"
    "\n"
    "model { /* name = */ \"_area1\" /* numSurfaces = */ 1\n"
    "    /* surface 0 */ { \"textures/wall\" /* numVerts = */ 3 /* numIndexes = */ 3\n"
    "        ( 0 0 0 0 0 0 0 1 ) ( 0 1 0 0 1 0 0 1 ) ( 1 0 0 1 0 0 0 1 )\n"
    "        0 1 2\n"
    "    }\n"
    "}\n"
    "model { \"_area0\" 0 }\n"
    "shadowModel { /* name = */ \"_prelight_x\" 1 2 3 }\n"
    "interAreaPortals { /* numAreas = */ 2 /* numIAP = */ 1\n"
    "    /* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n"
    "    /* iap 0 */ 4 0 1 ( 0 0 0 ) ( 0 0 8 ) ( 0 8 8 ) ( 0 8 0 )\n"
    "}\n"
    "nodes { /* numNodes = */ 2\n"
    "    /* node format is: ( planeVector ) positiveChild negativeChild */\n"
    "    /* node 0 */ ( 1 0 0 -64 ) 1 -2\n"
    "    /* node 1 */ ( 0 0 1 0 ) -1 -9\n"
    "}\n";

std::vector<std::uint16_t> indices_of(const Primitive& mesh)
{
    // A mesh without a batch gives an empty list, so a comparison fails with a readable difference
    // instead of a null dereference.
    return mesh.batch ? mesh.batch->indices : std::vector<std::uint16_t>();
}

// The lines of a log text.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line end and yields no extra empty line after a final one, so back() of
    // the result is the last line logged.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::size_t count_lines_starting(const std::string& text, const std::string& prefix)
{
    std::size_t count = 0;
    // Looks at the start of the line only. The marker stands before the indentation there, so
    // "(!)" counts warnings of every nesting depth, while a longer prefix with spaces picks out
    // one depth. A line shorter than the prefix simply does not match.
    for (const auto& line : lines_of(text))
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

}  // namespace

// The expected tokens leave out the "EOF" that next_token returns once the input is used up.
struct Token_case {
    const char* text;
    std::vector<std::string> tokens;
};

TEST(Portal_map_tokens, punctuation_and_comments_are_whole_tokens_only)
{
    const Token_case cases[] = {
        {"{ ( 1 ) }", {"1"}},
        {"(1 2) {a}", {"(1", "2)", "{a}"}},
        {"a /* b c */ d", {"a", "d"}},
        {"/* a /* b */ c */", {"c", "*/"}},
        {"x/* y */ z", {"x/*", "y", "*/", "z"}},
        {"\"/*\" a", {"\"/*\"", "a"}},
        {"*/ a", {"*/", "a"}},
        {"a /* never closed", {"a"}},
        {"EOF x", {"EOF", "x"}},
        {"\t{\r\n1\n", {"1"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        std::vector<std::string> tokens;
        for (;;) {
            std::string token = next_token(in);
            // The end is told by the stream state, not by the token: the text "EOF x" yields a
            // genuine token EOF first, and a loop that compared strings would stop there.
            if (in.fail()) {
                EXPECT_EQ(token, "EOF") << c.text;
                break;
            }
            tokens.push_back(token);
        }
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

// The characters are dropped without checking that they are quotes, so abc gives b and a
// one-character token gives an empty string. Even the end marker is cut: empty input gives "EOF",
// which becomes "O".
TEST(Portal_map_tokens, quoted_token_drops_first_and_last_character)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\"_area0\"", "_area0"}, {"( \"textures/wall\" )", "textures/wall"}, {"\"\"", ""}, {"x", ""},
        {"abc", "b"},           {"/* \"a\" */ \"b\"", "b"},                   {"", "O"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.first);
        EXPECT_EQ(next_quoted_token(in), c.second) << c.first;
    }
}

// The map lists _area1 before _area0, so an area's number in its name and its index in the scene
// differ. Every reference in portals and nodes then has to be translated by name, and a reader
// that used the file's numbers as indices would fail here.
TEST(Portal_map, reads_areas_surfaces_portals_and_tree)
{
    Registries registries;
    Material* wall = make_material("textures/wall", "wall.tga");
    Scene_portal scene;
    // Capturing starts after the material is made, so the text compared below holds only what the
    // read logs.
    Log_capture log;
    read_map(scene, two_area_map);

    ASSERT_EQ(scene.areas.size(), 2u);
    const Portal_area& area1 = *scene.areas[0];
    const Portal_area& area0 = *scene.areas[1];
    EXPECT_EQ(area1.name, "_area1");
    EXPECT_EQ(area1.index, 0);
    EXPECT_EQ(area1.owner, &scene);
    EXPECT_EQ(area0.name, "_area0");
    EXPECT_EQ(area0.index, 1);
    EXPECT_TRUE(area0.surfaces.empty());

    ASSERT_EQ(area1.surfaces.size(), 1u);
    Primitive* mesh = area1.surfaces[0];
    EXPECT_EQ(mesh, get_factory<Primitive>().get("mesh_0"));
    EXPECT_EQ(mesh->material, wall);
    ASSERT_TRUE(mesh->batch);
    EXPECT_EQ(mesh->batch, get_factory<Batch>().get("batch_0"));
    EXPECT_EQ(scene.primitives, std::vector<Primitive*>{mesh});
    EXPECT_EQ(scene.batches, std::vector<Batch*>{mesh->batch});
    // A vertex in the file has eight numbers: position, texture coordinates, normal. That gives
    // the offsets 3 and 5. The two tangents are not in the file and are added by the load.
    const Batch& batch = *mesh->batch;
    EXPECT_EQ(batch.num_vertices, 3);
    EXPECT_EQ(batch.num_indices, 3);
    EXPECT_EQ(batch.primitive_type, 0);
    EXPECT_EQ(batch.texcoord_offset, 3);
    EXPECT_EQ(batch.normal_offset, 5);
    EXPECT_TRUE(batch.find_element(Vertex_element::TANGENT_S, 0));
    EXPECT_TRUE(batch.find_element(Vertex_element::TANGENT_T, 0));
    EXPECT_EQ(batch.find_fault(), "");
    // The winding is turned to face the file normal (0, 0, 1), and the
    // recomputed normals then point that way too.
    EXPECT_EQ(batch.indices, (std::vector<std::uint16_t>{0, 2, 1}));
    // The vertices are one flat array of floats, vertex_elements per vertex, so this is vertex 1,
    // read from ( 0 1 0 0 1 0 0 1 ): y, v and the normal's z are all 1.
    const float* second = &batch.vertices[batch.vertex_elements];
    EXPECT_FLOAT_EQ(second[batch.vertex_offset + 1], 1);
    EXPECT_FLOAT_EQ(second[batch.texcoord_offset + 1], 1);
    EXPECT_FLOAT_EQ(second[batch.normal_offset + 2], 1);
    // The material's texture now has the image of its file.
    Texture* texture = wall->channels[Material::COLOR].texture;
    ASSERT_EQ(texture->images.size(), 1u);
    EXPECT_EQ(texture->images[0], get_factory<Image>().get("wall.tga"));

    ASSERT_EQ(scene.portals.size(), 1u);
    const Portal& portal = *scene.portals[0];
    EXPECT_EQ(portal.owner, &scene);
    // The file says 0 1, positive side first. Area number 0 is _area0 at index 1 and number 1 is
    // _area1 at index 0, so the pair is stored as 1 and 0.
    EXPECT_EQ(portal.area_a, 1);
    EXPECT_EQ(portal.area_b, 0);
    ASSERT_EQ(portal.points.size(), 4u);
    EXPECT_EQ(portal.points[2].y, 8);
    EXPECT_EQ(portal.points[2].z, 8);
    // The screen points already have the size of the point list after the load, though nothing has
    // been computed for a frame yet.
    EXPECT_EQ(portal.screen_points.size(), 4u);
    EXPECT_EQ(portal.frame_stamp, Portal::NEVER_COMPUTED);
    // Both areas list the same portal object, which the scene owns; the lists hold plain pointers.
    EXPECT_EQ(area0.portals, std::vector<Portal*>{scene.portals[0].get()});
    EXPECT_EQ(area1.portals, std::vector<Portal*>{scene.portals[0].get()});

    // A positive child is a node index, a negative one is an area written as -1 - number, and 0
    // means no child. The load keeps this form but puts the area's index in place of its number:
    // -2 names area number 1, found at index 0, and becomes -1.
    ASSERT_EQ(scene.nodes.size(), 2u);
    EXPECT_EQ(scene.nodes[0].plane.x, 1);
    EXPECT_EQ(scene.nodes[0].plane.w, -64);
    EXPECT_EQ(scene.nodes[0].front, 1);
    EXPECT_EQ(scene.nodes[0].back, -1);   // area number 1 is at index 0
    EXPECT_EQ(scene.nodes[1].front, -2);  // area number 0 is at index 1
    EXPECT_EQ(scene.nodes[1].back, 0);    // no _area8
    // At x = 100 the first plane gives 100 - 64 = 36, so the walk goes to node 1, where z = 1 is
    // in front and leads to -2. At the origin the first plane gives -64, and the back child -1 is
    // the answer.
    EXPECT_EQ(scene.find_area({100, 0, 1}), -2);
    EXPECT_EQ(scene.find_area({0, 0, 0}), -1);

    // The whole text is compared, so wording, order, the two spaces added for each nesting level
    // and the space before the end of a closing line are all fixed by this test.
    EXPECT_EQ(log.text(), "(+) Load test.proc in Scene_portal::load_proc()\n"
                          "(+)   Load area (model) _area1 in Portal_area::read_from_file()\n"
                          "( )     1 surface(s)\n"
                          "( )     name of controller: controller_0\n"
                          "( )     name of mesh: mesh_0\n"
                          "( )     name of batch: batch_0\n"
                          "( )     name of image: wall.tga\n"
                          "(+)     Load wall.tga in Image::load_from_file()\n"
                          "(-)     _area1 loaded succesfully \n"
                          "(+)   Load area (model) _area0 in Portal_area::read_from_file()\n"
                          "( )     0 surface(s)\n"
                          "(-)     _area0 loaded succesfully \n"
                          "( )   load 1 portals\n"
                          "( )   load 2 nodes\n"
                          "(-)   test.proc loaded succesfully \n");
    // The logger is shared by all tests; an indent not given back would shift every line logged
    // after this one.
    EXPECT_EQ(logger.indent, 0);
}

struct Winding_case {
    const char* vertices;
    const char* indices;
    std::vector<std::uint16_t> result;
};

// A triangle is turned when its geometric normal points against the file normal of its own first
// index. For 0 1 2 the edges are (0, 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1);
// against a normal of +z the last two indices are swapped, giving 0 2 1. Orders that already
// agree, such as 0 2 1 and 1 0 2, stay as they are.
TEST(Portal_map, winding_follows_the_first_vertex_normal)
{
    // In the two-triangle case the second one starts at vertex 1, whose normal is -z, so 1 0 2 is
    // turned to 1 2 0; going by vertex 0 for the whole surface would leave it. In the nan case the
    // product of the two normals is NaN, no comparison with it holds, and the order of the file
    // stays.
    const Winding_case cases[] = {
        {triangle_vertices.c_str(), "0 1 2", {0, 2, 1}},
        {triangle_vertices.c_str(), "0 2 1", {0, 2, 1}},
        {triangle_vertices.c_str(), "1 0 2", {1, 0, 2}},
        // Normal -z: clockwise seen from +z is counter-clockwise from -z.
        {"( 0 0 0 0 0 0 0 -1 ) ( 0 1 0 0 1 0 0 1 ) ( 1 0 0 1 0 0 0 1 )", "0 1 2", {0, 1, 2}},
        // Only the first vertex's normal counts.
        {"( 0 0 0 0 0 0 0 1 ) ( 0 1 0 0 1 0 0 -1 ) ( 1 0 0 1 0 0 0 -1 )", "0 1 2 1 0 2", {0, 2, 1, 1, 2, 0}},
        // A normal in the plane, and a degenerate triangle, change nothing.
        {"( 0 0 0 0 0 1 0 0 ) ( 0 1 0 0 1 0 0 1 ) ( 1 0 0 1 0 0 0 1 )", "0 1 2", {0, 1, 2}},
        {"( 0 0 0 0 0 0 0 1 ) ( 1 1 1 0 1 0 0 1 ) ( 2 2 2 1 0 0 0 1 )", "0 1 2", {0, 1, 2}},
        {"( 0 0 0 0 0 nan 0 1 ) ( 0 1 0 0 1 0 0 1 ) ( 1 0 0 1 0 0 0 1 )", "0 1 2", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        Registries registries;
        make_material("m");
        Scene_portal scene;
        std::istringstream count(c.indices);
        int index_count = 0;
        // Counts the indices in the text so that the count written into the surface matches them.
        for (std::string t; count >> t;)
            ++index_count;
        read_map(scene, model("_area0", {surface("m", c.vertices, c.indices, 3, index_count)}));
        ASSERT_EQ(scene.areas.size(), 1u) << c.vertices;
        ASSERT_EQ(scene.areas[0]->surfaces.size(), 1u) << c.vertices;
        EXPECT_EQ(indices_of(*scene.areas[0]->surfaces[0]), c.result) << c.vertices << " / " << c.indices;
    }
}

std::string repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Vertices on the x axis with normal +z, x being the vertex number. It serves to write a vertex
// list longer than 16-bit indices can address.
std::string vertex_list(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "( " + std::to_string(i) + " 0 0 0 0 0 0 1 ) ";
    return text;
}

// The warning is only the reason, the part that follows "surface 0 of _area0 dropped: " in the
// log.
struct Bad_surface_case {
    std::string surface;
    const char* warning;
};

// A bad surface is read to its end before it is dropped. The good surface and the nodes section
// behind it show this: if too few or too many tokens were taken, those would be misread.
TEST(Portal_map, surface_outside_the_limits_is_dropped_and_the_next_read)
{
    const std::string good = surface("m", triangle_vertices, "0 1 2", 3, 3);
    // Several values would pass if cut to 16 bits before the check: index 65536 would become 0,
    // and the count 65538 would become 2. 65538 is also a multiple of 3, so only the range check
    // can reject it. Positions in the messages count from 0.
    const Bad_surface_case cases[] = {
        {surface("m", triangle_vertices, "0 1 2 0", 3, 4), "index count 4 is no multiple of 3"},
        {surface("m", triangle_vertices, "0 1 3", 3, 3), "index 3 at position 2 is not below the vertex count 3"},
        {surface("m", triangle_vertices, "0 -1 2", 3, 3), "index -1 at position 1 is not below the vertex count 3"},
        {surface("m", triangle_vertices, "65536 1 2", 3, 3),
         "index 65536 at position 0 is not below the vertex count 3"},
        {surface("m", "", "", 0, 0), "vertex count 0 outside 1..65535"},
        {surface("m", triangle_vertices, "", 3, 0), "index count 0 outside 1..65535"},
        // A negative count reads as 0: no vertex token is consumed.
        {surface("m", "", "", -4, 0), "vertex count 0 outside 1..65535"},
        // 65537 has the low 16 bits of 1: the int itself is checked.
        {surface("m", vertex_list(65537), "0 0 0", 65537, 3), "vertex count 65537 outside 1..65535"},
        {surface("m", triangle_vertices, repeat("0 ", 65538), 3, 65538),
         "index count 65538 outside 1..65535"},
    };
    for (const auto& c : cases) {
        Registries registries;
        make_material("m");
        Scene_portal scene;
        Log_capture log;
        read_map(scene, model("_area0", {c.surface, good}) + "nodes 0\n");
        ASSERT_EQ(scene.areas.size(), 1u) << c.warning;
        ASSERT_EQ(scene.areas[0]->surfaces.size(), 1u) << c.warning;
        Primitive* kept = scene.areas[0]->surfaces[0];
        // The dropped surface left no objects: the kept one took the
        // first names again.
        EXPECT_EQ(kept, get_factory<Primitive>().get("mesh_0")) << c.warning;
        EXPECT_EQ(get_factory<Primitive>().objects.size(), 1u) << c.warning;
        EXPECT_EQ(get_factory<Batch>().objects.size(), 1u) << c.warning;
        EXPECT_EQ(get_factory<Controller>().objects.size(), 1u) << c.warning;
        EXPECT_EQ(indices_of(*kept), (std::vector<std::uint16_t>{0, 2, 1})) << c.warning;
        EXPECT_EQ(scene.primitives.size(), 1u) << c.warning;
        // The section after the area is found as usual.
        EXPECT_NE(log.text().find("( )   load 0 nodes\n"), std::string::npos) << c.warning;
        const std::string text = log.text();
        EXPECT_NE(text.find(std::string("(!)     surface 0 of _area0 dropped: ") + c.warning + "\n"),
                  std::string::npos)
            << c.warning << "\n"
            << text.substr(0, 2000);
        // Exactly one warning: neither the good surface nor the section after it may add another.
        EXPECT_EQ(count_lines_starting(text, "(!)"), 1u) << c.warning;
    }
}

// Dropping a surface has to remove the very objects made for it, even when names are reused
// hundreds of times and one of them was taken before the map was read.
TEST(Portal_map, dropped_and_cut_surfaces_leave_no_objects_behind)
{
    Registries registries;
    make_material("m");
    // An object of each registry made before the map, on a name a surface
    // would take: the dropped surfaces must find their own objects.
    get_factory<Controller>().create("controller", "controller_1");
    const std::string good = surface("m", triangle_vertices, "0 1 2", 3, 3);
    std::vector<std::string> surfaces;
    // Makes 510 surfaces: 500 with zero counts, a good one after i = 0, 100, 200, 300 and 400, and
    // one with a bad index after i = 50, 150, 250, 350 and 450.
    for (int i = 0; i < 500; ++i) {
        surfaces.push_back("{ \"x\" 0 0 }\n");
        if (i % 100 == 0)
            surfaces.push_back(good);
        if (i % 100 == 50)
            surfaces.push_back(surface("m", triangle_vertices, "0 1 3", 3, 3));
    }
    Scene_portal scene;
    Log_capture log;
    // The last surface of the second area is cut short by the end of input.
    read_map(scene, model("_area0", surfaces) + "model { \"_area1\" 2 " + good + "{ \"m\" 3 3 ( 0 0");
    ASSERT_EQ(scene.areas.size(), 2u);
    EXPECT_EQ(scene.areas[0]->surfaces.size(), 5u);
    EXPECT_EQ(scene.areas[1]->surfaces.size(), 1u);
    // Six kept surfaces; the controller made before the map stays.
    EXPECT_EQ(get_factory<Primitive>().objects.size(), 6u);
    EXPECT_EQ(get_factory<Batch>().objects.size(), 6u);
    // Six controllers of kept surfaces and the one created above.
    EXPECT_EQ(get_factory<Controller>().objects.size(), 7u);
    // What stays registered is what the kept surfaces use.
    std::set<const void*> registered;
    // Gathers addresses, not names, since a name can be given to a new object after a drop. A kept
    // mesh whose batch or controller had been removed in place of a dropped one would be found out
    // below.
    for (const auto& entry : get_factory<Primitive>().objects)
        registered.insert(entry.second);
    for (const auto& entry : get_factory<Batch>().objects)
        registered.insert(entry.second);
    for (const auto& entry : get_factory<Controller>().objects)
        registered.insert(entry.second);
    ASSERT_EQ(scene.primitives.size(), 6u);
    for (Primitive* mesh : scene.primitives) {
        EXPECT_EQ(registered.count(mesh), 1u);
        EXPECT_EQ(registered.count(mesh->batch), 1u);
        EXPECT_EQ(registered.count(mesh->controller), 1u);
    }
    // Every surface still logs its objects and its drop, in file order.
    const std::string text = log.text();
    // 510 surfaces of the first area and two of the second, the cut one included: objects are made
    // and logged before it is known whether a surface will be kept.
    EXPECT_EQ(count_lines_starting(text, "( )     name of mesh: "), 512u);
    EXPECT_EQ(count_lines_starting(text, "( )     name of batch: "), 512u);
    // The 500 with zero counts and the five with a bad index. The cut surface has its own
    // end-of-file message and is not among them.
    EXPECT_EQ(count_lines_starting(text, "(!)     surface "), 505u);
    // The number in the message is the place in the file, dropped surfaces included. The extra
    // good surface after i = 0 moves i = 50 to place 51, so the bad one that follows it is 52.
    EXPECT_NE(text.find("(!)     surface 52 of _area0 dropped: index 3 at position 2 is not below the vertex count 3\n"
                        "( )     name of controller: "),
              std::string::npos);
    EXPECT_NE(text.find("end of file inside surface 1 of _area1\n"), std::string::npos);
}

// An unknown material is not an error: mesh and batch are made, linked, logged and stay
// registered, but neither the area nor the scene lists them, and no warning is given.
TEST(Portal_map, surface_without_registered_material_belongs_to_no_list)
{
    Registries registries;
    Scene_portal scene;
    Log_capture log;
    read_map(scene, model("_area0", {surface("textures/wall", triangle_vertices, "0 1 2", 3, 3)}));
    ASSERT_EQ(scene.areas.size(), 1u);
    EXPECT_TRUE(scene.areas[0]->surfaces.empty());
    EXPECT_TRUE(scene.primitives.empty());
    EXPECT_TRUE(scene.batches.empty());
    Primitive* mesh = get_factory<Primitive>().get("mesh_0");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->material, nullptr);
    EXPECT_EQ(mesh->batch, get_factory<Batch>().get("batch_0"));
    EXPECT_NE(log.text().find("( )     name of mesh: mesh_0\n( )     name of batch: batch_0\n"), std::string::npos);
    EXPECT_EQ(count_lines_starting(log.text(), "(!)"), 0u);
}

TEST(Portal_map, texture_without_a_file_name_keeps_the_image_it_has)
{
    Registries registries;
    Material* wall = make_material("wall");
    // The texture gets a registry name but its file_name is left unset, so the load has nothing to
    // open and must not replace or add to the image set below.
    Texture* texture = get_factory<Texture>().create("texture_2d", "configured");
    Image* image = get_factory<Image>().create("image", "configured.tga");
    texture->set_image(image);
    wall->channels[Material::COLOR].kind = Material_channel::TEXTURE;
    wall->channels[Material::COLOR].texture = texture;
    Scene_portal scene;
    read_map(scene, model("_area0", {surface("wall", triangle_vertices, "0 1 2", 3, 3)}));
    ASSERT_EQ(scene.areas.size(), 1u);
    EXPECT_EQ(scene.areas[0]->surfaces.size(), 1u);
    EXPECT_EQ(texture->images, std::vector<Image*>{image});
    EXPECT_EQ(get_factory<Image>().objects.size(), 1u);
}

// Areas keep plain pointers to portals and go on listing those of an earlier section. The scene
// therefore moves replaced portals to earlier_portals instead of destroying them, while nodes,
// which nothing points at, are simply replaced.
TEST(Portal_map, later_sections_replace_lists_and_earlier_portals_live_on)
{
    Registries registries;
    Scene_portal scene;
    // Three areas are read, but the third repeats the name _area0, so number 2 has no match
    // although index 2 exists. A portal side without a match becomes -1, and a node child without
    // one becomes 0.
    read_map(scene, model("_area0", {}) + model("_area1", {}) + model("_area0", {}) +
                        "interAreaPortals { 3 2 3 0 1 ( 0 0 0 ) ( 0 0 1 ) ( 0 1 0 ) 3 1 2 ( 1 0 0 ) ( 1 0 1 ) "
                        "( 1 1 0 ) }\n"
                        "nodes { 1 ( 0 0 1 0 ) -1 -2 }\n"
                        "interAreaPortals { 3 1 3 1 0 ( 5 0 0 ) ( 5 0 1 ) ( 5 1 0 ) }\n"
                        "nodes { 2 ( 0 0 1 0 ) 1 -3 ( 1 0 0 0 ) -2 -1 }\n");
    ASSERT_EQ(scene.areas.size(), 3u);
    ASSERT_EQ(scene.portals.size(), 1u);
    ASSERT_EQ(scene.earlier_portals.size(), 2u);
    // A name read twice is found at its first area.
    EXPECT_EQ(scene.portals[0]->area_a, 1);
    EXPECT_EQ(scene.portals[0]->area_b, 0);
    EXPECT_EQ(scene.earlier_portals[1]->area_a, 1);
    EXPECT_EQ(scene.earlier_portals[1]->area_b, -1);  // no _area2
    // Portals are listed in the order they were read, the replaced ones first.
    const std::vector<Portal*> expected0{scene.earlier_portals[0].get(), scene.portals[0].get()};
    EXPECT_EQ(scene.areas[0]->portals, expected0);
    const std::vector<Portal*> expected1{scene.earlier_portals[0].get(), scene.earlier_portals[1].get(),
                                         scene.portals[0].get()};
    EXPECT_EQ(scene.areas[1]->portals, expected1);
    EXPECT_TRUE(scene.areas[2]->portals.empty());
    // Every portal an area lists is alive (a sanitizer build checks this).
    for (const auto& area : scene.areas)
        for (const Portal* portal : area->portals)
            EXPECT_FALSE(portal->points.empty());

    ASSERT_EQ(scene.nodes.size(), 2u);
    EXPECT_EQ(scene.nodes[0].front, 1);
    EXPECT_EQ(scene.nodes[0].back, 0);  // no _area2
    EXPECT_EQ(scene.nodes[1].front, -2);
    EXPECT_EQ(scene.nodes[1].back, -1);
}

// Between sections only a token that is exactly model, nodes or interAreaPortals starts one.
// Quoted, capitalised or glued forms do not, and a model inside a comment is read as an area.
// Within a section brackets and braces may stand anywhere, as in the last line.
TEST(Portal_map, top_level_scan_knows_no_comments_and_skips_other_sections)
{
    Registries registries;
    Scene_portal scene;
    read_map(scene,
             "/* model \"_area0\" 0 */\n"
             "shadowModel { \"nodes\" 5 interAreaPortal 7 }\n"
             "\"model\" Model models { model\"_areaX\" 0 }\n"
             "model ( \"_area1\" ) { 0 }\n");
    ASSERT_EQ(scene.areas.size(), 2u);
    EXPECT_EQ(scene.areas[0]->name, "_area0");
    EXPECT_EQ(scene.areas[1]->name, "_area1");
    EXPECT_TRUE(scene.nodes.empty());
    EXPECT_TRUE(scene.portals.empty());
}

struct Tree_case {
    const char* name;
    const char* nodes;
    std::vector<std::pair<int, int>> children;  // front, back after the load
    std::size_t warnings;
};

// After the load each node is reached from node 0 at most once, so any walk ends. A child outside
// the list, or one already reached, is set to 0, and all such repairs of one section share a
// single warning line.
TEST(Portal_map, hostile_trees_are_cut_to_a_tree_with_one_warning)
{
    // In the shared subtree both node 0's back and node 1's front name node 2. The front side is
    // followed down first, so node 1 keeps it and node 0 loses it. In the last case nodes 1 and 2
    // point at each other, but nothing leads to them from node 0, so they are neither changed nor
    // reported.
    const Tree_case cases[] = {
        {"self loop", "2 ( 0 0 1 0 ) 1 -1 ( 1 0 0 0 ) 1 -1", {{1, -1}, {0, -1}}, 1},
        {"cycle", "3 ( 0 0 1 0 ) 1 0 ( 1 0 0 0 ) 2 -1 ( 0 1 0 0 ) -1 1", {{1, 0}, {2, -1}, {-1, 0}}, 1},
        {"out of range", "2 ( 0 0 1 0 ) 1 2 ( 1 0 0 0 ) 7 -1", {{1, 0}, {0, -1}}, 1},
        {"shared subtree", "3 ( 0 0 1 0 ) 1 2 ( 1 0 0 0 ) 2 -1 ( 0 1 0 0 ) -1 -1", {{1, 0}, {2, -1}, {-1, -1}}, 1},
        {"largest int", "1 ( 0 0 1 0 ) 2147483647 -1", {{0, -1}}, 1},
        {"unreached nodes are left", "3 ( 0 0 1 0 ) -1 -1 ( 1 0 0 0 ) 1 2 ( 0 1 0 0 ) 2 1",
         {{-1, -1}, {1, 2}, {2, 1}}, 0},
    };
    for (const auto& c : cases) {
        Registries registries;
        Scene_portal scene;
        Log_capture log;
        read_map(scene, model("_area0", {}) + "nodes { " + c.nodes + " }\n");
        ASSERT_EQ(scene.nodes.size(), c.children.size()) << c.name;
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            EXPECT_EQ(scene.nodes[i].front, c.children[i].first) << c.name << " node " << i;
            EXPECT_EQ(scene.nodes[i].back, c.children[i].second) << c.name << " node " << i;
        }
        const std::string text = log.text();
        EXPECT_EQ(count_lines_starting(text, "(!)"), c.warnings) << c.name << "\n" << text;
        // The walks end wherever they start.
        for (float x : {-1.0f, 1.0f})
            for (float y : {-1.0f, 1.0f})
                for (float z : {-1.0f, 1.0f}) {
                    // With one area in the scene a walk can end only at -1, that area, or at 0, no
                    // area. The eight points lie off every plane, so each combination of sides is
                    // tried.
                    int leaf = scene.find_area({x, y, z});
                    EXPECT_TRUE(leaf == 0 || leaf == -1) << c.name;
                }
        // Lighting is the second kind of walk through the tree. Nothing is checked after it; what
        // counts is that the call returns.
        Primitive* light = get_factory<Primitive>().create("point");
        light->intensity = 1000;
        scene.insert_light(light, nullptr);
    }
}

TEST(Portal_map, tree_warning_names_the_count)
{
    Registries registries;
    Scene_portal scene;
    Log_capture log;
    // Node 0 names node 1 twice, so its back is cut; node 1 names itself and 9, so both its
    // children are cut. That makes three. Node 2 is not reached and its children do not count.
    read_map(scene, "nodes { 3 ( 0 0 1 0 ) 1 1 ( 1 0 0 0 ) 1 9 ( 0 1 0 0 ) 2 2 }\n", "t.proc");
    EXPECT_EQ(log.text(), "(+) Load t.proc in Scene_portal::load_proc()\n"
                          "( )   load 3 nodes\n"
                          "(!)   3 tree children outside the node list or reached a second time set to 0\n"
                          "(-)   t.proc loaded succesfully \n");
}

TEST(Portal_map, million_node_chain_loads_and_every_walk_ends)
{
    Registries registries;
    const int count = 1000000;
    // Node i splits at z = i; the front goes on to node i + 1, the back is
    // area 0. The last node's front leads back to node 1.
    std::string text = model("_area0", {}) + "nodes " + std::to_string(count) + "\n";
    // The longest line, such as ( 0 0 1 -999999 ) 1 -1 or its neighbours with a six-digit child,
    // stays below 32 characters, so the text grows without being copied again.
    text.reserve(text.size() + std::size_t(count) * 32);
    for (int i = 0; i < count; ++i)
        text += "( 0 0 1 " + std::to_string(-i) + " ) " + std::to_string(i + 1 < count ? i + 1 : 1) + " -1\n";
    Scene_portal scene;
    Log_capture log;
    read_map(scene, text);
    ASSERT_EQ(scene.nodes.size(), std::size_t(count));
    EXPECT_EQ(scene.nodes[count - 1].front, 0);
    EXPECT_EQ(count_lines_starting(log.text(), "(!)"), 1u);
    // 0.5 is in front of node 0 at z = 0 and behind node 1 at z = 1, whose back is the area at
    // index 0. The next point is in front of every plane and runs down the whole chain to the
    // front that was set to 0.
    EXPECT_EQ(scene.find_area({0, 0, 0.5f}), -1);
    EXPECT_EQ(scene.find_area({0, 0, 2.0f * count}), 0);
    Primitive* light = get_factory<Primitive>().create("point");
    light->intensity = 10;
    light->controller->set_position({0, 0, 500000});
    scene.insert_light(light, nullptr);
    // Every node's back leads to this area, yet the light must be listed in it once, however many
    // of those ways reach it.
    EXPECT_EQ(scene.areas[0]->lights, std::vector<Primitive*>{light});
}

// An empty warning marks a cut that falls between complete records, where the input counts as
// finished even though closing braces or later sections are absent.
struct Cut_case {
    std::size_t keep;  // bytes of two_area_map kept
    const char* warning;
    std::size_t areas, surfaces, portals, nodes;
    std::size_t warnings;  // the end, and the tree's repair of a cut node list
};

TEST(Portal_map, input_ending_early_keeps_complete_records_and_warns_once)
{
    // The cuts are found by searching for pieces of the map text, so those pieces must stay in it.
    // For text not found, find returns npos, and adding an offset to that wraps round to a small
    // number.
    auto at = [](const char* text) { return two_area_map.find(text); };
    // An index list cut after "0 1" loses its surface, while "0 1 2" without the closing braces is
    // complete. An area exists as soon as its name is read. In the two cuts inside the node list
    // only node 0 is kept, and its front child 1 is then outside the list, which causes the second
    // warning.
    const Cut_case cases[] = {
        {at("model { /* name"), "", 0, 0, 0, 0, 0},
        {at("model { /* name") + 6, "end of file inside a model before its name", 0, 0, 0, 0, 1},
        {at("/* numSurfaces"), "end of file inside _area1 before its surface count", 1, 0, 0, 0, 1},
        {at("/* surface 0"), "end of file inside _area1 after 0 of 1 surfaces", 1, 0, 0, 0, 1},
        {at("0 1 2\n") + 3, "end of file inside surface 0 of _area1", 1, 0, 0, 0, 1},
        {at("0 1 2\n") + 5, "", 1, 1, 0, 0, 0},
        {at("interAreaPortals") + 20, "end of file inside interAreaPortals after 0 portals", 2, 1, 0, 0, 1},
        {at("/* iap 0"), "end of file inside interAreaPortals after 0 portals", 2, 1, 0, 0, 1},
        {at("( 0 8 0 )") + 4, "end of file inside interAreaPortals after 0 portals", 2, 1, 0, 0, 1},
        {at("( 0 8 0 )") + 9, "", 2, 1, 1, 0, 0},
        {at("/* node 1") - 1, "end of file inside nodes after 1 nodes", 2, 1, 1, 1, 2},
        {at("-1 -9"), "end of file inside nodes after 1 nodes", 2, 1, 1, 1, 2},
        {two_area_map.size(), "", 2, 1, 1, 2, 0},
    };
    for (const auto& c : cases) {
        Registries registries;
        // The material has no texture here, so the log holds no lines from loading an image.
        make_material("textures/wall");
        Scene_portal scene;
        Log_capture log;
        const std::string text = two_area_map.substr(0, c.keep);
        read_map(scene, text);
        EXPECT_EQ(scene.areas.size(), c.areas) << text;
        std::size_t surfaces = 0;
        for (const auto& area : scene.areas)
            surfaces += area->surfaces.size();
        EXPECT_EQ(surfaces, c.surfaces) << text;
        EXPECT_EQ(scene.portals.size(), c.portals) << text;
        EXPECT_EQ(scene.nodes.size(), c.nodes) << text;
        // A portal the input cut short is in no area's list.
        for (const auto& area : scene.areas)
            EXPECT_EQ(area->portals.size(), c.portals) << text;

        const std::vector<std::string> lines = lines_of(log.text());
        ASSERT_FALSE(lines.empty());
        // Even a read that ran out of input ends with the closing line and, as checked below, with
        // the indent back at 0.
        EXPECT_EQ(lines.back(), "(-)   test.proc loaded succesfully ") << text;
        EXPECT_EQ(count_lines_starting(log.text(), "(!)"), c.warnings) << text;
        if (*c.warning) {
            EXPECT_NE(log.text().find(std::string(c.warning) + "\n"), std::string::npos) << log.text();
        }
        EXPECT_EQ(logger.indent, 0);
    }
}

// A negative count means an empty list, without a warning, and the reader goes straight on to the
// next token: in the second portal section -5 points are followed at once by the two area numbers
// 0 0.
TEST(Portal_map, negative_counts_read_as_zero)
{
    Registries registries;
    Scene_portal scene;
    Log_capture log;
    read_map(scene, "model { \"_area0\" -3 }\n"
                    "interAreaPortals { 1 -2 }\n"
                    "interAreaPortals { 1 1 -5 0 0 }\n"
                    "nodes { -1 }\n",
             "n.proc");
    ASSERT_EQ(scene.areas.size(), 1u);
    ASSERT_EQ(scene.portals.size(), 1u);
    EXPECT_TRUE(scene.portals[0]->points.empty());
    EXPECT_EQ(scene.areas[0]->portals.size(), 2u);  // both sides are _area0
    EXPECT_TRUE(scene.nodes.empty());
    EXPECT_EQ(log.text(), "(+) Load n.proc in Scene_portal::load_proc()\n"
                          "(+)   Load area (model) _area0 in Portal_area::read_from_file()\n"
                          "( )     0 surface(s)\n"
                          "(-)     _area0 loaded succesfully \n"
                          "( )   load 0 portals\n"
                          "( )   load 1 portals\n"
                          "( )   load 0 nodes\n"
                          "(-)   n.proc loaded succesfully \n");
}

// Opening a missing file or a directory logs one error and no closing line, leaves the scene empty
// and still gives the indent back. The same scene can load a proper file afterwards.
TEST(Portal_map, load_proc_reads_regular_files_only)
{
    Registries registries;
    // Does nothing if the directory is left from an earlier run, so the test can be repeated in
    // the same place.
    std::filesystem::create_directory("folder.proc");
    Scene_portal scene;
    for (const char* name : {"missing.proc", "folder.proc"}) {
        Log_capture log;
        scene.load_proc(name);
        EXPECT_EQ(log.text(), std::string("(+) Load ") + name + " in Scene_portal::load_proc()\n<!>   unable to open " +
                                  name + "\n");
        EXPECT_EQ(logger.indent, 0);
    }
    EXPECT_TRUE(scene.areas.empty());
    write_file("two.proc", two_area_map);
    scene.load_proc("two.proc");
    // No material is registered in this test, so only areas and nodes are checked; the wall
    // surface would be in no list.
    EXPECT_EQ(scene.areas.size(), 2u);
    EXPECT_EQ(scene.nodes.size(), 2u);
}

namespace {

// What a read left in the scene and the log, as text to compare.
std::string describe_read(const Scene_portal& scene, const std::string& log)
{
    // Numbers are written with the stream's default six significant digits, so a smaller
    // difference between two reads would not show. A listed surface must have a batch, as it is
    // used without a check.
    std::ostringstream out;
    for (const auto& area : scene.areas) {
        out << "area " << area->name << " " << area->index << " portals " << area->portals.size() << "\n";
        for (const Primitive* surface : area->surfaces) {
            out << " surface";
            for (float v : surface->batch->vertices)
                out << " " << v;
            for (std::uint16_t i : surface->batch->indices)
                out << " i" << i;
            out << "\n";
        }
    }
    for (const auto& portal : scene.portals) {
        out << "portal " << portal->area_a << " " << portal->area_b;
        for (const Vector3f& p : portal->points)
            out << " " << p.x << "," << p.y << "," << p.z;
        out << "\n";
    }
    for (const Portal_node& node : scene.nodes)
        out << "node " << node.plane.x << " " << node.plane.y << " " << node.plane.z << " " << node.plane.w << " "
            << node.front << " " << node.back << "\n";
    // The log goes in as well, so two reads with the same scene but different warnings do not
    // compare equal.
    return out.str() + log;
}

}  // namespace

// load_proc reads the file's bytes in place; a stream of the same text must
// give the same scene and log, wherever the text ends (inside a comment,
// right after a brace, in the middle of a number or a section).
TEST(Portal_map, a_file_reads_as_a_stream_of_its_text_wherever_it_ends)
{
    const std::string endings[] = {two_area_map, "model { \"_area0\" 0 } /* open", "model { \"_area0\" 0 } (",
                                   "nodes { 1 ( 1 0 0 -64 ) -1 -1 }"};
    // Every prefix is tried, from the empty text to the whole one, so no place where the text can
    // end is left out.
    for (const std::string& text : endings)
        for (std::size_t keep = 0; keep <= text.size(); ++keep) {
            const std::string cut = text.substr(0, keep);
            std::string from_stream, from_file;
            {
                // Each read has a block of its own, so the registries are emptied between the two
                // and both start with the same generated names. Otherwise the logs would differ
                // for that reason alone.
                Registries registries;
                make_material("textures/wall");
                Scene_portal scene;
                Log_capture log;
                // The same name as the file below, since it appears in the log that is compared.
                read_map(scene, cut, "cut.proc");
                from_stream = describe_read(scene, log.text());
            }
            {
                Registries registries;
                make_material("textures/wall");
                write_file("cut.proc", cut);
                Scene_portal scene;
                Log_capture log;
                scene.load_proc("cut.proc");
                from_file = describe_read(scene, log.text());
            }
            // Stops at the first difference, because one fault would otherwise be reported again
            // for a great many of the cuts.
            ASSERT_EQ(from_file, from_stream) << cut;
        }
}
