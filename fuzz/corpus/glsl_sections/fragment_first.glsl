[Fragment shader]
uniform vec3 tint;
void main() { gl_FragColor = vec4(tint, 1.0); }
[Vertex shader]
void main() { gl_Position = ftransform(); }
