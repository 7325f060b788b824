#include "portal/material_script.h"

#include <limits>
#include <sstream>
#include <vector>

#include "core/factory.h"
#include "core/file_bytes.h"
#include "core/logger.h"
#include "portal/scene_portal.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"

const char* const flat_reflection_path = "../data/textures/flat_reflection.tga";
const char* const default_texture_path = "default";
const char* const flat_local_path = "../data/textures/flat_local.tga";

namespace {

// Whether a texture path names a file that opens: a regular file no larger
// than the image reader takes, so a device, a pipe or a file too large to
// be an image does not count as one. Nothing is read; the image reader
// reads the file later.
bool can_open(const std::string& path)
{
    return regular_file_fits(path, Image::max_file_bytes);
}

// The texture of one channel, registered under its path with the path as
// file name. An empty path (a definition no name came before) makes its
// texture too: the area reader gives it the image of a file that does not
// open.
Texture* script_texture(const std::string& path)
{
    Texture* texture = get_factory<Texture>().create("texture_2d", path);
    if (texture)
        texture->file_name = path;
    return texture;
}

void set_texture_channel(Material& material, int channel, Texture* texture)
{
    if (!texture || channel >= static_cast<int>(material.channels.size()))
        return;
    material.channels[channel].kind = Material_channel::TEXTURE;
    material.channels[channel].texture = texture;
}

void make_material(const std::string& name, const std::string& diffuse_path,
                   const std::string& specular_path, const std::string& local_path)
{
    Material* material = get_factory<Material>().create("material", name);
    if (!material)
        return;
    Texture* local = script_texture(local_path);
    Texture* diffuse = script_texture(diffuse_path);
    Texture* specular = script_texture(specular_path);
    set_texture_channel(*material, Material::COLOR, diffuse);
    set_texture_channel(*material, Material::BUMPMAP, local);
    set_texture_channel(*material, Material::REFLECTION, specular);
}

}  // namespace

void replace_all(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return;
    if (replacement.find(pattern) != std::string::npos) {
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(pattern, from)) != std::string::npos; from = at + pattern.size())
            out.append(text, from, at - from).append(replacement);
        text = out.append(text, from, std::string::npos);
        return;
    }
    // Taking the first occurrence from the start each time is the same as
    // a stack: characters move to `out` one by one, and an occurrence is
    // replaced as soon as `out` ends with it, the replacement going back in
    // front of the rest of the input. Earlier text never holds a match, so
    // the one found is always the leftmost, and the work stays linear in
    // the text instead of a fresh search per occurrence.
    std::string out;
    out.reserve(text.size());
    std::vector<char> pending;  // input still to move, top at the back
    pending.reserve(text.size());
    for (auto it = text.rbegin(); it != text.rend(); ++it)
        pending.push_back(*it);
    while (!pending.empty()) {
        out.push_back(pending.back());
        pending.pop_back();
        // The last character first: most characters end no occurrence,
        // and one comparison of a character is much cheaper than a
        // comparison of the whole pattern.
        if (out.size() >= pattern.size() && out.back() == pattern.back() &&
            out.compare(out.size() - pattern.size(), pattern.size(), pattern) == 0) {
            out.resize(out.size() - pattern.size());
            for (auto it = replacement.rbegin(); it != replacement.rend(); ++it)
                pending.push_back(*it);
        }
    }
    text = std::move(out);
}

std::string Scene_portal::read_texture_path(std::istream& in, std::string current, std::string fallback)
{
    std::string path;
    in >> path;
    if (path == "map" || path == "Map") {
        path.clear();
        in >> path;
    }
    if (path == "addnormals(" || path == "addnormals") {
        path.clear();
        in >> path;
    }
    replace_all(path, ",", "");
    replace_all(path, "\\", "/");
    replace_all(path, "addnormals(", "");
    replace_all(path, "(", "");
    if (path.find(".tga") == std::string::npos)
        path += ".tga";
    if (can_open(path))
        return path;
    if (can_open(current))
        return current;
    return fallback;
}

void read_material_script(std::istream& in, const std::string& name)
{
    logger.section_begin << "Load " << name << " in Scene_portal::load_mtr()" << std::endl;
    Texture::create_from_file(flat_reflection_path);
    Texture::create_from_file(default_texture_path);
    Texture::create_from_file(flat_local_path);

    std::string material_name;
    std::string diffuse_path;
    std::string specular_path;
    std::string local_path;
    int depth = 0;
    std::string token;
    while (in >> token) {
        if (token.compare(0, 2, "//") == 0) {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        } else if (token == "{") {
            ++depth;
        } else if (depth == 0) {
            material_name = token;
            diffuse_path = material_name + ".tga";
            specular_path = material_name + "_s.tga";
            local_path = material_name + "_local.tga";
        } else if (token == "}") {
            if (--depth == 0)
                make_material(material_name, diffuse_path, specular_path, local_path);
        } else if (token == "bumpmap") {
            local_path = Scene_portal::read_texture_path(in, local_path, flat_local_path);
        } else if (token == "diffusemap" || token == "diffuseMap") {
            diffuse_path = Scene_portal::read_texture_path(in, diffuse_path, default_texture_path);
        } else if (token == "specularmap") {
            specular_path = Scene_portal::read_texture_path(in, specular_path, flat_reflection_path);
        }
    }
    if (depth > 0)
        logger.warning << "end of file inside the definition of " << material_name << ", no material made"
                       << std::endl;
    logger.section_end << name << " loaded succesfully " << std::endl;
}

void Scene_portal::load_mtr(const std::string& file_name)
{
    std::string text;
    if (!read_file_bytes(file_name, text, max_material_script_bytes)) {
        logger.section_begin << "Load " << file_name << " in Scene_portal::load_mtr()" << std::endl;
        logger.error << "unable to open " << file_name << std::endl;
        return;
    }
    std::istringstream in(std::move(text));
    read_material_script(in, file_name);
}
