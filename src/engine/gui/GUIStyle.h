// Look of one kind of GUI element (font, alignment, padding, colours, background) and a skin of named styles.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/Font.h"

namespace rc {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    constexpr bool operator==(const RectOffset&) const = default;
    constexpr int horizontal() const { return left + right; }
    constexpr int vertical() const { return top + bottom; }
    Rect Remove(const Rect& r) const {
        return {r.x + static_cast<float>(left), r.y + static_cast<float>(top),
                r.width - static_cast<float>(horizontal()), r.height - static_cast<float>(vertical())};
    }
};

// Overflow lets text run past its rectangle; Clip asks the renderer to cut it at the rectangle.
enum class TextClipping : uint8_t { Overflow, Clip };

struct GUIStyleState {
    Color textColor = Color::white();
    TexturePtr background;  // none: nothing is drawn behind the text
};

class GUIStyle {
public:
    GUIStyle() = default;
    explicit GUIStyle(std::string n) : name(std::move(n)) {}

    std::string name;
    std::shared_ptr<Font> font;  // none: the skin's font for fontStyle
    int fontSize = 0;            // pixels; 0 = the skin's default size
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    RectOffset padding;
    RectOffset border;  // parts of the background kept unscaled (nine-slice)
    GUIStyleState normal;
    GUIStyleState active;  // while a finger or the mouse holds a button down; falls back to normal
    bool wordWrap = false;
    TextClipping clipping = TextClipping::Overflow;

    // Size the text needs in this style, padding included, measured with the font the renderer uses.
    Vector2 CalcSize(std::string_view text) const;
    // Height of the text wrapped (when wordWrap) at width, padding included.
    float CalcHeight(std::string_view text, float width) const;

    // The font and pixel size that drawing with this style under the current GUI skin uses.
    std::shared_ptr<Font> ResolvedFont() const;
    int ResolvedFontSize() const;
};

// A set of named styles with the default label, button and box looks.
class GUISkin {
public:
    GUISkin();  // the engine's plain look

    std::shared_ptr<Font> font;      // regular face; none = DejaVu Sans
    std::shared_ptr<Font> boldFont;  // face for FontStyle::Bold; none = DejaVu Sans Bold
    int defaultFontSize = 14;

    GUIStyle label{"label"};
    GUIStyle button{"button"};
    GUIStyle box{"box"};
    std::vector<GUIStyle> customStyles;

    // "label", "button" and "box" name the defaults. A missing name never yields null: it returns a copy of
    // the label style kept for that purpose (editing it changes what later misses return).
    GUIStyle& GetStyle(std::string_view name);
    const GUIStyle& GetStyle(std::string_view name) const;
    GUIStyle* FindStyle(std::string_view name);
    // Adds a style or replaces the one of the same name.
    GUIStyle& AddStyle(GUIStyle style);

private:
    GUIStyle missing_;
};

}  // namespace rc
