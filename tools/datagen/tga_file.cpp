/*
 * Turns a Picture into the bytes of a TGA file held in a string. encode_tga writes the 18-byte
 * header and the image ID, then the pixel rows, either pixel by pixel or through
 * encode_row_run_length. The helpers only append to the string passed to them, so the order of
 * calls is the file layout.
 */
#include "tools/datagen/tga_file.h"

#include <cstring>

namespace datagen {

namespace {

const char image_id[] = "vorlane datagen";

// Low byte first, as TGA requires: 256 becomes 00 01. Only the low 16 bits survive, so width and
// height must stay below 65536.
void put16(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void put_pixel(std::string& out, const unsigned char* p)
{
    out += static_cast<char>(p[2]);  // blue, green, red
    out += static_cast<char>(p[1]);
    out += static_cast<char>(p[0]);
}

bool same(const unsigned char* a, const unsigned char* b) { return std::memcmp(a, b, 3) == 0; }

void encode_row_run_length(std::string& out, const Picture& picture, int y)
{
    const int w = picture.width;
    int x = 0;
    while (x < w) {
        int run = 1;
        // The packet header has seven bits for length − 1, hence the limit of 128 pixels.
        while (x + run < w && run < 128 && same(picture.at(x, y), picture.at(x + run, y)))
            ++run;
        if (run >= 2) {
            out += static_cast<char>(0x80 | (run - 1));
            put_pixel(out, picture.at(x, y));
            x += run;
            continue;
        }
        // A raw packet up to the next pair of equal pixels.
        int count = 1;
        // The row's last pixel has no right neighbour and joins the raw packet. For A B C C, the
        // packet takes A B (header 0x01), then C C becomes a run (header 0x81).
        while (x + count < w && count < 128 &&
               !(x + count + 1 < w && same(picture.at(x + count, y), picture.at(x + count + 1, y))))
            ++count;
        out += static_cast<char>(count - 1);
        for (int i = 0; i < count; ++i)
            put_pixel(out, picture.at(x + i, y));
        x += count;
    }
}

}  // namespace

std::string encode_tga(const Picture& picture, Tga_coding coding)
{
    std::string out;
    // The terminating null is left out here and in the append below; both lengths must agree, or
    // readers would misplace the pixel data.
    out += static_cast<char>(sizeof image_id - 1);
    out += static_cast<char>(0);                                    // no colour map
    out += static_cast<char>(coding == Tga_coding::raw ? 2 : 10);  // true colour
    out.append(5, '\0');                                            // colour-map fields
    put16(out, 0);                                                  // x origin
    put16(out, 0);                                                  // y origin
    put16(out, picture.width);
    put16(out, picture.height);
    out += static_cast<char>(24);
    out += static_cast<char>(0x20);  // no alpha bits; the first row is the top
    out.append(image_id, sizeof image_id - 1);
    for (int y = picture.height - 1; y >= 0; --y) {
        if (coding == Tga_coding::raw) {
            for (int x = 0; x < picture.width; ++x)
                put_pixel(out, picture.at(x, y));
        } else {
            encode_row_run_length(out, picture, y);
        }
    }
    return out;
}

}  // namespace datagen
