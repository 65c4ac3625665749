// Bloom, second pass: the bright parts blurred, 5x5 reads in a binomial (1 4 6 4 1) weighting,
// two texels apart (the filtered reads blend the texels between).
#include "shaders/parts/effect_pass.glsl"
uniform sampler2D _BloomBright;
uniform vec4 _BloomBright_TexelSize;
void main() {
    float w[5] = float[5](1.0, 4.0, 6.0, 4.0, 1.0);
    vec3 sum = vec3(0.0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            vec2 at = vUv + vec2(float(x - 2), float(y - 2)) * 2.0 * _BloomBright_TexelSize.xy;
            sum += texture(_BloomBright, at).rgb * (w[x] * w[y]);
        }
    fragColor = vec4(sum / 256.0, 1.0);
}
