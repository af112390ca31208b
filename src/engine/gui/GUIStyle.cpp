/*
 * Fills in what a style leaves open from the current skin, measures text with the result and
 * builds the default look. Drawing resolves font and size through the same two methods as CalcSize
 * and CalcHeight, so measured and drawn text agree only while the same GUI::skin is set for both.
 */
#include "engine/gui/GUIStyle.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/gui/GUI.h"

namespace rc {

namespace {

// A flat panel with a lighter one-pixel rim: enough for boxes and buttons until a skin brings art.
TexturePtr MakePanel(const char* name, Color fill, Color rim) {
    auto t = std::make_shared<Texture2D>(8, 8, name);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t->SetPixel(x, y, (x == 0 || y == 0 || x == 7 || y == 7) ? rim : fill);
    return t;
}

}  // namespace

std::shared_ptr<Font> GUIStyle::ResolvedFont() const {
    // An explicit font wins even over fontStyle. The last fallback, Font::Default, can be null, so
    // callers check the result.
    if (font) return font;
    const GUISkin& s = GUI::CurrentSkin();
    if (fontStyle == FontStyle::Bold) return s.boldFont ? s.boldFont : Font::Default(FontStyle::Bold);
    return s.font ? s.font : Font::Default(FontStyle::Normal);
}

int GUIStyle::ResolvedFontSize() const {
    return Font::ClampSize(fontSize > 0 ? fontSize : GUI::CurrentSkin().defaultFontSize);
}

Vector2 GUIStyle::CalcSize(std::string_view text) const {
    Vector2 size;
    if (auto f = ResolvedFont()) size = f->Measure(text, ResolvedFontSize());
    // Only the width can be fractional, as line heights are whole pixels. A width of 40.3 with
    // padding 2 + 2 becomes 45; without a font only the padding remains.
    return {std::ceil(size.x) + static_cast<float>(padding.horizontal()),
            size.y + static_cast<float>(padding.vertical())};
}

// Wraps at the width inside the padding: 100 with 2 + 2 leaves 96 for text.
float GUIStyle::CalcHeight(std::string_view text, float width) const {
    float h = 0;
    if (auto f = ResolvedFont())
        h = f->Measure(text, ResolvedFontSize(), wordWrap, width - static_cast<float>(padding.horizontal())).y;
    return h + static_cast<float>(padding.vertical());
}

GUISkin::GUISkin() {
    label.wordWrap = true;
    label.padding = {2, 2, 2, 2};

    button.alignment = TextAnchor::MiddleCenter;
    button.padding = {6, 6, 3, 3};
    // Two unscaled pixels cover the panel's one-pixel rim, so stretching does not thicken it.
    button.border = {2, 2, 2, 2};
    button.clipping = TextClipping::Clip;
    button.normal.background = MakePanel("gui button", {0.25f, 0.25f, 0.25f, 0.9f}, {0.55f, 0.55f, 0.55f, 1});
    button.active.background = MakePanel("gui button active", {0.4f, 0.4f, 0.4f, 0.9f}, {0.8f, 0.8f, 0.8f, 1});

    box.alignment = TextAnchor::UpperCenter;
    box.padding = {4, 4, 4, 4};
    box.border = {2, 2, 2, 2};
    box.clipping = TextClipping::Clip;
    box.normal.background = MakePanel("gui box", {0.1f, 0.1f, 0.1f, 0.7f}, {0.4f, 0.4f, 0.4f, 0.8f});

    // Copied last, once label is set up; later edits to label do not reach it.
    missing_ = label;
}

GUIStyle* GUISkin::FindStyle(std::string_view name) {
    // Custom styles are searched first, so one named "button" in customStyles hides the default.
    for (GUIStyle& s : customStyles)
        if (s.name == name) return &s;
    if (name == "label") return &label;
    if (name == "button") return &button;
    if (name == "box") return &box;
    return nullptr;
}

GUIStyle& GUISkin::GetStyle(std::string_view name) {
    if (GUIStyle* s = FindStyle(name)) return *s;
    if (Log::Enabled(LogLevel::Debug)) Log::Debug("GUI style not in skin: " + std::string(name));
    return missing_;
}

const GUIStyle& GUISkin::GetStyle(std::string_view name) const { return const_cast<GUISkin*>(this)->GetStyle(name); }

GUIStyle& GUISkin::AddStyle(GUIStyle style) {
    // A default's name overwrites that default in place unless a custom style already has the
    // name.
    if (GUIStyle* s = FindStyle(style.name)) return *s = std::move(style);
    // Growing the vector can move its elements, which invalidates references and pointers to
    // custom styles obtained earlier.
    return customStyles.emplace_back(std::move(style));
}

}  // namespace rc
