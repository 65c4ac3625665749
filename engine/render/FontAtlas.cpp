/*
 * Draws a font's glyphs on demand with stb_truetype and packs them, together with small pictures,
 * into one RGBA texture that text and plain quads can share. layout() asks glyph() for each
 * character, glyph() and picture() ask pack() for room, and pack() doubles the texture or, at its
 * largest, starts it over. Both change where things lie, so grow() and reset() raise generation_:
 * texture coordinates copied out under an older generation no longer fit. Glyphs need a successful
 * load() first; pictures do not.
 */
#include "render/FontAtlas.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"

namespace eng {

// packer keeps a pointer into nodes, so nodes may be resized only together with a new
// stbrp_init_target(). font likewise points into the font file's bytes, which file_ keeps alive.
struct FontAtlas::Impl {
    stbtt_fontinfo font{};
    stbrp_context packer{};
    std::vector<stbrp_node> nodes;
    // Stays set through reset(), so a busy atlas logs its warning once and not at every restart.
    bool reportedFull = false;
};

// atlasSize is the largest side the texture may reach and must be at least 16, because std::clamp
// needs its lower bound not to exceed the upper.
FontAtlas::FontAtlas(int atlasSize, int startSize)
    : impl_(std::make_unique<Impl>()),
      atlasSize_(atlasSize),
      startSize_(std::clamp(startSize, 16, atlasSize)),
      size_(startSize_) {
    texture_ = std::make_shared<Texture2D>();  // its pixels are laid by reset(), once
    texture_->name = "font atlas";
    texture_->mipmaps = false;
    texture_->wrap = TextureWrap::Clamp;
    reset();
}

// A font file's bytes: mapped read-only where the system can, read whole otherwise.
struct FontAtlas::FontFile {
    void* map = nullptr;
    size_t mapped = 0;
    std::vector<std::uint8_t> copy;
    // Views either the mapping or copy, whichever was filled, and is valid only as long as this
    // object.
    std::span<const std::uint8_t> bytes;
    FontFile() = default;
    // A copy would unmap the same memory twice.
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile() {
        if (map) munmap(map, mapped);
    }
    static std::unique_ptr<FontFile> open(const std::string& path) {
        auto f = std::make_unique<FontFile>();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        // mmap refuses a length of zero, so an empty file goes to the stream below, yields no
        // bytes, and is turned down by load().
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            // The mapping stays valid after the descriptor is closed, so only the destructor has
            // to release it.
            void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                f->map = m;
                f->mapped = size_t(st.st_size);
                f->bytes = {static_cast<const std::uint8_t*>(m), f->mapped};
            }
        }
        ::close(fd);
        if (!f->map) {
            std::ifstream in(path, std::ios::binary);
            if (!in) return nullptr;
            f->copy.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            f->bytes = f->copy;
        }
        return f;
    }
};

FontAtlas::~FontAtlas() = default;

// Forgets every glyph and picture and goes back to the starting size. Pointers handed out by
// glyph() and picture() are dead after this.
void FontAtlas::reset() {
    size_ = startSize_;
    // One node for each texel of width, which lets stb_rect_pack place rectangles without rounding
    // their widths up.
    impl_->nodes.assign(size_, stbrp_node{});
    stbrp_init_target(&impl_->packer, size_, size_, impl_->nodes.data(), size_);
    glyphs_.clear();
    pictures_.clear();
    // Cleared where it stands when it has the size already (no second buffer beside it).
    if (texture_->width() != size_ || texture_->height() != size_)
        texture_->setPixels(size_, size_, std::vector<std::uint8_t>(size_t(size_) * size_ * 4));
    std::uint8_t* px = texture_->editPixels();
    const size_t bytes = size_t(size_) * size_ * 4;
    // Clear texels are white, not black, so that bilinear sampling at a glyph's edge fades the
    // alpha without darkening the colour.
    for (size_t i = 0; i < bytes; i += 4) {
        px[i] = px[i + 1] = px[i + 2] = 255;
        px[i + 3] = 0;
    }
    // One opaque texel in the corner: solid quads sample it, so text and plain quads share one
    // texture and one draw.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) px[(size_t(y) * size_ + x) * 4 + 3] = 255;
    // Takes the corner out of the packer's hands. The first rectangle in an empty packer lands at
    // 0,0, so this 4 by 4 block covers the opaque 2 by 2 texels and leaves a clear margin around
    // them.
    stbrp_rect r{};
    r.w = 4;
    r.h = 4;
    stbrp_pack_rects(&impl_->packer, &r, 1);
    ++generation_;
}

void FontAtlas::grow() {
    const int old = size_;
    // Doubles, but stops at the limit: with a limit of 1536, a side of 512 becomes 1024 and then
    // 1536. pack() calls this only while size_ is below the limit, so it does grow.
    size_ = std::min(old * 2, atlasSize_);
    // The old atlas is the new one's lower left quarter (rows of the old size, copied in place);
    // the rest is clear. The packer starts again with the old square taken whole.
    std::vector<std::uint8_t> px(size_t(size_) * size_ * 4);
    const std::vector<std::uint8_t>& src = texture_->pixels();
    for (int y = 0; y < size_; ++y) {
        std::uint8_t* row = &px[size_t(y) * size_ * 4];
        int x = 0;
        if (y < old) {
            std::memcpy(row, &src[size_t(y) * old * 4], size_t(old) * 4);
            x = old;
        }
        for (; x < size_; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = 0;
        }
    }
    texture_->setPixels(size_, size_, std::move(px));
    impl_->nodes.assign(size_, stbrp_node{});
    stbrp_init_target(&impl_->packer, size_, size_, impl_->nodes.data(), size_);
    // Must be the first rectangle after the packer's restart, so that it lands at 0,0, exactly
    // over the copied texels. Gaps that were still free in the old square are not filled again
    // before a reset().
    stbrp_rect r{};
    r.w = old;
    r.h = old;
    stbrp_pack_rects(&impl_->packer, &r, 1);
    // Every place is in texels of the old size: the same texels are a smaller share now.
    const float k = float(old) / float(size_);
    for (auto& [key, g] : glyphs_) {
        g.uvMin *= k;
        g.uvMax *= k;
    }
    for (auto& [key, slot] : pictures_) {
        slot.place.uvMin *= k;
        slot.place.uvMax *= k;
    }
    ++generation_;
}

// The new file is opened and checked in local variables, so a failure leaves the former font and
// its glyphs in use.
bool FontAtlas::load(const std::string& path, std::string& error) {
    std::unique_ptr<FontFile> file = FontFile::open(path);
    if (!file) {
        error = "font \"" + path + "\": cannot open the file";
        return false;
    }
    const std::uint8_t* bytes = file->bytes.data();
    // Index 0 picks the first font of a collection (.ttc) or the only one of a plain file. Fewer
    // than 12 bytes cannot hold a font's header, so stb is not asked to read them.
    const int offset = file->bytes.size() < 12 ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
    stbtt_fontinfo info{};
    if (offset < 0 || !stbtt_InitFont(&info, bytes, offset)) {
        error = "font \"" + path + "\": not a TrueType or OpenType font";
        return false;
    }
    // Moving the pointer does not move the bytes, so info still points at them. The former file is
    // released here, which is why the font info is replaced right after.
    file_ = std::move(file);
    data_ = file_->bytes;
    impl_->font = info;
    path_ = path;
    // Cached glyphs are keyed by character and size, not by font, so the old font's would be
    // served for the new one.
    reset();
    return true;
}

// Tries the preferred path first, then the usual Linux places, and returns the first regular file.
// With none found it returns an empty string, and tried lists every path for the caller's message.
std::string FontAtlas::findCjkFont(const std::string& preferred, std::string& tried) {
    std::vector<std::string> candidates;
    if (!preferred.empty()) candidates.push_back(preferred);
    for (const char* p : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc",
                          "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
                          "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
        candidates.push_back(p);
    tried.clear();
    std::error_code ec;
    for (const std::string& c : candidates) {
        // The overload with an error code is used so that an unreadable folder counts as a miss
        // and does not throw.
        if (std::filesystem::is_regular_file(c, ec)) return c;
        tried += (tried.empty() ? "" : ", ") + c;
    }
    return "";
}

bool FontAtlas::hasGlyph(char32_t cp) const {
    // Index 0 is the font's own "missing" glyph.
    return loaded() && stbtt_FindGlyphIndex(&impl_->font, static_cast<int>(cp)) != 0;
}

float FontAtlas::lineHeight(int px) const {
    if (!loaded()) return float(px);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->font, &ascent, &descent, &gap);
    // descent is negative below the baseline, so subtracting it adds. With 1000 units per em,
    // ascent 800, descent -200 and gap 90, size 20 gives 1090 * 0.02 = 21.8.
    return float(ascent - descent + gap) * stbtt_ScaleForMappingEmToPixels(&impl_->font, float(px));
}

float FontAtlas::ascent(int px) const {
    if (!loaded()) return float(px);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->font, &ascent, &descent, &gap);
    return float(ascent) * stbtt_ScaleForMappingEmToPixels(&impl_->font, float(px));
}

// Finds room for w by h texels. It may grow or reset the atlas on the way, so callers must read
// size_, the pixels and the caches only after it returns.
bool FontAtlas::pack(int w, int h, int& x, int& y) {
    stbrp_rect r{};
    r.w = w;
    r.h = h;
    stbrp_pack_rects(&impl_->packer, &r, 1);
    // Doubles until the rectangle fits or the limit is reached; one call may grow the atlas more
    // than once.
    while (!r.was_packed && size_ < atlasSize_) {
        grow();
        stbrp_pack_rects(&impl_->packer, &r, 1);
    }
    if (!r.was_packed) {
        // Full at its largest: start over with only what is asked for from now on.
        if (!impl_->reportedFull) log().warning("font atlas full: starting over");
        impl_->reportedFull = true;
        reset();
        stbrp_pack_rects(&impl_->packer, &r, 1);
        if (!r.was_packed) return false;
    }
    x = r.x;
    y = r.y;
    return true;
}

const Glyph* FontAtlas::picture(const TexturePtr& picture) {
    if (!picture) return nullptr;
    const Texture2D& pic = *picture;
    const int w = pic.width(), h = pic.height();
    if (w <= 0 || h <= 0 || w > maxPictureSize || h > maxPictureSize) return nullptr;
    // The key is the texture's address, which a new texture may get after the old one has died.
    // The weak owner tells them apart, and the version catches edited pixels; on either mismatch
    // the picture is packed anew.
    if (auto it = pictures_.find(&pic);
        it != pictures_.end() && it->second.version == pic.version() && it->second.owner.lock() == picture)
        return &it->second.place;
    int x = 0, y = 0;
    if (!pack(w + 2, h + 2, x, y)) return nullptr;
    // The picture with its edge texels repeated once around it, so that bilinear sampling at
    // its border reads the picture and not its neighbours.
    std::uint8_t* dst = texture_->editPixels();
    const std::vector<std::uint8_t>& src = pic.pixels();
    for (int ty = 0; ty < h + 2; ++ty)
        for (int tx = 0; tx < w + 2; ++tx) {
            // Maps the padded square back to the picture. For w = 3, tx of 0 to 4 reads columns 0,
            // 0, 1, 2, 2.
            const int sx = std::clamp(tx - 1, 0, w - 1), sy = std::clamp(ty - 1, 0, h - 1);
            std::memcpy(&dst[(size_t(y + ty) * size_ + (x + tx)) * 4], &src[(size_t(sy) * w + sx) * 4], 4);
        }
    const float inv = 1.0f / float(size_);
    PictureSlot& slot = pictures_[&pic];
    slot.owner = picture;
    slot.version = pic.version();
    // The coordinates skip the one-texel border, so they cover the picture itself.
    slot.place.uvMin = Vec2(x + 1, y + 1) * inv;
    slot.place.uvMax = Vec2(x + 1 + w, y + 1 + h) * inv;
    slot.place.size = Vec2(w, h);
    return &slot.place;
}

float FontAtlas::heightPerEm() const {
    if (!loaded()) return 1.0f;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->font, &ascent, &descent, &gap);
    // Unlike lineHeight(), this leaves out the gap between lines.
    return float(ascent - descent) * stbtt_ScaleForMappingEmToPixels(&impl_->font, 1.0f);
}

const Glyph* FontAtlas::glyph(char32_t cp, int px) {
    if (!loaded() || px <= 0) return nullptr;
    // The character sits above the low 16 bits, which hold the size: 'A' (0x41) at 32 pixels is
    // 0x410020.
    const std::uint64_t key = (std::uint64_t(cp) << 16) | std::uint64_t(px & 0xffff);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    const int index = stbtt_FindGlyphIndex(&impl_->font, static_cast<int>(cp));
    // A character the font lacks gives null, so the caller can skip it. Space goes on even then,
    // since its advance is still wanted.
    if (index == 0 && cp != U' ') return nullptr;
    // Sizes are em sizes, as a font size in points reads on a 72 dpi screen.
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->font, float(px));
    int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphHMetrics(&impl_->font, index, &advance, &bearing);
    stbtt_GetGlyphBitmapBox(&impl_->font, index, scale, scale, &x0, &y0, &x1, &y1);
    Glyph g;
    g.advance = float(advance) * scale;
    const int w = x1 - x0, h = y1 - y0;
    // A blank glyph such as a space takes no room in the atlas and is cached for its advance
    // alone.
    if (w > 0 && h > 0) {
        int rx = 0, ry = 0;
        if (!pack(w + 2, h + 2, rx, ry)) return nullptr;  // a free texel around each glyph keeps
                                                           // bilinear sampling from bleeding
        stbrp_rect r{};
        r.x = rx;
        r.y = ry;
        std::vector<unsigned char> bitmap(size_t(w) * h);
        stbtt_MakeGlyphBitmap(&impl_->font, bitmap.data(), w, h, w, scale, scale, index);
        // Only alpha is written: reset() and grow() have already made the colour white. The pixels
        // are fetched after pack(), which may have replaced them.
        std::uint8_t* px4 = texture_->editPixels();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px4[(size_t(r.y + 1 + y) * size_ + (r.x + 1 + x)) * 4 + 3] = bitmap[size_t(y) * w + x];
        const float inv = 1.0f / float(size_);
        g.uvMin = Vec2(r.x + 1, r.y + 1) * inv;
        g.uvMax = Vec2(r.x + 1 + w, r.y + 1 + h) * inv;
        // The box is measured from the baseline with y running down, so y0 is negative for a glyph
        // that rises above it.
        g.offset = Vec2(x0, y0);
        g.size = Vec2(w, h);
    }
    return &(glyphs_[key] = g);
}

// Works in two passes: it breaks the text into lines with their widths, then places each line's
// glyphs by the alignment. The result holds copies of the texture coordinates, good for the atlas
// generation they were read in.
std::vector<PlacedGlyph> FontAtlas::layout(const std::string& utf8, Vec2 rectMin, Vec2 rectSize, int px, HAlign h,
                                           VAlign v, bool wrap) {
    std::vector<PlacedGlyph> out;
    if (!loaded() || px <= 0) return out;
    const std::u32string text = decodeUtf8(utf8);
    struct Line {
        size_t begin, end;
        float width;
    };
    // Measuring goes through glyph(), so the first pass already draws every character and grows
    // the atlas if needed. The second pass then finds them cached, unless a full atlas started
    // over on the way.
    auto advanceOf = [&](char32_t c) {
        const Glyph* g = glyph(c, px);
        return g ? g->advance : 0.0f;
    };
    auto breaksAnywhere = [](char32_t c) { return c >= 0x2E80; };  // CJK and later blocks
    // Break into lines: at '\n', and past the width at the last space (or before a CJK character).
    std::vector<Line> lines;
    size_t begin = 0;
    float width = 0;
    size_t lastBreak = std::u32string::npos;
    float widthAtBreak = 0;
    // Runs one step past the last character so that the final line is pushed too. Empty text
    // therefore gives one empty line.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == U'\n') {
            lines.push_back({begin, i, width});
            begin = i + 1;
            width = 0;
            lastBreak = std::u32string::npos;
            continue;
        }
        const char32_t c = text[i];
        const float a = advanceOf(c);
        // At the start of a line the character stays even when it is wider than the rectangle,
        // since moving it down would not help.
        if (wrap && width + a > rectSize.x && i > begin) {
            if (c == U' ') {
                lines.push_back({begin, i, width});
                begin = i + 1;
                width = 0;
                lastBreak = std::u32string::npos;
                continue;
            }
            if (breaksAnywhere(c) || lastBreak == std::u32string::npos) {
                lines.push_back({begin, i, width});
                begin = i;
                width = 0;
                lastBreak = std::u32string::npos;
            } else {
                // With every advance 10 and a width of 50, "ab cdef" overflows at 'e'. The line
                // "ab" is pushed with width 20, the space is dropped, and "cd" is measured again
                // as 20 before 'e' is added.
                lines.push_back({begin, lastBreak, widthAtBreak});
                begin = lastBreak + 1;
                width = 0;
                for (size_t k = begin; k < i; ++k) width += advanceOf(text[k]);
                lastBreak = std::u32string::npos;
            }
        }
        if (c == U' ') {
            lastBreak = i;
            widthAtBreak = width;
        } else if (breaksAnywhere(c) && i > begin) {
            lastBreak = std::u32string::npos;
        }
        width += a;
    }
    const float lh = lineHeight(px);
    const float total = lh * float(lines.size());
    float y = rectMin.y;
    // Text taller than the rectangle sticks out evenly above and below.
    if (v == VAlign::Middle) y += (rectSize.y - total) * 0.5f;
    else if (v == VAlign::Bottom) y += rectSize.y - total;
    const float asc = ascent(px);
    for (const Line& line : lines) {
        float x = rectMin.x;
        if (h == HAlign::Center) x += (rectSize.x - line.width) * 0.5f;
        else if (h == HAlign::Right) x += rectSize.x - line.width;
        // Lines start on whole pixels, as the baseline does, to keep the glyph bitmaps sharp.
        // Later glyphs follow at fractional advances.
        x = std::floor(x);
        const float baseline = std::floor(y + asc);
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = glyph(text[i], px);
            // Takes no width, in step with advanceOf(), so the widths used for alignment stay
            // right.
            if (!g) continue;
            if (g->size.x > 0) {
                const Vec2 mn(x + g->offset.x, baseline + g->offset.y);
                out.push_back({mn, mn + g->size, g->uvMin, g->uvMax});
            }
            x += g->advance;
        }
        y += lh;
    }
    return out;
}

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    // Each code point comes from at least one byte, so this is enough room.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of bytes that follow the lead byte, or -1 for a byte that cannot lead.
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC, n is 2 and the mask 0x0F,
        // leaving 2; the next two bytes add six bits each and give U+20AC.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        if (!ok) {
            // Steps over the lead byte alone, so decoding picks up again at the next byte. A text
            // cut off after E2 82 gives two replacement characters, one for each byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += n + 1;
    }
    return out;
}

}  // namespace eng
