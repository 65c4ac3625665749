// A ground mark that warns of a strike: a bright ring with a disc inside it that grows to the
// ring as _Progress runs from 0 to 1, drawn over the ground, see-through outside the mark.
// order: transparent
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 4) in mat4 aModel;  // locations 4-7
uniform mat4 uViewProj;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = uViewProj * aModel * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
uniform vec4 _Color;
uniform float _Progress;
out vec4 fragColor;
void main() {
    float r = length(vUv * 2.0 - 1.0);
    if (r > 1.0) discard;
    float ring = smoothstep(0.78, 0.86, r) * (1.0 - smoothstep(0.94, 1.0, r));
    float disc = (1.0 - smoothstep(_Progress * 0.86 - 0.04, _Progress * 0.86, r)) * (0.35 + 0.4 * _Progress);
    float a = max(ring, disc) * _Color.a;
    fragColor = vec4(_Color.rgb, a);
}
#endif
