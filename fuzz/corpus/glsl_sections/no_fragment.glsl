[Vertex shader]
void main() { gl_Position = ftransform(); }
