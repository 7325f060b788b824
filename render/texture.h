#pragma once

class File_input_text;

// Images the renderer samples.
class Texture {
public:
    virtual ~Texture() = default;

    virtual void load(File_input_text& /*block*/) {}
};
