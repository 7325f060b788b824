#pragma once

#include <string>

namespace datagen {

// One file the generator writes: its path below the output directory, with
// "/" between the parts, and its bytes.
struct Data_file {
    std::string path;
    std::string bytes;
};

}  // namespace datagen
