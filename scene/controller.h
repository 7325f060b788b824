#pragma once

class File_input_text;

// The pose of a camera or primitive, updated every frame.
class Controller {
public:
    virtual ~Controller() = default;

    virtual void load(File_input_text& /*block*/) {}
};
