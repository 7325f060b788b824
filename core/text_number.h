#pragma once

#include <string>

// Number conversions of configuration and map text. For ordinary numbers
// they give what atoi and atof give, infinities and NaN included; finite
// values out of range are clamped to the limits of the result type instead
// of being undefined.
int text_to_int(const std::string& text);
float text_to_float(const std::string& text);
// The same, reading from `text` up to its first character that cannot
// continue the number (a terminating NUL at the latest).
int text_to_int(const char* text);
float text_to_float(const char* text);
