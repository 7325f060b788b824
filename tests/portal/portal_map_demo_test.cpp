// The demonstration data as the build writes it, read by the material
// script and compiled map readers from the program's point of view.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/logger.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/test_support.h"
#include "tools/datagen/data_set.h"

namespace {

// Empties the six registries that the script and map readers fill, at construction and again at
// destruction, so neither older objects nor this test's own affect another test.
struct Registries {
    Registries() { clear(); }
    ~Registries() { clear(); }
    static void clear()
    {
        get_factory<Primitive>().destroy_objects();
        get_factory<Batch>().destroy_objects();
        get_factory<Material>().destroy_objects();
        get_factory<Texture>().destroy_objects();
        get_factory<Image>().destroy_objects();
        get_factory<Controller>().destroy_objects();
    }
};

// Counts matches at the start of a line. The log writes its marker, such as "(!)", before the
// indentation, so nested messages are found too.
std::size_t count_lines_starting(const std::string& text, const std::string& prefix)
{
    std::size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

// Writes the demonstration data below data/ and works from bin/, the way
// the program finds it beside its own directory.
struct Demo_data_directory {
    // The data goes to data/ first and only then does the test move into bin/, since the paths
    // used later start with "../data/".
    Demo_data_directory()
    {
        std::string error;
        written = datagen::write_data_files("data", datagen::demo_data_files(), error);
        std::filesystem::create_directory("bin");
        std::filesystem::current_path("bin");
    }
    // Returns to the parent folder, so that code after this object's lifetime finds the starting
    // directory again.
    ~Demo_data_directory() { std::filesystem::current_path(".."); }
    // Stays false when writing fails; the test asserts on it before it opens any file.
    bool written = false;
};

// The file normal stored for vertex i after the load: the batch's normal.
Vector3f batch_normal(const Batch& batch, std::size_t i)
{
    // Vertices lie one after another, each vertex_elements floats long, and the normal starts
    // normal_offset floats into its vertex.
    const float* v = &batch.vertices[i * batch.vertex_elements + batch.normal_offset];
    return {v[0], v[1], v[2]};
}

}  // namespace

// Loads the generated data in the order scripts, then map. The order matters, because a surface is
// matched to a material by name as the map is read.
TEST(Portal_map_demo, generated_scripts_and_map_read_cleanly)
{
    Registries registries;
    Demo_data_directory directory;
    ASSERT_TRUE(directory.written);
    Scene_portal scene;
    Log_capture log;
    scene.load_mtr("../data/materials/demo_a.mtr");
    scene.load_mtr("../data/materials/demo_b.mtr");
    scene.load_proc("../data/maps/demo.proc");
    // No warning and no failed open may appear; the whole log is printed if one does.
    EXPECT_EQ(count_lines_starting(log.text(), "(!)"), 0u) << log.text();
    EXPECT_EQ(count_lines_starting(log.text(), "<!>"), 0u) << log.text();
    EXPECT_EQ(logger.indent, 0);

    // _area2's fourth surface names a material no script makes.
    const std::vector<std::pair<std::string, std::size_t>> areas = {
        {"_area0", 4}, {"_area1", 2}, {"_area2", 3}, {"monument", 1}, {"_area3", 3}, {"_area4", 0}, {"_area5", 3},
    };
    // The loop indexes both lists by i, so it must not run on lists of different length.
    ASSERT_EQ(scene.areas.size(), areas.size());
    std::size_t surfaces = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_EQ(scene.areas[i]->name, areas[i].first);
        EXPECT_EQ(scene.areas[i]->surfaces.size(), areas[i].second) << areas[i].first;
        surfaces += scene.areas[i]->surfaces.size();
        for (const Primitive* mesh : scene.areas[i]->surfaces)
            EXPECT_EQ(mesh->batch->find_fault(), "") << areas[i].first;
    }
    // A kept surface must be both in its area and in the scene's list, so the totals agree.
    EXPECT_EQ(scene.primitives.size(), surfaces);

    // The floor of _area0 faces up and its ceiling down, whichever way the
    // file wound their triangles.
    const Batch& floor = *scene.areas[0]->surfaces[0]->batch;
    const Batch& ceiling = *scene.areas[0]->surfaces[1]->batch;
    // The limit of 0.99 leaves room for rounding in the unit normals.
    for (std::size_t i = 0; i < floor.num_vertices; ++i)
        EXPECT_GT(batch_normal(floor, i).z, 0.99f);
    for (std::size_t i = 0; i < ceiling.num_vertices; ++i)
        EXPECT_LT(batch_normal(ceiling, i).z, -0.99f);

    // Paths as the scripts rewrote them, and the images read from them.
    struct Expected_paths {
        const char* material;
        const char* diffuse;
        const char* local;
        const char* specular;
    };
    // demo/plaster ends up with the two flat textures for its local and specular paths; the others
    // have files of their own.
    const Expected_paths materials[] = {
        {"demo/floor_tiles", "../data/textures/demo_tiles.tga", "../data/textures/demo_tiles_local.tga",
         "../data/textures/demo_tiles_s.tga"},
        {"demo/brick_wall", "../data/textures/demo_brick.tga", "../data/textures/demo_brick_local.tga",
         "../data/textures/demo_brick_s.tga"},
        {"demo/plaster", "../data/textures/demo_plaster.tga", "../data/textures/flat_local.tga",
         "../data/textures/flat_reflection.tga"},
        {"demo/stone", "../data/textures/demo_stone.tga", "../data/textures/demo_stone_local.tga",
         "../data/textures/demo_stone_s.tga"},
        {"demo/wood_floor", "../data/textures/demo_wood.tga", "../data/textures/demo_wood_local.tga",
         "../data/textures/demo_wood_s.tga"},
    };
    for (const auto& m : materials) {
        Material* material = get_factory<Material>().get(m.material);
        ASSERT_TRUE(material) << m.material;
        const char* paths[3] = {m.diffuse, m.local, m.specular};
        for (int channel = 0; channel < 3; ++channel) {
            Texture* texture = material->channels[channel].texture;
            ASSERT_TRUE(texture) << m.material << " " << channel;
            EXPECT_EQ(texture->file_name, paths[channel]) << m.material;
            // Loading the map attaches the images; after the scripts alone, these textures hold
            // just their file names.
            ASSERT_EQ(texture->images.size(), 1u) << m.material;
            EXPECT_EQ(texture->images[0], get_factory<Image>().get(paths[channel])) << m.material;
            EXPECT_GT(texture->images[0]->width, 0u) << m.material;
        }
    }

    // A stop here keeps the fixed indices up to 7 in range.
    ASSERT_EQ(scene.portals.size(), 8u);
    EXPECT_EQ(scene.portals[0]->area_a, 0);
    EXPECT_EQ(scene.portals[0]->area_b, 1);
    EXPECT_EQ(scene.portals[4]->area_b, 4);   // area number 3 is at index 4
    EXPECT_EQ(scene.portals[7]->area_b, -1);  // no _area7
    EXPECT_EQ(scene.portals[4]->points.size(), 5u);
    ASSERT_EQ(scene.nodes.size(), 30u);
    // A result of -(index + 1) names a leaf's area, and 0 means none. So -5 is index 4, which is
    // _area3, because monument takes index 3.
    EXPECT_EQ(scene.find_area({8, 6, 2}), -1);
    EXPECT_EQ(scene.find_area({22, 6, 1}), -2);
    EXPECT_EQ(scene.find_area({20, 16, 1}), -5);
    EXPECT_EQ(scene.find_area({8, 6, 9}), 0);
}
