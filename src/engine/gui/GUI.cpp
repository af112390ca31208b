/*
 * Turns immediate-mode calls into a list of draw commands and answers button clicks from the input
 * of the same pass. BeginFrame stores the input, notes where new presses began and empties the
 * recording. Drawing calls then append commands holding the tint, matrix and depth set at that
 * moment, so changing these affects only later calls. EndFrame forgets finished presses and swaps
 * the recording into the list that LastFrame and ToJson read. Both lists and the press positions
 * live in one static State.
 */
#include "engine/gui/GUI.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace rc {

Color GUI::color = Color::white();
Color GUI::contentColor = Color::white();
Color GUI::backgroundColor = Color::white();
Matrix4x4 GUI::matrix;
int GUI::depth = 0;
bool GUI::enabled = true;
std::shared_ptr<GUISkin> GUI::skin;

namespace {

// Where each tracked finger came down, so that its release can be matched against a button.
struct FingerDown {
    // -1 marks a free slot, so FindFinger(-1) finds room for a new finger.
    int fingerId = -1;
    Vector2 began;
};

struct State {
    GUIInput input;
    Vector2 screen;
    bool pointerDown = false;  // pressPosition is that of the current mouse press
    Vector2 pressPosition;
    std::array<FingerDown, GUIInput::kMaxTouches> fingers;
    DrawList recording, last;
};

State& S() {
    static State s;
    return s;
}

FingerDown* FindFinger(int id) {
    for (FingerDown& f : S().fingers)
        if (f.fingerId == id) return &f;
    return nullptr;
}

bool IsIdentity(const Matrix4x4& m) { return m == Matrix4x4::identity(); }

// Whether a press that started at `down` and is now at `now` lies within rect in GUI::matrix's space.
struct HitTest {
    // Worked out once per HitTest, so a single inverse serves the mouse and the fingers tested
    // against one rectangle. GUI::matrix must already be set when the HitTest is created.
    bool identity = IsIdentity(GUI::matrix);
    Matrix4x4 inverse = identity ? Matrix4x4{} : GUI::matrix.inverse();
    bool Inside(const Rect& r, Vector2 down, Vector2 now) const {
        if (!identity) {
            // Rectangles are given before GUI::matrix but input arrives after it, so the points go
            // back through the inverse. With a scale of 2 about the origin, a pointer at (100, 40)
            // is tested as (50, 20).
            down = GUIUtility::Transform(inverse, down);
            now = GUIUtility::Transform(inverse, now);
        }
        return r.Contains(down) && r.Contains(now);
    }
};

enum class Press { None, Held, Clicked };

Press PressOn(const Rect& r) {
    if (!GUI::enabled) return Press::None;
    const State& s = S();
    const HitTest hit;
    Press result = Press::None;
    if (s.pointerDown && hit.Inside(r, s.pressPosition, s.input.position)) {
        // Tested before held, because in the pass of the release the button is normally no longer
        // held.
        if (s.input.released) return Press::Clicked;
        if (s.input.held) result = Press::Held;
    }
    for (int i = 0; i < s.input.touchCount; ++i) {
        const GUIInput::Touch& t = s.input.touches[static_cast<size_t>(i)];
        // A cancelled touch neither holds nor clicks; EndFrame still frees its slot.
        if (t.phase == GUIInput::Phase::Canceled) continue;
        const FingerDown* f = FindFinger(t.fingerId);
        // A tap short enough to begin and end between two passes only ever shows its end.
        const Vector2 began = f ? f->began : t.position;
        if (!hit.Inside(r, began, t.position)) continue;
        if (t.phase == GUIInput::Phase::Ended) return Press::Clicked;
        // No return here: a finger later in the array may have ended on the same button, and its
        // click takes precedence over this hold.
        result = Press::Held;
    }
    return result;
}

void Record(GUICommandKind kind, const Rect& rect, std::string_view text, const GUIStyle& style, bool active) {
    DrawList& list = S().recording;
    GUICommand& c = list.Add(kind);
    c.rect = rect;
    // The caller's view may dangle once the call returns, while the list is read after the pass,
    // so the command keeps what Store returns.
    c.text = list.Store(text);
    c.styleName = list.Store(style.name);
    c.fontSize = style.ResolvedFontSize();
    c.alignment = style.alignment;
    c.wordWrap = style.wordWrap;
    c.clip = style.clipping == TextClipping::Clip;
    // Text is laid out inside the padding: a 100 × 30 button with padding 6, 6, 3, 3 leaves 88 ×
    // 24, starting 6 right and 3 down.
    c.contentRect = style.padding.Remove(rect);
    c.font = style.ResolvedFont();
    // The active state counts only if it has a background. An active state with just a text colour
    // is ignored, and normal supplies both.
    const GUIStyleState& state = active && style.active.background ? style.active : style.normal;
    c.texture = state.background;
    c.border = style.border;
    c.color = GUI::color * GUI::backgroundColor;
    c.textColor = state.textColor * GUI::contentColor * GUI::color;
    c.matrix = GUI::matrix;
    c.depth = GUI::depth;
}

void RecordTexture(GUICommandKind kind, const Rect& rect, const TexturePtr& image, const Rect& uv, bool alphaBlend) {
    GUICommand& c = S().recording.Add(kind);
    c.rect = rect;
    c.contentRect = rect;
    c.texture = image;
    c.uv = uv;
    c.alphaBlend = alphaBlend;
    // Images take GUI::color alone; contentColor and backgroundColor do not affect them.
    c.color = GUI::color;
    c.textColor = GUI::color;
    c.matrix = GUI::matrix;
    c.depth = GUI::depth;
}

}  // namespace

void GUIInput::AddTouch(int fingerId, Vector2 p, Phase phase) {
    if (touchCount >= kMaxTouches) return;
    touches[static_cast<size_t>(touchCount++)] = Touch{fingerId, p, phase};
}

// Touches neither the input nor the recording, so it can run between components in mid-pass
// without losing commands or presses.
void GUI::ResetState() {
    color = contentColor = backgroundColor = Color::white();
    matrix = Matrix4x4::identity();
    depth = 0;
    enabled = true;
    skin.reset();
}

void GUI::BeginFrame(const GUIInput& input, Vector2 screenSize) {
    State& s = S();
    s.input = input;
    // touchCount is a public field, so it is clamped here; the loops below and in PressOn and
    // EndFrame index the array by it.
    s.input.touchCount = std::clamp(input.touchCount, 0, GUIInput::kMaxTouches);
    s.screen = screenSize;
    if (input.pressed) {
        s.pointerDown = true;
        s.pressPosition = input.position;
    }
    for (int i = 0; i < s.input.touchCount; ++i) {
        const GUIInput::Touch& t = s.input.touches[static_cast<size_t>(i)];
        if (t.phase != GUIInput::Phase::Began) continue;
        // An id that is already tracked gets its start position overwritten instead of taking a
        // second slot. If no slot is free, the finger stays untracked and PressOn uses its current
        // position as its start.
        FingerDown* f = FindFinger(t.fingerId);
        if (!f) f = FindFinger(-1);
        if (f) *f = FingerDown{t.fingerId, t.position};
    }
    s.recording.Clear();
    ResetState();
}

void GUI::EndFrame() {
    State& s = S();
    // Done after the components have run, because the pass with the release still needs
    // pressPosition to decide whether a click completed.
    s.pointerDown = s.pointerDown && s.input.held && !s.input.released;
    for (int i = 0; i < s.input.touchCount; ++i) {
        const GUIInput::Touch& t = s.input.touches[static_cast<size_t>(i)];
        if (t.phase == GUIInput::Phase::Ended || t.phase == GUIInput::Phase::Canceled)
            if (FingerDown* f = FindFinger(t.fingerId)) *f = FingerDown{};
    }
    s.recording.SortByDepthWhenRead();
    // The older list lands in recording, where the next BeginFrame clears it.
    s.recording.Swap(s.last);
}

Vector2 GUI::ScreenSize() { return S().screen; }

// Built on first use and shared from then on. Edits to this skin persist across passes, since
// ResetState only drops GUI::skin.
const std::shared_ptr<GUISkin>& GUI::DefaultSkin() {
    static const std::shared_ptr<GUISkin> builtIn = std::make_shared<GUISkin>();
    return builtIn;
}

const GUISkin& GUI::CurrentSkin() { return skin ? *skin : *DefaultSkin(); }

void GUI::Label(const Rect& rect, std::string_view text) { Label(rect, text, CurrentSkin().label); }
void GUI::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
    Record(GUICommandKind::Label, rect, text, style, false);
}

void GUI::Box(const Rect& rect, std::string_view text) { Box(rect, text, CurrentSkin().box); }
void GUI::Box(const Rect& rect, std::string_view text, const GUIStyle& style) {
    Record(GUICommandKind::Box, rect, text, style, false);
}

bool GUI::Button(const Rect& rect, std::string_view text) { return Button(rect, text, CurrentSkin().button); }
bool GUI::Button(const Rect& rect, std::string_view text, const GUIStyle& style) {
    // Tested before recording because the look depends on the result. In the pass of the click the
    // button is already drawn in its normal state.
    const Press p = PressOn(rect);
    Record(GUICommandKind::Button, rect, text, style, p == Press::Held);
    return p == Press::Clicked;
}

void GUI::DrawTexture(const Rect& rect, const TexturePtr& image, ScaleMode mode, bool alphaBlend, float imageAspect) {
    if (!image) {
        Log::Debug("GUI::DrawTexture without a texture");
        return;
    }
    // Zero or less means the image's own proportions: 200 × 100 pixels give 2. If the height is 0
    // the aspect stays unset and the image is stretched.
    if (imageAspect <= 0 && image->height() > 0)
        imageAspect = static_cast<float>(image->width()) / static_cast<float>(image->height());
    Rect drawn = rect, uv{0, 0, 1, 1};
    if (mode != ScaleMode::StretchToFill && imageAspect > 0 && rect.width > 0 && rect.height > 0) {
        const float rectAspect = rect.width / rect.height;
        if (mode == ScaleMode::ScaleToFit) {
            // An image wider than the rectangle keeps the full width and is centred vertically;
            // otherwise the height is kept. A square image in a 200 × 100 rectangle is drawn 100
            // wide, 50 from the left.
            if (imageAspect > rectAspect) {
                drawn.height = rect.width / imageAspect;
                drawn.y = rect.y + (rect.height - drawn.height) * 0.5f;
            } else {
                drawn.width = rect.height * imageAspect;
                drawn.x = rect.x + (rect.width - drawn.width) * 0.5f;
            }
        } else if (imageAspect > rectAspect) {  // ScaleAndCrop: cut the image's sides
            // Aspect 2 in a square rectangle shows the middle half of the image: uv.width 0.5,
            // uv.x 0.25.
            uv.width = rectAspect / imageAspect;
            uv.x = (1 - uv.width) * 0.5f;
        } else {  // ... or its top and bottom
            uv.height = imageAspect / rectAspect;
            uv.y = (1 - uv.height) * 0.5f;
        }
    }
    RecordTexture(GUICommandKind::Texture, drawn, image, uv, alphaBlend);
}

void GUI::DrawTextureWithTexCoords(const Rect& rect, const TexturePtr& image, const Rect& texCoords, bool alphaBlend) {
    if (!image) {
        Log::Debug("GUI::DrawTextureWithTexCoords without a texture");
        return;
    }
    RecordTexture(GUICommandKind::TextureUV, rect, image, texCoords, alphaBlend);
}

const DrawList& GUI::LastFrame() { return S().last; }

nlohmann::json GUI::ToJson() {
    nlohmann::json out = nlohmann::json::array();
    for (const GUICommand& c : S().last.commands()) {
        const char* kind = c.kind == GUICommandKind::Label    ? "label"
                           : c.kind == GUICommandKind::Button ? "button"
                           : c.kind == GUICommandKind::Box    ? "box"
                                                              : nullptr;
        // Textures have no kind here and are left out, as are boxes without text; empty labels and
        // buttons stay in.
        if (!kind || (c.kind == GUICommandKind::Box && c.text.empty())) continue;
        out.push_back({{"kind", kind},
                       {"text", std::string(c.text)},
                       {"rect", {{"x", c.rect.x}, {"y", c.rect.y}, {"width", c.rect.width}, {"height", c.rect.height}}},
                       {"style", std::string(c.styleName)},
                       {"color", {c.textColor.r, c.textColor.g, c.textColor.b, c.textColor.a}}});
    }
    return out;
}

void GUIUtility::RotateAroundPivot(float angleDegrees, Vector2 pivot) {
    // With y down, a positive angle turns clockwise on screen.
    const float a = angleDegrees * Mathf::Deg2Rad, c = std::cos(a), s = std::sin(a);
    Matrix4x4 m;
    m.at(0, 0) = c;
    m.at(0, 1) = -s;
    m.at(1, 0) = s;
    m.at(1, 1) = c;
    // The translation keeps the pivot fixed. Turning 90 degrees about (10, 10) takes (20, 10) to
    // (10, 20).
    m.at(0, 3) = pivot.x - c * pivot.x + s * pivot.y;
    m.at(1, 3) = pivot.y - s * pivot.x - c * pivot.y;
    // Multiplying from the left applies the rotation after the existing matrix, so pivot is a
    // point in the already transformed space.
    GUI::matrix = m * GUI::matrix;
}

void GUIUtility::ScaleAroundPivot(Vector2 scale, Vector2 pivot) {
    Matrix4x4 m;
    m.at(0, 0) = scale.x;
    m.at(1, 1) = scale.y;
    // Scaling by 2 about x = 50 gives an offset of -50: 50 stays at 50 and 60 moves to 70.
    m.at(0, 3) = pivot.x - scale.x * pivot.x;
    m.at(1, 3) = pivot.y - scale.y * pivot.y;
    GUI::matrix = m * GUI::matrix;
}

Vector2 GUIUtility::Transform(const Matrix4x4& m, Vector2 p) {
    const Vector3 q = m.MultiplyPoint3x4(Vector3(p.x, p.y, 0));
    return {q.x, q.y};
}

}  // namespace rc
