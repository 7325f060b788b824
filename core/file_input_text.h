#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_input_node.h"

// One block of a configuration: its nodes in file order, with a cursor for
// walking them and typed getters by key. A getter whose key is absent
// returns false and leaves its output untouched, so callers keep defaults.
class File_input_text {
public:
    File_input_text() = default;
    ~File_input_text();
    File_input_text(const File_input_text&) = delete;
    File_input_text& operator=(const File_input_text&) = delete;

    // Configurations larger than this are refused as unreadable.
    static constexpr std::size_t max_file_bytes = std::size_t(1) << 28;

    bool open_file(const std::string& file_name);
    bool parse(std::istream& in);

    File_input_node* find(const std::string& key);
    File_input_node* next_node();
    void reset() { cursor = 0; }

    bool get_string(const std::string& key, std::string& out);
    bool get_int(const std::string& key, int& out);
    bool get_float(const std::string& key, float& out);
    bool get_bool(const std::string& key, bool& out);
    bool get_vector2(const std::string& key, Vector2f& out);
    bool get_vector3(const std::string& key, Vector3f& out);
    bool get_vector4(const std::string& key, Vector4f& out);
    bool get_matrix3(const std::string& key, Matrix3x3f& out);
    File_input_text* get_block(const std::string& key);

    unsigned int cursor = 0;
    std::vector<std::unique_ptr<File_input_node>> nodes;

private:
    static bool read_token(std::istream& in, std::string& token);
};
