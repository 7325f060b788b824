#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/logger.h"
#include "portal/collision_set_bsp.h"
#include "tests/test_support.h"

namespace {

// |x|, |y|, |z| <= 1.
const std::string cube_brush =
    "6 {\n"
    "    ( 1 0 0 ) -1\n"
    "    ( -1 0 0 ) -1\n"
    "    ( 0 1 0 ) -1\n"
    "    ( 0 -1 0 ) -1\n"
    "    ( 0 0 1 ) -1\n"
    "    ( 0 0 -1 ) -1\n"
    "} ( -1 -1 -1 ) ( 1 1 1 ) \"solid\"\n";

// A root splitting x at 0 with two leaves.
const std::string split_x_at_0 = "nodes { ( 0 0 ) ( -1 0 ) ( -1 0 ) }\n";

Collision_set_bsp load_text(const std::string& text, const std::string& name = "test.cm")
{
    Collision_set_bsp set;
    std::istringstream in(text);
    set.load_cm(in, name);
    return set;
}

// The whole log of one load of "test.cm" whose inner lines are `inner`.
std::string load_log(const std::string& inner)
{
    return "(+) Load test.cm in Collision_set_bsp::load_cm()\n" + inner +
           "(-)   test.cm loaded succesfully \n";
}

std::vector<std::string> tokens_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t = read_token(in); t != "EOF"; t = read_token(in))
        tokens.push_back(t);
    return tokens;
}

void expect_vector(const Vector3f& actual, const Vector3f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

}  // namespace

// read_token

struct Token_case {
    const char* text;
    std::vector<std::string> tokens;
};

const Token_case token_cases[] = {
    {"1 /* a b 7 */ 2", {"1", "2"}},
    {"( 1 )", {"1"}},
    {"{ } ( ) x", {"x"}},
    {"\t(\n1\r\n)\n", {"1"}},
    {"(1) {x}", {"(1)", "{x}"}},
    {"/* a /* b */ c */", {"c", "*/"}},
    {"/*a */ b", {"/*a", "*/", "b"}},
    {"x /* never closed", {"x"}},
    {"\"solid\" \"water\"", {"\"solid\"", "\"water\""}},
    {"a EOF b", {"a"}},
    {"", {}},
};

TEST(Collision_token, comments_and_brackets_are_dropped)
{
    for (const auto& c : token_cases)
        EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

TEST(Collision_token, end_of_input_reads_eof_every_time)
{
    std::istringstream in("a EOF b");
    EXPECT_EQ(read_token(in), "a");
    EXPECT_EQ(read_token(in), "EOF");
    EXPECT_EQ(read_token(in), "b");
    EXPECT_EQ(read_token(in), "EOF");
    EXPECT_EQ(read_token(in), "EOF");
}

// load_cm

TEST(Collision_load, reads_tree_and_brushes_from_file)
{
    write_file("world.cm",
               "collisionModel \"world\" {\n"
               "  nodes {\n"
               "    ( 0 0 )\n"
               "    ( -1 0 )\n"
               "    ( -1 0 )\n"
               "  }\n"
               "  brushes /* size */ 2 {\n" +
                   cube_brush +
                   "    1 { ( 1 0 0 ) -4 } ( 2 -1 -1 ) ( 4 1 1 ) \"water\"\n"
                   "  }\n"
                   "}\n");
    Log_capture log;
    Collision_set_bsp set;
    set.load_cm("world.cm");
    EXPECT_EQ(log.text(),
              "(+) Load world.cm in Collision_set_bsp::load_cm()\n"
              "( )   load k-D tree\n"
              "( )   load brushes\n"
              "( )   end of file\n"
              "(-)   world.cm loaded succesfully \n");

    ASSERT_EQ(set.brushes.size(), 2u);
    const Collision_brush& cube = *set.brushes[0];
    const Collision_brush& slab = *set.brushes[1];
    EXPECT_EQ(cube.contents, "solid");
    ASSERT_EQ(cube.planes.size(), 6u);
    EXPECT_EQ(cube.planes[3].b, -1);
    EXPECT_EQ(cube.planes[3].d, -1);
    const float cube_bounds[6] = {-1, -1, -1, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cube.bounds[i], cube_bounds[i]) << i;
    EXPECT_EQ(slab.contents, "water");
    ASSERT_EQ(slab.planes.size(), 1u);
    EXPECT_EQ(slab.planes[0].d, -4);
    EXPECT_EQ(slab.bounds[0], 2);
    EXPECT_EQ(slab.bounds[3], 4);

    ASSERT_TRUE(set.root);
    EXPECT_EQ(set.root->axis, 0);
    EXPECT_TRUE(set.root->brushes.empty());
    const std::vector<Collision_brush*> above = {set.brushes[0].get(), set.brushes[1].get()};
    const std::vector<Collision_brush*> below = {set.brushes[0].get()};
    EXPECT_EQ(set.root->above->brushes, above);
    EXPECT_EQ(set.root->below->brushes, below);
}

TEST(Collision_load, unopenable_file_leaves_the_set_unchanged)
{
    const char* const names[] = {"missing.cm", "."};
    for (const char* name : names) {
        Collision_set_bsp set = load_text(split_x_at_0 + "brushes 1 " + cube_brush);
        Log_capture log;
        set.load_cm(name);
        EXPECT_EQ(log.text(), std::string("(+) Load ") + name +
                                  " in Collision_set_bsp::load_cm()\n"
                                  "<!>   unable to open " + name + "\n")
            << name;
        EXPECT_EQ(logger.indent, 0) << name;
        EXPECT_EQ(set.brushes.size(), 1u) << name;
        ASSERT_TRUE(set.root) << name;
        EXPECT_EQ(set.root->axis, 0) << name;
    }
}

TEST(Collision_load, brush_list_ends_the_load)
{
    // The brushes come before any tree, and the next model's "nodes" is
    // never reached: the set has brushes, no tree, and the trace does
    // nothing although the move ends inside the cube.
    Log_capture log;
    Collision_set_bsp set = load_text("brushes 1 " + cube_brush +
                                      "collisionModel \"next\" { " + split_x_at_0 +
                                      " brushes 1 " + cube_brush + " }");
    EXPECT_EQ(log.text(), load_log("( )   load brushes\n"
                                   "( )   end of file\n"));
    EXPECT_EQ(set.brushes.size(), 1u);
    EXPECT_FALSE(set.root);
    Vector3f end(0, 0, 0);
    set.trace(Vector3f(3, 0, 0), end, 0.5f);
    expect_vector(end, Vector3f(0, 0, 0), "no tree");
}

TEST(Collision_load, later_nodes_section_replaces_the_tree)
{
    Collision_set_bsp set = load_text(split_x_at_0 + "nodes ( 1 5 ) ( -1 0 ) ( -1 0 ) brushes 1 " +
                                      cube_brush);
    ASSERT_TRUE(set.root);
    EXPECT_EQ(set.root->axis, 1);
    EXPECT_EQ(set.root->dist, 5);
    EXPECT_TRUE(set.root->above->brushes.empty());
    ASSERT_EQ(set.root->below->brushes.size(), 1u);
    EXPECT_EQ(set.root->below->brushes[0], set.brushes[0].get());
}

// Damaged input

TEST(Collision_reader_faults, end_of_input_inside_the_tree_makes_leaves)
{
    Log_capture log;
    Collision_set_bsp set = load_text("nodes 0 0 1 2 -1 0 2");
    EXPECT_EQ(log.text(), load_log("( )   load k-D tree\n"
                                   "(!)   end of file inside k-D tree\n"));
    ASSERT_TRUE(set.root);
    EXPECT_EQ(set.root->axis, 0);
    const Collision_node& above = *set.root->above;
    EXPECT_EQ(above.axis, 1);
    EXPECT_EQ(above.dist, 2);
    EXPECT_EQ(above.above->axis, -1);
    EXPECT_EQ(above.below->axis, -1);  // its axis was read, its dist was not
    EXPECT_FALSE(above.below->above);
    EXPECT_EQ(set.root->below->axis, -1);
    EXPECT_FALSE(set.root->below->above);

    Collision_set_bsp empty_tree = load_text("nodes");
    ASSERT_TRUE(empty_tree.root);
    EXPECT_EQ(empty_tree.root->axis, -1);
}

TEST(Collision_reader_faults, axis_above_2_is_a_leaf)
{
    Log_capture log;
    Collision_set_bsp set = load_text("nodes 0 0 3 1 -1 0 brushes 1 "
                                      "1 ( 1 0 0 -2 ) ( 1 -1 -1 ) ( 2 1 1 ) \"solid\"");
    EXPECT_EQ(log.text(), load_log("( )   load k-D tree\n"
                                   "(!)   k-D tree node with axis 3 read as a leaf\n"
                                   "( )   load brushes\n"
                                   "( )   end of file\n"));
    ASSERT_TRUE(set.root);
    const Collision_node& above = *set.root->above;
    EXPECT_EQ(above.axis, -1);
    EXPECT_FALSE(above.above);
    // The node after it is the root's below leaf, not a child of it.
    EXPECT_EQ(set.root->below->axis, -1);
    ASSERT_EQ(above.brushes.size(), 1u);
    Vector3f end(1.5f, 0, 0);
    set.trace(Vector3f(3, 0, 0), end, 0.5f);
    expect_vector(end, Vector3f(2.501f, 0, 0), "trace through the leaf");
}

TEST(Collision_reader_faults, deep_tree_is_cut_at_the_depth_cap)
{
    // A chain of splits, each one's above child the next split; every
    // below child a leaf. Far deeper than any call stack could follow.
    const int chain = 100000;
    std::string text = "nodes ";
    for (int i = 0; i < chain; ++i)
        text += "0 0 ";
    for (int i = 0; i <= chain; ++i)
        text += "-1 0 ";
    text += "brushes 1 1 ( 1 0 0 -2 ) ( 1 -1 -1 ) ( 2 1 1 ) \"solid\"";

    Log_capture log;
    Collision_set_bsp set = load_text(text);
    EXPECT_EQ(log.text(), load_log("( )   load k-D tree\n"
                                   "(!)   k-D tree deeper than 256 levels, deeper nodes dropped\n"
                                   "( )   load brushes\n"
                                   "( )   end of file\n"));
    // The dropped part is read past, so every below leaf and the brushes
    // still land where they belong.
    const Collision_node* node = set.root.get();
    for (int depth = 0; depth < Collision_set_bsp::max_tree_depth; ++depth) {
        ASSERT_EQ(node->axis, 0) << depth;
        ASSERT_EQ(node->below->axis, -1) << depth;
        ASSERT_TRUE(node->below->brushes.empty()) << depth;
        node = node->above.get();
    }
    EXPECT_EQ(node->axis, -1);
    EXPECT_FALSE(node->above);
    ASSERT_EQ(set.brushes.size(), 1u);
    ASSERT_EQ(node->brushes.size(), 1u);
    EXPECT_EQ(node->brushes[0], set.brushes[0].get());
}

struct Brush_case {
    const char* text;  // after "brushes 1 "
    std::vector<Collision_plane> planes;
    float bounds[6];
    const char* contents;
    size_t brush_count;
    const char* log;  // between "load brushes" and the end line
};

const Brush_case brush_cases[] = {
    {"1 ( 1 0 0 -1 ) ( -1 -1 -1 ) ( 1 1 1 ) \"solid\"",
     {{1, 0, 0, -1}}, {-1, -1, -1, 1, 1, 1}, "solid", 1, "( )   end of file\n"},
    {"1 1 0 0 /* d */ -1 -1 -1 -1 1 1 1 \"water\" collisionModel",
     {{1, 0, 0, -1}}, {-1, -1, -1, 1, 1, 1}, "water", 1, "( )   end of file\n"},
    {"0 0 0 0 0 0 0 x", {}, {0, 0, 0, 0, 0, 0}, "", 1, "( )   end of file\n"},
    {"0 0 0 0 0 0 0 \"\"", {}, {0, 0, 0, 0, 0, 0}, "", 1, "( )   end of file\n"},
    // Cut off by the end of the input: what was read, zeros for the rest.
    {"2 ( 1 0 0 -1 )", {{1, 0, 0, -1}}, {0, 0, 0, 0, 0, 0}, "", 1, "( )   end of file\n"},
    {"2 ( 1 0 0 -1 ) ( -1 0", {{1, 0, 0, -1}, {-1, 0, 0, 0}}, {0, 0, 0, 0, 0, 0}, "", 1,
     "( )   end of file\n"},
    {"0 -1 -2 -3 1 2", {}, {-1, -2, -3, 1, 2, 0}, "", 1, "( )   end of file\n"},
    {"0 -1 -2 -3 1 2 3", {}, {-1, -2, -3, 1, 2, 3}, "", 1, "( )   end of file\n"},
    // A count far beyond the input grows the list only by the planes there.
    {"2147483647 1 2 3 4", {{1, 2, 3, 4}}, {0, 0, 0, 0, 0, 0}, "", 1, "( )   end of file\n"},
    {"-1 1 ( 1 0 0 -1 ) ( -1 -1 -1 ) ( 1 1 1 ) \"solid\"", {}, {0, 0, 0, 0, 0, 0}, "", 0,
     "(!)   negative plane count -1, end of brushes\n"},
    {"", {}, {0, 0, 0, 0, 0, 0}, "", 0, "( )   end of file\n"},
};

TEST(Collision_reader_faults, brush_fields)
{
    for (const auto& c : brush_cases) {
        Log_capture log;
        Collision_set_bsp set = load_text(std::string("brushes 1 ") + c.text);
        EXPECT_EQ(log.text(), load_log(std::string("( )   load brushes\n") + c.log)) << c.text;
        ASSERT_EQ(set.brushes.size(), c.brush_count) << c.text;
        if (c.brush_count == 0)
            continue;
        const Collision_brush& brush = *set.brushes[0];
        ASSERT_EQ(brush.planes.size(), c.planes.size()) << c.text;
        for (size_t i = 0; i < c.planes.size(); ++i) {
            EXPECT_EQ(brush.planes[i].a, c.planes[i].a) << c.text << " plane " << i;
            EXPECT_EQ(brush.planes[i].b, c.planes[i].b) << c.text << " plane " << i;
            EXPECT_EQ(brush.planes[i].c, c.planes[i].c) << c.text << " plane " << i;
            EXPECT_EQ(brush.planes[i].d, c.planes[i].d) << c.text << " plane " << i;
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(brush.bounds[i], c.bounds[i]) << c.text << " bound " << i;
        EXPECT_EQ(brush.contents, c.contents) << c.text;
    }
}

TEST(Collision_reader_faults, non_finite_numbers)
{
    // A NaN split sends the brush to both sides, and a NaN plane never
    // counts; the cube's own planes still clip the move.
    std::string cube_with_nan_plane = cube_brush;
    cube_with_nan_plane.replace(0, 1, "7 ( nan 0 0 ) 0");
    Collision_set_bsp set =
        load_text("nodes 0 nan -1 0 -1 0 brushes 1 " + cube_with_nan_plane);
    ASSERT_EQ(set.brushes.size(), 1u);
    EXPECT_EQ(set.brushes[0]->planes.size(), 7u);
    EXPECT_EQ(set.root->above->brushes.size(), 1u);
    EXPECT_EQ(set.root->below->brushes.size(), 1u);
    Vector3f end(0, 0, 0);
    set.trace(Vector3f(3, 0, 0), end, 0.5f);
    expect_vector(end, Vector3f(1.501f, 0, 0), "nan split");
}

// clip_brush

struct Clip_case {
    Vector3f start, end, result;
    const char* log;
};

const Clip_case cube_cases[] = {
    {{3, 0, 0}, {0, 0, 0}, {1.501f, 0, 0}, ""},
    // Only the planes the start is outside of count.
    {{3, 0, 0}, {0, 5, 0}, {1.501f, 5, 0}, ""},
    {{3, 0, 0}, {-20, 0, 0}, {-20, 0, 0}, "(!) min_fraction to large! (-21.5)\n"},
    {{3, 0, 0}, {-8.5f, 0, 0}, {-8.5f, 0, 0}, "(!) min_fraction to large! (-10)\n"},
    {{3, 0, 0}, {-8.4f, 0, 0}, {1.501f, 0, 0}, ""},
    // The end is outside the plane x = 1 grown by the radius.
    {{3, 0, 0}, {2, 0, 0}, {2, 0, 0}, ""},
    // Exactly on the grown plane: nothing is chosen.
    {{3, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 0}, ""},
    // The plane the end is least inside wins; a tie keeps the earlier plane.
    {{3, 3, 0}, {0, 0.5f, 0}, {0, 1.501f, 0}, ""},
    {{3, 3, 0}, {0, 0, 0}, {1.501f, 0, 0}, ""},
    {{0, 0, -3}, {0, 0, 0}, {0, 0, -1.501f}, ""},
    // A start inside the grown cube, or on it, changes nothing.
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, ""},
    {{0, 0, 0}, {5, 5, 5}, {5, 5, 5}, ""},
    {{1.2f, 0, 0}, {0, 0, 0}, {0, 0, 0}, ""},
    {{1.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}, ""},
};

TEST(Collision_clip, unit_cube_radius_half)
{
    Collision_set_bsp set = load_text("brushes 1 " + cube_brush);
    ASSERT_EQ(set.brushes.size(), 1u);
    for (const auto& c : cube_cases) {
        std::ostringstream what;
        what << c.start << " to " << c.end;
        Log_capture log;
        Vector3f end = c.end;
        set.clip_brush(*set.brushes[0], c.start, end, 0.5f);
        expect_vector(end, c.result, what.str());
        EXPECT_EQ(log.text(), c.log) << what.str();
    }
}

TEST(Collision_clip, brush_without_planes_changes_nothing)
{
    Collision_set_bsp set;
    Vector3f end(0, 0, 0);
    set.clip_brush(Collision_brush(), Vector3f(3, 0, 0), end, -5);
    expect_vector(end, Vector3f(0, 0, 0), "no planes");
}

// insert_brush

struct Insert_case {
    int axis;
    float lo, hi;
    bool above, below;
};

const Insert_case insert_cases[] = {
    {0, 1, 2, true, false},  {0, -2, -1, false, true}, {0, -1, 1, true, true},
    {0, 0, 1, true, false},  {0, -1, 0, false, true},  {0, 0, 0, true, false},
    {1, 1, 2, true, false},  {1, -1, 0, false, true},  {2, -2, -1, false, true},
    {2, -1, 1, true, true},
};

TEST(Collision_insert, root_at_distance_0)
{
    for (const auto& c : insert_cases) {
        std::ostringstream what;
        what << "axis " << c.axis << " [" << c.lo << ", " << c.hi << "]";
        Collision_node root;
        root.axis = c.axis;
        root.dist = 0;
        root.above = std::make_unique<Collision_node>();
        root.below = std::make_unique<Collision_node>();
        // The other axes' bounds point to the wrong side, so reading the
        // wrong index shows.
        Collision_brush brush;
        const float other = c.below && !c.above ? 7.0f : -7.0f;
        for (float& bound : brush.bounds)
            bound = other;
        brush.bounds[c.axis] = c.lo;
        brush.bounds[c.axis + 3] = c.hi;
        Collision_set_bsp set;
        set.insert_brush(root, &brush);
        EXPECT_TRUE(root.brushes.empty()) << what.str();
        EXPECT_EQ(root.above->brushes.size(), c.above ? 1u : 0u) << what.str();
        EXPECT_EQ(root.below->brushes.size(), c.below ? 1u : 0u) << what.str();
    }
}

TEST(Collision_insert, leaf_entries_stop_at_the_budget)
{
    // Each entry costs one plus the brush's planes: a spanning brush of half
    // the budget in planes fits the first leaf only, and once the budget is
    // spent even a brush without planes stays out.
    Collision_set_bsp set = load_text(split_x_at_0);
    Collision_brush big;
    big.bounds[0] = -1;
    big.bounds[3] = 1;
    big.planes.resize(Collision_set_bsp::max_leaf_cost / 2);
    Collision_brush small = big;
    small.planes.clear();
    Log_capture log;
    set.insert_brush(*set.root, &big);
    set.insert_brush(*set.root, &small);
    set.insert_brush(*set.root, &big);
    EXPECT_EQ(log.text(), "(!) k-D tree leaves full, brushes left out of them\n");
    const std::vector<Collision_brush*> above = {&big};
    EXPECT_EQ(set.root->above->brushes, above);
    EXPECT_TRUE(set.root->below->brushes.empty());

    // A new tree has the whole budget again.
    std::istringstream in(split_x_at_0);
    set.load_cm(in, "again.cm");
    set.insert_brush(*set.root, &small);
    EXPECT_EQ(set.root->above->brushes.size(), 1u);
    EXPECT_EQ(set.root->below->brushes.size(), 1u);
}

// trace

// Each leaf holds a brush that only logs: its one plane is crossed from
// y = 100 to y = 0 so far that it warns with a value naming the leaf
// (-50 above, -60 below) and leaves the end alone, so the log lists the
// leaves in the order the trace visits them.
const std::string marked_leaves = split_x_at_0 +
                                  "brushes 2 "
                                  "1 ( 0 1 0 -49.5 ) ( 1 -1 -1 ) ( 2 1 1 ) \"above\" "
                                  "1 ( 0 1 0 -59.5 ) ( -2 -1 -1 ) ( -1 1 1 ) \"below\"";

struct Visit_case {
    float start_x, end_x;
    const char* log;
};

const char* const above_line = "(!) min_fraction to large! (-50)\n";
const char* const below_line = "(!) min_fraction to large! (-60)\n";

const Visit_case visit_cases[] = {
    {2, 1, "A"},        {0.2f, 3, "BA"},   {3, -3, "AB"},     {-2, -1, "B"},
    {0.5f, 0.6f, "A"},  {-0.5f, -0.6f, "B"}, {0.5f, 0.4f, "AB"}, {-0.5f, 0.6f, "BA"},
};

TEST(Collision_trace, visiting_order_radius_half)
{
    Collision_set_bsp set = load_text(marked_leaves);
    ASSERT_EQ(set.root->above->brushes.size(), 1u);
    ASSERT_EQ(set.root->below->brushes.size(), 1u);
    for (const auto& c : visit_cases) {
        std::string expected;
        for (const char* leaf = c.log; *leaf; ++leaf)
            expected += *leaf == 'A' ? above_line : below_line;
        Log_capture log;
        Vector3f end(c.end_x, 0, 0);
        set.trace(Vector3f(c.start_x, 100, 0), end, 0.5f);
        EXPECT_EQ(log.text(), expected) << c.start_x << " to " << c.end_x;
        expect_vector(end, Vector3f(c.end_x, 0, 0), "unchanged");
    }
}

TEST(Collision_trace, second_side_sees_the_clipped_end)
{
    // Slabs 1 <= x <= 2 above the split and -2 <= x <= -1 below it. The
    // move from x 3 to -3 is stopped by the upper slab; the lower one would
    // have stopped the original end at -0.499 but now finds the end outside.
    Collision_set_bsp set = load_text(split_x_at_0 +
                                      "brushes 2 "
                                      "2 ( 1 0 0 -2 ) ( -1 0 0 1 ) ( 1 -1 -1 ) ( 2 1 1 ) \"a\" "
                                      "2 ( 1 0 0 1 ) ( -1 0 0 -2 ) ( -2 -1 -1 ) ( -1 1 1 ) \"b\"");
    Vector3f end(-3, 0, 0);
    set.trace(Vector3f(3, 0, 0), end, 0.5f);
    expect_vector(end, Vector3f(2.501f, 0, 0), "upper slab");

    // From between the slabs the lower side comes first and stops the move;
    // the upper slab then finds the end outside it.
    end = Vector3f(-3, 0, 0);
    set.trace(Vector3f(-0.2f, 0, 0), end, 0.5f);
    expect_vector(end, Vector3f(-0.499f, 0, 0), "start between the slabs");
}
