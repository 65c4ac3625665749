// The cloud image effect: the clouds marched into a small picture (_LowResTex, by
// effect_clouds_march.glsl: light in rgb, what shows through in a) laid over the camera's
// picture (_MainTex). The march takes the corner rays (_FrustumCornorsRay), the scene's depth and
// the cloud layer's settings; see that file.
#ifdef VERTEX
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 vUv;
uniform sampler2D _MainTex;
uniform sampler2D _LowResTex;
out vec4 fragColor;
void main() {
    vec4 scene = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0);  // the picture is the screen's size
    vec4 clouds = texture(_LowResTex, vUv);
    fragColor = vec4(scene.rgb * clouds.a + clouds.rgb, scene.a);
}
#endif
