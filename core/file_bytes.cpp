#include "core/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file for reading; `fits` tells whether what was opened is a
// regular file of at most `max_bytes`, and `size` is then its size. -1 when
// it does not open. Non-blocking, so that opening a pipe without a writer
// returns at once instead of waiting; the type is checked on what was
// actually opened.
int open_checked(const std::string& file_name, std::size_t max_bytes, bool& fits, std::size_t& size)
{
    fits = false;
    size = 0;
    int fd = open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    fits = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
           static_cast<unsigned long long>(status.st_size) <= max_bytes;
    if (fits)
        size = static_cast<std::size_t>(status.st_size);
    return fd;
}

}  // namespace

bool read_file_bytes(const std::string& file_name, std::string& bytes, std::size_t max_bytes)
{
    bytes.clear();
    bool ok = false;
    std::size_t size = 0;
    int fd = open_checked(file_name, max_bytes, ok, size);
    if (fd < 0)
        return false;
    if (ok)
        bytes.reserve(size);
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
    bool fits = false;
    std::size_t size = 0;
    int fd = open_checked(file_name, max_bytes, fits, size);
    if (fd >= 0)
        close(fd);
    return fits;
}
