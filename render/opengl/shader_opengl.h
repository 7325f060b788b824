#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "render/shader.h"

// The two sections of a GLSL file. Each runs from just after its marker to
// the start of the other marker when that comes later, else to the end of
// the text; text before the first marker is ignored, and the line ends
// around the markers belong to the sources. Only the first occurrence of
// each marker counts. A section whose marker is missing is empty.
struct Glsl_sections {
    static constexpr std::string_view VERTEX_MARKER = "[Vertex shader]";
    static constexpr std::string_view FRAGMENT_MARKER = "[Fragment shader]";

    std::string vertex;
    std::string fragment;
    bool has_vertex = false;
    bool has_fragment = false;
};

// Splits the text of a GLSL file; every byte counts, a NUL as much as any.
Glsl_sections split_glsl_sections(std::string_view text);

// A shader whose program is GLSL, compiled and linked through the ARB
// shader-object entry points of the extension loader. The OpenGL renderer
// installs its creator for "shader".
//
// Without those entry points each compile writes one warning and makes no
// program (the handle stays as it was, 0 for a new shader); get_location
// then finds nothing and the setters set nothing. Program and shader
// objects are never deleted.
class Shader_opengl : public Shader {
public:
    // GLSL files larger than this are refused as unreadable.
    static constexpr std::size_t max_file_bytes = std::size_t(16) << 20;
    // The characters of an information log that are read.
    static constexpr int INFO_LOG_SIZE = 4096;

    Shader_opengl() = default;
    ~Shader_opengl() override = default;

    // The declarations, then the GLSL file of "file_glsl" when present.
    void load(File_input_text& block) override;
    // Reads a GLSL file and compiles its two sections. A file that cannot be
    // read writes a warning and keeps the program; a missing marker writes a
    // warning and compiles its section empty.
    void load_from_file(const std::string& file_name);
    // Creates the program and both shader objects, compiles them and, when
    // both compiled, links the program, logging as it goes: "Bind shader
    // to " and the program (detail), "Vertex shader error:" or "Fragment
    // shader error:" and the information log (warning), the program's
    // information log after the link (detail). The program is kept whether
    // or not it compiled and linked.
    void compile(const std::string& vertex_source, const std::string& fragment_source) override;
    // -1 without a program.
    int get_location(const Shader_constant& constant) override;
    void set_float(int location, float value) override;
    void set_int(int location, int value) override;
    void set_vector2(int location, const float* values) override;
    void set_vector3(int location, const float* values) override;
    void set_vector4(int location, const float* values) override;
    void set_matrix3(int location, const float* values) override;
    void set_matrix4(int location, const float* values) override;

    // The shader objects of the last compile.
    int vertex_shader = 0;
    int fragment_shader = 0;
};
