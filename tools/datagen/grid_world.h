#pragma once

#include "tools/datagen/world.h"

namespace datagen {

// A square grid of rooms for the benchmarks: rooms × rooms areas of
// room_size × room_size × room_height, numbered row by row from the one at
// the origin; a doorway portal in every wall between neighbours; a light
// in every room; a player start in room 0. Every face is cut into
// density × density cells, which sets the size of the file.
struct Grid_shape {
    int rooms = 1;
    int density = 1;
};
constexpr double room_size = 8, room_height = 4;
constexpr int max_grid_rooms = 256, max_grid_density = 100;

World make_grid_world(const Grid_shape& shape);

}  // namespace datagen
