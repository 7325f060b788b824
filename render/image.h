#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vector.h"

// A CPU-side picture: width x height pixels of `channels` components each,
// rows one after another from row 0, pixel (x, y) starting at component
// (x + y * width) * channels. Components are bytes (0..255 for 0..1) when
// `unsigned_byte` is 1 and 32-bit floats when it is 0.
//
// Images are made through the Image registry (class "image") and belong to
// it; the kernel deletes them with a plain `delete`, so the class has no
// virtual operations.
class Image {
public:
    // Formats.
    static constexpr int FORMAT_NONE = 0;
    static constexpr int FORMAT_RGB = 1;
    static constexpr int FORMAT_RGBA = 2;
    static constexpr int FORMAT_GREY = 3;

    // No buffer of an image grows past this, whatever a file header or a
    // caller asks for: 8192 x 8192 RGBA bytes, 4096 x 4096 RGBA floats.
    static constexpr std::size_t max_buffer_bytes = std::size_t(256) << 20;
    // The file wrappers refuse larger files as unreadable.
    static constexpr std::size_t max_file_bytes = 2 * max_buffer_bytes;

    // Reads a TGA file into this image, after the line "Load <file> in
    // Image::load_from_file()", the only line either reader writes. On
    // failure returns false and leaves the grid image, the unpainted 64 x 64
    // image (unsupported alpha bits) or, for an unsupported image type, an
    // empty image.
    bool load_from_file(const std::string& file_name);
    // The TGA reader proper, over the file's bytes. A header that asks for
    // more pixels than the bytes after it can describe is refused before
    // anything is allocated for them, with the grid image: raw data needs
    // every pixel's bytes, and a run-length packet (one header byte and at
    // least one pixel) covers at most 128 pixels.
    bool load_from_memory(const unsigned char* data, std::size_t size);

    // Reads a float image file (three header lines, then RGB floats) into
    // this image, after the same "Load " line as load_from_file. On failure
    // returns false with the 64 x 64 RGB byte image, all zero.
    bool load_float_from_file(const std::string& file_name);
    bool load_float_from_memory(const unsigned char* data, std::size_t size);

    // The image registered under the file name, or a new one registered
    // under it and read with load_from_file (also when the read fails).
    static Image* get_from_file(const std::string& file_name);

    // Frees the pixels and allocates width x height pixels of the format
    // (1 RGB, 2 RGBA, 3 grey) with byte (1) or float (0) components, all
    // zero. An unknown format or a buffer past max_buffer_bytes logs a
    // warning and leaves the image empty.
    void create(unsigned int new_width, unsigned int new_height, int new_format, int new_unsigned_byte);
    // The readers' fallback: 64 x 64 RGB bytes, all zero.
    void create_default();
    // Frees the pixels and empties the image.
    void release();
    // Sets every byte of the buffer to zero.
    void clear();

    // Writes the colour into the first three components of every pixel
    // (only the first for a grey image): floats as they are, bytes as the
    // value x 255 clamped to 0..255 and truncated.
    void fill(const Vector3f& color);
    // Orange everywhere, white along row 0 and column 0.
    void fill_grid();
    // Reverses the order of the rows.
    void flip_vertical();
    // Tone mapping of the colour components: c becomes 1 - e^(-c * k).
    void apply_exposure(float k);
    // Only 0 on a byte image does anything: the components become floats,
    // byte / 255.
    void set_unsigned_byte(int flag);

    // The buffer size the header fields call for: width x height x
    // bits_per_pixel / 8 bytes. `pixels` always holds exactly this many.
    std::size_t buffer_size() const;
    // Float component number `index` of a float image; the caller keeps the
    // index below width x height x channels.
    float get_float(std::size_t index) const;
    void set_float(std::size_t index, float value);

    // The buffer: bytes, or the bytes of native floats for float images.
    std::vector<unsigned char> pixels;
    // Components per pixel: 3 RGB, 4 RGBA, 1 grey; 0 while empty.
    std::uint8_t channels = 0;
    // Bits of one pixel: channels x 8 for bytes, channels x 32 for floats.
    int bits_per_pixel = 0;
    // Alpha bits per pixel: a TGA file's descriptor value (0 or 8), 8 for
    // RGBA images made by create, else 0.
    int alpha_bits = 0;
    unsigned int height = 0;
    unsigned int width = 0;
    // height - 1 and width - 1: wrap masks for power-of-two sizes.
    int height_mask = -1;
    int width_mask = -1;
    int format = FORMAT_NONE;
    int unsigned_byte = 1;

private:
    void make_grid();
    // create without the buffer: every field set, `pixels` left empty for
    // the caller to fill with exactly buffer_size() bytes. False, logged as
    // create logs it, when create would leave the image empty.
    bool create_unfilled(unsigned int new_width, unsigned int new_height, int new_format, int new_unsigned_byte);
};
