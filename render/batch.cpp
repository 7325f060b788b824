/*
 * Keeps interleaved vertices, their indices and the element list that describes one vertex, and
 * derives normals and tangents from them. The layout comes first, by adding elements or by taking
 * another batch's contents; arrays handed over later are measured against it. Editing the layout
 * of a filled batch rewrites the float array, so that width, counts and data stay in step.
 * find_fault() checks that agreement, and the methods that index the arrays call it first and log
 * a refusal instead of touching the data. The cached offsets repeat what the element list says and
 * are renewed with it.
 */
#include "render/batch.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"

namespace {

Class_registration<Batch, Batch> register_batch("batch");

// Vectors in double: a cross product of float coordinates near the float
// limit overflows in float, but not in double.
struct Vec3d {
    double x, y, z;
};

Vec3d operator-(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d operator*(double f, const Vec3d& a) { return {f * a.x, f * a.y, f * a.z}; }
double dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1). The order of the arguments therefore
// decides to which side of a triangle its normal points.
Vec3d cross(const Vec3d& a, const Vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3d load3(const float* p) { return {p[0], p[1], p[2]}; }

// Narrows to float without a range check. The callers pass zeros or normalized vectors; sums go
// through add3(), which does check.
void store3(float* p, const Vec3d& v)
{
    p[0] = float(v.x);
    p[1] = float(v.y);
    p[2] = float(v.z);
}

// Unit length, or (0, 0, 0) for a vector without a direction: zero,
// infinite or not a number. Scaled by its largest component first, so that
// neither tiny nor huge components lose the length to underflow or
// overflow of the squares.
Vec3d normalize_or_zero(const Vec3d& v)
{
    double largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
    // fmax passes over a NaN when its other argument is a number, so `largest` can look fine while
    // one component is NaN. The sum brings such a component to light.
    if (!(largest > 0) || !std::isfinite(largest) || std::isnan(v.x + v.y + v.z))
        return {0, 0, 0};
    // With the largest component brought to 1 or -1, the squared length lies between 1 and 3. For
    // (3e-200, 4e-200, 0) the plain squares would underflow to 0; scaled, the vector is (0.75, 1,
    // 0) of length 1.25 and the result (0.6, 0.8, 0).
    Vec3d scaled = {v.x / largest, v.y / largest, v.z / largest};
    return (1 / std::sqrt(dot(scaled, scaled))) * scaled;
}

// Adds v to the three floats at p, unless v has no finite float value:
// one bad triangle must not spoil the sums of its vertices.
void add3(float* p, const Vec3d& v)
{
    const double largest = std::numeric_limits<float>::max();
    // Phrased as "not within the limit" because each comparison with a NaN is false; testing for
    // "above the limit" would let a NaN through into the sum.
    if (!(std::fabs(v.x) <= largest && std::fabs(v.y) <= largest && std::fabs(v.z) <= largest))
        return;
    p[0] += float(v.x);
    p[1] += float(v.y);
    p[2] += float(v.z);
}

// Text for log lines, such as "element normal size 3 offset 3 index 0". A type without a word
// shows its number: "element of type 9 size ...".
std::string describe(const Vertex_element& e)
{
    const char* word = Batch::type_word(e.type);
    std::string type = *word ? std::string(word) : "of type " + std::to_string(e.type);
    return "element " + type + " size " + std::to_string(e.size) + " offset " + std::to_string(e.offset) +
           " index " + std::to_string(e.index);
}

}  // namespace

void Batch::load(File_input_text& block)
{
    // A batch loaded again must not keep the layout of the earlier load.
    elements.clear();
    // clear() leaves the element list alone, which is why the list is emptied separately. With
    // neither key in the block the batch ends up empty.
    clear();
    std::string file_name;
    if (block.get_string("file_bin", file_name))
        load_bin(file_name);
    if (block.get_string("file_mesh", file_name))
        load_mesh(file_name);
}

// Drops the data and the counts but not the elements. With the width back at 0, an element of
// nonzero size that is still listed makes find_fault() report it, until the layout is set anew.
void Batch::clear()
{
    // Swapping with a temporary gives the memory back at once; vector::clear() would keep the
    // capacity.
    std::vector<float>().swap(vertices);
    std::vector<std::uint16_t>().swap(indices);
    num_vertices = 0;
    num_indices = 0;
    vertex_size = 0;
    vertex_elements = 0;
    vertex_offset = 0;
    normal_offset = 0;
    texcoord_offset = 0;
    tangent_s_offset = 0;
    tangent_t_offset = 0;
    primitive_type = 0;
}

// The type number is the position in the table, so the order of the words has to follow the
// numbering of the types. Numbers from 6 up give "", which describe() tests for.
const char* Batch::type_word(std::uint32_t type)
{
    static const char* const words[] = {"vertex", "normal", "texcoord", "color", "tangent_s", "tangent_t"};
    return type < 6 ? words[type] : "";
}

// The member that mirrors the offset of a type, or null for a type that has none. The callers
// write through it only for index 0, so a second texture coordinate set leaves the cached offset
// alone.
std::uint16_t* Batch::cached_offset(std::uint32_t type)
{
    switch (type) {
    case Vertex_element::VERTEX:
        return &vertex_offset;
    case Vertex_element::NORMAL:
        return &normal_offset;
    case Vertex_element::TEXCOORD:
        return &texcoord_offset;
    case Vertex_element::TANGENT_S:
        return &tangent_s_offset;
    case Vertex_element::TANGENT_T:
        return &tangent_t_offset;
    default:
        return nullptr;
    }
}

// Rebuilds the mirrors from the list alone. Of several elements with the same type and index 0 the
// last one wins, the same choice cached_element() makes. A type that is absent gets 0, which is
// also a valid offset, so presence has to be asked of the list.
void Batch::update_cached_offsets()
{
    vertex_offset = normal_offset = texcoord_offset = tangent_s_offset = tangent_t_offset = 0;
    for (const Vertex_element& e : elements) {
        std::uint16_t* cached = cached_offset(e.type);
        // An offset past the 16-bit range belongs to an element the batch
        // refuses anyway (find_fault); its cached offset must not wrap onto
        // a valid one.
        if (cached && e.index == 0)
            *cached = std::uint16_t(e.offset <= max_vertex_elements ? e.offset : 0);
    }
}

bool Batch::fits(std::uint32_t offset, std::uint32_t count) const
{
    // The sum is taken in 64 bits: in 32 bits an offset of 4294967295 plus a count of 3 would wrap
    // to 2 and seem to fit.
    return std::uint64_t(offset) + count <= vertex_elements;
}

// Returns the first disagreement found, or an empty string when layout, counts and arrays match.
// For example, 8 floats a vertex need a vertex_size of 32, and 3 such vertices need exactly 24
// floats and indices below 3. Overlapping elements are not a fault here, and primitive_type is
// left to the callers.
std::string Batch::find_fault() const
{
    if (vertex_elements > max_vertex_elements)
        return "vertex_elements " + std::to_string(vertex_elements) + " is above " +
               std::to_string(max_vertex_elements);
    if (vertex_size != 4u * vertex_elements)
        return "vertex_size " + std::to_string(vertex_size) + " is not 4 x vertex_elements " +
               std::to_string(vertex_elements);
    std::size_t floats = std::size_t(num_vertices) * vertex_elements;
    if (vertices.size() != floats)
        return "the vertex array holds " + std::to_string(vertices.size()) +
               " floats, not num_vertices x vertex_elements = " + std::to_string(floats);
    if (indices.size() != num_indices)
        return "the index array holds " + std::to_string(indices.size()) + " indices, not num_indices = " +
               std::to_string(num_indices);
    for (const Vertex_element& e : elements)
        if (!fits(e.offset, e.size))
            return describe(e) + " ends past a vertex of " + std::to_string(vertex_elements) + " floats";
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= num_vertices)
            return "index " + std::to_string(indices[i]) + " at position " + std::to_string(i) +
                   " is not below the vertex count " + std::to_string(num_vertices);
    return std::string();
}

// Takes the first match, and writes `position` only when there is one; a caller's initial value
// survives a miss.
bool Batch::find_element(std::uint32_t type, std::uint32_t index, std::uint32_t* position) const
{
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].type == type && elements[i].index == index) {
            if (position)
                *position = std::uint32_t(i);
            return true;
        }
    }
    return false;
}

// Appends the element behind the last float of the vertex and widens every stored vertex, with
// zeros in the new floats. An element already present gives false without a log line; a batch at
// fault or without room gives false with one.
bool Batch::add_element(std::uint32_t type, std::uint32_t size, std::uint32_t index)
{
    if (find_element(type, index))
        return false;
    std::string fault = find_fault();
    if (fault.empty() && std::uint64_t(vertex_elements) + size > max_vertex_elements)
        fault = "a vertex of " + std::to_string(vertex_elements) + " floats has no room for " +
                std::to_string(size) + " more";
    if (!fault.empty()) {
        logger.warning << "Element not added: " << fault << std::endl;
        return false;
    }

    Vertex_element element;
    element.type = type;
    element.size = size;
    element.offset = vertex_elements;
    element.index = index;
    elements.push_back(element);
    if (std::uint16_t* cached = cached_offset(type))
        if (index == 0)
            *cached = std::uint16_t(element.offset);

    // The old width is still needed to read the old array. Going from 3 to 6 floats, vertex 1 is
    // read from float 3 and written to float 6, and floats 9 to 11 stay 0.
    std::size_t old_width = vertex_elements;
    vertex_elements = std::uint16_t(vertex_elements + size);
    vertex_size = std::uint16_t(4 * vertex_elements);
    std::vector<float> widened(std::size_t(num_vertices) * vertex_elements, 0.0f);
    for (std::size_t v = 0; v < num_vertices; ++v)
        for (std::size_t f = 0; f < old_width; ++f)
            widened[v * vertex_elements + f] = vertices[v * old_width + f];
    vertices = std::move(widened);
    return true;
}

// Declares an element at a given place without touching the vertex array or looking for a
// duplicate. If the width grows while vertices are held, find_fault() reports the mismatch until
// set_arrays() brings data of the new width.
bool Batch::add_element_at(std::uint32_t type, std::uint32_t size, std::uint32_t offset, std::uint32_t index)
{
    std::uint64_t end = std::uint64_t(offset) + size;
    if (end > max_vertex_elements) {
        logger.warning << "Element not added: " << describe({type, size, offset, index}) << " ends past the "
                       << max_vertex_elements << " floats a vertex can hold" << std::endl;
        return false;
    }
    elements.push_back({type, size, offset, index});
    if (std::uint16_t* cached = cached_offset(type))
        if (index == 0)
            *cached = std::uint16_t(offset);
    // The width is the furthest end of an element, so the order of the calls doesn't matter: size
    // 2 at offset 6 makes it 8, and a later size 3 at offset 3 ends at 6 and leaves it at 8.
    if (end > vertex_elements) {
        vertex_elements = std::uint16_t(end);
        vertex_size = std::uint16_t(4 * end);
    }
    return true;
}

// Takes the element's floats out of every vertex and closes the gap. In a vertex of 8 floats with
// positions at 0, normals at 3 and texture coordinates at 6, removing the normals moves the
// texture coordinates to 3 and leaves 5 floats.
bool Batch::remove_element(std::uint32_t type, std::uint32_t index)
{
    std::uint32_t position = 0;
    if (!find_element(type, index, &position))
        return false;
    // A copy, because the erase below would leave a reference pointing at the following element or
    // past the end, while the size and offset are still needed.
    const Vertex_element removed = elements[position];
    std::string fault = find_fault();
    // Floats that another element also describes cannot leave the vertex
    // without breaking that element.
    for (std::size_t i = 0; fault.empty() && removed.size > 0 && i < elements.size(); ++i) {
        const Vertex_element& other = elements[i];
        if (i != position && other.offset < removed.offset + removed.size &&
            removed.offset < std::uint64_t(other.offset) + other.size)
            fault = describe(removed) + " shares floats with " + describe(other);
    }
    if (!fault.empty()) {
        logger.warning << "Element not removed: " << fault << std::endl;
        return false;
    }

    elements.erase(elements.begin() + position);
    // An element of size 0 owns no floats, so only its list entry goes and the array stays as it
    // is.
    if (removed.size > 0) {
        // Shifting by position in the vertex, not in the list, keeps a
        // layout right whose elements were not added in offset order.
        for (Vertex_element& e : elements)
            if (e.offset >= removed.offset + removed.size)
                e.offset -= removed.size;
        std::size_t old_width = vertex_elements;
        std::size_t new_width = old_width - removed.size;
        std::vector<float> narrowed(std::size_t(num_vertices) * new_width);
        for (std::size_t v = 0; v < num_vertices; ++v) {
            const float* from = &vertices[v * old_width];
            float* to = narrowed.data() + v * new_width;
            for (std::size_t f = 0; f < old_width; ++f)
                if (f < removed.offset || f >= removed.offset + removed.size)
                    *to++ = from[f];
        }
        vertices = std::move(narrowed);
        vertex_elements = std::uint16_t(new_width);
        vertex_size = std::uint16_t(4 * new_width);
    }
    // Both the erased element and the shifted ones can have mirrors, so all of them are rebuilt.
    update_cached_offsets();
    return true;
}

namespace {

// The element of a type with index 0 that the cached offset stands for: the
// last one in the list.
const Vertex_element* cached_element(const std::vector<Vertex_element>& elements, std::uint32_t type)
{
    // The result points into the vector, so it is good only until an element is added or removed.
    const Vertex_element* found = nullptr;
    for (const Vertex_element& e : elements)
        if (e.type == type && e.index == 0)
            found = &e;
    return found;
}

}  // namespace

// Sums the unit normals of the triangles around each vertex and normalizes the sum, so triangles
// count equally whatever their area. A vertex shared by faces (0, 0, 1) and (1, 0, 0) gets about
// (0.707, 0, 0.707). It needs an indexed list with primitive_type 0; without one it returns false
// and logs nothing.
bool Batch::compute_normals()
{
    if (num_indices == 0 || indices.empty() || primitive_type != 0)
        return false;
    std::string fault = find_fault();
    if (fault.empty() && !fits(vertex_offset, 3))
        fault = "positions at offset " + std::to_string(vertex_offset) + " end past a vertex of " +
                std::to_string(vertex_elements) + " floats";
    const Vertex_element* normal = cached_element(elements, Vertex_element::NORMAL);
    if (fault.empty() && normal && (normal->size < 3 || !fits(normal_offset, 3)))
        fault = "the normal " + describe(*normal) + " holds fewer than 3 floats";
    // Room is checked ahead so that the add_element() call below cannot be refused; its result is
    // not looked at.
    if (fault.empty() && !normal && vertex_elements + 3u > max_vertex_elements)
        fault = "a vertex of " + std::to_string(vertex_elements) + " floats has no room for a normal";
    if (!fault.empty()) {
        logger.warning << "Normals not computed: " << fault << std::endl;
        return false;
    }
    if (!normal)
        add_element(Vertex_element::NORMAL, 3, 0);

    // Read after add_element(), which may have widened the vertex by 3 floats.
    const std::size_t width = vertex_elements;
    // Only the vertices an index names start from zero; the others keep
    // their normal, which the last step makes unit length.
    for (std::uint16_t v : indices)
        store3(&vertices[v * width + normal_offset], {0, 0, 0});
    // Indices left over after the last whole triangle are ignored: with 7 indices the loop runs
    // for k = 0 and 3.
    for (std::size_t k = 0; k + 2 < num_indices; k += 3) {
        const std::size_t corner[3] = {indices[k], indices[k + 1], indices[k + 2]};
        Vec3d p0 = load3(&vertices[corner[0] * width + vertex_offset]);
        Vec3d p1 = load3(&vertices[corner[1] * width + vertex_offset]);
        Vec3d p2 = load3(&vertices[corner[2] * width + vertex_offset]);
        // A zero-area triangle has no face normal and adds nothing.
        Vec3d face = normalize_or_zero(cross(p1 - p0, p2 - p0));
        for (std::size_t c : corner)
            add3(&vertices[c * width + normal_offset], face);
    }
    for (std::size_t v = 0; v < num_vertices; ++v) {
        float* n = &vertices[v * width + normal_offset];
        store3(n, normalize_or_zero(load3(n)));
    }
    return true;
}

// Gives each vertex the directions in which its texture coordinates grow, made perpendicular to
// its normal. The normals are read, not computed, so they must be in place beforehand. Missing
// texture coordinates, no indices or another primitive type return false without a log line.
bool Batch::compute_tangents()
{
    if (num_indices == 0 || indices.empty())
        return false;
    if (!find_element(Vertex_element::TEXCOORD, 0) || primitive_type != 0)
        return false;
    std::string fault = find_fault();
    if (fault.empty() && !fits(vertex_offset, 3))
        fault = "positions at offset " + std::to_string(vertex_offset) + " end past a vertex of " +
                std::to_string(vertex_elements) + " floats";
    if (fault.empty() && !fits(normal_offset, 3))
        fault = "normals at offset " + std::to_string(normal_offset) + " end past a vertex of " +
                std::to_string(vertex_elements) + " floats";
    const Vertex_element* texcoord = cached_element(elements, Vertex_element::TEXCOORD);
    if (fault.empty() && (texcoord->size < 2 || !fits(texcoord_offset, 2)))
        fault = "the texture coordinates " + describe(*texcoord) + " hold fewer than 2 floats";
    const Vertex_element* tangent_s = cached_element(elements, Vertex_element::TANGENT_S);
    const Vertex_element* tangent_t = cached_element(elements, Vertex_element::TANGENT_T);
    if (fault.empty() && tangent_s && (tangent_s->size < 3 || !fits(tangent_s_offset, 3)))
        fault = "the tangent " + describe(*tangent_s) + " holds fewer than 3 floats";
    if (fault.empty() && tangent_t && (tangent_t->size < 3 || !fits(tangent_t_offset, 3)))
        fault = "the tangent " + describe(*tangent_t) + " holds fewer than 3 floats";
    // Covers both missing elements together, 0, 3 or 6 floats, so the batch is never left with one
    // tangent added and the other refused.
    std::uint32_t room = (tangent_s ? 0 : 3) + (tangent_t ? 0 : 3);
    if (fault.empty() && vertex_elements + room > max_vertex_elements)
        fault = "a vertex of " + std::to_string(vertex_elements) + " floats has no room for tangents";
    if (!fault.empty()) {
        logger.warning << "Tangents not computed: " << fault << std::endl;
        return false;
    }
    // Adding the first element can move the list and leave the earlier element pointers dangling.
    // From here on they are only compared with null, and the offsets come from the cached members.
    if (!tangent_s)
        add_element(Vertex_element::TANGENT_S, 3, 0);
    if (!tangent_t)
        add_element(Vertex_element::TANGENT_T, 3, 0);

    const std::size_t width = vertex_elements;
    // As for the normals: the vertices no index names keep their tangents
    // until the last step.
    for (std::uint16_t v : indices) {
        store3(&vertices[v * width + tangent_s_offset], {0, 0, 0});
        store3(&vertices[v * width + tangent_t_offset], {0, 0, 0});
    }
    for (std::size_t k = 0; k + 2 < num_indices; k += 3) {
        const std::size_t corner[3] = {indices[k], indices[k + 1], indices[k + 2]};
        const float* v0 = &vertices[corner[0] * width];
        const float* v1 = &vertices[corner[1] * width];
        const float* v2 = &vertices[corner[2] * width];
        Vec3d p0 = load3(v0 + vertex_offset);
        Vec3d e1 = load3(v1 + vertex_offset) - p0;
        Vec3d e2 = load3(v2 + vertex_offset) - p0;
        Vec3d area = cross(e1, e2);
        // The negated test also skips a triangle whose area is NaN. In double the square doesn't
        // overflow: a cross product of float coordinates stays near 1e78 at most, its square near
        // 1e156.
        if (!(dot(area, area) > 0))
            continue;
        const float* st0 = v0 + texcoord_offset;
        const float* st1 = v1 + texcoord_offset;
        const float* st2 = v2 + texcoord_offset;
        double ds1 = double(st1[0]) - st0[0], ds2 = double(st2[0]) - st0[0];
        double dt1 = double(st1[1]) - st0[1], dt2 = double(st2[1]) - st0[1];
        double det = ds1 * dt2 - ds2 * dt1;
        // Texture coordinates that span no area give no scale; the
        // triangle still contributes its directions unscaled.
        double r = std::fabs(det) > 0.0001 ? 1 / det : 1;
        // Solves e1 = ds1 * s + dt1 * t and e2 = ds2 * s + dt2 * t. With e1 = (2, 0, 0), e2 = (0,
        // 2, 0) and texture coordinates (0, 0), (1, 0), (0, 1), det is 1, s is (2, 0, 0) and t is
        // (0, 2, 0). The lengths are kept, so a triangle with a more stretched texture weighs more
        // in a shared vertex.
        Vec3d s = r * (dt2 * e1 - dt1 * e2);
        Vec3d t = r * (ds1 * e2 - ds2 * e1);
        for (std::size_t c : corner) {
            add3(&vertices[c * width + tangent_s_offset], s);
            add3(&vertices[c * width + tangent_t_offset], t);
        }
    }
    for (std::size_t v = 0; v < num_vertices; ++v) {
        float* vertex = &vertices[v * width];
        Vec3d n = load3(vertex + normal_offset);
        Vec3d s = load3(vertex + tangent_s_offset);
        Vec3d t = load3(vertex + tangent_t_offset);
        // Removing the normal's share this way relies on a normal of unit length. For n = (0, 0,
        // 1) and t = (0, 2, 1) the share is 1, which leaves (0, 2, 0) and then (0, 1, 0).
        Vec3d t_ortho = normalize_or_zero(t - dot(n, t) * n);
        // S is taken off the normal twice over, the second time along the
        // normal by the new T's share of it; S is not made orthogonal to T.
        Vec3d s_ortho = normalize_or_zero(s - dot(n, s) * n - dot(n, t_ortho) * n);
        store3(vertex + tangent_t_offset, t_ortho);
        store3(vertex + tangent_s_offset, s_ortho);
    }
    return true;
}

// Takes both arrays or neither: every check comes before the first move, so a refusal leaves the
// batch and the caller's vectors as they were. With 8 floats a vertex, 24 floats make 3 vertices,
// and an index of 3 is refused.
bool Batch::set_arrays(std::vector<float>&& new_vertices, std::vector<std::uint16_t>&& new_indices)
{
    std::string fault;
    std::size_t count = 0;
    // Without a usable width no vertex count can be worked out, so only an empty vertex array
    // passes. The count then stays 0, and the index check below refuses any index.
    if (vertex_elements == 0 || vertex_elements > max_vertex_elements) {
        if (!new_vertices.empty())
            fault = "a vertex of " + std::to_string(vertex_elements) + " floats cannot take " +
                    std::to_string(new_vertices.size()) + " floats";
    } else if (new_vertices.size() % vertex_elements != 0) {
        fault = std::to_string(new_vertices.size()) + " floats are no whole number of vertices of " +
                std::to_string(vertex_elements) + " floats";
    } else {
        count = new_vertices.size() / vertex_elements;
    }
    // The counts are stored in 16 bits; 65536 would be kept as 0.
    if (fault.empty() && count > 0xFFFF)
        fault = std::to_string(count) + " vertices are more than 65535";
    if (fault.empty() && new_indices.size() > 0xFFFF)
        fault = std::to_string(new_indices.size()) + " indices are more than 65535";
    for (std::size_t i = 0; fault.empty() && i < new_indices.size(); ++i)
        if (new_indices[i] >= count)
            fault = "index " + std::to_string(new_indices[i]) + " at position " + std::to_string(i) +
                    " is not below the vertex count " + std::to_string(count);
    if (!fault.empty()) {
        logger.warning << "Arrays not taken: " << fault << std::endl;
        return false;
    }
    vertices = std::move(new_vertices);
    indices = std::move(new_indices);
    num_vertices = std::uint16_t(count);
    num_indices = std::uint16_t(indices.size());
    if (vertex_elements <= max_vertex_elements)
        vertex_size = std::uint16_t(4 * vertex_elements);
    return true;
}

// Replaces layout and data together without checking them. The cached offsets are rebuilt from the
// elements taken over instead of being copied. `read` keeps its counts while its vectors have been
// moved out, so it no longer describes a usable batch.
void Batch::take_contents(Batch& read)
{
    vertices = std::move(read.vertices);
    indices = std::move(read.indices);
    num_vertices = read.num_vertices;
    num_indices = read.num_indices;
    vertex_size = read.vertex_size;
    vertex_elements = read.vertex_elements;
    elements = std::move(read.elements);
    primitive_type = read.primitive_type;
    update_cached_offsets();
}
