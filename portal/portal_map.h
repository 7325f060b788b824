#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

class Scene_portal;
struct Portal_node;

// Compiled portal maps larger than this are refused as unreadable.
constexpr std::size_t max_portal_map_bytes = std::size_t(1) << 28;

// The next whitespace-separated token of a map section's contents. The
// tokens "{", "}", "(" and ")" are passed over when they stand alone, and
// a token "/*" drops every token up to and including the next "*/". "EOF"
// at the end of the input, also inside a comment; the stream has failed
// then, which tells it from a token "EOF" in the text.
std::string next_token(std::istream& in);
// next_token without its first and last character: a quoted name reads as
// the name. A one-character token gives "".
std::string next_quoted_token(std::istream& in);

// Reads a compiled portal map from `in` into the scene's areas, portals and
// tree, registering a mesh and a batch per surface. `name` labels the log
// lines.
void read_portal_map(Scene_portal& scene, std::istream& in, const std::string& name);
// The same over bytes in memory, which the file wrapper hands it: tokens are
// then taken straight from the bytes (the results are those of the stream
// form).
void read_portal_map(Scene_portal& scene, const char* data, std::size_t size, const std::string& name);

// Makes the tree safe to walk from node 0: a child that is no index of the
// list, or that reaches a node a second time (a cycle, or a subtree shared
// by two parents), becomes 0. The walk that decides goes depth first, front
// before back, so the first parent in that order keeps a shared node.
// Returns the number of children changed.
std::size_t repair_portal_tree(std::vector<Portal_node>& nodes);
