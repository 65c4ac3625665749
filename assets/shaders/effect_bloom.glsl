// Bloom, last pass: the blurred bright parts (_BloomTex) added to the picture, times _Intensity.
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _MainTex;
uniform sampler2D _BloomTex;
uniform float _Intensity;
void main() {
    vec4 c = texture(_MainTex, vUv);
    fragColor = vec4(c.rgb + texture(_BloomTex, vUv).rgb * _Intensity, c.a);
}
