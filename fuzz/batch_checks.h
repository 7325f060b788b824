#pragma once

// Checks shared by the mesh reader fuzz targets: the invariants every batch
// a reader accepts or leaves behind must hold, and the operations that
// later read its data, each followed by the same checks. A broken
// invariant traps; the sanitizers catch any access outside the arrays.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "render/batch.h"

namespace batch_checks {

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline void check_invariants(const Batch& b)
{
    require(b.vertex_elements <= Batch::max_vertex_elements);
    require(b.vertex_size == 4u * b.vertex_elements);
    require(b.vertices.size() == std::size_t(b.num_vertices) * b.vertex_elements);
    require(b.indices.size() == b.num_indices);
    for (std::uint16_t index : b.indices)
        require(index < b.num_vertices);
    for (const Vertex_element& e : b.elements)
        require(std::uint64_t(e.offset) + e.size <= b.vertex_elements);
    // Cached offsets: the last element of the type with index 0, else 0.
    const std::uint16_t* cached[] = {&b.vertex_offset, &b.normal_offset, &b.texcoord_offset, nullptr,
                                     &b.tangent_s_offset, &b.tangent_t_offset};
    for (std::uint32_t type = 0; type < 6; ++type) {
        if (!cached[type])
            continue;
        std::uint32_t want = 0;
        for (const Vertex_element& e : b.elements)
            if (e.type == type && e.index == 0)
                want = e.offset;
        require(*cached[type] == want);
    }
    require(b.find_fault().empty());
}

// What the batch looks like when a reader rejected it: no arrays.
inline void check_cleared(const Batch& b)
{
    require(b.vertices.empty() && b.indices.empty());
    require(b.num_vertices == 0 && b.num_indices == 0 && b.vertex_elements == 0 && b.vertex_size == 0);
    require(b.primitive_type == 0);
}

// Every vector written by compute_normals / compute_tangents has a
// direction of unit length or none at all: never NaN, never infinite.
inline void check_directions(const Batch& b, std::uint16_t offset)
{
    for (std::size_t v = 0; v < b.num_vertices; ++v) {
        const float* p = &b.vertices[v * b.vertex_elements + offset];
        double length = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        require(length == 0 || std::fabs(length - 1) < 1e-4);
    }
}

inline bool overlap(std::uint32_t a, std::uint32_t b)
{
    return a < b + 3 && b < a + 3;
}

inline void run_operations(const Batch& loaded)
{
    Batch normals = loaded;
    if (normals.compute_normals()) {
        check_invariants(normals);
        check_directions(normals, normals.normal_offset);
    } else {
        require(normals.elements == loaded.elements && normals.vertex_elements == loaded.vertex_elements);
    }

    Batch tangents = loaded;
    if (tangents.compute_tangents()) {
        check_invariants(tangents);
        // tangent_s is written last, so it is whole even where a file lays
        // the two over each other.
        check_directions(tangents, tangents.tangent_s_offset);
        if (!overlap(tangents.tangent_s_offset, tangents.tangent_t_offset))
            check_directions(tangents, tangents.tangent_t_offset);
    } else {
        require(tangents.elements == loaded.elements && tangents.vertex_elements == loaded.vertex_elements);
    }

    // Finding and removing elements; the first few are enough to reach
    // every branch, and keep large layouts fast.
    const std::size_t tries = loaded.elements.size() < 8 ? loaded.elements.size() : 8;
    for (std::size_t i = 0; i < tries; ++i) {
        const Vertex_element e = loaded.elements[i];
        std::uint32_t position = 0xFFFFFFFFu;
        require(loaded.find_element(e.type, e.index, &position));
        require(position <= i && loaded.elements[position].type == e.type &&
                loaded.elements[position].index == e.index);
        Batch removed = loaded;
        if (removed.remove_element(e.type, e.index)) {
            require(removed.elements.size() + 1 == loaded.elements.size());
            require(removed.vertex_elements + loaded.elements[position].size == loaded.vertex_elements);
            check_invariants(removed);
        } else {
            require(removed.elements == loaded.elements && removed.vertices.size() == loaded.vertices.size());
        }
    }
    // A set number no element has is not found.
    std::uint64_t unused = 0;
    for (const Vertex_element& e : loaded.elements)
        if (e.type == Vertex_element::VERTEX && e.index >= unused)
            unused = std::uint64_t(e.index) + 1;
    if (unused <= 0xFFFFFFFFu)
        require(!loaded.find_element(Vertex_element::VERTEX, std::uint32_t(unused)));
}

// The binary writer and reader give back exactly what they were given.
inline void check_binary_round_trip(const Batch& b)
{
    std::string bytes;
    require(b.write_bin(bytes));
    Batch again;
    require(again.read_bin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "round trip"));
    require(again.num_vertices == b.num_vertices && again.num_indices == b.num_indices);
    require(again.vertex_size == b.vertex_size && again.primitive_type == b.primitive_type);
    require(again.elements == b.elements && again.indices == b.indices);
    require(again.vertices.size() == b.vertices.size());
    require(b.vertices.empty() ||
            std::memcmp(again.vertices.data(), b.vertices.data(), b.vertices.size() * sizeof(float)) == 0);
    check_invariants(again);
}

// The text writer and reader keep the structure; floats are rounded to six
// digits, so a batch of finite floats always reads back.
inline void check_text_round_trip(const Batch& b)
{
    std::ostringstream out;
    require(b.write_mesh(out));
    bool finite = true;
    for (float f : b.vertices)
        finite = finite && std::isfinite(f);
    // An element of an unknown type is written without a word, so its line
    // reads back as something else: the reader only has to stay sound.
    bool unknown_type = false;
    for (const Vertex_element& e : b.elements)
        unknown_type = unknown_type || e.type >= 6;
    std::istringstream in(out.str());
    Batch again;
    bool read = again.read_mesh(in, "round trip");
    if (unknown_type) {
        if (read)
            check_invariants(again);
        else
            check_cleared(again);
        return;
    }
    if (!read) {
        require(!finite);
        check_cleared(again);
        return;
    }
    check_invariants(again);
    require(again.num_vertices == b.num_vertices && again.vertex_elements >= b.vertex_elements);
    if (b.num_indices != 0)
        require(again.indices == b.indices);
    else
        require(again.num_indices == b.num_vertices);
    // The elements come back in order; tangents may follow.
    require(again.elements.size() >= b.elements.size());
    require(std::vector<Vertex_element>(again.elements.begin(), again.elements.begin() + b.elements.size()) ==
            b.elements);
}

}  // namespace batch_checks
