#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class File_input_text;

// The pose of a camera or primitive, updated every frame.
class Controller {
public:
    virtual ~Controller() = default;

    virtual void load(File_input_text& /*block*/) {}

    Vector3f position;
    // Rows: the side, up and backward axes of the posed object.
    Matrix3x3f orientation;
    bool changed = false;
};
