/*
 * Checks how a factory names, finds, creates and destroys objects, both by direct calls and from
 * parsed configuration sections. The tests use a small Thing hierarchy whose counters show what
 * was constructed and loaded. The registry outlives a single test, so the fixture empties it and
 * sets its creators again each time. Much of the behaviour is checked through the exact log text,
 * so a reworded or reindented message fails here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/file_input_text.h"
#include "tests/test_support.h"

namespace {

// Raised and lowered by Thing's constructor and destructor. Tests compare it with an earlier
// reading, not with a fixed number.
int things_alive = 0;

// A product base type of the tests' own, with a registry of its own.
struct Thing {
    Thing() { ++things_alive; }
    virtual ~Thing() { --things_alive; }
    virtual const char* kind() const { return "thing"; }
    // The count tells a section that loaded an object from one that merely found it. Without a
    // "label" key the label keeps its value.
    virtual void load(File_input_text& block)
    {
        ++loads;
        block.get_string("label", label);
    }
    int loads = 0;
    std::string label = "default";
};

// The kinds differ only in the string they return, which shows whose creator ran.
struct Mesh : Thing {
    const char* kind() const override { return "mesh"; }
};

struct Point : Thing {
    const char* kind() const override { return "point"; }
};

// Parses `text` and keeps the tree alive for the sections read from it.
struct Config {
    explicit Config(const std::string& text)
    {
        std::istringstream in(text);
        root.parse(in);
    }
    // at() throws when the text produced no section, so a broken test input fails at once.
    File_input_node& first() { return *root.nodes.at(0); }
    File_input_text root;
};

// `things` refers to the one registry that get_factory keeps for Thing, not to a copy, so whatever
// a test leaves in it would reach the next.
struct Factory_test : testing::Test {
    Factory<Thing>& things = get_factory<Thing>();
    Log_capture log;

    Factory_test()
    {
        things.destroy_objects();
        // Clearing the creators as well undoes a replacement made by an earlier test, such as the
        // one that registers Point as "mesh".
        things.creators.clear();
        things.creators["mesh"] = &create_instance<Thing, Mesh>;
        things.creators["point"] = &create_instance<Thing, Point>;
    }
    ~Factory_test() override { things.destroy_objects(); }

    // The names in the registry's own iteration order, which the ordering test relies on.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& entry : things.objects)
            result.push_back(entry.first);
        return result;
    }
};

}  // namespace

// The number is the count of objects of all classes, so the first point after two meshes is
// point_2, not point_0.
TEST_F(Factory_test, automatic_names_count_the_whole_registry)
{
    Thing* a = things.create("mesh");
    Thing* b = things.create("mesh");
    Thing* c = things.create("point");
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(c->kind(), "point");
    EXPECT_EQ(names(), (std::vector<std::string>{"mesh_0", "mesh_1", "point_2"}));
    EXPECT_EQ(log.text(),
              "( ) name of mesh: mesh_0\n"
              "( ) name of mesh: mesh_1\n"
              "( ) name of point: point_2\n");
}

// With one object registered the first candidate is mesh_1, which is taken, so mesh_2 follows.
// With two registered the count gives mesh_2, taken by now, and the result is mesh_3.
TEST_F(Factory_test, automatic_name_skips_a_name_taken_explicitly)
{
    Thing* point = things.create("point", "mesh_1");
    Thing* first = things.create("mesh");
    Thing* second = things.create("mesh");
    EXPECT_EQ(things.get("mesh_1"), point);
    EXPECT_EQ(things.get("mesh_2"), first);
    EXPECT_EQ(things.get("mesh_3"), second);
    EXPECT_EQ(things.objects.size(), 3u);
}

// The name is looked up before the class, so even an unknown class yields the existing mesh, and
// the log has no "Unable to create" line.
TEST_F(Factory_test, named_creation_returns_the_registered_object_without_asking_the_class)
{
    Thing* mesh = things.create("mesh", "m");
    EXPECT_EQ(things.create("point", "m"), mesh);
    EXPECT_EQ(things.create("no_such_class", "m"), mesh);
    EXPECT_EQ(things.objects.size(), 1u);
    EXPECT_EQ(log.text(),
              "( ) name of mesh: m\n"
              "( ) m already exists in Factory::create()\n"
              "( ) m already exists in Factory::create()\n");
}

TEST_F(Factory_test, unknown_class_registers_nothing)
{
    EXPECT_EQ(things.create_class("sphere"), nullptr);
    EXPECT_EQ(things.create("sphere"), nullptr);
    EXPECT_EQ(things.create("sphere", "s"), nullptr);
    EXPECT_TRUE(things.objects.empty());
    EXPECT_EQ(log.text(),
              "<!> Unable to create class sphere in Factory::create()\n"
              "<!> Unable to create class sphere in Factory::create()\n"
              "<!> Unable to create class sphere in Factory::create()\n");
}

TEST_F(Factory_test, create_class_registers_nothing_and_writes_nothing)
{
    // The caller owns an object from create_class, hence the unique_ptr; if the registry held it
    // too, it would be deleted twice.
    std::unique_ptr<Thing> made(things.create_class("mesh"));
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->kind(), "mesh");
    EXPECT_TRUE(things.objects.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(Factory_test, section_protocol_lines_and_results)
{
    struct Case {
        const char* section;
        const char* log;
        const char* registered;  // null: the section yields no object
    };
    // Values after the name are ignored, and actions are case-sensitive. An unknown class leaves
    // its section without the closing "(-)" line, and "use" with an unknown name gives null
    // without a word in the log.
    const Case cases[] = {
        {"thing create mesh m {\n label x\n}\n",
         "(+) Create mesh\n( )   name of mesh: m\n(-)   \n", "m"},
        {"thing create point\n", "(+) Create point\n( )   name of point: point_0\n(-)   \n", "point_0"},
        {"thing create mesh m extra values {\n}\n", "(+) Create mesh\n( )   name of mesh: m\n(-)   \n", "m"},
        {"thing create sphere s {\n}\n",
         "(+) Create sphere\n<!>   Unable to create class sphere in Factory::create()\n", nullptr},
        {"thing create\n", "<!> Unable to create class using action 'create' in Factory::create()\n", nullptr},
        {"thing CREATE mesh\n", "<!> Unable to create class using action 'CREATE' in Factory::create()\n",
         nullptr},
        {"thing use\n", "<!> Unable to create class using action 'use' in Factory::create()\n", nullptr},
        {"thing fetch m\n", "<!> Unable to create class using action 'fetch' in Factory::create()\n", nullptr},
        {"thing\n", "<!> Unable to read action in Factory::create()\n", nullptr},
        {"thing use ghost\n", "", nullptr},
    };
    for (const Case& c : cases) {
        Log_capture fresh;
        // Frees the name m for the next case and brings the automatic number back to 0, which
        // "point_0" depends on.
        things.destroy_objects();
        Config config(c.section);
        Thing* made = things.create(config.first());
        EXPECT_EQ(fresh.text(), c.log) << c.section;
        // Holds for the unknown class too, although its log shows no closing line.
        EXPECT_LE(logger.indent, 0) << c.section;
        if (c.registered) {
            ASSERT_NE(made, nullptr) << c.section;
            EXPECT_EQ(things.get(c.registered), made) << c.section;
            EXPECT_EQ(made->loads, 1) << c.section;
            EXPECT_EQ(things.objects.size(), 1u) << c.section;
        } else {
            EXPECT_EQ(made, nullptr) << c.section;
            EXPECT_TRUE(things.objects.empty()) << c.section;
        }
    }
}

// A section without braces is still loaded, but finds no keys, so b keeps the label it was
// constructed with.
TEST_F(Factory_test, sections_load_from_their_block_or_from_an_empty_one)
{
    Config config("thing create mesh a {\n label from_block\n}\nthing create mesh b\n");
    Thing* a = things.create(*config.root.nodes[0]);
    Thing* b = things.create(*config.root.nodes[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->label, "from_block");
    EXPECT_EQ(b->label, "default");
}

// The mesh section has to start at the same depth as the failed sphere before it. If the failure
// left the indent raised, each later line would sit two spaces too far right.
TEST_F(Factory_test, a_failed_creation_inside_a_section_leaves_the_depth_as_before)
{
    logger.section_begin << "Create scene" << std::endl;
    Config config("thing create sphere s\nthing create mesh m\n");
    things.create(*config.root.nodes[0]);
    things.create(*config.root.nodes[1]);
    logger.section_end << std::endl;
    EXPECT_EQ(log.text(),
              "(+) Create scene\n"
              "(+)   Create sphere\n"
              "<!>     Unable to create class sphere in Factory::create()\n"
              "(+)   Create mesh\n"
              "( )     name of mesh: m\n"
              "(-)     \n"
              "(-)   \n");
    EXPECT_EQ(logger.indent, 0);
}

// The class in the second section is not compared with the registered object's: "sphere" is not
// even a known class here, yet the mesh is returned and loaded a second time.
TEST_F(Factory_test, create_under_a_taken_name_loads_the_registered_object_again)
{
    Config config("thing create mesh m {\n label first\n}\nthing create sphere m {\n label second\n}\n");
    Thing* mesh = things.create(*config.root.nodes[0]);
    // Started after the first section, so that the expected text holds the second section's lines
    // alone.
    Log_capture second_section;
    Thing* again = things.create(*config.root.nodes[1]);
    EXPECT_EQ(again, mesh);
    EXPECT_STREQ(again->kind(), "mesh");
    EXPECT_EQ(again->loads, 2);
    EXPECT_EQ(again->label, "second");
    EXPECT_EQ(second_section.text(),
              "(+) Create sphere\n( )   m already exists in Factory::create()\n(-)   \n");
}

TEST_F(Factory_test, use_finds_without_loading_and_reads_from_the_first_value)
{
    Thing* mesh = things.create("mesh", "m");
    Config config("thing use m\n");
    File_input_node& node = config.first();
    std::string skipped;
    // Moves the node's reading position past the action and the name. Both lookups below must
    // still succeed, so create has to start again from the first value.
    node.next_string(skipped);
    node.next_string(skipped);
    EXPECT_EQ(things.create(node), mesh);
    EXPECT_EQ(things.create(node), mesh);
    EXPECT_EQ(mesh->loads, 0);
}

// Upper case sorts before lower case, and shader_10 before shader_2 because '1' is less than '2'.
// The name starting with byte 0xc3 comes last, which requires bytes to be compared as unsigned.
TEST_F(Factory_test, names_are_ordered_byte_wise)
{
    for (const char* name : {"shader_2", "bump", "shader_10", "\xc3\xa9t\xc3\xa9", "Bump", "shader"})
        things.create("mesh", name);
    EXPECT_EQ(names(), (std::vector<std::string>{"Bump", "bump", "shader", "shader_10", "shader_2",
                                                 "\xc3\xa9t\xc3\xa9"}));
}

TEST_F(Factory_test, a_later_registration_replaces_the_creator)
{
    // The registration takes effect in its constructor, under a name the fixture has already given
    // to Mesh.
    Class_registration<Thing, Point> replace("mesh");
    std::unique_ptr<Thing> made(things.create_class("mesh"));
    EXPECT_STREQ(made->kind(), "point");
}

// One object has an automatic name and one an explicit name, and both must go. The count returning
// to `before` shows that they were deleted and not just dropped from the registry.
TEST_F(Factory_test, destroy_objects_deletes_every_object_and_empties_the_registry)
{
    int before = things_alive;
    things.create("mesh");
    things.create("point", "p");
    EXPECT_EQ(things_alive, before + 2);
    things.destroy_objects();
    EXPECT_EQ(things_alive, before);
    EXPECT_TRUE(things.objects.empty());
    EXPECT_EQ(things.get("p"), nullptr);
}

TEST(Factory_registry, get_factory_returns_one_registry_per_type)
{
    EXPECT_EQ(&get_factory<Thing>(), &get_factory<Thing>());
    // Mesh derives from Thing but has a registry of its own. The two factories are unrelated
    // types, so their addresses are compared as void pointers.
    EXPECT_NE(static_cast<void*>(&get_factory<Thing>()), static_cast<void*>(&get_factory<Mesh>()));
}
