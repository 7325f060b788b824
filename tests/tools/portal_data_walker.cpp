/*
 * Turns the text of portal maps, entity maps and material scripts into plain structures, and
 * answers where a point or a sphere lies in a map's tree. read_proc finds each section's keyword
 * and then draws the contents through Section_tokens, which reads the same stream and reports into
 * the map's own fault list. find_leaf and areas_reached walk the nodes it stored, sharing one
 * plane test. Malformed maps are reported as fault strings rather than exceptions, so a caller
 * should look at the faults before relying on the result. Script readings add up in an object the
 * caller passes in, so several scripts can follow one another.
 */
#include "tests/tools/portal_data_walker.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace walker {

namespace {

// The section token reader: braces and parentheses that stand alone are
// passed over, "/*" ... "*/" is a comment, the end gives "EOF".
class Section_tokens {
public:
    // Keeps references only, so the stream and the fault list must outlive the reader.
    Section_tokens(std::istream& in, std::vector<std::string>& faults) : in_(in), faults_(faults) {}

    // Tokens are split at white space, so a parenthesis is passed over only when it stands alone;
    // "(0" comes back whole. Past the end every call returns "EOF", but the ending is recorded as
    // a fault once.
    std::string next()
    {
        std::string t;
        while (in_ >> t) {
            if (t == "{" || t == "}" || t == "(" || t == ")")
                continue;
            if (t == "/*") {
                // An unclosed comment swallows the rest of the input, and the outer loop then ends
                // as at any early end.
                while (in_ >> t && t != "*/") {
                }
                continue;
            }
            return t;
        }
        if (!ended_)
            faults_.push_back("the input ends inside a section");
        ended_ = true;
        return "EOF";
    }

    // A name containing a space arrives as two tokens and is reported, since its first part has no
    // closing quote.
    std::string quoted()
    {
        const std::string t = next();
        if (t.size() < 2 || t.front() != '"' || t.back() != '"') {
            faults_.push_back("not a quoted name: " + t);
            return t;
        }
        return t.substr(1, t.size() - 2);
    }

    long integer()
    {
        const std::string t = next();
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(t.c_str(), &end, 10);
        // The whole token must be used up: "12.5" stops at the point, is reported, and still
        // returns 12.
        if (t.empty() || *end != '\0' || errno != 0)
            faults_.push_back("not an integer: " + t);
        return v;
    }

    double number()
    {
        const std::string t = next();
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        // The character list turns away forms that strtod accepts, such as "nan", "inf" and
        // "0x10".
        if (t.empty() || *end != '\0' || t.find_first_not_of("0123456789.-e+") != std::string::npos)
            faults_.push_back("not a number: " + t);
        return v;
    }

private:
    std::istream& in_;
    std::vector<std::string>& faults_;
    bool ended_ = false;
};

// Positive in front of the plane, negative behind; it is a true distance only when the plane's
// normal has unit length.
double side(const Node& node, const Point& p)
{
    return node.plane[0] * p[0] + node.plane[1] * p[1] + node.plane[2] * p[2] + node.plane[3];
}

// Collects the areas below one node that the sphere reaches, front before back, each area once at
// its first meeting. The depth limit ends the walk if child links form a loop, as a path without
// one cannot be longer than the node count.
void reach(const Proc& proc, long node, const Point& c, double r, std::vector<int>& areas, int depth)
{
    if (node < 0 || node >= long(proc.nodes.size()) || depth > int(proc.nodes.size()))
        return;
    const Node& n = proc.nodes[node];
    const double s = side(n, c);
    // Both sides are followed when the plane cuts the sphere: with r = 2, s = 1 takes both
    // children, while s = 3, or s = 2 where it just touches, takes the front only. A child of 0 is
    // outside and adds nothing.
    for (auto [reaches, child] : {std::pair{s > -r, n.front}, std::pair{s < r, n.back}}) {
        if (!reaches)
            continue;
        if (child > 0) {
            reach(proc, child, c, r, areas, depth + 1);
        } else if (child < 0) {
            const int area = int(-1 - child);
            if (std::find(areas.begin(), areas.end(), area) == areas.end())
                areas.push_back(area);
        }
    }
}

// The search restarts at the beginning after each change, so the replacement must not contain the
// pattern or the loop would not end.
void replace_all(std::string& text, const std::string& pattern, const std::string& replacement)
{
    for (std::size_t at; (at = text.find(pattern)) != std::string::npos;)
        text.replace(at, pattern.size(), replacement);
}

}  // namespace

Proc read_proc(const std::string& text)
{
    Proc proc;
    std::istringstream in(text);
    Section_tokens tokens(in, proc.faults);
    std::string token;
    // Tokens outside a known section are skipped. A repeated portal or node section replaces the
    // earlier contents, and its counter shows that there was more than one.
    while (in >> token) {
        if (token == "model") {
            Model model;
            model.name = tokens.quoted();
            const long count = tokens.integer();
            for (long s = 0; s < count && s < 100000; ++s) {
                Surface surface;
                surface.material = tokens.quoted();
                const long nv = tokens.integer(), ni = tokens.integer();
                // The counts are checked before they size the vectors. A bad one ends the reading,
                // and the model in progress is left out.
                if (nv < 1 || nv > 65535 || ni < 1 || ni > 65535 || ni % 3 != 0) {
                    proc.faults.push_back("surface counts out of bounds in " + model.name);
                    return proc;
                }
                surface.vertices.resize(nv);
                for (auto& v : surface.vertices)
                    for (double& f : v)
                        f = tokens.number();
                surface.indices.resize(ni);
                for (long& i : surface.indices) {
                    i = tokens.integer();
                    // The bad index is kept in the surface, so only the fault tells of it.
                    if (i < 0 || i >= nv)
                        proc.faults.push_back("index out of range in " + model.name);
                }
                model.surfaces.push_back(std::move(surface));
            }
            proc.models.push_back(std::move(model));
        } else if (token == "interAreaPortals") {
            ++proc.portal_sections;
            proc.area_count = tokens.integer();
            const long count = tokens.integer();
            proc.portals.clear();
            for (long i = 0; i < count && i < 1000000; ++i) {
                Portal portal;
                const long k = tokens.integer();
                portal.area_a = int(tokens.integer());
                portal.area_b = int(tokens.integer());
                for (long j = 0; j < k && j < 64; ++j)
                    portal.points.push_back({tokens.number(), tokens.number(), tokens.number()});
                proc.portals.push_back(std::move(portal));
            }
        } else if (token == "nodes") {
            ++proc.node_sections;
            const long count = tokens.integer();
            proc.nodes.clear();
            for (long i = 0; i < count && i < 1000000; ++i) {
                Node node;
                for (double& v : node.plane)
                    v = tokens.number();
                node.front = tokens.integer();
                node.back = tokens.integer();
                proc.nodes.push_back(node);
            }
        }
    }
    return proc;
}

long find_leaf(const Proc& proc, const Point& p)
{
    if (proc.nodes.empty())
        return 0;
    long node = 0;
    for (std::size_t steps = 0; steps <= proc.nodes.size(); ++steps) {
        const Node& n = proc.nodes[node];
        // A point exactly on the plane goes to the back. A positive child is the next node and
        // anything else ends the walk: -3 is the leaf of area 2, 0 is outside.
        const long child = side(n, p) > 0 ? n.front : n.back;
        if (child <= 0)
            return child;
        if (child >= long(proc.nodes.size()))
            return 0;
        node = child;
    }
    return 0;  // a loop; the tree tests report it
}

std::vector<int> areas_reached(const Proc& proc, const Point& centre, double radius)
{
    std::vector<int> areas;
    reach(proc, 0, centre, radius, areas, 0);
    return areas;
}

int area_number(const std::string& name)
{
    // The digits are checked before conversion: "_area12" gives 12, while "_area" and "_area-1"
    // give -1.
    if (name.compare(0, 5, "_area") != 0 || name.size() == 5 ||
        name.find_first_not_of("0123456789", 5) != std::string::npos)
        return -1;
    return std::atoi(name.c_str() + 5);
}

// The first of several equal keys wins. An absent key gives the same empty string as an empty
// value; has tells them apart.
std::string Entity::get(const std::string& key) const
{
    for (const auto& [k, v] : keys)
        if (k == key)
            return v;
    return "";
}

bool Entity::has(const std::string& key) const
{
    return std::any_of(keys.begin(), keys.end(), [&](const auto& kv) { return kv.first == key; });
}

// Stops at the first fault and returns the entities completed before it; the one in progress is
// dropped.
std::vector<Entity> read_entities(const std::string& text, std::vector<std::string>& faults)
{
    std::vector<Entity> entities;
    std::size_t at = 0;
    auto skip_space = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    // On failure the position stays at the offending character, which the fault message then
    // names. There are no escapes: the next quote ends the string.
    auto quoted = [&](std::string& out) {
        skip_space();
        if (at >= text.size() || text[at] != '"')
            return false;
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos)
            return false;
        out = text.substr(at + 1, end - at - 1);
        at = end + 1;
        return true;
    };
    for (skip_space(); at < text.size(); skip_space()) {
        if (text[at] != '{') {
            faults.push_back("text outside an entity at byte " + std::to_string(at));
            return entities;
        }
        ++at;
        Entity entity;
        // A closing brace inside a quoted value does not end the entity, because quoted has
        // already stepped over it.
        for (skip_space(); at < text.size() && text[at] != '}'; skip_space()) {
            std::string key, value;
            if (!quoted(key) || !quoted(value)) {
                faults.push_back("a broken key-value pair at byte " + std::to_string(at));
                return entities;
            }
            entity.keys.emplace_back(key, value);
        }
        if (at >= text.size()) {
            faults.push_back("the file ends inside an entity");
            return entities;
        }
        ++at;
        entities.push_back(std::move(entity));
    }
    return entities;
}

Point triple(const std::string& value)
{
    std::istringstream in(value);
    Point p{0, 0, 0};
    // The numbers pass through float and so carry its rounding. Unless all three can be read, the
    // result is the origin.
    float x = 0, y = 0, z = 0;
    if (in >> x >> y >> z)
        p = {x, y, z};
    return p;
}

void read_script(const std::string& text, const std::function<bool(const std::string&)>& exists,
                 Script_reading& reading)
{
    const std::string flat_local = "../data/textures/flat_local.tga";
    const std::string flat_reflection = "../data/textures/flat_reflection.tga";
    std::istringstream in(text);
    std::string token, name, diffuse, specular, local;
    int depth = 0;
    // Reads the path after a keyword, notes the forms it met, and tries the cleaned path, then the
    // slot's current one, then the fallback. For "addnormals(textures/wall.tga, 4)" the first
    // token becomes "textures/wall.tga", and "4)" is left for the main loop, which ignores it.
    auto read_path = [&](const std::string& current, const std::string& fallback) {
        std::string path;
        in >> path;
        if (path == "map" || path == "Map") {
            reading.forms.insert(path);
            path.clear();
            in >> path;
        }
        if (path == "addnormals(" || path == "addnormals") {
            reading.forms.insert(path);
            path.clear();
            in >> path;
        }
        replace_all(path, ",", "");
        if (path.find('\\') != std::string::npos)
            reading.forms.insert("backslash");
        replace_all(path, "\\", "/");
        // This comes before the bare parenthesis is removed; otherwise the word "addnormals" would
        // stay in the path.
        replace_all(path, "addnormals(", "");
        replace_all(path, "(", "");
        if (path.find(".tga") == std::string::npos) {
            reading.forms.insert("without .tga");
            path += ".tga";
        } else {
            reading.forms.insert("with .tga");
        }
        if (exists(path))
            return path;
        if (exists(current)) {
            ++reading.fell_back_to_current;
            return current;
        }
        ++reading.fell_back_to_fixed;
        return fallback;
    };
    while (in >> token) {
        if (token.compare(0, 2, "//") == 0) {
            reading.forms.insert("//");
            std::string rest;
            std::getline(in, rest);
        } else if (token == "{") {
            reading.deepest = std::max(reading.deepest, ++depth);
        } else if (depth == 0) {
            // Each word outside a block replaces the name and its default paths, so the last word
            // before the brace names the material. A stray closing brace lands here too, which
            // keeps the depth from going below 0.
            if (token == "/*")
                reading.forms.insert("/*");
            name = token;
            diffuse = name + ".tga";
            specular = name + "_s.tga";
            local = name + "_local.tga";
        } else if (token == "}") {
            // Only the outermost brace stores the material, so keywords in nested stages count
            // towards it; a later material of the same name replaces the earlier one.
            if (--depth == 0)
                reading.materials[name] = {diffuse, local, specular};
        } else if (token == "bumpmap") {
            reading.forms.insert(token);
            local = read_path(local, flat_local);
        } else if (token == "diffusemap" || token == "diffuseMap") {
            reading.forms.insert(token);
            diffuse = read_path(diffuse, "default");
        } else if (token == "specularmap") {
            reading.forms.insert(token);
            specular = read_path(specular, flat_reflection);
        } else if (token == "/*") {
            reading.forms.insert("/*");
        }
    }
    reading.ended_inside_block = depth != 0;
}

}  // namespace walker
