#include "core/file_input_node.h"

#include <climits>
#include <string>
#include <string_view>

#include "core/file_input_text.h"
#include "core/text_number.h"

File_input_node::File_input_node() = default;

// The child block's own destructor takes the subtree apart iteratively, so
// dropping a node that heads a deep subtree stays within a bounded stack.
File_input_node::~File_input_node() = default;

bool File_input_node::parse(std::istream& in)
{
    read_line(in);
    if (block)
        block->parse(in);
    return true;
}

void File_input_node::read_line(std::istream& in)
{
    block.reset();
    std::string line;
    // Lines have no length limit: a long line is read whole rather than
    // cut, so it cannot silently swallow the rest of the file.
    if (!std::getline(in, line))
        return;

    // A comment opened among the values ends at the closing "*/" or, when
    // the line has none, with the line itself.
    bool in_comment = false;
    size_t pos = 0;
    const size_t size = line.size();
    while (true) {
        while (pos < size && is_blank(static_cast<unsigned char>(line[pos])))
            ++pos;
        if (pos == size)
            break;
        size_t end = pos;
        while (end < size && !is_blank(static_cast<unsigned char>(line[end])))
            ++end;
        std::string_view token(line.data() + pos, end - pos);
        pos = end;

        if (in_comment) {
            if (token == "*/")
                in_comment = false;
            continue;
        }
        if (token == "/*") {
            in_comment = true;
            continue;
        }
        if (token == "{") {
            // The block starts on the next line; what follows "{" here is
            // dropped. File_input_text::parse fills it.
            block = std::make_unique<File_input_text>();
            return;
        }
        values.emplace_back(token);
    }
}

namespace {

// Moves the value cursor on by one and returns the value it then stands on,
// or null. The cursor saturates instead of overflowing, and a cursor a
// caller left below -1 finds no value rather than indexing before the list.
const std::string* next_value(int& cursor, const std::vector<std::string>& values)
{
    if (cursor < INT_MAX)
        ++cursor;
    if (cursor < 0 || static_cast<size_t>(cursor) >= values.size())
        return nullptr;
    return &values[static_cast<size_t>(cursor)];
}

}  // namespace

bool File_input_node::next_string(std::string& out)
{
    const std::string* value = next_value(cursor, values);
    if (!value)
        return false;
    out = *value;
    return true;
}

bool File_input_node::next_int(int& out)
{
    const std::string* value = next_value(cursor, values);
    if (!value)
        return false;
    out = text_to_int(*value);
    return true;
}

bool File_input_node::next_float(float& out)
{
    const std::string* value = next_value(cursor, values);
    if (!value)
        return false;
    out = text_to_float(*value);
    return true;
}

bool File_input_node::next_bool(bool& out)
{
    const std::string* value = next_value(cursor, values);
    if (!value)
        return false;
    out = *value == "true" || *value == "1" || *value == "True" || *value == "TRUE";
    return true;
}

// The multi-value readers read every component even after one is missing,
// so the cursor always moves by the full count and the components found
// before a gap keep what they received.
bool File_input_node::next_vector2(Vector2f& out)
{
    bool ok = next_float(out.x);
    ok = next_float(out.y) && ok;
    return ok;
}

bool File_input_node::next_vector3(Vector3f& out)
{
    bool ok = next_float(out.x);
    ok = next_float(out.y) && ok;
    ok = next_float(out.z) && ok;
    return ok;
}

bool File_input_node::next_vector4(Vector4f& out)
{
    bool ok = next_float(out.x);
    ok = next_float(out.y) && ok;
    ok = next_float(out.z) && ok;
    ok = next_float(out.w) && ok;
    return ok;
}

bool File_input_node::next_matrix3(Matrix3x3f& out)
{
    bool ok = true;
    for (float& element : out.m)
        ok = next_float(element) && ok;
    return ok;
}
