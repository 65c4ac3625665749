// The sun's shadow map: what casts a shadow, drawn from the light with its depth alone (the
// renderer's shadow pass, whatever the caster's own material). The placement comes per instance;
// compiled with SKINNED, each vertex is placed by its bones as in lit.glsl.
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
#ifdef SKINNED
#include "shaders/parts/skinning.glsl"
#else
layout(location = 4) in mat4 aModel;  // locations 4-7
#endif
uniform mat4 uViewProj;  // the light's
void main() {
#ifdef SKINNED
    vec4 r0, r1, r2;
    skinRows(r0, r1, r2);
    vec4 p = vec4(aPosition, 1.0);
    gl_Position = uViewProj * vec4(dot(r0, p), dot(r1, p), dot(r2, p), 1.0);
#else
    gl_Position = uViewProj * aModel * vec4(aPosition, 1.0);
#endif
}
#endif
#ifdef FRAGMENT
void main() {}
#endif
