#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "scene/controllable_object.h"

class File_input_text;
struct Bounding_box;

// A view of the scene: its active controller's pose turned into the view,
// projection and clip matrices, the frustum planes, per-pixel eye rays and
// the window rectangles of boxes.
class Camera : public Controllable_object {
public:
    // Plane indices.
    enum { PLANE_NEAR, PLANE_LEFT, PLANE_TOP, PLANE_RIGHT, PLANE_BOTTOM, PLANE_FAR };

    // Takes the screen size from the window layer (take_window_size).
    Camera();
    ~Camera() override;

    // Updates the controller, then every matrix, ray vector and plane.
    void update() override;
    // The controllable object's keys, then "use_camera", "exposure", "view"
    // and "up"; aims the controller at the view point.
    void load(File_input_text& block) override;

    // The window layer's size as the screen size; 800 x 600 while there is
    // no window layer or its size is unusable, with a warning once the
    // window is open.
    void take_window_size();
    // The planes from the clip matrix.
    void update_frustum();
    // The window rectangle (x from the left, y from the bottom edge) of the
    // box; false, outputs untouched, when the camera is inside the box or on
    // its surface. A box reaching to or behind the eye plane covers the
    // whole window.
    bool get_screen_rect(const Bounding_box& box, int& min_x, int& max_x, int& min_y, int& max_y) const;
    void set_perspective(float new_fov, float near, float far);
    void get_perspective(float& out_fov, float& near, float& far) const;

    float near_clip = 0.15f;
    float far_clip = 500000;
    // Vertical field of view, degrees.
    float fov = 45;
    float exposure = 0;
    // No key sets it: window pixels with y growing downwards when true.
    bool orthographic = false;
    // Near, left, top, right, bottom, far: (a, b, c, d) with a unit normal
    // pointing inwards, so a point p is inside when a·x + b·y + c·z + d >= 0.
    Vector4f planes[6];
    Matrix4x4f view_matrix = Matrix4x4f::identity();
    Matrix4x4f projection_matrix = Matrix4x4f::identity();
    // projection_matrix * view_matrix.
    Matrix4x4f clip_matrix = Matrix4x4f::identity();
    // The eye ray through window pixel (x, y), y downwards from the top, is
    // ray_corner + x * ray_step_x + y * ray_step_y (not normalised).
    Vector3f ray_corner;
    Vector3f ray_step_x;
    Vector3f ray_step_y;
    float screen_width = 800;
    float screen_height = 600;
};
