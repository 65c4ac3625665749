// Bloom, first pass: the parts of the picture brighter than _Threshold (by their largest
// channel, more of them the brighter they are), into a small picture. Four reads a texel, a screen pixel off its centre each way.
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform float _Threshold;
vec3 bright(vec2 uv) {
    vec3 c = texture(_MainTex, uv).rgb;
    float b = max(max(c.r, c.g), c.b);
    // Nothing at the threshold, all of it at full brightness.
    return c * clamp((b - _Threshold) / max(1.0 - _Threshold, 1e-3), 0.0, 1.0);
}
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = bright(vUv + vec2(-d.x, -d.y)) + bright(vUv + vec2(d.x, -d.y)) + bright(vUv + vec2(-d.x, d.y)) +
               bright(vUv + vec2(d.x, d.y));
    fragColor = vec4(sum * 0.25, 1.0);
}
