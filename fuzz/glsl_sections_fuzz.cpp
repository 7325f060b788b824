// The GLSL section splitter over arbitrary bytes: each section must be the
// text between its marker and the other marker (or the end), and a missing
// marker must give an empty section.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "render/opengl/shader_opengl.h"

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "glsl_sections_fuzz: %s\n", what);
        std::abort();
    }
}

// What a section must be: from after its marker to the other marker when
// that comes later, else to the end.
void check_section(std::string_view text, std::string_view marker, std::string_view other, bool found,
                   const std::string& section)
{
    std::size_t at = text.find(marker);
    require(found == (at != std::string_view::npos), "marker flag");
    if (!found) {
        require(section.empty(), "missing marker, section not empty");
        return;
    }
    std::size_t begin = at + marker.size();
    std::size_t other_at = text.find(other);
    std::size_t end = other_at != std::string_view::npos && other_at > at ? other_at : text.size();
    require(begin <= end && end <= text.size(), "section bounds");
    require(text.substr(begin, end - begin) == section, "section text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Glsl_sections sections = split_glsl_sections(text);
    check_section(text, Glsl_sections::VERTEX_MARKER, Glsl_sections::FRAGMENT_MARKER, sections.has_vertex,
                  sections.vertex);
    check_section(text, Glsl_sections::FRAGMENT_MARKER, Glsl_sections::VERTEX_MARKER, sections.has_fragment,
                  sections.fragment);
    require(sections.vertex.size() + sections.fragment.size() <= size, "sections longer than the text");
    return 0;
}
