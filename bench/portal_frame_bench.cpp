// Frame time of the portal render against the plain render of the same
// grid of rooms, camera and window, and the cost of the portal walk alone.
//
//   vorlane_portal_frame_bench --rooms=N [Google Benchmark flags]
//
// One grid per process: the program's kernel is made once, from a
// configuration written beside the benchmark, and the two renders of one
// map take turns (run with --benchmark_enable_random_interleaving). Every
// batch is of a counting class, so one frame of each render after its
// timing says how many areas, surfaces and draw calls it drew; the portal
// render is also checked against an independent reach of portal chains.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/factory.h"
#include "core/kernel.h"
#include "platform/base.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/scene_portal.h"
#include "render/opengl/batch_opengl.h"
#include "render/opengl/renderer_opengl.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/primitive.h"

namespace {

int window_width = 800;
int window_height = 600;
int anisotropy = 4;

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

std::string configuration(const std::string& grid)
{
    return "base create sdl {\n"
           "    window_width " + std::to_string(window_width) + "\n"
           "    window_height " + std::to_string(window_height) + "\n"
           "    window_fullscreen false\n"
           "    window_caption vorlane_bench\n"
           "}\n"
           "renderer create bench_opengl {\n"
           "    default_anisotropy " + std::to_string(anisotropy) + "\n"
           "}\n"
           "scene create scene_portal {\n"
           "    log_level 2\n"
           "    camera create camera bench {\n"
           "        controller create controller\n"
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
           "    use_portals true\n"
           "}\n";
}

struct Rect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Rect clip(const Rect& a, const Rect& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// A window rectangle that holds every pixel of the portal polygon: its
// projected points' bounds widened by a pixel, or the whole window when a
// point lies at or behind the eye plane; empty when every point does.
Rect portal_bounds(const Camera& camera, const Portal& portal)
{
    const float* m = camera.clip_matrix.m;
    const Rect window{0, 0, window_width, window_height};
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    int behind = 0;
    for (const Vector3f& p : portal.points) {
        const double w = double(m[3]) * p.x + double(m[7]) * p.y + double(m[11]) * p.z + m[15];
        if (w <= 1e-6) {
            ++behind;
            continue;
        }
        const double x = (double(m[0]) * p.x + double(m[4]) * p.y + double(m[8]) * p.z + m[12]) / w;
        const double y = (double(m[1]) * p.x + double(m[5]) * p.y + double(m[9]) * p.z + m[13]) / w;
        const double sx = (x * 0.5 + 0.5) * window_width, sy = (y * 0.5 + 0.5) * window_height;
        x0 = std::min(x0, sx);
        x1 = std::max(x1, sx);
        y0 = std::min(y0, sy);
        y1 = std::max(y1, sy);
    }
    if (portal.points.empty() || behind == int(portal.points.size()))
        return {0, 0, 0, 0};
    if (behind > 0)
        return window;
    auto bound = [](double v) { return int(std::max(-1e6, std::min(1e6, v))); };
    return clip(window, {bound(std::floor(x0)) - 1, bound(std::floor(y0)) - 1, bound(std::ceil(x1)) + 1,
                         bound(std::ceil(y1)) + 1});
}

// The areas some chain of portals from `start` reaches, each portal seen
// through the rectangles of those before it. Each pair of an area and its
// entry portal keeps the union of the rectangles it was reached with, so
// the result holds every area a rectangle-clipped walk can draw.
std::set<int> reachable_areas(const Scene_portal& scene, const Camera& camera, int start)
{
    std::map<std::pair<int, const Portal*>, Rect> seen;
    std::vector<std::pair<int, const Portal*>> pending;
    seen[{start, nullptr}] = {0, 0, window_width, window_height};
    pending.push_back({start, nullptr});
    while (!pending.empty()) {
        const auto key = pending.back();
        pending.pop_back();
        const Rect incoming = seen[key];
        for (const Portal* portal : scene.areas[std::size_t(key.first)]->portals) {
            if (portal == key.second)
                continue;
            const int far = portal->area_a == key.first ? portal->area_b : portal->area_a;
            if (far < 0)
                continue;
            const Rect through = clip(incoming, portal_bounds(camera, *portal));
            if (through.empty())
                continue;
            auto found = seen.find({far, portal});
            if (found == seen.end()) {
                seen[{far, portal}] = through;
            } else {
                const Rect& old = found->second;
                const Rect grown{std::min(old.x0, through.x0), std::min(old.y0, through.y0),
                                 std::max(old.x1, through.x1), std::max(old.y1, through.y1)};
                if (grown.x0 == old.x0 && grown.y0 == old.y0 && grown.x1 == old.x1 && grown.y1 == old.y1)
                    continue;
                found->second = grown;
            }
            pending.push_back({far, portal});
        }
    }
    std::set<int> areas;
    for (const auto& entry : seen)
        areas.insert(entry.first.first);
    return areas;
}

struct World {
    Kernel kernel;
    Scene_portal* scene = nullptr;
    Camera* camera = nullptr;
    int camera_area = -1;
    std::map<const Batch*, int> area_of_batch;
    std::size_t surface_count = 0;
};

World* world = nullptr;
bool check_failed = false;

bool make_world(int rooms)
{
    if (!bench::enter_work_directory("portal_frame"))
        return false;
    const std::string grid = bench::write_grid(rooms, 1);
    if (grid.empty())
        return false;
    const std::string config = "grid_" + std::to_string(rooms) + ".txt";
    std::ofstream(config) << configuration(grid);
    static World made;
    if (!made.kernel.init(config)) {
        std::fprintf(stderr, "the kernel did not start from %s (see its log.txt)\n", config.c_str());
        return false;
    }
    made.kernel.start();
    made.scene = dynamic_cast<Scene_portal*>(made.kernel.scene.get());
    made.camera = Renderer::instance->camera;
    if (!made.scene || !made.camera || !made.camera->controller) {
        std::fprintf(stderr, "no portal scene or camera\n");
        return false;
    }
    // In the middle of the first room at eye height, looking along the
    // first row of rooms.
    // (The plain controller takes only the orientation from look_at.)
    made.camera->controller->set_position({4, 4, 1.7f});
    made.camera->controller->look_at({4, 4, 1.7f}, {5, 4, 1.7f}, {0, 0, 1});
    made.scene->update();
    made.camera_area = -1 - made.scene->find_area(made.camera->get_position());
    for (const auto& area : made.scene->areas)
        for (const Primitive* surface : area->surfaces) {
            made.area_of_batch[surface->batch] = area->index;
            ++made.surface_count;
        }
    if (made.camera_area != 0) {
        std::fprintf(stderr, "the camera is not in the first room\n");
        return false;
    }
    // The first frames upload every batch and texture.
    for (int i = 0; i < 2; ++i) {
        made.scene->use_portals = i == 0;
        made.kernel.update();
        made.kernel.render();
    }
    world = &made;
    return true;
}

void frame(World& w)
{
    w.kernel.update();
    w.kernel.render();
}

// One frame of each render with every draw recorded: what it drew, and
// for the portal render whether it drew an area no chain reaches.
void count_draws(benchmark::State& state, World& w, bool portals)
{
    std::vector<const Batch*> draws;
    w.scene->use_portals = portals;
    recorded_draws = &draws;
    frame(w);
    recorded_draws = nullptr;
    std::set<const Batch*> surfaces(draws.begin(), draws.end());
    std::set<int> areas;
    for (const Batch* batch : surfaces) {
        auto found = w.area_of_batch.find(batch);
        areas.insert(found == w.area_of_batch.end() ? -1 : found->second);
    }
    state.counters["areas"] = double(w.scene->areas.size());
    state.counters["surfaces"] = double(w.surface_count);
    state.counters["areas_drawn"] = double(areas.size());
    state.counters["surfaces_drawn"] = double(surfaces.size());
    state.counters["draw_calls"] = double(draws.size());
    if (!portals)
        return;
    const std::set<int> reachable = reachable_areas(*w.scene, *w.camera, w.camera_area);
    int unreached = 0;
    for (const Batch* batch : surfaces) {
        auto found = w.area_of_batch.find(batch);
        if (found == w.area_of_batch.end() || !reachable.count(found->second))
            ++unreached;
    }
    state.counters["areas_reachable"] = double(reachable.size());
    state.counters["unreached_surfaces_drawn"] = double(unreached);
    if (unreached > 0) {
        check_failed = true;
        state.SkipWithError("the portal render drew surfaces of areas no portal chain reaches");
    }
}

void bm_frame(benchmark::State& state, bool portals)
{
    World& w = *world;
    w.scene->use_portals = portals;
    frame(w);
    for (auto _ : state)
        frame(w);
    count_draws(state, w, portals);
}

// find_area, then the frustum test and the projection of every portal the
// last portal frame computed: the walk's own arithmetic, without drawing.
void bm_walk(benchmark::State& state)
{
    World& w = *world;
    w.scene->use_portals = true;
    frame(w);
    const int last_frame = Renderer::instance->frame_count - 1;
    std::vector<Portal*> walked;
    for (const auto& portal : w.scene->portals)
        if (portal->frame_stamp == last_frame)
            walked.push_back(portal.get());
    const Vector3f eye = w.camera->get_position();
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.scene->find_area(eye));
        for (Portal* portal : walked) {
            if (portal->test_frustum(*w.camera) != Portal::HIDDEN)
                portal->project();
        }
        benchmark::ClobberMemory();
    }
    state.counters["portals_tested"] = double(walked.size());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const int rooms = std::atoi(bench::option(argc, argv, "rooms", "5").c_str());
    window_width = std::atoi(bench::option(argc, argv, "width", "800").c_str());
    window_height = std::atoi(bench::option(argc, argv, "height", "600").c_str());
    anisotropy = std::atoi(bench::option(argc, argv, "anisotropy", "4").c_str());
    if (rooms < 1 || !make_world(rooms))
        return 1;
    const std::string n = std::to_string(rooms);
    benchmark::RegisterBenchmark(("portal_frame/" + n).c_str(), bm_frame, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("plain_frame/" + n).c_str(), bm_frame, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("portal_walk/" + n).c_str(), bm_walk)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return check_failed ? 1 : 0;
}
