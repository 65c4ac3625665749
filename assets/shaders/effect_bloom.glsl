// Bloom, last pass: the blurred bright parts (_BloomTex) added to the picture, times _Intensity.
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
uniform sampler2D _BloomTex;
uniform float _Intensity;
out vec4 fragColor;
void main() {
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(c.rgb + texture(_BloomTex, vUv).rgb * _Intensity, c.a);
}
#endif
