/*
 * Draws small batches into a 64 x 64 SDL window and checks the back buffer, the log and the GL
 * state that Batch_opengl leaves behind. The tests that compare the two paths write the global
 * gl_ext::has_ARB_vertex_buffer_object before they fill a batch: true sends the arrays through
 * buffer objects, false draws them from client memory. A typical round fills a batch, clears,
 * draws, reads the pixels before the next clear, and ends with expect_client_state_off. The
 * fixture makes a new context for each window test and fails its set-up if the driver offers no
 * vertex buffers; the gl_mode test needs no window.
 */
#include "render/opengl/batch_opengl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "render/opengl/gl_extensions.h"
#include "tests/test_support.h"

namespace {

using E = Vertex_element;
using Floats = std::vector<float>;
using Indices = std::vector<std::uint16_t>;
using Pixels = std::vector<unsigned char>;

constexpr int size = 64;

// A 64 x 64 window with one pixel per unit of x and y, nothing culled or
// depth-tested, cleared to black.
struct Batch_opengl_window : testing::Test {
    // What init_extensions found, kept because the tests overwrite the global flag. It stays false
    // if set-up fails earlier, and TearDown still runs then.
    bool buffers_offered = false;

    void SetUp() override
    {
        // The order matters: video must be up before the mode is set, and the mode gives the GL
        // context that init_extensions and every GL call below need. SDL_INIT_NOPARACHUTE keeps
        // SDL from catching fatal signals, so a crash ends the test run visibly.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(size, size, 0, SDL_OPENGL), nullptr) << SDL_GetError();
        init_extensions();
        buffers_offered = gl_ext::has_ARB_vertex_buffer_object;
        ASSERT_TRUE(buffers_offered);
        ASSERT_NE(gl_ext::glClientActiveTextureARB, nullptr);
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The origin is the bottom left corner with y upwards, the same as glReadPixels uses, so a
        // vertex at (8, 8) is the corner of the pixel that at(p, 8, 8) returns.
        glOrtho(0, size, 0, size, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClearColor(0, 0, 0, 1);
        clear();
    }

    void TearDown() override
    {
        // The flag is global to the process, so a value forced by one test would otherwise outlive
        // it.
        gl_ext::has_ARB_vertex_buffer_object = buffers_offered;
        SDL_Quit();
    }

    void clear() { glClear(GL_COLOR_BUFFER_BIT); }

    // The back buffer, before any swap.
    Pixels pixels()
    {
        Pixels out(size * size * 3);
        glReadBuffer(GL_BACK);
        // Rows then follow each other without padding at any window width, which the index
        // arithmetic in at() relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    // The three bytes, red, green and blue, of pixel (x, y), with row 0 at the bottom. Both
    // coordinates must lie in 0 to size - 1; nothing checks them. The pointer lives only as long
    // as p.
    static const unsigned char* at(const Pixels& p, int x, int y) { return &p[(y * size + x) * 3]; }

    static int lit(const Pixels& p)
    {
        int count = 0;
        for (std::size_t i = 0; i < p.size(); i += 3)
            count += (p[i] | p[i + 1] | p[i + 2]) != 0;
        return count;
    }
};

// A square from (8, 8) to (56, 56), red, green, blue and white at its
// corners, with every kind of element: normals, two texcoord sets (one on
// a unit the driver lacks), tangents from compute_tangents.
Batch_opengl& fill_square(Batch_opengl& batch, int primitive_type, const Indices& indices)
{
    batch.add_element_at(E::VERTEX, 3, 0, 0);
    batch.add_element_at(E::COLOR, 3, 3, 0);
    batch.add_element_at(E::NORMAL, 3, 6, 0);
    batch.add_element_at(E::TEXCOORD, 2, 9, 0);
    batch.add_element_at(E::TEXCOORD, 2, 9, 5);
    batch.add_element_at(E::TEXCOORD, 2, 9, 12);
    batch.set_arrays({8, 8, 0, 1, 0, 0, 0, 0, 1, 0, 0,  //
                      56, 8, 0, 0, 1, 0, 0, 0, 1, 1, 0,  //
                      8, 56, 0, 0, 0, 1, 0, 0, 1, 0, 1,  //
                      56, 56, 0, 1, 1, 1, 0, 0, 1, 1, 1},
                     {0, 1, 2, 2, 1, 3});
    // Tangents are computed while the indices still describe two triangles. The resulting vertex
    // floats are then set again, as a copy, together with the indices of the case, which may form
    // a quad, a strip or points.
    EXPECT_TRUE(batch.compute_tangents());
    EXPECT_TRUE(batch.set_arrays(std::vector<float>(batch.vertices), Indices(indices)));
    batch.primitive_type = primitive_type;
    return batch;
}

// The texture units with a client texture-coordinate array: the larger of
// the unit and coordinate counts.
int coord_sets()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    GLint coords = 0;
    // GL_MAX_TEXTURE_COORDS_ARB exists only with one of these extensions. Asking without them
    // would raise a GL error that the glGetError check in expect_client_state_off would then
    // report against the draw.
    if (gl_ext::has_ARB_fragment_program || gl_ext::has_ARB_fragment_shader || gl_ext::has_ARB_vertex_shader)
        glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
    return std::max(units, coords);
}

// No array of any unit is left on, and no buffer bound.
void expect_client_state_off(const std::string& what)
{
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << what;
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY)) << what;
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << what;
    const int units = coord_sets();
    // This ASSERT returns from the helper only, so the calling test goes on, with the checks below
    // skipped.
    ASSERT_GE(units, 4);
    for (int unit = 0; unit < units; ++unit) {
        // GL_TEXTURE_COORD_ARRAY is a separate switch for each unit, and glIsEnabled answers for
        // the active client unit. Hence the loop, and the return to unit 0 after it.
        gl_ext::glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << what << ", unit " << unit;
    }
    gl_ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    // Starts at -1 so that a query that writes nothing is not mistaken for "no buffer bound".
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0) << what;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0) << what;
    // GL keeps an error until it is read, so this also catches one raised by the draws before this
    // call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << what;
}

}  // namespace

// Types 0 to 2 have modes of their own; 3 and the negative value both come out as points.
TEST(Batch_opengl, gl_mode)
{
    EXPECT_EQ(Batch_opengl::gl_mode(0), GLenum(GL_TRIANGLES));
    EXPECT_EQ(Batch_opengl::gl_mode(1), GLenum(GL_QUADS));
    EXPECT_EQ(Batch_opengl::gl_mode(2), GLenum(GL_TRIANGLE_STRIP));
    EXPECT_EQ(Batch_opengl::gl_mode(3), GLenum(GL_POINTS));
    EXPECT_EQ(Batch_opengl::gl_mode(-1), GLenum(GL_POINTS));
}

TEST_F(Batch_opengl_window, buffers_and_client_memory_draw_the_same_pixels)
{
    struct Case {
        int primitive_type;
        Indices indices;
    };
    // The same four corners in the order each mode needs. A quad goes round the edge, 0 1 3 2,
    // since 0 1 2 3 would cross itself; the strip 0 1 2 3 gives triangles 0 1 2 and 2 1 3. Type 7
    // is drawn as points.
    const Case cases[] = {
        {0, {0, 1, 2, 2, 1, 3}},
        {1, {0, 1, 3, 2}},
        {2, {0, 1, 2, 3}},
        {7, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const std::string what = "primitive type " + std::to_string(c.primitive_type);
        gl_ext::has_ARB_vertex_buffer_object = true;
        Batch_opengl buffered;
        fill_square(buffered, c.primitive_type, c.indices);
        clear();
        // No upload() comes first: the draw itself must create and fill the buffers, which the
        // checks on both names confirm.
        buffered.draw();
        const Pixels from_buffers = pixels();
        EXPECT_NE(buffered.vertex_buffer, 0u) << what;
        EXPECT_NE(buffered.index_buffer, 0u) << what;
        EXPECT_TRUE(gl_ext::glIsBufferARB(buffered.vertex_buffer)) << what;
        expect_client_state_off(what + ", buffers");

        gl_ext::has_ARB_vertex_buffer_object = false;
        Batch_opengl client;
        fill_square(client, c.primitive_type, c.indices);
        // Without buffer objects upload() still reports success, but creates nothing: both names
        // stay 0 below.
        EXPECT_TRUE(client.upload());
        clear();
        client.draw();
        EXPECT_EQ(client.vertex_buffer, 0u) << what;
        EXPECT_EQ(client.index_buffer, 0u) << what;
        expect_client_state_off(what + ", client memory");
        EXPECT_TRUE(pixels() == from_buffers) << what;

        if (c.primitive_type == 7) {
            // One point for each corner, so at most four pixels. The corners lie on pixel
            // boundaries, which is why no exact places or count are asked for.
            EXPECT_LE(lit(from_buffers), 4) << what;
            EXPECT_GE(lit(from_buffers), 1) << what;
        } else {
            // The whole square, and the colours come from the colour array.
            EXPECT_EQ(lit(from_buffers), 48 * 48) << what;
            // The centre (9.5, 9.5) lies 1.5 of 48 units from the red corner on each axis. Red is
            // about 1 - 3/48, or 239 of 255, and green and blue about 8 each, well inside the
            // limits.
            const unsigned char* corner = at(from_buffers, 9, 9);
            EXPECT_GT(corner[0], 200) << what;
            EXPECT_LT(corner[1], 40) << what;
            EXPECT_LT(corner[2], 40) << what;
        }
    }
}

TEST_F(Batch_opengl_window, draw_positions_sets_up_positions_only_and_the_last_set_wins)
{
    for (bool buffers : {true, false}) {
        const std::string what = buffers ? "buffers" : "client memory";
        gl_ext::has_ARB_vertex_buffer_object = buffers;
        // Set 0 is a square on the left, set 1 one on the right.
        Batch_opengl batch;
        batch.add_element_at(E::VERTEX, 2, 0, 0);
        batch.add_element_at(E::VERTEX, 2, 2, 1);
        batch.add_element_at(E::COLOR, 3, 4, 0);
        batch.set_arrays({4, 4, 36, 4, 1, 0, 0,  //
                          28, 4, 60, 4, 1, 0, 0,  //
                          4, 60, 36, 60, 1, 0, 0,  //
                          28, 60, 60, 60, 1, 0, 0},
                         {0, 1, 2, 2, 1, 3});
        // The colour array holds red, so white pixels can only come from this current colour.
        glColor3f(1, 1, 1);
        clear();
        batch.draw_positions();
        const Pixels p = pixels();
        expect_client_state_off(what);
        EXPECT_EQ(at(p, 16, 32)[0], 0) << what;
        // White: the colour array stayed off.
        EXPECT_EQ(at(p, 48, 32)[0], 255) << what;
        EXPECT_EQ(at(p, 48, 32)[1], 255) << what;
        // Just the right square, x 36 to 60 and y 4 to 60. The left one would double the count.
        EXPECT_EQ(lit(p), 24 * 56) << what;
        EXPECT_EQ(batch.vertex_buffer != 0, buffers) << what;
    }
}

TEST_F(Batch_opengl_window, arrays_that_change_size_are_sent_again)
{
    Batch_opengl batch;
    batch.add_element_at(E::VERTEX, 2, 0, 0);
    batch.set_arrays({0, 0, 8, 0, 0, 8}, {0, 1, 2});
    glColor3f(1, 1, 1);
    batch.draw();
    const unsigned int buffer = batch.vertex_buffer;
    ASSERT_NE(buffer, 0u);

    // Two squares now: drawn from buffers that hold all of them.
    batch.set_arrays({0, 0, 32, 0, 0, 32, 32, 32, 32, 32, 64, 32, 32, 64, 64, 64},
                     {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7});
    clear();
    batch.draw();
    // The buffer object is kept and refilled with the larger arrays, not replaced by a new one.
    EXPECT_EQ(batch.vertex_buffer, buffer);
    const Pixels p = pixels();
    // Two squares of 32 x 32, at the lower left and upper right. (48, 48) is in the second one,
    // (48, 16) in neither.
    EXPECT_EQ(lit(p), 2 * 32 * 32);
    EXPECT_NE(at(p, 48, 48)[0], 0);
    EXPECT_EQ(at(p, 48, 16)[0], 0);

    // Same sizes, new content: drawn as first sent.
    for (std::size_t i = 8; i < 16; ++i)
        batch.vertices[i] -= 32;
    // Floats 8 to 15 are vertices 4 to 7, the second square. Had the edit been sent, that square
    // would now lie over the first and half the pixels would be dark.
    clear();
    batch.draw();
    EXPECT_TRUE(pixels() == p);
    expect_client_state_off("after the draws");
}

TEST_F(Batch_opengl_window, a_batch_that_is_not_consistent_is_not_drawn)
{
    Log_capture log;
    for (bool buffers : {true, false}) {
        gl_ext::has_ARB_vertex_buffer_object = buffers;
        Batch_opengl batch;
        batch.add_element_at(E::VERTEX, 2, 0, 0);
        batch.set_arrays({0, 0, 64, 0, 0, 64}, {0, 1, 2});
        // Written in place after set_arrays, so only a check at draw or upload time can find it.
        batch.indices[2] = 9;
        clear();
        batch.draw();
        batch.draw_positions();
        EXPECT_EQ(lit(pixels()), 0);
        EXPECT_EQ(batch.vertex_buffer, 0u);
        // upload() stands first in the condition so that it runs in both rounds. Its result is
        // judged only with buffers, where it must be false.
        EXPECT_FALSE(batch.upload() && buffers);

        // An empty batch draws nothing, and quietly.
        Batch_opengl empty;
        empty.add_element_at(E::VERTEX, 3, 0, 0);
        empty.clear();
        empty.draw();
        empty.draw_positions();
        EXPECT_EQ(empty.vertex_buffer, 0u);
    }
    // With buffers, draw and upload log one line each; from client memory only draw does.
    // draw_positions repeats nothing, as the fault was already reported by the draw before it.
    EXPECT_EQ(log.text(),
              "(!) Batch not drawn: index 9 at position 2 is not below the vertex count 3\n"
              "(!) Batch not uploaded: index 9 at position 2 is not below the vertex count 3\n"
              "(!) Batch not drawn: index 9 at position 2 is not below the vertex count 3\n");
    expect_client_state_off("after the refused draws");
}

namespace {

// Two squares in the floats of each vertex: positions (x, y) of the left
// half of the window, then those of the right half, drawn through the
// first pair.
Batch_opengl& fill_halves(Batch_opengl& batch)
{
    // Four floats to a vertex. This is elements[0], the one whose offset the layout cases change:
    // 0 picks the left half, 2 the right.
    batch.add_element_at(E::VERTEX, 2, 0, 0);
    batch.add_element_at(E::TEXCOORD, 2, 2, 0);
    batch.set_arrays({0, 0, 32, 0,  //
                      32, 0, 64, 0,  //
                      0, 64, 32, 64,  //
                      32, 64, 64, 64},
                     {0, 1, 2, 2, 1, 3});
    return batch;
}

}  // namespace

// Each edit keeps both arrays as large as they were. With buffers, those
// that change the layout are checked again at the next draw and content
// changed in place is drawn as it was checked; from client memory the
// arrays are drawn as they are now, checked at every draw.
TEST_F(Batch_opengl_window, a_batch_is_checked_again_when_its_layout_changes)
{
    struct Outcome {
        const char* log;
        bool left, right;  // which half is lit after the edit
    };
    struct Case {
        const char* name;
        void (*edit)(Batch_opengl&);
        Outcome buffers, client;
    };
    const char* const index_past =
        "(!) Batch not drawn: index 9 at position 5 is not below the vertex count 4\n";
    // An index set to 9 in place goes unnoticed with buffers, which still hold the old indices,
    // but is refused from client memory. Six zero indices are valid yet give triangles without
    // area, so client memory draws nothing and logs nothing. Offset 3 plus size 2 ends at 5, past
    // the 4 floats.
    const Case cases[] = {
        {"nothing changed", [](Batch_opengl&) {}, {"", true, false}, {"", true, false}},
        {"an index written in place, past the vertices", [](Batch_opengl& b) { b.indices[5] = 9; },
         {"", true, false}, {index_past, false, false}},
        {"every index written in place", [](Batch_opengl& b) { b.indices.assign(6, 0); }, {"", true, false},
         {"", false, false}},
        {"positions moved to the second pair", [](Batch_opengl& b) { b.elements[0].offset = 2; },
         {"", false, true}, {"", false, true}},
        {"positions past the vertex", [](Batch_opengl& b) { b.elements[0].offset = 3; },
         {"(!) Batch not drawn: element vertex size 2 offset 3 index 0 ends past a vertex of 4 floats\n", false,
          false},
         {"(!) Batch not drawn: element vertex size 2 offset 3 index 0 ends past a vertex of 4 floats\n", false,
          false}},
        {"wider vertices over the same floats",
         [](Batch_opengl& b) {
             // The same 16 floats read as 2 vertices of 8 floats, or 32 bytes. The array sizes
             // still agree with the counts, so the first fault is index 2 at position 2.
             b.vertex_elements = 8;
             b.vertex_size = 32;
             b.num_vertices = 2;
         },
         {"(!) Batch not drawn: index 2 at position 2 is not below the vertex count 2\n", false, false},
         {"(!) Batch not drawn: index 2 at position 2 is not below the vertex count 2\n", false, false}},
        {"a count without its array", [](Batch_opengl& b) { b.num_indices = 3; },
         {"(!) Batch not drawn: the index array holds 6 indices, not num_indices = 3\n", false, false},
         {"(!) Batch not drawn: the index array holds 6 indices, not num_indices = 3\n", false, false}},
    };
    for (bool buffers : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + (buffers ? ", buffers" : ", client memory");
            const Outcome& want = buffers ? c.buffers : c.client;
            gl_ext::has_ARB_vertex_buffer_object = buffers;
            Batch_opengl batch;
            fill_halves(batch);
            glColor3f(1, 1, 1);
            clear();
            batch.draw();
            // Proves that the batch was checked and drawn once before the edit, which is what the
            // buffer outcomes depend on.
            ASSERT_EQ(lit(pixels()), 32 * 64) << what;
            // Made for each case and after the first draw, so it holds only what the edit causes.
            Log_capture log;
            c.edit(batch);
            clear();
            batch.draw();
            // Drawn over the first result without a clear: if the two calls disagreed on which
            // half to draw, the pixel count would show it. A refused batch still logs a single
            // line for both.
            batch.draw_positions();
            const Pixels p = pixels();
            EXPECT_EQ(at(p, 16, 32)[0] != 0, want.left) << what;
            EXPECT_EQ(at(p, 48, 32)[0] != 0, want.right) << what;
            EXPECT_EQ(lit(p), (want.left + want.right) * 32 * 64) << what;
            EXPECT_EQ(log.text(), want.log) << what;
            expect_client_state_off(what);
        }
    }
}

TEST_F(Batch_opengl_window, upload_takes_content_changed_in_place)
{
    for (bool buffers : {true, false}) {
        const std::string what = buffers ? "buffers" : "client memory";
        gl_ext::has_ARB_vertex_buffer_object = buffers;
        Batch_opengl batch;
        fill_halves(batch);
        glColor3f(1, 1, 1);
        batch.draw();
        // The right square's corners, in place of the left one's.
        for (std::size_t v = 0; v < 4; ++v)
            batch.vertices[v * 4] += 32;
        // The second triangle becomes 2 1 0, the first one again with its winding reversed, so
        // half of the square stays dark.
        batch.indices[5] = 0;
        ASSERT_TRUE(batch.upload()) << what;
        clear();
        batch.draw();
        Pixels p = pixels();
        // One triangle of the right half: (32, 0), (64, 0), (32, 64).
        EXPECT_EQ(at(p, 16, 32)[0], 0) << what;
        EXPECT_NE(at(p, 36, 8)[0], 0) << what;
        EXPECT_EQ(at(p, 60, 56)[0], 0) << what;

        // A bad index is refused at the upload, or, without buffers, by the
        // draw that takes it.
        Log_capture log;
        batch.indices[5] = 9;
        // With buffers the upload checks the indices and refuses; without them it returns true and
        // leaves the check to the draw.
        EXPECT_EQ(batch.upload(), !buffers) << what;
        clear();
        batch.draw();
        // After a refused upload the draw does not fall back on the contents sent earlier.
        EXPECT_EQ(lit(pixels()), 0) << what;
        EXPECT_EQ(log.text(), buffers ? "(!) Batch not uploaded: index 9 at position 5 is not below the vertex "
                                        "count 4\n(!) Batch not drawn: index 9 at position 5 is not below the "
                                        "vertex count 4\n"
                                      : "(!) Batch not drawn: index 9 at position 5 is not below the vertex "
                                        "count 4\n")
            << what;
        // Put right, it is drawn again.
        batch.indices[5] = 3;
        clear();
        batch.draw();
        EXPECT_EQ(lit(pixels()), 32 * 64) << what;
        expect_client_state_off(what);
    }
}

TEST_F(Batch_opengl_window, texcoord_sets_reach_the_last_coordinate_set_the_driver_has)
{
    const int sets = coord_sets();
    ASSERT_GE(sets, 4);
    for (bool buffers : {true, false}) {
        const std::string what = buffers ? "buffers" : "client memory";
        gl_ext::has_ARB_vertex_buffer_object = buffers;
        // Set sets - 1 has 3 floats at offset 2, set `sets` (no such unit)
        // 4 floats at offset 5.
        Batch_opengl batch;
        batch.add_element_at(E::VERTEX, 2, 0, 0);
        batch.add_element_at(E::TEXCOORD, 3, 2, std::uint32_t(sets - 1));
        // Unit numbers end at sets - 1, so this set must be skipped: selecting its unit would
        // raise a GL error, which expect_client_state_off would find.
        batch.add_element_at(E::TEXCOORD, 4, 5, std::uint32_t(sets));
        ASSERT_TRUE(batch.set_arrays({8, 8, 1, 2, 3, 4, 5, 6, 7,  //
                                      56, 8, 1, 2, 3, 4, 5, 6, 7,  //
                                      8, 56, 1, 2, 3, 4, 5, 6, 7},
                                     {0, 1, 2}));
        batch.draw();
        // The pointer of a unit stays set after the draw turned its array
        // off: only the last set was set up.
        for (int unit = 0; unit < sets; ++unit) {
            gl_ext::glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
            GLvoid* pointer = nullptr;
            glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
            GLint floats = 0;
            glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &floats);
            // A null pointer and a size of 4 are GL's initial values. The context is new for this
            // test, so they show that no draw touched these units.
            if (unit + 1 < sets) {
                EXPECT_EQ(pointer, nullptr) << what << ", unit " << unit;
                EXPECT_EQ(floats, 4) << what << ", unit " << unit;
                continue;
            }
            // With a buffer bound GL takes the pointer as a byte offset: 2 floats of 4 bytes are
            // 8. From client memory it is the real address of the third float.
            const void* expected = buffers ? reinterpret_cast<const void*>(std::uintptr_t(8))
                                           : static_cast<const void*>(batch.vertices.data() + 2);
            EXPECT_EQ(pointer, expected) << what;
            EXPECT_EQ(floats, 3) << what;
        }
        gl_ext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        EXPECT_GT(lit(pixels()), 0) << what;
        expect_client_state_off(what);
        // The draw at the top of the loop has no clear before it, so without this the second round
        // could pass on pixels left by the first.
        clear();
    }
}
