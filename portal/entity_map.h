#pragma once

#include <cstddef>
#include <string>

class Scene_portal;

// Entity map files larger than this are refused as unreadable.
constexpr std::size_t max_entity_map_bytes = std::size_t(1) << 28;

// Reads the entities of an entity map from `size` bytes into `scene`: every
// light with a colour and a radius is made, started and filed into the
// areas its sphere reaches, every player start aims the renderer's current
// camera, and the two sun lights are appended to the scene's lights. `name`
// names the input in the warning written when the text ends inside an
// entity or a value cannot be read, which ends the reading.
void read_entity_map(Scene_portal& scene, const char* data, std::size_t size, const std::string& name);
