#pragma once

#include <vector>

#include "tools/datagen/data_file.h"

namespace datagen {

// The TGA textures below textures/: per material of the demonstration map
// a colour map, a tangent-space normal map ("_local") and a specular map
// ("_s"); the two flat maps that material scripts fall back to; and the
// textures of the plain room scene. All but the flat maps are 256 x 256;
// every one is tileable.
std::vector<Data_file> demo_textures();

}  // namespace datagen
