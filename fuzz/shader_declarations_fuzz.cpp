// The shader declaration reader over arbitrary configuration text: the
// block is parsed, loaded into a shader twice, bound and applied, and the
// five lists are checked against each other after every load.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_input_text.h"
#include "core/logger.h"
#include "fuzz/quiet_log.h"
#include "render/shader.h"
#include "scene/material.h"

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "shader_declarations_fuzz: %s\n", what);
        std::abort();
    }
}

bool kind_of_keyword(int keyword, int kind)
{
    if (kind == Shader_constant::NO_KIND)
        return true;
    const Shader_keyword& k = shader_keywords[keyword];
    for (int i = 0; i < k.word_count; ++i) {
        if (k.words[i].kind == kind)
            return true;
    }
    return false;
}

// Gives every constant a location and checks that each setter call names
// one of them and reads only the values its size allows.
class Checking_shader : public Shader {
public:
    int get_location(const Shader_constant&) override { return next_location++; }
    void set_float(int location, float value) override { check(location, &value, 1); }
    void set_int(int location, int value) override
    {
        float as_float = float(value);
        check(location, &as_float, 1);
    }
    void set_vector2(int location, const float* values) override { check(location, values, 2); }
    void set_vector3(int location, const float* values) override { check(location, values, 3); }
    void set_vector4(int location, const float* values) override { check(location, values, 4); }

    void check(int location, const float* values, int count)
    {
        require(location >= 0 && location < next_location, "setter with a location never given");
        for (int i = 0; i < count; ++i)
            sink = sink + values[i];
    }

    int next_location = 0;
    volatile float sink = 0;
};

void check_lists(const Shader& shader)
{
    const std::vector<Shader_constant*>* lists[SHADER_KEYWORD_COUNT] = {
        &shader.shader_constants, &shader.material_constants, &shader.light_constants, &shader.global_constants};
    std::size_t listed = 0;
    for (int keyword = 0; keyword < SHADER_KEYWORD_COUNT; ++keyword) {
        listed += lists[keyword]->size();
        for (Shader_constant* constant : *lists[keyword]) {
            require(kind_of_keyword(keyword, constant->kind), "kind outside its keyword");
            bool owned = false;
            for (const auto& record : shader.constants)
                owned = owned || record.get() == constant;
            require(owned, "listed record not owned");
        }
    }
    require(listed == shader.constants.size(), "records not in exactly one list");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    File_input_text block;
    block.parse(in);

    // A large block of constants makes the ownership check quadratic.
    if (block.nodes.size() > 2000)
        return 0;

    Checking_shader shader;
    for (int pass = 0; pass < 2; ++pass) {
        shader.load(block);
        check_lists(shader);
    }
    shader.bind_constants();
    for (const auto& constant : shader.constants)
        require(constant->location >= 0, "bound constant without location");

    Material material;
    shader.apply_global_constants();
    shader.apply_shader_constants();
    shader.apply_light_constants(nullptr);
    shader.apply_material_constants(&material);
    // A material whose channel list lost its entries must not be read.
    material.channels.resize(2);
    shader.apply_material_constants(&material);
    return 0;
}
