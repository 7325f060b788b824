#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

class Camera;
class Portal;
class Primitive;
class Scene_portal;

// One vertex of an area surface as the map writes it, which is also the
// vertex layout of the surface's batch: position, texture coordinates,
// normal.
struct Area_vertex {
    float x = 0, y = 0, z = 0;
    float s = 0, t = 0;
    float nx = 0, ny = 0, nz = 0;
};
static_assert(sizeof(Area_vertex) == 32, "a map vertex is eight packed floats");

// One area of the compiled portal map: its surfaces, the lights that reach
// it and the portals on its border. The scene owns its areas; the lists
// only refer to primitives of the registries and to the scene's portals.
class Portal_area {
public:
    // Reads the model's surfaces. Owner, name and index must be set. Each
    // surface becomes a registered mesh primitive with its own batch; those
    // whose material is registered go into `surfaces` and the scene's lists.
    void read_from_file(std::istream& in);

    // Draws the area within the rectangle, once per frame and entry portal
    // (null for the camera's own area), then the areas seen through its
    // other portals.
    void render(const Camera& camera, Portal* entry, int x0, int y0, int x1, int y1);

    Scene_portal* owner = nullptr;
    std::string name;  // the model name without its quotes
    int index = 0;     // position in Scene_portal::areas
    std::vector<Primitive*> surfaces;
    std::vector<Primitive*> lights;
    std::vector<Portal*> portals;
    // Frame of the last draw through each entry portal; the null key is
    // the draw as the camera's own area.
    std::map<const Portal*, int> last_frame;
};
