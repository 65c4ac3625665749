// Meshes lit by one directional light and an ambient term; colour times texture, plus the
// light the surface gives off itself (_EmissionColor). The placement
// comes per instance, so many copies of one mesh with one material are one draw.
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
    gl_Position = uViewProj * aModel * vec4(aPosition, 1.0);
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
