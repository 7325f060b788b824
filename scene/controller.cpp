/*
 * Turns loaded settings, input and time into the pose that cameras and primitives share. A
 * controller is picked by its registered word, then loaded, aimed, started and updated each frame;
 * position, orientation and the changed flag are what the variants have in common. The
 * first-person variant keeps position, target, up and side vectors in step and rebuilds the
 * orientation from them, while the oscillator derives its position from the clock. Both take their
 * starting state from the position, so it has to be set before start.
 */
#include "scene/controller.h"

#include <cmath>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "platform/base.h"

namespace {

// Controllable_object's constructor creates its default controller by this word, so the
// registration has to stay.
Class_registration<Controller, Controller> register_controller("controller");
Class_registration<Controller, Controller_fps> register_fps("fps");
Class_registration<Controller, Controller_oscillator> register_oscillator("oscillator");

const Vector3f world_up(0, 0, 1);

}  // namespace

// Controller

Controller::Controller() = default;

Controller::~Controller() = default;

void Controller::update()
{
    changed = false;
}

void Controller::load(File_input_text& /*block*/)
{
    orientation = Matrix3x3f::identity();
}

void Controller::start()
{
}

void Controller::set_position(const Vector3f& new_position)
{
    position = new_position;
}

void Controller::set_orientation(const Matrix3x3f& new_orientation)
{
    orientation = new_orientation;
}

void Controller::look_at(const Vector3f& eye, const Vector3f& target, const Vector3f& up)
{
    orientation = Matrix3x3f::look_at(eye, target, up);
}

// Controller_fps

void Controller_fps::update()
{
    changed = false;
    Base* base = Base::instance;
    if (!base)
        return;
    const int cx = base->width / 2;
    const int cy = base->height / 2;
    const int mx = base->mouse_x;
    const int my = base->mouse_y;
    // Motion scales with frame time: at speed 15 a frame of 0.02 seconds moves 0.3 units, whatever
    // the frame rate.
    const float step = base->frame_time * speed;

    // Each held key acts, so opposite keys cancel.
    const unsigned char* down = base->key_down;
    if (down[KEY_UP] || down[KEY_W])
        move(step);
    if (down[KEY_DOWN] || down[KEY_S])
        move(-step);
    if (down[KEY_LEFT] || down[KEY_A])
        strafe(-step);
    if (down[KEY_RIGHT] || down[KEY_D])
        strafe(step);

    if (mx == cx && my == cy)
        return;
    // The offset was copied into mx and my above, so warping first does not disturb the turn.
    // Without the warp the same offset would turn the view again next frame.
    base->warp_mouse(cx, cy);
    // Mouse y grows downwards: a pointer above the centre tilts up.
    look(float(cx - mx) * TURN_PER_PIXEL, float(cy - my) * TURN_PER_PIXEL);
}

void Controller_fps::load(File_input_text& block)
{
    orientation = Matrix3x3f::identity();
    block.get_float("speed", speed);
}

void Controller_fps::start()
{
    // Neither look_at nor set_position computes the side vector, so aiming comes before start;
    // strafe relies on it.
    right = normalize(cross(normalize(target - position), up));
    if (Base* base = Base::instance)
        base->warp_mouse(base->width / 2, base->height / 2);
}

void Controller_fps::set_position(const Vector3f& new_position)
{
    // Computed before look_at overwrites position. From (0,0,0) looking at (0,1,0), a move to
    // (5,0,0) puts the target at (5,1,0).
    const Vector3f new_target = target + (new_position - position);
    look_at(new_position, new_target, up);
}

void Controller_fps::look_at(const Vector3f& eye, const Vector3f& new_target, const Vector3f& new_up)
{
    position = eye;
    up = new_up;
    target = new_target;
    orientation = Matrix3x3f::look_at(eye, new_target, new_up);
}

void Controller_fps::move(float distance)
{
    // Normalised, so the distance to the target does not affect speed. Shifting both points
    // equally keeps the view direction, hence the orientation needs no rebuild.
    const Vector3f direction = normalize(target - position);
    position += distance * direction;
    target += distance * direction;
    changed = true;
}

void Controller_fps::strafe(float distance)
{
    position += distance * right;
    target += distance * right;
    changed = true;
}

void Controller_fps::rotate(float angle, const Vector3f& axis)
{
    // A view along up (or never aimed) has no side axis, and a turn about a
    // zero axis (or one whose square underflows) divides by zero: no turn.
    const float square = axis.x * axis.x + axis.y * axis.y + axis.z * axis.z;
    if (!(square > 0) || !std::isfinite(square))
        return;
    const Matrix3x3f turn = Matrix3x3f::rotation_axis(double(angle), axis);
    up = normalize(turn * up);
    // The target circles the position, which stays put. The side vector and the orientation follow
    // because they are built from the turned target and up.
    target = position + turn * (target - position);
    right = normalize(cross(normalize(target - position), up));
    orientation = Matrix3x3f::look_at(position, target, up);
    changed = true;
}

void Controller_fps::look(float yaw, float pitch)
{
    // The tilt goes first because its axis comes from the current view. Turning about the fixed
    // world axis afterwards keeps a level side axis level, which a turn about a tilted up would
    // not.
    rotate(pitch, normalize(cross(target - position, up)));
    rotate(yaw, world_up);
}

// Controller_oscillator

void Controller_oscillator::update()
{
    changed = true;
    const float t = Base::instance ? Base::instance->get_time() : 0.0f;
    // Computed from absolute time, so no error builds up and a position set between updates is
    // overwritten. With centre 2, amplitude 1 and frequency 1, x is 2 at time 0 and 3 at about
    // 1.57 seconds.
    position.x = centre.x + amplitude.x * std::sin(t * frequency.x);
    position.y = centre.y + amplitude.y * std::sin(t * frequency.y);
    position.z = centre.z + amplitude.z * std::sin(t * frequency.z);
}

void Controller_oscillator::load(File_input_text& block)
{
    orientation = Matrix3x3f::identity();
    block.get_vector3("amplitude", amplitude);
    block.get_vector3("frequency", frequency);
}

void Controller_oscillator::start()
{
    // Runs once the position is loaded; calling it again in mid-swing would make the displaced
    // point the new centre.
    centre = position;
}
