Lighting of one light.

[Vertex shader]
varying vec3 normal;
void main() { gl_Position = ftransform(); normal = gl_Normal; }

[Fragment shader]
varying vec3 normal;
uniform vec4 light_color;
void main() { gl_FragColor = light_color * max(normal.z, 0.0); }
