// Loading a generated compiled portal map against bare passes over the same
// bytes that only split them into tokens and convert every number: with the
// C library's strtod_l, and with the map reader's own conversion.
//
//   vorlane_map_load_bench [--rooms=45] [--density=5] [Google Benchmark flags]
//   vorlane_map_load_bench --peak_memory [--rooms=45] [--density=5]
//
// The second form loads the map once in a fresh process and prints the
// file size, the resident memory before the load and the peak after it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "bench/bench_support.h"
#include "core/factory.h"
#include "core/file_bytes.h"
#include "core/text_number.h"
#include "portal/portal_map.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

std::string grid_dir;

// Everything a load registers goes again, so each load starts alike.
void destroy_registered()
{
    get_factory<Primitive>().destroy_objects();
    get_factory<Batch>().destroy_objects();
    get_factory<Material>().destroy_objects();
    get_factory<Texture>().destroy_objects();
    get_factory<Image>().destroy_objects();
}

// One load as the portal scene makes it: the material scripts (not timed),
// then the compiled map. Returns the seconds of the map's load.
double load_once(std::size_t& surfaces)
{
    double seconds = 0;
    {
        Scene_portal scene;
        scene.load_mtr(grid_dir + "/grid.mtr");
        const auto start = std::chrono::steady_clock::now();
        scene.load_proc(grid_dir + "/grid.proc");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        surfaces = scene.primitives.size();
    }
    destroy_registered();
    return seconds;
}

void bm_load(benchmark::State& state)
{
    std::size_t surfaces = 0;
    for (auto _ : state)
        state.SetIterationTime(load_once(surfaces));
    const long long bytes = bench::file_size(grid_dir + "/grid.proc");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    state.counters["surfaces"] = double(surfaces);
    state.counters["file_mb"] = double(bytes) / 1e6;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the file as the loader does, then visits every whitespace-separated
// token and converts each one that begins like a number with `convert`,
// which reads from the token's first character to the blank after it.
template <class Convert>
void bare_pass(benchmark::State& state, Convert convert)
{
    const std::string path = grid_dir + "/grid.proc";
    std::size_t numbers = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string bytes;
        if (!read_file_bytes(path, bytes, max_portal_map_bytes)) {
            state.SkipWithError("the map cannot be read");
            return;
        }
        double sum = 0;
        numbers = 0;
        const char* p = bytes.c_str();
        const char* end = p + bytes.size();
        while (p < end) {
            while (p < end && is_space(*p))
                ++p;
            const char* token = p;
            while (p < end && !is_space(*p))
                ++p;
            if (token == p)
                break;
            const char c = *token;
            if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
                sum += convert(token);
                ++numbers;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bench::file_size(path));
    state.counters["numbers"] = double(numbers);
}

// With the C library's conversion in the "C" locale.
void bm_bare_pass(benchmark::State& state)
{
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    bare_pass(state, [c_locale](const char* token) { return strtod_l(token, nullptr, c_locale); });
    freelocale(c_locale);
}

// With the map reader's own conversion of its floats, here for every
// number token, counts and indices too: the floor of what the reader does
// with the same tokens.
void bm_bare_pass_text_number(benchmark::State& state)
{
    bare_pass(state, [](const char* token) { return double(text_to_float(token)); });
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rooms = std::atoi(bench::option(argc, argv, "rooms", "45").c_str());
    const int density = std::atoi(bench::option(argc, argv, "density", "5").c_str());
    const bool peak_memory = bench::flag(argc, argv, "peak_memory");
    if (!bench::enter_work_directory("map_load"))
        return 1;
    grid_dir = peak_memory ? bench::write_grid_elsewhere(rooms, density) : bench::write_grid(rooms, density);
    if (grid_dir.empty())
        return 1;
    // The map's load logs every surface it makes, as the program's default
    // threshold has it.
    if (peak_memory) {
        const long long before = bench::resident_bytes();
        std::size_t surfaces = 0;
        const double seconds = load_once(surfaces);
        std::printf("{\"file_bytes\": %lld, \"resident_before\": %lld, \"peak_resident\": %lld, "
                    "\"surfaces\": %zu, \"seconds\": %.4f}\n",
                    bench::file_size(grid_dir + "/grid.proc"), before, bench::peak_resident_bytes(), surfaces,
                    seconds);
        return 0;
    }
    const std::string suffix = "/" + std::to_string(rooms) + "x" + std::to_string(density);
    benchmark::RegisterBenchmark(("map_load" + suffix).c_str(), bm_load)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("map_bare_pass" + suffix).c_str(), bm_bare_pass)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("map_bare_pass_text_number" + suffix).c_str(), bm_bare_pass_text_number)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
