// The TGA reader against the reference decoder of libstb on the same
// bytes, and against a bare allocation and copy of the pixel bytes:
// 24-bit and 32-bit uncompressed and 24-bit run-length files of each side
// given, square.
//
//   vorlane_image_decode_bench [--sides=256,1024,4096] [Google Benchmark flags]
//
// 256 is the side of the demonstration's textures; the reader marks buffers
// of 4 MiB or more for huge pages (1024 x 1024 32-bit pixels and every
// file of side 4096).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "bench/bench_support.h"
#include "render/image.h"

namespace {

struct Tga_file {
    const char* name;
    int image_type;  // 2 uncompressed, 10 run-length
    int depth;
    std::string bytes;
    std::size_t pixel_bytes;
    int side;
};

// Low byte first, as TGA stores its numbers: 4096 is 0x1000 and becomes 0x00, 0x10.
void put16(std::string& out, unsigned value)
{
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

// The fields add up to 18 bytes: three single bytes, five of colour map description, four 16-bit
// numbers and two single bytes. bm_allocate_copy skips the same 18, so the two must change
// together.
std::string tga_header(int image_type, int side, int depth)
{
    std::string out;
    out += char(0);           // no identification field
    out += char(0);           // no colour map
    out += char(image_type);
    out.append(5, char(0));   // colour map description
    put16(out, 0);            // origin
    put16(out, 0);
    put16(out, unsigned(side));
    put16(out, unsigned(side));
    out += char(depth);
    out += char(depth == 32 ? 8 : 0);  // alpha bits, bottom-up rows
    return out;
}

// A picture with smooth gradients and sharp noise, so neither decoder meets
// only one kind of data.
void pixel(int x, int y, int bytes, unsigned char* out)
{
    std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    out[0] = (unsigned char)(x + (h >> 29));
    out[1] = (unsigned char)(y + (h >> 27 & 3));
    out[2] = (unsigned char)((x ^ y) >> 2);
    if (bytes == 4)
        out[3] = (unsigned char)(255 - (y >> 4));
}

std::string raw_tga(int side, int depth)
{
    const int bytes = depth / 8;
    std::string out = tga_header(2, side, depth);
    std::vector<unsigned char> row(std::size_t(side) * bytes);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            pixel(x, y, bytes, &row[std::size_t(x) * bytes]);
        // Rows follow one another without padding, so the data after the header is exactly side *
        // side * bytes long.
        out.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
    return out;
}

// Run-length packets of every length: runs of one colour (the flat parts
// of a texture) take turns with literal stretches.
std::string run_length_tga(int side)
{
    std::string out = tga_header(10, side, 24);
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // The low bit of this generator flips at every step, and each packet takes two steps.
        // Without the shift, next() % 2 would choose the same kind of packet every time. The fixed
        // seed makes the same file on every run.
        return state >> 16;
    };
    for (int y = 0; y < side; ++y) {
        int x = 0;
        while (x < side) {
            // A packet holds 1 to 128 pixels and is cut at the end of the row, so none crosses
            // into the next one.
            const int count = std::min<int>(side - x, 1 + int(next() % 128));
            unsigned char p[3];
            if (next() % 2) {
                // The top bit marks a run and the low seven hold the count less one. A run of 5 is
                // 0x84 and one colour, 4 bytes in all; a literal stretch of 5 is 0x04 and five
                // colours, 16 bytes.
                out += char(0x80 | (count - 1));
                pixel(x, y, 3, p);
                out.append(reinterpret_cast<const char*>(p), 3);
            } else {
                out += char(count - 1);
                for (int i = 0; i < count; ++i) {
                    pixel(x + i, y, 3, p);
                    out.append(reinterpret_cast<const char*>(p), 3);
                }
            }
            x += count;
        }
    }
    return out;
}

// Static storage keeps the entries alive for the pointers handed to the registered benchmarks.
std::vector<Tga_file>& files()
{
    static std::vector<Tga_file> made;
    return made;
}

const unsigned char* data_of(const Tga_file& file) { return reinterpret_cast<const unsigned char*>(file.bytes.data()); }

void bm_tga_reader(benchmark::State& state, const Tga_file* file)
{
    for (auto _ : state) {
        // A new Image for each iteration puts its construction and destruction into the time, as
        // the other two benchmarks do with their buffers.
        Image image;
        if (!image.load_from_memory(data_of(*file), file->bytes.size())) {
            state.SkipWithError("the TGA reader refused the file");
            return;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
    // Counts decoded bytes, so the rates of run-length and uncompressed files can be compared
    // directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->pixel_bytes));
}

void bm_stb_image(benchmark::State& state, const Tga_file* file)
{
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
            stbi_load_from_memory(data_of(*file), int(file->bytes.size()), &width, &height, &channels, 0),
            stbi_image_free);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->pixel_bytes));
}

// The floor: a fresh buffer of the decoded size and one copy into it.
void bm_allocate_copy(benchmark::State& state, const Tga_file* file)
{
    const unsigned char* source = data_of(*file) + 18;
    const std::size_t available = file->bytes.size() - 18;
    for (auto _ : state) {
        std::unique_ptr<unsigned char, void (*)(void*)> pixels(
            static_cast<unsigned char*>(std::malloc(file->pixel_bytes)), std::free);
        // Uncompressed files hold exactly pixel_bytes after the header. A run-length file can hold
        // fewer or more, and the smaller size keeps the copy inside both buffers.
        std::memcpy(pixels.get(), source, std::min(available, file->pixel_bytes));
        benchmark::DoNotOptimize(pixels.get());
        // Makes the compiler treat the copied bytes as read, so the memcpy has to happen.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file->pixel_bytes));
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<int> sides = bench::int_list(bench::option(argc, argv, "sides", "256,1024,4096"));
    if (sides.empty()) {
        std::fprintf(stderr, "--sides lists no side\n");
        return 1;
    }
    std::vector<Tga_file>& made = files();
    for (int side : sides) {
        if (side < 1 || side > 8192) {
            std::fprintf(stderr, "side %d outside 1..8192\n", side);
            return 1;
        }
        const std::size_t pixels = std::size_t(side) * std::size_t(side);
        made.push_back({"raw24", 2, 24, raw_tga(side, 24), pixels * 3, side});
        made.push_back({"raw32", 2, 32, raw_tga(side, 32), pixels * 4, side});
        made.push_back({"rle24", 10, 24, run_length_tga(side), pixels * 3, side});
    }
    // Registered once every file is made: the benchmarks keep pointers into
    // the list.
    for (Tga_file& file : made) {
        const std::string suffix = std::string(file.name) + "/" + std::to_string(file.side);
        benchmark::RegisterBenchmark(("tga_reader/" + suffix).c_str(), bm_tga_reader, &file)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("stb_image/" + suffix).c_str(), bm_stb_image, &file)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("allocate_copy/" + suffix).c_str(), bm_allocate_copy, &file)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
