// The material script reader and its path rewriting over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/factory.h"
#include "core/logger.h"
#include "portal/material_script.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    logger.threshold = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(text);
        read_material_script(in, "fuzz.mtr");
    }
    for (const auto& entry : get_factory<Material>().objects) {
        const Material& material = *entry.second;
        require(material.channels.size() == Material::NUM_CHANNELS);
        for (int channel = Material::COLOR; channel <= Material::REFLECTION; ++channel) {
            const Material_channel& c = material.channels[channel];
            if (c.kind != Material_channel::TEXTURE)
                continue;
            // Every script texture is registered under its non-empty path.
            require(c.texture && !c.texture->file_name.empty());
            require(get_factory<Texture>().get(c.texture->file_name) == c.texture);
        }
    }
    // The removals leave no occurrence behind, however they nest.
    for (const char* pattern : {",", "addnormals(", "ab"}) {
        std::string rewritten = text;
        replace_all(rewritten, pattern, "");
        require(rewritten.find(pattern) == std::string::npos && rewritten.size() <= text.size());
    }
    std::string slashes = text;
    replace_all(slashes, "\\", "/");
    require(slashes.find('\\') == std::string::npos && slashes.size() == text.size());

    get_factory<Material>().destroy_objects();
    get_factory<Texture>().destroy_objects();
    get_factory<Image>().destroy_objects();
    return 0;
}
