// Meshes lit by the sun and the sky (shaders/parts/lighting.glsl); colour times texture, plus the
// light the surface gives off itself (_EmissionColor: lanterns, bullets). The placement
// comes per instance, so many copies of one mesh with one material are one draw.
#include "shaders/parts/lighting.glsl"
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;         // locations 4-7
layout(location = 8) in mat3 aNormalMatrix;  // locations 8-10
uniform mat4 uViewProj;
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
