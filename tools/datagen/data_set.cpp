/*
 * Gathers the generated maps, scripts, textures, shaders and meshes as files in memory, and writes
 * such a list to disk as a separate step. Each map's .proc and .map come from one World, so the
 * two describe the same rooms and lights.
 */
#include "tools/datagen/data_set.h"

#include <filesystem>
#include <fstream>

#include "tools/datagen/demo_world.h"
#include "tools/datagen/entity_file.h"
#include "tools/datagen/material_scripts.h"
#include "tools/datagen/meshes.h"
#include "tools/datagen/proc_file.h"
#include "tools/datagen/shaders.h"
#include "tools/datagen/textures.h"

namespace datagen {

std::vector<Data_file> demo_data_files()
{
    const World world = make_demo_world();
    std::vector<Data_file> files{
        {"maps/demo.proc", write_proc_file(world)},
        {"maps/demo.map", write_entity_file(world)},
        {"materials/demo_a.mtr", demo_script_a()},
        {"materials/demo_b.mtr", demo_script_b()},
    };
    // The three functions share one signature, so their addresses fit one list; the files are
    // moved out of each temporary result.
    for (auto* part : {&demo_textures, &demo_shaders, &demo_meshes})
        for (Data_file& file : (*part)())
            files.push_back(std::move(file));
    return files;
}

std::vector<Data_file> grid_data_files(const Grid_shape& shape)
{
    const World world = make_grid_world(shape);
    return {
        {"grid.proc", write_proc_file(world)},
        {"grid.map", write_entity_file(world)},
        {"grid.mtr", grid_script()},
    };
}

bool write_data_files(const std::string& directory, const std::vector<Data_file>& files, std::string& error)
{
    namespace fs = std::filesystem;
    for (const Data_file& file : files) {
        const fs::path path = fs::path(directory) / file.path;
        std::error_code code;
        // A failure here is not examined; it shows when the stream below cannot open the file.
        fs::create_directories(path.parent_path(), code);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // Closing flushes buffered bytes, so the check must follow it to catch a late write error.
        out.close();
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace datagen
