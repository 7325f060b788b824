#include "scene/camera.h"

#include <algorithm>
#include <cmath>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "core/screen_int.h"
#include "platform/base.h"
#include "render/renderer.h"
#include "scene/bounding_box.h"
#include "scene/controller.h"

namespace {

Class_registration<Camera, Camera> register_camera("camera");

// The aim of a block without "up", and the components a short "up" line
// leaves out: the world's up axis, unless the view runs along it, where +y
// keeps the view matrix from collapsing.
Vector3f default_up(const Vector3f& eye, const Vector3f& view)
{
    const Vector3f direction = view - eye;
    const Vector3f z(0, 0, 1);
    if (length(cross(direction, z)) <= 1e-6f * length(direction))
        return {0, 1, 0};
    return z;
}

}  // namespace

Camera::Camera()
{
    take_window_size();
}

Camera::~Camera() = default;

void Camera::load(File_input_text& block)
{
    Controllable_object::load(block);

    bool use_camera = false;
    Vector3f view(0, 0, 1);
    block.get_bool("use_camera", use_camera);
    block.get_float("exposure", exposure);
    block.get_vector3("view", view);
    // A short "up" line changes only the components it gives, so the
    // default aim has to be in place before it is read.
    Vector3f up = default_up(get_position(), view);
    block.get_vector3("up", up);

    if (use_camera) {
        if (Renderer::instance)
            Renderer::instance->camera = this;
        else
            logger.warning << "No renderer to take the camera in Camera::load()" << std::endl;
    }
    if (!controller)
        return;
    controller->look_at(controller->position, view, up);
}

void Camera::update()
{
    if (controller)
        controller->update();
    const Matrix3x3f rotation = get_orientation();
    const Vector3f position = get_position();

    // The rotation in the upper-left block, then the translation by
    // -position seen through it.
    view_matrix = Matrix4x4f::identity();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            view_matrix.m[4 * c + r] = rotation.m[3 * c + r];
    }
    const Vector3f moved = rotation * position;
    view_matrix.m[12] = -moved.x;
    view_matrix.m[13] = -moved.y;
    view_matrix.m[14] = -moved.z;

    const float aspect = (1 / screen_height) * screen_width;
    if (orthographic)
        projection_matrix = Matrix4x4f::orthographic(0, screen_width, screen_height, 0, near_clip, far_clip);
    else
        projection_matrix = Matrix4x4f::perspective(fov, aspect, near_clip, far_clip);
    clip_matrix = projection_matrix * view_matrix;

    // The field of view spans the rays in orthographic mode too.
    const float t = float(std::tan(fov * 0.5 * 0.017453292519943295));
    const Vector3f h = t * aspect * rotation.get_row(0);
    const Vector3f v = t * rotation.get_row(1);
    ray_corner = -rotation.get_row(2) - h + v;
    ray_step_x = h * (2 / screen_width);
    ray_step_y = -v * (2 / screen_height);

    update_frustum();
}

void Camera::take_window_size()
{
    screen_width = 800;
    screen_height = 600;
    // A test may make cameras with no window layer at all.
    const Base* base = Base::instance;
    if (!base)
        return;
    if (base->width > 0 && base->height > 0) {
        screen_width = float(base->width);
        screen_height = float(base->height);
        return;
    }
    // The renderer's default camera is made before the window, when a side
    // of 0 only asks for the display's size: the kernel hands it the real
    // size once the window is open, and only that can be unusable.
    if (base->window_open)
        logger.warning << "Window size " << base->width << " x " << base->height
                       << " is unusable, camera takes 800 x 600 in Camera::take_window_size()" << std::endl;
}

void Camera::update_frustum()
{
    const float* m = clip_matrix.m;
    auto row = [m](int i) { return Vector4f(m[i], m[i + 4], m[i + 8], m[i + 12]); };
    const Vector4f x = row(0), y = row(1), z = row(2), w = row(3);
    planes[PLANE_NEAR] = w + z;
    planes[PLANE_LEFT] = w + x;
    planes[PLANE_TOP] = w - y;
    planes[PLANE_RIGHT] = w - x;
    planes[PLANE_BOTTOM] = w + y;
    planes[PLANE_FAR] = w - z;
    for (Vector4f& plane : planes) {
        const float normal = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
        // A degenerate clip matrix leaves a plane without a normal; it keeps
        // its unscaled values rather than turning into infinities.
        if (normal > 0)
            plane *= 1 / normal;
    }
}

bool Camera::get_screen_rect(const Bounding_box& box, int& min_x, int& max_x, int& min_y, int& max_y) const
{
    const Vector3f p = get_position();
    const Vector3f& c = box.centre;
    const Vector3f& h = box.half_extent;
    if (std::fabs(c.x - p.x) <= h.x && std::fabs(c.y - p.y) <= h.y && std::fabs(c.z - p.z) <= h.z)
        return false;

    const float* m = clip_matrix.m;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // The corner c + h first, the others in any order.
    static const float signs[8][3] = {
        {1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1},
        {1, 1, -1}, {-1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
    };
    for (int i = 0; i < 8; ++i) {
        const float x = c.x + signs[i][0] * h.x;
        const float y = c.y + signs[i][1] * h.y;
        const float z = c.z + signs[i][2] * h.z;
        const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
        // A corner on or behind the eye plane has no place on the screen:
        // the division would mirror it, and the box may then cover any
        // part of the window, so the whole window is its rectangle.
        if (!(w > 0)) {
            x0 = 0;
            y0 = 0;
            x1 = screen_int(screen_width);
            y1 = screen_int(screen_height);
            break;
        }
        // The projection runs in double and is rounded to float once,
        // before the truncation: a coordinate a hair below an integer in
        // float arithmetic may be that integer here.
        const double scale = 0.5 / w;
        const int sx = screen_int(to_float(((m[0] * x + m[4] * y + m[8] * z + m[12]) * scale + 0.5) * screen_width));
        const int sy = screen_int(to_float(((m[1] * x + m[5] * y + m[9] * z + m[13]) * scale + 0.5) * screen_height));
        if (i == 0) {
            x0 = x1 = sx;
            y0 = y1 = sy;
            continue;
        }
        x0 = std::min(x0, sx);
        x1 = std::max(x1, sx);
        y0 = std::min(y0, sy);
        y1 = std::max(y1, sy);
    }
    min_x = x0;
    max_x = x1;
    min_y = y0;
    max_y = y1;
    return true;
}

void Camera::set_perspective(float new_fov, float near, float far)
{
    fov = new_fov;
    near_clip = near;
    far_clip = far;
}

void Camera::get_perspective(float& out_fov, float& near, float& far) const
{
    out_fov = fov;
    near = near_clip;
    far = far_clip;
}
