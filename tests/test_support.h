#pragma once

#include <memory>
#include <string>

class File_input_text;

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Reads configuration text into `block`.
void parse_block(File_input_text& block, const std::string& text);
// A tree parsed from configuration text; the text is expected to parse.
std::unique_ptr<File_input_text> parse_config(const std::string& text);

// Points the process-wide log at an empty "log.txt" in the test's working
// directory with depth 0 and the default threshold, and reads it back.
class Log_capture {
public:
    Log_capture();
    std::string text() const;
};
