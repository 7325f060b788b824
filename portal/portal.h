#pragma once

#include <istream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/vector.h"

class Camera;
class Scene_portal;

// The index of the first area of each name, which the map reader keeps
// while it reads so that looking an area up does not scan every area.
using Area_name_index = std::unordered_map<std::string, int>;

// A window rectangle in pixels: x from the left edge, y from the bottom
// edge, given by its minimum and maximum corners. Empty when min_x is not
// below max_x or min_y is not below max_y.
struct Portal_rect {
    int min_x = 0;
    int min_y = 0;
    int max_x = 0;
    int max_y = 0;
};

// A polygon through which one area of the map sees into another. The scene
// owns its portals; the areas on both sides only refer to them.
class Portal {
public:
    // Visibility in the frame of frame_stamp.
    static constexpr int HIDDEN = 0;       // not drawn through
    static constexpr int IN_FRONT = 1;     // every point before the near plane
    static constexpr int STRADDLING = -1;  // crosses the near plane: whole window
    // The stamp of a portal computed in no frame; frame counts start at 0.
    static constexpr int NEVER_COMPUTED = -1;

    // Reads the point count, both area numbers and the points, and, when
    // the input held all of them, enters the portal into the portal lists
    // of the areas it names. Area number N names the area "_areaN" of
    // `area_names`. The owner must be set.
    void read_from_file(std::istream& in, const Area_name_index& area_names);

    // Visibility of the polygon against the camera's near and side planes.
    int test_frustum(const Camera& camera) const;
    // Projects the points with the renderer's current camera into
    // screen_points and rect.
    void project();
    // Draws the area on the far side of the portal (seen from the area at
    // index `from`) within the incoming rectangle clipped to the portal's.
    void render(const Camera& camera, int from, int x0, int y0, int x1, int y1);

    Scene_portal* owner = nullptr;
    Portal_rect rect;
    std::vector<Vector3f> points;                   // file order
    std::vector<std::pair<int, int>> screen_points; // one per point
    int area_a = -1;  // index in Scene_portal::areas, -1 for no such area
    int area_b = -1;
    int frame_stamp = NEVER_COMPUTED;
    int visibility = HIDDEN;
};
