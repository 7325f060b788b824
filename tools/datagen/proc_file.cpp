/*
 * Writes a world as the text of a portal map: the models with their surfaces, then the portals,
 * then the tree nodes. Each section states its counts before its items, taken from the containers
 * as they are written, except for the number of areas, which comes from the world itself. Portals
 * and nodes refer to areas and nodes by number, so the order of the lists carries meaning and must
 * be kept.
 */
#include "tools/datagen/proc_file.h"

#include "tools/datagen/number_text.h"

namespace datagen {

std::string area_name(int number) { return "_area" + std::to_string(number); }

namespace {

// Each number brings its own trailing space, which also sets off the closing parenthesis: ( 8 3 0
// ).
void append_point(std::string& out, Vec3 p)
{
    out += "( ";
    for (double v : {p.x, p.y, p.z}) {
        append_number(out, v);
        out += ' ';
    }
    out += ')';
}

void append_surface(std::string& out, const Surface& surface, std::size_t number)
{
    out += "\t/* surface ";
    append_number(out, number);
    out += " */ {\n\t\t\"";
    out += surface.material;
    out += "\" ";
    append_number(out, surface.vertices.size());
    out += ' ';
    append_number(out, surface.indices.size());
    out += '\n';
    for (std::size_t i = 0; i < surface.vertices.size(); ++i) {
        const Vertex& v = surface.vertices[i];
        out += i % 3 == 0 ? "\t\t( " : " ( ";
        // Eight numbers per vertex in a fixed order: position, texture coordinate, normal.
        for (double f : {v.position.x, v.position.y, v.position.z, v.s, v.t, v.normal.x, v.normal.y, v.normal.z}) {
            append_number(out, f);
            out += ' ';
        }
        out += ')';
        // Breaks the line after every third vertex and after the last one, so four vertices make
        // rows of three and one. The index loop below does the same with 24 to a row.
        if (i % 3 == 2 || i + 1 == surface.vertices.size())
            out += '\n';
    }
    for (std::size_t i = 0; i < surface.indices.size(); ++i) {
        out += i % 24 == 0 ? "\t\t" : " ";
        // The cast picks one overload of append_number, whatever integer type the indices have.
        append_number(out, static_cast<long long>(surface.indices[i]));
        if (i % 24 == 23 || i + 1 == surface.indices.size())
            out += '\n';
    }
    out += "\t}\n";
}

}  // namespace

std::string write_proc_file(const World& world)
{
    std::string out;
    // The title stands inside a comment here, so it must not contain the mark that closes one.
    out += "/* vorlane portal world \"" + world.title + "\", written by vorlane_datagen */\n\n";

    for (const Model& model : world.models) {
        out += "model { \"" + model.name + "\" ";
        append_number(out, model.surfaces.size());
        out += '\n';
        for (std::size_t i = 0; i < model.surfaces.size(); ++i)
            append_surface(out, model.surfaces[i], i);
        out += "}\n\n";
    }

    out += "interAreaPortals { ";
    append_number(out, world.area_count);
    out += ' ';
    append_number(out, world.portals.size());
    out += '\n';
    for (std::size_t i = 0; i < world.portals.size(); ++i) {
        const Portal_polygon& portal = world.portals[i];
        out += "\t/* portal ";
        append_number(out, i);
        out += " */ ";
        // The number of points comes first, then the two areas, then the points themselves.
        append_number(out, portal.points.size());
        out += ' ';
        append_number(out, portal.area_a);
        out += ' ';
        append_number(out, portal.area_b);
        for (Vec3 p : portal.points) {
            out += ' ';
            append_point(out, p);
        }
        out += '\n';
    }
    out += "}\n\n";

    out += "nodes { ";
    append_number(out, world.nodes.size());
    out += '\n';
    for (std::size_t i = 0; i < world.nodes.size(); ++i) {
        const Tree_node& node = world.nodes[i];
        out += "\t/* node ";
        append_number(out, i);
        out += " */ ( ";
        // A node is its plane and two child numbers. The first node of a grid world, with the
        // plane x = 0, reads ( 1 0 0 0 ) 1 0.
        for (double v : {node.plane.a, node.plane.b, node.plane.c, node.plane.d}) {
            append_number(out, v);
            out += ' ';
        }
        out += ") ";
        append_number(out, node.front);
        out += ' ';
        append_number(out, node.back);
        out += '\n';
    }
    out += "}\n";
    return out;
}

}  // namespace datagen
