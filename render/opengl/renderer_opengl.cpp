#include "render/opengl/renderer_opengl.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/colors.h"
#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "platform/base.h"
#include "render/batch.h"
#include "render/opengl/batch_opengl.h"
#include "render/opengl/gl_extensions.h"
#include "render/opengl/shader_opengl.h"
#include "render/opengl/texture_opengl.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "scene/primitive.h"

int default_anisotropy = 0;

namespace {

Class_registration<Renderer, Renderer_opengl> register_renderer_opengl("opengl");

bool is_texture_unit(int unit)
{
    return unit >= 0 && unit < Renderer_opengl::TEXTURE_UNITS;
}

// The box passes every plane of the camera, a plane it touches included.
// Without a camera there is nothing to cull against.
bool in_view(const Camera* camera, const Bounding_box& box)
{
    if (!camera)
        return true;
    const Vector3f& c = box.centre;
    const Vector3f& h = box.half_extent;
    for (const Vector4f& p : camera->planes) {
        float sum = p.x * c.x + p.y * c.y + p.z * c.z + p.w + std::fabs(p.x) * h.x + std::fabs(p.y) * h.y +
                    std::fabs(p.z) * h.z;
        if (sum < 0)
            return false;
    }
    return true;
}

// An object the default render draws: it has a batch and a box in view.
bool drawable(const Camera* camera, const Primitive* object)
{
    return object && object->batch && object->bounding_box && in_view(camera, *object->bounding_box);
}

}  // namespace

Renderer_opengl::Renderer_opengl()
    : bound_textures(TEXTURE_UNITS)
{
    // Every shader, batch and texture made from now on is of its OpenGL
    // class.
    get_factory<Shader>().creators["shader"] = &create_instance<Shader, Shader_opengl>;
    get_factory<Batch>().creators["batch"] = &create_instance<Batch, Batch_opengl>;
    get_factory<Texture>().creators["texture_2d"] = &create_instance<Texture, Texture_opengl>;
    get_factory<Texture>().creators["texture_cube"] = &create_instance<Texture, Texture_opengl>;

    COLOR_BUFFER = GL_COLOR_BUFFER_BIT;
    DEPTH_BUFFER = GL_DEPTH_BUFFER_BIT;
    BLEND_ZERO = GL_ZERO;
    BLEND_ONE = GL_ONE;
    BLEND_SRC_COLOR = GL_SRC_COLOR;
    BLEND_ONE_MINUS_SRC_COLOR = GL_ONE_MINUS_SRC_COLOR;
    BLEND_DST_COLOR = GL_DST_COLOR;
    BLEND_ONE_MINUS_DST_COLOR = GL_ONE_MINUS_DST_COLOR;
    BLEND_SRC_ALPHA = GL_SRC_ALPHA;
    BLEND_ONE_MINUS_SRC_ALPHA = GL_ONE_MINUS_SRC_ALPHA;
    BLEND_DST_ALPHA = GL_DST_ALPHA;
    BLEND_ONE_MINUS_DST_ALPHA = GL_ONE_MINUS_DST_ALPHA;
    BLEND_SRC_ALPHA_SATURATE = GL_SRC_ALPHA_SATURATE;
    BLEND_ADD = GL_FUNC_ADD;
    BLEND_SUBTRACT = GL_FUNC_SUBTRACT;
    BLEND_REVERSE_SUBTRACT = GL_FUNC_REVERSE_SUBTRACT;
    BLEND_MIN = GL_MIN;
    BLEND_MAX = GL_MAX;
    DEPTH_NEVER = GL_NEVER;
    DEPTH_LESS = GL_LESS;
    DEPTH_EQUAL = GL_EQUAL;
    DEPTH_LEQUAL = GL_LEQUAL;
    DEPTH_GREATER = GL_GREATER;
    DEPTH_NOTEQUAL = GL_NOTEQUAL;
    DEPTH_GEQUAL = GL_GEQUAL;
    DEPTH_ALWAYS = GL_ALWAYS;
    CULL_BACK = GL_BACK;
    CULL_FRONT = GL_FRONT;

    default_anisotropy = 0;
}

Renderer_opengl::~Renderer_opengl() = default;

void Renderer_opengl::load(File_input_text& block)
{
    // Stored as read: a texture's upload sets no anisotropy below 1.
    default_anisotropy = 0;
    block.get_int("default_anisotropy", default_anisotropy);
}

void Renderer_opengl::init()
{
    init_extensions();
    set_blend(-1, -1, BLEND_ADD);
    set_depth_test(DEPTH_LEQUAL);
    set_cull_face(CULL_BACK);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
}

void Renderer_opengl::close()
{
}

void Renderer_opengl::render(const std::vector<Primitive*>& objects, const std::vector<Primitive*>& lights,
                             Background* /*background*/)
{
    reset_state();
    set_color(COLOR_BLACK);

    // Depth pass: no program is current, so this writes black and depth.
    for (Primitive* object : objects) {
        if (drawable(camera, object))
            object->batch->draw_positions();
    }

    const auto& shaders = get_factory<Shader>().objects;
    Shader* shader = shaders.empty() ? nullptr : shaders.begin()->second;
    if (!shader) {
        // Every frame would say the same: once is enough to explain a black
        // picture.
        if (!reported_no_shader)
            logger.warning << "No shader for the light passes in Renderer_opengl::render()" << std::endl;
        reported_no_shader = true;
        return;
    }

    // With the depth test still less-or-equal, each light pass adds only to
    // the surfaces that won the depth pass.
    set_blend(BLEND_ONE, BLEND_ONE, BLEND_ADD);
    set_shader(shader);
    shader->apply_global_constants();
    shader->apply_shader_constants();
    for (Primitive* light : lights) {
        if (!light)
            continue;
        shader->apply_light_constants(light);
        for (Primitive* object : objects) {
            if (!drawable(camera, object))
                continue;
            // A null material sets nothing: the object is drawn with the
            // material constants that are current.
            shader->apply_material_constants(object->material);
            object->batch->draw();
        }
    }
}

void Renderer_opengl::resize(int x, int y, int width, int height)
{
    // OpenGL reports a negative size as its own error.
    view_width = width;
    view_height = height;
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of 0 (a minimised window) has no quotient: aspect 1.
    double aspect = height != 0 ? double(width) / double(height) : 1.0;
    gluPerspective(45, aspect, 0.15f, 500000);
    set_clip_rect(x, y, width, height);
}

void Renderer_opengl::set_camera(Camera* new_camera)
{
    camera = new_camera;
    glMatrixMode(GL_MODELVIEW);
    if (new_camera)
        glLoadMatrixf(new_camera->view_matrix.m);
    else
        glLoadIdentity();
}

void Renderer_opengl::set_camera_orientation(Camera* new_camera)
{
    camera = new_camera;
    Matrix4x4f rotation = Matrix4x4f::identity();
    if (new_camera && new_camera->controller) {
        const Matrix3x3f& orientation = new_camera->controller->orientation;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row)
                rotation.m[4 * column + row] = orientation.m[3 * column + row];
        }
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(rotation.m);
}

void Renderer_opengl::clear(int bits)
{
    glClear(GLbitfield(bits));
}

void Renderer_opengl::begin_2d(int width, int height)
{
    // glOrtho refuses an empty range and leaves an error behind; a side of
    // at least 1 keeps the matrix defined.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width > 0 ? width : 1, 0, height > 0 ? height : 1, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -5);
}

void Renderer_opengl::end_2d()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

bool Renderer_opengl::select_texture_unit(int unit, const char* caller)
{
    if (gl_ext::glActiveTextureARB) {
        gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
        return true;
    }
    // Without multitexture unit 0 is the only unit, and always active.
    if (unit == 0)
        return true;
    logger.warning << "No multitexture for texture unit in " << caller << ": " << unit << std::endl;
    return false;
}

void Renderer_opengl::bind_texture(int unit, Texture* texture)
{
    const char* caller = "Renderer_opengl::bind_texture()";
    if (!is_texture_unit(unit)) {
        logger.warning << "Illegal texture unit in " << caller << ": " << unit << std::endl;
        return;
    }
    if (!texture) {
        // The unit's target: the one bound on it last, 2D at first.
        const int target = bound_textures[unit].target != 0 ? bound_textures[unit].target : GL_TEXTURE_2D;
        unbind_unit(unit, target, caller);
        return;
    }
    const int target = int(Texture_opengl::target_of(texture->type));
    if (texture->handle == 0) {
        // One whose upload failed for good is not tried again, so binding
        // it every frame uploads and logs nothing more.
        bool uploaded = false;
        if (!texture->upload_failed) {
            // The upload binds its new texture on the active unit: make
            // that the unit being bound.
            if (!select_texture_unit(unit, caller))
                return;
            uploaded = texture->upload() && texture->handle != 0;
            // The upload bound a name on the unit behind the cache, so its
            // entry is not true any more: forgotten, the binds below always
            // reach OpenGL.
            bound_textures[unit].handle = -1;
        }
        if (!uploaded) {
            // A texture without a handle is drawn like a null texture.
            unbind_unit(unit, target, caller);
            return;
        }
    }
    bind_on_unit(unit, target, int(texture->handle), caller);
}

void Renderer_opengl::unbind_unit(int unit, int target, const char* caller)
{
    // Name 0 on the target first: a shader sampling the unit reads no
    // texture, rather than the one bound there before.
    bind_on_unit(unit, target, 0, caller);
    disable_texture_unit(unit);
}

void Renderer_opengl::bind_texture_handle(int unit, int handle)
{
    bind_on_unit(unit, GL_TEXTURE_2D, handle, "Renderer_opengl::bind_texture_handle()");
}

void Renderer_opengl::bind_on_unit(int unit, int target, int handle, const char* caller)
{
    if (!is_texture_unit(unit)) {
        logger.warning << "Illegal texture unit in " << caller << ": " << unit << std::endl;
        return;
    }
    if (handle < 0) {
        logger.warning << "Illegal texture handle in " << caller << ": " << handle << std::endl;
        return;
    }
    Bound_texture& bound = bound_textures[unit];
    if (bound.handle == handle && bound.target == target)
        return;
    if (!select_texture_unit(unit, caller))
        return;
    glBindTexture(GLenum(target), GLuint(handle));
    bound.target = target;
    bound.handle = handle;
}

void Renderer_opengl::disable_texture_unit(int unit)
{
    if (!is_texture_unit(unit)) {
        logger.warning << "Illegal texture unit in Renderer_opengl::disable_texture_unit(): " << unit << std::endl;
        return;
    }
    Bound_texture& bound = bound_textures[unit];
    if (bound.handle < 0)
        return;
    if (!select_texture_unit(unit, "Renderer_opengl::disable_texture_unit()"))
        return;
    // The texture stays bound in OpenGL; only the cache forgets it, so the
    // next bind of the same handle binds again. The target stays known: a
    // null texture bound next unbinds it.
    glDisable(GLenum(bound.target));
    bound.handle = -1;
}

void Renderer_opengl::disable_texture_units()
{
    for (int unit = 0; unit < TEXTURE_UNITS; ++unit)
        disable_texture_unit(unit);
}

void Renderer_opengl::set_shader(Shader* shader)
{
    int program = shader ? shader->program : 0;
    if (program == current_program)
        return;
    if (!gl_ext::glUseProgramObjectARB) {
        logger.warning << "No shader objects in Renderer_opengl::set_shader(): " << program << std::endl;
        return;
    }
    gl_ext::glUseProgramObjectARB(GLhandleARB(program));
    current_program = program;
}

void Renderer_opengl::set_cull_face(int face)
{
    if (face == current_cull_face)
        return;
    if (face == -1) {
        glDisable(GL_CULL_FACE);
    } else {
        // A value that is no face is OpenGL's to report.
        if (current_cull_face == -1)
            glEnable(GL_CULL_FACE);
        glCullFace(GLenum(face));
    }
    current_cull_face = face;
}

void Renderer_opengl::set_depth_test(int function)
{
    if (function == current_depth_func)
        return;
    if (function == -1) {
        glDisable(GL_DEPTH_TEST);
    } else {
        // As for the cull face, a bad function is OpenGL's to report.
        if (current_depth_func == -1)
            glEnable(GL_DEPTH_TEST);
        glDepthFunc(GLenum(function));
    }
    current_depth_func = function;
}

void Renderer_opengl::set_blend(int source, int destination, int /*equation*/)
{
    if (source == -1) {
        if (current_blend_src != -1) {
            glDisable(GL_BLEND);
            // The destination stays cached; the next enable compares with
            // a source of -1 and so always sets the factors again.
            current_blend_src = -1;
        }
        return;
    }
    // The equation is not passed on: it stays OpenGL's default,
    // GL_FUNC_ADD, which is BLEND_ADD. Factors that are none are OpenGL's
    // to report.
    if (current_blend_src == -1)
        glEnable(GL_BLEND);
    if (source == current_blend_src && destination == current_blend_dst)
        return;
    current_blend_src = source;
    current_blend_dst = destination;
    glBlendFunc(GLenum(source), GLenum(destination));
}

void Renderer_opengl::set_scissor(int x, int y, int width, int height)
{
    glScissor(x, y, width, height);
}

void Renderer_opengl::set_color(const Vector3f& color)
{
    glColor3f(color.x, color.y, color.z);
}

void Renderer_opengl::reset_state()
{
    set_blend(-1, -1, BLEND_ADD);
    set_depth_test(DEPTH_LEQUAL);
    disable_texture_units();
    set_shader(nullptr);
}

void Renderer_opengl::draw_lines()
{
    int width = Base::instance ? Base::instance->width : view_width;
    int height = Base::instance ? Base::instance->height : view_height;

    set_scissor(0, 0, width, height);
    reset_state();
    // The lines neither test nor write depth.
    set_depth_test(-1);

    set_color(COLOR_GREEN);
    glBegin(GL_LINES);
    for (const Vector3f& p : lines)
        glVertex3f(p.x, p.y, p.z);
    glEnd();

    begin_2d(width, height);
    set_color(COLOR_RED);
    glBegin(GL_LINES);
    for (const Vector2f& p : lines_2d)
        glVertex2f(p.x, p.y);
    glEnd();
    end_2d();

    Renderer::draw_lines();
}
