#include "world/CarModels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Mesh.h"
#include "engine/render/Flare.h"
#include "engine/render/MeshRenderer.h"
#include "game/missions/Gyrophare.h"
#include "world/Cars.h"

namespace rc::world {

namespace {

// ---- Colours --------------------------------------------------------------------------------

constexpr Color kGlass{0.07f, 0.09f, 0.12f, 1};
constexpr Color kBlack{0.06f, 0.06f, 0.065f, 1};
constexpr Color kUnder{0.1f, 0.1f, 0.11f, 1};
constexpr Color kChrome{0.78f, 0.8f, 0.84f, 1};
constexpr Color kHead{1, 0.97f, 0.82f, 1};
constexpr Color kTail{0.9f, 0.04f, 0.03f, 1};
constexpr Color kIndicator{1, 0.55f, 0.05f, 1};
// The paint is white in the mesh (the renderer's tint is the colour); the sides a touch darker
// than the top so the shape still reads under a flat sun.
constexpr Color kPaintTop{1, 1, 1, 1};
constexpr Color kPaintSide{0.86f, 0.86f, 0.86f, 1};

// ---- Mesh helpers ---------------------------------------------------------------------------

// Three meshes per car: the painted shell, unpainted lit trim (glass, bumpers, tyres' arches) and
// unlit lamps.
struct Parts {
    MeshPtr paint = std::make_shared<Mesh>();
    MeshPtr trim = std::make_shared<Mesh>();
    MeshPtr lamps = std::make_shared<Mesh>();
    Vector3 tailLamp;  // centre of the right taillight's face
    Vector2 tailSize;  // its width and height
};

// A flat polygon (convex, 3 or 4 corners in order) facing away from the `outward` side: the winding
// is fixed from the corners, so callers only say which side is out.
void Face(Mesh& m, std::initializer_list<Vector3> corners, const Color& c, const Vector3& outward) {
    const Vector3* p = corners.begin();
    const size_t n = corners.size();
    Vector3 normal = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
    if (n == 4) normal = normal + Vector3::Cross(p[2] - p[0], p[3] - p[0]);
    const float area = normal.magnitude();
    if (area < 1e-6f) return;  // collapsed: the end of a taper
    const bool flip = Vector3::Dot(normal, outward) < 0;
    normal = (flip ? -normal : normal) / area;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (size_t i = 0; i < n; ++i) {
        m.vertices.push_back(p[i]);
        m.normals.push_back(normal);
        m.colors.push_back(c);
    }
    // Corners in winding order seen from outside; a quad that is not quite flat is split along the
    // diagonal that keeps both halves facing out, and a collapsed half is left out.
    std::array<std::uint32_t, 4> o{0, 1, 2, 3};
    if (flip) o = {0, 3, 2, 1};
    if (n == 3) o = flip ? std::array<std::uint32_t, 4>{0, 2, 1, 0} : std::array<std::uint32_t, 4>{0, 1, 2, 0};
    auto facing = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        return Vector3::Dot(Vector3::Cross(p[o[b]] - p[o[a]], p[o[c]] - p[o[a]]), normal);
    };
    std::array<std::array<std::uint32_t, 3>, 2> tris{{{0, 1, 2}, {0, 2, 3}}};
    if (n == 4 && (facing(0, 1, 2) <= 0 || facing(0, 2, 3) <= 0)) tris = {{{0, 1, 3}, {1, 2, 3}}};
    for (size_t t = 0; t < (n == 4 ? 2u : 1u); ++t) {
        const auto& tri = tris[t];
        if (facing(tri[0], tri[1], tri[2]) <= 1e-9f) continue;
        m.triangles.insert(m.triangles.end(), {base + o[tri[0]], base + o[tri[1]], base + o[tri[2]]});
    }
}

void Box(Mesh& m, const Vector3& c, const Vector3& size, const Color& col) {
    const Vector3 h = size * 0.5f;
    auto P = [&](float x, float y, float z) { return c + Vector3{x * h.x, y * h.y, z * h.z}; };
    Face(m, {P(-1, 1, -1), P(1, 1, -1), P(1, 1, 1), P(-1, 1, 1)}, col, Vector3::up());
    Face(m, {P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1)}, col, Vector3::down());
    Face(m, {P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1)}, col, Vector3::forward());
    Face(m, {P(-1, -1, -1), P(1, -1, -1), P(1, 1, -1), P(-1, 1, -1)}, col, Vector3::back());
    Face(m, {P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1)}, col, Vector3::right());
    Face(m, {P(-1, -1, -1), P(-1, 1, -1), P(-1, 1, 1), P(-1, -1, 1)}, col, Vector3::left());
}

// The same box on both sides of the centre line, at x = ±c.x.
void Pair(Mesh& m, const Vector3& c, const Vector3& size, const Color& col) {
    Box(m, c, size, col);
    Box(m, {-c.x, c.y, c.z}, size, col);
}

// One cross-section of a loft, mirrored about x = 0: a vertical side from `bottom` to `shoulder`
// at half-width `w`, a chamfer in to `wTop` at `top`, and the flat top.
struct Section {
    float z, bottom, shoulder, top, w, wTop;
};

Section Lerp(const Section& a, const Section& b, float z) {
    const float t = std::abs(b.z - a.z) < 1e-5f ? 0 : (z - a.z) / (b.z - a.z);
    auto L = [t](float x, float y) { return x + (y - x) * t; };
    return {z, L(a.bottom, b.bottom), L(a.shoulder, b.shoulder), L(a.top, b.top), L(a.w, b.w), L(a.wTop, b.wTop)};
}

// The right half's outline from the bottom up; the left half is its mirror.
std::array<Vector3, 3> Outline(const Section& s) {
    return {Vector3{s.w, s.bottom, s.z}, Vector3{s.w, s.shoulder, s.z}, Vector3{s.wTop, s.top, s.z}};
}

Vector3 Mirror(const Vector3& v) { return {-v.x, v.y, v.z}; }

// How each band of a loft is coloured, and into which mesh it goes (null: left out).
struct Skin {
    Mesh* side;
    Color sideColor;
    Mesh* chamfer;
    Color chamferColor;
    Mesh* top;
    Color topColor;
    Mesh* bottom;
    Mesh* caps;
    Color capColor;
};

// Sections back to front, joined band by band; `topOf(i)` may recolour the top between sections
// i and i + 1 (a windscreen in a roof loft).
template <class TopOf>
void Loft(const std::vector<Section>& s, const Skin& k, TopOf&& topOf) {
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        const auto a = Outline(s[i]), b = Outline(s[i + 1]);
        if (k.side)
            for (const float x : {1.0f, -1.0f}) {
                auto M = [x](const Vector3& v) { return x > 0 ? v : Mirror(v); };
                Face(*k.side, {M(a[0]), M(a[1]), M(b[1]), M(b[0])}, k.sideColor, {x, 0, 0});
                if (k.chamfer) Face(*k.chamfer, {M(a[1]), M(a[2]), M(b[2]), M(b[1])}, k.chamferColor, {x, 1, 0});
            }
        if (k.top) {
            Mesh* mesh = k.top;
            Color c = k.topColor;
            topOf(i, mesh, c);
            Face(*mesh, {a[2], Mirror(a[2]), Mirror(b[2]), b[2]}, c, {0, 1, 0});
        }
        if (k.bottom) Face(*k.bottom, {a[0], Mirror(a[0]), Mirror(b[0]), b[0]}, kUnder, {0, -1, 0});
    }
    if (!k.caps) return;
    for (const bool front : {false, true}) {
        const Section& e = front ? s.back() : s.front();
        const auto o = Outline(e);
        const Vector3 out{0, 0, front ? 1.0f : -1.0f};
        Face(*k.caps, {o[0], o[1], Mirror(o[1]), Mirror(o[0])}, k.capColor, out);
        Face(*k.caps, {o[1], o[2], Mirror(o[2]), Mirror(o[1])}, k.capColor, out);
    }
}

// ---- The shell and the glasshouse -----------------------------------------------------------

// Where car `number`'s wheels are and how big, from its tuning.
struct Chassis {
    float halfWheelbase, halfTrack, radius;
    float wheelY;  // wheel centre at rest
    float halfWidth;  // of the body's sides: the tyres stand a little proud of them
};

Chassis ChassisOf(int number) {
    const CarTuning& t = CarTuningOf(number);
    return {t.halfWheelbase, t.halfTrack, t.wheelRadius, kWheelMountY - kSuspension * 0.5f, t.halfTrack + 0.07f};
}

// The lower body, from its key sections back to front: between them the outline runs straight, and
// the bottom edge rises into an arch over each axle.
void Shell(Parts& p, const Chassis& c, std::vector<Section> keys) {
    std::vector<float> zs;
    for (const Section& k : keys) zs.push_back(k.z);
    const float archHalf = c.radius + 0.12f;
    for (const float axle : {-c.halfWheelbase, c.halfWheelbase})
        for (const float d : {-archHalf, -archHalf * 0.55f, archHalf * 0.55f, archHalf})
            if (axle + d > keys.front().z && axle + d < keys.back().z) zs.push_back(axle + d);
    std::sort(zs.begin(), zs.end());
    std::vector<Section> s;
    const float archTop = c.wheelY + c.radius + 0.06f;
    for (const float z : zs) {
        size_t i = 0;
        while (i + 2 < keys.size() && keys[i + 1].z < z) ++i;
        Section x = Lerp(keys[i], keys[i + 1], z);
        for (const float axle : {-c.halfWheelbase, c.halfWheelbase}) {
            const float d = std::abs(z - axle);
            if (d < archHalf - 1e-4f) {
                const float t = std::clamp((archHalf - d) / (archHalf * 0.45f), 0.0f, 1.0f);
                x.bottom = std::max(x.bottom, x.bottom + (archTop - x.bottom) * t);
            }
        }
        x.bottom = std::min(x.bottom, x.shoulder - 0.06f);
        s.push_back(x);
    }
    Loft(s, {p.paint.get(), kPaintSide, p.paint.get(), kPaintTop, p.paint.get(), kPaintTop, p.trim.get(), p.paint.get(),
             kPaintSide},
         [](size_t, Mesh*&, Color&) {});
    // The wheel wells: dark blocks inside the arches, so no daylight shows through the body; never
    // above the bonnet of a low nose.
    for (const float axle : {-c.halfWheelbase, c.halfWheelbase}) {
        const float reach = c.radius + 0.05f;
        float top = archTop;
        for (const Section& x : s)
            if (std::abs(x.z - axle) <= reach + 0.2f) top = std::min(top, x.shoulder - 0.03f);
        Box(*p.trim, {0, top - 0.12f, axle}, {2 * c.halfWidth - 0.04f, 0.24f, 2 * reach}, kUnder);
    }
}

// The glasshouse on the belt line: glass sides, a painted roof; `glass(i)` says which tops between
// sections are windscreen or rear window. A vertical rear (the pickup's cab) gets a glass cap.
template <class Glass>
void Cabin(Parts& p, const std::vector<Section>& s, Glass&& glass, bool closeEnds = false) {
    Loft(s, {p.trim.get(), kGlass, p.trim.get(), kGlass, p.paint.get(), kPaintTop, nullptr,
             closeEnds ? p.trim.get() : nullptr, kGlass},
         [&](size_t i, Mesh*& m, Color& c) {
             if (glass(i)) {
                 m = p.trim.get();
                 c = kGlass;
             }
         });
    // Pillars: painted strips up the glass between the doors, so the windows read as windows.
    if (s.size() < 3) return;
    const Section& mid = s[s.size() / 2];
    const float z = mid.z;
    for (const float x : {1.0f, -1.0f}) {
        const Vector3 a{x * (mid.w + 0.005f), mid.bottom, z - 0.05f}, b{x * (mid.wTop + 0.005f), mid.top, z - 0.05f};
        Face(*p.paint, {a, b, b + Vector3{0, 0, 0.1f}, a + Vector3{0, 0, 0.1f}}, kPaintSide, {x, 0.3f, 0});
    }
}

// A glasshouse section: the belt at half-width `w`, the roof line at `top`, half-width `wTop`.
Section Glasshouse(float z, float belt, float top, float w, float wTop) { return {z, belt, belt, top, w, wTop}; }

// Bumpers across each end, head- and taillights on the nose and tail faces.
void Ends(Parts& p, const Chassis& c, float rearZ, float frontZ, float bumperY, float headY, float tailY,
          float lampHalfWidth = 0.2f, float lampHeight = 0.12f) {
    const float w = 2 * c.halfWidth + 0.04f;
    Box(*p.trim, {0, bumperY, frontZ + 0.02f}, {w, 0.16f, 0.14f}, kBlack);
    Box(*p.trim, {0, bumperY, rearZ - 0.02f}, {w, 0.16f, 0.14f}, kBlack);
    const float x = c.halfWidth - lampHalfWidth - 0.06f;
    Pair(*p.lamps, {x, headY, frontZ + 0.005f}, {2 * lampHalfWidth, lampHeight, 0.06f}, kHead);
    Pair(*p.lamps, {x, tailY, rearZ - 0.005f}, {2 * lampHalfWidth, lampHeight, 0.06f}, kTail);
    p.tailLamp = {x, tailY, rearZ - 0.035f};
    p.tailSize = {2 * lampHalfWidth, lampHeight};
    Pair(*p.lamps, {c.halfWidth - 0.04f, headY, frontZ - 0.02f}, {0.06f, lampHeight * 0.8f, 0.1f}, kIndicator);
}

// A dark grille between the headlights.
void Grille(Parts& p, float halfWidth, float y, float z, float height) {
    Box(*p.trim, {0, y, z}, {2 * halfWidth, height, 0.05f}, kBlack);
}

// Door mirrors just ahead of the glass.
void Mirrors(Parts& p, const Chassis& c, float y, float z) {
    Pair(*p.trim, {c.halfWidth + 0.06f, y, z}, {0.12f, 0.1f, 0.08f}, kBlack);
}

// ---- The eight cars ------------------------------------------------------------------------

// Each builder takes the car's chassis and works in metres from the body's origin: wheels at
// ±halfWheelbase, the ground about wheelY - radius below.

// A short, tall town car: little overhang behind, a steep hatch.
void Hatchback(Parts& p, const Chassis& c) {
    const float w = c.halfWidth, rear = -c.halfWheelbase - 0.45f, front = c.halfWheelbase + 0.7f;
    Shell(p, c, {{rear, -0.4f, 0.2f, 0.3f, w, w - 0.08f}, {-c.halfWheelbase, -0.4f, 0.22f, 0.32f, w, w - 0.08f},
                 {c.halfWheelbase - 0.1f, -0.4f, 0.18f, 0.3f, w, w - 0.1f}, {front, -0.38f, 0.05f, 0.14f, w - 0.04f, w - 0.16f}});
    Cabin(p, {Glasshouse(rear + 0.02f, 0.3f, 0.3f, w - 0.08f, w - 0.08f), Glasshouse(rear + 0.12f, 0.3f, 0.86f, w - 0.08f, w - 0.2f),
              Glasshouse(0.1f, 0.31f, 0.9f, w - 0.08f, w - 0.2f), Glasshouse(c.halfWheelbase - 0.1f, 0.3f, 0.3f, w - 0.1f, w - 0.2f)},
          [](size_t i) { return i == 0 || i == 2; });
    Ends(p, c, rear, front, -0.28f, 0.05f, 0.2f, 0.16f, 0.12f);
    Grille(p, 0.3f, -0.06f, front + 0.005f, 0.1f);
    Mirrors(p, c, 0.36f, c.halfWheelbase - 0.25f);
}

// Three boxes: bonnet, cabin, boot.
void Sedan(Parts& p, const Chassis& c) {
    const float w = c.halfWidth, rear = -c.halfWheelbase - 0.85f, front = c.halfWheelbase + 0.8f;
    Shell(p, c, {{rear, -0.38f, 0.22f, 0.3f, w - 0.02f, w - 0.1f}, {-c.halfWheelbase, -0.4f, 0.22f, 0.32f, w, w - 0.08f},
                 {c.halfWheelbase, -0.4f, 0.16f, 0.26f, w, w - 0.1f}, {front, -0.38f, 0.06f, 0.14f, w - 0.03f, w - 0.14f}});
    Cabin(p, {Glasshouse(-c.halfWheelbase - 0.25f, 0.32f, 0.32f, w - 0.08f, w - 0.08f),
              Glasshouse(-c.halfWheelbase + 0.25f, 0.32f, 0.84f, w - 0.08f, w - 0.22f),
              Glasshouse(0.15f, 0.3f, 0.86f, w - 0.09f, w - 0.22f), Glasshouse(c.halfWheelbase - 0.05f, 0.27f, 0.27f, w - 0.1f, w - 0.22f)},
          [](size_t i) { return i == 0 || i == 2; });
    Ends(p, c, rear, front, -0.27f, 0.06f, 0.2f, 0.22f, 0.1f);
    Grille(p, 0.4f, -0.05f, front + 0.005f, 0.1f);
    Mirrors(p, c, 0.36f, c.halfWheelbase - 0.15f);
}

// A high cab up front and an open bed behind it.
void Pickup(Parts& p, const Chassis& c) {
    const float w = c.halfWidth, rear = -c.halfWheelbase - 0.95f, front = c.halfWheelbase + 0.85f;
    const float cabBack = -0.35f, bedFloor = 0.05f, bedTop = 0.42f;
    // The nose and cab floor up to the bonnet; the bed floor behind.
    Shell(p, c, {{rear, -0.28f, bedFloor - 0.02f, bedFloor, w, w}, {cabBack, -0.28f, bedFloor - 0.02f, bedFloor, w, w},
                 {cabBack + 0.01f, -0.3f, 0.35f, 0.42f, w, w - 0.05f}, {front, -0.26f, 0.25f, 0.36f, w, w - 0.08f}});
    // The bed's walls and tailgate, in paint.
    const float bedLen = cabBack - rear;
    Pair(*p.paint, {w - 0.05f, (bedFloor + bedTop) * 0.5f, rear + bedLen * 0.5f}, {0.1f, bedTop - bedFloor, bedLen}, kPaintSide);
    Box(*p.paint, {0, (bedFloor + bedTop) * 0.5f, rear + 0.05f}, {2 * w, bedTop - bedFloor, 0.1f}, kPaintSide);
    Box(*p.trim, {0, bedFloor + 0.01f, rear + bedLen * 0.5f}, {2 * w - 0.2f, 0.02f, bedLen - 0.15f}, kBlack);
    // The cab: a near-vertical back with its window.
    Cabin(p, {Glasshouse(cabBack + 0.01f, 0.42f, 1.08f, w - 0.05f, w - 0.14f), Glasshouse(0.45f, 0.42f, 1.1f, w - 0.05f, w - 0.14f),
              Glasshouse(c.halfWheelbase - 0.05f, 0.4f, 0.4f, w - 0.07f, w - 0.14f)},
          [](size_t i) { return i == 1; }, true);
    Ends(p, c, rear, front, -0.2f, 0.2f, 0.3f, 0.18f, 0.14f);
    Grille(p, 0.5f, 0.08f, front + 0.005f, 0.2f);
    Mirrors(p, c, 0.5f, c.halfWheelbase - 0.15f);
}

// Tall and square, big tyres, a roof rack and the spare wheel on the back door.
void OffRoader(Parts& p, const Chassis& c) {
    const float w = c.halfWidth + 0.02f, rear = -c.halfWheelbase - 0.55f, front = c.halfWheelbase + 0.6f;
    Shell(p, c, {{rear, -0.2f, 0.4f, 0.46f, w, w - 0.04f}, {front - 0.5f, -0.2f, 0.4f, 0.46f, w, w - 0.04f},
                 {front, -0.2f, 0.3f, 0.38f, w, w - 0.06f}});
    Cabin(p, {Glasshouse(rear + 0.02f, 0.46f, 1.12f, w - 0.04f, w - 0.1f), Glasshouse(c.halfWheelbase - 0.35f, 0.46f, 1.15f, w - 0.04f, w - 0.1f),
              Glasshouse(c.halfWheelbase + 0.05f, 0.46f, 0.46f, w - 0.05f, w - 0.1f)},
          [](size_t i) { return i == 1; }, true);
    // Roof rack: two bars and rails.
    for (const float z : {-0.9f, 0.0f, 0.8f}) Box(*p.trim, {0, 1.2f, z}, {2 * w - 0.25f, 0.05f, 0.06f}, kBlack);
    Pair(*p.trim, {w - 0.15f, 1.2f, -0.05f}, {0.05f, 0.08f, 1.9f}, kBlack);
    // Fender flares over the big tyres and a bull bar.
    for (const float axle : {-c.halfWheelbase, c.halfWheelbase})
        Pair(*p.trim, {w + 0.04f, c.wheelY + c.radius + 0.04f, axle}, {0.1f, 0.08f, 2 * c.radius + 0.3f}, kBlack);
    Box(*p.trim, {0, 0.0f, front + 0.15f}, {1.1f, 0.5f, 0.06f}, kBlack);
    // Spare wheel on the back door.
    Box(*p.trim, {0, 0.2f, rear - 0.14f}, {0.7f, 0.7f, 0.22f}, kBlack);
    Box(*p.trim, {0, 0.2f, rear - 0.255f}, {0.36f, 0.36f, 0.02f}, kChrome);
    Ends(p, c, rear, front, -0.12f, 0.24f, 0.36f, 0.14f, 0.14f);
    Grille(p, 0.45f, 0.2f, front + 0.005f, 0.16f);
    Mirrors(p, c, 0.6f, c.halfWheelbase - 0.35f);
}

// A long bonnet with a scoop, a short fastback and a wide stance.
void Muscle(Parts& p, const Chassis& c) {
    const float w = c.halfWidth + 0.03f, rear = -c.halfWheelbase - 0.65f, front = c.halfWheelbase + 0.9f;
    Shell(p, c, {{rear, -0.38f, 0.18f, 0.26f, w - 0.02f, w - 0.1f}, {-c.halfWheelbase, -0.4f, 0.22f, 0.28f, w, w - 0.06f},
                 {c.halfWheelbase, -0.4f, 0.2f, 0.28f, w, w - 0.06f}, {front, -0.36f, 0.16f, 0.22f, w - 0.02f, w - 0.08f}});
    Cabin(p, {Glasshouse(-c.halfWheelbase - 0.45f, 0.27f, 0.27f, w - 0.08f, w - 0.08f),
              Glasshouse(-c.halfWheelbase + 0.45f, 0.28f, 0.72f, w - 0.08f, w - 0.26f),
              Glasshouse(-0.1f, 0.28f, 0.74f, w - 0.08f, w - 0.26f), Glasshouse(0.45f, 0.28f, 0.28f, w - 0.08f, w - 0.22f)},
          [](size_t i) { return i == 0 || i == 2; });
    // The bonnet scoop and a duck-tail lip.
    Box(*p.trim, {0, 0.31f, c.halfWheelbase - 0.1f}, {0.5f, 0.07f, 0.8f}, kBlack);
    Box(*p.paint, {0, 0.29f, rear + 0.08f}, {2 * w - 0.2f, 0.05f, 0.16f}, kPaintTop);
    for (const float axle : {-c.halfWheelbase, c.halfWheelbase})
        Pair(*p.trim, {w + 0.01f, c.wheelY + c.radius + 0.05f, axle}, {0.06f, 0.06f, 2 * c.radius + 0.2f}, kBlack);
    Ends(p, c, rear, front, -0.26f, 0.06f, 0.12f, 0.12f, 0.1f);
    Grille(p, w - 0.12f, 0.06f, front + 0.004f, 0.14f);
    Mirrors(p, c, 0.34f, 0.3f);
}

// Low and wedge-shaped: the nose drops to the road, the cabin sits back, a spoiler on the tail.
void Sports(Parts& p, const Chassis& c) {
    const float w = c.halfWidth, rear = -c.halfWheelbase - 0.6f, front = c.halfWheelbase + 0.85f;
    Shell(p, c, {{rear, -0.42f, 0.14f, 0.22f, w - 0.02f, w - 0.1f}, {-c.halfWheelbase, -0.44f, 0.16f, 0.24f, w, w - 0.1f},
                 {c.halfWheelbase, -0.44f, 0.1f, 0.17f, w, w - 0.12f}, {front, -0.42f, -0.16f, -0.1f, w - 0.05f, w - 0.2f}});
    Cabin(p, {Glasshouse(-c.halfWheelbase - 0.2f, 0.23f, 0.23f, w - 0.1f, w - 0.1f), Glasshouse(-0.55f, 0.2f, 0.6f, w - 0.1f, w - 0.3f),
              Glasshouse(-0.05f, 0.18f, 0.6f, w - 0.1f, w - 0.3f), Glasshouse(c.halfWheelbase - 0.15f, 0.12f, 0.12f, w - 0.12f, w - 0.3f)},
          [](size_t i) { return i == 0 || i == 2; });
    // The rear spoiler on two posts.
    Pair(*p.trim, {w - 0.35f, 0.3f, rear + 0.2f}, {0.05f, 0.16f, 0.08f}, kBlack);
    Box(*p.paint, {0, 0.39f, rear + 0.16f}, {2 * w - 0.2f, 0.04f, 0.28f}, kPaintTop);
    Ends(p, c, rear, front, -0.34f, -0.2f, 0.1f, 0.2f, 0.06f);
    Grille(p, 0.5f, -0.3f, front + 0.02f, 0.08f);
    Mirrors(p, c, 0.24f, 0.35f);
}

// The patrol car: a sedan's body, a push bar and the beacon bar on the roof.
void Police(Parts& p, const Chassis& c) {
    Sedan(p, c);
    const float front = c.halfWheelbase + 0.8f;
    // The livery: white doors whatever the paint, so the patrol car reads as one from afar.
    const float door = c.halfWheelbase - c.radius - 0.16f;
    Pair(*p.trim, {c.halfWidth + 0.006f, -0.07f, 0}, {0.012f, 0.42f, 2 * door}, {0.92f, 0.93f, 0.95f, 1});
    Box(*p.trim, {0, -0.08f, front + 0.16f}, {1.0f, 0.36f, 0.06f}, kBlack);
    Pair(*p.trim, {0.4f, -0.08f, front + 0.08f}, {0.06f, 0.36f, 0.16f}, kBlack);
    // The light bar: a black base and a blue and a red lamp either side.
    Box(*p.trim, {0, 0.9f, -0.05f}, {1.2f, 0.07f, 0.28f}, kBlack);
    Box(*p.lamps, {-0.33f, 0.97f, -0.05f}, {0.5f, 0.09f, 0.24f}, {0.15f, 0.3f, 1, 1});
    Box(*p.lamps, {0.33f, 0.97f, -0.05f}, {0.5f, 0.09f, 0.24f}, {1, 0.08f, 0.06f, 1});
}

// Very low and wide, the cabin pushed forward, air intakes ahead of the rear wheels and a wing.
void Supercar(Parts& p, const Chassis& c) {
    const float w = c.halfWidth + 0.06f, rear = -c.halfWheelbase - 0.7f, front = c.halfWheelbase + 0.9f;
    Shell(p, c, {{rear, -0.44f, 0.1f, 0.16f, w, w - 0.12f}, {-c.halfWheelbase, -0.46f, 0.1f, 0.18f, w, w - 0.12f},
                 {c.halfWheelbase, -0.46f, 0.08f, 0.13f, w, w - 0.14f}, {front, -0.44f, -0.22f, -0.18f, w - 0.06f, w - 0.24f}});
    Cabin(p, {Glasshouse(-c.halfWheelbase + 0.1f, 0.17f, 0.17f, w - 0.16f, w - 0.16f), Glasshouse(-0.6f, 0.15f, 0.46f, w - 0.16f, w - 0.36f),
              Glasshouse(0.0f, 0.12f, 0.46f, w - 0.16f, w - 0.36f), Glasshouse(c.halfWheelbase - 0.15f, 0.1f, 0.1f, w - 0.16f, w - 0.36f)},
          [](size_t i) { return i == 0 || i == 2; });
    // Side intakes, the engine cover's louvres and a wing on tall posts.
    Pair(*p.trim, {w + 0.005f, -0.08f, -c.halfWheelbase + 0.6f}, {0.02f, 0.2f, 0.55f}, kBlack);
    for (int i = 0; i < 3; ++i)
        Box(*p.trim, {0, 0.18f, -c.halfWheelbase - 0.05f + 0.18f * static_cast<float>(i)}, {1.0f, 0.02f, 0.06f}, kBlack);
    Pair(*p.trim, {w - 0.4f, 0.28f, rear + 0.25f}, {0.05f, 0.24f, 0.1f}, kBlack);
    Box(*p.trim, {0, 0.42f, rear + 0.2f}, {2 * w, 0.04f, 0.34f}, kBlack);
    Ends(p, c, rear, front, -0.38f, -0.28f, 0.02f, 0.22f, 0.05f);
    Grille(p, 0.7f, -0.36f, front + 0.02f, 0.08f);
    Mirrors(p, c, 0.2f, 0.2f);
}

using Builder = void (*)(Parts&, const Chassis&);
constexpr std::array<Builder, kCarCount> kBuilders = {Hatchback, Sedan, Pickup, OffRoader, Muscle, Sports, Police, Supercar};
constexpr int kPoliceCar = kPoliceModel;

// Built on first use and shared by every instance of the car.
const Parts& PartsOf(int number) {
    static std::array<Parts, kCarCount> parts;
    static std::array<bool, kCarCount> built{};
    const auto i = static_cast<size_t>(std::clamp(number, 1, kCarCount) - 1);
    if (!built[i]) {
        kBuilders[i](parts[i], ChassisOf(static_cast<int>(i) + 1));
        built[i] = true;
    }
    return parts[i];
}

// An octagonal tyre with a sidewall on each face and a two-tone rim, so the wheel is seen to turn.
MeshPtr WheelMesh(int number) {
    static std::array<MeshPtr, kCarCount> meshes;
    const auto i = static_cast<size_t>(std::clamp(number, 1, kCarCount) - 1);
    if (meshes[i]) return meshes[i];
    const Chassis c = ChassisOf(number);
    const float r = c.radius, half = number == 4 ? 0.17f : 0.13f;
    // Sports cars and the supercar run dark rims, the 4 × 4 plain steel ones.
    const Color rim = number >= 6 && number != kPoliceCar ? Color{0.25f, 0.25f, 0.27f, 1}
                      : number == 4                    ? Color{0.55f, 0.56f, 0.58f, 1}
                                                       : kChrome;
    const Color spoke = Color{rim.r * 0.55f, rim.g * 0.55f, rim.b * 0.55f, 1};
    constexpr int kSides = 10;
    auto m = std::make_shared<Mesh>();
    const float rimR = r * (number == 4 ? 0.55f : 0.66f);
    auto at = [](float rad, int k, float x) {
        const float a = 6.2831853f * static_cast<float>(k) / kSides;
        return Vector3{x, rad * std::cos(a), rad * std::sin(a)};
    };
    for (int k = 0; k < kSides; ++k) {
        const float a = 6.2831853f * (static_cast<float>(k) + 0.5f) / kSides;
        const Vector3 out{0, std::cos(a), std::sin(a)};
        Face(*m, {at(r, k, -half), at(r, k + 1, -half), at(r, k + 1, half), at(r, k, half)}, kBlack, out);
        for (const float x : {-half, half}) {
            const Vector3 side{x, 0, 0};
            Face(*m, {at(r, k, x), at(r, k + 1, x), at(rimR, k + 1, x), at(rimR, k, x)}, {0.1f, 0.1f, 0.1f, 1}, side);
            const float xr = x * 0.92f;
            Face(*m, {at(rimR, k, xr), at(rimR, k + 1, xr), Vector3{x * 0.8f, 0, 0}}, k % 2 ? spoke : rim, side);
        }
    }
    meshes[i] = m;
    return m;
}

GameObject* MeshPart(const char* name, GameObject* parent, const MeshPtr& mesh, bool lit = true) {
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(parent->layer());
    go->AddComponent<MeshFilter>()->mesh = mesh;
    auto* r = go->AddComponent<MeshRenderer>();
    r->material.lit = lit;
    return go;
}

Flare* Beacon(const char* name, GameObject* parent, float x, const Color& colour) {
    GameObject* go = GameObject::Create(name, parent);
    go->setLayer(parent->layer());
    go->transform().setLocalPosition({x, 0, 0});
    auto* f = go->AddComponent<Flare>();
    f->color = colour;
    f->size = 1.4f;
    return f;
}

}  // namespace

GameObject* BuildCarBody(int number, GameObject* parent) {
    const Parts& p = PartsOf(number);
    GameObject* body = MeshPart("Body", parent, p.paint);
    MeshPart("Trim", body, p.trim);
    MeshPart("Lamps", body, p.lamps, false);
    if (number == kPoliceCar) {
        GameObject* bar = GameObject::Create("Gyrophare", body);
        bar->setLayer(body->layer());
        bar->transform().setLocalPosition({0, 1.0f, -0.05f});
        auto* g = bar->AddComponent<Gyrophare>();
        g->blue = Beacon("BeaconBlue", bar, -0.33f, {0.2f, 0.35f, 1, 1});
        g->red = Beacon("BeaconRed", bar, 0.33f, {1, 0.12f, 0.08f, 1});
        g->SetActive(false);
    }
    return body;
}

GameObject* BuildCarWheel(int number, GameObject* parent) { return MeshPart("Wheel", parent, WheelMesh(number)); }

Vector3 CarWheelRest(int number, int wheel) {
    const Chassis c = ChassisOf(number);
    return {(wheel % 2 == 0 ? -1.0f : 1.0f) * c.halfTrack, c.wheelY, (wheel < 2 ? 1.0f : -1.0f) * c.halfWheelbase};
}

CarLamp CarTailLamp(int number) {
    const Parts& p = PartsOf(number);
    return {p.tailLamp, p.tailSize};
}

Gyrophare* CarBeacons(GameObject* body) { return body ? body->GetComponentInChildren<Gyrophare>() : nullptr; }

ComputerCarBody BuildComputerCarBody(int number, GameObject* parent, const Color& paint) {
    ComputerCarBody out;
    out.body = BuildCarBody(number, parent);
    out.body->GetComponent<MeshRenderer>()->material.color = paint;
    out.beacons = CarBeacons(out.body);
    for (int i = 0; i < 4; ++i) {
        GameObject* mount = GameObject::Create(std::string("WheelModel") + std::to_string(i), parent);
        mount->setLayer(parent->layer());
        mount->transform().setLocalPosition(CarWheelRest(number, i));
        BuildCarWheel(number, mount);
    }
    // A lit lamp: a brighter red pane just behind each taillight.
    static const MeshPtr pane = [] {
        auto m = std::make_shared<Mesh>();
        Box(*m, {}, {1, 1, 1}, {1, 0.15f, 0.1f, 1});
        return m;
    }();
    const CarLamp tail = CarTailLamp(number);
    for (int i = 0; i < 2; ++i) {
        GameObject* light = MeshPart(i == 0 ? "BrakeLightLeft" : "BrakeLightRight", out.body, pane, false);
        light->transform().setLocalPosition({(i == 0 ? -1.0f : 1.0f) * tail.centre.x, tail.centre.y, tail.centre.z});
        light->transform().setLocalScale({tail.size.x + 0.02f, tail.size.y + 0.02f, 0.02f});
        light->SetActive(false);
        out.brakeLights[i] = light;
    }
    return out;
}

int TrafficModel(int n) {
    // Town cars first and most often; the sporty ones now and then.
    static constexpr int kMix[] = {1, 2, 3, 1, 2, 4, 5, 1, 2, 3, 6, 2, 1, 4, 8};
    constexpr int count = static_cast<int>(std::size(kMix));
    return kMix[((n % count) + count) % count];
}

Color TrafficPaint(int n) {
    static constexpr Color kPalette[] = {
        {0.82f, 0.82f, 0.84f, 1}, {0.12f, 0.12f, 0.14f, 1}, {0.55f, 0.57f, 0.6f, 1},  {0.62f, 0.08f, 0.07f, 1},
        {0.1f, 0.22f, 0.5f, 1},   {0.85f, 0.8f, 0.62f, 1},  {0.16f, 0.36f, 0.22f, 1}, {0.9f, 0.55f, 0.12f, 1},
        {0.35f, 0.55f, 0.75f, 1}, {0.45f, 0.28f, 0.18f, 1}, {0.95f, 0.95f, 0.95f, 1},
    };
    constexpr int count = static_cast<int>(std::size(kPalette));
    // A stride prime to the palette's length, so model and colour do not repeat together.
    return kPalette[((n * 4) % count + count) % count];
}

}  // namespace rc::world
