#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Material scripts larger than this are refused as unreadable.
constexpr std::size_t max_material_script_bytes = std::size_t(1) << 26;

// The paths a material script falls back on, each made as a texture of its
// own before a script is read.
extern const char* const flat_reflection_path;  // specular maps
extern const char* const default_texture_path;  // diffuse maps
extern const char* const flat_local_path;       // bump maps

// Replaces every occurrence of `pattern` in `text`, always taking the first
// one left, until none is left: removing "ab" from "aabb" leaves "". An
// empty pattern changes nothing; a replacement that contains its pattern
// would never run out, so then each occurrence of the original text is
// replaced once, left to right.
void replace_all(std::string& text, const std::string& pattern, const std::string& replacement);

// Reads one material script from `in`: each definition makes (or reuses)
// the material of its name, whose channels 0, 1 and 2 refer to "texture_2d"
// textures registered under the diffuse, bump and specular paths, each with
// its path as file name. No image is read for them here. `name` labels the
// log lines.
void read_material_script(std::istream& in, const std::string& name);
