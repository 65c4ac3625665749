// Meshes lit by one directional light and an ambient term; colour times texture. The placement
// comes per instance, so many copies of one mesh with one material are one draw. Compiled with
// SKINNED, each vertex is placed by up to four bones of the frame's bone palette instead.
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
#ifdef SKINNED
layout(location = 11) in vec4 aBoneIndex;
layout(location = 12) in vec4 aBoneWeight;
uniform highp sampler2D uBones;  // four texels a matrix (its columns), 1024 texels a row
uniform int uBoneBase;           // this mesh's first bone in the palette
mat4 bone(float index) {
    int k = (uBoneBase + int(index + 0.5)) * 4;
    ivec2 at = ivec2(k % 1024, k / 1024);
    return mat4(texelFetch(uBones, at, 0), texelFetch(uBones, at + ivec2(1, 0), 0),
                texelFetch(uBones, at + ivec2(2, 0), 0), texelFetch(uBones, at + ivec2(3, 0), 0));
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
    mat4 skin = aBoneWeight.x * bone(aBoneIndex.x) + aBoneWeight.y * bone(aBoneIndex.y) +
                aBoneWeight.z * bone(aBoneIndex.z) + aBoneWeight.w * bone(aBoneIndex.w);
    vNormal = mat3(skin) * aNormal;
    gl_Position = uViewProj * skin * vec4(aPosition, 1.0);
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
out vec4 fragColor;
void main() {
    vec4 base = _Color * vColor;
    if (uTextured) base *= texture(_MainTex, vUv);
    float diffuse = max(dot(normalize(vNormal), -uLightDir), 0.0);
    fragColor = vec4(base.rgb * (uAmbient + uLightColor * diffuse), base.a);
}
#endif
