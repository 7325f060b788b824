#pragma once

// The OpenGL extension loader: which of the 53 extension names of
// gl_extension_list.h the driver offers, and the entry points of those it
// offers, fetched by name.

#include <GL/gl.h>
#include <GL/glext.h>

// Mesa's headers declare some of these entry points as functions
// (glActiveTextureARB, glMultiTexCoord*ARB) and #define most GL_ARB_... names,
// so the pointers and flags live in a namespace of their own: always name
// them qualified, gl_ext::glActiveTextureARB(GL_TEXTURE0_ARB + unit), never
// through `using namespace gl_ext`, which makes those names ambiguous.
//
// Flags: gl_ext::has_<name without "GL_">, e.g. gl_ext::has_ARB_multitexture;
// GL_EXT_texture_edge_clamp and GL_SGIS_texture_edge_clamp share
// gl_ext::has_texture_edge_clamp. Pointers: named exactly after their entry
// point. All are false / null until init_extensions() has run, and then keep
// their values; a pointer whose extension is not offered stays null.
namespace gl_ext {

#define VORLANE_GL_EXTENSION(suffix) extern bool has_##suffix;
#define VORLANE_GL_EXTENSION_PAIR(flag, first, second) extern bool has_##flag;
#define VORLANE_GL_GROUP(condition)
#define VORLANE_GL_END_GROUP()
#define VORLANE_GL_ENTRY(type, name) extern type name;
#include "render/opengl/gl_extension_list.h"

} // namespace gl_ext

// Looks up an OpenGL entry point by name; null when there is none.
using Gl_lookup = void* (*)(const char* name);

// Whether `name` is a whole word of `extension_string`: a match counts when
// a blank (and no other separator) or the end of the string follows it; the
// character before it is not looked at. A null string or an empty name:
// false.
bool is_extension_supported(const char* extension_string, const char* name);

// Resets every flag and pointer, tests every name of the list against
// `extension_string` (may be null: nothing is offered) and fetches through
// `lookup` the entry points of the offered extensions, in the list's order,
// each at most once. A null result is stored as null; the flag stays true.
// A null `lookup` fetches nothing.
void init_extensions(const char* extension_string, Gl_lookup lookup);

// The same for the current OpenGL context: reads glGetString(GL_EXTENSIONS)
// once and looks entry points up with SDL_GL_GetProcAddress.
void init_extensions();
