// vorlane_datagen: writes the data the project's demonstrations and
// benchmarks read, the same bytes on every run.
//
//   vorlane_datagen DATA_DIR
//       the demonstration map, its material scripts, textures and shaders,
//       and the plain room's sphere mesh
//   vorlane_datagen --grid ROOMS [--density CELLS] DIR
//       a grid of ROOMS x ROOMS rooms (grid.proc, grid.map, grid.mtr)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/datagen/data_set.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: vorlane_datagen DATA_DIR\n"
                 "       vorlane_datagen --grid ROOMS [--density CELLS] DIR\n"
                 "ROOMS from 1 to %d, CELLS (cells per face side) from 1 to %d\n",
                 datagen::max_grid_rooms, datagen::max_grid_density);
    return 2;
}

// A whole decimal number within [low, high].
bool read_count(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string directory;
    bool grid = false;
    datagen::Grid_shape shape;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--grid" && i + 1 < argc) {
            grid = true;
            if (!read_count(argv[++i], 1, datagen::max_grid_rooms, shape.rooms))
                return usage();
        } else if (arg == "--density" && i + 1 < argc) {
            if (!read_count(argv[++i], 1, datagen::max_grid_density, shape.density))
                return usage();
        } else if (!arg.empty() && arg[0] != '-' && directory.empty()) {
            directory = arg;
        } else {
            return usage();
        }
    }
    if (directory.empty() || (shape.density != 1 && !grid))
        return usage();

    std::string error;
    if (!datagen::write_data_files(directory, grid ? datagen::grid_data_files(shape) : datagen::demo_data_files(),
                                   error)) {
        std::fprintf(stderr, "vorlane_datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
