// The shared preamble of image-effect shaders (see render/Shader.h), kept apart from the shaders
// as it is no whole shader: the vertex stage every image effect uses, one triangle over the whole
// picture with its corners made from the vertex index, so no vertex data is needed; the fragment
// stage gets `vUv` (0..1 over the picture) and writes `fragColor`.
#ifdef VERTEX
out vec2 vUv;
void main() {
    // Corners (-1, -1), (3, -1), (-1, 3): the picture's square and more.
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
out vec4 fragColor;
#endif
