/*
 * Exercises how Batch reads and writes meshes as keyword text and as little-endian binary. The
 * text tests feed strings through an input stream; the binary tests describe a mesh in a struct,
 * serialise it and pass the bytes on, sometimes cut short or patched. Accepted input is judged by
 * the elements, offsets, counts and arrays it yields, rejected input by its log line and by a
 * batch cleared of everything but its earlier element list. A Log_capture is set up before the
 * calls whose log text is compared. The last test loads both formats through one config block,
 * where the text data builds on the binary layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_input_text.h"
#include "render/batch.h"
#include "tests/test_support.h"

namespace {

using E = Vertex_element;
using Floats = std::vector<float>;
using Indices = std::vector<std::uint16_t>;
using Elements = std::vector<Vertex_element>;

// The fixed name "test.mesh" reappears in the rejection lines that the tests compare word for
// word.
bool read_text(Batch& batch, const std::string& text)
{
    std::istringstream in(text);
    return batch.read_mesh(in, "test.mesh");
}

// Passes the length explicitly, because a binary mesh contains zero bytes and cannot be treated as
// a terminated string.
bool read_bytes(Batch& batch, const std::string& bytes)
{
    return batch.read_bin(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "test.bin");
}

// Little-endian pieces of a binary mesh.
std::string u16(std::uint32_t v)
{
    // Keeps the low 16 bits only, low byte first: 0x1234 becomes 0x34, 0x12. The braces make a
    // string of two characters, zero bytes included.
    return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}
std::string u32(std::uint32_t v)
{
    // Low half first, so 0x10000000 becomes the bytes 00 00 00 10.
    return u16(v & 0xFFFF) + u16(v >> 16);
}
std::string f32(float f)
{
    // Copies the bit pattern instead of converting the value: 1.0f goes out as 0x3F800000, not as
    // the integer 1.
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return u32(bits);
}

// The counts are held apart from the arrays and are written as given, so a test can make the
// header disagree with the data. The element count is the exception: it is taken from the list's
// size.
struct Bin_mesh {
    std::uint32_t num_vertices = 0;
    std::uint32_t num_indices = 0;
    std::uint32_t vertex_size = 0;
    std::int32_t primitive_type = 0;
    Elements elements;
    Floats vertices;
    Indices indices;
};

// Layout: a 14-byte header (three 16-bit fields, then two 32-bit ones), 16 bytes for each element,
// the floats, and last the 16-bit indices. Nothing is checked or padded here, so a faulty
// description gives an equally faulty file.
std::string make_bin(const Bin_mesh& m)
{
    std::string file = u16(m.num_vertices) + u16(m.num_indices) + u16(m.vertex_size) +
                       u32(std::uint32_t(m.primitive_type)) + u32(std::uint32_t(m.elements.size()));
    for (const Vertex_element& e : m.elements)
        file += u32(e.type) + u32(e.size) + u32(e.offset) + u32(e.index);
    for (float f : m.vertices)
        file += f32(f);
    for (std::uint16_t i : m.indices)
        file += u16(i);
    return file;
}

// The binary example: positions and one texcoord set, 4 vertices of 20
// bytes, two triangles.
Bin_mesh example_bin()
{
    Bin_mesh m;
    m.num_vertices = 4;
    m.num_indices = 6;
    m.vertex_size = 20;
    m.primitive_type = 2;
    // The texcoord covers floats 3 and 4, so it ends exactly at the vertex's 5 floats, which are
    // the 20 bytes above. Moving its offset up by one is enough to make the file invalid.
    m.elements = {{E::VERTEX, 3, 0, 0}, {E::TEXCOORD, 2, 3, 0}};
    m.vertices = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1};
    m.indices = {0, 1, 2, 2, 1, 3};
    return m;
}

struct V3 {
    float x, y, z;
};

// Compares three floats in every case, starting at an offset counted in floats from the start of
// the vertex. The caller must make sure that three floats exist there; for a two-float element the
// third one belongs to whatever follows it.
void expect_floats(const Batch& batch, std::size_t vertex, std::size_t offset, const V3& want)
{
    const float* p = &batch.vertices[vertex * batch.vertex_elements + offset];
    EXPECT_NEAR(p[0], want.x, 1e-6) << "vertex " << vertex << " offset " << offset;
    EXPECT_NEAR(p[1], want.y, 1e-6) << "vertex " << vertex << " offset " << offset;
    EXPECT_NEAR(p[2], want.z, 1e-6) << "vertex " << vertex << " offset " << offset;
}

// What every rejected or unreadable file leaves: no arrays, no counts,
// the element list as it was before.
void expect_cleared(const Batch& batch, const Elements& elements)
{
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.indices.empty());
    EXPECT_EQ(batch.num_vertices + batch.num_indices + batch.vertex_elements + batch.vertex_size, 0);
    EXPECT_EQ(batch.primitive_type, 0);
    EXPECT_EQ(batch.elements, elements);
}

// Gives neither vertex_elements nor num_indices, so the reader must derive both. The first three
// vertices form a triangle in which the first texture coordinate grows with x and the second with
// y; the fourth lies apart, with values that are easy to recognise.
const char* const example_text =
    "format vertex 3 0 0\n"
    "format normal 3 3 0\n"
    "format texcoord 2 6 0\n"
    "num_vertices 4\n"
    "vertices\n"
    "0 0 0  0 0 1  0 0\n"
    "1 0 0  0 0 1  1 0\n"
    "0 1 0  0 0 1  0 1\n"
    "5 5 0  0 0 1  9 9\n";

}  // namespace

TEST(Mesh_text, without_indices_the_vertices_are_a_triangle_list_with_tangents)
{
    Log_capture log;
    Batch batch;
    ASSERT_TRUE(read_text(batch, example_text));
    // One index is generated for each vertex, in order, even though 4 is not a multiple of 3.
    EXPECT_EQ(batch.num_indices, 4);
    EXPECT_EQ(batch.indices, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(batch.primitive_type, 0);
    EXPECT_EQ(batch.elements, (Elements{{E::VERTEX, 3, 0, 0},
                                        {E::NORMAL, 3, 3, 0},
                                        {E::TEXCOORD, 2, 6, 0},
                                        {E::TANGENT_S, 3, 8, 0},
                                        {E::TANGENT_T, 3, 11, 0}}));
    // The format lines reach float 6 + 2 = 8; two tangents of 3 floats bring that to 14, or 56
    // bytes.
    EXPECT_EQ(batch.vertex_elements, 14);
    EXPECT_EQ(batch.vertex_size, 56);
    EXPECT_EQ(batch.tangent_s_offset, 8);
    EXPECT_EQ(batch.tangent_t_offset, 11);
    // From vertex 0 to vertex 1 only x and the first texture coordinate change, from vertex 0 to
    // vertex 2 only y and the second, so the tangents are the unit x and y axes.
    for (std::size_t v = 0; v < 3; ++v) {
        expect_floats(batch, v, 8, {1, 0, 0});
        expect_floats(batch, v, 11, {0, 1, 0});
    }
    // The fourth index starts no whole triangle: vertex 3 gets nothing.
    expect_floats(batch, 3, 8, {0, 0, 0});
    expect_floats(batch, 3, 11, {0, 0, 0});
    // The first two floats are the texture coordinates, which shows that widening the vertices
    // from 8 to 14 floats moved the data correctly. The third is already the first float of
    // tangent_s, hence 0.
    expect_floats(batch, 3, 6, {9, 9, 0});
    EXPECT_EQ(log.text(), "");

    // Without the texcoord line: no tangents, six floats a vertex.
    std::string text = example_text;
    // The 21 characters exclude the line end, so a blank line stays behind, which the reader
    // skips. The 11 characters of the replacements below include it and are put back with it. Each
    // search text has different texture coordinates and so finds its own row.
    text.replace(text.find("format texcoord 2 6 0"), 21, "");
    text.replace(text.find("0 0 1  0 0\n"), 11, "0 0 1\n");
    text.replace(text.find("0 0 1  1 0\n"), 11, "0 0 1\n");
    text.replace(text.find("0 0 1  0 1\n"), 11, "0 0 1\n");
    text.replace(text.find("0 0 1  9 9\n"), 11, "0 0 1\n");
    Batch plain;
    ASSERT_TRUE(read_text(plain, text));
    EXPECT_EQ(plain.elements.size(), 2u);
    EXPECT_EQ(plain.vertex_elements, 6);
    EXPECT_EQ(plain.vertex_size, 24);
    EXPECT_EQ(plain.num_indices, 4);
}

TEST(Mesh_text, format_words_and_sets)
{
    struct Case {
        const char* word;
        std::uint32_t type;
    };
    // Matching is exact and case-sensitive, and a word that matches nothing becomes a color
    // element instead of an error: "Vertex" and "tangent" both end up as COLOR.
    const Case cases[] = {
        {"vertex", E::VERTEX},       {"normal", E::NORMAL},       {"texcoord", E::TEXCOORD},
        {"color", E::COLOR},         {"tangent_s", E::TANGENT_S}, {"tangent_t", E::TANGENT_T},
        {"colour", E::COLOR},        {"Color", E::COLOR},         {"Vertex", E::COLOR},
        {"tangent", E::COLOR},
    };
    for (const Case& c : cases) {
        Batch batch;
        ASSERT_TRUE(read_text(batch, std::string("format ") + c.word + " 2 1 0")) << c.word;
        ASSERT_EQ(batch.elements.size(), 1u) << c.word;
        EXPECT_EQ(batch.elements[0].type, c.type) << c.word;
        // The vertex length is the furthest end of an element, offset 1 + size 2 = 3, not the sum
        // of the sizes, which would be 2.
        EXPECT_EQ(batch.vertex_elements, 3) << c.word;
    }

    // A second texcoord set leaves the cached offset to set 0.
    Batch batch;
    // The gap between floats 5 and 8 is allowed, and the length is 8 + 2 = 10. With no vertices in
    // the file no tangents are appended, although positions and texcoord set 0 are there; they
    // would have made it 16.
    ASSERT_TRUE(read_text(batch, "format vertex 3 0 0\nformat texcoord 2 3 0\nformat texcoord 2 8 1\n"));
    EXPECT_EQ(batch.texcoord_offset, 3);
    EXPECT_EQ(batch.vertex_elements, 10);
    EXPECT_EQ(batch.elements[2], (Vertex_element{E::TEXCOORD, 2, 8, 1}));
}

TEST(Mesh_text, rejected_files_leave_the_batch_cleared)
{
    // Valid up to its last line but promises three indices, so each case only has to append the
    // index list that it spoils.
    const std::string triangle =
        "format vertex 3 0 0\nnum_vertices 3\nnum_indices 3\nvertices 0 0 0 1 0 0 0 1 0\n";
    // The fault is the part of the log line that follows "rejected: ".
    struct Case {
        std::string text;
        const char* fault;
    };
    // Positions in the messages count from 0. A vertex may hold 16383 floats because that is 65532
    // bytes, while 16384 floats would need 65536 and no longer fit a 16-bit size; 16381 + 3 =
    // 16384 fails for the same reason. An explicit vertex_elements overrides the length taken from
    // the format lines, so the normal ends at 6 of 3 floats. The last two cases show that the
    // array is compared with the final counts: raising num_vertices to 2 after reading 3 floats
    // asks for 6.
    const Case cases[] = {
        {triangle + "indices 0 1 3", "index 3 at position 2 is not below the vertex count 3"},
        {triangle + "indices 0 1", "the indices end after 2 of 3"},
        {triangle + "indices 0 1 70000", "index 2 70000 is outside 0 to 65535"},
        {triangle + "indices 0 -1 2", "index 1 -1 is outside 0 to 65535"},
        {triangle + "indices 0 x 2", "index 1 cannot be read as a number"},
        // 1 is read, then ".0" is no index.
        {triangle + "indices 0 1.0 2", "index 2 cannot be read as a number"},
        {"format vertex 3 0 0 format normal 3 3 0 vertex_elements 3 num_vertices 1 vertices 0 0 0",
         "element normal size 3 offset 3 index 0 ends past a vertex of 3 floats"},
        {"format vertex 3 0 0 num_vertices 2 vertices 0 0 0 1", "the vertices end after 4 of 6 floats"},
        {"format vertex 3 0 0 num_vertices 1 vertices 0 0 x", "vertex float 2 cannot be read as a number"},
        // Extraction reads no "nan" and no value past the float range.
        {"format vertex 3 0 0 num_vertices 1 vertices nan 0 0", "vertex float 0 cannot be read as a number"},
        {"format vertex 3 0 0 num_vertices 1 vertices 1e999 0 0", "vertex float 0 cannot be read as a number"},
        // 1.5 is read, then "x" is the second float.
        {"format vertex 3 0 0 num_vertices 1 vertices 1.5x 0 0", "vertex float 1 cannot be read as a number"},
        {"num_vertices 65536", "num_vertices 65536 is outside 0 to 65535"},
        {"num_indices -1", "num_indices -1 is outside 0 to 65535"},
        {"vertex_elements 16384", "vertex_elements 16384 is outside 0 to 16383"},
        {"format vertex 3 16381 0", "format vertex 3 16381 ends past the 16383 floats a vertex can hold"},
        {"format vertex 4294967296 0 0", "format size 4294967296 is outside 0 to 4294967295"},
        {"format vertex 3 0 -1", "format index -1 is outside 0 to 4294967295"},
        {"format vertex 3 0 0 num_vertices 1 vertices 0 0 0 num_vertices 2",
         "the vertex array holds 3 floats, not num_vertices x vertex_elements = 6"},
        {"format vertex 3 0 0 num_vertices 1",
         "the vertex array holds 0 floats, not num_vertices x vertex_elements = 3"},
    };
    for (const Case& c : cases) {
        Log_capture log;
        Batch batch;
        // Kept from before the read (and inside every vertex of the cases).
        batch.elements = {{E::VERTEX, 3, 0, 0}};
        // The log must equal a single line, so reading stops at the first fault and reports
        // nothing further.
        EXPECT_FALSE(read_text(batch, c.text)) << c.text;
        EXPECT_EQ(log.text(), std::string("(!) Mesh test.mesh rejected: ") + c.fault + "\n") << c.text;
        // Elements that the rejected file had already declared, such as the normal in one case,
        // must be gone again.
        expect_cleared(batch, {{E::VERTEX, 3, 0, 0}});
    }
}

TEST(Mesh_text, numbers_are_read_by_stream_extraction)
{
    // What extraction leaves of a token is the next token: no keyword, so
    // it is skipped.
    struct Case {
        const char* text;
        Elements elements;
        std::uint16_t num_vertices;
        Floats vertices;
    };
    // "3.0" gives 3 and leaves ".0"; "0x" gives 0 and leaves "x"; "1e2" gives 1, not 100, because
    // an integer is being read. A leading plus sign is part of the number.
    const Case cases[] = {
        {"format vertex 3 0 0 num_vertices 3.0 vertices 1 2 3 4 5 6 7 8 9", {{E::VERTEX, 3, 0, 0}}, 3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"format vertex 3 0 0x num_vertices 1e2 vertices 1 2 3", {{E::VERTEX, 3, 0, 0}}, 1, {1, 2, 3}},
        {"format normal +3 0 0 vertex_elements 3 num_vertices 1 vertices 1 2 3", {{E::NORMAL, 3, 0, 0}}, 1,
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Log_capture log;
        Batch batch;
        ASSERT_TRUE(read_text(batch, c.text)) << c.text;
        EXPECT_EQ(batch.elements, c.elements) << c.text;
        EXPECT_EQ(batch.num_vertices, c.num_vertices) << c.text;
        EXPECT_EQ(batch.vertices, c.vertices) << c.text;
        EXPECT_EQ(log.text(), "") << c.text;
    }

    // The caller's number base does not reach the reader, and is given
    // back: read as hexadecimal, 10 vertices would need 48 floats.
    std::string floats;
    // Exactly 10 vertices of 3 floats, so a count read as 16 would run out of data and fail the
    // load.
    for (int i = 0; i < 30; ++i)
        floats += " 1";
    std::istringstream hex_in("format vertex 3 0 0 num_vertices 10 vertices" + floats);
    hex_in >> std::hex;
    Batch batch;
    ASSERT_TRUE(batch.read_mesh(hex_in, "hex"));
    EXPECT_EQ(batch.num_vertices, 10);
    EXPECT_TRUE(hex_in.flags() & std::ios::hex);
}

TEST(Mesh_text, a_value_that_cannot_be_read_ends_the_reading)
{
    struct Case {
        const char* text;
        Elements elements;
        std::uint16_t num_indices;
    };
    // An unreadable count or format number is treated as the end of the file, not as a fault,
    // unlike an unreadable vertex float or index. An element is kept once its size and offset are
    // read; without either it is dropped, which is why "3.9" leaves no element at all. The
    // 20-digit count overflows extraction itself and so ends the reading, whereas 65536 can be
    // read and is rejected for its range.
    const Case cases[] = {
        // The indices are never read; those of the vertex order stand in.
        {"format vertex 3 0 0 num_vertices 2 vertices 1 2 3 4 5 6 num_indices x indices 1 1",
         {{E::VERTEX, 3, 0, 0}}, 2},
        // Cut short before its index, or with a word there: the element
        // counts, with set 0, and nothing after it is read.
        {"format color 4 0", {{E::COLOR, 4, 0, 0}}, 0},
        {"format color 4 0 num_vertices 2", {{E::COLOR, 4, 0, 0}}, 0},
        {"format vertex 3 0 0 format texcoord abc 3 0", {{E::VERTEX, 3, 0, 0}}, 0},
        {"format vertex 3 0 0 format", {{E::VERTEX, 3, 0, 0}}, 0},
        // The size 3 is read, and ".9" is no offset.
        {"format vertex 3.9 0 0 num_vertices 1 vertices 1 2 3", {}, 0},
        {"format vertex 3 0 0 num_vertices 99999999999999999999 vertices 1 2 3", {{E::VERTEX, 3, 0, 0}}, 0},
    };
    for (const Case& c : cases) {
        Log_capture log;
        Batch batch;
        EXPECT_TRUE(read_text(batch, c.text)) << c.text;
        EXPECT_EQ(log.text(), "") << c.text;
        EXPECT_EQ(batch.elements, c.elements) << c.text;
        EXPECT_EQ(batch.num_indices, c.num_indices) << c.text;
        // Stopping early must still leave counts, arrays and elements that agree with each other.
        EXPECT_EQ(batch.find_fault(), "");
    }

    // Tokens that are no keyword are skipped one at a time.
    Log_capture log;
    Batch batch;
    // The stray 3 after the count is skipped like the words are. The closing "indices" has no
    // num_indices before it, so it expects no values.
    ASSERT_TRUE(read_text(batch, "hello format vertex 3 0 0 world num_vertices 1 3 vertices 1 2 3 indices"));
    EXPECT_EQ(batch.vertices, (Floats{1, 2, 3}));
    EXPECT_EQ(log.text(), "");
}

TEST(Mesh_text, written_layout)
{
    Batch batch;
    batch.add_element_at(E::VERTEX, 3, 0, 0);
    batch.add_element_at(E::TEXCOORD, 2, 3, 1);
    batch.add_element_at(9, 1, 4, 0);  // no word
    // Ten floats at 5 per vertex make two vertices. The values show the six significant digits of
    // the text form: 1.23456789 is written as 1.23457 and 1234567 as 1.23457e+06, and negative
    // zero keeps its sign.
    batch.set_arrays({0.5f, -1, 1e-7f, 0.25f, 3, 1.23456789f, 100000, 1234567, 0, -0.0f}, {0, 1, 1, 0});
    // The text form has no line for the primitive type, so this value does not appear in the
    // output below.
    batch.primitive_type = 1;
    std::ostringstream out;
    // With these settings in force 0.5 would be written as 0.50; the expected text shows that the
    // writer uses its own number format.
    out.setf(std::ios::fixed);
    out.precision(2);
    ASSERT_TRUE(batch.write_mesh(out));
    EXPECT_EQ(out.str(),
              "format\t\tvertex    3 0 0\n"
              "format\t\ttexcoord  2 3 1\n"
              "format\t\t 1 4 0\n"
              "\n"
              "num_vertices\t2\n"
              "num_indices\t\t4\n"
              "vertex_elements\t5\n"
              "\n"
              "vertices\n"
              "0.5 -1 1e-07 0.25 3 \n"
              "1.23457 100000 1.23457e+06 0 -0 \n"
              "\n"
              "indices\n"
              "0 1 1 \n"
              "0 \n");
    // The caller's number format is given back.
    EXPECT_TRUE(out.flags() & std::ios::fixed);
    EXPECT_EQ(out.precision(), 2);
}

TEST(Mesh_text, saved_and_loaded_again)
{
    // Tangents saved with the batch are computed again in place; a
    // texcoord set 0 without them gets them appended.
    for (bool with_tangents : {true, false}) {
        Batch batch;
        batch.add_element_at(E::VERTEX, 3, 0, 0);
        batch.add_element_at(E::TEXCOORD, 2, 3, 0);
        batch.add_element_at(E::COLOR, 3, 5, 0);
        // Eight floats a vertex: position, texture coordinates, colour. Several values need more
        // than six digits, so that the rounding of the text form shows.
        batch.set_arrays({0, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f,             //
                          1.23456789f, 0, 0, 1, 0, 1, 1, 1,            //
                          0, 2, 0, 0, 1, 0.333333333f, 0.5f, 0.75f,    //
                          1, 1, 1e-8f, 1, 1, 0, 0, 0},
                         {0, 1, 2, 2, 1, 3});
        if (with_tangents) {
            ASSERT_TRUE(batch.compute_tangents());
        }
        batch.primitive_type = 2;
        ASSERT_TRUE(batch.save_mesh("saved.mesh"));

        Log_capture log;
        Batch loaded;
        ASSERT_TRUE(loaded.load_mesh("saved.mesh"));
        EXPECT_EQ(log.text(), "");
        // The saved batch had type 2, but the text form does not carry it, so loading gives 0.
        EXPECT_EQ(loaded.primitive_type, 0);
        EXPECT_EQ(loaded.num_vertices, 4);
        EXPECT_EQ(loaded.indices, batch.indices);
        Elements expected = batch.elements;
        if (!with_tangents)
            expected.insert(expected.end(), {{E::TANGENT_S, 3, 8, 0}, {E::TANGENT_T, 3, 11, 0}});
        EXPECT_EQ(loaded.elements, expected);
        ASSERT_EQ(loaded.vertex_elements, 14);
        for (std::size_t v = 0; v < 4; ++v) {
            for (std::size_t f = 0; f < 8; ++f) {
                // The saved batch has 14 floats a vertex with tangents and 8 without, so its own
                // length must be used here, while the loaded one has 14 in both rounds. Only the
                // first 8 floats are compared.
                float want = batch.vertices[v * batch.vertex_elements + f];
                // Six significant digits allow a relative error of up to 5e-6, so the tolerance
                // scales with the value: small numbers such as 1e-8 are checked as strictly as
                // large ones, and a zero must come back as exactly zero.
                EXPECT_NEAR(loaded.vertices[v * 14 + f], want, 5e-6 * std::fabs(want)) << v << " " << f;
            }
        }
        // Float 14 is x of vertex 1, which went through the file as 1.23457.
        EXPECT_FLOAT_EQ(loaded.vertices[14], 1.23457f);
        // Vertex 0's tangents: s along x, t along y.
        expect_floats(loaded, 0, 8, {1, 0, 0});
        expect_floats(loaded, 0, 11, {0, 1, 0});
    }
}

TEST(Mesh_text, files_that_cannot_be_read_or_written)
{
    Log_capture log;
    Batch batch;
    batch.elements = {{E::VERTEX, 3, 0, 0}};
    EXPECT_FALSE(batch.load_mesh("missing.mesh"));
    EXPECT_FALSE(batch.load_mesh("."));
    expect_cleared(batch, {{E::VERTEX, 3, 0, 0}});
    // With the element list emptied as well, the batch holds nothing, and an empty batch counts as
    // valid for saving.
    batch.elements.clear();
    EXPECT_TRUE(batch.save_mesh("empty.mesh"));
    EXPECT_FALSE(batch.save_mesh("no_such_directory/x.mesh"));
    // Arrays that disagree with the counts are not written, and the file
    // is not touched.
    write_file("broken.mesh", "before");
    // One index is claimed while the index array is empty.
    batch.num_indices = 1;
    EXPECT_FALSE(batch.save_mesh("broken.mesh"));
    EXPECT_EQ(read_file("broken.mesh"), "before");
    std::ostringstream out;
    EXPECT_FALSE(batch.write_mesh(out));
    // The check comes before the first character is written, so a refused batch leaves no partial
    // text.
    EXPECT_EQ(out.str(), "");
    // The return values are the only report.
    EXPECT_EQ(log.text(), "");
}

TEST(Mesh_bin, the_138_byte_example)
{
    Log_capture log;
    const std::string file = make_bin(example_bin());
    // 14 header bytes + 2 x 16 for elements + 4 x 20 for vertices + 6 x 2 for indices = 138.
    ASSERT_EQ(file.size(), 138u);
    Batch batch;
    ASSERT_TRUE(read_bytes(batch, file));
    EXPECT_EQ(batch.num_vertices, 4);
    EXPECT_EQ(batch.num_indices, 6);
    EXPECT_EQ(batch.vertex_size, 20);
    // Not stored in the file: 20 bytes / 4 = 5 floats.
    EXPECT_EQ(batch.vertex_elements, 5);
    EXPECT_EQ(batch.primitive_type, 2);
    // Unlike the text reader, the binary one appends no tangents, although this mesh has positions
    // and texcoord set 0.
    EXPECT_EQ(batch.elements, example_bin().elements);
    EXPECT_EQ(batch.texcoord_offset, 3);
    EXPECT_EQ(batch.vertices, example_bin().vertices);
    EXPECT_EQ(batch.indices, example_bin().indices);
    EXPECT_EQ(log.text(), "");

    std::string written;
    ASSERT_TRUE(batch.write_bin(written));
    // Writing gives back the file byte for byte, so reading has lost or changed nothing.
    EXPECT_EQ(written, file);
    ASSERT_TRUE(batch.save_bin("copy.bin"));
    Batch copy;
    ASSERT_TRUE(copy.load_bin("copy.bin"));
    EXPECT_EQ(copy.vertices, batch.vertices);
    EXPECT_EQ(copy.primitive_type, 2);

    // Without indices there is no index array; nothing is generated.
    Bin_mesh no_indices = example_bin();
    no_indices.num_indices = 0;
    no_indices.indices.clear();
    // Reads into the batch that still holds six indices, so the old array has to be dropped too.
    ASSERT_TRUE(read_bytes(batch, make_bin(no_indices)));
    EXPECT_TRUE(batch.indices.empty());
    EXPECT_EQ(batch.num_indices, 0);
}

TEST(Mesh_bin, rejected_files_leave_the_batch_cleared)
{
    const std::string example = make_bin(example_bin());
    Bin_mesh odd_size = example_bin();
    odd_size.vertex_size = 18;
    Bin_mesh bad_index = example_bin();
    bad_index.indices[5] = 4;
    Bin_mesh outside = example_bin();
    outside.elements[1].offset = 4;
    Bin_mesh far_outside = example_bin();
    // In 32 bits this offset plus the size 2 would wrap round to 1 and seem to fit into 5 floats,
    // so the case needs a comparison that does not wrap.
    far_outside.elements[1].offset = 0xFFFFFFFFu;
    std::string many_elements = example;
    // The element count sits at byte 10, after three 16-bit fields and the primitive type. At 16
    // bytes each, 0x10000000 elements need exactly 2^32 bytes, a product that becomes 0 in 32
    // bits.
    many_elements.replace(10, 4, u32(0x10000000));

    struct Case {
        std::string file;
        const char* fault;
    };
    // The bytes left are counted after the parts already read. Cut at 45, 45 - 14 = 31 remain for
    // 32 bytes of elements; cut at 100, 100 - 14 - 32 = 54 remain for 80 bytes of vertices; cut at
    // 137, 11 remain for 12 bytes of indices.
    const Case cases[] = {
        {"", "its 0 bytes end inside the 14-byte header"},
        {example.substr(0, 13), "its 13 bytes end inside the 14-byte header"},
        {make_bin(odd_size), "vertex_size 18 is not a multiple of 4"},
        {many_elements, "268435456 elements need 4294967296 bytes, the file holds 124 more"},
        {example.substr(0, 45), "2 elements need 32 bytes, the file holds 31 more"},
        {example.substr(0, 100), "4 vertices of 20 bytes need 80 bytes, the file holds 54 more"},
        {example.substr(0, 137), "6 indices need 12 bytes, the file holds 11 more"},
        {make_bin(bad_index), "index 4 at position 5 is not below the vertex count 4"},
        {make_bin(outside), "element texcoord size 2 offset 4 index 0 ends past a vertex of 5 floats"},
        {make_bin(far_outside),
         "element texcoord size 2 offset 4294967295 index 0 ends past a vertex of 5 floats"},
    };
    for (const Case& c : cases) {
        Log_capture log;
        Batch batch;
        batch.elements = {{E::NORMAL, 3, 0, 0}};
        EXPECT_FALSE(read_bytes(batch, c.file)) << c.fault;
        EXPECT_EQ(log.text(), std::string("(!) Binary mesh test.bin rejected: ") + c.fault + "\n");
        expect_cleared(batch, {{E::NORMAL, 3, 0, 0}});
    }

    // Files that cannot be opened or written: the results are the report.
    Log_capture log;
    Batch batch;
    batch.elements = {{E::NORMAL, 3, 0, 0}};
    EXPECT_FALSE(batch.load_bin("missing.bin"));
    expect_cleared(batch, {{E::NORMAL, 3, 0, 0}});
    EXPECT_FALSE(batch.save_bin("no_such_directory/x.bin"));
    // One vertex is claimed while the vertex array is empty, so both ways of writing must refuse.
    batch.num_vertices = 1;
    std::string bytes = "before";
    EXPECT_FALSE(batch.write_bin(bytes));
    EXPECT_FALSE(batch.save_bin("broken.bin"));
    // The refusal comes before the file is opened for writing, so not even an empty file is
    // created.
    EXPECT_FALSE(std::ifstream("broken.bin").good());
    EXPECT_EQ(log.text(), "");
}

TEST(Mesh_load, both_files_of_a_block)
{
    write_file("quad.bin", make_bin(example_bin()));
    // Declares only the normal, yet its rows hold 8 floats: position and texture coordinates are
    // placed by the elements of the binary file, and the normal starts at float 5, where those
    // end.
    write_file("normals.mesh",
               "format normal 3 5 0\n"
               "vertex_elements 8\n"
               "num_vertices 3\n"
               "vertices\n"
               "0 0 0 0 0  0 0 1\n"
               "2 0 0 1 0  0 0 1\n"
               "0 2 0 0 1  0 0 1\n");
    File_input_text block;
    // The text file is listed first, but the element order expected below shows that the binary
    // file is loaded first whatever the order in the block.
    std::istringstream config("file_mesh normals.mesh\nfile_bin quad.bin\n");
    ASSERT_TRUE(block.parse(config));

    Log_capture log;
    Batch batch;
    // A leftover element that must disappear: load() starts from an empty list, whereas
    // load_mesh() and load_bin() keep the earlier elements when they fail.
    batch.elements = {{E::COLOR, 3, 0, 0}};
    // Loading twice keeps one copy of the layout.
    for (int round = 0; round < 2; ++round) {
        batch.load(block);
        // The binary file's elements, the text file's, then the tangents
        // from the binary file's texture coordinates.
        EXPECT_EQ(batch.elements, (Elements{{E::VERTEX, 3, 0, 0},
                                            {E::TEXCOORD, 2, 3, 0},
                                            {E::NORMAL, 3, 5, 0},
                                            {E::TANGENT_S, 3, 8, 0},
                                            {E::TANGENT_T, 3, 11, 0}}));
        // The text file's data replaces the binary file's: 3 vertices instead of 4, generated
        // indices instead of the six stored ones, and primitive type 0 instead of 2.
        EXPECT_EQ(batch.num_vertices, 3);
        EXPECT_EQ(batch.indices, (Indices{0, 1, 2}));
        EXPECT_EQ(batch.primitive_type, 0);
        EXPECT_EQ(batch.texcoord_offset, 3);
        EXPECT_EQ(batch.normal_offset, 5);
        // Vertex 1 lies 2 units along x, so a result of length 1 shows that the tangents are
        // normalised.
        expect_floats(batch, 1, 8, {1, 0, 0});
        expect_floats(batch, 1, 11, {0, 1, 0});
    }
    EXPECT_EQ(log.text(), "");

    // A file that is missing leaves the batch empty.
    File_input_text missing;
    std::istringstream missing_config("file_mesh nowhere.mesh\n");
    ASSERT_TRUE(missing.parse(missing_config));
    batch.load(missing);
    expect_cleared(batch, {});
    EXPECT_EQ(log.text(), "");
}
