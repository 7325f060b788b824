#pragma once

#include <vector>

#include "render/renderer.h"

// The anisotropy every OpenGL texture starts from before its own
// "anisotropy" key; the renderer's "default_anisotropy" key sets it.
extern int default_anisotropy;

// The renderer on OpenGL 1.x with ARB extensions and GLU, registered as
// "opengl". Constructing it fills the portable constants of Renderer with
// OpenGL values. Every state operation compares with its cache and calls
// OpenGL only on a change, so the caches are true only as long as nothing
// else changes that state behind the renderer's back.
class Renderer_opengl : public Renderer {
public:
    static constexpr int TEXTURE_UNITS = 8;

    // What one texture unit had bound last through the renderer. handle -1:
    // disabled, or not known; the target stays that of the last bind (0
    // before any).
    struct Bound_texture {
        int target = 0;
        int handle = -1;
    };

    Renderer_opengl();
    ~Renderer_opengl() override;

    // Reads "default_anisotropy" (absent: 0), stored as it is.
    void load(File_input_text& block) override;
    // Loads the extensions and sets the default state: depth test
    // less-or-equal, back faces culled, scissor test on, blending off,
    // clear colour opaque black.
    void init() override;
    void close() override;
    // A black depth pass over the objects in view, then one additive pass
    // per light through the first shader of the shader registry. Objects
    // without a batch or a box are skipped; with no current camera nothing
    // is culled; with no shader registered only the depth pass is drawn,
    // and the first such frame says so in the log.
    void render(const std::vector<Primitive*>& objects, const std::vector<Primitive*>& lights,
                Background* background) override;
    // Viewport, the fixed perspective projection (45 degrees, near 0.15,
    // far 500000; aspect 1 when the height is 0) and the clip rectangle.
    void resize(int x, int y, int width, int height) override;
    // A null camera loads the identity.
    void set_camera(Camera* camera) override;
    // The rotation of the camera's active controller; the identity for a
    // null camera or a camera without controller.
    void set_camera_orientation(Camera* camera) override;
    void clear(int bits) override;
    void begin_2d(int width, int height) override;
    void end_2d() override;
    // Binds on the target of the texture's type (Texture_opengl::target_of).
    // A texture still without a handle after its upload (or whose upload
    // failed for good, which is not tried again) binds name 0 on that
    // target and disables the unit; a null texture does the same on the
    // target the unit had bound last (2D before any), so nothing samples
    // the texture that was bound there before.
    void bind_texture(int unit, Texture* texture) override;
    // Binds on the 2D target.
    void bind_texture_handle(int unit, int handle) override;
    void disable_texture_unit(int unit) override;
    void disable_texture_units() override;
    void set_shader(Shader* shader) override;
    void set_cull_face(int face) override;
    void set_depth_test(int function) override;
    // The equation is not passed to OpenGL, whose add equation stays.
    // Factors, depth functions and faces go to OpenGL unchecked.
    void set_blend(int source, int destination, int equation) override;
    void set_scissor(int x, int y, int width, int height) override;
    void set_color(const Vector3f& color) override;
    void reset_state() override;
    void draw_lines() override;

    // Per texture unit 0 to 7.
    std::vector<Bound_texture> bound_textures;

private:
    // Makes `unit` the active texture unit; false when it cannot be.
    bool select_texture_unit(int unit, const char* caller);
    // The cached bind; `caller` names the operation in warnings.
    void bind_on_unit(int unit, int target, int handle, const char* caller);
    // Name 0 bound on `target` of the unit, then the unit disabled.
    void unbind_unit(int unit, int target, const char* caller);

    // The size last given to resize: the debug lines cover it when there is
    // no window layer to ask.
    int view_width = 0;
    int view_height = 0;
    // A render without any shader has been reported.
    bool reported_no_shader = false;
};
