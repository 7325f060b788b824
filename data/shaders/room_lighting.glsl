Per-pixel lighting of one light, drawn additively once per light over the
black depth pass. Texture unit 0 holds the colour map, unit 1 the
tangent-space normal map; normals arrive as the texture coordinates of unit
1, the tangents as those of units 2 and 3.

[Vertex shader]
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
    // Batches hold world coordinates.
    world_position = gl_Vertex.xyz;
    texcoord = gl_MultiTexCoord0.xy;
    normal = gl_MultiTexCoord1.xyz;
    tangent_s = gl_MultiTexCoord2.xyz;
    tangent_t = gl_MultiTexCoord3.xyz;
}

[Fragment shader]
uniform sampler2D color_map;
uniform sampler2D normal_map;
uniform vec3 light_position;
uniform float light_inv_radius;
uniform vec4 light_color;
uniform vec3 camera_position;
uniform float specular;

varying vec3 world_position;
varying vec2 texcoord;
varying vec3 normal;
varying vec3 tangent_s;
varying vec3 tangent_t;

// The tangent frame of the surface from the screen-space change of position
// and texture coordinate. Surfaces without tangents of their own (the
// planes) get theirs this way.
mat3 derived_frame(vec3 n)
{
    vec3 dp1 = dFdx(world_position);
    vec3 dp2 = dFdy(world_position);
    vec2 duv1 = dFdx(texcoord);
    vec2 duv2 = dFdy(texcoord);
    vec3 dp2perp = cross(dp2, n);
    vec3 dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float largest = max(dot(t, t), dot(b, b));
    float scale = largest > 0.0 ? inversesqrt(largest) : 0.0;
    return mat3(t * scale, b * scale, n);
}

void main()
{
    vec3 n = normalize(normal);
    mat3 frame = derived_frame(n);
    // A batch's own tangents are smoother across its triangles; they are
    // taken where they agree with the surface. A batch without tangents
    // leaves whatever the last array drawn left in units 2 and 3, which
    // never agrees for long.
    vec3 s = tangent_s - n * dot(n, tangent_s);
    vec3 t = tangent_t - n * dot(n, tangent_t);
    if (dot(s, s) > 0.25 && dot(t, t) > 0.25) {
        s = normalize(s);
        t = normalize(t);
        if (dot(s, normalize(frame[0] + vec3(1e-6))) > 0.7 && dot(t, normalize(frame[1] + vec3(1e-6))) > 0.7)
            frame = mat3(s, t, n);
    }

    vec3 bump = texture2D(normal_map, texcoord).xyz * 2.0 - 1.0;
    vec3 shading_normal = normalize(frame * bump);

    vec3 to_light = light_position - world_position;
    float light_distance = length(to_light);
    vec3 l = to_light / max(light_distance, 1e-4);
    vec3 v = normalize(camera_position - world_position);

    // Light behind the surface itself does not reach it, whatever the bumps
    // say.
    float facing = step(0.0, dot(n, l));
    float falloff = clamp(1.0 - light_distance * light_inv_radius, 0.0, 1.0);
    falloff *= falloff;

    vec3 albedo = texture2D(color_map, texcoord).rgb;
    float diffuse = max(dot(shading_normal, l), 0.0);
    vec3 h = normalize(l + v);
    float shine = specular * pow(max(dot(shading_normal, h), 0.0), 32.0);

    gl_FragColor = vec4((albedo * diffuse + vec3(shine)) * light_color.rgb * (falloff * facing), 1.0);
}
