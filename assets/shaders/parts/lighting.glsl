// The light every lit mesh shader shares (see render/Shader.h), taken in with
// `#include "shaders/parts/lighting.glsl"` before the shader's own stages. All of it is linear:
// colours as written (sRGB) are decoded first, the light is added up, the tone curve brings what
// is brighter than white under it, the fog fades what is far towards the horizon's colour, and
// the result is encoded for the screen. Gamma 2 stands in for sRGB's curve (within 0.04 of it,
// and a product and a square root where the curve would cost powers on a software renderer).
//
//   vertex stage:    passLighting(worldPosition);
//   fragment stage:  vec3 lin = linearOf(colour);
//                    fragColor = toScreen(lightOn(lin, normal) + emissionOf(_EmissionColor), alpha);
//
// The renderer sets the uniforms from the scene's light (render/RenderList.h, SceneLight and
// ShadowView); a frame without shadows has uShadow.x = 0.
#ifdef VERTEX
uniform mat4 uShadowLookup;  // world to the shadow map: x, y and depth in 0..1
out vec3 vWorld;
out vec3 vShadow;
void passLighting(vec3 world) {
    vWorld = world;
    vShadow = (uShadowLookup * vec4(world, 1.0)).xyz;  // the map is orthographic: it interpolates
}
#endif
#ifdef FRAGMENT
in vec3 vWorld;
in vec3 vShadow;
uniform vec3 uLightDir;       // the direction the light shines in
uniform vec3 uLightColor;     // the sun's light
uniform vec3 uAmbient;        // the sky's light on a face turned up
uniform vec3 uGroundAmbient;  // the ground's on a face turned down
uniform vec3 uSkyHorizon;     // the fog's colour
uniform vec4 uFog;            // start, 1 / (end - start), most, exposure
uniform vec3 uEye;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uShadow;         // strength (0: none), a texel of the map, depth bias, 1 / distance

vec3 linearOf(vec3 c) { return c * c; }

// The light emitted, brighter than any surface the sun lights, so that it alone reaches the
// bloom's threshold after the tone curve.
vec3 emissionOf(vec4 e) { return 2.5 * e.rgb * e.rgb; }

// How much of the sun reaches this point, `far` from the eye: 1 in the light, 1 - strength in
// shadow; one filtered comparing read (it compares the four nearest texels and blends them: a
// soft edge a texel wide, where more reads would cost a software renderer a tenth of the frame),
// fading out over the last fifth of the map's distance.
float sunLight(float far) {
    if (uShadow.x <= 0.0) return 1.0;
    float fade = clamp(5.0 - 5.0 * far * uShadow.w, 0.0, 1.0);
    float lit = texture(uShadowMap, vec3(vShadow.xy, vShadow.z - uShadow.z));
    return 1.0 - uShadow.x * fade * (1.0 - lit);
}

float eyeDistance() { return length(vWorld - uEye); }

// A surface of linear colour `base` with normal `n` (any length) lit by the sky, the ground and
// the sun.
vec3 lightOn(vec3 base, vec3 n) {
    n = normalize(n);
    vec3 ambient = mix(uGroundAmbient, uAmbient, 0.5 + 0.5 * n.y);
    float sun = max(dot(n, -uLightDir), 0.0);
    if (sun > 0.0) sun *= sunLight(eyeDistance());
    return base * (ambient + uLightColor * sun);
}

// Linear light to what the screen shows: the tone curve (white in full sun, about 1.1, comes to
// 0.75 and stays under the bloom; emission at 2.5 or more comes to white), then the fog, then gamma.
vec4 toScreen(vec3 light, float alpha) {
    vec3 x = uFog.w * light;
    vec3 c = min(1.65 * x / (x + 1.32), 1.0);
    float fog = clamp((eyeDistance() - uFog.x) * uFog.y, 0.0, uFog.z);
    return vec4(sqrt(mix(c, uSkyHorizon, fog)), alpha);
}
#endif
