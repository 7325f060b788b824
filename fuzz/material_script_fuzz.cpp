// The material script reader and its path rewriting over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "core/factory.h"
#include "core/logger.h"
#include "fuzz/quiet_log.h"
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

// Deletes the textures the script made, but keeps the three fallback
// textures that every read makes first, with their images: they are the
// same every time (grid images, their files do not exist here), and
// painting them again for every input would take most of its time. Their
// file names go back to what the first read left.
void forget_script_textures()
{
    static const std::set<std::string> kept = {flat_reflection_path, default_texture_path, flat_local_path};
    auto& textures = get_factory<Texture>().objects;
    for (auto it = textures.begin(); it != textures.end();) {
        if (kept.count(it->first)) {
            it->second->file_name.clear();
            ++it;
            continue;
        }
        delete it->second;
        it = textures.erase(it);
    }
    auto& images = get_factory<Image>().objects;
    for (auto it = images.begin(); it != images.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = images.erase(it);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_log();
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
            // Every script texture is registered under its path, which is
            // empty only before any name came, for the material "".
            require(c.texture && (!c.texture->file_name.empty() || entry.first.empty()));
            require(get_factory<Texture>().get(c.texture->file_name) == c.texture);
        }
    }
    // The removals leave no occurrence behind, however they nest. Checked
    // on the first 256 bytes: every shorter input is fuzzed on its own
    // anyway, and the comparison at each character, hooked by the fuzzer,
    // would take most of each run on long inputs.
    const std::string head = text.substr(0, 256);
    for (const char* pattern : {",", "addnormals(", "ab"}) {
        std::string rewritten = head;
        replace_all(rewritten, pattern, "");
        require(rewritten.find(pattern) == std::string::npos && rewritten.size() <= head.size());
    }
    std::string slashes = head;
    replace_all(slashes, "\\", "/");
    require(slashes.find('\\') == std::string::npos && slashes.size() == head.size());

    get_factory<Material>().destroy_objects();
    forget_script_textures();
    return 0;
}
