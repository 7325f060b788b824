#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Bounds-checked little-endian reads over a byte range, shared by the binary
// file readers. A read past the end fails, leaves `ok` false and reads as
// zeros; every later read fails too, so a reader can test `ok` once after a
// run of reads. Nothing is ever read outside the range.
struct Byte_reader {
    const unsigned char* p;
    std::size_t left;
    bool ok = true;

    Byte_reader(const unsigned char* data, std::size_t size) : p(data), left(data ? size : 0) {}

    void fail()
    {
        ok = false;
        left = 0;
    }
    std::uint32_t u8()
    {
        if (left < 1) {
            fail();
            return 0;
        }
        std::uint32_t v = p[0];
        p += 1;
        left -= 1;
        return v;
    }
    std::uint32_t u16()
    {
        if (left < 2) {
            fail();
            return 0;
        }
        std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        p += 2;
        left -= 2;
        return v;
    }
    std::uint32_t u32()
    {
        if (left < 4) {
            fail();
            return 0;
        }
        std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                          std::uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return v;
    }
    float f32()
    {
        std::uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // All `count` bytes, or a failure with `destination` zeroed.
    void read_bytes(unsigned char* destination, std::size_t count)
    {
        if (left < count) {
            fail();
            std::memset(destination, 0, count);
            return;
        }
        std::memcpy(destination, p, count);
        p += count;
        left -= count;
    }
    // Skips are not failures: a header field past the end of a short file
    // reads as zero and the data reads that follow fail.
    void skip(std::size_t count)
    {
        count = std::min(count, left);
        p += count;
        left -= count;
    }
    // One line up to a line feed, which is consumed and not stored. A line
    // longer than 255 characters, or no line at all at the end of the data,
    // fails.
    bool line(std::string& text)
    {
        if (!ok || left == 0) {
            fail();
            return false;
        }
        const void* end = std::memchr(p, '\n', left);
        std::size_t length = end ? std::size_t(static_cast<const unsigned char*>(end) - p) : left;
        if (length > 255) {
            fail();
            return false;
        }
        text.assign(reinterpret_cast<const char*>(p), length);
        skip(end ? length + 1 : length);
        return true;
    }
};
