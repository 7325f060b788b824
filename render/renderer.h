#pragma once

#include <vector>

#include "core/vector.h"

class Background;
class Camera;
class File_input_text;
class Primitive;
class Shader;
class Texture;
struct Bounding_box;

// The drawing interface. One instance, made from the configuration's
// "renderer" section, lives in Renderer::instance.
//
// The rest of the system names render state only through the portable
// constants below; a renderer's constructor fills them with its API's
// values. -1, which is none of them, means "off" for set_cull_face,
// set_depth_test and the source factor of set_blend.
//
// The current_* fields cache the render state last requested, so that an
// implementation touches its API only on a change. They start at -1 (0 for
// the program): the first request reaches the API, except a request to
// switch off, which matches the starting value.
class Renderer {
public:
    // Makes the default camera through the camera registry and makes it
    // current. Every operation still copes with a null camera.
    Renderer();
    // Deletes no camera: cameras belong to their registry.
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    virtual void load(File_input_text& block);
    virtual void init() = 0;
    virtual void close() = 0;
    // Starts the frame statistics: frame_count and elapsed back to 0.
    virtual void start_rendering();
    // Logs the frame statistics.
    virtual void finish_rendering();
    // Whether the window needs an OpenGL context.
    virtual bool wants_opengl();
    // Draws the objects lit by the lights; this one draws nothing.
    virtual void render(const std::vector<Primitive*>& objects, const std::vector<Primitive*>& lights,
                        Background* background);
    virtual void resize(int x, int y, int width, int height) = 0;
    // The operations below up to set_color do nothing here, apart from the
    // bookkeeping noted, so a renderer overrides only what its API needs.
    // Restricts drawing to a window rectangle: set_scissor here.
    virtual void set_clip_rect(int x, int y, int width, int height);
    // Makes `camera` current (may be null) and loads its view.
    virtual void set_camera(Camera* camera);
    // Makes `camera` current (may be null) and loads its rotation only.
    virtual void set_camera_orientation(Camera* camera);
    virtual void clear(int bits);
    // Window-pixel drawing, origin at the bottom-left corner, until end_2d.
    virtual void begin_2d(int width, int height);
    virtual void end_2d();
    // Binds `texture` (uploading it on first use) on `unit`; a null texture
    // disables the unit.
    virtual void bind_texture(int unit, Texture* texture);
    virtual void bind_texture_handle(int unit, int handle);
    virtual void disable_texture_unit(int unit);
    virtual void disable_texture_units();
    // Makes the shader's program current; null selects no program.
    virtual void set_shader(Shader* shader);
    virtual void set_cull_face(int face);
    virtual void set_depth_test(int function);
    virtual void set_blend(int source, int destination, int equation);
    virtual void set_scissor(int x, int y, int width, int height);
    virtual void set_color(const Vector3f& color);
    // Blending off, depth test less-or-equal, no textures, no program.
    virtual void reset_state();
    // Draws the queued debug lines and empties the queues; this one only
    // empties them.
    virtual void draw_lines();

    // Queues a 3D debug segment, drawn green in the current view.
    void add_line(const Vector3f& a, const Vector3f& b);
    // Queues a 2D debug segment in window pixels, drawn red.
    void add_line_2d(const Vector2f& a, const Vector2f& b);
    // The outline of the rectangle with opposite corners a and b.
    void add_rectangle_2d(const Vector2f& a, const Vector2f& b);
    // The twelve edges of the axis-aligned box with opposite corners a, b.
    void add_box(const Vector3f& a, const Vector3f& b);
    void add_bounding_box(const Bounding_box& box);
    // Draws the queued debug lines when there are any.
    void draw_lines_if_any();

    static Renderer* instance;

    // Clear bits.
    static int COLOR_BUFFER;
    static int DEPTH_BUFFER;
    // Blend factors.
    static int BLEND_ZERO;
    static int BLEND_ONE;
    static int BLEND_SRC_COLOR;
    static int BLEND_ONE_MINUS_SRC_COLOR;
    static int BLEND_DST_COLOR;
    static int BLEND_ONE_MINUS_DST_COLOR;
    static int BLEND_SRC_ALPHA;
    static int BLEND_ONE_MINUS_SRC_ALPHA;
    static int BLEND_DST_ALPHA;
    static int BLEND_ONE_MINUS_DST_ALPHA;
    static int BLEND_SRC_ALPHA_SATURATE;
    // Blend equations.
    static int BLEND_ADD;
    static int BLEND_SUBTRACT;
    static int BLEND_REVERSE_SUBTRACT;
    static int BLEND_MIN;
    static int BLEND_MAX;
    // Depth functions.
    static int DEPTH_NEVER;
    static int DEPTH_LESS;
    static int DEPTH_EQUAL;
    static int DEPTH_LEQUAL;
    static int DEPTH_GREATER;
    static int DEPTH_NOTEQUAL;
    static int DEPTH_GEQUAL;
    static int DEPTH_ALWAYS;
    // Cull faces.
    static int CULL_BACK;
    static int CULL_FRONT;

    // Frames presented since start_rendering; the kernel alone advances it.
    int frame_count = 0;
    // Clock at start_rendering, seconds.
    float start_time = 0;
    // Seconds of rendering, fixed by the first finish_rendering.
    float elapsed = 0;
    // The current camera: the one whose view is drawn and whose planes cull.
    Camera* camera = nullptr;
    Camera* default_camera = nullptr;
    // Two points per segment, in queue order.
    std::vector<Vector3f> lines;
    std::vector<Vector2f> lines_2d;
    int current_program = 0;
    int current_cull_face = -1;
    int current_depth_func = -1;
    int current_blend_src = -1;
    int current_blend_dst = -1;
};
