#pragma once

// Small readers of the portal data files for the generator's tests: they
// read exactly as the scene's readers are meant to (tokens, comments,
// counts, quoted names, keyword forms), and more strictly, so that a file
// they accept is one the scene reads the way the generator meant.

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace walker {

using Point = std::array<double, 3>;

struct Surface {
    std::string material;
    std::vector<std::array<double, 8>> vertices;
    std::vector<long> indices;
};

struct Model {
    std::string name;
    std::vector<Surface> surfaces;
};

struct Portal {
    int area_a = 0, area_b = 0;
    std::vector<Point> points;
};

struct Node {
    double plane[4] = {0, 0, 0, 0};
    long front = 0, back = 0;
};

struct Proc {
    std::vector<Model> models;
    long area_count = -1;
    std::vector<Portal> portals;
    std::vector<Node> nodes;
    int portal_sections = 0, node_sections = 0;
    std::vector<std::string> faults;  // what the strict reading found wrong
};

// Reads a compiled portal map. Numbers must be whole tokens of their kind,
// and no section may run into the end of the input.
Proc read_proc(const std::string& text);

// The tree leaf of a point: −1 − N for the area numbered N, 0 outside.
long find_leaf(const Proc& proc, const Point& p);

// The area numbers whose leaves a sphere reaches, in the order the scene
// files a light into areas.
std::vector<int> areas_reached(const Proc& proc, const Point& centre, double radius);

// The number N of a model named "_area" + N; −1 for any other name.
int area_number(const std::string& model_name);

struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;  // without quotes
    std::string get(const std::string& key) const;
    bool has(const std::string& key) const;
};

// Reads an entity map: braced lists of quoted key-value pairs.
std::vector<Entity> read_entities(const std::string& text, std::vector<std::string>& faults);

// Three numbers of an entity value, as the scene reads them.
Point triple(const std::string& value);

struct Material_paths {
    std::string diffuse, local, specular;
};

struct Script_reading {
    std::map<std::string, Material_paths> materials;
    int deepest = 0;                  // the deepest brace nesting met
    std::set<std::string> forms;      // keyword forms met: "diffusemap", "map", "addnormals(" ...
    int fell_back_to_current = 0;     // a keyword's path failed, the slot's current one served
    int fell_back_to_fixed = 0;       // both failed: the fixed fallback path
    bool ended_inside_block = false;
};

// Reads material scripts in order, as the scene does; `exists` says
// whether a path (relative to the program's directory) can be opened.
void read_script(const std::string& text, const std::function<bool(const std::string&)>& exists,
                 Script_reading& reading);

}  // namespace walker
