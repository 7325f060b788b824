#pragma once

// What the generator knows of a portal world before it is written out:
// areas of textured triangle surfaces, the portals between them, the tree
// of splitting planes, and the lights and player starts of the entity map.
// Everything here is plain data; the file writers turn it into text.

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline Vec3 operator*(double f, Vec3 a) { return a * f; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The eight numbers of a vertex in the order the map file gives them.
struct Vertex {
    Vec3 position;
    double s = 0, t = 0;
    Vec3 normal;
};

// One material's triangles. The map reader holds counts and indices in 16
// bits, so a surface never has more than max_surface_count of either.
struct Surface {
    std::string material;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
};
constexpr std::size_t max_surface_count = 65535;

// A "model" section. Areas are the models named "_area" + number; any
// other name makes a model that no portal and no leaf can lead to.
struct Model {
    std::string name;
    std::vector<Surface> surfaces;
};

std::string area_name(int number);

struct Portal_polygon {
    int area_a = 0, area_b = 0;  // area numbers, as the file writes them
    std::vector<Vec3> points;
};

// A point p is in front of the plane when a·p.x + b·p.y + c·p.z + d > 0.
struct Split_plane {
    double a = 0, b = 0, c = 0, d = 0;
};
inline double side(const Split_plane& p, Vec3 v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// A child > 0 is a node index, −1 − N the area numbered N, 0 outside.
struct Tree_node {
    Split_plane plane;
    int front = 0, back = 0;
};
inline int area_leaf(int number) { return -1 - number; }

struct Light_entity {
    std::string name;
    Vec3 origin;
    bool has_color = false;
    Vec3 color;
    bool has_radius = false;
    Vec3 radius;  // the three extents; the reader takes their mean
};

struct Player_start {
    std::string name;
    Vec3 origin;
};

struct World {
    std::string title;
    std::vector<Model> models;  // in file order
    int area_count = 0;         // the count the portal section writes
    std::vector<Portal_polygon> portals;
    std::vector<Tree_node> nodes;  // node 0 is the root
    std::vector<Light_entity> lights;
    std::vector<Player_start> player_starts;
};

}  // namespace datagen
