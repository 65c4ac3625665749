// An eye on a sphere that looks at "_EyePosition" (a world position, the camera's): white, with
// an iris of _Color and a dark pupil on the side facing it, lit by the scene's light.
// "_EyeTarget" (the point one unit beyond the eye along the world's forward axis) turns the
// catch-light.
#include "shaders/parts/lighting.glsl"
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec3 vCentre;
void main() {
    vec4 w = uModel * vec4(aPosition, 1.0);
    passLighting(w.xyz);
    vCentre = (uModel * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    gl_Position = uViewProj * w;
}
#endif
#ifdef FRAGMENT
in vec3 vCentre;
uniform vec4 _Color;
uniform vec4 _EyePosition;
uniform vec4 _EyeTarget;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vWorld - vCentre);
    vec3 look = normalize(_EyePosition.xyz - vCentre);
    float k = dot(n, look);
    vec3 c = vec3(0.96, 0.95, 0.92);
    c = mix(c, _Color.rgb, smoothstep(0.86, 0.88, k));
    c = mix(c, vec3(0.05), smoothstep(0.96, 0.965, k));
    vec3 glint = normalize(look + 0.3 * normalize(_EyeTarget.xyz - _EyePosition.xyz));
    c += vec3(0.6) * smoothstep(0.995, 0.998, dot(n, glint));
    fragColor = toScreen(lightOn(linearOf(c), n), 1.0);
}
#endif
