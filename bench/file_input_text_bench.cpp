/*
 * Times the configuration text reader in two stages, parsing and then fetching typed values. Both
 * benchmarks take the number of sections as their argument and build their input from it with the
 * same generator before timing starts. The first parses the text anew in each iteration, while the
 * second parses once and walks the resulting tree again and again.
 */
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/file_input_text.h"

namespace {

// A scene-like configuration of about `sections` * 12 lines: sections with
// nested blocks, numeric settings, vectors, matrices and comments.
std::string make_config(int sections)
{
    std::string text = "/* generated configuration */\nbase create sdl {\n    window_width 800\n}\n";
    text += "scene create scene {\n    log_level 5\n";
    for (int i = 0; i < sections; ++i) {
        std::string n = std::to_string(i);
        text += "    primitive create sphere sphere_" + n + " {\n";
        // The radius cycles with a period of 17, so section 20 gets 3.25.
        text += "        radius " + std::to_string(i % 17) + ".25\n";
        text += "        position " + n + " -3.5 12.75\n";
        text += "        color 0.1 0.2 0.3 1.0 /* rgba */\n";
        text += "        transform 1 0 0 0 1 0 0 0 1\n";
        text += "        visible true\n";
        text += "        material create material {\n";
        text += "            /* a comment\n               over two lines */ shininess 32\n";
        text += "            texture use tex_" + n + "\n";
        text += "        }\n";
        text += "    }\n";
    }
    text += "}\n";
    return text;
}

void bm_parse(benchmark::State& state)
{
    const std::string text = make_config(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The stream and the root are made afresh in each iteration, so the time includes copying
        // the text into the stream and destroying the parsed tree.
        std::istringstream in(text);
        File_input_text root;
        root.parse(in);
        benchmark::DoNotOptimize(root.nodes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// With 12 lines a section and 7 around them, these are 3007 and 12007 lines; the pair shows how
// the time grows with the input.
BENCHMARK(bm_parse)->Arg(250)->Arg(1000);

// Reads every setting of every section the way the loads do: a getter per
// key, each converting its values again.
void bm_read_settings(benchmark::State& state)
{
    std::istringstream in(make_config(static_cast<int>(state.range(0))));
    File_input_text root;
    root.parse(in);
    File_input_text* scene = root.get_block("scene");
    for (auto _ : state) {
        // The walk below ends when next_node returns null, so each iteration rewinds first to
        // visit the sections again.
        scene->reset();
        while (File_input_node* node = scene->next_node()) {
            File_input_text* block = node->get_block();
            if (!block)
                continue;
            float radius = 0;
            Vector3f position;
            Vector4f color;
            Matrix3x3f transform;
            bool visible = false;
            block->get_float("radius", radius);
            block->get_vector3("position", position);
            block->get_vector4("color", color);
            block->get_matrix3("transform", transform);
            block->get_bool("visible", visible);
            // The values go nowhere else, so without these calls the compiler could drop work
            // whose results are unused.
            benchmark::DoNotOptimize(radius);
            benchmark::DoNotOptimize(position);
            benchmark::DoNotOptimize(color);
            benchmark::DoNotOptimize(transform);
            benchmark::DoNotOptimize(visible);
        }
    }
}
BENCHMARK(bm_read_settings)->Arg(250);

}  // namespace
