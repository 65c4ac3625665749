// An image effect: the camera's picture times a colour (_Color), inverted first by _Invert
// (0: as it is, 1: inverted). Its fragment stage alone: the triangle over the picture comes from
// the shared preamble.
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _Invert;
void main() {
    vec4 c = texture(_MainTex, vUv);
    c.rgb = mix(c.rgb, vec3(1.0) - c.rgb, _Invert);
    fragColor = c * _Color;
}
