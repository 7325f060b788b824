// What portal culling saves in a frame of the program, against the plain
// render of the same grid of rooms, camera pose and window, and how close
// its walk comes to the rooms the camera really sees.
//
//   vorlane_portal_frame_bench [--rooms=5,10,20,40] [--program_rooms=20,40]
//                              [Google Benchmark flags]
//
// Every grid is loaded into this one process, so the frames of every size,
// pose and render take turns (run with --benchmark_enable_random_interleaving).
// The window size and the renderer settings are read from the portal
// demonstration's configuration (bin/scene.txt); the shader of the light
// passes is its bump shader.
//
// Benchmarks, N the grid's side in rooms and P a camera pose:
//   portal_frame/N/P, plain_frame/N/P  one frame of this process's kernel
//       (update and render, presented). Counters: what one frame drew
//       (areas, surfaces, draw calls, triangles, each batch counting its
//       draws) and the areas the camera really sees from P.
//   portal_walk/N/P  find_area and the portal tests and projections of the
//       last portal frame, without drawing.
//   program_frame/N/P/R  the program itself (bin/vorlane) started on the
//       same grid and pose with the render R, the start-up probe preloaded:
//       its mean frame, and the CPU time and minor page faults of its own
//       thread per frame. The program thread's CPU time is taken from here
//       and not from this process, whose heap also holds every grid and the
//       library's bookkeeping: whether the C library gives the driver's
//       memory of a frame back to the system, to be faulted in again by the
//       next, depends on the allocations that came before, so only the
//       program's own run shows what the program pays.

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/bench_support.h"
#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/kernel.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/scene_portal.h"
#include "render/opengl/batch_opengl.h"
#include "render/opengl/renderer_opengl.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/primitive.h"

extern char** environ;

namespace {

// While set, every draw of a batch appends the batch here.
std::vector<const Batch*>* recorded_draws = nullptr;

class Counting_batch : public Batch_opengl {
public:
    void draw() override
    {
        if (recorded_draws)
            recorded_draws->push_back(this);
        Batch_opengl::draw();
    }
    void draw_positions() override
    {
        if (recorded_draws)
            recorded_draws->push_back(this);
        Batch_opengl::draw_positions();
    }
};

// The OpenGL renderer, whose batches count their draws.
class Counting_renderer : public Renderer_opengl {
public:
    Counting_renderer() { get_factory<Batch>().creators["batch"] = &create_instance<Batch, Counting_batch>; }
};

Class_registration<Renderer, Counting_renderer> register_counting_renderer("bench_opengl");

// What the demonstration's configuration sets for the window and the
// renderer.
struct Demo_settings {
    int window_width = 800;
    int window_height = 600;
    bool has_anisotropy = false;
    int anisotropy = 1;
};

bool read_demo_settings(const std::string& file_name, Demo_settings& settings)
{
    File_input_text config;
    File_input_text* base = config.open_file(file_name) ? config.get_block("base") : nullptr;
    File_input_text* renderer = base ? config.get_block("renderer") : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "cannot read the base and renderer sections of %s\n", file_name.c_str());
        return false;
    }
    base->get_int("window_width", settings.window_width);
    base->get_int("window_height", settings.window_height);
    settings.has_anisotropy = renderer->get_int("default_anisotropy", settings.anisotropy);
    return true;
}

Demo_settings demo;

struct Pose {
    std::string name;
    Vector3f eye;
    Vector3f target;
};

// Three views of a grid of n x n rooms (8 x 8 units each, doorways in the
// middle of the walls), eyes at 1.7 units:
// - across_rows: the grid's player start, the middle of the first room,
//   looking along +y through the doorways of the first column, across
//   every row;
// - doorway: a step into the middle room through its west doorway, looking
//   diagonally into it: the doorway behind crosses the near plane, and the
//   diagonal runs on through a doorway of every room it enters;
// - corner: the south-west corner of the middle room, looking diagonally
//   at its north and east doorways.
std::vector<Pose> poses_of(int n)
{
    const float room = 8, eye = 1.7f, middle = room * float(n / 2);
    return {
        {"across_rows", {4, 4, eye}, {4, 5, eye}},
        {"doorway", {middle + 0.1f, middle + 4, eye}, {middle + 1.1f, middle + 5, eye}},
        {"corner", {middle + 0.5f, middle + 0.5f, eye}, {middle + 1.5f, middle + 1.5f, eye}},
    };
}

std::string text_of(const Vector3f& v)
{
    std::ostringstream text;
    text << std::setprecision(9) << v.x << ' ' << v.y << ' ' << v.z;
    return text.str();
}

// The configuration of one grid and pose, for the program (renderer
// "opengl") or for this process (the counting renderer). Paths are
// relative to a directory beside data/ and grids/.
std::string configuration(const std::string& grid, const std::string& renderer, bool use_portals, const Pose& pose)
{
    return "base create sdl {\n"
           "    window_width " + std::to_string(demo.window_width) + "\n"
           "    window_height " + std::to_string(demo.window_height) + "\n"
           "    window_fullscreen false\n"
           "    window_caption vorlane_bench\n"
           "}\n"
           "renderer create " + renderer + " {\n" +
           (demo.has_anisotropy ? "    default_anisotropy " + std::to_string(demo.anisotropy) + "\n" : "") +
           "}\n"
           "scene create scene_portal {\n"
           "    log_level 2\n"
           "    camera create camera bench {\n"
           "        controller create controller\n"
           "        position " + text_of(pose.eye) + "\n"
           "        view " + text_of(pose.target) + "\n"
           "        up 0 0 1\n"
           "        use_camera true\n"
           "    }\n"
           "    shader create shader bump {\n"
           "        file_glsl ../data/shaders/portal_bump.glsl\n"
           "        material_constant MATERIAL_TEXTURE diffuse_map 0\n"
           "        material_constant MATERIAL_TEXTURE local_map 1\n"
           "        material_constant MATERIAL_TEXTURE specular_map 2\n"
           "        light_constant LIGHT_POS light_position\n"
           "        light_constant LIGHT_COLOR light_color\n"
           "        light_constant LIGHT_INV_RADIUS light_inv_radius\n"
           "        global_constant CAMERA_POS camera_position\n"
           "        shader_constant FLOAT shininess 24\n"
           "    }\n"
           "    file_mtr " + grid + "/grid.mtr\n"
           "    file_proc " + grid + "/grid.proc\n"
           "    file_map " + grid + "/grid.map\n"
           "    use_portals " + (use_portals ? "true" : "false") + "\n"
           "}\n";
}

// Takes the player start out of the grid's entity map, which would turn
// the camera to its own direction after the configuration placed it.
bool remove_player_start(const std::string& file_name)
{
    std::ifstream in(file_name);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    const std::size_t found = text.find("\"classname\" \"info_player_start\"");
    const std::size_t open = found == std::string::npos ? found : text.rfind('{', found);
    const std::size_t close = found == std::string::npos ? found : text.find('}', found);
    if (open == std::string::npos || close == std::string::npos) {
        std::fprintf(stderr, "no player start in %s\n", file_name.c_str());
        return false;
    }
    text.erase(open, close + 1 - open);
    std::ofstream out(file_name);
    out << text;
    return bool(out);
}

// What one frame drew.
struct Draw_counts {
    double areas = 0;
    double surfaces = 0;
    double draw_calls = 0;
    double triangles = 0;
    std::set<int> drawn_areas;
};

struct View {
    Pose pose;
    Draw_counts portal;
    Draw_counts plain;
    std::set<int> visible_areas;
};

struct Grid {
    int rooms = 0;
    Scene_portal* scene = nullptr;
    // Holds the scene while another grid's is the kernel's.
    std::unique_ptr<Scene> parked;
    std::map<const Batch*, int> area_of_batch;
    std::size_t surface_count = 0;
    std::vector<View> views;
};

struct World {
    Kernel kernel;
    // Destroyed before the kernel, which releases the registries their
    // areas refer to.
    std::vector<std::unique_ptr<Grid>> grids;
    Camera* camera = nullptr;
};

World* world = nullptr;

void show(Grid& grid)
{
    Kernel& kernel = world->kernel;
    if (kernel.scene.get() == grid.scene)
        return;
    for (auto& other : world->grids)
        if (other->scene == kernel.scene.get())
            other->parked = std::move(kernel.scene);
    kernel.scene = std::move(grid.parked);
}

void place_camera(const Pose& pose)
{
    world->camera->controller->set_position(pose.eye);
    // (The plain controller takes only the orientation from look_at.)
    world->camera->controller->look_at(pose.eye, pose.target, {0, 0, 1});
}

void frame()
{
    world->kernel.update();
    world->kernel.render();
}

double triangles_of(const Batch& batch)
{
    const int n = batch.num_indices;
    switch (batch.primitive_type) {
    case 0:
        return n / 3;
    case 1:
        return n / 4 * 2;
    case 2:
        return n >= 3 ? n - 2 : 0;
    default:
        return 0;
    }
}

Draw_counts count_frame(const Grid& grid)
{
    std::vector<const Batch*> draws;
    recorded_draws = &draws;
    frame();
    recorded_draws = nullptr;
    Draw_counts counts;
    std::set<const Batch*> surfaces(draws.begin(), draws.end());
    for (const Batch* batch : surfaces) {
        auto found = grid.area_of_batch.find(batch);
        counts.drawn_areas.insert(found == grid.area_of_batch.end() ? -1 : found->second);
    }
    counts.areas = double(counts.drawn_areas.size());
    counts.surfaces = double(surfaces.size());
    counts.draw_calls = double(draws.size());
    for (const Batch* batch : draws)
        counts.triangles += triangles_of(*batch);
    return counts;
}

// The areas of which some pixel shows from the current camera: every
// surface of the map drawn with the depth test (and the renderer's back-face
// culling, so that the back of a neighbour's wall does not tie with the
// front of this room's) in a flat colour that numbers its area, read back
// from the back buffer before any swap.
std::set<int> visible_areas(const Grid& grid)
{
    Renderer& renderer = *Renderer::instance;
    const int width = demo.window_width, height = demo.window_height;
    renderer.set_camera(world->camera);
    renderer.set_clip_rect(0, 0, width, height);
    renderer.clear(Renderer::COLOR_BUFFER | Renderer::DEPTH_BUFFER);
    renderer.reset_state();
    renderer.set_cull_face(Renderer::CULL_BACK);
    glDisable(GL_DITHER);
    for (const auto& area : grid.scene->areas) {
        const int id = area->index + 1;
        renderer.set_color(Vector3f(float(id & 255) / 255, float((id >> 8) & 255) / 255,
                                    float((id >> 16) & 255) / 255));
        for (const Primitive* surface : area->surfaces)
            if (surface->batch)
                surface->batch->draw_positions();
    }
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glEnable(GL_DITHER);
    // 0 is the cleared background.
    const int last_id = int(grid.scene->areas.size());
    std::set<int> areas;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        const int id = pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16;
        if (id > 0 && id <= last_id)
            areas.insert(id - 1);
    }
    return areas;
}

bool load_grid(Grid& grid, bool first)
{
    const std::string dir = bench::write_grid_elsewhere(grid.rooms, 1);
    if (dir.empty()) {
        std::fprintf(stderr, "cannot write the grid %d x %d\n", grid.rooms, grid.rooms);
        return false;
    }
    if (!remove_player_start(dir + "/grid.map"))
        return false;
    if (first) {
        const std::string config = "grid_" + std::to_string(grid.rooms) + ".txt";
        std::ofstream(config) << configuration(dir, "bench_opengl", true, poses_of(grid.rooms).front());
        if (!world->kernel.init(config)) {
            std::fprintf(stderr, "the kernel did not start from %s (see its log.txt)\n", config.c_str());
            return false;
        }
        world->kernel.start();
        grid.scene = dynamic_cast<Scene_portal*>(world->kernel.scene.get());
        world->camera = Renderer::instance->camera;
        if (!grid.scene || !world->camera || !world->camera->controller) {
            std::fprintf(stderr, "no portal scene or camera\n");
            return false;
        }
    } else {
        // The shader, the camera and the materials (the same script for
        // every grid) are registered already: only the map and its lights.
        auto scene = std::make_unique<Scene_portal>();
        grid.scene = scene.get();
        scene->load_proc(dir + "/grid.proc");
        scene->load_map(dir + "/grid.map");
        scene->start();
        grid.parked = std::move(scene);
    }
    if (grid.scene->areas.size() != std::size_t(grid.rooms) * std::size_t(grid.rooms)) {
        std::fprintf(stderr, "the grid %d x %d has %zu areas\n", grid.rooms, grid.rooms, grid.scene->areas.size());
        return false;
    }
    for (const auto& area : grid.scene->areas)
        for (const Primitive* surface : area->surfaces) {
            grid.area_of_batch[surface->batch] = area->index;
            ++grid.surface_count;
        }
    return true;
}

// One view of a grid: what both renders draw (after a frame of each, which
// uploads what they draw) and the areas it sees.
bool measure_view(Grid& grid, View& view)
{
    show(grid);
    place_camera(view.pose);
    const int camera_area = -1 - grid.scene->find_area(view.pose.eye);
    if (camera_area < 0) {
        std::fprintf(stderr, "pose %s is outside the grid %d x %d\n", view.pose.name.c_str(), grid.rooms, grid.rooms);
        return false;
    }
    for (bool portals : {true, false}) {
        grid.scene->use_portals = portals;
        frame();
        (portals ? view.portal : view.plain) = count_frame(grid);
    }
    world->kernel.update();
    view.visible_areas = visible_areas(grid);
    // The camera stands in a room with a floor: a pass that does not show
    // that room read back nothing it drew.
    if (!view.visible_areas.count(camera_area)) {
        std::fprintf(stderr, "the flat-colour pass of the grid %d x %d, pose %s, does not show the camera's room\n",
                     grid.rooms, grid.rooms, view.pose.name.c_str());
        return false;
    }
    return true;
}

bool make_world(const std::vector<int>& sizes)
{
    static World made;
    world = &made;
    for (int rooms : sizes) {
        made.grids.push_back(std::make_unique<Grid>());
        Grid& grid = *made.grids.back();
        grid.rooms = rooms;
        if (!load_grid(grid, made.grids.size() == 1))
            return false;
        for (const Pose& pose : poses_of(rooms))
            grid.views.push_back({pose, {}, {}, {}});
    }
    for (auto& grid : made.grids)
        for (View& view : grid->views)
            if (!measure_view(*grid, view))
                return false;
    return true;
}

void set_view_counters(benchmark::State& state, const Grid& grid, const View& view, const Draw_counts& counts)
{
    state.counters["areas"] = double(grid.scene->areas.size());
    state.counters["surfaces"] = double(grid.surface_count);
    state.counters["areas_drawn"] = counts.areas;
    state.counters["surfaces_drawn"] = counts.surfaces;
    state.counters["draw_calls"] = counts.draw_calls;
    state.counters["triangles"] = counts.triangles;
    state.counters["areas_visible"] = double(view.visible_areas.size());
    int missed = 0;
    for (int area : view.visible_areas)
        missed += counts.drawn_areas.count(area) ? 0 : 1;
    state.counters["visible_areas_not_drawn"] = missed;
}

// Minor page faults of this thread so far.
long minor_faults()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The library's CPU time is this thread's, which runs the frames.
void bm_frame(benchmark::State& state, Grid* grid, std::size_t view_index, bool portals)
{
    const View& view = grid->views[view_index];
    show(*grid);
    place_camera(view.pose);
    grid->scene->use_portals = portals;
    frame();
    const long faults_before = minor_faults();
    for (auto _ : state)
        frame();
    state.counters["faults"] =
        benchmark::Counter(double(minor_faults() - faults_before), benchmark::Counter::kAvgIterations);
    set_view_counters(state, *grid, view, portals ? view.portal : view.plain);
}

// find_area, then the frustum test and the projection of every portal the
// last portal frame computed: the walk's own arithmetic, without drawing.
void bm_walk(benchmark::State& state, Grid* grid, std::size_t view_index)
{
    const View& view = grid->views[view_index];
    show(*grid);
    place_camera(view.pose);
    grid->scene->use_portals = true;
    frame();
    const int last_frame = Renderer::instance->frame_count - 1;
    std::vector<Portal*> walked;
    for (const auto& portal : grid->scene->portals)
        if (portal->frame_stamp == last_frame)
            walked.push_back(portal.get());
    const Camera& camera = *world->camera;
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid->scene->find_area(view.pose.eye));
        for (Portal* portal : walked) {
            if (portal->test_frustum(camera) != Portal::HIDDEN)
                portal->project();
        }
        benchmark::ClobberMemory();
    }
    state.counters["portals_tested"] = double(walked.size());
}

// The program's runs: bin/vorlane in <work>/program, which it does not
// leave (it is started by a name without a separator), beside the
// benchmark's data/ and grids/.
std::string program_directory;
const int program_warm_frames = 8;
const int program_measured_frames = 30;

struct Program_run {
    bool ok = false;
    double frame_seconds = 0;
    double thread_cpu_seconds = 0;
    double faults = 0;
};

// Starts the program on the configuration with the probe, which records
// each swap and ends the program after the last frame measured, and
// averages the frames after the warm-up ones. The environment is made
// before the fork: the child only changes directory and starts the
// program.
Program_run run_program(const std::string& config)
{
    const std::string frames_file = program_directory + "/frames.txt";
    std::remove(frames_file.c_str());
    // Swap 1 presents the cleared window before the scene loads.
    const int swaps = 1 + program_warm_frames + program_measured_frames;
    std::vector<std::string> settings = {"LD_PRELOAD=" VORLANE_PROBE_LIBRARY, "VORLANE_PROBE_FRAMES=" + frames_file,
                                         "VORLANE_PROBE_SWAPS=" + std::to_string(swaps)};
    if (!std::getenv("SDL_VIDEODRIVER"))
        settings.push_back("SDL_VIDEODRIVER=x11");
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "LD_PRELOAD" && name != "VORLANE_PROBE_FRAMES" && name != "VORLANE_PROBE_SWAPS" &&
            name != "VORLANE_PROBE_REPORT")
            environment.push_back(*e);
    }
    for (std::string& setting : settings)
        environment.push_back(&setting[0]);
    environment.push_back(nullptr);
    const std::string program = std::string(VORLANE_BIN_DIR) + "/vorlane";
    char name[] = "vorlane";
    std::string config_argument = config;
    char* arguments[] = {name, &config_argument[0], nullptr};

    Program_run run;
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        if (chdir(program_directory.c_str()) == 0)
            execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    // A program that never presents its frames is ended after two minutes.
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 12000) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            std::fprintf(stderr, "the program did not finish its frames; killed\n");
            return run;
        }
        usleep(10000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    struct Swap {
        double seconds, cpu_seconds;
        long faults;
    };
    std::vector<Swap> at;
    std::ifstream in(frames_file);
    Swap swap{};
    while (in >> swap.seconds >> swap.cpu_seconds >> swap.faults)
        at.push_back(swap);
    if (at.size() != std::size_t(swaps))
        return run;
    const Swap& from = at[std::size_t(program_warm_frames)];
    const Swap& to = at.back();
    run.frame_seconds = (to.seconds - from.seconds) / program_measured_frames;
    run.thread_cpu_seconds = (to.cpu_seconds - from.cpu_seconds) / program_measured_frames;
    run.faults = double(to.faults - from.faults) / program_measured_frames;
    run.ok = true;
    return run;
}

// One launch per iteration, timed by the program's own mean frame.
void bm_program(benchmark::State& state, const std::string& config)
{
    Program_run run;
    for (auto _ : state) {
        run = run_program(config);
        if (!run.ok) {
            state.SkipWithError(("the program did not draw its frames from " + config + " (see " +
                                 program_directory + "/log.txt)").c_str());
            return;
        }
        state.SetIterationTime(run.frame_seconds);
    }
    state.counters["thread_cpu_ms"] = run.thread_cpu_seconds * 1e3;
    state.counters["faults"] = run.faults;
}

bool make_program_directory()
{
    char* here = getcwd(nullptr, 0);
    if (!here)
        return false;
    program_directory = std::string(here) + "/../program";
    std::free(here);
    if (mkdir(program_directory.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot make %s: %s\n", program_directory.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<int> sizes = bench::int_list(bench::option(argc, argv, "rooms", "5,10,20,40"));
    const std::vector<int> program_sizes = bench::int_list(bench::option(argc, argv, "program_rooms", "20,40"));
    for (int n : sizes)
        if (n < 2 || n > 100) {
            std::fprintf(stderr, "--rooms takes sides of 2 to 100 rooms\n");
            return 1;
        }
    for (int n : program_sizes)
        if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) {
            std::fprintf(stderr, "--program_rooms takes sides that --rooms measures\n");
            return 1;
        }
    if (sizes.empty() || !read_demo_settings(std::string(VORLANE_BIN_DIR) + "/scene.txt", demo))
        return 1;
    if (!bench::enter_work_directory("portal_frame") || !make_program_directory() || !make_world(sizes))
        return 1;

    for (auto& grid : world->grids) {
        const std::string n = std::to_string(grid->rooms);
        const bool launched = std::find(program_sizes.begin(), program_sizes.end(), grid->rooms) != program_sizes.end();
        for (std::size_t v = 0; v < grid->views.size(); ++v) {
            const Pose& pose = grid->views[v].pose;
            const std::string suffix = n + "/" + pose.name;
            // Timed by the clock: the frame's CPU time on this thread is a
            // small part of it, and would make the library run thousands.
            benchmark::RegisterBenchmark(("portal_frame/" + suffix).c_str(), bm_frame, grid.get(), v, true)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("plain_frame/" + suffix).c_str(), bm_frame, grid.get(), v, false)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("portal_walk/" + suffix).c_str(), bm_walk, grid.get(), v)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(20000);
            if (!launched)
                continue;
            for (bool portals : {true, false}) {
                const std::string render = portals ? "portal" : "plain";
                const std::string config = "program_" + n + "_" + pose.name + "_" + render + ".txt";
                std::ofstream(program_directory + "/" + config)
                    << configuration("../grids/" + n + "_1", "opengl", portals, pose);
                benchmark::RegisterBenchmark(("program_frame/" + suffix + "/" + render).c_str(), bm_program, config)
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
