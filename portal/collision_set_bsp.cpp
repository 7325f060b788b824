#include "portal/collision_set_bsp.h"

#include <sstream>
#include <utility>

#include "core/file_bytes.h"
#include "core/logger.h"
#include "core/text_number.h"

namespace {

const std::string end_token = "EOF";

enum class Node_kind { end_of_input, leaf, split };

// Reads one node's axis and dist. Only axes 0..2 split: any other value
// would index past a brush's bounds and a point's coordinates.
Node_kind read_node_tokens(std::istream& in, int& axis, float& dist)
{
    std::string axis_token = read_token(in);
    if (axis_token == end_token)
        return Node_kind::end_of_input;
    std::string dist_token = read_token(in);
    if (dist_token == end_token)
        return Node_kind::end_of_input;
    axis = text_to_int(axis_token);
    dist = text_to_float(dist_token);
    if (axis < 0)
        return Node_kind::leaf;
    if (axis > 2) {
        logger.warning << "k-D tree node with axis " << axis << " read as a leaf" << std::endl;
        return Node_kind::leaf;
    }
    return Node_kind::split;
}

// Reads `count` subtrees in pre-order without building them. False when the
// input ends first.
bool skip_subtrees(std::istream& in, size_t count)
{
    int axis = 0;
    float dist = 0;
    while (count > 0) {
        Node_kind kind = read_node_tokens(in, axis, dist);
        if (kind == Node_kind::end_of_input)
            return false;
        --count;
        if (kind == Node_kind::split)
            count += 2;
    }
    return true;
}

// Reads up to `count` numbers into `out`. At the end of the input the rest
// keep their values and the result is false.
bool read_numbers(std::istream& in, float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        std::string token = read_token(in);
        if (token == end_token)
            return false;
        out[i] = text_to_float(token);
    }
    return true;
}

bool is_leaf(const Collision_node& node)
{
    return node.axis < 0 || node.axis > 2 || !node.above || !node.below;
}

float coordinate(const Vector3f& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

}  // namespace

std::string read_token(std::istream& in)
{
    std::string token;
    for (;;) {
        if (!(in >> token))
            return end_token;
        if (token == "/*") {
            // Comments do not nest: the first "*/" ends it.
            do {
                if (!(in >> token))
                    return end_token;
            } while (token != "*/");
            continue;
        }
        if (token == "{" || token == "}" || token == "(" || token == ")")
            continue;
        return token;
    }
}

void Collision_set_bsp::load_cm(const std::string& file_name)
{
    std::string text;
    if (!read_file_bytes(file_name, text, max_file_bytes)) {
        logger.section_begin << "Load " << file_name << " in Collision_set_bsp::load_cm()"
                             << std::endl;
        logger.error << "unable to open " << file_name << std::endl;
        return;
    }
    std::istringstream in(std::move(text));
    load_cm(in, file_name);
}

void Collision_set_bsp::load_cm(std::istream& in, const std::string& name)
{
    logger.section_begin << "Load " << name << " in Collision_set_bsp::load_cm()" << std::endl;
    // The sections are found by plain extraction; only their contents go
    // through read_token.
    std::string token;
    while (in >> token) {
        if (token == "nodes") {
            logger.detail << "load k-D tree" << std::endl;
            // The old tree only refers to brushes, so dropping it frees
            // nodes and nothing else.
            root = std::make_unique<Collision_node>();
            leaf_cost = 0;
            leaf_cost_exceeded = false;
            read_node(*root, in);
        } else if (token == "brushes") {
            logger.detail << "load brushes" << std::endl;
            read_token(in);  // the size the writer noted, not needed here
            for (;;) {
                auto brush = std::make_unique<Collision_brush>();
                if (!read_brush(*brush, in))
                    break;
                brushes.push_back(std::move(brush));
                if (root)
                    insert_brush(*root, brushes.back().get());
            }
            break;
        }
    }
    logger.section_end << name << " loaded succesfully " << std::endl;
}

void Collision_set_bsp::read_node(Collision_node& node, std::istream& in)
{
    // The tree is stored in pre-order, above before below. A worklist keeps
    // the call stack flat; it holds at most one waiting node per level.
    struct Pending {
        Collision_node* node;
        int depth;
    };
    std::vector<Pending> pending{{&node, 0}};
    bool capped = false;
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        Collision_node& current = *next.node;
        int axis = 0;
        float dist = 0;
        Node_kind kind = read_node_tokens(in, axis, dist);
        current.axis = -1;
        if (kind == Node_kind::end_of_input) {
            // The nodes still pending were made as leaves and stay so.
            logger.warning << "end of file inside k-D tree" << std::endl;
            return;
        }
        current.dist = dist;
        if (kind == Node_kind::leaf)
            continue;
        if (next.depth >= max_tree_depth) {
            if (!capped)
                logger.warning << "k-D tree deeper than " << max_tree_depth
                               << " levels, deeper nodes dropped" << std::endl;
            capped = true;
            // The dropped subtree comes next in the file; reading past it
            // keeps the remaining nodes where they belong.
            if (!skip_subtrees(in, 2)) {
                logger.warning << "end of file inside k-D tree" << std::endl;
                return;
            }
            continue;
        }
        current.axis = axis;
        current.above = std::make_unique<Collision_node>();
        current.below = std::make_unique<Collision_node>();
        pending.push_back({current.below.get(), next.depth + 1});
        pending.push_back({current.above.get(), next.depth + 1});
    }
}

bool Collision_set_bsp::read_brush(Collision_brush& brush, std::istream& in)
{
    std::string token = read_token(in);
    if (token == end_token || token == "collisionModel") {
        logger.detail << "end of file" << std::endl;
        return false;
    }
    int plane_count = text_to_int(token);
    if (plane_count < 0) {
        logger.warning << "negative plane count " << plane_count << ", end of brushes"
                       << std::endl;
        return false;
    }
    brush = Collision_brush();
    // A brush cut off by the end of the input keeps what was read and zeros
    // for the rest of the plane under way, the bounds and the contents. The
    // list grows only with planes actually begun, so a damaged count
    // allocates nothing beyond what the input holds.
    bool more = true;
    for (int i = 0; more && i < plane_count; ++i) {
        float value[4] = {0, 0, 0, 0};
        if (!read_numbers(in, value, 1))
            more = false;
        else {
            more = read_numbers(in, value + 1, 3);
            brush.planes.push_back({value[0], value[1], value[2], value[3]});
        }
    }
    if (more)
        more = read_numbers(in, brush.bounds, 6);
    if (more) {
        // The contents word stands in quotation marks, which are dropped.
        token = read_token(in);
        if (token != end_token && token.size() >= 2)
            brush.contents = token.substr(1, token.size() - 2);
    }
    return true;
}

void Collision_set_bsp::insert_brush(Collision_node& node, Collision_brush* brush)
{
    // Once the budget is spent no brush walks the tree any more, so the
    // time spent here stays within the budget as well.
    Collision_node* current = &node;
    for (;;) {
        if (leaf_cost_exceeded)
            return;
        if (is_leaf(*current))
            break;
        float lo = brush->bounds[current->axis];
        float hi = brush->bounds[current->axis + 3];
        float dist = current->dist;
        if (lo >= dist && hi >= dist)
            current = current->above.get();
        else if (lo <= dist && hi <= dist)
            current = current->below.get();
        else {
            insert_brush(*current->above, brush);
            current = current->below.get();
        }
    }
    const size_t cost = 1 + brush->planes.size();
    if (cost > max_leaf_cost - leaf_cost) {
        logger.warning << "k-D tree leaves full, brushes left out of them" << std::endl;
        leaf_cost_exceeded = true;
        return;
    }
    leaf_cost += cost;
    current->brushes.push_back(brush);
}

void Collision_set_bsp::clip_brush(const Collision_brush& brush, const Vector3f& start,
                                   Vector3f& end, float radius)
{
    float best = -99999;
    const Collision_plane* chosen = nullptr;
    for (const Collision_plane& plane : brush.planes) {
        Vector3f normal(plane.a, plane.b, plane.c);
        float s = dot(normal, start) + plane.d - radius;
        // Only planes the start is outside of (grown by the radius) count.
        if (s <= 0)
            continue;
        float e = dot(normal, end) + plane.d - radius;
        if (e > 0)
            return;  // the end is outside the brush as well
        if (e < 0 && e > best) {
            best = e;
            chosen = &plane;
        }
    }
    if (!chosen)
        return;
    if (best <= -10) {
        logger.warning << "min_fraction to large! (" << best << ")" << std::endl;
        return;
    }
    end = end - (best - 0.001f) * Vector3f(chosen->a, chosen->b, chosen->c);
}

void Collision_set_bsp::trace_node(const Collision_node& node, const Vector3f& start,
                                   Vector3f& end, float radius)
{
    const Collision_node* current = &node;
    for (;;) {
        for (const Collision_brush* brush : current->brushes)
            clip_brush(*brush, start, end, radius);
        if (is_leaf(*current))
            return;
        // Decided on the end as the clipping so far left it.
        float s = coordinate(start, current->axis);
        float e = coordinate(end, current->axis);
        float hi = current->dist + radius;
        float lo = current->dist - radius;
        if (s >= hi && e >= hi)
            current = current->above.get();
        else if (s <= lo && e <= lo)
            current = current->below.get();
        else if (s < hi) {
            trace_node(*current->below, start, end, radius);
            current = current->above.get();
        } else {
            trace_node(*current->above, start, end, radius);
            current = current->below.get();
        }
    }
}

void Collision_set_bsp::trace(const Vector3f& start, Vector3f& end, float radius)
{
    if (!root)
        return;
    // A copy, so a caller passing one vector as both start and end still
    // traces from where the move began.
    const Vector3f from = start;
    trace_node(*root, from, end, radius);
}
