// The sky around the camera (a dome seen from inside): a gradient from the haze at the horizon
// to the zenith's blue (the scene light's `horizonColor` and `zenithColor`, which the fog of lit
// shaders meets at the horizon), with faint high streaks that drift as "_Offset" grows. It is drawn at
// the far plane (depth 1), so everything else is in front of it and image effects read it as
// empty sky.
// order: background
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec3 vDir;
void main() {
    vDir = aPosition;
    vec4 p = uViewProj * uModel * vec4(aPosition, 1.0);
    gl_Position = p.xyww;
}
#endif
#ifdef FRAGMENT
in vec3 vDir;
uniform vec4 _Color;
uniform float _Offset;
uniform vec3 uSkyHorizon, uSkyZenith;  // linear (gamma 2): the screen's colours are their roots
out vec4 fragColor;
void main() {
    vec3 d = normalize(vDir);
    float up = clamp(d.y, 0.0, 1.0);
    vec3 horizon = sqrt(uSkyHorizon), zenith = sqrt(uSkyZenith);
    vec3 c = mix(horizon, zenith, pow(up, 0.6));
    // Streaks: long bands across the sky, moving with the offset.
    vec2 q = d.xz / max(d.y, 0.08);
    float s = sin(q.x * 2.1 + _Offset * 60.0) * sin(q.y * 0.7 - _Offset * 25.0 + q.x * 0.3);
    c += vec3(0.06) * smoothstep(0.55, 1.0, s) * up;
    // Below the horizon: the haze.
    c = mix(c, horizon * 0.92, clamp(-d.y * 4.0, 0.0, 1.0));
    fragColor = vec4(c * _Color.rgb, 1.0);
}
#endif
