// A shield bubble: see-through in the middle and bright at its rim (where the surface turns
// away from the eye), so what it guards shows inside. Comes in as a dissolve: a fragment shows
// only where its noise is at or above _Cutoff (1 nothing, 0 all).
// order: transparent
#include "shaders/parts/instanced.glsl"
#ifdef VERTEX
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vNormal = aNormalMatrix * aNormal;
    vWorld = world.xyz;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
#endif
#ifdef FRAGMENT
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 _Color;
uniform vec3 uEye;
uniform float _Cutoff;
out vec4 fragColor;
void main() {
    float noise = fract(sin(dot(floor(vUv * 24.0), vec2(12.9898, 78.233))) * 43758.5453);
    if (noise < _Cutoff) discard;
    float facing = abs(dot(normalize(vNormal), normalize(uEye - vWorld)));
    float rim = pow(1.0 - facing, 2.5);
    // A faint film over the middle, nearly solid and brighter at the rim.
    float alpha = _Color.a * mix(0.12, 0.9, rim);
    fragColor = vec4(_Color.rgb * (0.6 + 0.8 * rim), alpha);
}
#endif
