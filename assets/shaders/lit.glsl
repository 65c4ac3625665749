// Meshes lit by the sun (with its shadow) and the sky's and the ground's ambient light
// (shaders/parts/lighting.glsl); colour times texture, plus the light the surface gives off itself
// (_EmissionColor, none unless set: a hit flash). The placement
// comes per instance, so many copies of one mesh with one material are one draw. Compiled with
// SKINNED, each vertex is placed by up to four bones of the frame's bone palette instead, each
// instance (a character) from its own first bone.
#include "shaders/parts/lighting.glsl"
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef SKINNED
#include "shaders/parts/skinning.glsl"
#else
layout(location = 4) in mat4 aModel;         // locations 4-7
layout(location = 8) in mat3 aNormalMatrix;  // locations 8-10
#endif
uniform mat4 uViewProj;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
#ifdef SKINNED
    vec4 r0, r1, r2;
    skinRows(r0, r1, r2);
    vec4 p = vec4(aPosition, 1.0);
    vNormal = vec3(dot(r0.xyz, aNormal), dot(r1.xyz, aNormal), dot(r2.xyz, aNormal));
    vec3 world = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
#else
    vNormal = aNormalMatrix * aNormal;
    vec3 world = (aModel * vec4(aPosition, 1.0)).xyz;
#endif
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
