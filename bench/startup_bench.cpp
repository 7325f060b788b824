// Start-up of the real program, from process start to its first presented
// frame, against a bare program that opens a window and presents one
// cleared frame. Each launch is one iteration; the probe preloaded into
// the launched process notes when the window opened, when the program
// first polled events (its scene is loaded and started then) and when each
// frame was presented, and ends the process after the frame that counts.
//
//   vorlane_startup_bench [--config=scene.txt] [Google Benchmark flags]
//
// Needs DISPLAY; the program runs from its build tree's bin/.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/bench_support.h"

namespace {

std::string config_name = "scene.txt";

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Starts `program` with the probe and waits for it; the probe's marks as
// seconds after the start, with "start" at 0. Empty when the run failed.
std::map<std::string, double> launch(const std::string& program, const std::string& argument, int swaps)
{
    const std::string report = "probe_report.txt";
    std::remove(report.c_str());
    const double start = now();
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        setenv("LD_PRELOAD", VORLANE_PROBE_LIBRARY, 1);
        setenv("VORLANE_PROBE_REPORT", (std::string(getcwd(nullptr, 0)) + "/" + report).c_str(), 1);
        setenv("VORLANE_PROBE_SWAPS", std::to_string(swaps).c_str(), 1);
        if (!std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "x11", 1);
        if (argument.empty())
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::map<std::string, double> marks;
    std::ifstream in(report);
    std::string name;
    double seconds = 0;
    while (in >> name >> seconds)
        marks[name] = seconds - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        marks.clear();
    return marks;
}

// Each phase ends at a mark; a phase counter holds its milliseconds.
struct Phase {
    const char* counter;
    const char* from;
    const char* to;
};

void bm_launch(benchmark::State& state, const std::string& program, const std::string& argument, int swaps,
               std::vector<Phase> phases)
{
    const std::string last = "swap_" + std::to_string(swaps);
    std::map<std::string, double> sums;
    for (auto _ : state) {
        std::map<std::string, double> marks = launch(program, argument, swaps);
        if (!marks.count(last)) {
            state.SkipWithError(("no frame was presented by " + program).c_str());
            return;
        }
        marks["start"] = 0;
        state.SetIterationTime(marks[last]);
        for (const Phase& phase : phases)
            sums[phase.counter] += (marks[phase.to] - marks[phase.from]) * 1e3;
    }
    for (const auto& sum : sums)
        state.counters[sum.first] = sum.second / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    config_name = bench::option(argc, argv, "config", "scene.txt");
    if (!bench::enter_work_directory("startup"))
        return 1;
    const std::string program = std::string(VORLANE_BIN_DIR) + "/vorlane";
    // The program presents the cleared window first (swap 1), then loads
    // its scene and presents the first frame (swap 2).
    benchmark::RegisterBenchmark(("startup/program/" + config_name).c_str(), bm_launch, program, config_name, 2,
                                 std::vector<Phase>{{"to_main_ms", "start", "loaded"},
                                                    {"window_ms", "loaded", "window"},
                                                    {"renderer_ms", "window", "swap_1"},
                                                    {"scene_ms", "swap_1", "first_poll"},
                                                    {"first_frame_ms", "first_poll", "swap_2"}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/bare_window", bm_launch, std::string(VORLANE_BARE_WINDOW), std::string(),
                                 1,
                                 std::vector<Phase>{{"to_main_ms", "start", "loaded"},
                                                    {"window_ms", "loaded", "window"},
                                                    {"first_frame_ms", "window", "swap_1"}})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
