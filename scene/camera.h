#pragma once

class File_input_text;

// A view of the scene.
class Camera {
public:
    virtual ~Camera() = default;

    virtual void load(File_input_text& /*block*/) {}
};
