// What one GUI pass drew, in drawing order: the contract between the GUI calls and the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/Font.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

enum class GUICommandKind : uint8_t { Label, Button, Box, Texture, TextureUV };

// One element to draw. The renderer draws `texture` (if any) over `rect`, nine-sliced by `border`, tinted by
// `color`; then lays out `text` (if any) with `font`.Layout(text, fontSize, contentRect, alignment, wordWrap)
// and draws it from `font`.Atlas(fontSize) in `textColor`, cut at `rect` when `clip`. Everything is in GUI
// space (origin top-left, y down) and then transformed by `matrix`.
struct GUICommand {
    GUICommandKind kind = GUICommandKind::Label;
    Rect rect;
    std::string_view text;       // valid until this list is recorded again (two passes later)
    std::string_view styleName;  // likewise
    int fontSize = 0;            // resolved pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = false;
    bool clip = false;
    bool alphaBlend = true;
    Rect contentRect;                  // rect minus the style's padding
    std::shared_ptr<Font> font;        // none when no font file could be found: text is then not drawn
    Color color = Color::white();      // tint of the texture
    Color textColor = Color::white();  // final colour of the text
    TexturePtr texture;                // a style background or the drawn texture
    RectOffset border;
    Rect uv{0, 0, 1, 1};  // window into the texture, normalised, origin bottom-left
    Matrix4x4 matrix;
    int depth = 0;
    uint32_t sequence = 0;  // call order within the pass; keeps equal depths in call order
};

// Holds the commands and their text for one pass; reuses its memory from pass to pass.
class DrawList {
public:
    DrawList() = default;
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // In drawing order (see SortByDepthWhenRead).
    std::span<const GUICommand> commands() const {
        Settle();
        return commands_;
    }
    size_t size() const { return commands_.size(); }
    const GUICommand& operator[](size_t i) const {
        Settle();
        return commands_[i];
    }

    void Clear();
    GUICommand& Add(GUICommandKind kind);
    // Copies text into the list's own storage; the view stays valid until Clear.
    std::string_view Store(std::string_view text);
    // Draw order: higher depth first (lower depth ends up on top), call order among equals.
    void SortByDepth() { SortCommands(); }
    // The same, done when the commands are first read: a headless pass that nobody draws or
    // dumps is never sorted. The order a reader sees is the same either way.
    void SortByDepthWhenRead() { sortDue_ = true; }
    void Swap(DrawList& other) noexcept;

private:
    void Settle() const {
        if (sortDue_) SortCommands();
    }
    void SortCommands() const;

    // Text storage in fixed chunks so that stored views never move when more text arrives.
    struct Chunk {
        std::unique_ptr<char[]> data;
        size_t capacity = 0;
    };
    mutable std::vector<GUICommand> commands_;  // mutable: sorted when first read
    std::vector<Chunk> chunks_;
    size_t chunk_ = 0, used_ = 0;
    // The two most recent texts (a label's text and its style name), reused when outlined text repeats them.
    std::array<std::string_view, 2> recent_{};
    mutable bool sortDue_ = false;
};

}  // namespace rc
