// Skinning for the SKINNED variant of a mesh shader (see render/Shader.h): the bone indices and
// weights of a vertex (locations 11, 12), the frame's bone palette and the instance's first bone
// in it (location 13: one instanced draw covers a part on many characters).
#ifdef VERTEX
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
#endif
#endif
