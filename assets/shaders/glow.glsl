// Colour times texture, lit, that glows when "_boolTrue" is 1 (the camera is near): the lamps
// of a lantern row light up as the player passes.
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
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 vNormal;
in vec2 vUv;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _boolTrue;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec3 base = _Color.rgb * texture(_MainTex, vUv).rgb;
    vec3 lit = base * (uAmbient + uLightColor * max(dot(normalize(vNormal), -uLightDir), 0.0));
    vec3 glow = vec3(1.0, 0.85, 0.45) * (0.6 + 0.4 * base);
    fragColor = vec4(mix(lit, glow, clamp(_boolTrue, 0.0, 1.0)), 1.0);
}
#endif
