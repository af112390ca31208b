/*
 * Loads TrueType faces through stb_truetype, breaks and positions UTF-8 text, and bakes glyph
 * atlases. Text passes through DecodeUtf8 to a code point, then GlyphFor to an index; that index
 * addresses the advances, the kerning table and the atlas quads alike, so their orders must agree.
 * Measure and Layout both take their lines from NextLine, which keeps the measured size in step
 * with the placed glyphs. Metrics are held in font units and scaled per pixel size, while kerning
 * pairs and atlases are filled in on first use from const methods.
 */
#include "engine/gui/Font.h"

// Debian builds stb_rect_pack into the same object as stb_truetype, so its rect type must be the one seen here.
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace rc {

namespace {

// ASCII, then the accented letters and signs the game's texts use. Order is the atlas's glyph order.
constexpr std::array<char32_t, 102> kBaked = [] {
    // The positions must match the cases in GlyphFor: 95 printable ASCII characters at 0 to 94,
    // then the seven extras at 95 to 101. Adding a character means changing the array size, the
    // loop bound and GlyphFor together.
    std::array<char32_t, 102> a{};
    for (int i = 0; i < 95; ++i) a[static_cast<size_t>(i)] = static_cast<char32_t>(32 + i);
    const char32_t extra[] = {U'°', U'é', U'è', U'à', U'ç', U'²', U'€'};
    for (int i = 0; i < 7; ++i) a[static_cast<size_t>(95 + i)] = extra[i];
    return a;
}();
constexpr int kBakedCount = static_cast<int>(kBaked.size());
constexpr int kBox = kBakedCount;  // the fallback box glyph comes after the baked ones
constexpr int kGlyphs = kBakedCount + 1;
constexpr int kSkip = -1;

// Atlas index of a codepoint; kSkip for characters that take no room.
int GlyphFor(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<int>(c - 32);
    switch (c) {
        case U'\t':
            return 0;  // drawn as a space
        case U'\r':
            return kSkip;
        case U'°':
            return 95;
        case U'é':
            return 96;
        case U'è':
            return 97;
        case U'à':
            return 98;
        case U'ç':
            return 99;
        case U'²':
            return 100;
        case U'€':
            return 101;
        default:
            return kBox;
    }
}

std::string& SearchPathOverride() {
    static std::string dir;
    return dir;
}

// Regular sits at 0 and bold at 1. `tried` is kept apart from the pointer so that a failed search
// is remembered too, not repeated and logged on every call.
struct DefaultFaces {
    std::array<std::shared_ptr<Font>, 2> font;
    std::array<bool, 2> tried{false, false};
};
DefaultFaces& Defaults() {
    static DefaultFaces d;
    return d;
}

// Opening at the end makes tellg report the size. An empty file or a short read gives false, and
// `out` is meaningful only on true.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    // In one read: a font is a few hundred kilobytes, which a byte at a time takes milliseconds.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)));
}

}  // namespace

// Reads one code point at `i`, which must be below s.size(), and moves `i` past it. Malformed
// input gives U+FFFD and moves on a single byte, so every call makes progress and decoding can
// pick up again at the next valid lead byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits from the lead byte, and each continuation byte adds six
    // more. For é, bytes C3 A9: C3 & 1F is 3, and 3 << 6 | 29 gives E9.
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = b(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest value that needs each length, indexed by `len`. C0 80 decodes to 0, below the 0x80
    // for two bytes, so it is rejected.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {  // overlong or not a scalar value
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(len);
    return cp;
}

struct Font::Impl {
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    float emScale = 0;  // pixels per font unit at a 1 px em
    int ascent = 0, descent = 0, lineGap = 0;
    std::array<int, kBakedCount> glyphIndex{};
    std::array<float, kGlyphs> advance{};  // font units
    // kGlyphs × kGlyphs, font units, each pair looked up on first use: the whole table is ten
    // thousand lookups, of which laying out a game's texts needs a few hundred.
    std::vector<int16_t> kern;
};

// A kerning pair not looked up yet. A pair whose value is this is simply looked up every time.
constexpr int16_t kKernUnknown = INT16_MIN;

// One line as broken by NextLine: bytes [begin, end), the next line starting at next.
struct Font::Line {
    size_t begin, end, next;
    float width;
    bool more;
};

// Forgets both cached faces and any failure, so the next Default searches again. Fonts already
// handed out live on through their shared_ptr.
void Font::SetSearchPath(std::string dir) {
    SearchPathOverride() = std::move(dir);
    Defaults() = DefaultFaces{};
}

std::shared_ptr<Font> Font::Default(FontStyle style) {
    auto& d = Defaults();
    const size_t k = style == FontStyle::Bold ? 1 : 0;
    if (d.tried[k]) return d.font[k];
    d.tried[k] = true;
    const char* file = k == 1 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    const char* env = std::getenv("RC_FONT_DIR");
    const std::string dirs[] = {SearchPathOverride(), env ? env : "", "/usr/share/fonts/truetype/dejavu"};
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        std::vector<uint8_t> bytes;
        const std::string path = dir + "/" + file;
        if (!ReadFile(path, bytes)) continue;
        if ((d.font[k] = FromMemory(std::move(bytes), path))) return d.font[k];
    }
    Log::Error(std::string("GUI font ") + file + " not found (install fonts-dejavu-core or set RC_FONT_DIR)");
    return nullptr;
}

std::shared_ptr<Font> Font::LoadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return nullptr;
    return FromMemory(std::move(bytes), path);
}

std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> ttf, std::string name) {
    std::shared_ptr<Font> f(new Font());
    f->name_ = std::move(name);
    f->impl_ = std::make_unique<Impl>();
    Impl& m = *f->impl_;
    // Moved to their final place before stbtt_InitFont, which keeps a pointer to the bytes rather
    // than copying them; `data` must not change while the font lives.
    m.data = std::move(ttf);
    if (m.data.size() < 12) return nullptr;
    const int offset = stbtt_GetFontOffsetForIndex(m.data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&m.info, m.data.data(), offset)) {
        Log::Warning("Not a TrueType font: " + f->name_);
        return nullptr;
    }
    m.emScale = stbtt_ScaleForMappingEmToPixels(&m.info, 1.0f);
    stbtt_GetFontVMetrics(&m.info, &m.ascent, &m.descent, &m.lineGap);
    const float em = 1.0f / m.emScale;
    for (int g = 0; g < kBakedCount; ++g) {
        m.glyphIndex[static_cast<size_t>(g)] =
            stbtt_FindGlyphIndex(&m.info, static_cast<int>(kBaked[static_cast<size_t>(g)]));
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&m.info, m.glyphIndex[static_cast<size_t>(g)], &adv, &lsb);
        m.advance[static_cast<size_t>(g)] = static_cast<float>(adv);
    }
    m.advance[kBox] = 0.6f * em;
    // Kerning pairs of the baked set are looked up once each, when first needed (KernUnits), so that
    // layout is a table read; the box kerns with nothing.
    m.kern.assign(static_cast<size_t>(kGlyphs * kGlyphs), kKernUnknown);
    // Besides fixing the box's kerning at zero, this keeps KernUnits from looking the box up:
    // `glyphIndex` has no entry for it.
    for (int g = 0; g < kGlyphs; ++g) {
        m.kern[static_cast<size_t>(g * kGlyphs + kBox)] = 0;
        m.kern[static_cast<size_t>(kBox * kGlyphs + g)] = 0;
    }
    return f;
}

Font::~Font() = default;

std::span<const char32_t> Font::BakedCodepoints() { return {kBaked.data(), kBaked.size()}; }

int Font::ClampSize(int pixelSize) { return pixelSize < 1 ? 1 : (pixelSize > 256 ? 256 : pixelSize); }
float Font::Scale(int pixelSize) const { return static_cast<float>(ClampSize(pixelSize)) * impl_->emScale; }
float Font::AdvanceUnits(int g) const { return impl_->advance[static_cast<size_t>(g)]; }
// `a` is the left glyph and `b` the right. A negative `a` means there is no previous glyph, as at
// the start of a line; `b` must be a valid index, so kSkip has to be filtered out before the call.
float Font::KernUnits(int a, int b) const {
    if (a < 0) return 0.0f;
    int16_t& k = impl_->kern[static_cast<size_t>(a * kGlyphs + b)];
    if (k == kKernUnknown)
        k = static_cast<int16_t>(stbtt_GetGlyphKernAdvance(&impl_->info, impl_->glyphIndex[static_cast<size_t>(a)],
                                                           impl_->glyphIndex[static_cast<size_t>(b)]));
    return static_cast<float>(k);
}

int Font::Ascent(int pixelSize) const {
    return static_cast<int>(std::lround(static_cast<float>(impl_->ascent) * Scale(pixelSize)));
}
int Font::LineHeight(int pixelSize) const {
    // stb_truetype gives the descent as a negative number below the baseline, so subtracting it
    // adds its depth.
    const float units = static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap);
    return static_cast<int>(std::lround(units * Scale(pixelSize)));
}

// Walks the text from `start`, remembering the last place where a word ended, and breaks there
// when a glyph would pass maxWidth. With 10 px glyphs, no kerning and maxWidth 35, "ab cd" has its
// break at byte 2, width 20; `c` would reach 40, so the line is "ab" and the next starts at byte
// 3.
Font::Line Font::NextLine(std::string_view text, size_t start, float scale, bool wrap, float maxWidth) const {
    wrap = wrap && maxWidth > 0;
    float pen = 0;
    int prev = -1;
    bool any = false, lastWasSpace = false;
    size_t breakEnd = std::string_view::npos;
    float breakWidth = 0;
    size_t i = start;
    while (i < text.size()) {
        const size_t at = i;
        const char32_t c = DecodeUtf8(text, i);
        // Checked before GlyphFor, which would turn a newline into the box. Text ending in a
        // newline gives one more, empty line.
        if (c == U'\n') return {start, at, i, pen, true};
        const int g = GlyphFor(c);
        if (g == kSkip) continue;
        const float kerned = pen + KernUnits(prev, g) * scale;
        const bool space = c == U' ' || c == U'\t';
        // `any` lets the first glyph stay however narrow the rect is, so a wrapped line takes in
        // something and the callers' loops end. A space never forces a break; the glyph after it
        // can.
        if (wrap && any) {
            if (space) {
                // Only the first space of a run marks the break, so the width leaves out the
                // trailing spaces.
                if (!lastWasSpace) {
                    breakEnd = at;
                    breakWidth = pen;
                }
            } else if (kerned + AdvanceUnits(g) * scale > maxWidth + 1e-3f) {
                if (breakEnd == std::string_view::npos) return {start, at, at, pen, true};  // word wider than the rect
                size_t next = breakEnd;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
                return {start, breakEnd, next, breakWidth, next < text.size()};
            }
        }
        pen = kerned + AdvanceUnits(g) * scale;
        prev = g;
        any = true;
        lastWasSpace = space;
    }
    return {start, text.size(), text.size(), pen, false};
}

Vector2 Font::Measure(std::string_view text, int pixelSize, bool wordWrap, float maxWidth) const {
    const float scale = Scale(pixelSize);
    float widest = 0;
    int lines = 0;
    for (size_t pos = 0;;) {
        Line l = NextLine(text, pos, scale, wordWrap, maxWidth);
        widest = std::max(widest, l.width);
        ++lines;
        if (!l.more) break;
        pos = l.next;
    }
    return {widest, static_cast<float>(lines * LineHeight(pixelSize))};
}

// Measures the block first to place it vertically, then walks the same lines again and hands
// `sink` each glyph in text order, positioned on the baseline. Nothing is cut to the rect here.
Vector2 Font::Layout(std::string_view text, int pixelSize, const Rect& rect, TextAnchor alignment, bool wordWrap,
                     FunctionRef<void(const LaidGlyph&)> sink) const {
    const Vector2 block = Measure(text, pixelSize, wordWrap, rect.width);
    const int a = static_cast<int>(alignment);
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float top = rect.y;
    if (row == 1) top += (rect.height - block.y) * 0.5f;
    if (row == 2) top += rect.height - block.y;
    top = std::round(top);
    const float scale = Scale(pixelSize);
    const int lineHeight = LineHeight(pixelSize), ascent = Ascent(pixelSize);
    int lineNo = 0;
    for (size_t pos = 0;; ++lineNo) {
        const Line l = NextLine(text, pos, scale, wordWrap, rect.width);
        float x = rect.x;
        if (column == 1) x += (rect.width - l.width) * 0.5f;
        if (column == 2) x += rect.width - l.width;
        // Only the line's start is rounded to a whole pixel; the pen stays fractional, so rounding
        // errors do not pile up along the line.
        x = std::round(x);
        const float baseline = top + static_cast<float>(lineNo * lineHeight + ascent);
        float pen = 0;
        int prev = -1;
        for (size_t i = l.begin; i < l.end;) {
            const char32_t c = DecodeUtf8(text, i);
            const int g = GlyphFor(c);
            if (g == kSkip) continue;
            pen += KernUnits(prev, g) * scale;
            sink(LaidGlyph{c, g, {x + pen, baseline}, lineNo});
            pen += AdvanceUnits(g) * scale;
            prev = g;
        }
        if (!l.more) break;
        pos = l.next;
    }
    return block;
}

// Bakes one atlas per clamped size and keeps it: sizes 300 and 256 share one. Quads follow
// kBaked's order with the box last, so the index from GlyphFor selects its quad directly.
const GlyphAtlas& Font::Atlas(int pixelSize) const {
    const int px = ClampSize(pixelSize);
    if (auto it = atlases_.find(px); it != atlases_.end()) return *it->second;

    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->pixelSize = px;
    std::vector<int> codepoints(kBaked.begin(), kBaked.end());
    std::vector<stbtt_packedchar> packed(kBaked.size());
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE makes stb_truetype scale by the em, as Scale does. A plain size would scale
    // by ascent minus descent, and the glyphs would no longer fit their advances.
    range.font_size = STBTT_POINT_SIZE(static_cast<float>(px));
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = kBakedCount;
    range.chardata_for_range = packed.data();

    // The box: an outline of about a capital's height on the baseline.
    const int boxW = std::max(2, static_cast<int>(std::lround(0.5f * static_cast<float>(px))));
    const int boxH = std::max(2, static_cast<int>(std::lround(0.7f * static_cast<float>(px))));
    const int stroke = std::max(1, px / 14);
    constexpr int kPadding = 1;

    std::vector<uint8_t> coverage;
    std::vector<stbrp_rect> rects(kBaked.size() + 1);
    int side = 64;
    // Tries squares of 64, 128 and so on, packing from scratch each time, and renders the glyphs
    // only once they and the box all have a place.
    for (;; side *= 2) {
        coverage.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        stbtt_pack_context spc;
        if (!stbtt_PackBegin(&spc, coverage.data(), side, side, 0, kPadding, nullptr)) break;
        const int n = stbtt_PackFontRangesGatherRects(&spc, &impl_->info, &range, 1, rects.data());
        // The box takes the slot after the glyphs and is packed along with them to reserve its
        // room; stb_truetype does not render it, so a loop below draws it by hand.
        rects[static_cast<size_t>(n)] = stbrp_rect{};
        rects[static_cast<size_t>(n)].w = boxW + kPadding;
        rects[static_cast<size_t>(n)].h = boxH + kPadding;
        stbtt_PackFontRangesPackRects(&spc, rects.data(), n + 1);
        bool all = true;
        for (int k = 0; k <= n; ++k) all = all && rects[static_cast<size_t>(k)].was_packed;
        if (all) stbtt_PackFontRangesRenderIntoRects(&spc, &impl_->info, &range, 1, rects.data());
        stbtt_PackEnd(&spc);
        if (all || side >= 4096) break;
    }

    const float W = static_cast<float>(side), H = static_cast<float>(side);
    const auto quad = [&](char32_t cp, int x0, int y0, int x1, int y1, Vector2 offset, float advance) {
        GlyphQuad q;
        q.codepoint = cp;
        q.pixelRect = Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                           static_cast<float>(y1 - y0));
        // Pixel rows run down from the top while v runs up from the bottom, hence the flip. In a
        // 128 px atlas, rows 0 to 32 become v 0.75 with height 0.25.
        q.uv = Rect(static_cast<float>(x0) / W, 1.0f - static_cast<float>(y1) / H, static_cast<float>(x1 - x0) / W,
                    static_cast<float>(y1 - y0) / H);
        q.offset = offset;
        q.advance = advance;
        return q;
    };
    const float scale = Scale(px);
    atlas->glyphs.reserve(kGlyphs);
    for (int g = 0; g < kBakedCount; ++g) {
        const stbtt_packedchar& p = packed[static_cast<size_t>(g)];
        atlas->glyphs.push_back(
            quad(kBaked[static_cast<size_t>(g)], p.x0, p.y0, p.x1, p.y1, {p.xoff, p.yoff}, AdvanceUnits(g) * scale));
    }
    const stbrp_rect& br = rects[kBaked.size()];
    const int bx = br.x, by = br.y;
    for (int y = 0; y < boxH; ++y)
        for (int x = 0; x < boxW; ++x) {
            const bool edge = x < stroke || y < stroke || x >= boxW - stroke || y >= boxH - stroke;
            if (edge && br.was_packed) coverage[static_cast<size_t>((by + y) * side + bx + x)] = 255;
        }
    // Code point 0 marks the box. The offset runs from the pen to the top-left corner; y points
    // down, so -boxH stands the box on the baseline.
    atlas->glyphs.push_back(quad(0, bx, by, bx + boxW, by + boxH,
                                 {std::round(0.05f * static_cast<float>(px)), static_cast<float>(-boxH)},
                                 AdvanceUnits(kBox) * scale));
    if (!br.was_packed) Log::Warning("GUI glyph atlas overflow at " + std::to_string(px) + " px");

    auto tex = std::make_shared<Texture2D>(side, side, name_ + " " + std::to_string(px) + "px");
    // A new texture is opaque white, so it is made transparent first and the loop writes only
    // covered texels. Colour stays white and alpha holds the coverage.
    tex->Fill(Color(1, 1, 1, 0));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (uint8_t c = coverage[static_cast<size_t>(y * side + x)])
                tex->SetPixel(x, y, Color(1, 1, 1, static_cast<float>(c) / 255.0f));
    atlas->texture = std::move(tex);
    return *(atlases_[px] = std::move(atlas));
}

}  // namespace rc
