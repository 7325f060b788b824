#include "core/file_input_text.h"

#include <sstream>
#include <string>
#include <utility>

#include "core/file_bytes.h"
#include "core/logger.h"

File_input_text::~File_input_text()
{
    // A configuration may nest blocks far deeper than the call stack could
    // follow, so the subtree is taken apart with a worklist: each block
    // leaves this loop with no child blocks, and its own destructor then
    // finds nothing further to detach.
    std::vector<std::unique_ptr<File_input_text>> pending;
    for (auto& node : nodes)
        if (node->block)
            pending.push_back(std::move(node->block));
    while (!pending.empty()) {
        std::unique_ptr<File_input_text> block = std::move(pending.back());
        pending.pop_back();
        for (auto& node : block->nodes)
            if (node->block)
                pending.push_back(std::move(node->block));
    }
}

bool File_input_text::open_file(const std::string& file_name)
{
    // The whole file is read before anything is parsed, so a name that is no
    // readable regular file is reported like a missing one and leaves the
    // block as it was.
    std::string text;
    if (!read_file_bytes(file_name, text, max_file_bytes)) {
        logger.error << "Unable to open " << file_name << " in File_input_text::open_file() " << std::endl;
        return false;
    }
    std::istringstream in(std::move(text));
    return parse(in);
}

bool File_input_text::read_token(std::istream& in, std::string& token)
{
    if (!in)
        return false;
    using traits = std::istream::traits_type;
    std::streambuf* buffer = in.rdbuf();
    traits::int_type c = buffer->sgetc();
    while (!traits::eq_int_type(c, traits::eof()) && File_input_node::is_blank(c))
        c = buffer->snextc();
    if (traits::eq_int_type(c, traits::eof())) {
        // Failing the stream ends every block still open on it.
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return false;
    }
    token.clear();
    while (!traits::eq_int_type(c, traits::eof()) && !File_input_node::is_blank(c)) {
        token += traits::to_char_type(c);
        c = buffer->snextc();
    }
    if (traits::eq_int_type(c, traits::eof()))
        in.setstate(std::ios::eofbit);
    return true;
}

bool File_input_text::parse(std::istream& in)
{
    // The blocks still open, innermost last. Keeping them here rather than
    // on the call stack lets any depth of nesting be read.
    std::vector<File_input_text*> open{this};
    std::string token;
    while (!open.empty() && read_token(in, token)) {
        if (token == "/*") {
            // Where a name is expected a comment may span lines; the token
            // after its "*/" is read as a line's first token would be.
            bool closed = false;
            while (!closed && read_token(in, token))
                closed = token == "*/";
            if (!closed)
                break;
            continue;
        }
        if (token == "}") {
            // Whatever follows on the line starts the next node of the
            // enclosing block; closing the root ends the reading.
            open.pop_back();
            continue;
        }
        File_input_text& current = *open.back();
        current.nodes.push_back(std::make_unique<File_input_node>());
        File_input_node& node = *current.nodes.back();
        node.name = token;
        node.read_line(in);
        if (node.block)
            open.push_back(node.block.get());
    }
    return true;
}

File_input_node* File_input_text::find(const std::string& key)
{
    for (auto& node : nodes) {
        if (node->name == key) {
            node->cursor = -1;
            return node.get();
        }
    }
    return nullptr;
}

File_input_node* File_input_text::next_node()
{
    if (cursor >= nodes.size())
        return nullptr;
    File_input_node* node = nodes[cursor++].get();
    node->cursor = -1;
    return node;
}

bool File_input_text::get_string(const std::string& key, std::string& out)
{
    File_input_node* node = find(key);
    return node && node->next_string(out);
}

bool File_input_text::get_int(const std::string& key, int& out)
{
    File_input_node* node = find(key);
    return node && node->next_int(out);
}

bool File_input_text::get_float(const std::string& key, float& out)
{
    File_input_node* node = find(key);
    return node && node->next_float(out);
}

bool File_input_text::get_bool(const std::string& key, bool& out)
{
    File_input_node* node = find(key);
    return node && node->next_bool(out);
}

bool File_input_text::get_vector2(const std::string& key, Vector2f& out)
{
    File_input_node* node = find(key);
    return node && node->next_vector2(out);
}

bool File_input_text::get_vector3(const std::string& key, Vector3f& out)
{
    File_input_node* node = find(key);
    return node && node->next_vector3(out);
}

bool File_input_text::get_vector4(const std::string& key, Vector4f& out)
{
    File_input_node* node = find(key);
    return node && node->next_vector4(out);
}

bool File_input_text::get_matrix3(const std::string& key, Matrix3x3f& out)
{
    File_input_node* node = find(key);
    return node && node->next_matrix3(out);
}

File_input_text* File_input_text::get_block(const std::string& key)
{
    File_input_node* node = find(key);
    return node ? node->get_block() : nullptr;
}
