/*
 * Prepares the ground for a benchmark run and takes the measurements made outside the timer. A
 * program enters its work directory first, because the grid writers use paths relative to its bin
 * directory. The argument readers scan argv from index 1 and leave it unchanged. Failures come
 * back as false, an empty string or zero, not as exceptions thrown here.
 */
#include "bench/bench_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/logger.h"
#include "tools/datagen/data_set.h"

namespace bench {

namespace {

// Makes one level only, so the parent must exist; a directory left by an earlier run counts as
// success.
bool make_directory(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    std::fprintf(stderr, "cannot make %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

}  // namespace

bool enter_work_directory(const std::string& name)
{
    const std::string root = std::string(VORLANE_BUILD_DIR) + "/bench_work";
    const std::string dir = root + "/" + name;
    if (!make_directory(root) || !make_directory(dir) || !make_directory(dir + "/bin"))
        return false;
    const std::string link = dir + "/data";
    // symlink refuses a name that exists, so the link of an earlier run goes first. On a first run
    // there is none, hence the ignored result.
    unlink(link.c_str());
    if (symlink(VORLANE_DATA_DIR, link.c_str()) != 0) {
        std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    if (chdir((dir + "/bin").c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s/bin: %s\n", dir.c_str(), std::strerror(errno));
        return false;
    }
    logger.start();
    return true;
}

std::string write_grid(int rooms, int density)
{
    if (!make_directory("../grids"))
        return {};
    const std::string dir = "../grids/" + std::to_string(rooms) + "_" + std::to_string(density);
    datagen::Grid_shape shape;
    shape.rooms = rooms;
    shape.density = density;
    std::string error;
    if (!datagen::write_data_files(dir, datagen::grid_data_files(shape), error)) {
        std::fprintf(stderr, "cannot write the grid %d x %d: %s\n", rooms, rooms, error.c_str());
        return {};
    }
    return dir;
}

std::string write_grid_elsewhere(int rooms, int density)
{
    const pid_t child = fork();
    if (child < 0)
        return {};
    // _exit skips the exit handlers and stdio flushing that the child inherited from the parent.
    // The exit status is all that comes back, so the parent rebuilds the path.
    if (child == 0)
        _exit(write_grid(rooms, density).empty() ? 1 : 0);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return "../grids/" + std::to_string(rooms) + "_" + std::to_string(density);
}

bool flag(int argc, char** argv, const std::string& name)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == "--" + name)
            return true;
    return false;
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The prefix includes the equals sign, so "--rooms=" yields an empty string, not the
        // fallback. The first match wins.
        if (arg.compare(0, prefix.size(), prefix) == 0)
            return arg.substr(prefix.size());
    }
    return fallback;
}

std::vector<int> int_list(const std::string& text)
{
    std::vector<int> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty items are dropped: "1,,4," gives 1 and 4.
        if (end > start)
            values.push_back(std::atoi(text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    return values;
}

long long file_size(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

long long peak_resident_bytes()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

long long resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    // Both figures are in pages; the first, the total size, is read only to reach the second.
    statm >> pages >> resident;
    return resident * static_cast<long long>(sysconf(_SC_PAGESIZE));
}

}  // namespace bench
