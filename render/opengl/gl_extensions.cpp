#include "render/opengl/gl_extensions.h"

#include <cstring>

#include <SDL.h>

namespace gl_ext {

#define VORLANE_GL_EXTENSION(suffix) bool has_##suffix = false;
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second) bool has_##flag = false;
#define VORLANE_GL_GROUP(condition)
#define VORLANE_GL_END_GROUP()
#define VORLANE_GL_ENTRY(type, name) type name = nullptr;
#include "render/opengl/gl_extension_list.h"

namespace {

template <typename Pointer>
void fetch(Pointer& pointer, Gl_lookup lookup, const char* name)
{
    pointer = lookup ? reinterpret_cast<Pointer>(lookup(name)) : nullptr;
}

// Inside gl_ext, so the table's unqualified flag names in the group
// conditions and its pointer names mean this namespace's, not Mesa's
// functions of the same names.
void reset()
{
#define VORLANE_GL_EXTENSION(suffix) has_##suffix = false;
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second) has_##flag = false;
#define VORLANE_GL_GROUP(condition)
#define VORLANE_GL_END_GROUP()
#define VORLANE_GL_ENTRY(type, name) name = nullptr;
#include "render/opengl/gl_extension_list.h"
}

void load(const char* extension_string, Gl_lookup lookup)
{
#define VORLANE_GL_EXTENSION(suffix) \
    has_##suffix = is_extension_supported(extension_string, "GL_" #suffix);
// Both names are tested, in order, as every name of the list is.
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second)                          \
    has_##flag = is_extension_supported(extension_string, "GL_" #first);       \
    has_##flag = is_extension_supported(extension_string, "GL_" #second) || has_##flag;
#define VORLANE_GL_GROUP(condition) if (condition) {
#define VORLANE_GL_END_GROUP() }
#define VORLANE_GL_ENTRY(type, name) fetch(name, lookup, #name);
#include "render/opengl/gl_extension_list.h"
}

} // namespace
} // namespace gl_ext

bool is_extension_supported(const char* extension_string, const char* name)
{
    // An empty name matches everywhere without advancing: the search would
    // never end.
    if (!extension_string || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    const char* at = extension_string;
    while ((at = std::strstr(at, name)) != nullptr) {
        const char after = at[length];
        if (after == ' ' || after == '\0')
            return true;
        at += length;
    }
    return false;
}

void init_extensions(const char* extension_string, Gl_lookup lookup)
{
    gl_ext::reset();
    gl_ext::load(extension_string, lookup);
}

namespace {

// The OpenGL layer's one SDL call: the window library knows how to reach the
// driver's entry points (wglGetProcAddress on Windows, glXGetProcAddress here).
void* sdl_lookup(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace

void init_extensions()
{
    const GLubyte* extensions = glGetString(GL_EXTENSIONS);
    init_extensions(reinterpret_cast<const char*>(extensions), sdl_lookup);
}
