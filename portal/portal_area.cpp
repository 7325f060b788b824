#include "portal/portal_area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/colors.h"
#include "portal/portal.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"
#include "scene/primitive.h"

namespace {

float plane_side(const Vector4f& plane, const Vector3f& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The box against each plane with its projected radius; a plane for which
// the box lies wholly outside rejects it (so does a side that is not a
// number).
bool box_in_view(const Camera& camera, const Bounding_box& box)
{
    const Vector3f& o = box.centre;
    const Vector3f& h = box.half_extent;
    for (const Vector4f& plane : camera.planes) {
        const float reach =
            std::fabs(plane.x) * h.x + std::fabs(plane.y) * h.y + std::fabs(plane.z) * h.z;
        if (!(plane_side(plane, o) + reach >= 0))
            return false;
    }
    return true;
}

bool sphere_in_view(const Camera& camera, const Vector3f& centre, float radius)
{
    for (const Vector4f& plane : camera.planes) {
        if (!(plane_side(plane, centre) >= -radius))
            return false;
    }
    return true;
}

bool boxes_overlap(const Vector3f& p, float r, const Bounding_box& box)
{
    const Vector3f& o = box.centre;
    const Vector3f& h = box.half_extent;
    return std::fabs(p.x - o.x) <= r + h.x && std::fabs(p.y - o.y) <= r + h.y &&
           std::fabs(p.z - o.z) <= r + h.z;
}

bool rect_within(const Portal_rect& inner, const Portal_rect& outer)
{
    return inner.min_x >= outer.min_x && inner.min_y >= outer.min_y && inner.max_x <= outer.max_x &&
           inner.max_y <= outer.max_y;
}

// Whether a visit through one entry draws the area, noting its rectangle
// when it does. The same area reached through one entry in several
// rectangles (one room seen through both halves of a doorway, both leading
// on through one door) is drawn in each; a rectangle within one already
// drawn adds no pixel. That also ends loops: along a chain each rectangle
// lies within the one before it. Rectangles within the new one are
// dropped, so the kept ones never nest and one kept rectangle answers for
// everything drawn inside it.
bool note_draw(Portal_area::Entry_draws& draws, int frame, const Portal_rect& rect)
{
    if (draws.frame != frame) {
        draws.frame = frame;
        draws.rects.clear();
    }
    for (const Portal_rect& drawn : draws.rects)
        if (rect_within(rect, drawn))
            return false;
    draws.rects.erase(std::remove_if(draws.rects.begin(), draws.rects.end(),
                                     [&](const Portal_rect& drawn) { return rect_within(drawn, rect); }),
                      draws.rects.end());
    // Full only when nothing was dropped.
    if (draws.rects.size() >= Portal_area::MAX_DRAWS_PER_ENTRY)
        return false;
    draws.rects.push_back(rect);
    return true;
}

// One area of the walk whose portals are still to be gone through.
struct Walk_frame {
    Portal_area* area;
    const Portal* entry;
    int x0, y0, x1, y1;
    std::size_t next_portal;
};

// The walk in progress. An area reached through a portal while a walk runs
// is drawn at once and its portals are queued here instead of being
// recursed into, so the depth-first order is kept while a long corridor of
// portals uses heap memory rather than the call stack.
std::vector<Walk_frame>* active_walk = nullptr;

// Depth pass, then one additive, scissored pass per light.
void draw_area(Portal_area& area, const Camera& camera, Renderer& renderer, int x0, int y0, int x1,
               int y1)
{
    renderer.set_clip_rect(x0, y0, x1 - x0, y1 - y0);
    Shader* shader = area.owner ? area.owner->current_shader : nullptr;
    renderer.set_color(COLOR_BLACK);
    renderer.reset_state();

    for (Primitive* surface : area.surfaces) {
        if (surface && surface->batch && surface->bounding_box &&
            box_in_view(camera, *surface->bounding_box))
            surface->batch->draw_positions();
    }
    // Without any shader there is nothing to light with: depth only.
    if (!shader)
        return;

    renderer.set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer.set_shader(shader);
    shader->apply_global_constants();
    shader->apply_shader_constants();

    for (Primitive* light : area.lights) {
        if (!light)
            continue;
        const float r = light->intensity;
        const Vector3f p = light->get_position();
        if (!sphere_in_view(camera, p, r))
            continue;
        const Bounding_box light_box{p, Vector3f(r, r, r)};
        int min_x = x0, max_x = x1, min_y = y0, max_y = y1;
        // False when the camera is inside the light's box: the whole
        // incoming rectangle is lit then.
        if (camera.get_screen_rect(light_box, min_x, max_x, min_y, max_y)) {
            min_x = std::max(min_x, x0);
            max_x = std::min(max_x, x1);
            min_y = std::max(min_y, y0);
            max_y = std::min(max_y, y1);
        }
        if (min_x >= max_x || min_y >= max_y)
            continue;
        renderer.set_scissor(min_x, min_y, max_x - min_x, max_y - min_y);
        if (area.owner && area.owner->show_light_rects)
            renderer.add_rectangle_2d(Vector2f(float(min_x), float(min_y)),
                                      Vector2f(float(max_x), float(max_y)));
        if (area.owner && area.owner->show_light_boxes)
            renderer.add_bounding_box(light_box);
        shader->apply_light_constants(light);
        for (Primitive* surface : area.surfaces) {
            if (!surface || !surface->batch || !surface->bounding_box)
                continue;
            const Bounding_box& box = *surface->bounding_box;
            if (boxes_overlap(p, r, box) && box_in_view(camera, box)) {
                shader->apply_material_constants(surface->material);
                surface->batch->draw();
            }
        }
    }
}

}  // namespace

void Portal_area::render(const Camera& camera, Portal* entry, int x0, int y0, int x1, int y1)
{
    Renderer* renderer = Renderer::instance;
    if (!renderer)
        return;
    if (!note_draw(last_frame[entry], renderer->frame_count, Portal_rect{x0, y0, x1, y1}))
        return;

    draw_area(*this, camera, *renderer, x0, y0, x1, y1);

    if (active_walk) {
        active_walk->push_back({this, entry, x0, y0, x1, y1, 0});
        return;
    }
    std::vector<Walk_frame> walk;
    walk.push_back({this, entry, x0, y0, x1, y1, 0});
    active_walk = &walk;
    while (!walk.empty()) {
        Walk_frame& top = walk.back();
        if (top.next_portal >= top.area->portals.size()) {
            walk.pop_back();
            continue;
        }
        Portal* portal = top.area->portals[top.next_portal++];
        if (!portal || portal == top.entry)
            continue;
        // Copied out: the portal's render may push onto the walk, which
        // moves its frames.
        const Walk_frame from = top;
        // With the incoming rectangle of the area, not a light's.
        portal->render(camera, from.area->index, from.x0, from.y0, from.x1, from.y1);
    }
    active_walk = nullptr;
}

void Portal_area::add_light(Primitive* light)
{
    if (listed_lights.size() != lights.size())
        listed_lights = std::unordered_set<const Primitive*>(lights.begin(), lights.end());
    if (listed_lights.insert(light).second)
        lights.push_back(light);
}
