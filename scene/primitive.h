#pragma once

#include "scene/bounding_box.h"
#include "scene/controllable_object.h"

class Batch;
class File_input_text;
class Material;

// A drawable object of the scene; lights are primitives too.
class Primitive : public Controllable_object {
public:
    virtual void load(File_input_text& /*block*/) {}

    Bounding_box bounding_box;
    // Both belong to their registries.
    Batch* batch = nullptr;
    Material* material = nullptr;
};
