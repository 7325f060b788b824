#pragma once

class File_input_text;

// The surface description a primitive is drawn with.
class Material {
public:
    virtual ~Material() = default;

    virtual void load(File_input_text& /*block*/) {}
};
