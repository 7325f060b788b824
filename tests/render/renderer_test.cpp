/*
 * Tests what the renderer interface does without any graphics library: its default camera, the
 * frame statistics and the queues of debug lines. A stub subclass makes the abstract class usable
 * and counts draws, and a fake window layer supplies a clock that the tests set by hand. Adding a
 * shape appends pairs of points to the 3D or 2D queue, and drawing empties the queues. The
 * statistics tests go through start_rendering(), a frame count and finish_rendering(), then
 * compare the log. Cameras and controllers live in process-wide registries, which are emptied
 * after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/factory.h"
#include "platform/base.h"
#include "render/renderer.h"
#include "scene/bounding_box.h"
#include "scene/camera.h"
#include "scene/controller.h"
#include "tests/input_base.h"
#include "tests/test_support.h"

namespace {

// The interface's own behaviour, with the abstract operations stubbed and
// draw_lines counted.
class Counting_renderer : public Renderer {
public:
    void init() override {}
    void close() override {}
    void resize(int, int, int, int) override {}
    // Counts the call and then runs the base method, because it is the base method that empties
    // the queues the tests look at afterwards.
    void draw_lines() override
    {
        ++draws;
        Renderer::draw_lines();
    }

    int draws = 0;
};

struct Renderer_fixture : testing::Test {
    // Built before the log member, so the lines written while the default camera is created are
    // not captured. Moving log above it would put them in front of the texts the tests expect.
    Counting_renderer renderer;
    // The renderer takes its time from the window layer. Setting now fixes the time exactly, so no
    // test has to wait.
    Input_base clock;
    Log_capture log;

    ~Renderer_fixture() override
    {
        // The default camera and its controller are the registries'.
        get_factory<Camera>().destroy_objects();
        get_factory<Controller>().destroy_objects();
    }
};

// Builds the block that finish_rendering() writes: an empty line, a title and two indented lines,
// the count with its duration and then the rates.
std::string stats_log(const std::string& count_line, const std::string& rate_line)
{
    return "( ) \n"
           "( ) Rendering finished\n"
           "( )   " +
           count_line +
           "\n"
           "( )   " +
           rate_line + "\n";
}

}  // namespace

TEST_F(Renderer_fixture, starts_with_empty_queues_and_caches_at_their_starting_values)
{
    EXPECT_EQ(renderer.frame_count, 0);
    EXPECT_TRUE(renderer.lines.empty());
    EXPECT_TRUE(renderer.lines_2d.empty());
    EXPECT_EQ(renderer.current_program, 0);
    EXPECT_EQ(renderer.current_cull_face, -1);
    // -1 is no OpenGL enum value, so an untouched cache entry equals no real state.
    EXPECT_EQ(renderer.current_depth_func, -1);
    EXPECT_EQ(renderer.current_blend_src, -1);
    EXPECT_EQ(renderer.current_blend_dst, -1);
    ASSERT_NE(renderer.default_camera, nullptr);
    EXPECT_EQ(renderer.camera, renderer.default_camera);
    EXPECT_TRUE(renderer.wants_opengl());
}

TEST(Renderer_default_camera, is_the_first_camera_with_the_first_controller)
{
    // The names camera_0 and controller_0 are expected only in empty registries, so leftovers from
    // other tests are removed first.
    get_factory<Camera>().destroy_objects();
    get_factory<Controller>().destroy_objects();
    // Unlike in the fixture, the capture starts before the renderer is built, so the creation
    // messages are seen: the controller's first, then the camera's.
    Log_capture log;
    // Has to exist, with its size set, before the renderer is constructed, since the default
    // camera takes its screen size from it at that moment.
    Input_base window;
    window.width = 1024;
    window.height = 768;
    {
        // The inner scope destroys the renderer early, so the registry can be checked for the
        // camera afterwards.
        Counting_renderer renderer;
        ASSERT_NE(renderer.default_camera, nullptr);
        EXPECT_EQ(renderer.camera, renderer.default_camera);
        EXPECT_EQ(get_factory<Camera>().get("camera_0"), renderer.default_camera);
        EXPECT_EQ(get_factory<Controller>().get("controller_0"), renderer.default_camera->controller);
        EXPECT_EQ(log.text(), "( ) name of controller: controller_0\n( ) name of camera: camera_0\n");
        // Never loaded, it stands at the origin with the identity orientation
        // and the size the window layer holds before the window opens.
        EXPECT_EQ(renderer.default_camera->get_position(), Vector3f(0, 0, 0));
        EXPECT_EQ(renderer.default_camera->get_orientation(), Matrix3x3f::identity());
        EXPECT_EQ(renderer.default_camera->screen_width, 1024);
        EXPECT_EQ(renderer.default_camera->screen_height, 768);
    }
    // The registry, not the renderer, owns it.
    EXPECT_EQ(get_factory<Camera>().objects.size(), 1u);
    Base::instance = nullptr;
    get_factory<Camera>().destroy_objects();
    get_factory<Controller>().destroy_objects();
}

TEST_F(Renderer_fixture, statistics_lines)
{
    struct Case {
        float start, end;
        int frames;
        const char* count_line;
        const char* rate_line;
    };
    // The first number of the rate line is seconds per frame, the second frames per second: 10 /
    // 500 = 0.02 and 500 / 10 = 50. In the second row 0.5 / 3 prints as 0.166667 and 3 / 0.5 as 6.
    const Case cases[] = {
        {5, 15, 500, "500 frame(s) rendered in 10 seconds", "avarage: 0.02, fps: 50"},
        {1, 1.5f, 3, "3 frame(s) rendered in 0.5 seconds", "avarage: 0.166667, fps: 6"},
        // Nothing presented, or no time passed: 0, not infinity or NaN.
        {0, 2, 0, "0 frame(s) rendered in 2 seconds", "avarage: 0, fps: 0"},
        {3, 3, 100, "100 frame(s) rendered in 0 seconds", "avarage: 0, fps: 0"},
        {7, 7, 0, "0 frame(s) rendered in 0 seconds", "avarage: 0, fps: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count_line);
        Log_capture fresh;
        // A leftover count, to show that start_rendering() sets it back to 0.
        renderer.frame_count = 42;
        clock.now = c.start;
        renderer.start_rendering();
        EXPECT_EQ(renderer.frame_count, 0);
        EXPECT_EQ(fresh.text(), "( ) \n( ) Start rendering\n");

        // A second capture keeps the start message out of the text compared for the finish.
        Log_capture finish;
        renderer.frame_count = c.frames;
        clock.now = c.end;
        renderer.finish_rendering();
        EXPECT_EQ(finish.text(), stats_log(c.count_line, c.rate_line));
    }
}

TEST_F(Renderer_fixture, a_second_finish_reports_the_same_elapsed_time)
{
    clock.now = 5;
    renderer.start_rendering();
    renderer.frame_count = 500;
    clock.now = 15;
    renderer.finish_rendering();
    // The first finish has fixed the duration at 15 - 5 = 10 seconds, so moving the clock to 100
    // changes nothing. The frame count is read afresh, giving 1000 / 10 = 100 frames per second.
    clock.now = 100;
    renderer.frame_count = 1000;
    renderer.finish_rendering();
    EXPECT_EQ(log.text(), "( ) \n( ) Start rendering\n" +
                              stats_log("500 frame(s) rendered in 10 seconds", "avarage: 0.02, fps: 50") +
                              stats_log("1000 frame(s) rendered in 10 seconds", "avarage: 0.01, fps: 100"));
}

TEST_F(Renderer_fixture, statistics_without_a_window_layer_count_no_time)
{
    // With no window layer there is no clock. Both calls must cope with the null pointer, the
    // duration is 0, and the rates follow the rule for no elapsed time.
    Base::instance = nullptr;
    renderer.start_rendering();
    renderer.frame_count = 4;
    renderer.finish_rendering();
    EXPECT_EQ(log.text(), "( ) \n( ) Start rendering\n" +
                              stats_log("4 frame(s) rendered in 0 seconds", "avarage: 0, fps: 0"));
}

TEST_F(Renderer_fixture, rectangle_2d_queues_four_segments_from_the_two_corners)
{
    renderer.add_rectangle_2d({10, 20}, {30, 40});
    // Each two consecutive points are one segment. Two start at the first corner and two at the
    // second, and together they close the rectangle. The comparison fixes their order as well.
    EXPECT_EQ(renderer.lines_2d, (std::vector<Vector2f>{
                                     {10, 20}, {10, 40}, {10, 20}, {30, 20},
                                     {30, 40}, {10, 40}, {30, 40}, {30, 20},
                                 }));
    EXPECT_TRUE(renderer.lines.empty());
}

TEST_F(Renderer_fixture, box_queues_its_twelve_edges_face_by_face)
{
    renderer.add_box({0, 0, 0}, {1, 2, 3});
    // Twelve edges of two points each make 24 entries: four edges for each of the two z faces and
    // four joining them.
    EXPECT_EQ(renderer.lines, (std::vector<Vector3f>{
                                  // the face z = a.z as a closed loop
                                  {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 2, 0},
                                  {1, 2, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 0},
                                  // the face z = b.z
                                  {0, 0, 3}, {1, 0, 3}, {1, 0, 3}, {1, 2, 3},
                                  {1, 2, 3}, {0, 2, 3}, {0, 2, 3}, {0, 0, 3},
                                  // the edges along z
                                  {0, 0, 0}, {0, 0, 3}, {1, 0, 0}, {1, 0, 3},
                                  {1, 2, 0}, {1, 2, 3}, {0, 2, 0}, {0, 2, 3},
                              }));
    EXPECT_TRUE(renderer.lines_2d.empty());
}

TEST_F(Renderer_fixture, bounding_box_runs_from_centre_plus_half_extent_to_centre_minus_it)
{
    Bounding_box box;
    box.centre = {0, 0, 0};
    box.half_extent = {1, 2, 3};
    renderer.add_bounding_box(box);

    // A second renderer gives the reference queue: a box from (1, 2, 3) to (-1, -2, -3), so the
    // larger corner comes first and add_box() must accept corners in that order.
    Counting_renderer corners;
    corners.add_box({1, 2, 3}, {-1, -2, -3});
    ASSERT_EQ(renderer.lines.size(), 24u);
    EXPECT_EQ(renderer.lines.front(), Vector3f(1, 2, 3));
    EXPECT_EQ(renderer.lines, corners.lines);

    // Queued boxes add up; nothing is replaced.
    box.centre = {10, 0, 0};
    renderer.add_bounding_box(box);
    ASSERT_EQ(renderer.lines.size(), 48u);
    // The first box filled entries 0 to 23, so 24 is the first corner of the second: 10 + 1 = 11
    // in x, with y and z unchanged.
    EXPECT_EQ(renderer.lines[24], Vector3f(11, 2, 3));
}

TEST_F(Renderer_fixture, draw_lines_runs_only_when_something_is_queued)
{
    // Both queues are empty, so the draw must be skipped and the counter stay at 0.
    renderer.draw_lines_if_any();
    EXPECT_EQ(renderer.draws, 0);

    renderer.add_line({0, 0, 0}, {1, 1, 1});
    renderer.draw_lines_if_any();
    EXPECT_EQ(renderer.draws, 1);
    EXPECT_TRUE(renderer.lines.empty());

    // The next frame queued nothing.
    renderer.draw_lines_if_any();
    EXPECT_EQ(renderer.draws, 1);

    // A 2D line alone is enough to cause a draw. A check of the 3D queue only would leave the
    // counter at 1.
    renderer.add_line_2d({0, 0}, {5, 5});
    renderer.draw_lines_if_any();
    EXPECT_EQ(renderer.draws, 2);
    EXPECT_TRUE(renderer.lines_2d.empty());
}
