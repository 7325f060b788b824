#pragma once

#include <cstddef>
#include <string>

// Reads a whole regular file into `bytes`. False, with `bytes` empty, when
// the name is missing, is no regular file (a directory, a device or a pipe,
// which could block or never end), cannot be read, or holds more than
// `max_bytes`. The file readers open their files only through this.
bool read_file_bytes(const std::string& file_name, std::string& bytes, std::size_t max_bytes);

// Whether the name opens as a file that read_file_bytes would read: a
// regular file of at most `max_bytes`. Nothing of it is read.
bool regular_file_fits(const std::string& file_name, std::size_t max_bytes);
