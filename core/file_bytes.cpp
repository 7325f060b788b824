#include "core/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_file_bytes(const std::string& file_name, std::string& bytes, std::size_t max_bytes)
{
    bytes.clear();
    // Non-blocking, so that opening a pipe without a writer returns at once
    // instead of waiting; the type is checked on what was actually opened.
    int fd = open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              static_cast<unsigned long long>(status.st_size) <= max_bytes;
    if (ok)
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    while (ok) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) {
            ok = false;
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

bool regular_file_fits(const std::string& file_name, std::size_t max_bytes)
{
    int fd = open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              static_cast<unsigned long long>(status.st_size) <= max_bytes;
    close(fd);
    return ok;
}
