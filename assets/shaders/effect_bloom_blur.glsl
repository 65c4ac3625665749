// Bloom, second pass: the bright parts blurred over nine texels each way, a binomial
// (1 4 6 4 1) two texels apart in nine filtered reads: the outer pairs of each row and column
// are one read each, placed between their texels by their weights (4 and 1: 2.4 texels out),
// where the filter blends them. Its spread is the 25 reads' within 3 %.
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _BloomBright;
uniform vec4 _BloomBright_TexelSize;
void main() {
    const float w[3] = float[3](5.0, 6.0, 5.0);
    const float at[3] = float[3](-2.4, 0.0, 2.4);
    vec3 sum = vec3(0.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            sum += texture(_BloomBright, vUv + vec2(at[x], at[y]) * _BloomBright_TexelSize.xy).rgb * (w[x] * w[y]);
    fragColor = vec4(sum / 256.0, 1.0);
}
