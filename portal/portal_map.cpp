#include "portal/portal_map.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <utility>

#include "core/factory.h"
#include "core/file_bytes.h"
#include "core/logger.h"
#include "core/text_number.h"
#include "core/vector.h"
#include "portal/portal.h"
#include "portal/portal_area.h"
#include "portal/portal_node.h"
#include "portal/scene_portal.h"
#include "render/batch.h"
#include "render/image.h"
#include "render/texture.h"
#include "scene/controller.h"
#include "scene/material.h"
#include "scene/primitive.h"

namespace {

// The blanks of the "C" locale, which every map stream reads with.
bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The bytes of a loaded file as a stream, without copying them. The word
// reader scans its bytes in place.
class Byte_span_buffer : public std::streambuf {
public:
    Byte_span_buffer(const char* data, std::size_t size)
    {
        char* begin = const_cast<char*>(data);
        setg(begin, begin, begin + size);
    }
    const char* next() const { return gptr(); }
    const char* end() const { return egptr(); }
    void move_to(const char* position) { setg(eback(), const_cast<char*>(position), egptr()); }
};

// The next word of a loaded file, in place: skips blanks, then takes the
// bytes up to the next blank and moves the buffer past them, leaving the
// stream's states as `in >> token` would. Null when only blanks are left.
const char* scan_word(std::istream& in, Byte_span_buffer& span, std::size_t& length)
{
    const char* p = span.next();
    const char* const end = span.end();
    while (p < end && is_blank(static_cast<unsigned char>(*p)))
        ++p;
    const char* const start = p;
    while (p < end && !is_blank(static_cast<unsigned char>(*p)))
        ++p;
    span.move_to(p);
    if (p == start) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return nullptr;
    }
    if (p == end)
        in.setstate(std::ios::eofbit);
    length = std::size_t(p - start);
    return start;
}

// What `in >> token` does, with the same stream states afterwards, for the
// blanks of the "C" locale: skip blanks, then take characters up to the
// next blank. Straight from the stream buffer, without the sentry and the
// locale look-ups of the formatted extraction, which took most of a large
// map's reading time.
bool read_word(std::istream& in, std::string& token)
{
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::streambuf* buffer = in.rdbuf();
    if (buffer && typeid(*buffer) == typeid(Byte_span_buffer)) {
        // A whole file in memory: the same scan over its bytes in place.
        std::size_t length = 0;
        const char* start = scan_word(in, static_cast<Byte_span_buffer&>(*buffer), length);
        if (!start)
            return false;
        token.assign(start, length);
        return true;
    }
    using traits = std::char_traits<char>;
    int c = buffer ? buffer->sgetc() : traits::eof();
    while (c != traits::eof() && is_blank(c))
        c = buffer->snextc();
    if (c == traits::eof()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    // Gathered in pieces: one append per piece rather than per character.
    char piece[64];
    std::size_t length = 0;
    token.clear();
    do {
        piece[length++] = traits::to_char_type(c);
        if (length == sizeof piece) {
            token.append(piece, length);
            length = 0;
        }
        c = buffer->snextc();
    } while (c != traits::eof() && !is_blank(c));
    token.append(piece, length);
    if (c == traits::eof())
        in.setstate(std::ios::eofbit);
    return true;
}

bool is_comment_start(const std::string& token) { return token.size() == 2 && token[0] == '/' && token[1] == '*'; }

bool is_comment_end(const std::string& token) { return token.size() == 2 && token[0] == '*' && token[1] == '/'; }

bool is_punctuation(const std::string& token)
{
    return token.size() == 1 && (token[0] == '{' || token[0] == '}' || token[0] == '(' || token[0] == ')');
}

bool read_map_token(std::istream& in, std::string& token)
{
    while (read_word(in, token)) {
        if (is_comment_start(token)) {
            while (read_word(in, token) && !is_comment_end(token)) {
            }
            continue;
        }
        if (is_punctuation(token))
            continue;
        return true;
    }
    return false;
}


// The text of next_token, for a number: in place in the file's bytes when
// `in` reads a loaded file, else in `scratch`. Either way a blank or a NUL
// follows it, where the number conversions stop.
const char* next_number_text(std::istream& in, std::string& scratch)
{
    std::streambuf* buffer = in.rdbuf();
    if (!in.good() || !buffer || typeid(*buffer) != typeid(Byte_span_buffer)) {
        scratch = next_token(in);
        return scratch.c_str();
    }
    // read_map_token over the bytes, without copying the token.
    Byte_span_buffer& span = static_cast<Byte_span_buffer&>(*buffer);
    bool in_comment = false;
    for (;;) {
        std::size_t length = 0;
        const char* const start = scan_word(in, span, length);
        if (!start)
            return "EOF";
        const bool two = length == 2;
        if (in_comment) {
            in_comment = !(two && start[0] == '*' && start[1] == '/');
        } else if (two && start[0] == '/' && start[1] == '*') {
            in_comment = true;
        } else if (!(length == 1 && (*start == '{' || *start == '}' || *start == '(' || *start == ')'))) {
            return start;
        }
        if (in.eof()) {
            // The token was the input's last: the next read fails, as the
            // stream's own reading would.
            in.setstate(std::ios::failbit);
            return "EOF";
        }
    }
}

// Counts: a negative one reads as 0.
int next_count(std::istream& in)
{
    std::string scratch;
    int count = text_to_int(next_number_text(in, scratch));
    return count < 0 ? 0 : count;
}

int next_int(std::istream& in)
{
    std::string scratch;
    return text_to_int(next_number_text(in, scratch));
}

float next_float(std::istream& in)
{
    std::string scratch;
    return text_to_float(next_number_text(in, scratch));
}

// Whether the input holds no further character but whitespace: a section
// loop stops there, whatever its count still asks for.
bool input_ended(std::istream& in)
{
    in >> std::ws;
    return !in.good();
}

std::string area_name_of_number(int number) { return "_area" + std::to_string(number); }

int find_area(const Area_name_index& area_names, int number)
{
    auto found = area_names.find(area_name_of_number(number));
    return found == area_names.end() ? -1 : found->second;
}

constexpr int floats_per_vertex = 8;
constexpr std::int64_t max_count = 0xFFFF;

// The position and the file normal of vertex `i`.
Vector3f position_of(const std::vector<float>& vertices, std::size_t i)
{
    return {vertices[i * floats_per_vertex], vertices[i * floats_per_vertex + 1],
            vertices[i * floats_per_vertex + 2]};
}

Vector3f normal_of(const std::vector<float>& vertices, std::size_t i)
{
    return {vertices[i * floats_per_vertex + 5], vertices[i * floats_per_vertex + 6],
            vertices[i * floats_per_vertex + 7]};
}

// Turns every triangle counter-clockwise around the file normal of its
// first vertex. A product of 0, or one that is no number, leaves it as it is.
void fix_winding(const std::vector<float>& vertices, std::vector<std::uint16_t>& indices)
{
    for (std::size_t j = 0; j + 2 < indices.size(); j += 3) {
        Vector3f p = position_of(vertices, indices[j]);
        Vector3f q = position_of(vertices, indices[j + 1]);
        Vector3f r = position_of(vertices, indices[j + 2]);
        Vector3f m = normal_of(vertices, indices[j]);
        Vector3f e1{q.x - p.x, q.y - p.y, q.z - p.z};
        Vector3f e2{r.x - p.x, r.y - p.y, r.z - p.z};
        Vector3f cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        if (cross.x * m.x + cross.y * m.y + cross.z * m.z < 0)
            std::swap(indices[j + 1], indices[j + 2]);
    }
}

// Gives every texture channel of the material the image of its texture's
// file. A texture without a file name keeps the images it has (one from
// the configuration); one without images as well, as a material script
// makes for a definition without a name, takes what the image reader gives
// for the empty name, a file that does not open.
void attach_images(Material& material)
{
    const int last = std::min<int>(Material::REFLECTION, static_cast<int>(material.channels.size()) - 1);
    for (int channel = Material::COLOR; channel <= last; ++channel) {
        Material_channel& entry = material.channels[channel];
        if (entry.kind != Material_channel::TEXTURE || !entry.texture)
            continue;
        if (entry.texture->file_name.empty() && !entry.texture->images.empty())
            continue;
        entry.texture->set_image(Image::get_from_file(entry.texture->file_name));
    }
}

enum class Surface_read { kept, dropped, ended };

// Takes an object just made by its registry out of it again and deletes
// it. Its automatic name is looked for first: the first number from the
// count before it on whose name no other object stood. Only when the names
// from there on lead elsewhere is the whole registry searched. An object
// the registry does not hold is left alone.
template <class T>
void discard_object(T* object, const char* class_name)
{
    if (!object)
        return;
    Factory<T>& factory = get_factory<T>();
    const auto end = factory.objects.end();
    auto found = end;
    for (std::size_t number = factory.objects.size() - 1; !factory.objects.empty(); ++number) {
        auto entry = factory.objects.find(std::string(class_name) + "_" + std::to_string(number));
        if (entry == end || entry->second == object) {
            found = entry;
            break;
        }
    }
    if (found == end)
        found = std::find_if(factory.objects.begin(), end,
                             [object](const auto& entry) { return entry.second == object; });
    if (found == factory.objects.end())
        return;
    factory.objects.erase(found);
    delete object;
}

// The mesh, its default controller and the batch made for a surface. A
// surface that is not kept takes them out of their registries again when
// it is left: nothing else refers to them yet, and a file of many broken
// surfaces then costs nothing lasting.
struct Surface_objects {
    Primitive* mesh = nullptr;
    Batch* batch = nullptr;
    bool kept = false;

    ~Surface_objects()
    {
        if (kept)
            return;
        Controller* controller = mesh ? mesh->default_controller : nullptr;
        discard_object(batch, "batch");
        discard_object(mesh, "mesh");
        discard_object(controller, "controller");
    }
};

// One surface of an area: its mesh and batch are registered first, then
// its tokens are read in full, also those of a surface that breaks the
// limits, so that the next surface starts where it should. A surface that
// is dropped or cut short leaves no objects behind.
Surface_read read_surface(Portal_area& area, int number, std::istream& in)
{
    Surface_objects made;
    Primitive* mesh = made.mesh = get_factory<Primitive>().create("mesh");
    Batch* batch = made.batch = get_factory<Batch>().create("batch");
    if (batch) {
        batch->add_element_at(Vertex_element::VERTEX, 3, 0, 0);
        batch->add_element_at(Vertex_element::TEXCOORD, 2, 3, 0);
        batch->add_element_at(Vertex_element::NORMAL, 3, 5, 0);
        batch->primitive_type = 0;
    }

    const std::string material_name = next_quoted_token(in);
    const int vertex_count = next_count(in);
    const int index_count = next_count(in);

    std::string fault;
    if (vertex_count < 1 || vertex_count > max_count)
        fault = "vertex count " + std::to_string(vertex_count) + " outside 1..65535";
    else if (index_count < 1 || index_count > max_count)
        fault = "index count " + std::to_string(index_count) + " outside 1..65535";
    else if (index_count % 3 != 0)
        fault = "index count " + std::to_string(index_count) + " is no multiple of 3";
    const bool keep = fault.empty();

    // The lists grow as values arrive: a count says nothing about how much
    // input there really is. Room is made at once for as many values as
    // both the count and the input left can hold (a value and its blank
    // take two characters at least).
    const std::int64_t float_count = std::int64_t(vertex_count) * floats_per_vertex;
    const std::streamsize left = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    const std::int64_t values_left = left > 0 ? (std::int64_t(left) + 1) / 2 : 0;
    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    if (keep) {
        vertices.reserve(std::size_t(std::min(float_count, values_left)));
        indices.reserve(std::size_t(std::min<std::int64_t>(index_count, values_left)));
    }
    for (std::int64_t i = 0; i < float_count && !in.fail(); ++i) {
        float value = next_float(in);
        if (keep)
            vertices.push_back(value);
    }
    for (int i = 0; i < index_count && !in.fail(); ++i) {
        int value = next_int(in);
        if (keep && fault.empty() && (value < 0 || value >= vertex_count))
            fault = "index " + std::to_string(value) + " at position " + std::to_string(i) +
                    " is not below the vertex count " + std::to_string(vertex_count);
        if (keep)
            indices.push_back(static_cast<std::uint16_t>(value & 0xFFFF));
    }
    if (in.fail())
        return Surface_read::ended;
    if (!fault.empty()) {
        logger.warning << "surface " << number << " of " << area.name << " dropped: " << fault << std::endl;
        return Surface_read::dropped;
    }
    if (!mesh || !batch)
        return Surface_read::dropped;

    fix_winding(vertices, indices);
    if (!batch->set_arrays(std::move(vertices), std::move(indices)))
        return Surface_read::dropped;
    batch->compute_normals();
    batch->compute_tangents();

    Material* material = get_factory<Material>().get(material_name);
    mesh->material = material;
    mesh->batch = batch;
    // Without its material the surface is in no list, yet its mesh and
    // batch stay registered.
    made.kept = true;
    if (!material)
        return Surface_read::dropped;
    attach_images(*material);
    area.surfaces.push_back(mesh);
    if (area.owner) {
        area.owner->primitives.push_back(mesh);
        area.owner->batches.push_back(batch);
    }
    return Surface_read::kept;
}

// Reads the records of a "nodes" section; the list holds the complete ones.
// False when the input ended before the count was reached.
bool read_nodes(std::istream& in, const Area_name_index& area_names, std::vector<Portal_node>& nodes)
{
    const int count = next_count(in);
    logger.detail << "load " << count << " nodes" << std::endl;
    for (int i = 0; i < count; ++i) {
        if (input_ended(in))
            return false;
        Portal_node node;
        node.plane.x = next_float(in);
        node.plane.y = next_float(in);
        node.plane.z = next_float(in);
        node.plane.w = next_float(in);
        int children[2] = {next_int(in), next_int(in)};
        if (in.fail())
            return false;
        // The file numbers area leaves by the N of "_areaN"; the tree keeps
        // area indices, which need not agree with them. -1 - INT_MIN fits.
        for (int& child : children)
            if (child < 0)
                child = -1 - find_area(area_names, -1 - child);
        node.front = children[0];
        node.back = children[1];
        nodes.push_back(node);
    }
    return !in.fail();
}

// Reads the records of an "interAreaPortals" section into `portals`.
bool read_portals(Scene_portal& scene, std::istream& in, const Area_name_index& area_names,
                  std::vector<std::unique_ptr<Portal>>& portals)
{
    next_token(in);  // the number of areas, not needed
    const int count = next_count(in);
    logger.detail << "load " << count << " portals" << std::endl;
    for (int i = 0; i < count; ++i) {
        if (input_ended(in))
            return false;
        auto portal = std::make_unique<Portal>();
        portal->owner = &scene;
        portal->read_from_file(in, area_names);
        if (in.fail())
            return false;
        portals.push_back(std::move(portal));
    }
    return !in.fail();
}

}  // namespace

std::string next_token(std::istream& in)
{
    std::string token;
    if (!read_map_token(in, token))
        token = "EOF";
    return token;
}

std::string next_quoted_token(std::istream& in)
{
    std::string token = next_token(in);
    return token.size() < 2 ? std::string() : token.substr(1, token.size() - 2);
}

void Portal::read_from_file(std::istream& in, const Area_name_index& area_names)
{
    const int point_count = next_count(in);
    const int number_a = next_int(in);
    const int number_b = next_int(in);
    points.clear();
    for (int i = 0; i < point_count && !in.fail(); ++i) {
        Vector3f point;
        point.x = next_float(in);
        point.y = next_float(in);
        point.z = next_float(in);
        if (!in.fail())
            points.push_back(point);
    }
    screen_points.assign(points.size(), {0, 0});
    area_a = find_area(area_names, number_a);
    area_b = find_area(area_names, number_b);
    // A portal the input cut short is no portal: no area may list it.
    if (in.fail() || !owner)
        return;
    const int area_count = static_cast<int>(owner->areas.size());
    if (area_a >= 0 && area_a < area_count)
        owner->areas[area_a]->portals.push_back(this);
    if (area_b >= 0 && area_b < area_count)
        owner->areas[area_b]->portals.push_back(this);
}

void Portal_area::read_from_file(std::istream& in)
{
    logger.section_begin << "Load area (model) " << name << " in Portal_area::read_from_file()" << std::endl;
    const int count = next_count(in);
    logger.detail << count << " surface(s)" << std::endl;
    if (in.fail())
        logger.warning << "end of file inside " << name << " before its surface count" << std::endl;
    for (int read = 0; read < count && !in.fail(); ++read) {
        if (input_ended(in)) {
            logger.warning << "end of file inside " << name << " after " << read << " of " << count
                           << " surfaces" << std::endl;
            break;
        }
        if (read_surface(*this, read, in) == Surface_read::ended) {
            logger.warning << "end of file inside surface " << read << " of " << name << std::endl;
            break;
        }
    }
    logger.section_end << name << " loaded succesfully " << std::endl;
}

std::size_t repair_portal_tree(std::vector<Portal_node>& nodes)
{
    if (nodes.empty())
        return 0;
    const std::size_t count = nodes.size();
    std::vector<char> reached(count, 0);
    reached[0] = 1;
    // Each entry: a node and which of its children comes next (0 front,
    // 1 back, 2 none). An explicit stack, so a long chain cannot exhaust
    // the call stack.
    std::vector<std::pair<std::size_t, int>> stack{{0, 0}};
    std::size_t changed = 0;
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second == 2) {
            stack.pop_back();
            continue;
        }
        Portal_node& node = nodes[top.first];
        int& child = top.second == 0 ? node.front : node.back;
        ++top.second;
        if (child <= 0)
            continue;
        if (static_cast<std::size_t>(child) >= count || reached[child]) {
            child = 0;
            ++changed;
            continue;
        }
        reached[child] = 1;
        stack.emplace_back(static_cast<std::size_t>(child), 0);
    }
    return changed;
}

void read_portal_map(Scene_portal& scene, std::istream& in, const std::string& name)
{
    logger.section_begin << "Load " << name << " in Scene_portal::load_proc()" << std::endl;
    Area_name_index area_names;
    for (std::size_t i = 0; i < scene.areas.size(); ++i)
        area_names.emplace(scene.areas[i]->name, static_cast<int>(i));
    bool tree_read = false;
    std::string token;
    while (read_word(in, token)) {
        if (token == "model") {
            std::string area_name = next_quoted_token(in);
            if (in.fail()) {
                logger.warning << "end of file inside a model before its name" << std::endl;
                break;
            }
            auto area = std::make_unique<Portal_area>();
            area->owner = &scene;
            area->name = area_name;
            area->index = static_cast<int>(scene.areas.size());
            area->read_from_file(in);
            area_names.emplace(area->name, area->index);
            scene.areas.push_back(std::move(area));
        } else if (token == "interAreaPortals") {
            // The areas still list the portals of an earlier section, so
            // those live on beside the new ones until the scene goes.
            for (auto& portal : scene.portals)
                scene.earlier_portals.push_back(std::move(portal));
            scene.portals.clear();
            if (!read_portals(scene, in, area_names, scene.portals)) {
                logger.warning << "end of file inside interAreaPortals after " << scene.portals.size()
                               << " portals" << std::endl;
                break;
            }
        } else if (token == "nodes") {
            std::vector<Portal_node> nodes;
            bool complete = read_nodes(in, area_names, nodes);
            scene.nodes = std::move(nodes);
            tree_read = true;
            if (!complete) {
                logger.warning << "end of file inside nodes after " << scene.nodes.size() << " nodes"
                               << std::endl;
                break;
            }
        }
    }
    if (tree_read) {
        std::size_t changed = repair_portal_tree(scene.nodes);
        if (changed > 0)
            logger.warning << changed << " tree children outside the node list or reached a second time"
                           << " set to 0" << std::endl;
    }
    logger.section_end << name << " loaded succesfully " << std::endl;
}

void Scene_portal::load_proc(const std::string& file_name)
{
    std::string text;
    if (!read_file_bytes(file_name, text, max_portal_map_bytes)) {
        logger.section_begin << "Load " << file_name << " in Scene_portal::load_proc()" << std::endl;
        logger.error << "unable to open " << file_name << std::endl;
        return;
    }
    read_portal_map(*this, text.data(), text.size(), file_name);
}

void read_portal_map(Scene_portal& scene, const char* data, std::size_t size, const std::string& name)
{
    Byte_span_buffer buffer(data, size);
    std::istream in(&buffer);
    read_portal_map(scene, in, name);
}
