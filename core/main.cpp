#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/kernel.h"
#include "core/logger.h"

namespace {

// Moves to the directory that holds the program, so the configuration, the
// log and ../data are found beside it wherever the program was started
// from. A path without a separator leaves the working directory as it is.
void change_to_program_directory(const char* program_path)
{
    std::string path = program_path ? program_path : "";
    std::string::size_type cut = path.find_last_of("/\\");
    if (cut == std::string::npos)
        return;
    std::string directory = cut == 0 ? std::string("/") : path.substr(0, cut);
    if (chdir(directory.c_str()) != 0) {
        // Nothing to report to: the log is not open yet, and the program
        // simply runs where it was started.
    }
}

}  // namespace

int main(int argc, char** argv)
{
    change_to_program_directory(argc > 0 ? argv[0] : nullptr);
    logger.start();

    Kernel kernel;
    std::string config_name = argc > 1 ? argv[1] : "scene.txt";
    if (!kernel.init(config_name)) {
        // A failed start-up runs no shutdown step: what was made stays until
        // the process ends, so leave without unwinding the kernel.
        std::exit(-1);
    }
    kernel.start();
    while (kernel.update())
        kernel.render();
    logger.threshold = 10;
    kernel.stop();
    return 0;
}
