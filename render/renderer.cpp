/*
 * Gives every renderer its shared behaviour: frame statistics, the current camera and the queues
 * of debug segments, with empty versions of the operations that touch a graphics API. Boxes and
 * rectangles break down into segments, add_line and add_line_2d queue them, and draw_lines_if_any
 * hands them to the virtual draw_lines, which must leave both queues empty. start_rendering has to
 * come before finish_rendering, which works from the start time and the frame count.
 */
#include "render/renderer.h"

#include <cmath>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"

// Starts null, and Shader's methods test it before they use it.
Renderer* Renderer::instance = nullptr;

// Until a renderer's constructor fills them, all of these are 0 and so equal to one another. They
// are variables, not compile-time constants, and cannot serve as case labels.
int Renderer::COLOR_BUFFER = 0;
int Renderer::DEPTH_BUFFER = 0;
int Renderer::BLEND_ZERO = 0;
int Renderer::BLEND_ONE = 0;
int Renderer::BLEND_SRC_COLOR = 0;
int Renderer::BLEND_ONE_MINUS_SRC_COLOR = 0;
int Renderer::BLEND_DST_COLOR = 0;
int Renderer::BLEND_ONE_MINUS_DST_COLOR = 0;
int Renderer::BLEND_SRC_ALPHA = 0;
int Renderer::BLEND_ONE_MINUS_SRC_ALPHA = 0;
int Renderer::BLEND_DST_ALPHA = 0;
int Renderer::BLEND_ONE_MINUS_DST_ALPHA = 0;
int Renderer::BLEND_SRC_ALPHA_SATURATE = 0;
int Renderer::BLEND_ADD = 0;
int Renderer::BLEND_SUBTRACT = 0;
int Renderer::BLEND_REVERSE_SUBTRACT = 0;
int Renderer::BLEND_MIN = 0;
int Renderer::BLEND_MAX = 0;
int Renderer::DEPTH_NEVER = 0;
int Renderer::DEPTH_LESS = 0;
int Renderer::DEPTH_EQUAL = 0;
int Renderer::DEPTH_LEQUAL = 0;
int Renderer::DEPTH_GREATER = 0;
int Renderer::DEPTH_NOTEQUAL = 0;
int Renderer::DEPTH_GEQUAL = 0;
int Renderer::DEPTH_ALWAYS = 0;
int Renderer::CULL_BACK = 0;
int Renderer::CULL_FRONT = 0;

namespace {

// The clock of the window layer; 0 while there is none.
float clock_time()
{
    return Base::instance ? Base::instance->get_time() : 0.0f;
}

}  // namespace

Renderer::Renderer()
{
    // Made before any scene section, so it is the registry's first camera
    // and its controller the first controller.
    default_camera = get_factory<Camera>().create("camera");
    // set_camera moves only this pointer, so default_camera remains as a way back.
    camera = default_camera;
}

Renderer::~Renderer() = default;

void Renderer::load(File_input_text& /*block*/)
{
}

void Renderer::start_rendering()
{
    frame_count = 0;
    // 0 also means "not measured yet" to finish_rendering: without this reset, a second run would
    // report the time of the first.
    elapsed = 0;
    start_time = clock_time();
    logger.detail << std::endl;
    logger.detail << "Start rendering" << std::endl;
}

void Renderer::finish_rendering()
{
    if (elapsed == 0)
        elapsed = clock_time() - start_time;

    // No frame or no time gives 0 rather than infinities or NaN.
    float average = frame_count > 0 ? elapsed / frame_count : 0.0f;
    // For 120 frames in 2 seconds the average is 0.0167, the reciprocal 0.5 and the rate 60.
    float reciprocal = elapsed != 0 ? 1.0f / elapsed : 0.0f;
    // A tiny nonzero time can still overflow the division to infinity, and 0 frames times infinity
    // would be NaN.
    if (!std::isfinite(reciprocal))
        reciprocal = 0;
    float rate = frame_count * reciprocal;

    logger.detail << std::endl;
    logger.detail << "Rendering finished" << std::endl;
    logger.detail << "  " << frame_count << " frame(s) rendered in " << double(elapsed) << " seconds"
                  << std::endl;
    logger.detail << "  avarage: " << double(average) << ", fps: " << double(rate) << std::endl;
}

bool Renderer::wants_opengl()
{
    return true;
}

void Renderer::render(const std::vector<Primitive*>& /*objects*/, const std::vector<Primitive*>& /*lights*/,
                      Background* /*background*/)
{
}

void Renderer::set_clip_rect(int x, int y, int width, int height)
{
    // The call is virtual, so a renderer that overrides only set_scissor gets clip rectangles too.
    set_scissor(x, y, width, height);
}

void Renderer::set_camera(Camera* new_camera)
{
    camera = new_camera;
}

void Renderer::set_camera_orientation(Camera* new_camera)
{
    camera = new_camera;
}

void Renderer::clear(int /*bits*/)
{
}

void Renderer::begin_2d(int /*width*/, int /*height*/)
{
}

void Renderer::end_2d()
{
}

void Renderer::bind_texture(int /*unit*/, Texture* /*texture*/)
{
}

void Renderer::bind_texture_handle(int /*unit*/, int /*handle*/)
{
}

void Renderer::disable_texture_unit(int /*unit*/)
{
}

void Renderer::disable_texture_units()
{
}

void Renderer::set_shader(Shader* /*shader*/)
{
}

void Renderer::set_cull_face(int /*face*/)
{
}

void Renderer::set_depth_test(int /*function*/)
{
}

void Renderer::set_blend(int /*source*/, int /*destination*/, int /*equation*/)
{
}

void Renderer::set_scissor(int /*x*/, int /*y*/, int /*width*/, int /*height*/)
{
}

void Renderer::set_color(const Vector3f& /*color*/)
{
}

void Renderer::reset_state()
{
}

// An override has to empty both queues itself or call this one, or the segments pile up from frame
// to frame.
void Renderer::draw_lines()
{
    // clear() keeps the storage: the queues fill up again every frame.
    lines.clear();
    lines_2d.clear();
}

void Renderer::add_line(const Vector3f& a, const Vector3f& b)
{
    lines.push_back(a);
    lines.push_back(b);
}

void Renderer::add_line_2d(const Vector2f& a, const Vector2f& b)
{
    lines_2d.push_back(a);
    lines_2d.push_back(b);
}

void Renderer::add_rectangle_2d(const Vector2f& a, const Vector2f& b)
{
    // Two edges leave a and two leave b, so either pair of opposite corners will do. With a = (0,
    // 0) and b = (4, 3), both pairs end at (0, 3) and (4, 0).
    add_line_2d(a, Vector2f(a.x, b.y));
    add_line_2d(a, Vector2f(b.x, a.y));
    add_line_2d(b, Vector2f(a.x, b.y));
    add_line_2d(b, Vector2f(b.x, a.y));
}

void Renderer::add_box(const Vector3f& a, const Vector3f& b)
{
    // Row 0 lies at a.z and row 1 at b.z. Each row goes round its face, so neighbours share an
    // edge, and equal columns face each other across the box.
    const Vector3f corners[2][4] = {
        {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}},
        {{a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}},
    };
    for (const auto& face : corners) {
        // The remainder closes the loop: i = 3 joins corner 3 to corner 0.
        for (int i = 0; i < 4; ++i)
            add_line(face[i], face[(i + 1) % 4]);
    }
    for (int i = 0; i < 4; ++i)
        add_line(corners[0][i], corners[1][i]);
}

void Renderer::add_bounding_box(const Bounding_box& box)
{
    // Centre (1, 1, 1) with half extent (2, 2, 2) gives the corners (3, 3, 3) and (-1, -1, -1).
    add_box(box.centre + box.half_extent, box.centre - box.half_extent);
}

void Renderer::draw_lines_if_any()
{
    if (!lines.empty() || !lines_2d.empty())
        draw_lines();
}
