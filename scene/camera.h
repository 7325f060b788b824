#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "scene/controllable_object.h"

class File_input_text;

// A view of the scene.
class Camera : public Controllable_object {
public:
    virtual void load(File_input_text& /*block*/) {}

    Matrix4x4f view_matrix;
    // The frustum planes (a, b, c, d), normals pointing inwards.
    Vector4f planes[6];
};
