#include "render/opengl/batch_opengl.h"

#include <algorithm>
#include <cstdint>

#include "core/logger.h"
#include "render/opengl/gl_extensions.h"

namespace {

bool buffers_offered()
{
    return gl_ext::has_ARB_vertex_buffer_object && gl_ext::glGenBuffersARB && gl_ext::glBindBufferARB &&
           gl_ext::glBufferDataARB;
}

// The texture units whose coordinate arrays can be selected: only unit 0
// without the multitexture entry point, else the larger of the texture unit
// and texture coordinate counts (a driver may have more coordinate sets than
// units it can texture from). Read once, from the first context that
// answers.
int texture_coord_sets()
{
    if (!gl_ext::glClientActiveTextureARB)
        return 1;
    static GLint sets = 0;
    if (sets == 0) {
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        GLint coords = 0;
        // The count is defined by the program and shader extensions only;
        // asking without them would leave an error behind.
        if (gl_ext::has_ARB_fragment_program || gl_ext::has_ARB_fragment_shader || gl_ext::has_ARB_vertex_shader)
            glGetIntegerv(GL_MAX_TEXTURE_COORDS_ARB, &coords);
        sets = std::max(units, coords);
    }
    return sets > 1 ? int(sets) : 1;
}

// The client array an element is drawn through, and the texture unit to
// select for it first (-1: none).
struct Client_array {
    GLenum array;
    int unit;
};

bool client_array(const Vertex_element& e, int sets, Client_array& out)
{
    int unit = -1;
    switch (e.type) {
    case Vertex_element::VERTEX:
        out = {GL_VERTEX_ARRAY, -1};
        return e.size >= 2 && e.size <= 4;
    case Vertex_element::COLOR:
        out = {GL_COLOR_ARRAY, -1};
        return e.size == 3 || e.size == 4;
    case Vertex_element::NORMAL:
        unit = 1;
        break;
    case Vertex_element::TEXCOORD:
        unit = e.index < std::uint32_t(sets) ? int(e.index) : sets;
        break;
    case Vertex_element::TANGENT_S:
        unit = 2;
        break;
    case Vertex_element::TANGENT_T:
        unit = 3;
        break;
    default:
        return false;
    }
    out = {GL_TEXTURE_COORD_ARRAY, unit};
    return unit < sets && e.size >= 1 && e.size <= 4;
}

void select_unit(int unit)
{
    if (unit >= 0 && gl_ext::glClientActiveTextureARB)
        gl_ext::glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void set_pointer(const Client_array& a, GLint size, GLsizei stride, const GLvoid* address)
{
    switch (a.array) {
    case GL_VERTEX_ARRAY:
        glVertexPointer(size, GL_FLOAT, stride, address);
        break;
    case GL_COLOR_ARRAY:
        glColorPointer(size, GL_FLOAT, stride, address);
        break;
    default:
        glTexCoordPointer(size, GL_FLOAT, stride, address);
        break;
    }
}

}  // namespace

GLenum Batch_opengl::gl_mode(int primitive_type)
{
    switch (primitive_type) {
    case 0:
        return GL_TRIANGLES;
    case 1:
        return GL_QUADS;
    case 2:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_POINTS;
    }
}

bool Batch_opengl::upload()
{
    if (!buffers_offered())
        return true;
    std::string fault = find_fault();
    if (!fault.empty()) {
        logger.warning << "Batch not uploaded: " << fault << std::endl;
        checked = false;
        return false;
    }
    send_buffers();
    remember_layout();
    return true;
}

void Batch_opengl::send_buffers()
{
    if (vertex_buffer == 0)
        gl_ext::glGenBuffersARB(1, &vertex_buffer);
    gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertex_buffer);
    gl_ext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(vertex_size) * num_vertices, vertices.data(),
                            GL_STATIC_DRAW_ARB);
    gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    if (num_indices != 0) {
        if (index_buffer == 0)
            gl_ext::glGenBuffersARB(1, &index_buffer);
        gl_ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, index_buffer);
        gl_ext::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(2) * num_indices, indices.data(),
                                GL_STATIC_DRAW_ARB);
        gl_ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    }
}

void Batch_opengl::remember_layout()
{
    checked_layout.vertex_floats = vertices.size();
    checked_layout.index_count = indices.size();
    checked_layout.num_vertices = num_vertices;
    checked_layout.num_indices = num_indices;
    checked_layout.vertex_size = vertex_size;
    checked_layout.vertex_elements = vertex_elements;
    checked_layout.elements = elements;
    checked = true;
}

bool Batch_opengl::unchanged_since_check() const
{
    const Checked_layout& c = checked_layout;
    return checked && vertex_buffer != 0 && c.vertex_floats == vertices.size() &&
           c.index_count == indices.size() && c.num_vertices == num_vertices && c.num_indices == num_indices &&
           c.vertex_size == vertex_size && c.vertex_elements == vertex_elements && c.elements == elements;
}

bool Batch_opengl::consistent()
{
    std::string fault = find_fault();
    if (!fault.empty()) {
        // Drawn every frame: one line per batch, not one per frame.
        if (!fault_logged)
            logger.warning << "Batch not drawn: " << fault << std::endl;
        fault_logged = true;
        return false;
    }
    fault_logged = false;
    return true;
}

bool Batch_opengl::prepare(bool& from_buffers)
{
    from_buffers = false;
    // An empty batch (a mesh that failed to load keeps its elements over no
    // vertices) draws nothing and says nothing.
    if (num_indices == 0)
        return false;
    if (buffers_offered()) {
        // The buffers must hold every vertex an index can name, and the
        // indices that were checked: arrays that changed go again.
        if (!unchanged_since_check()) {
            checked = false;
            if (!consistent())
                return false;
            send_buffers();
            remember_layout();
        }
        from_buffers = vertex_buffer != 0;
    }
    // Whatever is read from client memory is read as it is now. Checking
    // it at every draw costs one pass over the indices, which the draw
    // makes anyway, and keeps an index written in place since the last draw
    // from sending OpenGL past the vertices.
    if ((!from_buffers || index_buffer == 0) && !consistent())
        return false;
    if (from_buffers)
        gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, vertex_buffer);
    return true;
}

const GLvoid* Batch_opengl::element_address(const Vertex_element& element, bool from_buffers) const
{
    std::size_t bytes = std::size_t(4) * element.offset;
    if (from_buffers)
        return reinterpret_cast<const GLvoid*>(static_cast<std::uintptr_t>(bytes));
    return reinterpret_cast<const unsigned char*>(vertices.data()) + bytes;
}

void Batch_opengl::draw_indices(bool from_buffers)
{
    const GLenum mode = gl_mode(primitive_type);
    if (from_buffers && index_buffer != 0) {
        gl_ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, index_buffer);
        glDrawElements(mode, num_indices, GL_UNSIGNED_SHORT, nullptr);
        gl_ext::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    } else {
        glDrawElements(mode, num_indices, GL_UNSIGNED_SHORT, indices.data());
    }
}

void Batch_opengl::draw()
{
    bool from_buffers = false;
    if (!prepare(from_buffers))
        return;
    const int sets = texture_coord_sets();
    Client_array a;
    for (const Vertex_element& e : elements) {
        if (!client_array(e, sets, a))
            continue;
        select_unit(a.unit);
        set_pointer(a, GLint(e.size), vertex_size, element_address(e, from_buffers));
        glEnableClientState(a.array);
    }
    draw_indices(from_buffers);
    for (const Vertex_element& e : elements) {
        if (!client_array(e, sets, a))
            continue;
        select_unit(a.unit);
        glDisableClientState(a.array);
    }
    if (from_buffers)
        gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

void Batch_opengl::draw_positions()
{
    bool from_buffers = false;
    if (!prepare(from_buffers))
        return;
    Client_array a;
    // With two position sets the last one set up is the one drawn.
    for (const Vertex_element& e : elements) {
        if (e.type != Vertex_element::VERTEX || !client_array(e, 1, a))
            continue;
        glVertexPointer(GLint(e.size), GL_FLOAT, vertex_size, element_address(e, from_buffers));
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    draw_indices(from_buffers);
    for (const Vertex_element& e : elements)
        if (e.type == Vertex_element::VERTEX && client_array(e, 1, a))
            glDisableClientState(GL_VERTEX_ARRAY);
    if (from_buffers)
        gl_ext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}
