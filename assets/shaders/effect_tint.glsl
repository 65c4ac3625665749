// An image effect: the camera's picture times a colour (_Color), inverted first by _Invert
// (0: as it is, 1: inverted). The vertex stage is the one every image effect uses: one triangle
// over the whole picture, its corners made from the vertex index, so no vertex data is needed.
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
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Invert;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, vUv);
    c.rgb = mix(c.rgb, vec3(1.0) - c.rgb, _Invert);
    fragColor = c * _Color;
}
#endif
