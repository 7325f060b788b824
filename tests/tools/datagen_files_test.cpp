// The generator's files as a whole: the same bytes on every run, the list
// the build expects, the copies in the build tree, textures the image
// reader reads as meant, shaders whose sections and uniforms match the
// constants their configuration declares, and meshes the mesh loader takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "render/batch.h"
#include "render/image.h"
#include "tests/test_support.h"
#include "tools/datagen/data_set.h"
#include "tools/datagen/shaders.h"

namespace {

using Files = std::map<std::string, std::string>;

Files as_map(const std::vector<datagen::Data_file>& files)
{
    Files map;
    for (const auto& f : files)
        EXPECT_TRUE(map.emplace(f.path, f.bytes).second) << "written twice: " << f.path;
    return map;
}

const Files& demo_files()
{
    static const Files files = as_map(datagen::demo_data_files());
    return files;
}

std::vector<std::string> split(const std::string& list, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

TEST(Datagen_files, same_bytes_on_every_run)
{
    EXPECT_TRUE(as_map(datagen::demo_data_files()) == demo_files());
    const datagen::Grid_shape shape{3, 2};
    EXPECT_TRUE(as_map(datagen::grid_data_files(shape)) == as_map(datagen::grid_data_files(shape)));
}

TEST(Datagen_files, the_build_expects_them_and_its_data_directory_holds_them)
{
    std::vector<std::string> expected = split(VORLANE_DATAGEN_FILES, ',');
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> written;
    for (const auto& [path, bytes] : demo_files())
        written.push_back(path);
    EXPECT_EQ(written, expected);
    for (const auto& [path, bytes] : demo_files())
        EXPECT_TRUE(read_file(std::string(VORLANE_BUILD_DATA_DIR) + "/" + path) == bytes) << path;
}

// --- Textures ---------------------------------------------------------------

bool is_texture(const std::string& path) { return path.compare(0, 9, "textures/") == 0; }

// The pixel bytes of a TGA file end exactly where the file does: raw data
// is width × height pixels, run-length data that many pixels of packets.
bool pixel_data_fills_the_file(const std::string& file)
{
    const auto* b = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t pixels = std::size_t(b[12] | b[13] << 8) * std::size_t(b[14] | b[15] << 8);
    std::size_t at = 18 + b[0];
    if (b[2] == 2)
        return file.size() == at + pixels * 3;
    std::size_t filled = 0;
    while (filled < pixels && at < file.size()) {
        const std::size_t count = (b[at] & 0x7F) + 1u;
        at += 1 + (b[at] & 0x80 ? 3 : 3 * count);
        filled += count;
    }
    return filled == pixels && at == file.size();
}

TEST(Datagen_textures, every_texture_reads_back_in_both_codings)
{
    std::set<int> types;
    for (const auto& [path, bytes] : demo_files()) {
        if (!is_texture(path))
            continue;
        types.insert(bytes[2]);
        EXPECT_TRUE(pixel_data_fills_the_file(bytes)) << path;
        Image image;
        ASSERT_TRUE(image.load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) << path;
        EXPECT_EQ(image.format, Image::FORMAT_RGB) << path;
        EXPECT_EQ(image.alpha_bits, 0) << path;
        const unsigned side = path.find("/flat_") != std::string::npos ? 8 : 256;
        EXPECT_EQ(image.width, side) << path;
        EXPECT_EQ(image.height, side) << path;
    }
    EXPECT_EQ(types, (std::set<int>{2, 10}));
}

Image load(const std::string& path)
{
    Image image;
    const std::string& bytes = demo_files().at(path);
    EXPECT_TRUE(image.load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    return image;
}

TEST(Datagen_textures, normal_maps_hold_unit_normals_facing_out)
{
    int maps = 0;
    for (const auto& [path, bytes] : demo_files()) {
        if (!is_texture(path) || path.find("_local.tga") == std::string::npos)
            continue;
        ++maps;
        const Image image = load(path);
        double worst = 0, lowest_z = 1;
        for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3) {
            double n[3];
            for (int k = 0; k < 3; ++k)
                n[k] = image.pixels[i + k] / 127.5 - 1;
            worst = std::max(worst, std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1));
            lowest_z = std::min(lowest_z, n[2]);
        }
        EXPECT_LT(worst, 0.02) << path;
        EXPECT_GT(lowest_z, 0.2) << path;
    }
    EXPECT_EQ(maps, 8);
    const Image flat = load("textures/flat_local.tga");
    for (std::size_t i = 0; i < flat.pixels.size(); i += 3)
        EXPECT_EQ(flat.pixels[i] << 16 | flat.pixels[i + 1] << 8 | flat.pixels[i + 2], 0x8080FF);
}

// A tile's bevels tilt its normals outwards, towards the grout on each
// side: less red (−s) at its left edge, more at its right, less green (−t)
// at its bottom edge (the low texture coordinate t, image row 0 as the
// image reader returns it) and more at its top.
TEST(Datagen_textures, bevels_of_a_tile_tilt_away_from_its_middle)
{
    const Image image = load("textures/demo_tiles_local.tga");
    auto component = [&](unsigned x, unsigned y, int k) { return int(image.pixels[(y * image.width + x) * 3 + k]); };
    EXPECT_LT(component(3, 32, 0), 118);
    EXPECT_GT(component(60, 32, 0), 138);
    EXPECT_LT(component(32, 3, 1), 118);
    EXPECT_GT(component(32, 60, 1), 138);
    EXPECT_NEAR(component(32, 32, 0), 128, 6);
    EXPECT_NEAR(component(32, 32, 1), 128, 6);
}

// --- Shaders ----------------------------------------------------------------

struct Sections {
    std::string vertex, fragment;
};

// The two sections as the shader reader cuts them: from after a marker to
// the other marker when that comes later, else to the end.
Sections cut(const std::string& text)
{
    const std::string v = "[Vertex shader]", f = "[Fragment shader]";
    const std::size_t vp = text.find(v), fp = text.find(f);
    EXPECT_NE(vp, std::string::npos);
    EXPECT_NE(fp, std::string::npos);
    EXPECT_EQ(text.find(v, vp + 1), std::string::npos);
    EXPECT_EQ(text.find(f, fp + 1), std::string::npos);
    auto section = [&](std::size_t from, std::size_t other) {
        return text.substr(from, other > from ? other - from : std::string::npos);
    };
    return {section(vp + v.size(), fp), section(fp + f.size(), vp)};
}

std::set<std::string> uniforms(const std::string& source)
{
    std::set<std::string> names;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, type, name;
        if (words >> first >> type >> name && first == "uniform")
            names.insert(name.substr(0, name.find(';')));
    }
    return names;
}

// The type words each keyword takes, and how many values follow the name.
struct Keyword_word {
    const char* keyword;
    const char* type;
    int values;
};
const Keyword_word keyword_words[] = {
    {"shader_constant", "FLOAT", 1},
    {"shader_constant", "VECTOR2F", 2},
    {"shader_constant", "VECTOR3F", 3},
    {"shader_constant", "VECTOR4F", 4},
    {"material_constant", "MATERIAL_FLOAT", 1},
    {"material_constant", "MATERIAL_VECTOR3F", 1},
    {"material_constant", "MATERIAL_VECTOR4F", 1},
    {"material_constant", "MATERIAL_TEXTURE", 1},
    {"light_constant", "LIGHT_POS", 0},
    {"light_constant", "LIGHT_INV_RADIUS", 0},
    {"light_constant", "LIGHT_RADIUS", 0},
    {"light_constant", "LIGHT_COLOR", 0},
    {"global_constant", "CAMERA_POS", 0},
    {"global_constant", "TIME", 0},
};

TEST(Datagen_shaders, sections_declare_exactly_the_configured_uniforms)
{
    const auto programs = datagen::demo_shader_programs();
    ASSERT_EQ(programs.size(), 3u);
    std::set<std::string> names;
    for (const auto& program : programs) {
        names.insert(program.name);
        ASSERT_TRUE(demo_files().count(program.path)) << program.path;
        const Sections s = cut(demo_files().at(program.path));
        EXPECT_NE(s.vertex.find("void main()"), std::string::npos) << program.path;
        EXPECT_NE(s.fragment.find("void main()"), std::string::npos) << program.path;
        EXPECT_TRUE(uniforms(s.vertex).empty()) << program.path;
        std::set<std::string> declared;
        for (const auto& d : program.declarations) {
            declared.insert(d.name);
            const auto* word = std::find_if(std::begin(keyword_words), std::end(keyword_words), [&](const Keyword_word& w) {
                return std::strcmp(w.keyword, d.keyword) == 0 && std::strcmp(w.type, d.type) == 0;
            });
            ASSERT_NE(word, std::end(keyword_words)) << d.keyword << " " << d.type;
            std::istringstream values(d.values);
            std::vector<double> numbers;
            for (double v; values >> v;)
                numbers.push_back(v);
            EXPECT_EQ(int(numbers.size()), word->values) << d.name;
            if (std::strcmp(d.type, "MATERIAL_TEXTURE") == 0) {
                EXPECT_TRUE(numbers.size() == 1 && numbers[0] >= 0 && numbers[0] <= 2) << d.name;
            }
        }
        EXPECT_EQ(uniforms(s.fragment), declared) << program.path;
    }
    EXPECT_EQ(names.size(), 3u);
}

// --- Meshes -----------------------------------------------------------------

using Vec = std::array<double, 3>;

Vec minus(Vec a, Vec b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(Vec a, Vec b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(Vec a, Vec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

Vec at(const Batch& batch, std::size_t vertex, std::uint16_t offset)
{
    const float* f = &batch.vertices[vertex * batch.vertex_elements + offset];
    return {f[0], f[1], f[2]};
}

Batch load_built_mesh(const std::string& name)
{
    Batch batch;
    EXPECT_TRUE(batch.load_mesh(std::string(VORLANE_BUILD_DATA_DIR) + "/meshes/" + name)) << name;
    return batch;
}

// The sphere of the plain room: the loader takes it whole and adds the
// tangents; every vertex lies on the sphere with its unit normal pointing
// straight out, every triangle faces outwards, so none is culled from
// outside, and its lowest point touches the top of the pedestal.
TEST(Datagen_meshes, room_sphere_loads_facing_out_and_rests_on_the_pedestal)
{
    const Batch sphere = load_built_mesh("room_sphere.txt");
    ASSERT_TRUE(sphere.find_fault().empty()) << sphere.find_fault();
    EXPECT_EQ(sphere.num_vertices, 17 * 11);
    EXPECT_EQ(sphere.num_indices, 3 * 16 * (2 * 10 - 2));
    using E = Vertex_element;
    const std::vector<Vertex_element> layout{
        {E::VERTEX, 3, 0, 0},    {E::NORMAL, 3, 3, 0},     {E::TEXCOORD, 2, 6, 0},
        {E::TANGENT_S, 3, 8, 0}, {E::TANGENT_T, 3, 11, 0},
    };
    EXPECT_EQ(sphere.elements, layout);
    EXPECT_EQ(sphere.vertex_elements, 14);

    const Vec centre{2, 2, 1.8};
    const double radius = 0.8;
    double lowest = 1e9;
    for (std::size_t v = 0; v < sphere.num_vertices; ++v) {
        const Vec p = at(sphere, v, sphere.vertex_offset), n = at(sphere, v, sphere.normal_offset);
        EXPECT_NEAR(dot(n, n), 1, 1e-5) << "vertex " << v;
        const Vec out = minus(p, centre);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(out[k], radius * n[k], 1e-5) << "vertex " << v;
        const float* uv = &sphere.vertices[v * sphere.vertex_elements + sphere.texcoord_offset];
        EXPECT_TRUE(uv[0] >= 0 && uv[0] <= 2 && uv[1] >= 0 && uv[1] <= 1) << "vertex " << v;
        lowest = std::min(lowest, p[2]);
    }
    std::set<std::uint16_t> drawn;
    for (std::size_t i = 0; i + 2 < sphere.indices.size(); i += 3) {
        const Vec a = at(sphere, sphere.indices[i], 0), b = at(sphere, sphere.indices[i + 1], 0),
                  c = at(sphere, sphere.indices[i + 2], 0);
        const Vec middle{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
        EXPECT_GT(dot(cross(minus(b, a), minus(c, a)), minus(middle, centre)), 1e-6) << "triangle " << i / 3;
        drawn.insert(sphere.indices.begin() + i, sphere.indices.begin() + i + 3);
    }
    // The lighting bends the normal map along the tangents: on every vertex
    // a triangle uses they are unit length and across the normal.
    for (std::uint16_t v : drawn) {
        const Vec n = at(sphere, v, sphere.normal_offset);
        for (std::uint16_t offset : {sphere.tangent_s_offset, sphere.tangent_t_offset}) {
            const Vec t = at(sphere, v, offset);
            EXPECT_NEAR(dot(t, t), 1, 1e-4) << "vertex " << v;
            EXPECT_NEAR(dot(t, n), 0, 1e-4) << "vertex " << v;
        }
    }

    const Batch pedestal = load_built_mesh("room_pedestal.txt");
    double top = -1e9;
    for (std::size_t v = 0; v < pedestal.num_vertices; ++v)
        top = std::max(top, at(pedestal, v, pedestal.vertex_offset)[2]);
    EXPECT_NEAR(lowest, top, 1e-6);
}

}  // namespace
