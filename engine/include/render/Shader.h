#pragma once
// Shaders as assets: one GLSL source holds both stages and compiles for desktop GL 3.3 core
// and for GLES 3.0. The file is written in the common subset; the loader puts the version line,
// the precision lines and the stage's define in front:
//
//   #ifdef VERTEX
//   layout(location = 0) in vec3 aPosition;  ...  void main() { ... }
//   #endif
//   #ifdef FRAGMENT
//   ...
//   #endif
//
// An image effect's shader is its fragment stage alone, after the shared preamble's line (the
// triangle over the picture from the vertex index, `in vec2 vUv`, `out vec4 fragColor`):
//
//   #include "shaders/parts/effect_pass.glsl"
//   uniform sampler2D _MainTex;
//   void main() { fragColor = texture(_MainTex, vUv); }
//
// A shader that also draws skinned meshes has an "#ifdef SKINNED" part in its vertex stage that
// reads the bone indices (location 11) and weights (location 12) and the frame's bone palette
// (`uBones`, three texels a matrix: its first three rows, 1024 texels a row), from the
// instance's first bone (`aBoneBase`, location 13: one instanced draw covers a part on many
// characters); see lit.glsl.
//
// A shader whose source has the line "// order: background" draws what lies behind everything
// (a sky at the far plane): its items are drawn after the other opaque ones, so that the depth
// test spares the shading of every pixel that something nearer covers. One with the line
// "// order: transparent" draws see-through surfaces (a shield bubble): its items come after all
// opaque and background ones, far before near, blended by their alpha over what is drawn, and
// test depth without writing it.
//
// Meshes cast shadows with their shaders' items, except for a shader with the line "// casts no
// shadow" (light itself: lightning, unlit markers) and background and see-through ones.
//
// A mesh shader may take in shared parts with a line of its own, `#include "shaders/parts/
// lighting.glsl"` (the sun, the sky's ambient, shadows, fog and the tone curve every lit shader
// shares): the loader puts the part's text in its place and keeps the file's line numbers after it.
#include <memory>
#include <string>

namespace eng {

enum class GlslTarget { Gl33Core, Gles30 };

/// The shared preamble of image-effect shaders, and the line that takes it in.
inline constexpr const char* kEffectPreamble = "shaders/parts/effect_pass.glsl";
inline constexpr const char* kEffectPreambleLine = "#include \"shaders/parts/effect_pass.glsl\"";
enum class ShaderStage { Vertex, Fragment };

class Shader {
public:
    /// Reads "shaders/<name>.glsl"-style paths from the asset folder; nullptr with `error` set.
    static std::shared_ptr<Shader> load(const std::string& assetPath, std::string& error);
    /// Shaders by asset path, read once.
    static std::shared_ptr<Shader> find(const std::string& assetPath, std::string& error);
    Shader(std::string name, std::string source)
        : name_(std::move(name)), source_(std::move(source)),
          background_(source_.find("// order: background") != std::string::npos),
          transparent_(source_.find("// order: transparent") != std::string::npos),
          skinnedVariant_(source_.find("SKINNED") != std::string::npos),
          untexturedVariant_(source_.find("UNTEXTURED") != std::string::npos),
          castsShadow_(!background_ && !transparent_ && source_.find("// casts no shadow") == std::string::npos) {}

    const std::string& name() const { return name_; }
    const std::string& source() const { return source_; }
    /// The full text of one stage for one target; `defines` ("#define SKINNED 1\n") go after
    /// the stage's define.
    std::string stageSource(GlslTarget target, ShaderStage stage, const std::string& defines = "") const;
    /// Whether the source has a skinned variant (an "#ifdef SKINNED" section in its vertex
    /// stage: bones from the frame's palette in place of the per-instance placement).
    bool hasSkinnedVariant() const { return skinnedVariant_; }
    /// Whether the source has a variant for materials without a main texture (an "#ifndef
    /// UNTEXTURED" around its texture read): the renderer draws those with it, so a software
    /// renderer, which runs a masked-off read all the same, does not read the white stand-in.
    bool hasUntexturedVariant() const { return untexturedVariant_; }
    /// Whether its items are drawn after the other opaque items (see above).
    bool background() const { return background_; }
    /// Whether its items are see-through, drawn last and blended (see above).
    bool transparent() const { return transparent_; }
    /// Whether its items go into the shadow map (see above).
    bool castsShadow() const { return castsShadow_; }

private:
    std::string name_;
    std::string source_;
    bool background_ = false;
    bool transparent_ = false;
    bool skinnedVariant_ = false, untexturedVariant_ = false;  // looked up once: asked for each draw
    bool castsShadow_ = true;
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace eng
