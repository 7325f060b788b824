#pragma once

#include <string>
#include <vector>

#include "tools/datagen/data_file.h"

namespace datagen {

// One constant a shader section declares: the configuration line is
// keyword, type word, uniform name, then the values (the channel of a
// material constant, the numbers of a shader constant).
struct Shader_declaration {
    const char* keyword;
    const char* type;
    const char* name;
    const char* values;
};

// A GLSL program of the portal scene and the constants it needs bound.
// The fragment section declares exactly these uniforms, and uses each.
struct Shader_program {
    const char* name;  // a name for its configuration section
    const char* path;  // below the data directory
    std::vector<Shader_declaration> declarations;
};

std::vector<Shader_program> demo_shader_programs();

// The GLSL files under shaders/: bump-mapped lighting with specular
// highlights, flat banded diffuse lighting, and a debug colouring of the
// bumped normals with a pulsing world grid.
std::vector<Data_file> demo_shaders();

}  // namespace datagen
