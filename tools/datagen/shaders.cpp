/*
 * Assembles the shader files of three lighting programs and hands out the matching lists of
 * constants. Both come from the one table in programs(): demo_shader_programs returns its
 * declarations, and demo_shaders passes each entry through glsl_file, which turns the same
 * declarations into uniform lines and joins them with the shared pieces of GLSL and the program's
 * own fragment body. A uniform's name in the table must therefore be the one its body uses.
 */
#include "tools/datagen/shaders.h"

#include <cstring>

namespace datagen {

namespace {

// What every program's vertex stage hands on. Batches hold world
// coordinates; normals and tangents arrive as the texture coordinates of
// units 1, 2 and 3.
const char* const vertex_source = R"(
varying vec3 world_position;
varying vec2 texcoord;
varying vec3 normal;
varying vec3 tangent_s;
varying vec3 tangent_t;

void main()
{
    // ftransform gives exactly the depth of the position-only pass, which
    // the less-or-equal depth test of the light passes relies on.
    gl_Position = ftransform();
    world_position = gl_Vertex.xyz;
    texcoord = gl_MultiTexCoord0.xy;
    normal = gl_MultiTexCoord1.xyz;
    tangent_s = gl_MultiTexCoord2.xyz;
    tangent_t = gl_MultiTexCoord3.xyz;
}
)";

// The fragment stage's copy of the varyings. Names and types must agree with those in
// vertex_source, or the two stages do not link. It also has to come before bumped_normal, which
// reads texcoord and the tangents.
const char* const varyings = R"(
varying vec3 world_position;
varying vec2 texcoord;
varying vec3 normal;
varying vec3 tangent_s;
varying vec3 tangent_t;
)";

// The normal of the normal map in world space, from the surface's tangent
// frame.
const char* const bumped_normal = R"(
vec3 bumped_normal(vec3 n, sampler2D map)
{
    vec3 bump = texture2D(map, texcoord).xyz * 2.0 - 1.0;
    return normalize(bump.x * normalize(tangent_s) + bump.y * normalize(tangent_t) + bump.z * n);
}
)";

// The falloff is quadratic: at half the light's radius reach is 0.5 and 0.75 of the light is left,
// at the radius none. The lower bound of 1e-4 avoids a division by zero where the light touches
// the surface. The factor facing multiplies the highlight as well as the diffuse part, since a
// bumped normal could otherwise shine on a side turned away from the light.
const char* const bump_fragment = R"(
void main()
{
    vec3 n = normalize(normal);
    vec3 shading_normal = bumped_normal(n, local_map);
    vec3 to_light = light_position - world_position;
    float light_distance = length(to_light);
    vec3 l = to_light / max(light_distance, 1e-4);
    vec3 v = normalize(camera_position - world_position);

    // Full light near the lamp, fading to none at its radius.
    float reach = light_distance * light_inv_radius;
    float falloff = clamp(1.0 - reach * reach, 0.0, 1.0);
    // Light behind the surface itself does not reach it, whatever the
    // bumps say.
    float facing = step(0.0, dot(n, l));

    vec3 albedo = texture2D(diffuse_map, texcoord).rgb;
    float diffuse = max(dot(shading_normal, l), 0.0);
    vec3 h = normalize(l + v);
    vec3 shine = texture2D(specular_map, texcoord).rgb * pow(max(dot(shading_normal, h), 0.0), shininess);
    gl_FragColor = vec4((albedo * diffuse + shine) * light_color.rgb * (falloff * facing), 1.0);
}
)";

// Rounding up means that any light at all gives at least one full band. With bands at 4, a product
// of 0.3 becomes ceil(1.2) / 4 = 0.5 and 0.01 becomes 0.25, while 0 stays 0. The falloff is linear
// here and takes the radius itself, not its inverse as the bump program does.
const char* const flat_fragment = R"(
void main()
{
    vec3 n = normalize(normal);
    vec3 to_light = light_position - world_position;
    float light_distance = length(to_light);
    float lambert = max(dot(n, to_light / max(light_distance, 1e-4)), 0.0);
    float falloff = clamp(1.0 - light_distance / max(light_radius, 1e-4), 0.0, 1.0);
    // A few flat steps of light instead of a smooth ramp.
    float level = ceil(lambert * falloff * bands) / bands;
    gl_FragColor = vec4(texture2D(diffuse_map, texcoord).rgb * light_color.rgb * level, 1.0);
}
)";

// Each component of cell is the distance to the nearest multiple of grid_spacing: at 2.1 with
// spacing 1, fract(2.6) - 0.5 gives 0.1. Adding 1000 to an axis whose normal component is 0.9 or
// more keeps it from being the minimum; otherwise a floor lying on a grid plane would be all line.
// Twenty units from the camera width is 0.04, so a line is solid up to there and gone at 0.08. The
// pulse runs between 0.2 and 1.
const char* const normals_fragment = R"(
void main()
{
    vec3 n = normalize(normal);
    vec3 shading_normal = bumped_normal(n, local_map);
    float reach = clamp(1.0 - distance(light_position, world_position) / max(light_radius, 1e-4), 0.0, 1.0);

    // Lines of a world grid on the surface: the axis along the normal is
    // left out, and lines far from the camera grow wider.
    vec3 cell = abs(fract(world_position / grid_spacing + 0.5) - 0.5) * grid_spacing;
    cell += step(0.9, abs(n)) * 1e3;
    float nearest = min(min(cell.x, cell.y), cell.z);
    float width = 0.02 * (1.0 + 0.05 * distance(camera_position, world_position));
    float line = 1.0 - smoothstep(width, 2.0 * width, nearest);
    float pulse = 0.6 + 0.4 * sin(time * 3.0);

    vec3 colour = (shading_normal * 0.5 + 0.5) * reach;
    gl_FragColor = vec4(mix(colour, grid_color * light_color.rgb * reach, line * pulse), 1.0);
}
)";

struct Program_text {
    // The only part that callers of demo_shader_programs receive; the other fields just shape the
    // file.
    Shader_program program;
    const char* description;
    // Must be true when the fragment body calls bumped_normal, as glsl_file adds that function
    // only then.
    bool bumps;
    const char* fragment;
    bool fragment_first;  // the two sections may come in either order
};

std::vector<Program_text> programs()
{
    // The second word of a declaration selects the GLSL type and the third is the uniform's name.
    // A body can use only the uniforms listed for it here, because glsl_file writes no others. The
    // normal map keeps the number 1 in the normals program too, although it is the only texture
    // there. The order of the entries is the order of both returned lists.
    return {
        {{"bump",
          "shaders/portal_bump.glsl",
          {{"material_constant", "MATERIAL_TEXTURE", "diffuse_map", "0"},
           {"material_constant", "MATERIAL_TEXTURE", "local_map", "1"},
           {"material_constant", "MATERIAL_TEXTURE", "specular_map", "2"},
           {"light_constant", "LIGHT_POS", "light_position", ""},
           {"light_constant", "LIGHT_COLOR", "light_color", ""},
           {"light_constant", "LIGHT_INV_RADIUS", "light_inv_radius", ""},
           {"global_constant", "CAMERA_POS", "camera_position", ""},
           {"shader_constant", "FLOAT", "shininess", "24"}}},
         "Per-pixel lighting of one light, drawn additively once per light over\n"
         "the black depth pass: the colour map lit through the tangent-space\n"
         "normal map, with highlights as bright as the specular map allows.\n",
         true,
         bump_fragment,
         false},
        {{"flat",
          "shaders/portal_flat.glsl",
          {{"material_constant", "MATERIAL_TEXTURE", "diffuse_map", "0"},
           {"light_constant", "LIGHT_POS", "light_position", ""},
           {"light_constant", "LIGHT_COLOR", "light_color", ""},
           {"light_constant", "LIGHT_RADIUS", "light_radius", ""},
           {"shader_constant", "FLOAT", "bands", "4"}}},
         "Flat diffuse lighting of one light: the colour map lit by the surface's\n"
         "own normal, no bumps and no highlights, in a few hard bands.\n",
         false,
         flat_fragment,
         false},
        {{"normals",
          "shaders/portal_normals.glsl",
          {{"material_constant", "MATERIAL_TEXTURE", "local_map", "1"},
           {"light_constant", "LIGHT_POS", "light_position", ""},
           {"light_constant", "LIGHT_COLOR", "light_color", ""},
           {"light_constant", "LIGHT_RADIUS", "light_radius", ""},
           {"global_constant", "CAMERA_POS", "camera_position", ""},
           {"global_constant", "TIME", "time", ""},
           {"shader_constant", "VECTOR3F", "grid_color", "1 1 1"},
           {"shader_constant", "FLOAT", "grid_spacing", "1"}}},
         "Debug colouring: the bumped normal as a colour (x red, y green, z blue),\n"
         "as far as each light reaches, under a world grid that pulses in the\n"
         "light's colour. The fragment section comes first in this file.\n",
         true,
         normals_fragment,
         true},
    };
}

const char* glsl_type(const char* type_word)
{
    struct Pair {
        const char* word;
        const char* type;
    };
    // Light colours are vec4, which is why the fragment bodies take .rgb from them.
    static const Pair pairs[] = {
        {"FLOAT", "float"},          {"VECTOR2F", "vec2"},          {"VECTOR3F", "vec3"},
        {"VECTOR4F", "vec4"},        {"MATERIAL_FLOAT", "float"},   {"MATERIAL_VECTOR3F", "vec3"},
        {"MATERIAL_VECTOR4F", "vec4"}, {"MATERIAL_TEXTURE", "sampler2D"}, {"LIGHT_POS", "vec3"},
        {"LIGHT_INV_RADIUS", "float"}, {"LIGHT_RADIUS", "float"},   {"LIGHT_COLOR", "vec4"},
        {"CAMERA_POS", "vec3"},      {"TIME", "float"},
    };
    for (const Pair& p : pairs)
        if (std::strcmp(p.word, type_word) == 0)
            return p.type;
    // A word without a pair is declared as a float, so a new vector or texture type needs its own
    // entry above; otherwise its uniform gets the wrong type without any message from here.
    return "float";
}

std::string glsl_file(const Program_text& text)
{
    // GLSL wants names declared before their use, which fixes the order: uniforms, varyings, the
    // bump function if needed, then the body. The first declaration of the bump program, for
    // example, becomes "uniform sampler2D diffuse_map;".
    std::string fragment = "[Fragment shader]\n";
    for (const Shader_declaration& d : text.program.declarations)
        fragment += std::string("uniform ") + glsl_type(d.type) + ' ' + d.name + ";\n";
    fragment += varyings;
    if (text.bumps)
        fragment += bumped_normal;
    fragment += text.fragment;
    // No line break is added after the marker because vertex_source begins with one.
    const std::string vertex = std::string("[Vertex shader]") + vertex_source;
    // The description stands as plain text ahead of the first section marker.
    std::string out = text.description;
    out += '\n';
    out += text.fragment_first ? fragment + '\n' + vertex : vertex + '\n' + fragment;
    return out;
}

}  // namespace

std::vector<Shader_program> demo_shader_programs()
{
    std::vector<Shader_program> list;
    for (const Program_text& text : programs())
        list.push_back(text.program);
    return list;
}

std::vector<Data_file> demo_shaders()
{
    std::vector<Data_file> files;
    // The table is built anew on each call, but always with the same entries in the same order, so
    // file i belongs to program i of demo_shader_programs.
    for (const Program_text& text : programs())
        files.push_back({text.program.path, glsl_file(text)});
    return files;
}

}  // namespace datagen
