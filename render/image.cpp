#include "render/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/byte_reader.h"
#include "core/colors.h"
#include "core/file_bytes.h"
#include "core/factory.h"
#include "core/logger.h"

namespace {

Class_registration<Image, Image> image_registration("image");

// Float to byte component: value x 255 truncated toward zero, clamped so
// that out-of-range colours and NaN give a defined byte.
unsigned char to_byte(float value)
{
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<unsigned char>(scaled);
}

// Writes the colour into the colour components of pixel number `pixel`:
// red, green and blue, or red alone for a grey image.
void write_color(Image& image, std::size_t pixel, const Vector3f& color)
{
    const float values[3] = {color.x, color.y, color.z};
    const std::size_t written = std::min<std::size_t>(image.channels, 3);
    const std::size_t first = pixel * image.channels;
    for (std::size_t c = 0; c < written; ++c) {
        if (image.unsigned_byte)
            image.pixels[first + c] = to_byte(values[c]);
        else
            image.set_float(first + c, values[c]);
    }
}

// The channels a format has, or 0 for a format this class does not know.
unsigned format_channels(int format)
{
    switch (format) {
    case Image::FORMAT_RGB: return 3;
    case Image::FORMAT_RGBA: return 4;
    case Image::FORMAT_GREY: return 1;
    default: return 0;
    }
}

// Makes room for `bytes` bytes of pixels without writing them. A large
// buffer is first marked for huge pages, before anything touches it: a
// fresh buffer of tens of megabytes otherwise costs a page fault every
// 4 KiB, which took half of a large image's reading time. The mark is a
// hint; where it is refused nothing changes.
void reserve_pixels(std::vector<unsigned char>& pixels, std::size_t bytes)
{
    pixels.reserve(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const long page_size = sysconf(_SC_PAGESIZE);
    if (bytes < (std::size_t(4) << 20) || page_size <= 0)
        return;
    const std::uintptr_t page = std::uintptr_t(page_size);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pixels.data());
    const std::uintptr_t begin = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// A 5-bit colour field spread over 0..255 so that 31 becomes 255.
unsigned char expand5(unsigned value)
{
    return static_cast<unsigned char>(value << 3 | value >> 2);
}

// Decodes run-length packets into `out`, `pixel_count` pixels of
// `pixel_bytes` bytes. Stops at the first failed read; a packet reaching
// past the last pixel has its surplus dropped.
void decode_packets(Byte_reader& in, unsigned char* out, std::uint64_t pixel_count, std::size_t pixel_bytes)
{
    unsigned char packet[128 * 4];
    std::uint64_t done = 0;
    while (done < pixel_count) {
        unsigned header = in.u8();
        std::size_t count = (header & 0x7F) + 1;
        std::size_t keep = std::size_t(std::min<std::uint64_t>(count, pixel_count - done));
        unsigned char* target = out + done * pixel_bytes;
        if (header & 0x80) {
            in.read_bytes(packet, pixel_bytes);
            if (!in.ok)
                return;
            // The first pixel, then what is filled copied after itself,
            // doubling each time.
            const std::size_t run = keep * pixel_bytes;
            std::memcpy(target, packet, pixel_bytes);
            for (std::size_t filled = pixel_bytes; filled < run; filled *= 2)
                std::memcpy(target + filled, target, std::min(filled, run - filled));
        } else {
            in.read_bytes(packet, count * pixel_bytes);
            if (!in.ok)
                return;
            std::memcpy(target, packet, keep * pixel_bytes);
        }
        done += keep;
    }
}

#if defined(__SSE2__)
// Block `v` of sixteen bytes with every byte of `from_ahead` replaced by the
// byte two places on and every byte of `from_behind` by the byte two places
// back. Those near the block's ends come from the blocks `before` and
// `after` it.
__m128i exchange_bytes(__m128i before, __m128i v, __m128i after, __m128i from_ahead, __m128i from_behind)
{
    const __m128i ahead = _mm_or_si128(_mm_srli_si128(v, 2), _mm_slli_si128(after, 14));
    const __m128i behind = _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(before, 14));
    const __m128i kept = _mm_andnot_si128(_mm_or_si128(from_ahead, from_behind), v);
    return _mm_or_si128(kept, _mm_or_si128(_mm_and_si128(ahead, from_ahead), _mm_and_si128(behind, from_behind)));
}
#endif

// Exchanges the first and third byte of every pixel of `length` bytes,
// `pixel_bytes` (3 or 4) to a pixel: the file's blue, green, red becomes
// red, green, blue. `length` is a whole number of pixels.
void swap_red_blue(unsigned char* bytes, std::size_t length, std::size_t pixel_bytes)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    // One byte at a time, this exchange was four fifths of reading an
    // uncompressed file; sixteen at a time it is a small part. Blocks are
    // read and written whole and never overlap: a load across an earlier
    // store stalls until the store is done.
    const __m128i none = _mm_setzero_si128();
    if (pixel_bytes == 3) {
        // 48 bytes, sixteen pixels, in three blocks; in each block the
        // bytes at 0, 3, 6, ... (mod_0), at 1, 4, 7, ... (mod_1) or at
        // 2, 5, 8, ... (mod_2) begin pixels.
        const __m128i mod_0 = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1);
        const __m128i mod_1 = _mm_slli_si128(mod_0, 1);
        const __m128i mod_2 = _mm_slli_si128(mod_0, 2);
        for (; x + 48 <= length; x += 48) {
            __m128i* at = reinterpret_cast<__m128i*>(bytes + x);
            const __m128i a = _mm_loadu_si128(at);
            const __m128i b = _mm_loadu_si128(at + 1);
            const __m128i c = _mm_loadu_si128(at + 2);
            _mm_storeu_si128(at, exchange_bytes(none, a, b, mod_0, mod_2));
            _mm_storeu_si128(at + 1, exchange_bytes(a, b, c, mod_2, mod_1));
            _mm_storeu_si128(at + 2, exchange_bytes(b, c, none, mod_1, mod_0));
        }
    } else if (pixel_bytes == 4) {
        const __m128i firsts = _mm_setr_epi8(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i thirds = _mm_slli_si128(firsts, 2);
        for (; x + 16 <= length; x += 16) {
            __m128i* at = reinterpret_cast<__m128i*>(bytes + x);
            _mm_storeu_si128(at, exchange_bytes(none, _mm_loadu_si128(at), none, firsts, thirds));
        }
    }
#endif
    for (; x < length; x += pixel_bytes)
        std::swap(bytes[x], bytes[x + 2]);
}

// Copies `height` rows of `width` pixels from `source`, stored bottom row
// first, into `target` top row first; with `swap` the first and third byte
// of every pixel change places on the way (see swap_red_blue).
void copy_rows_flipped(const unsigned char* source, unsigned char* target, std::size_t width, std::size_t height,
                       std::size_t pixel_bytes, bool swap)
{
    const std::size_t row = width * pixel_bytes;
    for (std::size_t y = 0; y < height; ++y) {
        unsigned char* out = target + (height - 1 - y) * row;
        std::memcpy(out, source + y * row, row);
        // Exchanged in place while the row is still in the cache: faster
        // than moving each byte to its place on the way.
        if (swap)
            swap_red_blue(out, row, pixel_bytes);
    }
}

// In place: reverses the order of the rows and, with `swap`,
// exchanges the first and third byte of every pixel, in one pass.
void flip_rows_in_place(unsigned char* pixels, std::size_t width, std::size_t height, std::size_t pixel_bytes,
                        bool swap)
{
    const std::size_t row = width * pixel_bytes;
    // No pixels (width or height 0): nothing to move, and neither a buffer
    // to hand to memcpy nor a row of a width no data backs to hold.
    if (row == 0 || height == 0)
        return;
    std::vector<unsigned char> held(row);
    for (std::size_t y = 0; y < (height + 1) / 2; ++y) {
        unsigned char* top = pixels + y * row;
        unsigned char* bottom = pixels + (height - 1 - y) * row;
        std::memcpy(held.data(), top, row);
        copy_rows_flipped(bottom, top, width, 1, pixel_bytes, swap);
        if (bottom != top)
            copy_rows_flipped(held.data(), bottom, width, 1, pixel_bytes, swap);
    }
}

}  // namespace

bool Image::load_from_file(const std::string& file_name)
{
    logger.notice << "Load " << file_name << " in Image::load_from_file()" << std::endl;
    std::string bytes;
    if (!read_file_bytes(file_name, bytes, max_file_bytes)) {
        release();
        make_grid();
        return false;
    }
    return load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Every failure is told by the result and the image left behind; the
// readers write no line besides the "Load " line of the file wrappers.
bool Image::load_from_memory(const unsigned char* data, std::size_t size)
{
    release();
    Byte_reader in(data, size);

    unsigned id_length = in.u8();
    unsigned color_map_type = in.u8();
    if (color_map_type == 1) {
        make_grid();
        return false;
    }
    unsigned image_type = in.u8();
    if (image_type != 2 && image_type != 3 && image_type != 10 && image_type != 11)
        return false;
    const bool grey = image_type == 3 || image_type == 11;
    const bool run_length = image_type == 10 || image_type == 11;

    in.skip(5);
    in.skip(4);
    unsigned file_width = in.u16();
    unsigned file_height = in.u16();
    unsigned depth = in.u8();
    // Every user of an RGB image reads three bytes per pixel and of a grey
    // image one, so 16-bit colour is widened to 24 below, while 8-bit colour
    // (colour-map indices without a map) and grey with alpha are refused.
    bool depth_ok = grey ? depth == 8 : depth == 16 || depth == 24 || depth == 32;
    if (!depth_ok) {
        make_grid();
        return false;
    }
    unsigned descriptor_alpha = in.u8() & 0x0F;
    if (descriptor_alpha != 0 && descriptor_alpha != 8) {
        create_default();
        return false;
    }
    in.skip(id_length);

    const int new_format = grey ? FORMAT_GREY : depth == 32 ? FORMAT_RGBA : FORMAT_RGB;
    const std::size_t file_pixel_bytes = depth / 8;
    const std::uint64_t pixel_count = std::uint64_t(file_width) * file_height;
    if (pixel_count * format_channels(new_format) > max_buffer_bytes) {
        make_grid();
        return false;
    }
    // Nothing is allocated for pixels the file cannot supply: raw data needs
    // every byte, and a run-length packet, one header byte and at least one
    // pixel, covers at most 128 pixels.
    const std::uint64_t bytes_left = in.left;
    bool fits = run_length ? pixel_count <= 128 * (bytes_left / (1 + file_pixel_bytes))
                           : pixel_count * file_pixel_bytes <= bytes_left;
    if (!in.ok || !fits) {
        make_grid();
        return false;
    }

    // The origin bits of the descriptor are not consulted: every file is
    // taken as stored bottom row first, so row 0 is the file's last row.
    // The file stores blue, green, red (and alpha, which stays put); the
    // rows are turned over and the colours put in order in the same pass.
    const bool swap = !grey;
    const std::size_t count = std::size_t(pixel_count);
    if (depth == 16) {
        create(file_width, file_height, new_format, 1);
        // 16-bit pixels are decoded into a buffer of their own and widened.
        std::vector<unsigned char> wide(count * 2);
        if (pixel_count > 0) {
            if (run_length)
                decode_packets(in, wide.data(), pixel_count, file_pixel_bytes);
            else
                in.read_bytes(wide.data(), count * file_pixel_bytes);
        }
        if (!in.ok) {
            make_grid();
            return false;
        }
        // Little-endian 5-5-5: blue in the low bits, the top bit unused.
        for (std::size_t i = 0; i < count; ++i) {
            unsigned value = unsigned(wide[i * 2]) | unsigned(wide[i * 2 + 1]) << 8;
            unsigned char* pixel = &pixels[i * 3];
            pixel[0] = expand5(value >> 10 & 0x1F);
            pixel[1] = expand5(value >> 5 & 0x1F);
            pixel[2] = expand5(value & 0x1F);
        }
        flip_vertical();
    } else if (run_length) {
        create(file_width, file_height, new_format, 1);
        if (pixel_count > 0)
            decode_packets(in, pixels.data(), pixel_count, file_pixel_bytes);
        if (!in.ok) {
            make_grid();
            return false;
        }
        flip_rows_in_place(pixels.data(), file_width, file_height, file_pixel_bytes, swap);
    } else {
        // The size check above leaves every byte of the pixels in the data.
        const std::size_t bytes = count * file_pixel_bytes;
        if (in.left < bytes) {
            make_grid();
            return false;
        }
        // The rows are appended last file row first to a buffer that was
        // never zeroed, so each byte of it is written once.
        create_unfilled(file_width, file_height, new_format, 1);
        reserve_pixels(pixels, bytes);
        const std::size_t row = std::size_t(file_width) * file_pixel_bytes;
        for (std::size_t y = file_height; y-- > 0 && row > 0;) {
            const unsigned char* source = in.p + y * row;
            pixels.insert(pixels.end(), source, source + row);
            if (swap)
                swap_red_blue(pixels.data() + pixels.size() - row, row, file_pixel_bytes);
        }
        in.skip(bytes);
    }
    alpha_bits = int(descriptor_alpha);
    return true;
}

bool Image::load_float_from_file(const std::string& file_name)
{
    // The float reader announces itself with the TGA reader's text.
    logger.notice << "Load " << file_name << " in Image::load_from_file()" << std::endl;
    std::string bytes;
    if (!read_file_bytes(file_name, bytes, max_file_bytes)) {
        release();
        create_default();
        return false;
    }
    return load_float_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool Image::load_float_from_memory(const unsigned char* data, std::size_t size)
{
    release();
    Byte_reader in(data, size);

    // Line 2 holds width and height as "%i %i" reads them: decimal, 0x hex
    // or 0 octal, each after optional blanks and sign; the rest is ignored.
    // strtol reads the same forms and clamps where the scan would overflow.
    std::string line;
    long header_width = 0;
    long header_height = 0;
    bool header_ok = in.line(line) && in.line(line);
    if (header_ok) {
        const char* start = line.c_str();
        char* end = nullptr;
        header_width = std::strtol(start, &end, 0);
        header_ok = end != start;
        start = end;
        header_height = std::strtol(start, &end, 0);
        header_ok = header_ok && end != start;
    }
    header_ok = header_ok && in.line(line);
    if (!header_ok || header_width < 1 || header_height < 1) {
        create_default();
        return false;
    }
    // Each side is bounded before multiplying so the product cannot wrap.
    const std::uint64_t limit = max_buffer_bytes / 12;
    if (std::uint64_t(header_width) > limit || std::uint64_t(header_height) > limit ||
        std::uint64_t(header_width) * std::uint64_t(header_height) > limit) {
        create_default();
        return false;
    }
    const std::size_t component_count = std::size_t(header_width) * std::size_t(header_height) * 3;
    if (in.left < component_count * 4) {
        create_default();
        return false;
    }

    create(unsigned(header_width), unsigned(header_height), FORMAT_RGB, 0);
    // Rows stay in file order: the first row of the file is row 0.
    for (std::size_t i = 0; i < component_count; ++i)
        set_float(i, in.f32());
    return true;
}

Image* Image::get_from_file(const std::string& file_name)
{
    Factory<Image>& images = get_factory<Image>();
    if (Image* existing = images.get(file_name))
        return existing;
    Image* image = images.create("image", file_name);
    if (image)
        image->load_from_file(file_name);
    return image;
}

void Image::create(unsigned int new_width, unsigned int new_height, int new_format, int new_unsigned_byte)
{
    if (create_unfilled(new_width, new_height, new_format, new_unsigned_byte)) {
        reserve_pixels(pixels, buffer_size());
        pixels.resize(buffer_size(), 0);
    }
}

bool Image::create_unfilled(unsigned int new_width, unsigned int new_height, int new_format, int new_unsigned_byte)
{
    release();
    const unsigned new_channels = format_channels(new_format);
    if (new_channels == 0) {
        logger.warning << "Image format " << new_format << " is not supported in Image::create()" << std::endl;
        return false;
    }
    const unsigned component_bytes = new_unsigned_byte ? 1 : 4;
    const std::uint64_t bytes = std::uint64_t(new_width) * new_height * new_channels * component_bytes;
    if (bytes > max_buffer_bytes) {
        logger.warning << "Image of " << new_width << " x " << new_height
                       << " pixels is too large in Image::create()" << std::endl;
        return false;
    }
    width = new_width;
    height = new_height;
    width_mask = int(new_width) - 1;
    height_mask = int(new_height) - 1;
    format = new_format;
    unsigned_byte = new_unsigned_byte ? 1 : 0;
    channels = std::uint8_t(new_channels);
    bits_per_pixel = int(new_channels * component_bytes * 8);
    alpha_bits = new_format == FORMAT_RGBA ? 8 : 0;
    return true;
}

void Image::create_default()
{
    create(64, 64, FORMAT_RGB, 1);
}

void Image::make_grid()
{
    create_default();
    fill_grid();
}

void Image::release()
{
    std::vector<unsigned char>().swap(pixels);
    channels = 0;
    bits_per_pixel = 0;
    alpha_bits = 0;
    height = 0;
    width = 0;
    height_mask = -1;
    width_mask = -1;
    format = FORMAT_NONE;
    unsigned_byte = 1;
}

void Image::clear()
{
    std::fill(pixels.begin(), pixels.end(), 0);
}

std::size_t Image::buffer_size() const
{
    return std::size_t(width) * height * std::size_t(bits_per_pixel / 8);
}

float Image::get_float(std::size_t index) const
{
    // memcpy rather than a cast: the buffer holds bytes, not float objects.
    float value;
    std::memcpy(&value, &pixels[index * sizeof value], sizeof value);
    return value;
}

void Image::set_float(std::size_t index, float value)
{
    std::memcpy(&pixels[index * sizeof value], &value, sizeof value);
}

void Image::fill(const Vector3f& color)
{
    const std::size_t count = std::size_t(width) * height;
    for (std::size_t i = 0; i < count; ++i)
        write_color(*this, i, color);
}

void Image::fill_grid()
{
    fill(COLOR_ORANGE);
    if (width == 0 || height == 0)
        return;
    for (std::size_t x = 0; x < width; ++x)
        write_color(*this, x, COLOR_WHITE);
    for (std::size_t y = 0; y < height; ++y)
        write_color(*this, y * width, COLOR_WHITE);
}

void Image::flip_vertical()
{
    if (height < 2)
        return;
    const std::size_t row = std::size_t(width) * std::size_t(bits_per_pixel / 8);
    if (pixels.size() < row * height)
        return;
    for (std::size_t i = 0; i < height / 2; ++i) {
        auto top = pixels.begin() + std::ptrdiff_t(i * row);
        auto bottom = pixels.begin() + std::ptrdiff_t((height - 1 - i) * row);
        std::swap_ranges(top, top + std::ptrdiff_t(row), bottom);
    }
}

void Image::apply_exposure(float k)
{
    const std::size_t written = std::min<std::size_t>(channels, 3);
    const std::size_t count = std::size_t(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = i * channels;
        for (std::size_t c = 0; c < written; ++c) {
            if (unsigned_byte) {
                // 0.00392, not 1/255: a full byte maps to just under 1.
                float value = float(pixels[first + c]) * 0.00392f;
                pixels[first + c] = to_byte(1.0f - std::exp(-value * k));
            } else {
                set_float(first + c, 1.0f - std::exp(-get_float(first + c) * k));
            }
        }
    }
}

void Image::set_unsigned_byte(int flag)
{
    if (flag != 0 || !unsigned_byte)
        return;
    const std::size_t count = pixels.size();
    if (count * 4 > max_buffer_bytes) {
        logger.warning << "Image of " << width << " x " << height
                       << " pixels is too large for float components in Image::set_unsigned_byte()" << std::endl;
        return;
    }
    std::vector<unsigned char> bytes;
    bytes.swap(pixels);
    pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i)
        set_float(i, float(bytes[i]) * (1.0f / 255.0f));
    unsigned_byte = 0;
    bits_per_pixel = int(channels) * 32;
}
