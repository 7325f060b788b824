#pragma once

class File_input_text;

// Images the renderer samples.
class Texture {
public:
    virtual ~Texture() = default;

    virtual void load(File_input_text& /*block*/) {}
    // Sends the images to the graphics API; false when nothing was sent.
    virtual bool upload() { return false; }

    // 0 one-dimensional, 1 two-dimensional, 3 cube map.
    int type = 1;
    // The graphics API's texture name; 0 until uploaded.
    unsigned int handle = 0;
};
