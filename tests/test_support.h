#pragma once

#include <string>

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Points the process-wide log at an empty "log.txt" in the test's working
// directory with depth 0 and the default threshold, and reads it back.
class Log_capture {
public:
    Log_capture();
    std::string text() const;
};
