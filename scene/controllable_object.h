#pragma once

class Controller;

// The base of everything a controller poses: cameras and primitives.
class Controllable_object {
public:
    virtual ~Controllable_object() = default;

    // The active controller; controllers belong to their registry.
    Controller* controller = nullptr;
    Controller* default_controller = nullptr;
};
