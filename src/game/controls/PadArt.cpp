#include "game/controls/PadArt.h"

#include <algorithm>
#include <cmath>

namespace rc {

namespace {

// Coverage of a shape given by its signed distance in pixels (negative inside), with a
// one-pixel soft edge.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    return std::hypot(px - ax - vx * t, py - ay - vy * t);
}

// Inside a triangle (a, b, c): distance to its edges, negative inside.
float TriangleDistance(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    const float d = std::min({SegmentDistance(px, py, ax, ay, bx, by), SegmentDistance(px, py, bx, by, cx, cy),
                              SegmentDistance(px, py, cx, cy, ax, ay)});
    auto side = [](float x0, float y0, float x1, float y1, float x, float y) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    const float s1 = side(ax, ay, bx, by, px, py), s2 = side(bx, by, cx, cy, px, py), s3 = side(cx, cy, ax, ay, px, py);
    const bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
    return inside ? -d : d;
}

float RoundedBoxDistance(float px, float py, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(px - cx) - hw + r, qy = std::fabs(py - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A w x h picture from a colour function of the pixel centre (x right, y down), painted on its
// first use: a run that never draws the controls (headless) never pays for them. The size is
// known at once, so layouts that read it need not wait. The function is kept by value.
template <class ColorAt>
TexturePtr PaintColor(int w, int h, const char* name, ColorAt color) {
    auto tex = std::make_shared<Texture2D>(w, h, name);
    tex->PaintLater([color = std::move(color)](Texture2D& t) {
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) t.SetPixel(x, y, color(x + 0.5f, y + 0.5f));
    });
    return tex;
}

// A white picture from an alpha function of the pixel centre.
template <class AlphaAt>
TexturePtr Paint(int w, int h, const char* name, AlphaAt alpha) {
    return PaintColor(w, h, name, [alpha = std::move(alpha)](float x, float y) {
        return Color(1, 1, 1, std::clamp(alpha(x, y), 0.0f, 1.0f));
    });
}

// A rounded frame with a faint fill: the pad's area reads as one surface.
float Frame(float x, float y, float w, float h) {
    const float d = RoundedBoxDistance(x, y, w * 0.5f, h * 0.5f, w * 0.5f - 2, h * 0.5f - 2, 14);
    return std::max(0.25f * Cover(d), Cover(std::fabs(d + 2) - 2));
}

}  // namespace

TexturePtr PadArt::Throttle() {
    constexpr int W = 96, H = 256;
    // Rows run top to bottom: the reverse line sits at 65 % of the height from the top.
    constexpr float line = H * 0.65f;
    return Paint(W, H, "pad/throttle", [=](float x, float y) {
        float a = Frame(x, y, W, H);
        a = std::max(a, Cover(std::fabs(y - line) - 1.5f) * (x > 10 && x < W - 10 ? 1.0f : 0.0f));
        a = std::max(a, Cover(TriangleDistance(x, y, W * 0.5f, 40, W * 0.2f, 100, W * 0.8f, 100)));
        a = std::max(a, Cover(TriangleDistance(x, y, W * 0.5f, H - 20, W * 0.25f, line + 22, W * 0.75f, line + 22)));
        return a;
    });
}

TexturePtr PadArt::Steer() {
    constexpr int W = 256, H = 96;
    return Paint(W, H, "pad/steer", [=](float x, float y) {
        float a = Frame(x, y, W, H);
        a = std::max(a, Cover(std::fabs(x - W * 0.5f) - 1.0f) * (y > 14 && y < H - 14 ? 0.6f : 0.0f));
        a = std::max(a, Cover(TriangleDistance(x, y, 24, H * 0.5f, 84, H * 0.2f, 84, H * 0.8f)));
        a = std::max(a, Cover(TriangleDistance(x, y, W - 24, H * 0.5f, W - 84, H * 0.2f, W - 84, H * 0.8f)));
        return a;
    });
}

TexturePtr PadArt::Wheel() {
    constexpr int S = 256;
    constexpr float c = S * 0.5f, rim = S * 0.44f, hub = S * 0.12f;
    return Paint(S, S, "pad/wheel", [=](float x, float y) {
        const float r = std::hypot(x - c, y - c);
        float a = Cover(std::fabs(r - rim) - 12);
        a = std::max(a, Cover(r - hub));
        // Spokes to the left, right and bottom; the top stays open under the mark.
        a = std::max(a, Cover(SegmentDistance(x, y, c, c, c - rim, c) - 7));
        a = std::max(a, Cover(SegmentDistance(x, y, c, c, c + rim, c) - 7));
        a = std::max(a, Cover(SegmentDistance(x, y, c, c, c, c + rim) - 7));
        const float mark = Cover(RoundedBoxDistance(x, y, c, c - rim, 8, 16, 3));
        return std::max(a * 0.85f, mark);
    });
}

TexturePtr PadArt::Brake(bool pressed) {
    constexpr int S = 128;
    constexpr float c = S * 0.5f;
    return Paint(S, S, pressed ? "pad/brake1" : "pad/brake0", [=](float x, float y) {
        const float d = RoundedBoxDistance(x, y, c, c, c - 6, c - 6, 18);
        // A pedal: an upright plate with grip ribs cut into it, on a short arm below.
        const float plate = Cover(RoundedBoxDistance(x, y, c, c - 8, 24, 34, 8));
        const float arm = Cover(RoundedBoxDistance(x, y, c, c + 36, 6, 12, 3));
        float ribs = 0;
        for (int i = -1; i <= 1; ++i)
            ribs = std::max(ribs, Cover(RoundedBoxDistance(x, y, c, c - 8 + i * 18.0f, 15, 3.5f, 2)));
        const float pedal = std::max(plate * (1.0f - 0.8f * ribs), arm);
        if (pressed) return std::max({0.45f * Cover(d), Cover(std::fabs(d + 3) - 3), pedal});
        return std::max(Cover(std::fabs(d + 4) - 4), 0.85f * pedal);
    });
}

TexturePtr PadArt::ObjectiveArrow() {
    constexpr int S = 64;
    // Rows run top to bottom: the head at the top, the shaft below it.
    auto shape = [](float x, float y) {
        const float head = TriangleDistance(x, y, S * 0.5f, 5, 7, 34, S - 7, 34);
        const float shaft = RoundedBoxDistance(x, y, S * 0.5f, 45, 9, 14, 3);
        return std::min(head, shaft);
    };
    return PaintColor(S, S, "img/fleche", [=](float x, float y) {
        const float d = shape(x, y);
        const float fill = Cover(d + 3);  // the inside, three pixels in from the edge
        const float all = Cover(d);       // the inside with its rim
        const float shade = 0.12f + 0.88f * (all > 0 ? fill / all : 0.0f);
        return Color(shade, shade, shade * 0.9f, all);
    });
}

TexturePtr PadArt::Star(const Color& fill, const char* name) {
    constexpr int S = 64;
    constexpr float kPi = 3.14159265f;
    // Ten corners, alternately the points and the inner notches, the first point straight up.
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? 30.0f : 12.5f;
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        px[i] = S * 0.5f + r * std::cos(a);
        py[i] = S * 0.53f + r * std::sin(a);
    }
    auto distance = [=](float x, float y) {
        float d = 1e9f;
        bool inside = false;
        for (int i = 0, j = 9; i < 10; j = i++) {
            d = std::min(d, SegmentDistance(x, y, px[j], py[j], px[i], py[i]));
            if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
        }
        return inside ? -d : d;
    };
    return PaintColor(S, S, name, [=](float x, float y) {
        const float d = distance(x, y);
        const float all = Cover(d), inner = Cover(d + 2.5f);
        const float k = all > 0 ? 0.45f + 0.55f * inner / all : 0.0f;  // the rim at 45 % brightness
        return Color(fill.r * k, fill.g * k, fill.b * k, all * fill.a);
    });
}

TexturePtr PadArt::GaugeFrame(const Color& rim, const char* name) {
    constexpr int W = 160, H = 24;
    return PaintColor(W, H, name, [=](float x, float y) {
        const float d = RoundedBoxDistance(x, y, W * 0.5f, H * 0.5f, W * 0.5f - 1, H * 0.5f - 1, 6);
        // A two-pixel rim with a dark line inside it, so the frame reads on sky and road.
        const float outer = Cover(std::fabs(d + 1.5f) - 1.5f);
        const float inner = Cover(std::fabs(d + 3.5f) - 0.5f);
        const float a = std::max(outer, 0.6f * inner);
        const float k = outer >= inner ? 1.0f : 0.1f;
        return Color(rim.r * k, rim.g * k, rim.b * k, a * rim.a);
    });
}

TexturePtr PadArt::GaugeMarker(const Color& fill, const char* name) {
    constexpr int W = 8, H = 24;
    return PaintColor(W, H, name, [=](float x, float y) {
        const float d = RoundedBoxDistance(x, y, W * 0.5f, H * 0.5f, W * 0.5f - 0.5f, H * 0.5f - 0.5f, 2);
        const float all = Cover(d), inner = Cover(d + 1.5f);
        const float k = all > 0 ? 0.25f + 0.75f * inner / all : 0.0f;
        return Color(fill.r * k, fill.g * k, fill.b * k, all * fill.a);
    });
}

TexturePtr PadArt::Solid(const Color& c, const char* name) {
    auto tex = std::make_shared<Texture2D>(4, 4, name);
    tex->Fill(c);
    return tex;
}

}  // namespace rc
