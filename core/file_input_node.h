#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/vector.h"

class File_input_text;

// One line of a configuration: a name, its values kept as text, and an
// optional child block opened by a "{" among the values. Values are
// converted only when a reader asks for them.
class File_input_node {
public:
    File_input_node();
    ~File_input_node();
    File_input_node(const File_input_node&) = delete;
    File_input_node& operator=(const File_input_node&) = delete;

    // Reads the rest of the line (the stream stands just after the name)
    // and, where the line holds "{", the child block that follows.
    bool parse(std::istream& in);

    const std::string& get_name() const { return name; }
    File_input_text* get_block() const { return block.get(); }

    // Each value read advances `cursor` first, also when it then finds no
    // value; a missing value leaves its output untouched and fails.
    bool next_string(std::string& out);
    bool next_int(int& out);
    bool next_float(float& out);
    bool next_bool(bool& out);
    bool next_vector2(Vector2f& out);
    bool next_vector3(Vector3f& out);
    bool next_vector4(Vector4f& out);
    bool next_matrix3(Matrix3x3f& out);

    int cursor = -1;
    std::string name;
    std::vector<std::string> values;
    std::unique_ptr<File_input_text> block;

private:
    friend class File_input_text;

    // Reads the values of the rest of the line; makes an empty child block
    // when the line opens one, without reading it.
    void read_line(std::istream& in);

    // The characters that separate tokens, shared by the line and the block
    // readers so both split text the same way whatever the stream's locale.
    static bool is_blank(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
};
