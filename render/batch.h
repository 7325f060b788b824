#pragma once

class File_input_text;

// Vertices and indices drawn in one call.
class Batch {
public:
    virtual ~Batch() = default;

    virtual void load(File_input_text& /*block*/) {}
    // Draws with every vertex attribute.
    virtual void draw() {}
    // Draws positions only, for depth passes.
    virtual void draw_positions() {}
};
