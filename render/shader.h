#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/vector.h"

class File_input_node;
class File_input_text;
class Material;
class Primitive;

// One named constant (uniform) a shader is fed, as its block declares it.
struct Shader_constant {
    // Kinds, named after their type words. The codes 4 and 5 are unused.
    // NO_KIND: a type word its keyword does not list; such a constant is
    // listed and bound, and no apply operation sets it.
    static constexpr int NO_KIND = -1;
    static constexpr int FLOAT = 0;
    static constexpr int VECTOR2F = 1;
    static constexpr int VECTOR3F = 2;
    static constexpr int VECTOR4F = 3;
    static constexpr int MATERIAL_FLOAT = 6;
    static constexpr int MATERIAL_VECTOR2F = 7;
    static constexpr int MATERIAL_VECTOR3F = 8;
    static constexpr int MATERIAL_VECTOR4F = 9;
    static constexpr int MATERIAL_TEXTURE = 10;
    static constexpr int LIGHT_POS = 11;
    static constexpr int LIGHT_INV_RADIUS = 12;
    static constexpr int LIGHT_RADIUS = 13;
    static constexpr int LIGHT_COLOR = 14;
    static constexpr int CAMERA_POS = 15;
    static constexpr int TIME = 16;

    // Store from the first value on; the values not given keep theirs.
    void set_value(float value);
    void set_value(const Vector2f& value);
    void set_value(const Vector3f& value);
    void set_value(const Vector4f& value);

    // The uniform's name in the program.
    std::string name;
    // -1 until bind_constants stores it, and -1 when the program has no
    // uniform of that name.
    int location = -1;
    // Material constants: the material channel, 0 to 5.
    int index = 0;
    int kind = NO_KIND;
    // Shader constants: the configured value; what a declaration does not
    // give is 0.
    float values[4] = {0, 0, 0, 0};
};

// The declaration keywords of a shader block, each with the type words it
// takes and their kinds.
struct Shader_type_word {
    const char* word;
    int kind;
};

struct Shader_keyword {
    const char* name;
    const Shader_type_word* words;
    int word_count;
};

// Indices into shader_keywords.
constexpr int SHADER_CONSTANT_KEYWORD = 0;
constexpr int MATERIAL_CONSTANT_KEYWORD = 1;
constexpr int LIGHT_CONSTANT_KEYWORD = 2;
constexpr int GLOBAL_CONSTANT_KEYWORD = 3;
constexpr int SHADER_KEYWORD_COUNT = 4;

// "shader_constant", "material_constant", "light_constant",
// "global_constant", in that order.
extern const Shader_keyword shader_keywords[SHADER_KEYWORD_COUNT];

// The index of the keyword `name` in shader_keywords; -1 when it is none.
int find_shader_keyword(const std::string& name);
// The kind of `word` under a keyword; Shader_constant::NO_KIND for a word
// that keyword does not list (words are case-sensitive) and for a keyword
// index outside the table.
int find_constant_kind(int keyword, const std::string& word);

// Reads one declaration node of keyword `keyword`: the type word and the
// name, then for "shader_constant" the numbers of its type (one float for a
// FLOAT or an unknown word, two to four for the vectors), for
// "material_constant" the channel number (0 when absent). Nothing else is
// read. An unknown type word and a channel outside 0..5 write a warning; the
// constant is made all the same.
Shader_constant read_shader_constant(File_input_node& node, int keyword);

// A GPU program with the constants the system feeds it. This class reads
// the declarations and knows how to apply each kind; a renderer's subclass
// (Shader_opengl) adds the program, the uniform lookup and the setters,
// which here do nothing: get_location gives -1.
//
// Registered as "shader"; the OpenGL renderer replaces the creator with
// Shader_opengl's. The records belong to the shader: `constants` owns them,
// the four keyword lists refer to them.
//
// The apply operations act through the setters on the program that is
// current, so the shader must be current (Renderer::set_shader) first.
class Shader {
public:
    // The texture units a shader's "MATERIAL_TEXTURE" constants can bind.
    static constexpr int TEXTURE_UNITS = 8;

    Shader();
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // clear_constants, then every declaration node of the block in order;
    // other nodes are passed over. A "MATERIAL_TEXTURE" declaration past
    // TEXTURE_UNITS writes a warning: its unit binds nothing.
    virtual void load(File_input_text& block);
    // Empties `constants` (freeing the records) and the four keyword lists.
    // `locations` keeps what it holds.
    virtual void clear_constants();
    // Makes the program from the two sources; nothing here.
    virtual void compile(const std::string& vertex_source, const std::string& fragment_source);
    // Makes the shader current on Renderer::instance (when there is one)
    // and stores every constant's location in the record and in
    // `locations`; an error line for each name that has none. The shader
    // stays current.
    virtual void bind_constants();
    // The uniform location of the constant's name; -1 here.
    virtual int get_location(const Shader_constant& constant);
    // Setters of the current program; nothing here. A negative location
    // sets nothing.
    virtual void set_float(int location, float value);
    virtual void set_int(int location, int value);
    virtual void set_vector2(int location, const float* values);
    virtual void set_vector3(int location, const float* values);
    virtual void set_vector4(int location, const float* values);
    // Row after row: the matrix is sent transposed.
    virtual void set_matrix3(int location, const float* values);
    virtual void set_matrix4(int location, const float* values);

    // "CAMERA_POS": the position of the renderer's current camera (the
    // origin without renderer or camera). "TIME": the window layer's clock
    // (0 without one).
    virtual void apply_global_constants();
    // The configured values, as many as the type word names.
    virtual void apply_shader_constants();
    // From the light: "LIGHT_POS" its position, "LIGHT_RADIUS" its
    // intensity, "LIGHT_INV_RADIUS" 1 / intensity (+inf for 0),
    // "LIGHT_COLOR" channel 0 of its material at (0, 0) of the first image,
    // white without a material, with 1 as the fourth component. A null
    // light sets nothing.
    virtual void apply_light_constants(Primitive* light);
    // From the material's channel `index` of each constant; a channel
    // outside 0..5 is skipped. "MATERIAL_FLOAT": the first component of
    // pixel (0, 0) of the first image of a texture channel (bytes x
    // 0.00392; 0 when there is no texture, image or pixel), else the
    // channel's number. "MATERIAL_VECTOR3F"/"MATERIAL_VECTOR4F": the
    // channel's colour at (0, 0) of the first image, the fourth component 1.
    // "MATERIAL_TEXTURE": the k-th such constant of the call uses texture
    // unit k: the channel's texture is bound there (a channel without
    // texture disables the unit; a unit of TEXTURE_UNITS or more is not
    // touched) and the unit number is sent as the sampler, whatever the
    // channel holds. A null material sets nothing.
    virtual void apply_material_constants(Material* material);

    // Every name bind_constants looked up, with the location it got.
    std::map<std::string, int> locations;
    // Every declared constant, in declaration order.
    std::vector<std::unique_ptr<Shader_constant>> constants;
    // The declarations of each keyword, in order.
    std::vector<Shader_constant*> material_constants;
    std::vector<Shader_constant*> global_constants;
    std::vector<Shader_constant*> light_constants;
    std::vector<Shader_constant*> shader_constants;
    // The graphics program handle; 0 until compile makes a program.
    int program = 0;
};
