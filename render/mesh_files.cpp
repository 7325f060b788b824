// The text and binary mesh formats of Batch: readers over a stream or a
// byte range, writers to a stream or a byte string, and thin file wrappers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/byte_reader.h"
#include "core/file_bytes.h"
#include "core/logger.h"
#include "render/batch.h"

namespace {

void put_u16(std::string& out, std::uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += char((v >> shift) & 0xFF);
}

enum class Number { read, missing, out_of_range };

// A decimal integer token (an optional sign, then digits only) no greater
// than `max`. Negative numbers other than -0 are out of range.
Number parse_unsigned(const std::string& token, std::uint64_t max, std::uint64_t& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    if (i == token.size())
        return Number::missing;
    std::uint64_t v = 0;
    bool too_big = false;
    for (; i < token.size(); ++i) {
        if (token[i] < '0' || token[i] > '9')
            return Number::missing;
        v = v * 10 + std::uint64_t(token[i] - '0');
        if (v > max)
            too_big = true, v = max + 1;  // keeps v bounded for long digit runs
    }
    if (too_big || (negative && v != 0))
        return Number::out_of_range;
    value = v;
    return Number::read;
}

// A whole token that reads as a finite float.
bool parse_float(const std::string& token, float& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    float v = std::strtof(token.c_str(), &end);
    if (end != token.c_str() + token.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// A token as the log shows it: long ones cut short.
std::string shortened(const std::string& token)
{
    const std::size_t longest = 32;
    return token.size() > longest ? token.substr(0, longest) + "..." : token;
}

std::string quoted(const std::string& token)
{
    return "'" + shortened(token) + "'";
}

std::string range_text(const std::string& what, const std::string& token, std::uint64_t max)
{
    return what + " " + quoted(token) + " is outside 0 to " + std::to_string(max);
}

// Reads one integer after `keyword`. On failure `fault` (out of range:
// reject) or `stop` (no number: reading ends) says why.
bool read_count(std::istream& in, const char* keyword, std::uint64_t max, std::uint64_t& value, std::string& fault,
                std::string& stop)
{
    std::string token;
    if (!(in >> token)) {
        stop = std::string("no number after ") + keyword;
        return false;
    }
    switch (parse_unsigned(token, max, value)) {
    case Number::read:
        return true;
    case Number::out_of_range:
        fault = range_text(keyword, token, max);
        return false;
    case Number::missing:
        stop = quoted(token) + " after " + keyword + " is not a number";
        return false;
    }
    return false;
}

std::uint32_t type_of_word(const std::string& word)
{
    for (std::uint32_t type = 0; type < 6; ++type)
        if (word == Batch::type_word(type))
            return type;
    // Any other word, "color" among them, names a colour.
    return Vertex_element::COLOR;
}

}  // namespace

bool Batch::read_mesh(std::istream& in, const std::string& name)
{
    clear();
    // Everything is read into a scratch batch and taken over only when the
    // whole of it passes, so a rejected file leaves this batch cleared.
    Batch read;
    read.elements = elements;
    std::string fault;  // set: the file is rejected
    std::string stop;   // set: reading ended early, what was read is kept
    std::string token;
    while (fault.empty() && stop.empty() && in >> token) {
        if (token == "format") {
            std::string word;
            if (!(in >> word)) {
                stop = "no type word after format";
                break;
            }
            std::uint64_t size = 0, offset = 0, index = 0;
            if (!read_count(in, "format size", 0xFFFFFFFFu, size, fault, stop) ||
                !read_count(in, "format offset", 0xFFFFFFFFu, offset, fault, stop))
                break;
            if (offset + size > max_vertex_elements) {
                fault = "format " + shortened(word) + " " + std::to_string(size) + " " +
                        std::to_string(offset) + " ends past the " + std::to_string(max_vertex_elements) +
                        " floats a vertex can hold";
                break;
            }
            // A missing index is 0; the element still counts.
            if (!read_count(in, "format index", 0xFFFFFFFFu, index, fault, stop) && !fault.empty())
                break;
            read.add_element_at(type_of_word(word), std::uint32_t(size), std::uint32_t(offset),
                                std::uint32_t(index));
        } else if (token == "num_vertices" || token == "num_indices") {
            std::uint64_t count = 0;
            if (!read_count(in, token.c_str(), 0xFFFF, count, fault, stop))
                break;
            (token == "num_vertices" ? read.num_vertices : read.num_indices) = std::uint16_t(count);
        } else if (token == "vertex_elements") {
            std::uint64_t width = 0;
            if (!read_count(in, "vertex_elements", max_vertex_elements, width, fault, stop))
                break;
            read.vertex_elements = std::uint16_t(width);
        } else if (token == "vertices") {
            read.vertex_size = std::uint16_t(4 * read.vertex_elements);
            std::size_t count = std::size_t(read.num_vertices) * read.vertex_elements;
            read.vertices.clear();
            // Grown as floats arrive, so a count the file cannot back
            // allocates no more than the file's length warrants.
            read.vertices.reserve(std::min<std::size_t>(count, 1 << 16));
            for (std::size_t i = 0; i < count && fault.empty(); ++i) {
                float value = 0;
                if (!(in >> token))
                    fault = "the vertices end after " + std::to_string(i) + " of " + std::to_string(count) +
                            " floats";
                else if (!parse_float(token, value))
                    fault = "vertex float " + std::to_string(i) + " " + quoted(token) + " is not a finite number";
                else
                    read.vertices.push_back(value);
            }
        } else if (token == "indices") {
            std::size_t count = read.num_indices;
            read.indices.clear();
            read.indices.reserve(count);
            for (std::size_t i = 0; i < count && fault.empty(); ++i) {
                std::uint64_t value = 0;
                if (!(in >> token))
                    fault = "the indices end after " + std::to_string(i) + " of " + std::to_string(count);
                else if (parse_unsigned(token, 0xFFFF, value) != Number::read)
                    fault = "index " + std::to_string(i) + " " + quoted(token) +
                            " is not a number from 0 to 65535";
                else
                    read.indices.push_back(std::uint16_t(value));
            }
        }
        // Any other token is skipped.
    }
    if (fault.empty() && !stop.empty())
        logger.warning << "Mesh " << name << ": " << stop << ", reading stops there" << std::endl;

    if (fault.empty()) {
        read.vertex_size = std::uint16_t(4 * read.vertex_elements);
        // Without indices the vertices are drawn in their order.
        if (read.num_indices == 0) {
            read.num_indices = read.num_vertices;
            read.indices.resize(read.num_vertices);
            for (std::size_t i = 0; i < read.indices.size(); ++i)
                read.indices[i] = std::uint16_t(i);
        }
        read.primitive_type = 0;
        read.update_cached_offsets();
        fault = read.find_fault();
    }
    if (!fault.empty()) {
        logger.warning << "Mesh " << name << " rejected: " << fault << std::endl;
        return false;
    }
    take_contents(read);
    compute_tangents();
    return true;
}

bool Batch::load_mesh(const std::string& file_name)
{
    clear();
    std::string text;
    if (!read_file_bytes(file_name, text, max_mesh_file_bytes)) {
        logger.warning << "Unable to open mesh " << file_name << std::endl;
        return false;
    }
    std::istringstream in(std::move(text));
    return read_mesh(in, file_name);
}

bool Batch::write_mesh(std::ostream& out) const
{
    std::string fault = find_fault();
    if (!fault.empty()) {
        logger.warning << "Mesh not written: " << fault << std::endl;
        return false;
    }
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out.flags(std::ios::dec);
    out.precision(6);
    for (const Vertex_element& e : elements) {
        // Drawing ignores an element of an unknown type; written without a
        // word it would not read back, so it is left out.
        std::string word = type_word(e.type);
        if (word.empty())
            continue;
        word.resize(9, ' ');
        out << "format\t\t" << word << ' ' << e.size << ' ' << e.offset << ' ' << e.index << '\n';
    }
    out << '\n';
    out << "num_vertices\t" << num_vertices << '\n';
    out << "num_indices\t\t" << num_indices << '\n';
    out << "vertex_elements\t" << vertex_elements << "\n\n";
    out << "vertices\n";
    for (std::size_t v = 0; v < num_vertices; ++v) {
        for (std::size_t f = 0; f < vertex_elements; ++f)
            out << vertices[v * vertex_elements + f] << ' ';
        out << '\n';
    }
    out << "\nindices\n";
    for (std::size_t i = 0; i < num_indices; ++i) {
        out << indices[i] << ' ';
        if (i % 3 == 2 || i + 1 == num_indices)
            out << '\n';
    }
    out.flags(flags);
    out.precision(precision);
    return bool(out);
}

bool Batch::save_mesh(const std::string& file_name) const
{
    std::ostringstream text;
    if (!write_mesh(text))
        return false;
    std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    if (!out) {
        logger.warning << "Unable to write mesh " << file_name << std::endl;
        return false;
    }
    return true;
}

bool Batch::read_bin(const unsigned char* data, std::size_t size, const std::string& name)
{
    clear();
    Byte_reader in(data, size);
    Batch read;
    std::string fault;
    read.num_vertices = std::uint16_t(in.u16());
    read.num_indices = std::uint16_t(in.u16());
    read.vertex_size = std::uint16_t(in.u16());
    read.primitive_type = std::int32_t(in.u32());
    std::uint32_t count = in.u32();
    if (!in.ok) {
        fault = "its " + std::to_string(size) + " bytes end inside the 14-byte header";
    } else if (read.vertex_size % 4 != 0) {
        fault = "vertex_size " + std::to_string(read.vertex_size) + " is not a multiple of 4";
    } else if (count > in.left / 16) {
        fault = std::to_string(count) + " elements need " + std::to_string(std::uint64_t(count) * 16) +
                " bytes, the file holds " + std::to_string(in.left) + " more";
    } else {
        read.elements.resize(count);
        for (Vertex_element& e : read.elements) {
            e.type = in.u32();
            e.size = in.u32();
            e.offset = in.u32();
            e.index = in.u32();
        }
        read.vertex_elements = std::uint16_t(read.vertex_size / 4);
        std::size_t vertex_bytes = std::size_t(read.num_vertices) * read.vertex_size;
        std::size_t index_bytes = std::size_t(read.num_indices) * 2;
        if (vertex_bytes > in.left) {
            fault = std::to_string(read.num_vertices) + " vertices of " + std::to_string(read.vertex_size) +
                    " bytes need " + std::to_string(vertex_bytes) + " bytes, the file holds " +
                    std::to_string(in.left) + " more";
        } else if (index_bytes > in.left - vertex_bytes) {
            fault = std::to_string(read.num_indices) + " indices need " + std::to_string(index_bytes) +
                    " bytes, the file holds " + std::to_string(in.left - vertex_bytes) + " more";
        } else {
            read.vertices.resize(vertex_bytes / 4);
            for (float& v : read.vertices)
                v = in.f32();
            read.indices.resize(read.num_indices);
            for (std::uint16_t& i : read.indices)
                i = std::uint16_t(in.u16());
            read.update_cached_offsets();
            fault = read.find_fault();
        }
    }
    if (!fault.empty()) {
        logger.warning << "Binary mesh " << name << " rejected: " << fault << std::endl;
        return false;
    }
    take_contents(read);
    return true;
}

bool Batch::load_bin(const std::string& file_name)
{
    clear();
    std::string bytes;
    if (!read_file_bytes(file_name, bytes, max_bin_file_bytes)) {
        logger.warning << "Unable to open binary mesh " << file_name << std::endl;
        return false;
    }
    return read_bin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), file_name);
}

bool Batch::write_bin(std::string& out) const
{
    out.clear();
    std::string fault = find_fault();
    if (!fault.empty()) {
        logger.warning << "Binary mesh not written: " << fault << std::endl;
        return false;
    }
    out.reserve(14 + 16 * elements.size() + 4 * vertices.size() + 2 * indices.size());
    put_u16(out, num_vertices);
    put_u16(out, num_indices);
    put_u16(out, vertex_size);
    put_u32(out, std::uint32_t(primitive_type));
    put_u32(out, std::uint32_t(elements.size()));
    for (const Vertex_element& e : elements) {
        put_u32(out, e.type);
        put_u32(out, e.size);
        put_u32(out, e.offset);
        put_u32(out, e.index);
    }
    for (float v : vertices) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put_u32(out, bits);
    }
    for (std::uint16_t i : indices)
        put_u16(out, i);
    return true;
}

bool Batch::save_bin(const std::string& file_name) const
{
    std::string bytes;
    if (!write_bin(bytes))
        return false;
    std::ofstream out(file_name, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
        logger.warning << "Unable to write binary mesh " << file_name << std::endl;
        return false;
    }
    return true;
}
