// Bloom, first pass: the parts of the picture brighter than _Threshold (by their largest
// channel, more of them the brighter they are) and, when _Colourful is above 0, coloured enough
// (nothing below half of it, all from it on), into a small picture. Four reads a texel, a screen
// pixel off its centre each way.
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform float _Threshold;
uniform float _Colourful;
vec3 bright(vec2 uv) {
    vec3 c = texture(_MainTex, uv).rgb;
    float b = max(max(c.r, c.g), c.b);
    // Nothing at the threshold, all of it at full brightness.
    float k = clamp((b - _Threshold) / max(1.0 - _Threshold, 1e-3), 0.0, 1.0);
    if (_Colourful > 0.0) k *= smoothstep(0.5 * _Colourful, _Colourful, b - min(min(c.r, c.g), c.b));
    return c * k;
}
void main() {
    vec2 d = _MainTex_TexelSize.xy;
    vec3 sum = bright(vUv + vec2(-d.x, -d.y)) + bright(vUv + vec2(d.x, -d.y)) + bright(vUv + vec2(-d.x, d.y)) +
               bright(vUv + vec2(d.x, d.y));
    fragColor = vec4(sum * 0.25, 1.0);
}
