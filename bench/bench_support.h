#pragma once

#include <string>
#include <vector>

// What the benchmark programs share: a working directory laid out like a
// build tree (the program's files are reached as ../data from bin/), the
// generated grids of rooms, and the few options of their own that they
// read beside Google Benchmark's.

namespace bench {

// Makes <build>/bench_work/<name>/bin the working directory, with
// <build>/bench_work/<name>/data a link to the build tree's data, and
// starts a fresh log.txt there. False, with a message on stderr, when
// that fails.
bool enter_work_directory(const std::string& name);

// Writes the generator's grid of `rooms` x `rooms` rooms with `density`
// cells per face side into <working directory>/../grids/<rooms>_<density>
// and returns that directory (empty, with a message, on failure).
std::string write_grid(int rooms, int density);
// The same in a child process, so that this one's memory never held the
// generator's data.
std::string write_grid_elsewhere(int rooms, int density);

// The value of "--name=value" among the arguments Google Benchmark left,
// or `fallback`.
std::string option(int argc, char** argv, const std::string& name, const std::string& fallback);
// Whether "--name" is among the arguments.
bool flag(int argc, char** argv, const std::string& name);
// A comma-separated list of whole numbers.
std::vector<int> int_list(const std::string& text);

// Size of a file in bytes, 0 when it cannot be read.
long long file_size(const std::string& path);

// Peak resident memory of this process so far, in bytes.
long long peak_resident_bytes();
// Resident memory of this process now, in bytes.
long long resident_bytes();

}  // namespace bench
