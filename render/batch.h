#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class File_input_text;

// One attribute of a batch's vertex layout: `size` floats starting `offset`
// floats into every vertex. `index` numbers the sets of one type; a
// texcoord set is drawn on the texture unit of that number.
struct Vertex_element {
    // Types. The text mesh format names them by these words: "vertex",
    // "normal", "texcoord", "color", "tangent_s", "tangent_t".
    static constexpr std::uint32_t VERTEX = 0;
    static constexpr std::uint32_t NORMAL = 1;
    static constexpr std::uint32_t TEXCOORD = 2;
    static constexpr std::uint32_t COLOR = 3;
    static constexpr std::uint32_t TANGENT_S = 4;
    static constexpr std::uint32_t TANGENT_T = 5;

    std::uint32_t type = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint32_t index = 0;
};

inline bool operator==(const Vertex_element& a, const Vertex_element& b)
{
    return a.type == b.type && a.size == b.size && a.offset == b.offset && a.index == b.index;
}
inline bool operator!=(const Vertex_element& a, const Vertex_element& b) { return !(a == b); }

// Drawable geometry: `num_vertices` interleaved vertices of `vertex_elements`
// floats each (vertex i starts at float i x vertex_elements), laid out as
// `elements` describes, and `num_indices` 16-bit vertex numbers drawn as
// `primitive_type`: 0 triangle list, 1 quads, 2 triangle strip, any other
// value points.
//
// The batch is consistent when find_fault() is empty: the arrays hold
// exactly what the counts say, every index names a vertex and every element
// lies inside the vertex. The readers only ever leave a consistent batch;
// compute_normals, compute_tangents, add_element, remove_element and drawing
// refuse an inconsistent one instead of reading outside the arrays.
//
// The five cached offsets follow one rule: the offset of the last element
// in the list of that type with index 0, or 0 when there is none (colour has
// no cached offset).
//
// Made by the registry of Batch under "batch"; the OpenGL renderer replaces
// that creator with one of Batch_opengl.
class Batch {
public:
    // vertex_size is a 16-bit byte count, so a vertex holds at most this
    // many floats.
    static constexpr std::uint32_t max_vertex_elements = 16383;
    // Mesh files larger than these are refused as unreadable.
    static constexpr std::size_t max_bin_file_bytes = std::size_t(1) << 30;
    static constexpr std::size_t max_mesh_file_bytes = std::size_t(1) << 30;

    Batch() = default;
    virtual ~Batch() = default;

    // Empties the batch, elements included, then reads the binary mesh file
    // of the key "file_bin" and the text mesh file of the key "file_mesh",
    // in that order; with both, the text file's arrays replace the binary
    // file's and its elements follow the binary file's.
    virtual void load(File_input_text& block);
    // Draws with every vertex attribute. Nothing in a plain batch.
    virtual void draw() {}
    // Draws positions only, for depth passes. Nothing in a plain batch.
    virtual void draw_positions() {}
    // Sends the arrays to buffer objects. A plain batch has none: false.
    virtual bool upload() { return false; }

    // Frees both arrays; counts, widths, cached offsets and the primitive
    // type become 0. The element list is kept.
    void clear();

    // Whether an element of that type and index is in the list; `position`
    // receives the list position of the first one.
    bool find_element(std::uint32_t type, std::uint32_t index, std::uint32_t* position = nullptr) const;
    // Appends `size` zero floats to every vertex, described by a new
    // element. False, with nothing changed, when the type and index are
    // there already, when the vertex would grow past max_vertex_elements or
    // when the batch is not consistent.
    bool add_element(std::uint32_t type, std::uint32_t size, std::uint32_t index);
    // Appends an element that describes floats already in place (the caller
    // fills the vertices), widening the vertex when the element ends past
    // it. No check for an existing element: with two of one type and index
    // 0, find_element finds the first and the cached offset is the second's.
    // False, with nothing changed, when the element would end past
    // max_vertex_elements.
    bool add_element_at(std::uint32_t type, std::uint32_t size, std::uint32_t offset, std::uint32_t index);
    // Removes the first element of that type and index and its floats from
    // every vertex; elements behind those floats move down. False, with
    // nothing changed, when there is no such element, when another element
    // shares any of its floats or when the batch is not consistent.
    bool remove_element(std::uint32_t type, std::uint32_t index);

    // Per-vertex normals of an indexed triangle list, the element (normal,
    // 3, 0) added when missing. Each triangle adds its unit face normal
    // (counter-clockwise front) to its three vertices; a zero-area triangle
    // adds nothing. Only the vertices an index names start from zero: every
    // vertex's normal is then made unit length, a zero one staying zero, so
    // a vertex that no index names keeps its direction. False, with
    // nothing changed, when the batch has no indices, is not a triangle list
    // (primitive type 0) or cannot be computed on (logged).
    bool compute_normals();
    // Per-vertex tangents along the first (tangent_s) and second
    // (tangent_t) texture coordinate of set 0, both elements added when
    // missing. With n the normal as stored, not made unit length (the first
    // three floats of the vertex when there is no normal element), and S
    // and T the summed directions: tangent_t = unit(T - n (n . T)) and
    // tangent_s = unit(S - n (n . S) - n (n . tangent_t)), both orthogonal
    // to a unit normal; tangent_s is not made orthogonal to tangent_t. Zero
    // sums and zero-area triangles behave as in compute_normals; a vertex
    // no index names keeps its tangents, taken off its normal and made unit
    // length like every other. False, with nothing changed, without
    // indices, without a texcoord element of index 0, when not a triangle
    // list, or when it cannot be computed on (logged).
    bool compute_tangents();

    // Takes over arrays a caller built for the current layout: num_vertices
    // becomes the float count / vertex_elements, num_indices the index
    // count. False, logged, with nothing taken, when the arrays do not fit
    // the layout and the 16-bit counts or an index names no vertex.
    bool set_arrays(std::vector<float>&& new_vertices, std::vector<std::uint16_t>&& new_indices);

    // Why the batch is not consistent, in words; empty when it is.
    std::string find_fault() const;

    // Text mesh format. The readers leave the batch cleared (its element
    // list as it was) and log "Mesh <name> rejected: <why>" when the content
    // cannot be taken: an array value that is missing or cannot be read, a
    // count outside its 16-bit range, an index that names no vertex, an
    // element outside the vertex. `name` identifies the source in the log.
    // A file that cannot be opened leaves the batch cleared, with no line.
    //
    // A text mesh is a triangle list; without indices its vertices are
    // taken in order. Tangents are computed when it has texture coordinates
    // of set 0. Numbers are read by stream extraction, so "3.0" reads 3 and
    // ".0" is then skipped like every token that is no keyword. A count or
    // format value that cannot be read ends the reading, keeping what came
    // before.
    bool load_mesh(const std::string& file_name);
    bool read_mesh(std::istream& in, const std::string& name);
    // Writes the format read_mesh reads: elements, counts, vertices with six
    // significant digits, indices. The primitive type is not written, and an
    // element of an unknown type is written without a word, which does not
    // read back. A batch that is not consistent is not written (false).
    bool save_mesh(const std::string& file_name) const;
    bool write_mesh(std::ostream& out) const;

    // Binary mesh format, little-endian: num_vertices, num_indices and
    // vertex_size (16 bits each), primitive_type (signed 32 bits), the
    // element count n (32 bits), n elements of four 32-bit fields, the
    // vertices as floats, the 16-bit indices. Rejected, as for the text
    // format, are also a vertex_size that is not a multiple of 4 and any
    // part the file is too short to hold.
    bool load_bin(const std::string& file_name);
    bool read_bin(const unsigned char* data, std::size_t size, const std::string& name);
    // Writes every element, also of unknown types; refuses, as save_mesh
    // does, a batch that is not consistent.
    bool save_bin(const std::string& file_name) const;
    bool write_bin(std::string& out) const;

    // The word of the text mesh format for a type; empty for an unknown one.
    static const char* type_word(std::uint32_t type);

    std::vector<float> vertices;
    std::vector<std::uint16_t> indices;
    std::uint16_t num_vertices = 0;
    std::uint16_t num_indices = 0;
    std::uint16_t vertex_size = 0;
    std::uint16_t vertex_elements = 0;
    std::uint16_t vertex_offset = 0;
    std::uint16_t normal_offset = 0;
    std::uint16_t texcoord_offset = 0;
    std::uint16_t tangent_s_offset = 0;
    std::uint16_t tangent_t_offset = 0;
    std::vector<Vertex_element> elements;
    int primitive_type = 0;

private:
    // Sets the five cached offsets from the element list.
    void update_cached_offsets();
    // The cached offset of a type, or null for one without (colour, unknown).
    std::uint16_t* cached_offset(std::uint32_t type);
    // Moves the arrays, counts, widths, primitive type and element list of
    // a batch a reader filled into this one.
    void take_contents(Batch& read);
    // Whether `count` floats from `offset` lie inside the vertex.
    bool fits(std::uint32_t offset, std::uint32_t count) const;
};
