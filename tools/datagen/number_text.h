#pragma once

// Numbers as the data files write them: the shortest text that reads back
// as the same float (the map readers keep floats), never "-0", and the same
// bytes on every run and every machine.

#include <charconv>
#include <string>

namespace datagen {

inline void append_number(std::string& out, double value)
{
    float f = static_cast<float>(value);
    if (f == 0.0f)
        f = 0.0f;  // -0 and 0 both write "0"
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    out.append(buffer, result.ptr);
}

inline void append_number(std::string& out, long long value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
inline void append_number(std::string& out, int value) { append_number(out, static_cast<long long>(value)); }
inline void append_number(std::string& out, std::size_t value)
{
    append_number(out, static_cast<long long>(value));
}

}  // namespace datagen
