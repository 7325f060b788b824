/*
 * Checks how a camera turns the window size, its projection values and the pose of its controller
 * into matrices, clipping planes, eye rays and screen rectangles. A pose comes from a parsed text
 * block through the camera's load or is written straight into the controller; update then rebuilds
 * the derived values, so it has to run before they are compared. Expected values are worked out by
 * hand or cross-checked against each other, as when an eye ray is projected back to its pixel. The
 * tests share the camera and controller registries and the current renderer and window layer,
 * which is why the fixture clears the registries and the renderer around each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "render/renderer.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "tests/expect_near.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// Empty overrides make the renderer usable without a graphics context. The base class still
// supplies the default camera and the current camera pointer that the loading test watches.
class Stub_renderer : public Renderer {
public:
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}
};

// Positive on the inner side of a plane. The result is a distance only while the normal has unit
// length: with the near plane (0, 0, -1, -0.15) the point (0, 0, -1) gives 0.85 and the eye at the
// origin gives -0.15.
float side_of(const Vector4f& plane, const Vector3f& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// The window pixel (x from the left, y from the bottom) of a world point.
Vector2f project(const Camera& camera, const Vector3f& p)
{
    // Dividing by w brings a visible point into -1..1, which is then moved to 0..1 and scaled by
    // the window: 0 on a width of 800 becomes pixel 400. The point must not lie in the eye plane,
    // where w is 0.
    const Vector4f clip = camera.clip_matrix * Vector4f(p.x, p.y, p.z, 1);
    return {(clip.x / clip.w * 0.5f + 0.5f) * camera.screen_width,
            (clip.y / clip.w * 0.5f + 0.5f) * camera.screen_height};
}

struct Camera_fixture : testing::Test {
    // Being a member, it is already capturing when the constructor body runs.
    Log_capture log;
    Camera_fixture()
    {
        // Generated names such as camera_0 and controller_0 are compared literally below, so
        // objects left by an earlier test would shift the numbers.
        get_factory<Camera>().destroy_objects();
        get_factory<Controller>().destroy_objects();
    }
    ~Camera_fixture() override
    {
        // A test may have pointed this at a renderer on its own stack, which is gone by the time
        // the fixture is destroyed. Clearing it first keeps the camera clean-up from seeing a
        // dangling pointer.
        Renderer::instance = nullptr;
        get_factory<Camera>().destroy_objects();
        get_factory<Controller>().destroy_objects();
    }

    // Makes a camera through the section protocol from one "camera" line
    // with its block, as a scene does.
    Camera* section(const std::string& text)
    {
        // Lives only for this call, so the camera must have read its block by the time create
        // returns. Text without a "camera" line gives null.
        File_input_text config;
        parse_block(config, text);
        File_input_node* node = config.find("camera");
        return node ? get_factory<Camera>().create(*node) : nullptr;
    }

    // A camera at `position` with the identity orientation, updated.
    static void pose_identity(Camera& camera, const Vector3f& position = {})
    {
        // The fields are written directly instead of aiming, which gives an exact identity: the
        // camera looks down -z with +y up. Nothing derived follows the new pose until update runs.
        camera.controller->position = position;
        camera.controller->orientation = Matrix3x3f::identity();
        camera.update();
    }
};

// Tangent of half the default 45 degree field of view, about 0.41421; the long factor is pi / 180.
// The vertical projection scale is 1 / t, about 2.41421.
const float t = float(std::tan(22.5 * 0.017453292519943295));

}  // namespace

TEST_F(Camera_fixture, construction_takes_the_window_size_and_the_fixed_projection_values)
{
    struct Case {
        bool window_layer;
        bool window_open;
        int width, height;
        float screen_width, screen_height;
        const char* warning;
    };
    // One unusable side replaces both: 640 x -1 gives a width of 800, not 640. The warning is
    // expected only with an open window; without one the same fallback is silent.
    const Case cases[] = {
        {true, true, 1024, 768, 1024, 768, ""},
        {true, true, 801, 3, 801, 3, ""},
        {true, false, 640, 480, 640, 480, ""},
        {false, false, 0, 0, 800, 600, ""},
        {true, true, 0, 600, 800, 600,
         "(!) Window size 0 x 600 is unusable, camera takes 800 x 600 in Camera::take_window_size()\n"},
        {true, true, 640, -1, 800, 600,
         "(!) Window size 640 x -1 is unusable, camera takes 800 x 600 in Camera::take_window_size()\n"},
        // Before the window opens a side of 0 asks for the display's size:
        // nothing is unusable yet.
        {true, false, 0, 240, 800, 600, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.window_open ? " open" : ""));
        // Has to exist before the camera, whose constructor reads the window size. Without a
        // window layer the instance is cleared again, so the sizes set here cannot be seen.
        Input_base base;
        base.width = c.width;
        base.height = c.height;
        base.window_open = c.window_open;
        if (!c.window_layer)
            Base::instance = nullptr;
        Log_capture fresh;
        Camera camera;
        // The controller's name is generated, so it is looked up as the last registry entry
        // instead of being written out.
        EXPECT_EQ(fresh.text(), std::string("( ) name of controller: ") +
                                    get_factory<Controller>().objects.rbegin()->first + "\n" + c.warning);
        EXPECT_EQ(camera.screen_width, c.screen_width);
        EXPECT_EQ(camera.screen_height, c.screen_height);
        EXPECT_EQ(camera.near_clip, 0.15f);
        EXPECT_EQ(camera.far_clip, 500000);
        EXPECT_EQ(camera.fov, 45);
        EXPECT_EQ(camera.exposure, 0);
        EXPECT_FALSE(camera.orthographic);
        ASSERT_NE(camera.controller, nullptr);
        EXPECT_EQ(camera.controller, camera.default_controller);
    }
}

TEST_F(Camera_fixture, the_registry_makes_cameras_by_class_name_after_their_controller)
{
    Camera* camera = get_factory<Camera>().create("camera");
    ASSERT_NE(camera, nullptr);
    // The camera makes its controller while it is being constructed and gets its own name
    // afterwards, hence the order of the two lines.
    EXPECT_EQ(log.text(), "( ) name of controller: controller_0\n( ) name of camera: camera_0\n");
    EXPECT_EQ(get_factory<Controller>().get("controller_0"), camera->controller);
}

TEST_F(Camera_fixture, the_last_camera_loaded_with_use_camera_is_current)
{
    Stub_renderer renderer;
    // Loading finds the renderer through this pointer, so it must be set before the first section
    // with use_camera.
    Renderer::instance = &renderer;
    ASSERT_NE(renderer.default_camera, nullptr);
    EXPECT_EQ(renderer.camera, renderer.default_camera);

    // The default camera took camera_0.
    Camera* first = section("camera create camera {\n  use_camera true\n  up 0 1 0\n}\n");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(get_factory<Camera>().get("camera_1"), first);
    EXPECT_EQ(renderer.camera, first);
    EXPECT_EQ(first->get_position(), Vector3f(0, 0, 0));
    // With no "view" line the view point is (0, 0, 1), so the default aim is along +z, unlike the
    // identity pose, which looks along -z.
    EXPECT_EQ(first->get_orientation(), Matrix3x3f::look_at({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));

    Camera* second = section("camera create camera second {\n  use_camera 1\n}\n");
    EXPECT_EQ(renderer.camera, second);
    Camera* third = section("camera create camera third {\n  use_camera false\n}\n");
    ASSERT_NE(third, nullptr);
    // Neither an explicit false nor a missing use_camera line takes the current camera away from
    // the one that has it.
    EXPECT_EQ(renderer.camera, second);
    section("camera create camera fourth\n");
    EXPECT_EQ(renderer.camera, second);
    // Loading a taken name again loads that camera again.
    EXPECT_EQ(section("camera create camera third {\n  use_camera TRUE\n}\n"), third);
    EXPECT_EQ(renderer.camera, third);
}

TEST_F(Camera_fixture, use_camera_without_a_renderer_is_logged)
{
    Camera camera;
    File_input_text block;
    parse_block(block, "use_camera true\n");
    // Started after the camera is made, so the line naming its controller stays out of the
    // comparison.
    Log_capture fresh;
    camera.load(block);
    EXPECT_EQ(fresh.text(), "(!) No renderer to take the camera in Camera::load()\n");
}

TEST_F(Camera_fixture, load_aims_the_controller_at_the_view_point)
{
    const Vector3f x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), o(0, 0, 0);
    struct Case {
        const char* text;
        Vector3f position;
        Matrix3x3f orientation;
    };
    // The default up is chosen from the view first, and a short "up" line then overwrites its
    // leading components. With the default view, "up 1" starts from +y and gives (1, 1, 0); with
    // "view 1 0 0", "up 0 1" starts from +z and gives (0, 1, 1).
    const Case cases[] = {
        // Without "up" the aim takes +z, or +y when the view runs along z,
        // as the default view point seen from the default position does.
        {"", o, Matrix3x3f::look_at(o, z, y)},
        {"view 1 0 0\n", o, Matrix3x3f::look_at(o, x, z)},
        {"position 0 0 -5\n", {0, 0, -5}, Matrix3x3f::look_at({0, 0, -5}, z, y)},
        {"position 0 0 5\nview 0 0 -5\n", {0, 0, 5}, Matrix3x3f::look_at({0, 0, 5}, {0, 0, -5}, y)},
        {"position 1 2 3\nview 4 -2 5\n", {1, 2, 3}, Matrix3x3f::look_at({1, 2, 3}, {4, -2, 5}, z)},
        // A given up is taken as it is, even along the view: the side and up
        // rows are then zero.
        {"up 0 0 1\n", o, {{0, 0, 0, 0, 0, 0, 0, 0, -1}}},
        {"view 0 5 0\nup 1 0 0\n", o, Matrix3x3f::look_at(o, {0, 5, 0}, x)},
        // A short "view" or "up" line changes only the components given; the
        // others keep the default aim.
        {"view 3\n", o, Matrix3x3f::look_at(o, {3, 0, 1}, z)},
        {"view 1 0 0\nup 0 1\n", o, Matrix3x3f::look_at(o, x, {0, 1, 1})},
        {"up 1\n", o, Matrix3x3f::look_at(o, z, {1, 1, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new camera per case, so that no position or aim carries over from the one before.
        Camera camera;
        File_input_text block;
        parse_block(block, c.text);
        camera.load(block);
        EXPECT_EQ(camera.get_position(), c.position);
        expect_near(camera.get_orientation(), c.orientation);
    }

    Camera camera;
    File_input_text block;
    parse_block(block, "exposure 2.5\n");
    camera.load(block);
    EXPECT_EQ(camera.exposure, 2.5f);
}

TEST_F(Camera_fixture, a_first_person_controller_takes_the_view_point_and_up)
{
    Camera* camera = section(
        "camera create camera {\n"
        "  controller create fps {\n"
        "    speed 10\n"
        "  }\n"
        "  position 1 0 0\n"
        "  view 1 5 0\n"
        "  up 0 0 1\n"
        "}\n");
    ASSERT_NE(camera, nullptr);
    // The nested block replaces the default controller, and the cast proves that the requested
    // class was made. The view point arrives as an absolute target, not as a direction from the
    // position.
    auto* fps = dynamic_cast<Controller_fps*>(camera->controller);
    ASSERT_NE(fps, nullptr);
    EXPECT_EQ(fps->position, Vector3f(1, 0, 0));
    EXPECT_EQ(fps->target, Vector3f(1, 5, 0));
    EXPECT_EQ(fps->up, Vector3f(0, 0, 1));

    // The camera's update runs its controller first: 'w' for 0.1 s at 10
    // units per second, then the matrices of the new place.
    Input_base base;
    // The centre of an 800 x 600 window: the mouse offset is zero, so the controller moves without
    // turning.
    base.mouse_x = 400;
    base.mouse_y = 300;
    base.frame_time = 0.1f;
    base.key_down[Controller_fps::KEY_W] = 1;
    camera->update();
    expect_near(fps->position, {1, 1, 0});
    // The new position must map to the eye origin. Matrices built before the controller moved
    // would still belong to (1, 0, 0) and put this point one unit ahead, at (0, 0, -1).
    const Vector4f eye = camera->view_matrix * Vector4f(1, 1, 0, 1);
    expect_near(eye, {0, 0, 0, 1});
}

TEST_F(Camera_fixture, identity_pose_on_800_by_600)
{
    Camera camera;
    pose_identity(camera);
    EXPECT_EQ(camera.view_matrix, Matrix4x4f::identity());
    EXPECT_EQ(camera.projection_matrix, Matrix4x4f::perspective(45, 800.0f / 600.0f, 0.15f, 500000));
    EXPECT_EQ(camera.clip_matrix, camera.projection_matrix);

    // Horizontal projection scale: the vertical 1 / t divided by the aspect 4 / 3, about 1.81. The
    // left plane is (side, 0, -1) brought to unit length, roughly (0.875, 0, -0.483); it passes
    // through the eye, so its w is 0.
    const float side = 1 / t * 0.75f;
    const float side_length = std::sqrt(side * side + 1);
    const Vector4f expected[6] = {
        {0, 0, -1, -0.15f},
        {side / side_length, 0, -1 / side_length, 0},
        {0, -1 / std::sqrt(1 / (t * t) + 1) / t, -1 / std::sqrt(1 / (t * t) + 1), 0},
        {-side / side_length, 0, -1 / side_length, 0},
        {0, 1 / std::sqrt(1 / (t * t) + 1) / t, -1 / std::sqrt(1 / (t * t) + 1), 0},
    };
    // Stops before the sixth entry, which is left zero; the far plane is checked separately with a
    // wider tolerance.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        expect_near(camera.planes[i], expected[i]);
    }
    // The far plane comes from the difference of two elements near -1, so
    // single precision gives its distance only roughly.
    const Vector4f far_plane = camera.planes[Camera::PLANE_FAR];
    expect_near(Vector3f(far_plane.x, far_plane.y, far_plane.z), {0, 0, 1});
    // The difference is about 0.3 / 500000 = 6e-7, only five float steps of 1.19e-7. One step more
    // or less gives a distance near 419000 or 629000, and both are within the tolerance.
    EXPECT_NEAR(far_plane.w, 500000, 150000);

    // Rays are taken at depth 1, starting from the top left corner. The view there is 2 * t * 4 /
    // 3 wide over 800 pixels and 2 * t high over 600, so both steps have the length t / 300.
    expect_near(camera.ray_corner, {-t * 4 / 3, t, -1});
    expect_near(camera.ray_step_x, {t / 300, 0, 0});
    expect_near(camera.ray_step_y, {0, -t / 300, 0});
}

TEST_F(Camera_fixture, posed_views_agree_with_their_planes_and_eye_rays)
{
    struct Case {
        const char* text;
        int width, height;
    };
    // Each up is perpendicular to its view, so the rows of the orientation
    // are unit vectors.
    const Case cases[] = {
        {"position 0 0 0\nview 1 0 0\n", 800, 600},
        {"position 1 2 3\nview 4 -2 3\n", 1024, 768},
        {"position -10 5 2\nview -10 5 -8\nup 0 1 0\n", 640, 480},
        {"position 3 3 3\nview 0 0 0\nup -1 -1 2\n", 300, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Input_base base;
        base.width = c.width;
        base.height = c.height;
        Camera camera;
        File_input_text block;
        parse_block(block, c.text);
        camera.load(block);
        camera.update();

        const Vector3f p = camera.get_position();
        const Matrix3x3f r = camera.get_orientation();
        const Vector3f side = normalize(r.get_row(0));
        const Vector3f up = normalize(r.get_row(1));
        // Row 2 of the orientation points backwards, against the view.
        const Vector3f forward = -normalize(r.get_row(2));

        // The view puts the eye at the origin looking down -z.
        expect_near(camera.view_matrix * Vector4f(p.x, p.y, p.z, 1), {0, 0, 0, 1}, 1e-4f);
        const Vector3f ahead = p + forward;
        expect_near(camera.view_matrix * Vector4f(ahead.x, ahead.y, ahead.z, 1), {0, 0, -1, 1}, 1e-4f);
        EXPECT_EQ(camera.clip_matrix, camera.projection_matrix * camera.view_matrix);

        // Unit normals are what allow side_of to be read as a distance in the checks that follow.
        for (const Vector4f& plane : camera.planes)
            EXPECT_NEAR(length(Vector3f(plane.x, plane.y, plane.z)), 1, 1e-5f);
        EXPECT_NEAR(side_of(camera.planes[Camera::PLANE_NEAR], p), -camera.near_clip, 1e-3f);
        // Points on the view axis must be inside all the planes. The largest distance stays far
        // below 500000, so the rough far plane cannot upset the result.
        for (float d : {1.0f, 100.0f, 10000.0f}) {
            for (const Vector4f& plane : camera.planes)
                EXPECT_GT(side_of(plane, p + d * forward), 0) << "distance " << d;
        }
        struct Outside {
            Vector3f point;
            int plane;
        };
        // Each point is checked only against its named plane. Ten units ahead the view reaches
        // about 4.1 units up, so 100 is clearly outside for every window shape here; 0.1 is short
        // of the near distance 0.15, and 2000000 is four times the far one.
        const Outside outside[] = {
            {p + 0.1f * forward, Camera::PLANE_NEAR},
            {p - forward, Camera::PLANE_NEAR},
            {p + 2000000.0f * forward, Camera::PLANE_FAR},
            {p + 10.0f * forward - 100.0f * side, Camera::PLANE_LEFT},
            {p + 10.0f * forward + 100.0f * up, Camera::PLANE_TOP},
            {p + 10.0f * forward + 100.0f * side, Camera::PLANE_RIGHT},
            {p + 10.0f * forward - 100.0f * up, Camera::PLANE_BOTTOM},
        };
        for (const Outside& o : outside)
            EXPECT_LT(side_of(camera.planes[o.plane], o.point), 0) << "plane " << o.plane;

        // The eye ray through a pixel (y from the top) lands on that pixel
        // (y from the bottom).
        const float w = camera.screen_width, h = camera.screen_height;
        expect_near(normalize(camera.ray_corner + 0.5f * w * camera.ray_step_x + 0.5f * h * camera.ray_step_y),
                    forward);
        const Vector2f pixels[] = {{0, 0}, {w, h}, {w / 2, h / 2}, {100, 250}, {w, 0}};
        for (const Vector2f& px : pixels) {
            const Vector3f ray = camera.ray_corner + px.x * camera.ray_step_x + px.y * camera.ray_step_y;
            // Any point along a ray projects to the same pixel, so the factor 5 only has to put it
            // beyond the near plane. The vertical count flips: row 250 from the top of 600 is 350
            // from the bottom.
            const Vector2f at = project(camera, p + 5.0f * ray);
            EXPECT_NEAR(at.x, px.x, 0.02f) << "pixel " << px;
            EXPECT_NEAR(at.y, h - px.y, 0.02f) << "pixel " << px;
        }
    }
}

TEST_F(Camera_fixture, perspective_values_and_orthographic_projection)
{
    Camera camera;
    camera.set_perspective(60, 1, 100);
    float fov = 0, near = 0, far = 0;
    camera.get_perspective(fov, near, far);
    EXPECT_EQ(fov, 60);
    EXPECT_EQ(near, 1);
    EXPECT_EQ(far, 100);
    pose_identity(camera);
    EXPECT_EQ(camera.projection_matrix, Matrix4x4f::perspective(60, 800.0f / 600.0f, 1, 100));
    expect_near(camera.planes[Camera::PLANE_NEAR], {0, 0, -1, -1}, 1e-5f);
    // With near and far only a factor of 100 apart, single precision holds the far distance well
    // enough for a tight tolerance.
    expect_near(camera.planes[Camera::PLANE_FAR], {0, 0, 1, 100}, 1e-3f);
    // Kept from the perspective update, to show that the orthographic one leaves the rays exactly
    // as they were.
    const Vector3f rays[3] = {camera.ray_corner, camera.ray_step_x, camera.ray_step_y};

    // Window pixels, y downwards; the eye rays still spread by the field of
    // view.
    camera.orthographic = true;
    camera.update();
    // Bottom is 600 and top is 0, which makes y grow downwards. The pose is still the identity, so
    // the clip matrix equals the projection.
    EXPECT_EQ(camera.projection_matrix, Matrix4x4f::orthographic(0, 800, 600, 0, 1, 100));
    EXPECT_EQ(camera.clip_matrix, camera.projection_matrix);
    EXPECT_EQ(camera.ray_corner, rays[0]);
    EXPECT_EQ(camera.ray_step_x, rays[1]);
    EXPECT_EQ(camera.ray_step_y, rays[2]);
}

TEST_F(Camera_fixture, screen_rectangles_of_boxes)
{
    // Far above the int range of about 2.1e9 yet finite as a float. The half extent of 1 is lost
    // beside it, so both x limits saturate to the same end.
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3f camera_position;
        Vector3f centre, half;
        // False only when the camera is in or on the box; a box wholly behind the camera still
        // counts as seen.
        bool seen;
        // Pixels truncated to int, y counted from the bottom, not clamped to the window. For
        // "ahead" the nearest face is at depth 9: 1 / 9 * 724.26 = 80.47, so x runs from 319.53 to
        // 480.47, stored as 319 and 480. In "to the right" the near face sets the maximum, 882,
        // and the far face the minimum, 663.
        int rect[4];  // min_x, max_x, min_y, max_y
    };
    const Case cases[] = {
        {"ahead", {}, {0, 0, -10}, {1, 1, 1}, true, {319, 480, 219, 380}},
        {"ahead of a moved camera", {0, 0, 10}, {0, 0, 0}, {1, 1, 1}, true, {319, 480, 219, 380}},
        {"to the right", {}, {5, 0, -10}, {1, 1, 1}, true, {663, 882, 219, 380}},
        {"flat", {}, {0, 0, -10}, {1, 1, 0}, true, {327, 472, 227, 372}},
        // Projected in double and rounded to float once before the
        // truncation: 722.99998 becomes 723, 75.99998 stays below 76.
        // Float arithmetic all the way gives 722 and 76.
        {"rounded up to 723", {}, {2.61669946f, 1.4686954f, -5.8674345f}, {}, true, {723, 723, 481, 481}},
        {"kept below 76", {}, {0.796321332f, -4.20206881f, -13.5866394f}, {}, true, {442, 442, 75, 75}},
        // The camera inside or on the surface: no rectangle, outputs kept.
        {"around the camera", {}, {0, 0, 0}, {1, 1, 1}, false, {-7, -7, -7, -7}},
        {"touching the camera", {}, {0, 0, -1}, {1, 1, 1}, false, {-7, -7, -7, -7}},
        {"around a moved camera", {5, 5, 5}, {4, 4, 4}, {1, 1, 1}, false, {-7, -7, -7, -7}},
        // A corner on or behind the eye plane: the whole window.
        {"straddling the eye plane", {}, {3, 0, 0}, {1, 1, 1}, true, {0, 800, 0, 600}},
        {"corner in the eye plane", {}, {3, 0, -1}, {1, 1, 1}, true, {0, 800, 0, 600}},
        {"behind the camera", {}, {0, 0, 10}, {1, 1, 1}, true, {0, 800, 0, 600}},
        // Coordinates beyond the int range saturate by their sign.
        {"far right", {}, {huge, 0, -10}, {1, 1, 1}, true, {INT_MAX, INT_MAX, 219, 380}},
        {"far left", {}, {-huge, 0, -10}, {1, 1, 1}, true, {INT_MIN, INT_MIN, 219, 380}},
        {"not a number", {}, {nan, 0, -10}, {1, 1, 1}, true, {0, 800, 0, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera camera;
        pose_identity(camera, c.camera_position);
        Bounding_box box;
        box.centre = c.centre;
        box.half_extent = c.half;
        // No rectangle in the table has this value for a seen box, so finding it afterwards shows
        // that a refused call wrote nothing.
        int r[4] = {-7, -7, -7, -7};
        EXPECT_EQ(camera.get_screen_rect(box, r[0], r[1], r[2], r[3]), c.seen);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r[i], c.rect[i]) << "output " << i;
    }
}
