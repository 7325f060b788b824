// Preloaded into a program whose start-up is measured (LD_PRELOAD): notes
// the monotonic clock when the library is loaded, when the window's video
// mode is set, at the first poll of events and after each buffer swap,
// and ends the process after the swap numbered $VORLANE_PROBE_SWAPS
// (default 2: the program presents a cleared window before it loads the
// scene, then its first frame). The times go to the file
// $VORLANE_PROBE_REPORT as "name seconds" lines.
//
// Nothing of the program is changed: the calls go on to SDL as they were.

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Mark {
    const char* name;
    double seconds;
};

Mark marks[16];
int mark_count = 0;
int swaps = 0;
bool polled = false;

struct Swap_cost {
    double seconds;
    double thread_cpu_seconds;
    long minor_faults;
};

// Swaps past the last entry are not recorded.
Swap_cost swap_costs[4096];
int swap_cost_count = 0;

double clock_seconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double now() { return clock_seconds(CLOCK_MONOTONIC); }

void note_swap_cost()
{
    if (swap_cost_count >= int(sizeof swap_costs / sizeof swap_costs[0]))
        return;
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    swap_costs[swap_cost_count++] = {now(), clock_seconds(CLOCK_THREAD_CPUTIME_ID), usage.ru_minflt};
}

void mark(const char* name)
{
    if (mark_count < 16)
        marks[mark_count++] = {name, now()};
}

template <class F>
F next_symbol(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void report_and_exit()
{
    const char* path = std::getenv("VORLANE_PROBE_REPORT");
    if (std::FILE* file = path ? std::fopen(path, "w") : nullptr) {
        for (int i = 0; i < mark_count; ++i)
            std::fprintf(file, "%s %.6f\n", marks[i].name, marks[i].seconds);
        std::fclose(file);
    }
    const char* frames_path = std::getenv("VORLANE_PROBE_FRAMES");
    if (std::FILE* file = frames_path ? std::fopen(frames_path, "w") : nullptr) {
        for (int i = 0; i < swap_cost_count; ++i)
            std::fprintf(file, "%.9f %.9f %ld\n", swap_costs[i].seconds, swap_costs[i].thread_cpu_seconds,
                         swap_costs[i].minor_faults);
        std::fclose(file);
    }
    _exit(0);
}

__attribute__((constructor)) void loaded() { mark("loaded"); }

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    static auto real = next_symbol<SDL_Surface* (*)(int, int, int, Uint32)>("SDL_SetVideoMode");
    SDL_Surface* surface = real ? real(width, height, bpp, flags) : nullptr;
    mark("window");
    return surface;
}

int SDL_PollEvent(SDL_Event* event)
{
    static auto real = next_symbol<int (*)(SDL_Event*)>("SDL_PollEvent");
    if (!polled) {
        polled = true;
        mark("first_poll");
    }
    return real ? real(event) : 0;
}

void SDL_GL_SwapBuffers(void)
{
    static auto real = next_symbol<void (*)(void)>("SDL_GL_SwapBuffers");
    if (real)
        real();
    ++swaps;
    static const bool record_costs = std::getenv("VORLANE_PROBE_FRAMES") != nullptr;
    if (record_costs)
        note_swap_cost();
    static const char* const names[] = {"swap_1", "swap_2", "swap_3", "swap_4"};
    mark(names[swaps <= 4 ? swaps - 1 : 3]);
    const char* limit = std::getenv("VORLANE_PROBE_SWAPS");
    if (swaps >= (limit ? std::atoi(limit) : 2))
        report_and_exit();
}

}  // extern "C"
