// The vertex inputs of a mesh drawn instanced (see render/Shader.h): the mesh's position, normal,
// texture place and colour (locations 0-3), then per instance its placement and the matrix its
// normals turn by; uViewProj takes the world to the screen.
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModel;         // locations 4-7
layout(location = 8) in mat3 aNormalMatrix;  // locations 8-10
uniform mat4 uViewProj;
#endif
