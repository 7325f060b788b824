#pragma once

class File_input_text;

// What the scene shows where no object is.
class Background {
public:
    virtual ~Background() = default;

    virtual void load(File_input_text& /*block*/) {}
};
