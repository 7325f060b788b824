#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class File_input_text;

// The pose of a camera or primitive, updated every frame. The plain
// controller ("controller") is a fixed pose.
class Controller {
public:
    Controller();
    virtual ~Controller();

    // Clears `changed`.
    virtual void update();
    // Sets the identity orientation; the plain controller has no keys.
    virtual void load(File_input_text& block);
    virtual void start();
    virtual void set_position(const Vector3f& new_position);
    virtual void set_orientation(const Matrix3x3f& new_orientation);
    // Aims the object from `eye` at `target`; the plain controller keeps its
    // position and takes only the orientation.
    virtual void look_at(const Vector3f& eye, const Vector3f& target, const Vector3f& up);

    Vector3f position;
    // Rows: the side, up and backward axes of the posed object, as
    // Matrix3x3f::look_at builds them. The identity until loaded or aimed.
    Matrix3x3f orientation = Matrix3x3f::identity();
    // Set by every motion; nothing in the system reads it.
    bool changed = true;
};

// First-person motion ("fps"): keys move along the view direction and
// sideways, the mouse offset from the window centre turns the view, and the
// pointer is warped back to the centre.
class Controller_fps : public Controller {
public:
    // Key codes of the window layer.
    static constexpr int KEY_UP = 273;
    static constexpr int KEY_DOWN = 274;
    static constexpr int KEY_RIGHT = 275;
    static constexpr int KEY_LEFT = 276;
    static constexpr int KEY_W = 119;
    static constexpr int KEY_S = 115;
    static constexpr int KEY_A = 97;
    static constexpr int KEY_D = 100;
    // Radians of turn per pixel of mouse offset.
    static constexpr float TURN_PER_PIXEL = 0.002f;

    void update() override;
    // The identity orientation, then "speed".
    void load(File_input_text& block) override;
    // Computes `right` and centres the mouse.
    void start() override;
    // Moves to `new_position` keeping the view direction.
    void set_position(const Vector3f& new_position) override;
    // Takes eye, target and up as they are, then the orientation.
    void look_at(const Vector3f& eye, const Vector3f& target, const Vector3f& up) override;

    // Along the full view direction.
    void move(float distance);
    // Along `right`.
    void strafe(float distance);
    // Turns up, target and right about `axis`; a zero axis turns nothing.
    void rotate(float angle, const Vector3f& axis);
    // A tilt about the side axis by `pitch`, then a turn about +z by `yaw`.
    void look(float yaw, float pitch);

    // Units per second of keyboard motion.
    float speed = 15;
    // The point looked at; the view direction is target - position.
    Vector3f target;
    Vector3f right;
    Vector3f up;
};

// A sine motion about the position held at start ("oscillator"), per axis.
class Controller_oscillator : public Controller {
public:
    void update() override;
    // The identity orientation, then "amplitude" and "frequency".
    void load(File_input_text& block) override;
    // Takes the current position as the centre.
    void start() override;

    Vector3f centre;
    Vector3f amplitude{1, 1, 1};
    // Radians per second.
    Vector3f frequency{1, 1, 1};
};
