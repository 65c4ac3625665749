// Meshes lit by the sun and the sky (shaders/parts/lighting.glsl); colour times texture, plus the
// light the surface gives off itself (_EmissionColor: lanterns, bullets). The placement
// comes per instance, so many copies of one mesh with one material are one draw.
#include "shaders/parts/lighting.glsl"
#include "shaders/parts/instanced.glsl"
#ifdef VERTEX
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vNormal = aNormalMatrix * aNormal;
    vUv = aUv;
    vColor = aColor;
    vec3 world = (aModel * vec4(aPosition, 1.0)).xyz;
    passLighting(world);
    gl_Position = uViewProj * vec4(world, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform bool uTextured;    // false: no picture, the texture read is skipped
uniform vec4 _EmissionColor;
out vec4 fragColor;
void main() {
    vec4 base = _Color * vColor;
#ifndef UNTEXTURED  // compiled with it for materials without a picture
    if (uTextured) base *= texture(_MainTex, vUv);
#endif
    fragColor = toScreen(lightOn(linearOf(base.rgb), vNormal) + emissionOf(_EmissionColor), base.a);
}
#endif
