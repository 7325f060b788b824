#include "core/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

Logger logger;

namespace {

const char* const level_prefixes[] = {"<!> ", "(!) ", "(+) ", "(+) ", "(-) ", "( ) "};
const int level_count = 7;

// The log file, for appending or emptied, or null when it cannot be opened
// or is not a regular file. A FIFO without a reader would block a plain
// open for writing before any window (O_NONBLOCK makes it fail at once);
// a FIFO with a reader, a device or a directory is no place for a log:
// the run then goes on without one.
std::FILE* open_log(const std::string& name, bool empty)
{
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // Emptied only once it is known to be a regular file: O_TRUNC would act
    // before the check.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (empty && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "a");
    if (!file)
        close(fd);
    return file;
}

}  // namespace

void Logstreambuf::set_logger(Logger* new_owner, int new_level, bool new_enabled)
{
    owner = new_owner;
    level = new_level;
    enabled = new_enabled;
}

Logstreambuf::int_type Logstreambuf::overflow(int_type c)
{
    if (c != '\n' && !traits_type::eq_int_type(c, traits_type::eof())) {
        line += traits_type::to_char_type(c);
        // Any result but eof tells the stream that the character was taken.
        return 1;
    }
    if (owner) {
        owner->write(enabled, level, line);
        // The depth moves also for dropped lines, so filtering never
        // unbalances the sections.
        if (level == 3)
            ++owner->indent;
        else if (level == 0 || level == 4)
            --owner->indent;
    }
    line.clear();
    return 1;
}

Logstream::Logstream() : std::ostream(nullptr)
{
    // The base is constructed before the buffer member, so it starts with none; rdbuf() attaches
    // it and clears the error state.
    rdbuf(&buffer);
}

void Logstream::set_logger(Logger* owner, int level, bool enabled)
{
    buffer.set_logger(owner, level, enabled);
}

Logger::Logger()
{
    Logstream* streams[level_count] = {&error,         &warning, &notice, &section_begin,
                                       &section_end,   &detail,  &silent};
    for (int level = 0; level < level_count; ++level)
        streams[level]->set_logger(this, level, level < level_count - 1);
}

void Logger::start()
{
    if (std::FILE* file = open_log(file_name, true))
        std::fclose(file);
    notice << "Logger initialization" << std::endl;
    detail << "vorlane log" << std::endl;
    detail << std::endl;
}

void Logger::write(bool enabled, int level, const std::string& text)
{
    if (indent < 0)
        indent = 0;
    if (level > threshold || !enabled)
        return;
    std::FILE* file = open_log(file_name, false);
    if (!file)
        return;
    if (level >= 0 && level < level_count - 1)
        std::fputs(level_prefixes[level], file);
    for (int i = 0; i < indent; ++i)
        std::fputs("  ", file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}
