// Still water that ripples: the surface's normal is bent by four small waves that travel with
// "_Time" (seconds, advanced by a Ripples component), the sky is mirrored in it more the flatter
// it is seen (a fresnel term; the sky's own horizon and zenith colours, tinted by _SkyTint), the
// sun glints off it, and _Color is the colour of the water looked into from above. The placement
// comes per instance.
#include "shaders/parts/instanced.glsl"
#ifdef VERTEX
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 w = aModel * vec4(aPosition, 1.0);
    vWorld = w.xyz;
    vNormal = aNormalMatrix * aNormal;
    gl_Position = uViewProj * w;
}
#endif
#ifdef FRAGMENT
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 _Color;
uniform vec4 _SkyTint;
uniform float _Time;
uniform vec3 uEye;
uniform vec3 uLightDir;  // the direction the light shines in
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
// A wave's slope along x and z at p: direction d, length l (metres), height a, speed s.
vec2 wave(vec2 p, vec2 d, float l, float a, float s) {
    float k = 6.2831853 / l;
    return d * (a * k * cos(dot(d, p) * k + _Time * s * k));
}
void main() {
    vec2 p = vWorld.xz;
    vec2 slope = wave(p, vec2(0.8, 0.6), 3.1, 0.05, 0.6) + wave(p, vec2(-0.5, 0.87), 1.7, 0.03, 0.45) +
                 wave(p, vec2(0.1, -1.0), 0.9, 0.012, 0.35) + wave(p, vec2(-0.95, -0.3), 0.55, 0.008, 0.3);
    // Far off the small waves are finer than a pixel: they flatten out instead of flickering.
    float away = length(uEye - vWorld);
    slope *= 1.0 / (1.0 + away * away * 0.002);
    vec3 n = normalize(normalize(vNormal) + vec3(-slope.x, 0.0, -slope.y));
    vec3 toEye = normalize(uEye - vWorld);
    float facing = clamp(dot(n, toEye), 0.0, 1.0);
    float fresnel = 0.04 + 0.96 * pow(1.0 - facing, 5.0);
    vec3 r = reflect(-toEye, n);
    float up = clamp(r.y, 0.0, 1.0);
    vec3 tint = _SkyTint.a > 0.0 ? _SkyTint.rgb : vec3(1.0);
    vec3 sky = mix(vec3(0.78, 0.86, 0.93), vec3(0.30, 0.52, 0.84), pow(up, 0.6)) * tint;
    vec3 body = _Color.rgb * (uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0) * 0.5);
    float glint = pow(max(dot(r, -uLightDir), 0.0), 120.0) * 1.5;
    vec3 c = mix(body, sky, clamp(fresnel * 0.85 + 0.1, 0.0, 1.0)) + uLightColor * glint;
    fragColor = vec4(c, 1.0);
}
#endif
