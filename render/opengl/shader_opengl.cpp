/*
 * Turns GLSL text into an OpenGL program object and passes values to its uniforms. Loading reads
 * the file named in the block, cuts it into a vertex and a fragment source and compiles both into
 * a new program. The program handle ties the steps together: compiling stores it, the location
 * lookup queries it and the renderer makes it current. The setters write to whichever program is
 * current in OpenGL, not to the stored handle, so the renderer's set_shader() has to come before
 * them. Everything goes through the gl_ext pointers, which are null until init_extensions() has
 * run.
 */
#include "render/opengl/shader_opengl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/file_bytes.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/opengl/gl_extensions.h"

namespace {

// Everything a compile calls; without all of them no program is made.
bool compile_entry_points()
{
    // The uniform calls are not part of this test: get_location() and each setter check their own
    // pointer.
    return gl_ext::glCreateProgramObjectARB && gl_ext::glCreateShaderObjectARB && gl_ext::glShaderSourceARB &&
           gl_ext::glCompileShaderARB && gl_ext::glGetObjectParameterivARB && gl_ext::glGetInfoLogARB &&
           gl_ext::glAttachObjectARB && gl_ext::glLinkProgramARB;
}

// The object's information log, at most INFO_LOG_SIZE - 1 characters.
std::string info_log(GLhandleARB object)
{
    GLcharARB buffer[Shader_opengl::INFO_LOG_SIZE] = {};
    GLsizei length = 0;
    gl_ext::glGetInfoLogARB(object, Shader_opengl::INFO_LOG_SIZE, &length, buffer);
    // The reported length leaves out the terminating NUL, so INFO_LOG_SIZE - 1 is the largest
    // valid value; anything outside the range gives an empty string.
    if (length < 0 || length >= Shader_opengl::INFO_LOG_SIZE)
        length = 0;
    return std::string(buffer, std::size_t(length));
}

// Creates and compiles one shader object; attaches it to the program when
// it compiled, else logs `error` and its information log.
GLhandleARB compile_object(GLhandleARB program, GLenum type, const std::string& source, const char* error,
                           bool& compiled)
{
    GLhandleARB object = gl_ext::glCreateShaderObjectARB(type);
    const GLcharARB* text = source.c_str();
    // With null for the lengths, OpenGL reads the source up to its terminating NUL. It copies the
    // text during the call, so `source` need not outlive it.
    gl_ext::glShaderSourceARB(object, 1, &text, nullptr);
    gl_ext::glCompileShaderARB(object);
    // Starting from 0, a query that writes nothing counts as a failed compile.
    GLint status = 0;
    gl_ext::glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    compiled = status != 0;
    if (compiled) {
        gl_ext::glAttachObjectARB(program, object);
    } else {
        logger.warning << error << std::endl;
        logger.warning << info_log(object) << std::endl;
    }
    // Returned even after a failed compile, so the caller stores the handle of an object that was
    // never attached.
    return object;
}

}  // namespace

Glsl_sections split_glsl_sections(std::string_view text)
{
    Glsl_sections sections;
    // Both markers are found in the whole text before anything is cut, so
    // the order of the sections does not matter.
    const std::size_t vertex = text.find(Glsl_sections::VERTEX_MARKER);
    const std::size_t fragment = text.find(Glsl_sections::FRAGMENT_MARKER);
    // In "[Vertex shader]A[Fragment shader]B" the markers start at 0 and 16 and are 15 and 17
    // characters long. The vertex section runs from 15 to 16, "A". For the fragment section the
    // other marker lies before it, so it runs from 33 to the end at 34, "B". The markers cannot
    // overlap, so `end` is never less than `begin`.
    auto section = [&](std::size_t marker, std::size_t marker_size, std::size_t other) {
        std::size_t begin = marker + marker_size;
        std::size_t end = other != std::string_view::npos && other > marker ? other : text.size();
        return std::string(text.substr(begin, end - begin));
    };
    if (vertex != std::string_view::npos) {
        // The flag tells a missing marker from a section that is present but empty; the string is
        // empty in both cases.
        sections.has_vertex = true;
        sections.vertex = section(vertex, Glsl_sections::VERTEX_MARKER.size(), fragment);
    }
    if (fragment != std::string_view::npos) {
        sections.has_fragment = true;
        sections.fragment = section(fragment, Glsl_sections::FRAGMENT_MARKER.size(), vertex);
    }
    return sections;
}

void Shader_opengl::load(File_input_text& block)
{
    // The base class reads its part of the block first; without a "file_glsl" key nothing is
    // compiled here.
    Shader::load(block);
    std::string file_name;
    if (block.get_string("file_glsl", file_name))
        load_from_file(file_name);
}

void Shader_opengl::load_from_file(const std::string& file_name)
{
    std::string text;
    if (!read_file_bytes(file_name, text, max_file_bytes)) {
        logger.warning << "Couldn't load \"" << file_name << "\"" << std::endl;
        return;
    }
    Glsl_sections sections = split_glsl_sections(text);
    if (!sections.has_vertex) {
        logger.warning << "No " << Glsl_sections::VERTEX_MARKER << " in \"" << file_name
                       << "\": its source is empty" << std::endl;
    }
    if (!sections.has_fragment) {
        logger.warning << "No " << Glsl_sections::FRAGMENT_MARKER << " in \"" << file_name
                       << "\": its source is empty" << std::endl;
    }
    compile(sections.vertex, sections.fragment);
}

void Shader_opengl::compile(const std::string& vertex_source, const std::string& fragment_source)
{
    if (!compile_entry_points()) {
        logger.warning << "No shader objects in Shader_opengl::compile()" << std::endl;
        return;
    }
    // Each compile makes a new program instead of reusing the old one. As programs are not
    // deleted, the new handle differs from earlier ones, and the renderer's set_shader(), which
    // skips a handle equal to the current one, notices the change.
    const GLhandleARB handle = gl_ext::glCreateProgramObjectARB();
    program = int(handle);
    logger.detail << "Bind shader to " << program << std::endl;

    bool vertex_compiled = false;
    bool fragment_compiled = false;
    // Both objects are compiled before either result is tested, so one run logs the errors of both
    // sources.
    vertex_shader = int(compile_object(handle, GL_VERTEX_SHADER_ARB, vertex_source, "Vertex shader error:",
                                       vertex_compiled));
    fragment_shader = int(compile_object(handle, GL_FRAGMENT_SHADER_ARB, fragment_source,
                                         "Fragment shader error:", fragment_compiled));
    if (!vertex_compiled || !fragment_compiled)
        return;

    gl_ext::glLinkProgramARB(handle);
    // The status changes nothing: the program is used whether or not it
    // linked, and its log tells why.
    GLint linked = 0;
    gl_ext::glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &linked);
    logger.detail << info_log(handle) << std::endl;
}

int Shader_opengl::get_location(const Shader_constant& constant)
{
    // Program 0 is no program: asking it would leave an error behind.
    if (program == 0 || !gl_ext::glGetUniformLocationARB)
        return -1;
    return gl_ext::glGetUniformLocationARB(GLhandleARB(program), constant.name.c_str());
}

// A location of -1, as get_location() gives for a uniform it cannot find, makes this and the other
// setters do nothing.
void Shader_opengl::set_float(int location, float value)
{
    if (location >= 0 && gl_ext::glUniform1fARB)
        gl_ext::glUniform1fARB(location, value);
}

void Shader_opengl::set_int(int location, int value)
{
    if (location >= 0 && gl_ext::glUniform1iARB)
        gl_ext::glUniform1iARB(location, value);
}

// The count of 1 passed on means one vector, not one float: `values` must hold two floats here,
// three and four in the next two setters. Null sets nothing.
void Shader_opengl::set_vector2(int location, const float* values)
{
    if (location >= 0 && values && gl_ext::glUniform2fvARB)
        gl_ext::glUniform2fvARB(location, 1, values);
}

void Shader_opengl::set_vector3(int location, const float* values)
{
    if (location >= 0 && values && gl_ext::glUniform3fvARB)
        gl_ext::glUniform3fvARB(location, 1, values);
}

void Shader_opengl::set_vector4(int location, const float* values)
{
    if (location >= 0 && values && gl_ext::glUniform4fvARB)
        gl_ext::glUniform4fvARB(location, 1, values);
}

// GL_TRUE has OpenGL transpose while loading, so the nine floats are read row by row: values[1] is
// row 0, column 1.
void Shader_opengl::set_matrix3(int location, const float* values)
{
    if (location >= 0 && values && gl_ext::glUniformMatrix3fvARB)
        gl_ext::glUniformMatrix3fvARB(location, 1, GL_TRUE, values);
}

// Sixteen floats, read row by row as for the 3x3 matrix: values[3] is row 0, column 3, and
// values[4] starts row 1.
void Shader_opengl::set_matrix4(int location, const float* values)
{
    if (location >= 0 && values && gl_ext::glUniformMatrix4fvARB)
        gl_ext::glUniformMatrix4fvARB(location, 1, GL_TRUE, values);
}
