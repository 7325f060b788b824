#pragma once

#include <string>

namespace datagen {

// The two material scripts of the demonstration map. Between them they use
// every form the script reader knows: both diffuse keywords, "map" and
// "Map" before a path, "addnormals(" and "addnormals", backslashes, paths
// with and without ".tga", paths to missing files that fall back, a nested
// block, and both kinds of comment.
std::string demo_script_a();
std::string demo_script_b();

// The materials of the grid of rooms, on the demonstration map's textures.
std::string grid_script();

}  // namespace datagen
