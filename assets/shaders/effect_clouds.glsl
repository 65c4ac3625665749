// The cloud image effect: the clouds marched into a small picture (_LowResTex, by
// effect_clouds_march.glsl: light in rgb, what shows through in a) laid over the sky of the
// camera's picture. The pass is an overlay: the renderer keeps the picture and blends this
// result over it (picture times a plus rgb), inside the part of the screen where clouds can
// show. The march takes the corner rays (_FrustumCornorsRay), the scene's depth and the cloud
// layer's settings; see that file.
#ifdef VERTEX
uniform mat4 _FrustumCornorsRay;
out vec2 vUv;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    vec4 w = vec4((1.0 - vUv.x) * (1.0 - vUv.y), vUv.x * (1.0 - vUv.y), vUv.x * vUv.y, (1.0 - vUv.x) * vUv.y);
    vRay = (w * _FrustumCornorsRay).xyz;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
in vec3 vRay;
uniform vec3 uEye;
uniform vec4 _ClipPlanes;
uniform vec4 _CloudLayer;
uniform sampler2D _LowResTex;
uniform highp sampler2D _CameraDepthTexture;
out vec4 fragColor;
void main() {
    vec4 clouds = texture(_LowResTex, vUv);
    // The small picture's texels straddle the edges of what was drawn: a drawn pixel nearer than
    // where its ray enters the layer takes no cloud, so no rim of cloud light lies along the
    // horizon or the edges of hills.
    float d = texture(_CameraDepthTexture, vUv).r;  // unfiltered: texel for pixel at the screen's size
    if (d < 0.99999) {
        float n = _ClipPlanes.x, f = _ClipPlanes.y;
        float len = length(vRay);
        float dist = 2.0 * f * n / (f + n - (d * 2.0 - 1.0) * (f - n)) * len;
        float dy = vRay.y / len;
        float enter = uEye.y < _CloudLayer.x ? (dy > 1e-4 ? (_CloudLayer.x - uEye.y) / dy : 1e9)
                    : uEye.y > _CloudLayer.y ? (dy < -1e-4 ? (_CloudLayer.y - uEye.y) / dy : 1e9) : 0.0;
        if (dist < enter) clouds = vec4(0.0, 0.0, 0.0, 1.0);
    }
    fragColor = clouds;
}
#endif
