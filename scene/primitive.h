#pragma once

class File_input_text;

// A drawable object of the scene; lights are primitives too.
class Primitive {
public:
    virtual ~Primitive() = default;

    virtual void load(File_input_text& /*block*/) {}
};
