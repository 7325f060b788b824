#pragma once

class File_input_text;

// A shading program with its named constants.
class Shader {
public:
    virtual ~Shader() = default;

    virtual void load(File_input_text& /*block*/) {}
};
