#pragma once

#include <string>
#include <vector>

namespace datagen {

// An RGB picture, three bytes a pixel. Row 0 is where the texture
// coordinate t is 0: the rows the image reader returns first and the
// texture upload puts at the bottom.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    Picture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {}
    unsigned char* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

enum class Tga_coding { raw, run_length };

// A 24-bit true-colour TGA file, uncompressed (type 2) or run-length
// encoded (type 10, packets never crossing a row), with a short image ID.
// The image reader makes the file's last row its row 0, so the rows are
// written from the top (row height − 1) down, and the descriptor says so.
std::string encode_tga(const Picture& picture, Tga_coding coding);

}  // namespace datagen
