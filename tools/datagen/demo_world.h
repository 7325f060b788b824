#pragma once

#include "tools/datagen/world.h"

namespace datagen {

// The demonstration map of the portal scene (area numbers in brackets):
//
//   y=20 +------------------------------------+
//        |            gallery [3]             |
//   y=12 +--d1----d2----+           +--arch--+ \ slanted wall
//  alcove|              | corridor  |         |  +--------+
//   [5] d|   hall [0]   d=== [1] ===d east [2]d  court [4]| (no surfaces)
//        |              |           |         |  +--------+
//    y=0 +--------------+           +--win----+
//       x=0            16          28        40       52
//
// Doorways (portals): hall–alcove, hall–corridor, corridor–east, two from
// the hall into the gallery, the pentagonal arch from the east room into
// the gallery (closing a loop), east–court; the east room's window is a
// portal to an area the map does not hold. A monument stands outside, in a
// model that no leaf names. Floors are at z = 0; the eyes of a player at
// z = 1.7.
World make_demo_world();

// The height of the eyes above the floor.
constexpr double eye_height = 1.7;

}  // namespace datagen
