#pragma once

#include <string>

#include "tools/datagen/world.h"

namespace datagen {

// The entity map: a note entity that names the world, then the lights and
// the player starts, each a braced list of quoted key-value pairs whose
// "classname" comes first (the reader sees only the keys after it).
std::string write_entity_file(const World& world);

}  // namespace datagen
