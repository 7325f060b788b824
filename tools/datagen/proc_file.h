#pragma once

#include <string>

#include "tools/datagen/world.h"

namespace datagen {

// The compiled portal map: one "model" section per model, then the portal
// section and the tree section. Areas and nodes carry a comment with their
// number; no comment sits where the reader's top-level scan would see it.
std::string write_proc_file(const World& world);

}  // namespace datagen
