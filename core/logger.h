#pragma once

#include <ostream>
#include <streambuf>
#include <string>

class Logger;

// A stream buffer without a put area: every character reaches overflow(),
// which collects the line and hands it to the owning log at each newline.
class Logstreambuf : public std::streambuf {
public:
    Logstreambuf() = default;
    ~Logstreambuf() override = default;

    void set_logger(Logger* owner, int level, bool enabled);

    std::string line;
    Logger* owner = nullptr;
    int level = 0;
    bool enabled = true;

protected:
    int_type overflow(int_type c) override;
};

// One level of the log. Stream pieces into it and end the line with a
// newline (std::endl); a bare newline writes a line of prefix and indent.
class Logstream : public std::ostream {
public:
    Logstream();
    ~Logstream() override = default;
    Logstream(const Logstream&) = delete;
    Logstream& operator=(const Logstream&) = delete;

    void set_logger(Logger* owner, int level, bool enabled);

    Logstreambuf buffer;
};

// The process-wide log. Each finished line is appended to `file_name`
// (relative to the working directory at the moment of writing) by opening
// and closing the file, so nothing is lost when the process ends abruptly.
// A `file_name` that is not a regular file (a directory, a FIFO, a device)
// is never written nor waited for: the lines are lost, the run goes on.
class Logger {
public:
    Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Truncates the log file and writes the opening lines. The entry point
    // calls this once it has moved to the program's directory, so the log
    // of a run always lands there and nothing is written where the program
    // was started from.
    void start();

    void write(bool enabled, int level, const std::string& text);

    Logstream error;          // level 0, closes a section
    Logstream warning;        // level 1
    Logstream notice;         // level 2
    Logstream section_begin;  // level 3, opens a section
    Logstream section_end;    // level 4, closes a section
    Logstream detail;         // level 5
    Logstream silent;         // level 6, never written
    int indent = 0;
    int threshold = 10;
    std::string file_name = "log.txt";
};

extern Logger logger;
