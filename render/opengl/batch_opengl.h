#pragma once

#include <cstddef>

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
// texture coordinates 1 to 4), a texture unit the driver does not have. A
// batch that is not consistent (find_fault) is not drawn at all; the first
// such draw logs why.
//
// The OpenGL renderer installs the creator of this class for "batch":
//     get_factory<Batch>().creators["batch"] = &create_instance<Batch, Batch_opengl>;
class Batch_opengl : public Batch {
public:
    Batch_opengl() = default;
    // Buffer objects are not deleted: they live until the process ends.
    ~Batch_opengl() override = default;

    // Uploads first when buffer objects are offered and the arrays were
    // never uploaded, or have changed size since.
    void draw() override;
    // The same with the vertex elements only.
    void draw_positions() override;
    // Without buffer objects: true, nothing done. Otherwise sends the
    // vertices and (when there are any) the indices to their buffers, made
    // on first use; false, with nothing sent, for a batch that is not
    // consistent.
    bool upload() override;

    // 0 GL_TRIANGLES, 1 GL_QUADS, 2 GL_TRIANGLE_STRIP, any other GL_POINTS.
    static GLenum gl_mode(int primitive_type);

    unsigned int vertex_buffer = 0;
    unsigned int index_buffer = 0;

private:
    // Uploads when needed and binds the vertex buffer; whether there is
    // anything to draw. `from_buffers` tells where the arrays are read.
    bool prepare(bool& from_buffers);
    void draw_indices(bool from_buffers);
    const GLvoid* element_address(const Vertex_element& element, bool from_buffers) const;

    // What the buffers hold, to see when the arrays have changed size: a
    // buffer is never read past what was sent.
    std::size_t uploaded_vertex_floats = 0;
    std::size_t uploaded_indices = 0;
    bool fault_logged = false;
};
