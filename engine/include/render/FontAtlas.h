#pragma once
// Glyphs of one font file, baked on demand at the pixel sizes asked for into one RGBA atlas
// (white, with the glyph's coverage as alpha), and text laid out with them.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Math.h"
#include "render/Texture.h"

namespace eng {

struct Glyph {
    Vec2 uvMin{0.0f}, uvMax{0.0f};  // in the atlas
    Vec2 offset{0.0f};              // from the pen position on the baseline to the top-left corner
    Vec2 size{0.0f};                // in pixels
    float advance = 0.0f;
};

/// One glyph placed on the screen by layout().
struct PlacedGlyph {
    Vec2 min, max;      // screen pixels
    Vec2 uvMin, uvMax;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class FontAtlas {
public:
    /// The atlas starts at `startSize` texels a side and doubles when full, up to `atlasSize`
    /// (only then does it start over): a start that shows a few texts holds a small atlas.
    explicit FontAtlas(int atlasSize = 2048, int startSize = 512);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Reads a TrueType or OpenType file (a collection: its first face). False with `error` set.
    /// The file is mapped, not copied: only the parts the glyphs asked for are ever read in.
    bool load(const std::string& path, std::string& error);
    bool loaded() const { return !data_.empty(); }
    const std::string& path() const { return path_; }
    /// The font file's bytes (the GUI pass hands them to Dear ImGui's atlas).
    std::span<const std::uint8_t> data() const { return data_; }

    /// The default search: the setting's path when not empty, then the CJK fonts Debian installs.
    /// Returns the first that exists, or "" with `tried` listing every path looked at.
    static std::string findCjkFont(const std::string& preferred, std::string& tried);

    /// The glyph of a code point at a pixel size, baked now if needed; nullptr when the font has
    /// no such glyph or the atlas is full even after starting over (logged once).
    const Glyph* glyph(char32_t codepoint, int pixelSize);
    bool hasGlyph(char32_t codepoint) const;
    float lineHeight(int pixelSize) const;
    float ascent(int pixelSize) const;
    /// Ascent plus descent of one em (Dear ImGui sizes fonts by that height, the widgets by the em).
    float heightPerEm() const;

    /// A small picture (at most `maxPictureSize` texels a side) copied into the atlas, so that
    /// widgets with pictures and texts share one texture and one draw; its place in the atlas, or
    /// nullptr when it is too big or does not fit (the caller then draws it on its own). A picture
    /// whose pixels change is copied again.
    const Glyph* picture(const TexturePtr& picture);
    static constexpr int maxPictureSize = 256;

    /// Lays out UTF-8 text in a rectangle: lines break at '\n' and, when `wrap`, at the rectangle's
    /// width (between words, or anywhere in a run of CJK).
    std::vector<PlacedGlyph> layout(const std::string& utf8, Vec2 rectMin, Vec2 rectSize, int pixelSize,
                                    HAlign h, VAlign v, bool wrap = true);

    /// The atlas picture; its version changes when glyphs are added.
    const TexturePtr& texture() const { return texture_; }
    /// Bumped when the atlas started over or grew (glyphs of earlier layouts moved).
    std::uint64_t generation() const { return generation_; }
    /// Texels a side now.
    int size() const { return size_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    struct FontFile;
    std::unique_ptr<FontFile> file_;
    std::span<const std::uint8_t> data_;
    std::string path_;
    TexturePtr texture_;
    std::map<std::uint64_t, Glyph> glyphs_;
    struct PictureSlot {
        std::weak_ptr<Texture2D> owner;  // a new picture at a freed one's address is not it
        std::uint64_t version = 0;
        Glyph place;
    };
    std::map<const Texture2D*, PictureSlot> pictures_;
    bool pack(int w, int h, int& x, int& y);
    std::uint64_t generation_ = 0;
    int atlasSize_;  // the largest it grows to
    int startSize_;
    int size_;       // now
    void reset();
    void grow();
};

/// Decodes UTF-8; bad bytes give U+FFFD.
std::u32string decodeUtf8(const std::string& s);

}  // namespace eng
