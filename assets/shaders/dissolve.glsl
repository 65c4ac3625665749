// A dissolve: colour times texture, no light; a fragment shows only where its noise is at or
// above _Cutoff (1 nothing, 0 all), so lowering _Cutoff makes the surface appear.
// casts no shadow
#ifdef VERTEX
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * uModel * vec4(aPosition, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
in vec4 vColor;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _Cutoff;
out vec4 fragColor;
void main() {
    float noise = fract(sin(dot(floor(vUv * 24.0), vec2(12.9898, 78.233))) * 43758.5453);
    if (noise < _Cutoff) discard;
    fragColor = _Color * vColor * texture(_MainTex, vUv);
}
#endif
