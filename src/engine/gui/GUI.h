// The immediate-mode GUI: labels, buttons, boxes and textures drawn from OnGUI into a per-pass draw list.
#pragma once

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/Texture2D.h"
#include "engine/gui/DrawList.h"
#include "engine/gui/Font.h"
#include "engine/gui/GUIStyle.h"

namespace rc {

// Pointer and touches for one GUI pass, in GUI space (origin top-left, y down). The engine fills it from
// its input module each frame.
struct GUIInput {
    enum class Phase : uint8_t { Began, Moved, Stationary, Ended, Canceled };
    struct Touch {
        int fingerId = 0;
        Vector2 position;
        Phase phase = Phase::Began;
    };
    static constexpr int kMaxTouches = 10;

    Vector2 position;       // mouse or primary pointer
    bool pressed = false;   // went down in this frame
    bool released = false;  // went up in this frame
    bool held = false;      // is down now
    std::array<Touch, kMaxTouches> touches{};
    int touchCount = 0;

    // Ignored beyond kMaxTouches.
    void AddTouch(int fingerId, Vector2 position, Phase phase);
};

enum class ScaleMode : uint8_t { StretchToFill, ScaleAndCrop, ScaleToFit };

class GUI {
public:
    // GUI state that OnGUI code sets; ResetState restores these defaults.
    static Color color;                    // tint of everything drawn
    static Color contentColor;             // tint of text (on top of color)
    static Color backgroundColor;          // tint of style backgrounds (on top of color)
    static Matrix4x4 matrix;               // applied to everything drawn; save and restore it by value
    static int depth;                      // lower depth draws on top of higher depth
    // Commands at this depth or lower draw over the retained interface too (full-screen adverts).
    static constexpr int kOverCanvasesDepth = -1000;
    static bool enabled;                   // when false, buttons draw but do not react
    static std::shared_ptr<GUISkin> skin;  // none: the built-in skin

    // Frame protocol: BeginFrame, then every component's OnGUI, then EndFrame. BeginFrame clears the
    // recording and resets the state; the engine calls ResetState again before each component's OnGUI so
    // that one component's colour, matrix, depth or skin does not leak into the next.
    static void BeginFrame(const GUIInput& input, Vector2 screenSize);
    static void EndFrame();
    static void ResetState();

    static Vector2 ScreenSize();
    static const GUISkin& CurrentSkin();
    static const std::shared_ptr<GUISkin>& DefaultSkin();

    static void Label(const Rect& rect, std::string_view text);
    static void Label(const Rect& rect, std::string_view text, const GUIStyle& style);
    static void Box(const Rect& rect, std::string_view text);
    static void Box(const Rect& rect, std::string_view text, const GUIStyle& style);
    // True in the pass in which a click on the button completes: the mouse, or one finger, went down inside
    // the rectangle and came up inside it. Buttons need no ids: each call hit-tests that pass's input (in
    // the button's own space, through the inverse of GUI::matrix), so two fingers can press two buttons;
    // overlapping buttons both report the click.
    static bool Button(const Rect& rect, std::string_view text);
    static bool Button(const Rect& rect, std::string_view text, const GUIStyle& style);
    static void DrawTexture(const Rect& rect, const TexturePtr& image, ScaleMode mode = ScaleMode::StretchToFill,
                            bool alphaBlend = true, float imageAspect = 0);
    // texCoords: normalised window into the texture, origin bottom-left.
    static void DrawTextureWithTexCoords(const Rect& rect, const TexturePtr& image, const Rect& texCoords,
                                         bool alphaBlend = true);

    // The commands of the last completed pass, in drawing order.
    static const DrawList& LastFrame();
    // Labels, buttons and boxes with text of the last pass: [{kind, text, rect{x,y,width,height}, style,
    // color[r,g,b,a]}], rectangles before GUI::matrix. For state dumps and tests.
    static nlohmann::json ToJson();
};

class GUIUtility {
public:
    // GUI::matrix = rotation by angleDegrees (clockwise on screen) about pivot × GUI::matrix.
    static void RotateAroundPivot(float angleDegrees, Vector2 pivot);
    // GUI::matrix = scale about pivot × GUI::matrix.
    static void ScaleAroundPivot(Vector2 scale, Vector2 pivot);
    // Where a GUI-space point lands on screen under a matrix.
    static Vector2 Transform(const Matrix4x4& m, Vector2 p);
};

}  // namespace rc
