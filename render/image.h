#pragma once

// Pixels read from an image file or generated.
class Image {
public:
    virtual ~Image() = default;
};
