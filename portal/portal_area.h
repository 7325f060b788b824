#pragma once

#include <istream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "portal/portal.h"

class Camera;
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

    // The rectangles one entry portal has drawn the area within in one
    // frame. None of them lies within another.
    struct Entry_draws {
        int frame = Portal::NEVER_COMPUTED;
        std::vector<Portal_rect> rects;
    };
    // Rectangles kept per entry and frame. More views of one area through
    // one entry, none within another, come only from a hostile map: the
    // further ones are not drawn, so the work of a frame stays bounded.
    static constexpr std::size_t MAX_DRAWS_PER_ENTRY = 32;

    // Draws the area within the rectangle (entry null for the camera's own
    // area), then the areas seen through its other portals. A rectangle
    // that lies within one the same entry drew in this frame adds nothing
    // and is passed over.
    void render(const Camera& camera, Portal* entry, int x0, int y0, int x1, int y1);

    // Appends the light unless the list holds it already, in constant time.
    void add_light(Primitive* light);

    Scene_portal* owner = nullptr;
    std::string name;  // the model name without its quotes
    int index = 0;     // position in Scene_portal::areas
    std::vector<Primitive*> surfaces;
    std::vector<Primitive*> lights;
    std::vector<Portal*> portals;
    // The draws through each entry portal in the frame they were made in;
    // the null key is the draw as the camera's own area.
    std::map<const Portal*, Entry_draws> last_frame;

private:
    // The members of `lights`, for add_light. The list stays the plain
    // vector the render reads and may be cleared or filled directly: when
    // its size is not the set's, add_light builds the set from it again.
    // (An edit that keeps the size, one light put in another's place, is
    // not seen; nothing does that.)
    std::unordered_set<const Primitive*> listed_lights;
};
