/*
 * Turns text streamed into a level's stream into indented lines of a log file. Characters gather
 * in the stream's buffer until a newline, then Logger::write() filters the line, adds prefix and
 * indent and appends it. The streams share one indent, which moves after the write, so a section's
 * opening line stands at the outer depth.
 */
#include "core/logger.h"

#include <cstdio>

Logger logger;

namespace {

const char* const level_prefixes[] = {"<!> ", "(!) ", "(+) ", "(+) ", "(-) ", "( ) "};
const int level_count = 7;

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
    if (std::FILE* file = std::fopen(file_name.c_str(), "wb"))
        std::fclose(file);
    notice << "Logger initialization" << std::endl;
    detail << "vorlane log" << std::endl;
    detail << std::endl;
}

void Logger::write(bool enabled, int level, const std::string& text)
{
    // An error outside a section takes the depth to -1; it returns to 0 here, even for a filtered
    // line.
    if (indent < 0)
        indent = 0;
    if (level > threshold || !enabled)
        return;
    std::FILE* file = std::fopen(file_name.c_str(), "a+");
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
