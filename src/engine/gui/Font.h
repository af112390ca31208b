// TrueType font of the GUI: measures and lays out UTF-8 text and bakes glyph atlases for the renderer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"

namespace rc {

enum class FontStyle : uint8_t { Normal, Bold };

// Where text sits inside its rectangle.
enum class TextAnchor : uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// One baked glyph of an atlas.
struct GlyphQuad {
    char32_t codepoint = 0;  // 0 for the fallback box
    Rect pixelRect;          // in the atlas texture, pixels, origin top-left (rows as stored)
    Rect uv;                 // the same area normalised, origin bottom-left (the GUI texture-coordinate rule)
    Vector2 offset;          // top-left of the quad relative to the pen on the baseline, pixels, y down
    float advance = 0;       // identical to what Font::Layout advances the pen by (before kerning)
};

// All baked glyphs of one pixel size, in one white RGBA texture whose alpha is the coverage.
struct GlyphAtlas {
    int pixelSize = 0;
    TexturePtr texture;
    std::vector<GlyphQuad> glyphs;  // indexed by LaidGlyph::glyph
};

// One glyph placed by Font::Layout.
struct LaidGlyph {
    char32_t codepoint;  // as decoded from the text
    int glyph;           // index into GlyphAtlas::glyphs (the fallback box for anything not baked)
    Vector2 pen;         // pen position on the baseline, GUI space (y down)
    int line;            // 0-based line number
};

// Non-owning reference to a callable, so that laying out text allocates nothing.
template <class Sig>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f)  // NOLINT(google-explicit-constructor): meant to bind lambdas implicitly
        : obj_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Args... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(a)...);
          }) {}
    R operator()(Args... a) const { return call_(obj_, std::forward<Args>(a)...); }

private:
    void* obj_;
    R (*call_)(void*, Args...);
};

class Font {
public:
    // Directory searched first for the default faces; RC_FONT_DIR is next, then Debian's DejaVu folder.
    static void SetSearchPath(std::string dir);
    // The default face of a style (DejaVu Sans / DejaVu Sans Bold), loaded once; null when no file is found.
    static std::shared_ptr<Font> Default(FontStyle style = FontStyle::Normal);
    // Null when the file cannot be read or is not a TrueType font.
    static std::shared_ptr<Font> LoadFile(const std::string& path);
    static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> ttf, std::string name);

    // Codepoints every atlas holds; anything else is drawn and measured as the fallback box.
    static std::span<const char32_t> BakedCodepoints();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& name() const { return name_; }

    // Pixel sizes are em sizes (a 20 px font has a 20 px em), clamped to [1, 256].
    static int ClampSize(int pixelSize);
    int Ascent(int pixelSize) const;      // baseline below the top of a line, whole pixels
    int LineHeight(int pixelSize) const;  // distance between baselines, whole pixels

    // Size of the text's lines: widest line by line count × line height. Wraps at maxWidth when wordWrap.
    Vector2 Measure(std::string_view text, int pixelSize, bool wordWrap = false, float maxWidth = 0) const;

    // Places each glyph of text inside rect and calls sink for it; returns the text block's size. Both
    // measuring and the renderer go through here, so what is measured is what is drawn. Lines break at
    // '\n' and, when wordWrap, at spaces (or inside a word that alone is wider than the rect); line
    // origins are rounded to whole pixels.
    Vector2 Layout(std::string_view text, int pixelSize, const Rect& rect, TextAnchor alignment, bool wordWrap,
                   FunctionRef<void(const LaidGlyph&)> sink) const;

    // Baked on first use for that size and kept for the font's lifetime.
    const GlyphAtlas& Atlas(int pixelSize) const;

private:
    struct Impl;
    struct Line;
    Font() = default;
    float Scale(int pixelSize) const;
    float AdvanceUnits(int glyph) const;
    float KernUnits(int a, int b) const;
    Line NextLine(std::string_view text, size_t start, float scale, bool wrap, float maxWidth) const;

    std::string name_;
    std::unique_ptr<Impl> impl_;
    mutable std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;
};

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input yields U+FFFD and moves on by one byte.
char32_t DecodeUtf8(std::string_view text, size_t& i);

}  // namespace rc
