// Compiled programs by shader and variant.
#include <algorithm>

#include "Storages.h"
#include "core/Log.h"

namespace eng {
namespace {

// Builds GL programs from a shader's stage sources and keeps them by variant and by the shader's
// address. A lookup starts in forMaterial() or skinned(), which pick the variant, goes on to
// get(), which answers from the kept programs or compiles at first need, and ends in compile(),
// which links the two stages. A failure met in get() is logged once and remembered, so later calls
// return null without compiling again. As the keys are plain addresses, a shader has to outlive
// its entries.
GLuint compileStage(GLenum kind, const std::string& text, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the closing NUL and may be 0, hence at least one byte;
        // c_str() below then cuts the text at that NUL.
        std::string msg(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, msg.data());
        log += (kind == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + std::string(msg.c_str());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool hasMainTexture(const Material& m) {
    auto it = m.properties().find("_MainTex");
    return it != m.properties().end() &&
           (std::holds_alternative<TexturePtr>(it->second) || std::holds_alternative<Texture3DPtr>(it->second));
}

const char* variantNote(ShaderVariant v) {
    return v == ShaderVariant::Skinned ? " (skinned)" : v == ShaderVariant::Untextured ? " (untextured)" : "";
}

}  // namespace

Programs::~Programs() {
    for (auto& variant : programs_)
        for (auto& [k, p] : variant) glDeleteProgram(p.id);
}

std::string Programs::compile(const Shader& shader, ShaderVariant variant) {
    std::string log;
    std::string defines = variant == ShaderVariant::Skinned ? "#define SKINNED 1\n" : "";
    if (variant == ShaderVariant::Untextured) defines += "#define UNTEXTURED 1\n";
    GLuint vs = compileStage(GL_VERTEX_SHADER, shader.stageSource(target_, ShaderStage::Vertex, defines), log);
    GLuint fs = compileStage(GL_FRAGMENT_SHADER, shader.stageSource(target_, ShaderStage::Fragment, defines), log);
    // Checked only after both stages were tried, so the log can carry the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return log;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // The stages stay attached, so GL only marks them here and frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string msg(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(p, len, nullptr, msg.data());
        glDeleteProgram(p);
        return "link: " + std::string(msg.c_str());
    }
    // Reached only after a good link: a failed recompile leaves the earlier program in use.
    Program& slot = programs_[int(variant)][&shader];
    if (slot.id) glDeleteProgram(slot.id);
    slot = Program{p, {}};
    return "";
}

Program* Programs::compiled(const Shader& s, ShaderVariant variant) {
    auto& kept = programs_[int(variant)];
    auto it = kept.find(&s);
    return it != kept.end() && it->second.id ? &it->second : nullptr;
}

Program* Programs::get(const Shader& s, ShaderVariant variant) {
    if (Program* p = compiled(s, variant)) return p;
    std::set<const Shader*>& failed = failed_[int(variant)];
    if (failed.count(&s)) return nullptr;
    const std::string e = compile(s, variant);
    if (e.empty()) return compiled(s, variant);
    failed.insert(&s);
    log().error("shader \"" + s.name() + "\"" + variantNote(variant) + " does not compile: " + e);
    return nullptr;
}

Program* Programs::forMaterial(const Shader& s, const Material& m) {
    // When the untextured variant fails to compile, the material still draws with the plain
    // program.
    if (s.hasUntexturedVariant() && !hasMainTexture(m))
        if (Program* p = get(s, ShaderVariant::Untextured)) return p;
    return get(s);
}

Program* Programs::skinned(const Shader& shader, const Shader* fallback) {
    // Without a fallback the shader's own skinned variant is tried, even if it declares none.
    const Shader& s = shader.hasSkinnedVariant() || !fallback ? shader : *fallback;
    return get(s, ShaderVariant::Skinned);
}

}  // namespace eng
