// Colour times texture, lit, that glows when "_boolTrue" is 1 (the camera is near): the lamps
// of a lantern row light up as the player passes.
#include "shaders/parts/lighting.glsl"
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out vec2 vUv;
void main() {
    vNormal = uNormalMatrix * aNormal;
    vUv = aUv;
    vec3 world = (uModel * vec4(aPosition, 1.0)).xyz;
    passLighting(world);
    gl_Position = uViewProj * vec4(world, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 vNormal;
in vec2 vUv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _boolTrue;
out vec4 fragColor;
void main() {
    vec3 base = linearOf(_Color.rgb * texture(_MainTex, vUv).rgb);
    vec3 lit = lightOn(base, vNormal);
    // Lit up: its own light, past white, so the bloom takes it.
    vec3 glow = emissionOf(vec4(vec3(1.0, 0.85, 0.45) * (0.6 + 0.4 * sqrt(base)), 1.0));
    fragColor = toScreen(mix(lit, glow, clamp(_boolTrue, 0.0, 1.0)), 1.0);
}
#endif
