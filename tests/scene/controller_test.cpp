#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "scene/controller.h"
#include "tests/expect_near.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

bool finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Matrix3x3f& m)
{
    for (float e : m.m) {
        if (!std::isfinite(e))
            return false;
    }
    return true;
}

const Vector3f origin(0, 0, 0);
const Vector3f along_x(1, 0, 0);
const Vector3f world_up(0, 0, 1);

// A first-person controller at the origin looking along +x, started on an
// 800 x 600 window with the pointer at the centre, one tenth of a second
// per frame.
struct Fps_fixture : testing::Test {
    Input_base base;
    Controller_fps fps;

    Fps_fixture()
    {
        base.frame_time = 0.1f;
        fps.look_at(origin, along_x, world_up);
        fps.start();
        base.warps.clear();
    }
    void hold(std::initializer_list<int> keys)
    {
        for (int key : keys)
            base.key_down[key] = 1;
    }
};

}  // namespace

TEST(Controller_classes, registered_names_and_constructed_values)
{
    Factory<Controller>& registry = get_factory<Controller>();
    Controller* plain = registry.create_class("controller");
    auto* fps = dynamic_cast<Controller_fps*>(registry.create_class("fps"));
    auto* oscillator = dynamic_cast<Controller_oscillator*>(registry.create_class("oscillator"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(fps, nullptr);
    ASSERT_NE(oscillator, nullptr);
    for (Controller* c : {plain, static_cast<Controller*>(fps), static_cast<Controller*>(oscillator)}) {
        EXPECT_EQ(c->position, origin);
        EXPECT_TRUE(c->changed);
        // Never loaded nor aimed, a controller still poses with the identity.
        EXPECT_EQ(c->orientation, Matrix3x3f::identity());
    }
    EXPECT_EQ(fps->speed, 15);
    EXPECT_EQ(oscillator->amplitude, Vector3f(1, 1, 1));
    EXPECT_EQ(oscillator->frequency, Vector3f(1, 1, 1));
    delete plain;
    delete fps;
    delete oscillator;
}

TEST(Controller_classes, loads_reset_the_orientation_and_read_their_keys)
{
    const Matrix3x3f turned = Matrix3x3f::rotation_z(1.0);
    File_input_text block;
    parse_block(block,
                "speed 2.5\n"
                "amplitude 1 2 3\n"
                "frequency 4 5\n");

    Controller plain;
    Controller_fps fps;
    Controller_oscillator oscillator;
    for (Controller* c : {&plain, static_cast<Controller*>(&fps), static_cast<Controller*>(&oscillator)}) {
        c->orientation = turned;
        c->position = {7, 8, 9};
        c->load(block);
        EXPECT_EQ(c->orientation, Matrix3x3f::identity());
        // The position is the object's business, not the controller's load.
        EXPECT_EQ(c->position, Vector3f(7, 8, 9));
    }
    EXPECT_EQ(fps.speed, 2.5f);
    EXPECT_EQ(oscillator.amplitude, Vector3f(1, 2, 3));
    // Fewer values change only the components given.
    EXPECT_EQ(oscillator.frequency, Vector3f(4, 5, 1));

    File_input_text empty;
    fps.load(empty);
    EXPECT_EQ(fps.speed, 2.5f);
}

TEST(Controller_classes, plain_controller_is_a_fixed_pose)
{
    Controller c;
    c.position = {1, 2, 3};
    c.look_at({4, 5, 6}, {4, 5, 0}, {0, 1, 0});
    // Aiming takes the orientation only.
    EXPECT_EQ(c.position, Vector3f(1, 2, 3));
    EXPECT_EQ(c.orientation, Matrix3x3f::look_at({4, 5, 6}, {4, 5, 0}, {0, 1, 0}));

    c.update();
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(c.position, Vector3f(1, 2, 3));

    c.set_position({-1, 0, 1});
    c.set_orientation(Matrix3x3f::rotation_x(0.5));
    EXPECT_EQ(c.position, Vector3f(-1, 0, 1));
    EXPECT_EQ(c.orientation, Matrix3x3f::rotation_x(0.5));
}

TEST_F(Fps_fixture, each_key_moves_for_one_frame)
{
    struct Case {
        std::vector<int> keys;
        Vector3f target;  // where the controller looks from the origin
        Vector3f moved;
    };
    // 0.1 s at 15 units per second: 1.5 units. Looking along +x with +z up,
    // the right side is -y.
    const Case cases[] = {
        {{Controller_fps::KEY_UP}, along_x, {1.5f, 0, 0}},
        {{Controller_fps::KEY_W}, along_x, {1.5f, 0, 0}},
        {{Controller_fps::KEY_DOWN}, along_x, {-1.5f, 0, 0}},
        {{Controller_fps::KEY_S}, along_x, {-1.5f, 0, 0}},
        {{Controller_fps::KEY_LEFT}, along_x, {0, 1.5f, 0}},
        {{Controller_fps::KEY_A}, along_x, {0, 1.5f, 0}},
        {{Controller_fps::KEY_RIGHT}, along_x, {0, -1.5f, 0}},
        {{Controller_fps::KEY_D}, along_x, {0, -1.5f, 0}},
        // Opposite keys cancel; the two keys of one motion do not add up.
        {{Controller_fps::KEY_W, Controller_fps::KEY_DOWN}, along_x, {0, 0, 0}},
        {{Controller_fps::KEY_A, Controller_fps::KEY_D}, along_x, {0, 0, 0}},
        {{Controller_fps::KEY_W, Controller_fps::KEY_UP}, along_x, {1.5f, 0, 0}},
        {{Controller_fps::KEY_W, Controller_fps::KEY_A}, along_x, {1.5f, 1.5f, 0}},
        // Motion follows the full view direction, not only its level part.
        {{Controller_fps::KEY_W}, {0, 3, 4}, {0, 0.9f, 1.2f}},
        {{Controller_fps::KEY_S}, {0, 30, 40}, {0, -0.9f, -1.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << ", first key " << c.keys[0]);
        fps.look_at(origin, c.target, world_up);
        fps.start();
        base.warps.clear();
        const Matrix3x3f aimed = fps.orientation;
        for (int key : c.keys)
            base.key_down[key] = 1;
        fps.update();
        for (int key : c.keys)
            base.key_down[key] = 0;

        expect_near(fps.position, c.moved);
        expect_near(fps.target, c.target + c.moved);
        EXPECT_TRUE(fps.changed);
        // Moving does not turn, and the centred pointer stays put.
        EXPECT_EQ(fps.orientation, aimed);
        EXPECT_TRUE(base.warps.empty());
    }
}

TEST_F(Fps_fixture, no_key_and_a_centred_pointer_change_nothing)
{
    fps.update();
    EXPECT_FALSE(fps.changed);
    EXPECT_EQ(fps.position, origin);
    EXPECT_EQ(fps.target, along_x);
    EXPECT_TRUE(base.warps.empty());

    // The centre is the integer half of the size: 400 of 801, 300 of 601.
    base.width = 801;
    base.height = 601;
    fps.update();
    EXPECT_TRUE(base.warps.empty());
    base.mouse_x = 401;
    fps.update();
    EXPECT_EQ(base.warps, (std::vector<std::pair<int, int>>{{400, 300}}));
}

TEST_F(Fps_fixture, the_mouse_offset_turns_the_view_and_the_pointer_returns_to_the_centre)
{
    const float c = std::cos(0.02f);
    const float s = std::sin(0.02f);
    struct Case {
        int mouse_x, mouse_y;
        Vector3f direction;  // unit view direction after the frame
        Vector3f up;
    };
    const Case cases[] = {
        // Right of the centre turns right (toward -y), left toward +y.
        {410, 300, {c, -s, 0}, world_up},
        {390, 300, {c, s, 0}, world_up},
        // Above the centre (smaller y) tilts up, below tilts down; up tilts
        // with the view.
        {400, 290, {c, 0, s}, {-s, 0, c}},
        {400, 310, {c, 0, -s}, {s, 0, c}},
        // The tilt comes first, then the turn about +z.
        {410, 290, {c * c, -c * s, s}, {-s * c, s * s, c}},
        // 100 pixels: 0.2 radian.
        {300, 300, {std::cos(0.2f), std::sin(0.2f), 0}, world_up},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mouse " << k.mouse_x << ", " << k.mouse_y);
        fps.look_at(origin, along_x, world_up);
        fps.start();
        base.warps.clear();
        base.mouse_x = k.mouse_x;
        base.mouse_y = k.mouse_y;
        fps.update();

        EXPECT_EQ(base.warps, (std::vector<std::pair<int, int>>{{400, 300}}));
        EXPECT_EQ(base.mouse_x, 400);
        EXPECT_EQ(base.mouse_y, 300);
        EXPECT_EQ(fps.position, origin);
        // A turn keeps the distance to the target.
        expect_near(fps.target, k.direction);
        expect_near(fps.up, k.up);
        expect_near(fps.right, normalize(cross(k.direction, k.up)));
        expect_near(fps.orientation, Matrix3x3f::look_at(origin, k.direction, k.up));
        EXPECT_TRUE(fps.changed);
    }
}

TEST_F(Fps_fixture, keys_move_before_the_mouse_turns)
{
    hold({Controller_fps::KEY_W});
    base.mouse_x = 500;
    fps.update();
    // The step went along +x; the turn came after it, about the new place.
    expect_near(fps.position, {1.5f, 0, 0});
    expect_near(fps.target, Vector3f(1.5f, 0, 0) + Vector3f(std::cos(-0.2f), std::sin(-0.2f), 0));
}

TEST_F(Fps_fixture, turns_without_a_side_axis_are_skipped)
{
    struct Case {
        const char* name;
        Vector3f target, up;
    };
    const Case cases[] = {
        // Never aimed: target, position and up are all zero.
        {"unaimed", origin, origin},
        // Looking straight along up: the tilt has no axis, the turn about +z
        // leaves the view where it is.
        {"straight up", {0, 0, 5}, world_up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fps.look_at(origin, c.target, c.up);
        base.mouse_x = 420;
        base.mouse_y = 280;
        fps.update();
        EXPECT_EQ(base.mouse_x, 400);
        EXPECT_TRUE(finite(fps.position));
        EXPECT_TRUE(finite(fps.target));
        EXPECT_TRUE(finite(fps.up));
        EXPECT_TRUE(finite(fps.right));
        EXPECT_TRUE(finite(fps.orientation));
        expect_near(fps.target, c.target);
    }
    // A zero axis given directly turns nothing either.
    fps.look_at(origin, along_x, world_up);
    fps.changed = false;
    fps.rotate(1.0f, origin);
    fps.rotate(1.0f, {1e-30f, 0, 0});
    EXPECT_EQ(fps.target, along_x);
    EXPECT_FALSE(fps.changed);
}

TEST_F(Fps_fixture, start_aim_and_set_position)
{
    base.width = 1024;
    base.height = 768;
    fps.look_at({1, 1, 1}, {1, 5, 1}, world_up);
    // Aiming moves the controller but leaves the side vector to start.
    EXPECT_EQ(fps.position, Vector3f(1, 1, 1));
    EXPECT_EQ(fps.target, Vector3f(1, 5, 1));
    EXPECT_EQ(fps.up, world_up);
    expect_near(fps.right, {0, -1, 0});
    EXPECT_EQ(fps.orientation, Matrix3x3f::look_at({1, 1, 1}, {1, 5, 1}, world_up));

    fps.changed = false;
    const Matrix3x3f aimed = fps.orientation;
    fps.start();
    expect_near(fps.right, {1, 0, 0});
    EXPECT_EQ(base.warps, (std::vector<std::pair<int, int>>{{512, 384}}));
    EXPECT_EQ(fps.orientation, aimed);
    EXPECT_FALSE(fps.changed);

    fps.set_position({5, 5, 5});
    EXPECT_EQ(fps.position, Vector3f(5, 5, 5));
    EXPECT_EQ(fps.target, Vector3f(5, 9, 5));
    expect_near(fps.orientation, aimed);
}

TEST(Controller_fps_alone, without_a_window_layer_it_stands_still)
{
    Controller_fps fps;
    fps.look_at(origin, along_x, world_up);
    fps.start();
    expect_near(fps.right, {0, -1, 0});
    fps.update();
    EXPECT_FALSE(fps.changed);
    EXPECT_EQ(fps.position, origin);
    EXPECT_EQ(fps.target, along_x);
}

TEST(Controller_oscillator_motion, sine_about_the_centre_taken_at_start)
{
    Input_base base;
    Controller_oscillator oscillator;
    oscillator.amplitude = {1, 2, 3};
    oscillator.start();
    for (float t : {0.0f, 0.5f, 2.0f, -1.25f}) {
        SCOPED_TRACE(t);
        base.now = t;
        oscillator.changed = false;
        oscillator.update();
        const float s = std::sin(t);
        expect_near(oscillator.position, {s, 2 * s, 3 * s});
        EXPECT_TRUE(oscillator.changed);
    }

    // Per-axis frequencies; whatever wrote the position is overwritten, and
    // a second start takes the current position as the new centre.
    oscillator.position = {10, 20, 30};
    oscillator.start();
    oscillator.frequency = {2, 0, -1};
    oscillator.position = {99, 99, 99};
    base.now = 0.75f;
    oscillator.update();
    expect_near(oscillator.position, {10 + std::sin(1.5f), 20, 30 + 3 * std::sin(-0.75f)});
}
