#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <GL/gl.h>

#include "render/batch.h"

// A batch drawn through OpenGL client arrays: positions as the vertex
// array, texcoord set k on texture unit k, normals as the texture
// coordinates of unit 1, tangent_s and tangent_t as those of units 2 and 3,
// colours as the colour array. The arrays come from ARB buffer objects when
// the driver offers GL_ARB_vertex_buffer_object, else from client memory.
// Every array a draw enables it disables again before it returns.
//
// An element drawing cannot set up is left out of it: an unknown type, a
// size the array does not take (positions 2 to 4 floats, colours 3 or 4,
// texture coordinates 1 to 4), a texture-coordinate set the driver does not
// have (the larger of its texture unit and texture coordinate counts, read
// once per process). A batch that is not consistent (find_fault) is not
// drawn at all; the first such draw logs why.
//
// With buffer objects the batch is checked (find_fault) when it is uploaded
// and when a draw finds the array sizes, counts, widths or element list
// changed since the last check that passed, and the buffers are sent at
// each such check; content changed in place with the same sizes is not sent
// again until upload(). A batch that failed its check is checked again at
// every draw. Without buffer objects a draw reads both arrays where they
// are, as they are now, and checks the batch first at every draw: the
// arrays are public, and an index written in place changes no size a
// cheaper test could see.
//
// The OpenGL renderer installs the creator of this class for "batch":
//     get_factory<Batch>().creators["batch"] = &create_instance<Batch, Batch_opengl>;
class Batch_opengl : public Batch {
public:
    Batch_opengl() = default;
    // Buffer objects are not deleted: they live until the process ends.
    ~Batch_opengl() override = default;

    // Checks and uploads first when needed (see above).
    void draw() override;
    // The same with the vertex elements only.
    void draw_positions() override;
    // Without buffer objects: true, nothing sent (every draw checks the
    // batch anyway). Otherwise sends the vertices and (when there are any)
    // the indices to their buffers, made on first use; false, with nothing
    // sent, for a batch that is not consistent.
    bool upload() override;

    // 0 GL_TRIANGLES, 1 GL_QUADS, 2 GL_TRIANGLE_STRIP, any other GL_POINTS.
    static GLenum gl_mode(int primitive_type);

    unsigned int vertex_buffer = 0;
    unsigned int index_buffer = 0;

private:
    // The fields find_fault looked at in the last check that passed.
    struct Checked_layout {
        std::size_t vertex_floats = 0;
        std::size_t index_count = 0;
        std::uint16_t num_vertices = 0;
        std::uint16_t num_indices = 0;
        std::uint16_t vertex_size = 0;
        std::uint16_t vertex_elements = 0;
        std::vector<Vertex_element> elements;
    };

    // Checks when needed and binds the vertex buffer; whether there is
    // anything to draw. `from_buffers` tells where the arrays are read.
    bool prepare(bool& from_buffers);
    // Whether the batch still has the layout of the last check that passed.
    bool unchanged_since_check() const;
    // find_fault; a fault is logged once while it lasts.
    bool consistent();
    void send_buffers();
    void remember_layout();
    void draw_indices(bool from_buffers);
    const GLvoid* element_address(const Vertex_element& element, bool from_buffers) const;

    // The buffers hold what the last check that passed saw.
    bool checked = false;
    Checked_layout checked_layout;
    bool fault_logged = false;
};
