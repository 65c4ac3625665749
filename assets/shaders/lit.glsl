// Meshes lit by one directional light and an ambient term; colour times texture, plus the light
// the surface gives off itself (_EmissionColor, none unless set: a hit flash). The placement
// comes per instance, so many copies of one mesh with one material are one draw. Compiled with
// SKINNED, each vertex is placed by up to four bones of the frame's bone palette instead, each
// instance (a character) from its own first bone.
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef SKINNED
layout(location = 11) in vec4 aBoneIndex;
layout(location = 12) in vec4 aBoneWeight;
layout(location = 13) in float aBoneBase;  // this instance's first bone in the palette
uniform highp sampler2D uBones;  // three texels a matrix (its first three rows), 1024 texels a row
vec4 boneRow(int k) { return texelFetch(uBones, ivec2(k & 1023, k >> 10), 0); }
// The weighted sum of the vertex's bones, as the three rows of an affine matrix.
void skinRows(out vec4 r0, out vec4 r1, out vec4 r2) {
    ivec4 k = (int(aBoneBase + 0.5) + ivec4(aBoneIndex + 0.5)) * 3;
    r0 = aBoneWeight.x * boneRow(k.x) + aBoneWeight.y * boneRow(k.y) + aBoneWeight.z * boneRow(k.z) +
         aBoneWeight.w * boneRow(k.w);
    r1 = aBoneWeight.x * boneRow(k.x + 1) + aBoneWeight.y * boneRow(k.y + 1) + aBoneWeight.z * boneRow(k.z + 1) +
         aBoneWeight.w * boneRow(k.w + 1);
    r2 = aBoneWeight.x * boneRow(k.x + 2) + aBoneWeight.y * boneRow(k.y + 2) + aBoneWeight.z * boneRow(k.z + 2) +
         aBoneWeight.w * boneRow(k.w + 2);
}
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
    gl_Position = uViewProj * vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);
#else
    vNormal = aNormalMatrix * aNormal;
    gl_Position = uViewProj * aModel * vec4(aPosition, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform bool uTextured;    // false: no picture, the texture read is skipped
uniform vec3 uLightDir;    // the direction the light shines in
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 _EmissionColor;
out vec4 fragColor;
void main() {
    vec4 base = _Color * vColor;
#ifndef UNTEXTURED  // compiled with it for materials without a picture
    if (uTextured) base *= texture(_MainTex, vUv);
#endif
    float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
    fragColor = vec4(base.rgb * (uAmbient + uLightColor * diffuse) + _EmissionColor.rgb, base.a);
}
#endif
