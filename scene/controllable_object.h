#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class Controller;
class File_input_text;

// The base of everything a controller poses: cameras and primitives. The
// object's pose is its active controller's pose, so whatever moves the
// controller moves every object that uses it.
class Controllable_object {
public:
    // Makes a plain controller through the controller registry; it becomes
    // both the default and the active controller.
    Controllable_object();
    // Deletes no controller: controllers belong to their registry and may be
    // shared by several objects.
    virtual ~Controllable_object();

    // Updates the active controller.
    virtual void update();
    // Resets the active controller's pose, takes an optional "controller"
    // section as the new active controller, then "position" and
    // "orientation" into it.
    virtual void load(File_input_text& block);
    // Starts the active controller.
    virtual void start();

    // The active controller's pose; the origin and the identity while there
    // is no controller.
    Vector3f get_position() const;
    Matrix3x3f get_orientation() const;

    // The active controller; not owned.
    Controller* controller = nullptr;
    // The controller the constructor made; not owned.
    Controller* default_controller = nullptr;
};
