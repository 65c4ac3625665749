// A volume drawn inside a box mesh: the eye's ray through the box's unit cube (object space
// -0.5..0.5) is sampled "_SamplingQuality" times in the 3D texture "_MainTex"; "_Density" says
// how opaque each texel's alpha-weighted colour is. The colour is tinted by _Color.
// casts no shadow
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform vec3 uEye;
out vec3 vLocal;
out vec3 vEye;
void main() {
    vLocal = aPosition;
    vEye = (inverse(uModel) * vec4(uEye, 1.0)).xyz;  // the eye in the box's own space
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
in vec3 vLocal;
in vec3 vEye;
uniform sampler3D _MainTex;
uniform vec4 _Color;
uniform int _SamplingQuality;
uniform float _Density;
out vec4 fragColor;
void main() {
    // The ray from the eye through this point of the surface.
    vec3 dir = normalize(vLocal - vEye);
    // Where the ray leaves the box.
    vec3 inv = 1.0 / dir;
    vec3 tFar = max((vec3(0.5) - vLocal) * inv, (vec3(-0.5) - vLocal) * inv);
    float tExit = max(min(min(tFar.x, tFar.y), tFar.z), 0.0);
    int steps = clamp(_SamplingQuality, 1, 256);
    float dt = tExit / float(steps);
    vec3 sum = vec3(0.0);
    float trans = 1.0;
    for (int i = 0; i < 256; ++i) {
        if (i >= steps || trans < 0.02) break;
        vec3 p = vLocal + dir * (float(i) + 0.5) * dt + 0.5;
        vec4 s = textureLod(_MainTex, p, 1.0);  // the half-size level: the samples are far apart anyway
        float a = 1.0 - exp(-s.a * (0.2 + dot(s.rgb, vec3(0.33))) * _Density * dt * 8.0);
        sum += trans * a * s.rgb;
        trans *= 1.0 - a;
    }
    // The box's back shows as a dark glass where the volume lets light through.
    fragColor = vec4((sum + trans * vec3(0.08, 0.1, 0.14)) * _Color.rgb, 1.0);
}
#endif
