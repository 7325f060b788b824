#include "tools/datagen/meshes.h"

#include <cmath>
#include <string>

#include "tools/datagen/number_text.h"

namespace datagen {

namespace {

// A text mesh of triangles whose vertices are position, normal and texture
// coordinate: 8 floats each.
struct Text_mesh {
    std::string description;
    std::vector<double> vertices;
    std::vector<int> indices;
};

constexpr int floats_per_vertex = 8;

// The reader skips every token that is no keyword, so a description may
// stand at the top as long as none of its words is one ("format",
// "vertices", "indices", "num_vertices", ...).
std::string write_text_mesh(const Text_mesh& mesh)
{
    std::string out = mesh.description;
    out += "\n"
           "format vertex 3 0 0\n"
           "format normal 3 3 0\n"
           "format texcoord 2 6 0\n"
           "\n"
           "num_vertices ";
    append_number(out, mesh.vertices.size() / floats_per_vertex);
    out += "\nnum_indices ";
    append_number(out, mesh.indices.size());
    out += "\nvertex_elements ";
    append_number(out, floats_per_vertex);
    out += "\n\nvertices\n";
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        append_number(out, mesh.vertices[i]);
        out += (i + 1) % floats_per_vertex == 0 ? '\n' : ' ';
    }
    out += "\nindices\n";
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        append_number(out, mesh.indices[i]);
        out += (i + 1) % 3 == 0 ? '\n' : ' ';
    }
    return out;
}

// sin and cos of multiples of pi/2 are not exactly 0; the files write 0.
double snapped(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

// A sphere of (rings + 1) x (segments + 1) vertices: ring 0 is the top
// pole, ring `rings` the bottom one, and the first and last vertex of a
// ring share their position but not their texture coordinate, so the
// texture wraps `wraps` times round the sphere without a jump at the seam.
// Every pole has a vertex per segment. Triangles are counter-clockwise seen
// from outside; the triangle of a quad that would have two corners on a
// pole is left out.
Text_mesh make_sphere(double cx, double cy, double cz, double radius, int segments, int rings, int wraps)
{
    const double pi = std::acos(-1.0);
    Text_mesh mesh;
    for (int r = 0; r <= rings; ++r) {
        const double theta = pi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double phi = 2 * pi * s / segments;
            const double n[3] = {snapped(std::sin(theta) * std::cos(phi)), snapped(std::sin(theta) * std::sin(phi)),
                                 snapped(std::cos(theta))};
            mesh.vertices.insert(mesh.vertices.end(),
                                 {cx + radius * n[0], cy + radius * n[1], cz + radius * n[2], n[0], n[1], n[2],
                                  double(wraps) * s / segments, 1 - double(r) / rings});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = r * row + s;  // the quad's top-left corner
            if (r != rings - 1)
                mesh.indices.insert(mesh.indices.end(), {a, a + row, a + row + 1});
            if (r != 0)
                mesh.indices.insert(mesh.indices.end(), {a, a + row + 1, a + 1});
        }
    return mesh;
}

}  // namespace

std::vector<Data_file> demo_meshes()
{
    Text_mesh sphere = make_sphere(2, 2, 1.8, 0.8, 16, 10, 2);
    sphere.description =
        "Sphere of radius 0.8 around 2 2 1.8: 16 segments and 10 rings, counter-clockwise seen from outside.\n"
        "Position, normal, texture coordinate; the loader adds the tangents.\n";
    return {{"meshes/room_sphere.txt", write_text_mesh(sphere)}};
}

}  // namespace datagen
