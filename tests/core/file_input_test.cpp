/*
 * Checks the configuration reader from text to typed values. Most parse tests turn a string or
 * stream into a tree of nodes and blocks and compare its dump with an expected string, while trees
 * 100000 levels deep are measured by a loop instead. The getter tests share a fixture that holds
 * the parsed root, and look at both the returned flag and what is left in the output variable. Two
 * kinds of cursor are followed as well: the one of a block over its nodes and the one of a node
 * over its values. The last tests read from disk and compare the exact log text for names that
 * cannot be read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "core/file_input_text.h"
#include "tests/test_support.h"

namespace {

// Writes a tree compactly: nodes of a block joined by "; ", a node as its
// name, its values in [a,b] and its child block in {...}.
std::string dump(const File_input_text& block)
{
    // Recurses once per nested block, so it suits the small trees only; the deep ones go through
    // depth_of().
    std::string text;
    for (const auto& node : block.nodes) {
        // The separator goes before every node but the first, which is recognised by the text
        // still being empty.
        if (!text.empty())
            text += "; ";
        text += node->name;
        if (!node->values.empty()) {
            text += "[";
            for (size_t i = 0; i < node->values.size(); ++i)
                text += (i ? "," : "") + node->values[i];
            text += "]";
        }
        // A block that exists but holds nothing prints as {}, while a node without a block prints
        // no braces, so the cases can tell the two apart.
        if (node->block)
            text += "{" + dump(*node->block) + "}";
    }
    return text;
}

// One input and the dump() it must give; name only labels a failure.
struct Tree_case {
    const char* name;
    const char* text;
    const char* tree;
};

// The rules the cases pin down: a { after a name on the same line opens a block and the rest of
// that line is dropped, so in "shader { }" the } is lost and the block stays open until a later
// line starts with }. Where a name is expected, } closes the innermost block, or ends the reading
// at root level; among values it is an ordinary value. A comment standing where a name is expected
// may run over lines, but one among values ends with its line at the latest.
const Tree_case tree_cases[] = {
    {"sections with blocks",
     "base create sdl {\n    window_width 800\n    window_height 600\n}\nrenderer create opengl {\n}\n",
     "base[create,sdl]{window_width[800]; window_height[600]}; renderer[create,opengl]{}"},
    {"node without values, name at end of input", "flag\nother 1\nlast", "flag; other[1]; last"},
    {"all whitespace separates", "a\t1\v2\f3\r\nb  4 \r\n", "a[1,2,3]; b[4]"},
    {"empty and blank input", " \t\r\n\n\v\f\n", ""},
    {"repeated names are kept", "a 1\na 2\n", "a[1]; a[2]"},
    {"tokens after { are dropped", "a { x y\nb 1\n}\nc 2", "a{b[1]}; c[2]"},
    {"{ and } on one line still open a block",
     "shader create shader { }\nfile_glsl a.glsl\n}\nnext 1\n",
     "shader[create,shader]{file_glsl[a.glsl]}; next[1]"},
    {"{ alone on a line is a node, } then closes the root",
     "scene create scene\n{\nlog_level 3\n}\nafter 1\n",
     "scene[create,scene]; {; log_level[3]"},
    {"{ starting a line does not open a block", "a {\n{ x\nb 1\n}\nc 2", "a{{[x]; b[1]}; c[2]"},
    {"} starting a line closes only the innermost block",
     "a {\nb {\nc 1\n}\nd 2\n}\ne 3", "a{b{c[1]}; d[2]}; e[3]"},
    {"tokens after } start the next node",
     "scene create scene {\nlog_level 1\n} camera create camera {\nfov 60\n}\n",
     "scene[create,scene]{log_level[1]}; camera[create,camera]{fov[60]}"},
    {"} } closes two blocks", "a {\nb {\nc 1\n} }\nd 2\n", "a{b{c[1]}}; d[2]"},
    {"} among values is a value", "a {\nkey a }\nb 1\n}\nc 2", "a{key[a,}]; b[1]}; c[2]"},
    {"} at root level ends the file", "a 1\n}\nb 2\n", "a[1]"},
    {"missing closing braces", "a {\nb {\nc 1", "a{b{c[1]}}"},
    {"comment among values", "window_width /* was 640 */ 800", "window_width[800]"},
    {"comment over lines, name right after it",
     "a 1\n/* one\ntwo */ b 2\nc 3", "a[1]; b[2]; c[3]"},
    {"comment where a name is expected, then }", "a {\nb 1\n/* x */ }\nc 2", "a{b[1]}; c[2]"},
    {"comments do not nest", "/* /* */ a 1 */\n", "a[1,*/]"},
    {"comment markers only as whole tokens", "a /*x 1 x*/\nb */ 2\n/*c 3", "a[/*x,1,x*/]; b[*/,2]; /*c[3]"},
    {"value comment hides { and }", "a /* { } */ 1\nb 2", "a[1]; b[2]"},
    {"value comment left open ends with the line", "a 1 /* x {\nb 2 */ c\n", "a[1]; b[2,*/,c]"},
    {"comment open at end of input", "a 1\n/* b 2\nc 3\n", "a[1]"},
    {"only comments", "/* one */\n/* two\nthree */\n", ""},
};

TEST(File_input_text_parse, tree_shapes)
{
    for (const auto& c : tree_cases) {
        auto root = parse_config(c.text);
        EXPECT_EQ(dump(*root), c.tree) << c.name;
    }
}

// Guards against a fixed line or token buffer: one line carries 200 values and one name is 1000
// characters long, and neither may be cut or split.
TEST(File_input_text_parse, long_lines_are_read_whole)
{
    std::string values;
    std::string expected = "key[";
    for (int i = 0; i < 200; ++i) {
        values += " v" + std::to_string(i);
        // Builds "v0,v1,v2" and so on: only the first value goes without a comma.
        expected += (i ? ",v" : "v") + std::to_string(i);
    }
    const std::string long_token(1000, 'x');
    auto root = parse_config("key" + values + "\n" + long_token + " 1\nnext 2\n");
    EXPECT_EQ(dump(*root), expected + "]; " + long_token + "[1]; next[2]");
}

// A second parse() on the same root adds to its nodes and does not replace them, so a caller who
// wants a fresh tree needs a fresh object.
TEST(File_input_text_parse, appends_to_existing_nodes)
{
    File_input_text root;
    std::istringstream first("a 1\n");
    std::istringstream second("b 2\n");
    root.parse(first);
    root.parse(second);
    EXPECT_EQ(dump(root), "a[1]; b[2]");
}

TEST(File_input_node_parse, reads_line_and_child_block)
{
    // The stream stands just after the node's name; after the node it
    // stands after the line that closed the block.
    std::istringstream in(" create shader {\nfile_glsl a.glsl\n}\nrest 1\n");
    // The name is not part of what the node reads, so only values and block are checked here.
    File_input_node node;
    EXPECT_TRUE(node.parse(in));
    EXPECT_EQ(node.values, (std::vector<std::string>{"create", "shader"}));
    ASSERT_NE(node.get_block(), nullptr);
    EXPECT_EQ(dump(*node.get_block()), "file_glsl[a.glsl]");
    // Reading on from the same stream shows that the node took its closing } and nothing of the
    // following line.
    std::string next;
    in >> next;
    EXPECT_EQ(next, "rest");
}

// Nesting is bounded by the input, not by the call stack: reading and
// destroying must both survive depths that recursion would not.
const int deep_levels = 100000;

// Leaves every level open; the tail decides whether the blocks are closed or the input simply
// ends.
std::string nested_text(int levels, const std::string& tail)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "a {\n";
    return text + tail;
}

// Follows the chain in a loop, since recursion would fail at the depths tested. It counts a level
// only while a block holds exactly one node and that node has a block, so a sibling at the top
// makes the result 0.
int depth_of(const File_input_text& root)
{
    int depth = 0;
    const File_input_text* block = &root;
    while (block->nodes.size() == 1 && block->nodes[0]->block) {
        block = block->nodes[0]->block.get();
        ++depth;
    }
    return depth;
}

TEST(File_input_text_parse, deep_nesting_open_to_end_of_input)
{
    auto root = parse_config(nested_text(deep_levels, "leaf 1\n"));
    EXPECT_EQ(depth_of(*root), deep_levels);
    // Destroys the whole chain inside the test, as freeing it level by level through nested
    // destructors could exhaust the stack.
    root.reset();
}

// Each of the 100000 closing lines must end exactly one level. With one too few, b would land
// inside the chain; with one too many, the root would end before b is read.
TEST(File_input_text_parse, deep_nesting_closed_then_continues)
{
    std::string closes;
    for (int i = 0; i < deep_levels; ++i)
        closes += "}\n";
    auto root = parse_config(nested_text(deep_levels, closes + "b 1\n"));
    ASSERT_EQ(root->nodes.size(), 2u);
    EXPECT_EQ(root->nodes[1]->name, "b");
    // depth_of() stops at a block with two nodes, so b has to go before the chain can be measured.
    root->nodes.pop_back();
    EXPECT_EQ(depth_of(*root), deep_levels);
}

// Here a lone node is the owner of the chain, so its own destruction has to cope with the depth,
// not just that of a root block. The block opened by " {" is where counting starts, so it adds
// nothing to the 100000.
TEST(File_input_node_parse, deep_block_of_a_single_node)
{
    std::istringstream in(" {\n" + nested_text(deep_levels, ""));
    auto node = std::make_unique<File_input_node>();
    node->parse(in);
    ASSERT_NE(node->get_block(), nullptr);
    EXPECT_EQ(depth_of(*node->get_block()), deep_levels);
    node.reset();
}

class File_input_getters : public testing::Test {
protected:
    // Replaces the previous root, so node pointers taken from an earlier read() are dangling
    // afterwards.
    void read(const std::string& text) { root = parse_config(text); }
    std::unique_ptr<File_input_text> root;
};

// Of the two nodes called name, the getters use the first, and of its values again the first,
// however often they are called.
TEST_F(File_input_getters, read_first_value_of_first_node_every_time)
{
    read("window_width 800 600\nname first second\nname other\n");
    int width = 0;
    EXPECT_TRUE(root->get_int("window_width", width));
    EXPECT_EQ(width, 800);
    std::string name;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(root->get_string("name", name));
        EXPECT_EQ(name, "first");
    }
    // A reader moving the cursor does not disturb the next getter.
    File_input_node* node = root->find("name");
    // Two steps on the node's own cursor reach "second"; the getter below must still start again
    // at "first".
    node->next_string(name);
    node->next_string(name);
    EXPECT_EQ(name, "second");
    EXPECT_TRUE(root->get_string("name", name));
    EXPECT_EQ(name, "first");
}

// Text that is no number still counts as a value: the longest numeric start is taken, so "12abc"
// gives 12 and "-2.5e1x" gives -25, and "abc" gives 0 with a true result.
TEST_F(File_input_getters, numbers_convert_without_failing)
{
    read("a 12abc\nb abc\nc 0.15\nd -2.5e1x\n");
    // Starting at -1 makes the 0 read from "abc" distinguishable from an output that was never
    // written.
    int a = -1, b = -1;
    float c = -1, d = -1;
    EXPECT_TRUE(root->get_int("a", a));
    EXPECT_TRUE(root->get_int("b", b));
    EXPECT_TRUE(root->get_float("c", c));
    EXPECT_TRUE(root->get_float("d", d));
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0.15f);
    EXPECT_EQ(d, -25.0f);
}

struct Bool_case {
    const char* text;
    bool value;
};
// Four spellings mean true. Any other word in the table reads as false, and the getter still
// returns true because a value was present.
const Bool_case bool_cases[] = {
    {"true", true}, {"1", true},  {"True", true},  {"TRUE", true},   {"yes", false},
    {"on", false},  {"2", false}, {"tRUE", false}, {"false", false}, {"true1", false},
};

TEST_F(File_input_getters, bool_words)
{
    for (const auto& c : bool_cases) {
        read(std::string("key ") + c.text);
        // Starts as the opposite of the expected value, so a getter that writes nothing is caught.
        bool value = !c.value;
        EXPECT_TRUE(root->get_bool("key", value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(File_input_getters, vectors_fill_components_in_order)
{
    // v4 has a fifth value, which is ignored without failing the read; short has two, too few for
    // three or four components.
    read("v2 1 2\nv3 1 2 3\nv4 1 2 3 4 5\nshort 1 2\n");
    Vector2f v2;
    Vector3f v3;
    Vector4f v4;
    EXPECT_TRUE(root->get_vector2("v2", v2));
    EXPECT_TRUE(root->get_vector3("v3", v3));
    EXPECT_TRUE(root->get_vector4("v4", v4));
    EXPECT_EQ(v2.x, 1);
    EXPECT_EQ(v2.y, 2);
    EXPECT_EQ(v3.x, 1);
    EXPECT_EQ(v3.y, 2);
    EXPECT_EQ(v3.z, 3);
    EXPECT_EQ(v4.x, 1);
    EXPECT_EQ(v4.w, 4);

    // A missing value keeps only its own component and fails the read.
    Vector3f partial(7, 8, 9);
    EXPECT_FALSE(root->get_vector3("short", partial));
    EXPECT_EQ(partial.x, 1);
    EXPECT_EQ(partial.y, 2);
    EXPECT_EQ(partial.z, 9);
    Vector4f wide(7, 8, 9, 10);
    EXPECT_FALSE(root->get_vector4("short", wide));
    EXPECT_EQ(wide.x, 1);
    EXPECT_EQ(wide.y, 2);
    EXPECT_EQ(wide.z, 9);
    EXPECT_EQ(wide.w, 10);
}

// Values go into m[0] to m[8] in the order of the text, with no transposing on the way.
TEST_F(File_input_getters, matrix_in_storage_order)
{
    read("full 1 2 3 4 5 6 7 8 9\nshort 1 2 3 4 5 6 7 8\n");
    Matrix3x3f full;
    EXPECT_TRUE(root->get_matrix3("full", full));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(full.m[i], float(i + 1)) << i;

    Matrix3x3f partial;
    // Eight values fill m[0] to m[7]; this mark shows that the ninth element is left alone when
    // the read fails.
    partial.m[8] = -1;
    EXPECT_FALSE(root->get_matrix3("short", partial));
    EXPECT_EQ(partial.m[7], 8);
    EXPECT_EQ(partial.m[8], -1);
}

TEST_F(File_input_getters, absent_key_or_value_leaves_output_untouched)
{
    // "missing" has no node at all and "empty" has a node without values; both must behave alike
    // in every getter.
    read("empty\nblock_node a {\n}\n");
    for (const char* key : {"missing", "empty"}) {
        std::string s = "keep";
        int i = 5;
        float f = 2.5f;
        bool b = true;
        Vector2f v2(1, 2);
        Vector3f v3(1, 2, 3);
        Vector4f v4(1, 2, 3, 4);
        Matrix3x3f m;
        m.m[0] = 6;
        EXPECT_FALSE(root->get_string(key, s)) << key;
        EXPECT_FALSE(root->get_int(key, i)) << key;
        EXPECT_FALSE(root->get_float(key, f)) << key;
        EXPECT_FALSE(root->get_bool(key, b)) << key;
        EXPECT_FALSE(root->get_vector2(key, v2)) << key;
        EXPECT_FALSE(root->get_vector3(key, v3)) << key;
        EXPECT_FALSE(root->get_vector4(key, v4)) << key;
        EXPECT_FALSE(root->get_matrix3(key, m)) << key;
        EXPECT_EQ(s, "keep");
        EXPECT_EQ(i, 5);
        EXPECT_EQ(f, 2.5f);
        EXPECT_TRUE(b);
        EXPECT_EQ(v2.y, 2);
        EXPECT_EQ(v3.z, 3);
        EXPECT_EQ(v4.w, 4);
        EXPECT_EQ(m.m[0], 6);
        EXPECT_EQ(root->get_block(key), nullptr) << key;
    }
    // nodes[0] is "empty", so block_node is at index 1. The pointer returned is the one the node
    // owns, not a copy.
    EXPECT_EQ(root->get_block("block_node"), root->nodes[1]->block.get());
    EXPECT_NE(root->get_block("block_node"), nullptr);
}

TEST_F(File_input_getters, walking_visits_every_node_with_fresh_cursor)
{
    read("a 1\nb 2\na 3\n");
    // Moves every value cursor away from the start, so the -1 seen below can only come from the
    // walk resetting it.
    for (auto& node : root->nodes)
        node->cursor = 4;
    std::string visited;
    for (int pass = 0; pass < 2; ++pass) {
        root->reset();
        while (File_input_node* node = root->next_node()) {
            EXPECT_EQ(node->cursor, -1);
            std::string value;
            node->next_string(value);
            visited += node->get_name() + value + " ";
        }
        // After the last of three nodes the block's cursor equals the node count, and asking again
        // returns null without moving it further. Only reset() starts another pass.
        EXPECT_EQ(root->cursor, 3u);
        EXPECT_EQ(root->next_node(), nullptr);
        EXPECT_EQ(root->cursor, 3u);
    }
    EXPECT_EQ(visited, "a1 b2 a3 a1 b2 a3 ");
}

// The cursor starts at -1 and each value asked for moves it by one, found or not: "a" leaves it at
// 0, the vector takes it to 1 and then 2, and the next failed read to 3.
TEST(File_input_node_readers, cursor_moves_also_on_failure)
{
    File_input_node node;
    node.values = {"a", "b"};
    std::string s;
    EXPECT_TRUE(node.next_string(s));
    EXPECT_EQ(s, "a");
    Vector2f v(5, 6);
    EXPECT_FALSE(node.next_vector2(v));  // takes "b", then finds nothing
    EXPECT_EQ(node.cursor, 2);
    EXPECT_EQ(v.x, 0);                   // "b" is no number: 0
    EXPECT_EQ(v.y, 6);
    EXPECT_FALSE(node.next_string(s));
    EXPECT_EQ(node.cursor, 3);
    EXPECT_EQ(s, "a");

    // A cursor set out of range by a caller reads nothing and never
    // wraps around.
    node.cursor = -5;
    EXPECT_FALSE(node.next_string(s));
    // Adding one to INT_MAX would overflow, so the cursor has to stay where it is.
    node.cursor = INT_MAX;
    EXPECT_FALSE(node.next_string(s));
    EXPECT_EQ(node.cursor, INT_MAX);
    node.cursor = -1;
    EXPECT_TRUE(node.next_string(s));
    EXPECT_EQ(s, "a");
}

// The file uses carriage returns before its newlines; they count as whitespace, so the value is
// "800" without a trailing character. An empty file is a success with no nodes and no message.
TEST(File_input_text_open_file, reads_the_file)
{
    Log_capture log;
    write_file("config.txt", "base create sdl {\r\n  window_width 800\r\n}\r\n");
    File_input_text root;
    EXPECT_TRUE(root.open_file("config.txt"));
    EXPECT_EQ(dump(root), "base[create,sdl]{window_width[800]}");

    write_file("empty.txt", "");
    File_input_text empty;
    EXPECT_TRUE(empty.open_file("empty.txt"));
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_EQ(log.text(), "");
}

TEST(File_input_text_open_file, unreadable_names_are_reported)
{
    Log_capture log;
    std::filesystem::create_directory("config_dir");
    File_input_text root;
    EXPECT_FALSE(root.open_file("missing.txt"));
    EXPECT_FALSE(root.open_file("config_dir"));
    // A device that never ends would be read without bound; a pipe without
    // a writer would block the open.
    EXPECT_FALSE(root.open_file("/dev/zero"));
    ASSERT_EQ(mkfifo("config_pipe", 0600), 0);
    EXPECT_FALSE(root.open_file("config_pipe"));
    // A refused name leaves the root without nodes, and each one gives exactly one log line.
    EXPECT_TRUE(root.nodes.empty());
    EXPECT_EQ(log.text(),
              "<!> Unable to open missing.txt in File_input_text::open_file() \n"
              "<!> Unable to open config_dir in File_input_text::open_file() \n"
              "<!> Unable to open /dev/zero in File_input_text::open_file() \n"
              "<!> Unable to open config_pipe in File_input_text::open_file() \n");
}

}  // namespace
