#include "render/Shader.h"

#include <algorithm>
#include <map>

#include "assets/Assets.h"

namespace eng {

std::shared_ptr<Shader> Shader::load(const std::string& assetPath, std::string& error) {
    std::string why;
    auto text = assets::readText(assetPath, why);
    if (!text) {
        error = "shader \"" + assetPath + "\": " + why;
        return nullptr;
    }
    // An image effect's fragment stage alone: the shared preamble in place of its include line,
    // the rest of the file as the fragment stage, its line numbers kept in compiler messages.
    if (const size_t at = text->find(kEffectPreambleLine); at != std::string::npos &&
                                                           text->find("#ifdef VERTEX") == std::string::npos) {
        auto preamble = assets::readText(kEffectPreamble, why);
        if (!preamble) {
            error = "shader \"" + assetPath + "\": its preamble \"" + std::string(kEffectPreamble) + "\": " + why;
            return nullptr;
        }
        const size_t line = size_t(std::count(text->begin(), text->begin() + std::ptrdiff_t(at), '\n')) + 1;
        const size_t end = std::min(text->find('\n', at), text->size());
        *text = text->substr(0, at) + *preamble + "\n#ifdef FRAGMENT\n#line " + std::to_string(line + 1) + "\n" +
                text->substr(std::min(end + 1, text->size())) + "\n#endif\n";
    }
    // Shared parts of a mesh shader, each in place of its include line.
    const std::string partLine = "#include \"shaders/parts/";
    size_t linesIn = 0;  // lines the parts put in so far, which the file's numbers leave out
    for (size_t at = text->find(partLine); at != std::string::npos; at = text->find(partLine, at)) {
        const size_t end = std::min(text->find('\n', at), text->size());
        const size_t close = text->find('"', at + partLine.size());
        if (close == std::string::npos || close > end) {
            error = "shader \"" + assetPath + "\": an include line without its closing quote";
            return nullptr;
        }
        const std::string part = text->substr(at + 10, close - at - 10);
        auto partText = assets::readText(part, why);
        if (!partText) {
            error = "shader \"" + assetPath + "\": its part \"" + part + "\": " + why;
            return nullptr;
        }
        const size_t line = size_t(std::count(text->begin(), text->begin() + std::ptrdiff_t(at), '\n')) + 1 - linesIn;
        // The part's lines are numbered as source 1, the file's again as source 0 after it.
        const std::string inserted = "#line 1 1\n" + *partText + "\n#line " + std::to_string(line + 1) + " 0\n";
        *text = text->substr(0, at) + inserted + text->substr(std::min(end + 1, text->size()));
        linesIn += size_t(std::count(inserted.begin(), inserted.end(), '\n')) - 1;
        at += inserted.size();
    }
    if (text->find("#ifdef VERTEX") == std::string::npos || text->find("#ifdef FRAGMENT") == std::string::npos) {
        error = "shader \"" + assetPath + "\": needs an \"#ifdef VERTEX\" and an \"#ifdef FRAGMENT\" section, or \"" +
                std::string(kEffectPreambleLine) + "\" and a fragment stage";
        return nullptr;
    }
    return std::make_shared<Shader>(assetPath, std::move(*text));
}

std::shared_ptr<Shader> Shader::find(const std::string& assetPath, std::string& error) {
    // Keyed by the asset folder too: tests switch folders.
    static std::map<std::string, std::shared_ptr<Shader>> cache;
    const std::string key = assets::root() + "|" + assetPath;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto s = load(assetPath, error);
    if (s) cache[key] = s;
    return s;
}

std::string Shader::stageSource(GlslTarget target, ShaderStage stage, const std::string& defines) const {
    std::string head = target == GlslTarget::Gl33Core ? "#version 330 core\n"
                                                      : "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler3D;\n";
    head += stage == ShaderStage::Vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
    head += defines;
    // Keep the file's line numbers in compiler messages.
    head += "#line 1\n";
    return head + source_;
}

}  // namespace eng
