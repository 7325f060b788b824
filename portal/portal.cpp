#include "portal/portal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/screen_int.h"
#include "platform/base.h"
#include "portal/portal_area.h"
#include "portal/scene_portal.h"
#include "render/renderer.h"
#include "scene/camera.h"

namespace {

float plane_side(const Vector4f& plane, const Vector3f& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

}  // namespace

int Portal::test_frustum(const Camera& camera) const
{
    if (points.empty())
        return HIDDEN;
    // A point on a plane counts as outside it, and so does a point whose
    // side is not a number.
    bool any_in_front = false;
    bool all_in_front = true;
    for (const Vector3f& p : points) {
        if (plane_side(camera.planes[Camera::PLANE_NEAR], p) > 0)
            any_in_front = true;
        else
            all_in_front = false;
    }
    if (!any_in_front)
        return HIDDEN;
    for (int plane = Camera::PLANE_LEFT; plane <= Camera::PLANE_BOTTOM; ++plane) {
        bool inside = false;
        for (const Vector3f& p : points) {
            if (plane_side(camera.planes[plane], p) > 0) {
                inside = true;
                break;
            }
        }
        if (!inside)
            return HIDDEN;
    }
    return all_in_front ? IN_FRONT : STRADDLING;
}

void Portal::project()
{
    rect = Portal_rect{99999, 99999, -99999, -99999};
    screen_points.resize(points.size());
    const Camera* camera = Renderer::instance ? Renderer::instance->camera : nullptr;
    if (!camera) {
        std::fill(screen_points.begin(), screen_points.end(), std::make_pair(0, 0));
        return;
    }
    const float* m = camera->clip_matrix.m;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Vector3f& p = points[i];
        const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
        int sx = 0;
        int sy = 0;
        if (w != 0 && !std::isnan(w)) {
            const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
            const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
            // As the camera projects a box: in double, rounded to float
            // once, then the camera's own conversion (NaN gives INT_MIN and
            // values beyond the int range saturate by their sign).
            const double scale = 0.5 / w;
            sx = screen_int(to_float((x * scale + 0.5) * camera->screen_width));
            sy = screen_int(to_float((y * scale + 0.5) * camera->screen_height));
        }
        screen_points[i] = {sx, sy};
        rect.min_x = std::min(rect.min_x, sx);
        rect.max_x = std::max(rect.max_x, sx);
        rect.min_y = std::min(rect.min_y, sy);
        rect.max_y = std::max(rect.max_y, sy);
    }
}

void Portal::render(const Camera& camera, int from, int x0, int y0, int x1, int y1)
{
    Renderer* renderer = Renderer::instance;
    if (!renderer || !owner)
        return;
    // Visibility and projection once per frame, however often the walk
    // reaches the portal.
    if (frame_stamp != renderer->frame_count) {
        frame_stamp = renderer->frame_count;
        visibility = test_frustum(camera);
        if (visibility == HIDDEN)
            return;
        project();
    }
    if (visibility == HIDDEN)
        return;
    if (visibility == STRADDLING) {
        // Points behind the eye have no usable projection.
        const Base* base = Base::instance;
        rect = Portal_rect{0, 0, base ? base->width : 0, base ? base->height : 0};
    }
    const int nx0 = std::max(rect.min_x, x0);
    const int nx1 = std::min(rect.max_x, x1);
    if (nx0 >= nx1)
        return;
    const int ny0 = std::max(rect.min_y, y0);
    const int ny1 = std::min(rect.max_y, y1);
    if (ny0 >= ny1)
        return;
    const int far = area_a == from ? area_b : area_a;
    // A portal naming an area the map does not hold leads nowhere.
    if (far < 0 || static_cast<std::size_t>(far) >= owner->areas.size() || !owner->areas[far])
        return;
    owner->areas[far]->render(camera, this, nx0, ny0, nx1, ny1);
}
