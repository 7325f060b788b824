/*
 * These tests drive Controllable_object, which keeps its pose in a Controller and forwards update
 * and start to it. They follow the object's controller from the default one made at construction,
 * through loads that replace it or fail to, to two objects using one controller and an object with
 * none. Controllers are found by name in the process-wide Controller factory, so the fixture
 * empties that factory around each test. Loads go through load_logged, whose result is compared
 * with the exact log lines expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "scene/controllable_object.h"
#include "scene/controller.h"
#include "tests/scene/scene_test_support.h"
#include "tests/test_support.h"

namespace {

// Counts what the objects forward to it.
class Counting_controller : public Controller {
public:
    // Neither override calls the base class, so running a Counting_controller changes its counters
    // and leaves the pose alone.
    void update() override { ++updates; }
    void start() override { ++starts; }
    int updates = 0;
    int starts = 0;
};

// Registered during static initialization, so the class name can already be used in scene text
// when the tests run.
Class_registration<Controller, Counting_controller> register_counting("counting_controller");

struct Controllable_fixture : testing::Test {
    // As a member, it is constructed before the constructor body and destroyed after the
    // destructor body, so it exists during both factory cleanups.
    Log_capture log;
    // Clearing beforehand matters to tests that expect exact names such as controller_0;
    // controllers left by an earlier test could otherwise get in the way.
    Controllable_fixture() { get_factory<Controller>().destroy_objects(); }
    ~Controllable_fixture() override { get_factory<Controller>().destroy_objects(); }
};

// Any orientation other than the identity would do: it is written before a load so that a reset to
// the identity shows.
const Matrix3x3f turned = Matrix3x3f::rotation_z(0.5);

}  // namespace

TEST_F(Controllable_fixture, construction_makes_a_registered_plain_controller)
{
    // Construction order matters: the first object gets controller_0 and the second controller_1.
    Controllable_object first;
    Controllable_object second;
    ASSERT_NE(first.controller, nullptr);
    EXPECT_EQ(first.controller, first.default_controller);
    EXPECT_EQ(typeid(*first.controller), typeid(Controller));
    EXPECT_EQ(get_factory<Controller>().get("controller_0"), first.controller);
    EXPECT_EQ(get_factory<Controller>().get("controller_1"), second.controller);
    EXPECT_EQ(log.text(), "( ) name of controller: controller_0\n( ) name of controller: controller_1\n");
    EXPECT_EQ(first.get_position(), Vector3f(0, 0, 0));
    EXPECT_EQ(first.get_orientation(), Matrix3x3f::identity());
}

TEST_F(Controllable_fixture, load_resets_the_pose_then_takes_the_keys)
{
    struct Case {
        const char* text;
        Vector3f position;
        Matrix3x3f orientation;
    };
    const Case cases[] = {
        {"", {0, 0, 0}, Matrix3x3f::identity()},
        {"position 1 2 3\n", {1, 2, 3}, Matrix3x3f::identity()},
        // Nine values in storage order: the first three are the first column.
        {"orientation 1 2 3 4 5 6 7 8 9\n", {0, 0, 0}, {{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"position 4\norientation 1 0 0 0 0 1 0 -1 0\n", {4, 0, 0}, Matrix3x3f::rotation_x(1.5707963)},
    };
    // One object serves all the cases, so each load must clear what the previous case left.
    Controllable_object object;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without the reset, "position 4" would give (4, 9, 9); the expected (4, 0, 0) shows that
        // y and z were zeroed before the key was read.
        object.controller->position = {9, 9, 9};
        object.controller->orientation = turned;
        EXPECT_EQ(load_logged(object, c.text), "");
        EXPECT_EQ(object.controller, object.default_controller);
        EXPECT_EQ(object.get_position(), c.position);
        // A tolerance is needed because the cosine of the rounded angle 1.5707963 is not exactly
        // the 0 written in the text.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(object.get_orientation().m[i], c.orientation.m[i], 1e-6f);
    }
}

TEST_F(Controllable_fixture, a_controller_child_becomes_the_active_controller)
{
    Controllable_object object;
    // Kept because the load below replaces object.controller, and later checks need the original.
    Controller* own = object.controller;
    EXPECT_EQ(load_logged(object,
                          "controller create fps walker {\n"
                          "    speed 3\n"
                          "}\n"
                          "position 1 2 3\n"),
              "(+) Create fps\n"
              "( )   name of fps: walker\n"
              "(-)   \n");
    auto* walker = dynamic_cast<Controller_fps*>(object.controller);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(get_factory<Controller>().get("walker"), walker);
    EXPECT_EQ(walker->speed, 3);
    // The object's keys override the pose of the new controller.
    EXPECT_EQ(walker->position, Vector3f(1, 2, 3));
    EXPECT_EQ(object.default_controller, own);

    // A second load without a child resets the child, which stays active;
    // the default controller is left alone.
    own->position = {5, 5, 5};
    walker->orientation = turned;
    EXPECT_EQ(load_logged(object, "orientation 1 0 0 0 1 0 0 0 1\n"), "");
    EXPECT_EQ(object.controller, walker);
    // The first load left (1, 2, 3) here and the second text has no position key, so the zeros
    // come from the reset.
    EXPECT_EQ(walker->position, Vector3f(0, 0, 0));
    EXPECT_EQ(walker->orientation, Matrix3x3f::identity());
    EXPECT_EQ(own->position, Vector3f(5, 5, 5));
}

TEST_F(Controllable_fixture, a_child_that_yields_nothing_keeps_the_reset_controller)
{
    struct Case {
        const char* child;
        const char* log;
    };
    const Case cases[] = {
        {"controller create nothing\n",
         "(+) Create nothing\n"
         "<!>   Unable to create class nothing in Factory::create()\n"},
        {"controller use nobody\n", "(!) Unable to find controller nobody in Controllable_object::load()\n"},
        {"controller make fps\n", "<!> Unable to create class using action 'make' in Factory::create()\n"},
        {"controller\n", "<!> Unable to read action in Factory::create()\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        // A new object per case, so each starts with its own default controller active.
        Controllable_object object;
        Controller* own = object.controller;
        own->orientation = turned;
        // The position key follows the failed child, so reaching (7, 8, 9) shows that loading goes
        // on after the error.
        EXPECT_EQ(load_logged(object, std::string(c.child) + "position 7 8 9\n"), c.log);
        EXPECT_EQ(object.controller, own);
        EXPECT_EQ(own->position, Vector3f(7, 8, 9));
        EXPECT_EQ(own->orientation, Matrix3x3f::identity());
    }
}

TEST_F(Controllable_fixture, objects_that_use_one_controller_share_its_pose)
{
    Controllable_object first;
    Controllable_object second;
    // This load must come first: it creates the name that the second object's "use" looks up.
    load_logged(first, "controller create counting_controller shared\nposition 1 1 1\n");
    load_logged(second, "controller use shared\nposition 2 3 4\n");
    ASSERT_EQ(first.controller, second.controller);
    // The later object's keys move both.
    EXPECT_EQ(first.get_position(), Vector3f(2, 3, 4));

    // Each object forwards its update and start: a shared controller runs
    // once per object.
    first.update();
    second.update();
    second.start();
    // The cast is unchecked and relies on the first load having created the class registered
    // above.
    auto* shared = static_cast<Counting_controller*>(first.controller);
    EXPECT_EQ(shared->updates, 2);
    EXPECT_EQ(shared->starts, 1);
}

TEST_F(Controllable_fixture, without_any_controller_the_object_stays_defined)
{
    Controllable_object object;
    // Only the active pointer is cleared; default_controller is still set, yet the checks below
    // show that load does not fall back to it.
    object.controller = nullptr;
    object.update();
    object.start();
    EXPECT_EQ(load_logged(object, "position 1 2 3\n"), "");
    // With no controller to hold it, the loaded (1, 2, 3) is dropped and the getters answer with
    // the origin and the identity.
    EXPECT_EQ(object.get_position(), Vector3f(0, 0, 0));
    EXPECT_EQ(object.get_orientation(), Matrix3x3f::identity());
    // A child still gives it one.
    load_logged(object, "controller create controller\nposition 1 2 3\n");
    ASSERT_NE(object.controller, nullptr);
    EXPECT_EQ(object.get_position(), Vector3f(1, 2, 3));
}
