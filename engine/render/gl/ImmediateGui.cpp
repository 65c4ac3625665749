// The immediate-mode GUI through Dear ImGui.
#include "ImmediateGui.h"

#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <string>

#include "core/Time.h"
#include "screen/Gui.h"

namespace eng {
namespace {

constexpr float kGuiFontBase = 48.0f;  // ImGui's atlas is baked at this size and scaled per call

// Greedy line breaking at spaces (and at '\n') with the current ImGui font and scale.
std::vector<std::string> wrapAtSpaces(const std::string& text, float width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        std::string line;
        size_t i = 0;
        while (i <= para.size()) {
            size_t sp = para.find(' ', i);
            if (sp == std::string::npos) sp = para.size();
            const std::string word = para.substr(i, sp - i);
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && ImGui::CalcTextSize(candidate.c_str()).x > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = sp + 1;
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

ImmediateGui::ImmediateGui(GlslTarget target, FontAtlas& font) : font_(font) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI's own state is written beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplOpenGL3_Init(target == GlslTarget::Gles30 ? "#version 300 es" : "#version 330 core");
    for (ImWchar c = 0x20; c < 0x7f; ++c) chars_.insert(c);
    rebuildFont();
}

ImmediateGui::~ImmediateGui() {
    if (frameOpen_) ImGui::EndFrame();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
}

void ImmediateGui::rebuildFont() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ranges_.clear();
    for (ImWchar c : chars_) ranges_.insert(ranges_.end(), {c, c});
    ranges_.push_back(0);
    if (font_.loaded()) {
        // The bytes belong to the widget font, which maps the file. Handed over as the atlas's
        // own, they are not copied (ImGui copies data it does not own: the whole CJK font, about
        // 19 MB, read in and written again at every rebuild); marked as not owned right after,
        // so that the atlas never frees them. Its build reads only the glyphs asked for.
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = true;
        cfg.FontNo = 0;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(font_.data().data()), int(font_.data().size()),
                                       kGuiFontBase, &cfg, ranges_.data());
        io.Fonts->ConfigData.back().FontDataOwnedByAtlas = false;
    } else {
        ImFontConfig cfg;
        cfg.SizePixels = kGuiFontBase;
        io.Fonts->AddFontDefault(&cfg);
    }
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    fontDirty_ = false;
}

void ImmediateGui::begin(const std::function<void()>& platformFrame, int width, int height) {
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_NewFrame();
    if (platformFrame) {
        platformFrame();
    } else {
        io.DisplaySize = ImVec2(float(width), float(height));
        io.DeltaTime = std::max(time::unscaledDelta(), 1e-4f);
    }
    ImGui::NewFrame();
    frameOpen_ = true;
    gui::clear();
}

bool ImmediateGui::end(FrameStats& stats, int width, int height) {
    if (!frameOpen_) return false;
    playCalls();
    ImGui::Render();
    frameOpen_ = false;
    ImDrawData* data = ImGui::GetDrawData();
    glViewport(0, 0, width, height);  // (what comes after the frame expects the whole screen)
    // Nothing to draw (the usual frame): the backend would still read and restore some twenty
    // pieces of GL state, each a call a web page pays for.
    if (data->CmdListsCount == 0) return true;
    ImGui_ImplOpenGL3_RenderDrawData(data);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        stats.drawCalls += data->CmdLists[i]->CmdBuffer.Size;
        stats.guiDraws += data->CmdLists[i]->CmdBuffer.Size;
    }
    return true;
}

void ImmediateGui::playCalls() {
    int index = 0;
    for (const gui::Call& c : gui::calls()) {
        for (char32_t ch : decodeUtf8(c.text))
            if (ch >= 0x20 && ch <= 0xFFFF && !chars_.count(ImWchar(ch)) && (!font_.loaded() || font_.hasGlyph(ch))) {
                chars_.insert(ImWchar(ch));
                fontDirty_ = true;  // drawn from the next frame on
            }
        const std::string id = "##gui" + std::to_string(index++);
        ImGui::SetNextWindowPos(ImVec2(c.rect.x, c.rect.y));
        ImGui::SetNextWindowSize(ImVec2(std::max(c.rect.width, 1.0f), std::max(c.rect.height, 1.0f)));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (c.kind == gui::CallKind::Label && !c.style.background) flags |= ImGuiWindowFlags_NoBackground;
        if (c.kind == gui::CallKind::Button) flags |= ImGuiWindowFlags_NoBackground;
        ImGui::Begin(id.c_str(), nullptr, flags);
        // A font size is an em size, as for the widgets' texts.
        ImGui::SetWindowFontScale(float(std::max(c.style.fontSize, 1)) * font_.heightPerEm() / kGuiFontBase);
        const Vec4 col = c.style.color;
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(col.r, col.g, col.b, col.a));
        if (c.kind == gui::CallKind::Label) {
            // Lines break at spaces only: a number or a word longer than the rectangle stays
            // whole and runs past its right edge rather than being split.
            for (const std::string& line : wrapAtSpaces(c.text, c.rect.width)) ImGui::TextUnformatted(line.c_str());
        } else {
            ImGui::Button(c.text.empty() ? "##button" : c.text.c_str(), ImVec2(c.rect.width, c.rect.height));
        }
        ImGui::PopStyleColor();
        ImGui::End();
        ImGui::PopStyleVar(3);
    }
}

}  // namespace eng
