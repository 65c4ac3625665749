// The cloud image effect's march, drawn into a small picture: a layer of clouds between two world
// heights, marched along each pixel's ray. It writes the clouds' light (rgb) and how much of the
// picture shows through (a); effect_clouds.glsl lays that over the camera's picture. The ray comes from the corner rays
// (_FrustumCornorsRay, rows lower left, lower right, upper right, upper left, each one unit
// along the view per unit of eye depth); the scene's depth stops the march at what was drawn,
// so the clouds pass behind hills and in front of nothing nearer than they are.
//   _NoiseTex        a tiling noise volume: red the heaps, green the finer edges
//   _CloudLayer      x bottom, y top (world heights)
//   _Coverage        0 clear .. 1 overcast;  _Density  how opaque;  _SamplingQuality  samples
//   _Drift           the wind's offset so far;  _SunDir  towards the sun;  _ClipPlanes  near, far
#ifdef VERTEX
uniform mat4 _FrustumCornorsRay;
out vec2 vUv;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    // The corners weighted by the vertex's place. The rays change linearly across the picture,
    // so weights past 0..1 at the triangle's far corners still give the right ray.
    vec4 w = vec4((1.0 - vUv.x) * (1.0 - vUv.y), vUv.x * (1.0 - vUv.y), vUv.x * vUv.y, (1.0 - vUv.x) * vUv.y);
    vRay = (w * _FrustumCornorsRay).xyz;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
in vec3 vRay;
uniform highp sampler2D _CameraDepthTexture;
uniform sampler3D _NoiseTex;
uniform vec3 uEye;
uniform vec4 _ClipPlanes;
uniform vec4 _CloudLayer;
uniform vec4 _Drift;
uniform vec4 _SunDir;
uniform int _SamplingQuality;
uniform float _Density;
uniform float _Coverage;
out vec4 fragColor;

const float kReach = 3000.0;      // no clouds beyond this distance
const float kNoiseScale = 1.0 / 320.0;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);  // no cloud: the picture shows through
    float y0 = _CloudLayer.x, y1 = _CloudLayer.y;
    float len = length(vRay);
    vec3 dir = vRay / len;
    // Where the ray is inside the layer.
    float t0, t1;
    if (abs(dir.y) < 1e-4) {
        if (uEye.y < y0 || uEye.y > y1) return;
        t0 = 0.0;
        t1 = kReach;
    } else {
        float a = (y0 - uEye.y) / dir.y, b = (y1 - uEye.y) / dir.y;
        t0 = max(min(a, b), 0.0);
        t1 = max(a, b);
    }
    // Up to what the camera drew (1 in the depth: nothing there).
    float d = texture(_CameraDepthTexture, vUv).r;
    if (d < 0.99999) {
        float n = _ClipPlanes.x, f = _ClipPlanes.y;
        float eyeDepth = 2.0 * f * n / (f + n - (d * 2.0 - 1.0) * (f - n));
        t1 = min(t1, eyeDepth * len);
    }
    t1 = min(t1, kReach);
    if (t1 <= t0) return;
    int steps = clamp(_SamplingQuality, 1, 64);
    float dt = (t1 - t0) / float(steps);
    float t = t0 + dt * hash(gl_FragCoord.xy);  // a jittered start hides the steps' bands
    float thickness = max(y1 - y0, 1.0);
    float threshold = 1.0 - _Coverage;
    float sun = max(dot(dir, _SunDir.xyz), 0.0);
    float trans = 1.0;
    vec3 light = vec3(0.0);
    for (int i = 0; i < 64; ++i) {
        if (i >= steps || trans < 0.03) break;
        vec3 p = uEye + dir * t;
        float h = clamp((p.y - y0) / thickness, 0.0, 1.0);
        vec4 nz = textureLod(_NoiseTex, (p + _Drift.xyz) * kNoiseScale, 0.0);
        // Heaps rounded at the top and flat below; the finer octave frays the edges.
        float shape = nz.r * (1.0 - h * h) * smoothstep(0.0, 0.12, h) - nz.g * 0.18;
        float dens = clamp((shape - threshold) * 5.0, 0.0, 1.0);
        if (dens > 0.0) {
            float a = 1.0 - exp(-dens * _Density * dt * 0.05);
            vec3 c = mix(vec3(0.68, 0.72, 0.8), vec3(1.0, 1.0, 0.98), h * 0.75 + 0.25 * (1.0 - dens));
            light += trans * a * c;
            trans *= 1.0 - a;
        }
        t += dt;
    }
    // Far clouds fade into the haze; the sun's side is brighter.
    float fade = exp(-t0 / 1100.0);
    light *= 1.0 + 0.25 * sun * sun;
    fragColor = vec4(light * fade, mix(1.0, trans, fade));
}
#endif
