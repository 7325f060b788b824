#pragma once

class File_input_text;
class Material;
class Primitive;

// A shading program with its named constants.
class Shader {
public:
    virtual ~Shader() = default;

    virtual void load(File_input_text& /*block*/) {}
    virtual void apply_global_constants() {}
    virtual void apply_shader_constants() {}
    virtual void apply_light_constants(Primitive* /*light*/) {}
    virtual void apply_material_constants(Material* /*material*/) {}

    // The graphics program handle; 0 until compiled.
    int program = 0;
};
