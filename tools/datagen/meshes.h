#pragma once

#include <vector>

#include "tools/datagen/data_file.h"

namespace datagen {

// The text meshes below meshes/: the plain room's sphere (room_sphere.txt),
// radius 0.8 around (2, 2, 1.8) so that it rests on the hand-made pedestal
// whose top is at z = 1. Position, normal and texture coordinate per
// vertex; the mesh loader adds the tangents.
std::vector<Data_file> demo_meshes();

}  // namespace datagen
