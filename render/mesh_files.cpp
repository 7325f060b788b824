// The text and binary mesh formats of Batch: readers over a stream or a
// byte range, writers to a stream or a byte string, and thin file wrappers.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

enum class Number { read, failed, out_of_range };

// One integer by stream extraction, as every number of the text format is
// read: "3.0" reads 3 and leaves ".0" for the next token. A value that
// cannot be extracted (no digits, or past the range of long long) fails and
// leaves the stream failed; one extracted outside 0 to `max` is out of
// range, with the value in `value`.
Number extract(std::istream& in, long long max, long long& value)
{
    long long v = 0;
    if (!(in >> v))
        return Number::failed;
    value = v;
    return v < 0 || v > max ? Number::out_of_range : Number::read;
}

// A word as the log shows it: long ones cut short.
std::string shortened(const std::string& word)
{
    const std::size_t longest = 32;
    return word.size() > longest ? word.substr(0, longest) + "..." : word;
}

std::string range_text(const std::string& what, long long value, long long max)
{
    return what + " " + std::to_string(value) + " is outside 0 to " + std::to_string(max);
}

// Whether nothing but white space is left.
bool at_end(std::istream& in)
{
    return (in >> std::ws).eof();
}

// One integer after `keyword`. False when it is out of range (`fault` says
// why: the file is rejected) or cannot be read (`fault` stays empty: the
// reading ends there).
bool read_count(std::istream& in, const char* keyword, long long max, long long& value, std::string& fault)
{
    switch (extract(in, max, value)) {
    case Number::read:
        return true;
    case Number::out_of_range:
        fault = range_text(keyword, value, max);
        return false;
    case Number::failed:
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
    // Numbers are read in decimal whatever the caller's stream was set to.
    const std::ios::fmtflags flags = in.flags();
    in.flags(std::ios::dec | std::ios::skipws);
    // Everything is read into a scratch batch and taken over only when the
    // whole of it passes, so a rejected file leaves this batch cleared.
    Batch read;
    read.elements = elements;
    std::string fault;  // set: the file is rejected
    bool reading = true;  // false: a value could not be read, what was read is kept
    std::string token;
    while (fault.empty() && reading && in >> token) {
        if (token == "format") {
            std::string word;
            long long size = 0, offset = 0, index = 0;
            if (!(in >> word) || !read_count(in, "format size", 0xFFFFFFFFll, size, fault) ||
                !read_count(in, "format offset", 0xFFFFFFFFll, offset, fault)) {
                reading = false;
                break;
            }
            if (offset + size > max_vertex_elements) {
                fault = "format " + shortened(word) + " " + std::to_string(size) + " " +
                        std::to_string(offset) + " ends past the " + std::to_string(max_vertex_elements) +
                        " floats a vertex can hold";
                break;
            }
            // An index that cannot be read is 0 and the element still
            // counts; the failed read ends the reading after it.
            if (!read_count(in, "format index", 0xFFFFFFFFll, index, fault)) {
                if (!fault.empty())
                    break;
                index = 0;
                reading = false;
            }
            read.add_element_at(type_of_word(word), std::uint32_t(size), std::uint32_t(offset),
                                std::uint32_t(index));
        } else if (token == "num_vertices" || token == "num_indices") {
            long long count = 0;
            if (!read_count(in, token.c_str(), 0xFFFF, count, fault)) {
                reading = false;
                break;
            }
            (token == "num_vertices" ? read.num_vertices : read.num_indices) = std::uint16_t(count);
        } else if (token == "vertex_elements") {
            long long width = 0;
            if (!read_count(in, "vertex_elements", max_vertex_elements, width, fault)) {
                reading = false;
                break;
            }
            read.vertex_elements = std::uint16_t(width);
        } else if (token == "vertices") {
            read.vertex_size = std::uint16_t(4 * read.vertex_elements);
            std::size_t count = std::size_t(read.num_vertices) * read.vertex_elements;
            read.vertices.clear();
            // Grown as floats arrive, so a count the file cannot back
            // allocates no more than the file's length warrants.
            read.vertices.reserve(std::min<std::size_t>(count, 1 << 16));
            for (std::size_t i = 0; i < count && fault.empty(); ++i) {
                // Extraction gives finite floats only: a value past the
                // float range fails, as a word does.
                float value = 0;
                if (at_end(in))
                    fault = "the vertices end after " + std::to_string(i) + " of " + std::to_string(count) +
                            " floats";
                else if (!(in >> value))
                    fault = "vertex float " + std::to_string(i) + " cannot be read as a number";
                else
                    read.vertices.push_back(value);
            }
        } else if (token == "indices") {
            std::size_t count = read.num_indices;
            read.indices.clear();
            read.indices.reserve(count);
            for (std::size_t i = 0; i < count && fault.empty(); ++i) {
                long long value = 0;
                if (at_end(in)) {
                    fault = "the indices end after " + std::to_string(i) + " of " + std::to_string(count);
                    break;
                }
                switch (extract(in, 0xFFFF, value)) {
                case Number::read:
                    read.indices.push_back(std::uint16_t(value));
                    break;
                case Number::out_of_range:
                    fault = range_text("index " + std::to_string(i), value, 0xFFFF);
                    break;
                case Number::failed:
                    fault = "index " + std::to_string(i) + " cannot be read as a number";
                    break;
                }
            }
        }
        // Any other token is skipped.
    }
    in.flags(flags);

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
    // A file that cannot be opened leaves the batch cleared, unannounced.
    if (!read_file_bytes(file_name, text, max_mesh_file_bytes))
        return false;
    std::istringstream in(std::move(text));
    return read_mesh(in, file_name);
}

bool Batch::write_mesh(std::ostream& out) const
{
    // Written from arrays that do not agree with the counts, the file would
    // be read from outside them.
    if (!find_fault().empty())
        return false;
    const std::ios::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out.flags(std::ios::dec);
    out.precision(6);
    for (const Vertex_element& e : elements) {
        // An element of an unknown type has no word. Its line does not read
        // back as it was written: the reader takes the size for the word.
        std::string word = type_word(e.type);
        if (!word.empty())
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
    return bool(out);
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
    if (!read_file_bytes(file_name, bytes, max_bin_file_bytes))
        return false;
    return read_bin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), file_name);
}

bool Batch::write_bin(std::string& out) const
{
    out.clear();
    if (!find_fault().empty())
        return false;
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
    return bool(out);
}
