#pragma once

#include <string>
#include <vector>

#include "tools/datagen/data_file.h"
#include "tools/datagen/grid_world.h"

namespace datagen {

// Everything the build puts below <build>/data: the demonstration map
// (maps/demo.proc, maps/demo.map), its two material scripts
// (materials/demo_a.mtr, materials/demo_b.mtr), the textures, the
// shaders and the plain room's sphere mesh.
std::vector<Data_file> demo_data_files();

// A grid of rooms: grid.proc, grid.map and grid.mtr.
std::vector<Data_file> grid_data_files(const Grid_shape& shape);

// Writes each file below the directory, making the directories on the way.
// False, with a message, at the first file that cannot be written.
bool write_data_files(const std::string& directory, const std::vector<Data_file>& files, std::string& error);

}  // namespace datagen
