#include "world/WorldMap.h"

#include "world/Exp4.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rc::world {

namespace {

constexpr uint32_t kSeed = 0x5eed2024u;
constexpr float kSampleStep = 3.0f;
constexpr float kRiverHalfWidth = 15.0f;
constexpr float kTownHalf = 430.0f;  // the flat plateau, around the street grid

float Smoothstep(float a, float b, float v) {
    const float t = Mathf::Clamp01((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

// std::floor for the small values generation works with (|v| < 2^31), without a library call.
float Floor(float v) {
    const float t = static_cast<float>(static_cast<int>(v));
    return t > v ? t - 1.0f : t;
}

uint32_t Hash(int x, int z, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(z) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float Fbm(float x, float z, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(x, z, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        x = x * 2.03f + 17.0f;
        z = z * 2.03f - 9.0f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Four floats or ints, one per lane: + - * / and the comparisons work lane by lane, each rounding
// as the same operation on one float would.
using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

Float4 Load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// mask lanes (all bits set or none) from a, the rest from b.
Float4 Select(Int4 mask, Float4 a, Float4 b) {
    return reinterpret_cast<Float4>((mask & reinterpret_cast<Int4>(a)) | (~mask & reinterpret_cast<Int4>(b)));
}

// a < b ? a : b and a > b ? a : b, lane by lane: Min4(x, y) is std::min(y, x), and
// Min4(1, Max4(0, v)) is Mathf::Clamp01(v) to the bit (-0 and NaN included).
Float4 Min4(Float4 a, Float4 b) {
#if defined(__SSE2__)
    return reinterpret_cast<Float4>(_mm_min_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#else
    return Select(a < b, a, b);
#endif
}

Float4 Max4(Float4 a, Float4 b) {
#if defined(__SSE2__)
    return reinterpret_cast<Float4>(_mm_max_ps(reinterpret_cast<__m128>(a), reinterpret_cast<__m128>(b)));
#else
    return Select(a > b, a, b);
#endif
}

Float4 Sqrt4(Float4 v) {
#if defined(__SSE2__)
    return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Clamp01, Smoothstep and Lerp lane by lane, spelt out as Mathf and Smoothstep do them.
Float4 Clamp01x4(Float4 v) { return Min4(Float4{} + 1.0f, Max4(Float4{}, v)); }
Float4 Smoothstep4(float a, float b, Float4 v) {
    const Float4 t = Clamp01x4((v - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}
Float4 Lerp4(Float4 a, Float4 b, Float4 t) { return a + (b - a) * Clamp01x4(t); }
// std::max(a, b) and std::max(0.0f, a): (a < b) ? b : a.
Float4 StdMax4(Float4 a, Float4 b) { return Select(a < b, b, a); }

// Bit l set for each lane l of the mask that is set.
int LaneBits(Int4 mask) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask));
#else
    return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

bool AnyLane(Int4 mask) { return LaneBits(mask) != 0; }

// std::exp lane by lane of each of `count` vectors.
template <int Most>
void ExpAll(const Float4* arg, Float4* out, int count = Most) {
    if (count == 0) return;
    float in[4 * Most], result[4 * Most];
    for (int i = 0; i < count; ++i) Store4(&in[4 * i], arg[i]);
    Exp4(in, result, count);
    for (int i = 0; i < count; ++i) out[i] = Load4(&result[4 * i]);
}

// std::exp of the lanes in mask (whole vectors are worked out; the others come back as 0).
Float4 ExpLanes(Float4 arg, Int4 mask) {
    Float4 e;
    ExpAll<1>(&arg, &e);
    return Select(mask, e, Float4{});
}

// Lane by lane: floor(log2 |v|) for |v| of 2^-90 or more; for smaller values (subnormals and
// zero among them), infinities and NaN a figure so low that nothing is ever taken as lost in v's
// rounding.
Float4 BinaryExponent4(Float4 v) {
    const Int4 e = (reinterpret_cast<Int4>(v) >> 23) & 0xff;
    return Select((e >= 127 - 90) & (e != 0xff), __builtin_convertvector(e - 127, Float4), Float4{} - 1e9f);
}

// The relief's Gaussian bumps, weight * exp(-(dx^2 + dz^2) / spread), join the values they are
// added to as written: base + (w0 e^a0 + w1 e^a1 + ...), the bracket summed left to right. A term
// under 2^-25 of the value it joins (normal, of either sign) cannot move that value: it stays
// below half a unit in its last place, even just above a power of two. Such terms' exponentials
// are left out, which changes no result. Whether one is lost is read off an estimate of log2 of
// each term, its level: log2(weight) - (dx^2 + dz^2) * log2(e) / spread, in two parts worked out
// once a row and once a column. Against the term itself (the library's exp is within an ulp, the
// arguments and the estimate round at a few parts in 10^7) the level is off by under 0.01 while
// it lies within 1000 of zero; further down, the term is 0 or all but. (A term rounded to a
// subnormal may also be up to 2^-149 off; that is lost in the margins below against values of
// 2^-90 or more, the least any is taken to lose a term in.)
struct Bump {
    float weight, cx, cz, spread;
};
constexpr Bump kBumpTable[] = {
    // Rolling hills.
    {24.0f, 900.0f, -330.0f, 2.0f * 230.0f * 230.0f},
    {34.0f, -950.0f, -380.0f, 2.0f * 230.0f * 230.0f},
    {45.0f, -900.0f, 900.0f, 2.0f * 260.0f * 260.0f},
    {30.0f, 1150.0f, 350.0f, 2.0f * 220.0f * 220.0f},
    // The mountains in the north and north-west.
    {240.0f, 470.0f, 1300.0f, 2.0f * 300.0f * 300.0f},
    {200.0f, 1000.0f, 1000.0f, 2.0f * 200.0f * 200.0f},
    {160.0f, -1300.0f, 1350.0f, 2.0f * 300.0f * 300.0f},
    // The fix at the saved start, weighted by the fix itself (its level leaves the weight out).
    {1.0f, -1113.0f, -1456.0f, 2.0f * 220.0f * 220.0f},
    // The lake's basin, taken off: 22 * exp(-r^2 / 330^2), around the lake's centre.
    {22.0f, 0.0f, 0.0f, 330.0f * 330.0f},
};
constexpr int kFixBump = 7, kLakeBump = 8;

// log2(e) / spread and log2(weight) of each bump.
struct BumpScale {
    float perSquare, weightLevel;
};
const std::array<BumpScale, std::size(kBumpTable)> kBumpScale = [] {
    std::array<BumpScale, std::size(kBumpTable)> scale{};
    for (size_t i = 0; i < scale.size(); ++i)
        scale[i] = {1.44269504f / kBumpTable[i].spread, std::log2(kBumpTable[i].weight)};
    return scale;
}();

// The argument of bump i's exponential, as the relief spells it out.
Float4 BumpArgument(int i, Float4 colSquare, Float4 rowSquare) {
    return -(colSquare + rowSquare) / kBumpTable[i].spread;
}

// The terms of bump i in the lanes of `mask`, as the relief spells them out.
Float4 BumpTerms(int i, Float4 colSquare, Float4 rowSquare, Int4 mask) {
    return kBumpTable[i].weight * ExpLanes(BumpArgument(i, colSquare, rowSquare), mask);
}

// base + the sum of bumps First .. First + N - 1, in each lane of `open` (the others are left
// as they come), each term's level the row's part less the column's. Each term lies under
// 2^(level + 0.01); with m the first highest level, top, term m is at least 2^(top - 0.01) when
// top >= -100 (a normal float). Rounding a sum of k such terms adds under a thousandth to its log2.
// - All N terms, under 2^(top + log2 N + 0.011), are lost in the base when that is at most
//   2^(exponent - 25): top + 25 + log2 N + 0.05 <= the base's exponent.
// - The terms before m, under 2^(lead + log2(N - 1) + 0.011), are lost in term m when
//   lead + 25 + log2(N - 1) + 0.05 <= top.
// - A term after m joins a sum of at least term m, and is lost in it when its level + 25.05 <= top.
// The sum starts from +0, which the first term evaluated (+0 or more) replaces exactly. The
// exponentials any lane takes are worked out together first.
template <int First, int N>
[[gnu::always_inline]] inline Float4 AddBumps(Float4 base, const Float4* colSquare, const Float4* rowSquare,
                                              const Float4* colLevel, const Float4* rowLevel, Int4 open) {
    Float4 level[N];
    Float4 top{};
    Int4 m{}, numbers = Int4{} - 1;  // every level a number (NaN ones, from NaN input, leave nothing out)
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        level[i] = rowLevel[First + i] - colLevel[First + i];
        numbers &= level[i] == level[i];
        if (i == 0) {
            top = level[0];
        } else {
            const Int4 take = ~(level[i] <= top);
            top = Select(take, level[i], top);
            m = (take & i) | (~take & m);
        }
    }
    static_assert(N == 3 || N == 4);
    constexpr float kAllLost = N == 4 ? 27.05f : 26.64f;   // 25 + log2(N) + 0.05
    constexpr float kLeadLost = N == 4 ? 26.64f : 26.05f;  // 25 + log2(N - 1) + 0.05
    const Int4 kept = (top + kAllLost <= BinaryExponent4(base)) & numbers;
    const Int4 wanted = open & ~kept;
    if (!AnyLane(wanted)) return Select(kept, base, base + 0.0f);
    const Int4 sure = (top >= -100.0f) & numbers;
    Float4 lead = Float4{} - 1e9f;
#pragma GCC unroll 4
    for (int i = 0; i < N - 1; ++i) lead = Select((Int4{} + i < m) & (lead < level[i]), level[i], lead);
    const Int4 from = sure & (lead + kLeadLost <= top) & m;  // m, or else 0
    Int4 lanes[N];
    Float4 arg[N], e[N];
    int count = 0, slot[N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        const Int4 in = ((from <= i) & (Int4{} + i <= m)) | ((m < i) & ~(sure & (level[i] + 25.05f <= top)));
        lanes[i] = in & wanted;
        slot[i] = count;
        if (AnyLane(lanes[i])) arg[count++] = BumpArgument(First + i, colSquare[First + i], rowSquare[First + i]);
    }
    ExpAll<N>(arg, e, count);
    Float4 sum{};
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i)
        if (AnyLane(lanes[i])) sum = Select(lanes[i], sum + kBumpTable[First + i].weight * e[slot[i]], sum);
    return Select(kept, base, base + sum);
}

[[gnu::always_inline]] inline float SegmentDistance(Vector2 p, Vector2 a, Vector2 b, float& t) {
    const Vector2 ab = b - a;
    const float len2 = Vector2::Dot(ab, ab);
    t = len2 > 1e-9f ? Mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0.0f;
    return Vector2::Distance(p, a + ab * t);
}

// Centre lines through control points: a Catmull-Rom curve resampled every kSampleStep units.
std::vector<Vector2> Spline(const std::vector<Vector2>& pts) {
    std::vector<Vector2> dense;
    const size_t n = pts.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vector2 p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2 < n ? i + 2 : n - 1];
        const int steps = std::max(2, static_cast<int>(Vector2::Distance(p1, p2) / 1.0f));
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps), t2 = t * t, t3 = t2 * t;
            dense.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                             (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                            0.5f);
        }
    }
    dense.push_back(pts.back());
    std::vector<Vector2> out{dense.front()};
    float carried = 0;
    for (size_t i = 1; i < dense.size(); ++i) {
        Vector2 a = dense[i - 1];
        const Vector2 b = dense[i];
        float seg = Vector2::Distance(a, b);
        while (carried + seg >= kSampleStep) {
            const float need = kSampleStep - carried;
            a = a + (b - a) * (need / seg);
            out.push_back(a);
            seg -= need;
            carried = 0;
        }
        carried += seg;
    }
    if (Vector2::Distance(out.back(), dense.back()) > 0.5f)
        out.push_back(dense.back());
    else
        out.back() = dense.back();
    return out;
}

enum class Profile { Base, Smoothed, Rough };

struct RoadDef {
    std::string name;
    RoadKind kind;
    float halfWidth;
    float speed;
    Profile profile;
    std::vector<Vector2> points;
};

// Hairpins up the mountain's southern flank: legs along x joined by half circles.
std::vector<Vector2> MountainPoints() {
    std::vector<Vector2> p{{200, 566}, {200, 640}, {230, 710}, {300, 760}, {350, 770}};
    const float xw = 350, xe = 590, radius = 24, z0 = 770;
    float z = z0;
    bool east = true;
    for (int leg = 0; leg < 7; ++leg) {
        const float from = east ? xw : xe, to = east ? xe : xw;
        for (int k = 1; k <= 4; ++k) p.push_back({from + (to - from) * static_cast<float>(k) / 4.0f, z});
        if (leg == 6) break;
        const float cx = to, cz = z + radius;
        for (int k = 1; k < 8; ++k) {
            const float a = -Mathf::PI * 0.5f + Mathf::PI * static_cast<float>(k) / 8.0f;
            p.push_back({cx + (east ? 1.0f : -1.0f) * radius * std::cos(a), cz + radius * std::sin(a)});
        }
        z += 2 * radius;
        p.push_back({to, z});
        east = !east;
    }
    // Last leg ends at the east side heading east; through the gallery to the summit car park.
    p.insert(p.end(), {{650, z + 6}, {720, z + 20}, {800, z + 40}, {870, z + 70}, {910, z + 110}});
    return p;
}

std::vector<RoadDef> RoadTable() {
    std::vector<RoadDef> t;
    // The town grid, one street piece between two crossings; crossings are paved on their own.
    const float o = kCityCenter.x - kTownSpacing * (kTownLines / 2),
                oz = kCityCenter.z - kTownSpacing * (kTownLines / 2);
    for (int i = 0; i < kTownLines; ++i)
        for (int j = 0; j + 1 < kTownLines; ++j) {
            const float x = o + kTownSpacing * static_cast<float>(i);
            const float z0 = oz + kTownSpacing * static_cast<float>(j), z1 = z0 + kTownSpacing;
            t.push_back({"StreetNS" + std::to_string(i) + "_" + std::to_string(j),
                         RoadKind::Street,
                         kStreetHalfWidth,
                         50,
                         Profile::Base,
                         {{x, z0 + kStreetHalfWidth}, {x, z1 - kStreetHalfWidth}}});
            const float zx = oz + kTownSpacing * static_cast<float>(i);
            const float x0 = o + kTownSpacing * static_cast<float>(j), x1 = x0 + kTownSpacing;
            t.push_back({"StreetEW" + std::to_string(i) + "_" + std::to_string(j),
                         RoadKind::Street,
                         kStreetHalfWidth,
                         50,
                         Profile::Base,
                         {{x0 + kStreetHalfWidth, zx}, {x1 - kStreetHalfWidth, zx}}});
        }
    t.push_back({"Highway",
                 RoadKind::Highway,
                 10,
                 110,
                 Profile::Base,
                 {{-1113, -1640}, {-1113, -1456}, {-1110, -1250}, {-1090, -1060}, {-1030, -950}, {-900, -900},
                  {-600, -900},   {-300, -900},   {0, -900},      {300, -900},    {600, -900},   {900, -900},
                  {1020, -930},   {1110, -800},   {1150, -600},   {1140, -400},   {1080, -200},  {960, -20},
                  {800, 130},     {660, 196},     {600, 200},     {566, 200}}});
    t.push_back(
        {"SouthLink", RoadKind::Country, 6, 80, Profile::Base, {{200, -166}, {200, -400}, {200, -700}, {200, -890}}});
    t.push_back({"BossRoad",
                 RoadKind::Country,
                 5,
                 60,
                 Profile::Base,
                 {{206, -480}, {260, -480}, {350, -470}, {500, -420}, {620, -350}, {700, -320}, {760, -330}}});
    t.push_back({"FactoryRoad", RoadKind::Country, 6, 50, Profile::Base, {{820, -890}, {820, -800}, {820, -700}}});
    t.push_back({"LakeRoad",
                 RoadKind::Country,
                 6,
                 70,
                 Profile::Base,
                 {{-166, 200},
                  {-260, 200},
                  {-360, 230},
                  {-440, 300},
                  {-470, 400},
                  {-455, 520},
                  {-420, 680},
                  {-400, 850},
                  {-420, 1000},
                  {-440, 1060}}});
    t.push_back(
        {"IslandRoad", RoadKind::Country, 5, 40, Profile::Base, {{-476, 400}, {-540, 400}, {-620, 400}, {-700, 402}}});
    t.push_back({"MountainPass", RoadKind::Mountain, 5, 50, Profile::Smoothed, MountainPoints()});
    t.push_back(
        {"DirtNorth",
         RoadKind::Dirt,
         4,
         40,
         Profile::Rough,
         {{-455, 560}, {-560, 620}, {-700, 690}, {-860, 760}, {-980, 860}, {-1050, 980}, {-1020, 1110}, {-950, 1180}}});
    t.push_back({"DirtSouth",
                 RoadKind::Dirt,
                 4,
                 40,
                 Profile::Rough,
                 {{-700, -890},
                  {-720, -780},
                  {-800, -650},
                  {-900, -560},
                  {-1000, -420},
                  {-1080, -250},
                  {-1060, -80},
                  {-980, 30}}});
    return t;
}

}  // namespace

float ValueNoise(float x, float z, uint32_t seed) {
    const float fx = Floor(x), fz = Floor(z);
    const int ix = static_cast<int>(fx), iz = static_cast<int>(fz);
    float tx = x - fx, tz = z - fz;
    tx = tx * tx * (3 - 2 * tx);
    tz = tz * tz * (3 - 2 * tz);
    auto v = [&](int a, int b) { return static_cast<float>(Hash(ix + a, iz + b, seed) & 0xffffu) / 65535.0f; };
    const float a = v(0, 0) + (v(1, 0) - v(0, 0)) * tx;
    const float b = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
    return a + (b - a) * tz;
}

uint32_t WorldRandom::Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

float WorldRandom::Range(float lo, float hi) {
    return lo + (hi - lo) * (static_cast<float>(Next() & 0xffffffu) / static_cast<float>(0xffffff));
}

int WorldRandom::Range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hiExclusive - lo));
}

RoadSample Road::At(float s) const {
    if (samples.empty()) return {};
    s = Mathf::Clamp(s, 0.0f, length());
    auto it = std::lower_bound(samples.begin(), samples.end(), s, [](const RoadSample& a, float v) { return a.s < v; });
    if (it == samples.begin()) return samples.front();
    const RoadSample& b = *it;
    const RoadSample& a = *(it - 1);
    const float t = (s - a.s) / std::max(1e-6f, b.s - a.s);
    RoadSample r = a;
    r.position = Vector3::Lerp(a.position, b.position, t);
    r.s = s;
    return r;
}

const WorldMap& WorldMap::Get() {
    static const WorldMap map;
    return map;
}

WorldMap::WorldMap() {
    cell_ = kWorldSize / static_cast<float>(kTerrainResolution - 1);
    river_ = {{-720, 170},  {-690, 40},   {-660, -100},  {-610, -260},  {-560, -420},  {-500, -560},  {-440, -700},
              {-405, -820}, {-395, -900}, {-380, -1020}, {-360, -1150}, {-340, -1300}, {-330, -1450}, {-310, -1750}};
    river_ = Spline(river_);
    BuildRiverField();
    // The saved start position lies on the highway: bend the relief there to the height it names.
    SetBaseFix(0);
    SetBaseFix(40.5f - BaseHeight(-1113, -1456));
    BuildRoads();
    BuildRoadIndex();
    LevelJunctions();
    BuildHeights();
    CarveRoads();
    LevelPads();
    carveExcess_ = {};
    carveLevel_ = {};
    minHeight_ = *std::min_element(heights_.begin(), heights_.end());
    maxHeight_ = *std::max_element(heights_.begin(), heights_.end());
}

constexpr int kRiverFieldRes = 129;
// No bay of the lake reaches farther from its centre than this.
constexpr float kLakeRadiusMax = 280.0f;
constexpr uint32_t kRiverSpan = 8, kRiverGroup = 4, kRiverReach = 4;  // segments a span, spans a group, groups a reach

namespace {
// The squared distance from p to the segment from a to a + ab, as SegmentDistance works it out
// before its root.
[[gnu::always_inline]] inline float SquaredToSegment(Vector2 p, Vector2 a, Vector2 ab, float len2) {
    const float t = len2 > 1e-9f ? Mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0.0f;
    const Vector2 d = p - (a + ab * t);
    return d.x * d.x + d.y * d.y;
}
}  // namespace

void WorldMap::BuildRiverField() {
    riverSegments_.clear();
    riverSpans_.clear();
    riverGroups_.clear();
    riverReaches_.clear();
    for (size_t i = 0; i + 1 < river_.size(); ++i) {
        const Vector2 ab = river_[i + 1] - river_[i];
        riverSegments_.push_back({river_[i], ab, Vector2::Dot(ab, ab)});
    }
    // The same, four at a time (a.x, a.y, ab.x, ab.y and len2 of each), a span's worth in a row;
    // the last span is filled up with copies of the last segment, which change no least distance.
    riverLanes_.assign((riverSegments_.size() + kRiverSpan - 1) / kRiverSpan * kRiverSpan * 5, 0.0f);
    for (size_t i = 0; i < riverLanes_.size() / 5; ++i) {
        const RiverSegment& seg = riverSegments_[std::min(i, riverSegments_.size() - 1)];
        float* block = &riverLanes_[i / 4 * 20 + i % 4];
        block[0] = seg.a.x;
        block[4] = seg.a.y;
        block[8] = seg.ab.x;
        block[12] = seg.ab.y;
        block[16] = seg.len2;
    }
    // A run of the river lies within `slack` of its chord, the segment from its first point to
    // its last: the farthest of its points (the distance to a segment, convex, peaks at the
    // polyline's corners), with room for rounding.
    auto chord = [&](uint32_t firstPoint, uint32_t lastPoint, uint32_t first, uint32_t last) {
        RiverChord c{river_[firstPoint], river_[lastPoint] - river_[firstPoint], 0, 0, first, last};
        c.len2 = Vector2::Dot(c.ab, c.ab);
        for (uint32_t i = firstPoint; i <= lastPoint; ++i)
            c.slack = std::max(c.slack, std::sqrt(SquaredToSegment(river_[i], c.a, c.ab, c.len2)));
        c.slack = c.slack * 1.001f + 0.01f;
        return c;
    };
    const uint32_t segments = static_cast<uint32_t>(riverSegments_.size());
    for (uint32_t first = 0; first < segments; first += kRiverSpan) {
        const uint32_t last = std::min(first + kRiverSpan, segments);
        riverSpans_.push_back(chord(first, last, first, last));
    }
    const uint32_t spans = static_cast<uint32_t>(riverSpans_.size());
    for (uint32_t first = 0; first < spans; first += kRiverGroup) {
        const uint32_t last = std::min(first + kRiverGroup, spans);
        riverGroups_.push_back(chord(riverSpans_[first].first, riverSpans_[last - 1].last, first, last));
    }
    const uint32_t groups = static_cast<uint32_t>(riverGroups_.size());
    for (uint32_t first = 0; first < groups; first += kRiverReach) {
        const uint32_t last = std::min(first + kRiverReach, groups);
        riverReaches_.push_back(chord(riverSpans_[riverGroups_[first].first].first,
                                      riverSpans_[riverGroups_[last - 1].last - 1].last, first, last));
    }
    // The chords four at a time ((a.x, a.y, ab.x, ab.y, len2, slack) of each): the reaches' blocks,
    // then for each reach the block of its groups, then for each group the block of its spans. A
    // block's places past its last chord hold one so far off that every point is beyond it.
    static_assert(kRiverGroup == 4 && kRiverReach == 4);
    riverChordLanes_.clear();
    auto block = [&](const std::vector<RiverChord>& list, uint32_t first, uint32_t last) {
        float lanes[24];
        for (uint32_t l = 0; l < 4; ++l) {
            const RiverChord c = first + l < last ? list[first + l] : RiverChord{{1e18f, 1e18f}, {}, 0, 0, 0, 0};
            const float fields[6] = {c.a.x, c.a.y, c.ab.x, c.ab.y, c.len2, c.slack};
            for (int f = 0; f < 6; ++f) lanes[f * 4 + static_cast<int>(l)] = fields[f];
        }
        riverChordLanes_.insert(riverChordLanes_.end(), std::begin(lanes), std::end(lanes));
    };
    const uint32_t reaches = static_cast<uint32_t>(riverReaches_.size());
    for (uint32_t first = 0; first < reaches; first += 4) block(riverReaches_, first, std::min(first + 4, reaches));
    for (const RiverChord& r : riverReaches_) block(riverGroups_, r.first, r.last);
    for (const RiverChord& g : riverGroups_) block(riverSpans_, g.first, g.last);
    const float step = kWorldSize / static_cast<float>(kRiverFieldRes - 1);
    riverField_.assign(static_cast<size_t>(kRiverFieldRes) * kRiverFieldRes, 0.0f);
    riverNearest_.assign(riverField_.size(), 0);
    // Each node starts from its neighbour's nearest segment, which lies close to its own.
    uint32_t nearest = 0, rowStart = 0;
    for (int iz = 0; iz < kRiverFieldRes; ++iz)
        for (int ix = 0; ix < kRiverFieldRes; ++ix) {
            if (ix == 0) nearest = rowStart;
            const Vector2 p{-kWorldHalf + static_cast<float>(ix) * step, -kWorldHalf + static_cast<float>(iz) * step};
            const size_t k = static_cast<size_t>(iz) * kRiverFieldRes + static_cast<size_t>(ix);
            riverField_[k] = RiverDistanceExact(p, nearest);
            riverNearest_[k] = nearest;
            if (ix == 0) rowStart = nearest;
        }
}

float WorldMap::RiverDistanceExact(Vector2 p, uint32_t& nearest) const {
    // The least of the segments' distances, as if each were measured. A distance is the root of
    // its square and the root never runs backwards, so the least square gives the same least
    // distance to the bit. A span, a group of spans or a reach of groups is skipped only when its chord lies farther
    // than the best so far and its slack, with room for the rounding of both (under a hundredth
    // of a unit and a ten-thousandth of the distance), so none that could be nearest is missed.
    if (riverSegments_.empty()) return 1e30f;
    if (nearest >= riverSegments_.size()) nearest = 0;
    const RiverSegment& start = riverSegments_[nearest];
    float best = SquaredToSegment(p, start.a, start.ab, start.len2);
    float reach = std::sqrt(best) * 1.0001f + 0.01f;
    // Bit l for each chord l of a block within reach (its squared distance not above that of
    // the reach and its slack).
    auto near = [&](size_t block) {
        const float* c = &riverChordLanes_[block * 24];
        const Float4 ax = Load4(c), ay = Load4(c + 4), abx = Load4(c + 8), aby = Load4(c + 12), len2 = Load4(c + 16),
                     r = reach + Load4(c + 20);
        const Float4 v = ((p.x - ax) * abx + (p.y - ay) * aby) / len2;
        const Float4 t = Select(len2 > 1e-9f, Min4(Float4{} + 1.0f, Max4(Float4{}, v)), Float4{});
        const Float4 dx = p.x - (ax + abx * t), dy = p.y - (ay + aby * t);
        return LaneBits(~(dx * dx + dy * dy > r * r));
    };
    const size_t reachBlocks = (riverReaches_.size() + 3) / 4, groupBlocks = reachBlocks + riverReaches_.size();
    for (size_t rb = 0; rb < reachBlocks; ++rb)
        for (int reaches = near(rb); reaches; reaches &= reaches - 1) {
            const size_t f = rb * 4 + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(reaches)));
            for (int groups = near(reachBlocks + f); groups; groups &= groups - 1) {
                const size_t g =
                    riverReaches_[f].first + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(groups)));
                for (int spans = near(groupBlocks + g); spans; spans &= spans - 1) {
                    const uint32_t s =
                        riverGroups_[g].first + static_cast<uint32_t>(std::countr_zero(static_cast<unsigned>(spans)));
                    const RiverChord& span = riverSpans_[s];
                    // SquaredToSegment for the span's segments, lane by lane.
                    static_assert(kRiverSpan == 8);
                    Float4 least[2];
                    for (int half = 0; half < 2; ++half) {
                        const float* block =
                            &riverLanes_[(static_cast<size_t>(s) * 2 + static_cast<size_t>(half)) * 20];
                        const Float4 ax = Load4(block), ay = Load4(block + 4), abx = Load4(block + 8),
                                     aby = Load4(block + 12), len2 = Load4(block + 16);
                        const Float4 v = ((p.x - ax) * abx + (p.y - ay) * aby) / len2;
                        const Float4 t = Select(len2 > 1e-9f, Min4(Float4{} + 1.0f, Max4(Float4{}, v)), Float4{});
                        const Float4 dx = p.x - (ax + abx * t), dy = p.y - (ay + aby * t);
                        least[half] = dx * dx + dy * dy;
                    }
                    const Float4 both = Min4(least[0], least[1]);
                    const float d = std::min(std::min(both[0], both[1]), std::min(both[2], both[3]));
                    if (d < best) {
                        best = d;
                        for (uint32_t i = 0; i < kRiverSpan; ++i)
                            if (least[i / 4][i % 4] == d) {
                                nearest = std::min(span.first + i, span.last - 1);
                                break;
                            }
                        reach = std::sqrt(best) * 1.0001f + 0.01f;
                    }
                }
            }
        }
    return std::min(1e30f, std::sqrt(best));
}

float WorldMap::RiverDistance(float x, float z) const {
    // Far away the coarse field is close enough; near the river, the exact distance.
    const float step = kWorldSize / static_cast<float>(kRiverFieldRes - 1);
    const float gx = Mathf::Clamp((x + kWorldHalf) / step, 0.0f, kRiverFieldRes - 1.001f);
    const float gz = Mathf::Clamp((z + kWorldHalf) / step, 0.0f, kRiverFieldRes - 1.001f);
    const int ix = static_cast<int>(gx), iz = static_cast<int>(gz);
    const float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    auto f = [&](int a, int b) {
        return riverField_[static_cast<size_t>(iz + b) * kRiverFieldRes + static_cast<size_t>(ix + a)];
    };
    const float coarse = Mathf::Lerp(Mathf::Lerp(f(0, 0), f(1, 0), fx), Mathf::Lerp(f(0, 1), f(1, 1), fx), fz);
    if (coarse > 2.0f * step) return coarse;
    uint32_t nearest = riverNearest_[static_cast<size_t>(iz) * kRiverFieldRes + static_cast<size_t>(ix)];
    return RiverDistanceExact({x, z}, nearest);
}

float WorldMap::LakeRadius(float angle) const {
    static_assert(235.0f + 28.0f + 16.0f <= kLakeRadiusMax);
    return 235.0f + 28.0f * std::sin(3.0f * angle + 1.0f) + 16.0f * std::sin(5.0f * angle + 2.5f);
}

WorldMap::ColumnTerms WorldMap::ColumnAt(float x, bool gaps) const {
    static_assert(std::size(kBumpTable) == kBumps + 1);
    ColumnTerms c{};
    c.hillX = std::sin(x / 260.0f + 0.7f);
    if (gaps) {
        c.gapRoad = std::exp(-((x + 1113) / 110.0f) * ((x + 1113) / 110.0f));
        c.gapRiver = std::exp(-((x + 330) / 120.0f) * ((x + 330) / 120.0f));
    }
    for (int i = 0; i < kBumps; ++i) {
        const float d = x - kBumpTable[i].cx;
        c.bump[i] = d * d;
        c.level[i] = c.bump[i] * kBumpScale[static_cast<size_t>(i)].perSquare;
    }
    c.lake = x - lakeCenter_.x;
    c.lake2 = c.lake * c.lake;
    c.level[kLakeBump] = c.lake2 * kBumpScale[kLakeBump].perSquare;
    c.town = std::fabs(x - kCityCenter.x) - kTownHalf;
    c.edge = std::fabs(x);
    return c;
}

WorldMap::RowTerms WorldMap::RowAt(float z) const {
    RowTerms r{};
    r.z = z;
    r.calm = 1.0f - 0.85f * std::exp(-((z + 900) / 180.0f) * ((z + 900) / 180.0f));
    r.hillZ = std::sin(z / 310.0f + 1.3f);
    for (int i = 0; i < kBumps; ++i) {
        const float d = z - kBumpTable[i].cz;
        r.bump[i] = d * d;
        r.level[i] =
            kBumpScale[static_cast<size_t>(i)].weightLevel - r.bump[i] * kBumpScale[static_cast<size_t>(i)].perSquare;
    }
    r.lake = z - lakeCenter_.y;
    r.lake2 = r.lake * r.lake;
    r.level[kLakeBump] = kBumpScale[kLakeBump].weightLevel - r.lake2 * kBumpScale[kLakeBump].perSquare;
    r.town = std::fabs(z - kCityCenter.z) - kTownHalf;
    r.edge = std::fabs(z);
    return r;
}

void WorldMap::SetBaseFix(float fix) {
    baseFix_ = fix;
    // log2 of the fix (a little over), as the fix's bump's level leaves its weight out.
    baseFixLevel_ = fix == 0.0f ? -1e9f : !std::isfinite(fix) ? 1e9f : std::log2(std::fabs(fix)) + 0.001f;
}

// Four columns' and four rows' one-axis terms, lane by lane (the four samples are where they cross).
struct WorldMap::Columns4 {
    Float4 hillX, gapRoad, gapRiver;
    Float4 bump[kBumps];
    Float4 lake, lake2, town, edge;
    Float4 level[kBumps + 1];

    // From c[0], c[stride], c[2 * stride] and c[3 * stride].
    static Columns4 Of(const ColumnTerms* c, size_t stride) {
        auto lanes = [&](auto field) {
            return Float4{c->*field, c[stride].*field, c[2 * stride].*field, c[3 * stride].*field};
        };
        Columns4 v{lanes(&ColumnTerms::hillX),
                   lanes(&ColumnTerms::gapRoad),
                   lanes(&ColumnTerms::gapRiver),
                   {},
                   lanes(&ColumnTerms::lake),
                   lanes(&ColumnTerms::lake2),
                   lanes(&ColumnTerms::town),
                   lanes(&ColumnTerms::edge),
                   {}};
        for (int i = 0; i < kBumps; ++i)
            v.bump[i] = Float4{c->bump[i], c[stride].bump[i], c[2 * stride].bump[i], c[3 * stride].bump[i]};
        for (int i = 0; i <= kBumps; ++i)
            v.level[i] = Float4{c->level[i], c[stride].level[i], c[2 * stride].level[i], c[3 * stride].level[i]};
        return v;
    }
};

struct WorldMap::Rows4 {
    Float4 z, calm, hillZ;
    Float4 bump[kBumps];
    Float4 lake, lake2, town, edge;
    Float4 level[kBumps + 1];

    static Rows4 Of(const RowTerms* r, size_t stride) {
        auto lanes = [&](auto field) {
            return Float4{r->*field, r[stride].*field, r[2 * stride].*field, r[3 * stride].*field};
        };
        Rows4 v{lanes(&RowTerms::z),     lanes(&RowTerms::calm), lanes(&RowTerms::hillZ), {}, lanes(&RowTerms::lake),
                lanes(&RowTerms::lake2), lanes(&RowTerms::town), lanes(&RowTerms::edge),  {}};
        for (int i = 0; i < kBumps; ++i)
            v.bump[i] = Float4{r->bump[i], r[stride].bump[i], r[2 * stride].bump[i], r[3 * stride].bump[i]};
        for (int i = 0; i <= kBumps; ++i)
            v.level[i] = Float4{r->level[i], r[stride].level[i], r[2 * stride].level[i], r[3 * stride].level[i]};
        return v;
    }
};

// Four samples: where they are, what the relief takes from outside (the river's distance, the
// diagonal wave, the bumps' noise), which lanes count, and the heights.
struct WorldMap::Samples4 {
    Float4 x;
    Float4 river, ridge, noise;
    Int4 active;
    Float4 base, natural;
};

void WorldMap::Base4(const Columns4& col, const Rows4& row, Samples4& s) const {
    // The town's plateau, blended in last: where it is whole, the Lerp gives the town's height to
    // the bit whatever the relief under it, whose exponentials are left out there.
    const Float4 out = Max4(Float4{}, Max4(row.town, col.town));  // std::max({col, row, 0})
    const Float4 plateau = Smoothstep4(0, 260, out);
    const Int4 open = (plateau != 0.0f) & s.active;
    // Rolling hills, calmer along the highway so that its long straight stays level.
    Float4 hills = 14.0f * col.hillX * row.hillZ + 9.0f * s.ridge;
    hills = AddBumps<0, 4>(hills, col.bump, row.bump, col.level, row.level, open);
    Float4 relief = 25.0f + hills * row.calm;
    // The mountains in the north and north-west.
    relief = AddBumps<4, 3>(relief, col.bump, row.bump, col.level, row.level, open);
    // A rim of high ground around the edge of the map, open where the highway and the river leave.
    Float4 rim = 140.0f * Smoothstep4(1380, 1700, StdMax4(col.edge, row.edge));
    rim = Select(row.z < -1200.0f, rim * (1.0f - StdMax4(col.gapRoad, col.gapRiver)), rim);
    relief = relief + rim;
    // The lake's basin and the river's valley.
    // (A single term is lost in what it joins when its level + 25.05 <= that one's exponent.)
    if (const Int4 lanes = ~(row.level[kLakeBump] - col.level[kLakeBump] + 25.05f <= BinaryExponent4(relief)) & open;
        AnyLane(lanes))
        relief = Select(lanes, relief - BumpTerms(kLakeBump, col.lake2, row.lake2, lanes), relief);
    if (const Int4 lanes = (s.river < 500.0f) & open; AnyLane(lanes)) {
        const Float4 q = s.river / 130.0f;
        relief = Select(lanes, relief - 10.0f * ExpLanes(-q * q, lanes), relief);
    }
    Float4 h = Select(plateau != 0.0f, Lerp4(Float4{} + kTownHeight, relief, plateau), Float4{} + kTownHeight);
    // The fix at the start, its level raised by that of the fix.
    if (const Int4 lanes =
            ~(row.level[kFixBump] - col.level[kFixBump] + baseFixLevel_ + 25.05f <= BinaryExponent4(h)) & s.active;
        AnyLane(lanes))
        h = Select(lanes,
                   h + baseFix_ * ExpLanes(BumpArgument(kFixBump, col.bump[kFixBump], row.bump[kFixBump]), lanes), h);
    s.base = h;
}

void WorldMap::Natural4(const Columns4& col, const Rows4& row, Samples4& s) const {
    const Float4 out = Max4(Float4{}, Max4(row.town, col.town));  // std::max({col, row, 0})
    const Float4 amp = (4.0f + 0.18f * StdMax4(Float4{}, s.base - 50.0f)) * Smoothstep4(0, 150, out);
    Float4 h = s.base + amp * 2.0f * (s.noise - 0.5f);
    // The lake's shore and the river's banks, rare enough to be done one sample at a time.
    const Float4 r = Sqrt4(col.lake2 + row.lake2);
    if (const Int4 lanes = ((r < kLakeRadiusMax + 70) | (s.river < kRiverHalfWidth + 40)) & s.active; AnyLane(lanes))
        for (int l = 0; l < 4; ++l)
            if (lanes[l]) h[l] = Shore(h[l], s.x[l], row.z[l], s.river[l], r[l], col.lake[l], row.lake[l]);
    s.natural = h;
}

float WorldMap::Shore(float h, float x, float z, float d, float r, float lx, float lz) const {
    // Lake bed, with the island rising out of it. The shore's angle is worth measuring only
    // within reach of its widest bay.
    if (const float R = r < kLakeRadiusMax + 70 ? LakeRadius(std::atan2(lz, lx)) : kLakeRadiusMax; r < R + 70) {
        const float bed = kWaterLevel - 1.0f - 7.0f * Smoothstep(0, R, R - r);
        const float shore = kWaterLevel + 1.5f;
        h = r < R ? bed : Mathf::Lerp(shore, std::max(h, shore), Smoothstep(R, R + 70, r));
        const float ir = Vector2::Distance({x, z}, islandCenter_);
        if (ir < islandRadius_ * 1.3f)
            h = std::max(
                h, kWaterLevel + 5.0f * (1.0f - (ir / (islandRadius_ * 1.3f)) * (ir / (islandRadius_ * 1.3f))) - 1.2f);
    }
    // The river's bed and banks.
    if (d < kRiverHalfWidth + 40) {
        const float bed = kWaterLevel - 0.8f - 2.5f * (1.0f - Mathf::Clamp01(d / kRiverHalfWidth));
        const float bank = Smoothstep(kRiverHalfWidth - 2, kRiverHalfWidth + 40, d);
        h = Mathf::Lerp(bed, std::max(h, bed), bank);
    }
    return h;
}

void WorldMap::Points(const Vector2* p, size_t count, bool natural, float* base, float* naturalOut) const {
    // Four at a time through Base4 and Natural4, the last lanes of a short batch repeating its
    // first point.
    for (size_t first = 0; first < count; first += 4) {
        ColumnTerms columns[4];
        RowTerms rows[4];
        Samples4 s{};
        for (size_t l = 0; l < 4; ++l) {
            if (first + l >= count) {
                columns[l] = columns[0];
                rows[l] = rows[0];
                s.x[l] = s.x[0];
                s.river[l] = s.river[0];
                s.ridge[l] = s.ridge[0];
                s.active[l] = 0;
                continue;
            }
            const Vector2 q = p[first + l];
            columns[l] = ColumnAt(q.x, q.y < -1200.0f);
            rows[l] = RowAt(q.y);
            s.x[l] = q.x;
            s.river[l] = river_.empty() ? 1e30f : RiverDistance(q.x, q.y);
            s.ridge[l] = std::sin((q.x + q.y) / 420.0f);
            s.active[l] = -1;
        }
        const Columns4 col = Columns4::Of(columns, 1);
        const Rows4 row = Rows4::Of(rows, 1);
        Base4(col, row, s);
        if (natural) {
            // On the town's plateau the noise is weighted by 0, which leaves any base but zero
            // as it is: there it is not worked out.
            for (size_t l = 0; l < 4 && first + l < count; ++l)
                if (std::max({columns[l].town, rows[l].town, 0.0f}) != 0.0f || s.base[l] == 0.0f)
                    s.noise[l] = Fbm(p[first + l].x / 170.0f, p[first + l].y / 170.0f, 4, kSeed);
            Natural4(col, row, s);
        }
        for (size_t l = 0; l < 4 && first + l < count; ++l) {
            if (base) base[first + l] = s.base[l];
            if (naturalOut) naturalOut[first + l] = s.natural[l];
        }
    }
}

float WorldMap::BaseHeight(float x, float z) const {
    const Vector2 p{x, z};
    float h = 0;
    Points(&p, 1, false, &h, nullptr);
    return h;
}

float WorldMap::NaturalHeight(float x, float z) const {
    const Vector2 p{x, z};
    float h = 0;
    Points(&p, 1, true, nullptr, &h);
    return h;
}

bool WorldMap::IsWater(float x, float z) const {
    const float lx = x - lakeCenter_.x, lz = z - lakeCenter_.y;
    const float r = std::sqrt(lx * lx + lz * lz);
    // No shore reaches kLakeRadiusMax, so the angle is measured only inside it.
    if (r < kLakeRadiusMax && r < LakeRadius(std::atan2(lz, lx)) &&
        Vector2::Distance({x, z}, islandCenter_) > islandRadius_)
        return true;
    return RiverDistance(x, z) < kRiverHalfWidth - 1.0f;
}

void WorldMap::BuildRoads() {
    for (const RoadDef& def : RoadTable()) {
        Road road;
        road.name = def.name;
        road.kind = def.kind;
        road.halfWidth = def.halfWidth;
        road.speedLimit = def.speed;
        road.traffic = def.kind != RoadKind::Dirt;
        const std::vector<Vector2> line = Spline(def.points);
        const size_t n = line.size();
        std::vector<float> y(n), s(n, 0.0f), natural(n);
        Points(line.data(), n, true, y.data(), natural.data());  // BaseHeight and NaturalHeight
        for (size_t i = 1; i < n; ++i) s[i] = s[i - 1] + Vector2::Distance(line[i - 1], line[i]);
        if (def.profile != Profile::Base) {
            // A mountain road climbs steadily past the ups and downs of the flank it is cut into;
            // a dirt track keeps the small bumps, calmed to something a car can take at speed.
            const float window = def.profile == Profile::Smoothed ? 140.0f : 14.0f;
            std::vector<float> raw(n);
            for (size_t i = 0; i < n; ++i) raw[i] = def.profile == Profile::Smoothed ? y[i] : natural[i];
            size_t lo = 0, hi = 0;
            double sum = 0;
            for (size_t i = 0; i < n; ++i) {
                while (hi < n && s[hi] <= s[i] + window) sum += raw[hi++];
                while (s[lo] < s[i] - window) sum -= raw[lo++];
                const float avg = static_cast<float>(sum / static_cast<double>(hi - lo));
                // Both ends meet their junction at the junction's own height.
                const float fade = Smoothstep(0, 60, s[i]);
                y[i] = Mathf::Lerp(y[i], avg, fade);
            }
        }
        // Over water the deck keeps clear of the surface, with ramps either side.
        std::vector<bool> water(n);
        bool anyWater = false;
        for (size_t i = 0; i < n; ++i) {
            water[i] = IsWater(line[i].x, line[i].y);
            if (water[i]) {
                y[i] = std::max(y[i], kWaterLevel + 4.5f);
                anyWater = true;
            }
        }
        if (anyWater) {
            const float grade = 0.08f;
            for (size_t i = 1; i < n; ++i) y[i] = std::max(y[i], y[i - 1] - grade * (s[i] - s[i - 1]));
            for (size_t i = n - 1; i-- > 0;) y[i] = std::max(y[i], y[i + 1] - grade * (s[i + 1] - s[i]));
        }
        road.samples.resize(n);
        for (size_t i = 0; i < n; ++i) {
            RoadSample& rs = road.samples[i];
            rs.position = {line[i].x, y[i], line[i].y};
            const Vector2 d = line[std::min(i + 1, n - 1)] - line[i == 0 ? 0 : i - 1];
            const float m = d.magnitude();
            rs.direction = m > 1e-6f ? Vector3{d.x / m, 0, d.y / m} : Vector3::forward();
            rs.s = s[i];
            rs.bridge = water[i] || natural[i] < y[i] - 4.0f;
        }
        // A lone sample flagged or unflagged between its opposites is noise, not a bridge end.
        for (size_t i = 1; i + 1 < n; ++i)
            if (road.samples[i - 1].bridge == road.samples[i + 1].bridge)
                road.samples[i].bridge = road.samples[i - 1].bridge;
        roads_.push_back(std::move(road));
    }
    // The gallery covers a stretch of the mountain road past its last hairpin.
    for (const Road& r : roads_)
        if (r.name == "MountainPass") {
            tunnelRoad_ = &r;
            tunnelEnd_ = r.length() - 110.0f;
            tunnelStart_ = tunnelEnd_ - 90.0f;
        }
    for (RoadSample& rs : const_cast<Road*>(tunnelRoad_)->samples)
        rs.tunnel = rs.s >= tunnelStart_ && rs.s <= tunnelEnd_;
}

void WorldMap::BuildHeights() {
    // Four samples of a row at a time (the last four of a row run past the grid and are dropped).
    const int n = kTerrainResolution;
    heights_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    const RoadSample mid = tunnelRoad_ ? tunnelRoad_->At((tunnelStart_ + tunnelEnd_) * 0.5f) : RoadSample{};
    auto coordinate = [&](int i) { return -kWorldHalf + static_cast<float>(i) * cell_; };
    const size_t un = static_cast<size_t>(n), blocks = (un + 3) / 4, width = blocks * 4;
    std::vector<float> xs(width);
    std::vector<ColumnTerms> columns(width);
    for (size_t ix = 0; ix < width; ++ix) {
        xs[ix] = coordinate(static_cast<int>(ix));
        columns[ix] = ColumnAt(xs[ix], true);
    }
    std::vector<Columns4> columnBlocks(blocks);
    for (size_t b = 0; b < blocks; ++b) columnBlocks[b] = Columns4::Of(&columns[b * 4], 1);
    // The grid's coordinates are multiples of 1/64 under 2^11, so x + z is exact and the diagonal
    // wave depends on ix + iz alone.
    static_assert(kWorldSize / static_cast<float>(kTerrainResolution - 1) * 64.0f == 425.0f);
    std::vector<float> ridge(width + un - 1);
    for (int k = 0; k < static_cast<int>(ridge.size()); ++k) {
        const int ix = std::min(k, n - 1);
        ridge[static_cast<size_t>(k)] = std::sin((coordinate(ix) + coordinate(k - ix)) / 420.0f);
    }

    // The bumps' noise, each octave as ValueNoise works it out: a column's lattice cell and blend
    // across x, a row's along z. Along a row the blend across x of a lattice row pair is the same
    // until the row moves to the next cell, so it is kept per octave and column until then.
    constexpr int kOctaves = 4;
    struct Lattice {
        int cell;
        float t;
    };
    auto lattice = [](float v) {
        const float f = Floor(v);
        const float t = v - f;
        return Lattice{static_cast<int>(f), t * t * (3 - 2 * t)};
    };
    std::vector<Lattice> columnCells(kOctaves * width);
    for (size_t ix = 0; ix < width; ++ix) {
        float v = xs[ix] / 170.0f;
        for (int o = 0; o < kOctaves; ++o) {
            columnCells[static_cast<size_t>(o) * width + ix] = lattice(v);
            v = v * 2.03f + 17.0f;
        }
    }
    // The blend at the cell's lower z, and its rise to the upper one.
    std::vector<float> blendLow(kOctaves * width), blendRise(kOctaves * width);
    int cachedCell[kOctaves];
    std::fill(std::begin(cachedCell), std::end(cachedCell), std::numeric_limits<int>::min());
    std::vector<float> lower, upper;

    // The coarse river field's blend across x of its two rows, kept until the row moves on.
    const float fieldStep = kWorldSize / static_cast<float>(kRiverFieldRes - 1);
    std::vector<int> fieldColumn(width);
    std::vector<float> fieldT(width), fieldLower(width), fieldUpper(width);
    for (size_t ix = 0; ix < width; ++ix) {
        const float gx = Mathf::Clamp((xs[ix] + kWorldHalf) / fieldStep, 0.0f, kRiverFieldRes - 1.001f);
        fieldColumn[ix] = static_cast<int>(gx);
        fieldT[ix] = gx - static_cast<float>(fieldColumn[ix]);
    }
    int fieldRow = -1;
    uint32_t riverNearest = 0;
    int lastExact = -2;
    const Int4 lanes{0, 1, 2, 3};

    for (int iz = 0; iz < n; ++iz) {
        const float z = coordinate(iz);
        const RowTerms rowTerms = RowAt(z);
        const Rows4 row = Rows4::Of(&rowTerms, 0);
        Lattice rowCells[kOctaves];
        {
            float v = z / 170.0f;
            for (int o = 0; o < kOctaves; ++o) {
                rowCells[o] = lattice(v);
                v = v * 2.03f - 9.0f;
            }
        }
        for (int o = 0; o < kOctaves; ++o) {
            if (rowCells[o].cell == cachedCell[o]) continue;
            cachedCell[o] = rowCells[o].cell;
            const Lattice* cells = &columnCells[static_cast<size_t>(o) * width];
            int lo = cells[0].cell, hi = cells[0].cell;
            for (size_t ix = 1; ix < width; ++ix) {
                lo = std::min(lo, cells[ix].cell);
                hi = std::max(hi, cells[ix].cell);
            }
            const uint32_t seed = kSeed + static_cast<uint32_t>(o) * 101u;
            auto value = [seed](int x, int z) { return static_cast<float>(Hash(x, z, seed) & 0xffffu) / 65535.0f; };
            lower.resize(static_cast<size_t>(hi - lo + 2));
            upper.resize(lower.size());
            for (int c = lo; c <= hi + 1; ++c) {
                lower[static_cast<size_t>(c - lo)] = value(c, rowCells[o].cell);
                upper[static_cast<size_t>(c - lo)] = value(c, rowCells[o].cell + 1);
            }
            for (size_t ix = 0; ix < width; ++ix) {
                const size_t c = static_cast<size_t>(cells[ix].cell - lo);
                const float t = cells[ix].t;
                const float a = lower[c] + (lower[c + 1] - lower[c]) * t;
                const float b = upper[c] + (upper[c + 1] - upper[c]) * t;
                blendLow[static_cast<size_t>(o) * width + ix] = a;
                blendRise[static_cast<size_t>(o) * width + ix] = b - a;
            }
        }
        const float gz = Mathf::Clamp((z + kWorldHalf) / fieldStep, 0.0f, kRiverFieldRes - 1.001f);
        const int fz = static_cast<int>(gz);
        const float tz = gz - static_cast<float>(fz);
        if (fz != fieldRow) {
            fieldRow = fz;
            auto f = [&](int ix, int iz2) {
                return riverField_[static_cast<size_t>(iz2) * kRiverFieldRes + static_cast<size_t>(ix)];
            };
            for (size_t ix = 0; ix < width; ++ix) {
                const int c = fieldColumn[ix];
                fieldLower[ix] = Mathf::Lerp(f(c, fz), f(c + 1, fz), fieldT[ix]);
                fieldUpper[ix] = Mathf::Lerp(f(c, fz + 1), f(c + 1, fz + 1), fieldT[ix]);
            }
        }
        // The gallery's ridge: the row's share of its two offsets.
        const float alongZ = (z - mid.position.z) * mid.direction.z, acrossZ = (z - mid.position.z) * mid.direction.x;

        for (size_t b = 0; b < blocks; ++b) {
            const int ix0 = static_cast<int>(b * 4);
            Samples4 s;
            s.x = Load4(&xs[b * 4]);
            s.active = lanes + ix0 < n;
            // RiverDistance, from the kept blends; near the river, measured.
            s.river = Lerp4(Load4(&fieldLower[b * 4]), Load4(&fieldUpper[b * 4]), Float4{} + tz);
            for (int near = LaneBits(~(s.river > 2.0f * fieldStep) & s.active); near; near &= near - 1) {
                const int l = std::countr_zero(static_cast<unsigned>(near)), ix = ix0 + l;
                if (lastExact != ix - 1)
                    riverNearest = riverNearest_[static_cast<size_t>(fz) * kRiverFieldRes +
                                                 static_cast<size_t>(fieldColumn[static_cast<size_t>(ix)])];
                s.river[l] = RiverDistanceExact({s.x[l], z}, riverNearest);
                lastExact = ix;
            }
            // Fbm, from the kept blends.
            Float4 sum{};
            float amp = 0.5f, norm = 0;
            for (int o = 0; o < kOctaves; ++o) {
                const size_t k = static_cast<size_t>(o) * width + b * 4;
                sum = sum + amp * (Load4(&blendLow[k]) + Load4(&blendRise[k]) * rowCells[o].t);
                norm += amp;
                amp *= 0.5f;
            }
            s.noise = sum / norm;
            s.ridge = Load4(&ridge[b * 4 + static_cast<size_t>(iz)]);
            const Columns4& col = columnBlocks[b];
            Base4(col, row, s);
            Natural4(col, row, s);
            Float4 h = s.natural;
            // A ridge the gallery runs through.
            if (tunnelRoad_) {
                const Float4 along = (s.x - mid.position.x) * mid.direction.x + alongZ;
                const Float4 across = (s.x - mid.position.x) * mid.direction.z - acrossZ;
                const Float4 a2 = (along / 40.0f) * (along / 40.0f), c2 = (across / 160.0f) * (across / 160.0f);
                // Far from the ridge its share (under 3e-12 m) is lost in the rounding of any
                // height off the zero line: the two exponentials are left out there.
                const Float4 size = reinterpret_cast<Float4>(reinterpret_cast<Int4>(h) & 0x7fffffff);  // fabs
                if (const Int4 near = ((a2 + c2 < 30.0f) | (size < 1e-4f)) & s.active; AnyLane(near)) {
                    const Float4 arg[2] = {-a2, -c2};
                    Float4 e[2];
                    ExpAll<2>(arg, e);
                    h = Select(near, h + 28.0f * (e[0] * e[1]), h);
                }
            }
            float* const out = &heights_[static_cast<size_t>(iz) * un + static_cast<size_t>(ix0)];
            if (ix0 + 4 <= n)
                Store4(out, h);
            else
                for (int l = 0; ix0 + l < n; ++l) out[l] = h[l];
        }
    }
}

void WorldMap::CarveRoads() {
    // For every sample: how far beyond the nearest road's edge it lies, and that road's height.
    // Four samples of a row are worked out at a time, each lane exactly as the plain loop over one
    // sample would (every lane rounds on its own); the arrays run past the grid so that the last
    // four of a row can always be loaded, and lanes outside a segment's box are written back as read.
    const int n = kTerrainResolution;
    std::vector<float>& excess = carveExcess_;
    std::vector<float>& level = carveLevel_;
    constexpr size_t kSlack = 3;
    excess.assign(heights_.size() + kSlack, 1e30f);
    level.assign(heights_.size() + kSlack, 0.0f);
    std::vector<int32_t> overGap(heights_.size() + kSlack, 0);
    const float flat = cell_ * 1.6f, shoulder = 22.0f;
    std::vector<float> columnX(static_cast<size_t>(n) + kSlack);
    for (size_t ix = 0; ix < columnX.size(); ++ix) columnX[ix] = -kWorldHalf + static_cast<float>(ix) * cell_;
    const Int4 lanes{0, 1, 2, 3};
    const float cell = cell_;
    const float* const x = columnX.data();
    float* const ex0 = excess.data();
    float* const level0 = level.data();
    int32_t* const gap0 = overGap.data();
    for (const Road& road : roads_) {
        const float reach = road.halfWidth + flat + shoulder;
        for (size_t i = 0; i + 1 < road.samples.size(); ++i) {
            const RoadSample& a = road.samples[i];
            const RoadSample& b = road.samples[i + 1];
            const bool gap = a.bridge && b.bridge;
            const float minX = std::min(a.position.x, b.position.x) - reach,
                        maxX = std::max(a.position.x, b.position.x) + reach;
            const float minZ = std::min(a.position.z, b.position.z) - reach,
                        maxZ = std::max(a.position.z, b.position.z) + reach;
            const int x0 = std::max(0, static_cast<int>(std::floor((minX + kWorldHalf) / cell_)));
            const int x1 = std::min(n - 1, static_cast<int>(std::ceil((maxX + kWorldHalf) / cell_)));
            const int z0 = std::max(0, static_cast<int>(std::floor((minZ + kWorldHalf) / cell_)));
            const int z1 = std::min(n - 1, static_cast<int>(std::ceil((maxZ + kWorldHalf) / cell_)));
            // SegmentDistance from a to b, and the height along it, spelt out lane by lane (from
            // locals, which the stores cannot be taken to change).
            const float ax = a.position.x, az = a.position.z, ay = a.position.y;
            const float abx = b.position.x - ax, abz = b.position.z - az;
            const float len2 = abx * abx + abz * abz;
            const bool along = len2 > 1e-9f;
            const float rise = b.position.y - ay, halfWidth = road.halfWidth;
            const Int4 gapLanes = Int4{} + (gap ? 1 : 0);
            const Float4 one = Float4{} + 1.0f, flats = Float4{} + flat;
            // One row of the box; the last four may run past its end (`tail`), and a segment of
            // no length measures from its start (`along` false).
            auto sweep = [&](auto alongTag, auto tailTag, Float4 pz, Float4 dotZ, int ix, size_t k) {
                const Float4 px = Load4(x + ix);
                Float4 t{};
                if constexpr (decltype(alongTag)::value)
                    t = Min4(one, Max4(Float4{}, ((px - ax) * abx + dotZ) / len2));  // Clamp01
                const Float4 ex = px - (ax + abx * t), ez = pz - (az + abz * t);
                const Float4 e = Sqrt4(ex * ex + ez * ez) - halfWidth;
                const Float4 y = ay + rise * t;
                const Float4 was = Load4(ex0 + k), wasLevel = Load4(level0 + k);
                // Where two roads' zones overlap the lower surface wins, so no road is buried.
                Int4 claim = (e < was - 0.01f) | ((e < flats) & (y < wasLevel) & (was < flats));
                if constexpr (decltype(tailTag)::value) claim &= lanes + ix <= x1;
                Store4(ex0 + k, Select(claim, Min4(was, e), was));  // std::min(e, was)
                Store4(level0 + k, Select(claim, y, wasLevel));
                Int4 g;
                std::memcpy(&g, gap0 + k, sizeof g);
                g = (claim & gapLanes) | (~claim & g);
                std::memcpy(gap0 + k, &g, sizeof g);
            };
            auto rows = [&](auto alongTag) {
                for (int iz = z0; iz <= z1; ++iz) {
                    const float pz = -kWorldHalf + static_cast<float>(iz) * cell;
                    const Float4 pzs = Float4{} + pz, dotZ = Float4{} + (pz - az) * abz;
                    const size_t row = static_cast<size_t>(iz) * static_cast<size_t>(n);
                    int ix = x0;
                    for (; ix + 3 <= x1; ix += 4)
                        sweep(alongTag, std::false_type{}, pzs, dotZ, ix, row + static_cast<size_t>(ix));
                    if (ix <= x1) sweep(alongTag, std::true_type{}, pzs, dotZ, ix, row + static_cast<size_t>(ix));
                }
            };
            if (along)
                rows(std::true_type{});
            else
                rows(std::false_type{});
        }
    }
    for (size_t k = 0; k < heights_.size(); ++k) {
        if (excess[k] > flat + shoulder) continue;
        const float cut = level[k] - kRoadClearance;
        // Under a bridge the ground is only cut where it would touch the deck, never filled.
        if (overGap[k]) {
            if (excess[k] <= flat) heights_[k] = std::min(heights_[k], cut);
            continue;
        }
        heights_[k] =
            excess[k] <= flat ? cut : Mathf::Lerp(cut, heights_[k], Smoothstep(flat, flat + shoulder, excess[k]));
    }
}

void WorldMap::LevelPads() {
    // Each place at a road's end gets level ground at the height the road arrives at.
    struct PadDef {
        const char* name;
        const char* road;
        float forward;  // from the road's end to the pad's centre
        float half;
    };
    const PadDef defs[] = {{"Factory", "FactoryRoad", 75, 80},   {"BossHouse", "BossRoad", 40, 36},
                           {"SecondHome", "LakeRoad", 38, 32},   {"IslandHouse", "IslandRoad", 34, 26},
                           {"Summit", "MountainPass", 30, 30},   {"DirtNorthEnd", "DirtNorth", 16, 16},
                           {"DirtSouthEnd", "DirtSouth", 16, 16}};
    const int n = kTerrainResolution;
    const float blend = 30.0f;
    for (const PadDef& d : defs) {
        const Road* road = FindRoad(d.road);
        if (!road) continue;
        const RoadSample& end = road->samples.back();
        Pad pad{d.name,
                {end.position.x + end.direction.x * d.forward, end.position.z + end.direction.z * d.forward},
                d.half,
                end.position.y - 0.2f};
        const float reach = d.half + blend;
        const int x0 = std::max(0, static_cast<int>((pad.center.x - reach + kWorldHalf) / cell_));
        const int x1 = std::min(n - 1, static_cast<int>((pad.center.x + reach + kWorldHalf) / cell_) + 1);
        const int z0 = std::max(0, static_cast<int>((pad.center.y - reach + kWorldHalf) / cell_));
        const int z1 = std::min(n - 1, static_cast<int>((pad.center.y + reach + kWorldHalf) / cell_) + 1);
        for (int iz = z0; iz <= z1; ++iz)
            for (int ix = x0; ix <= x1; ++ix) {
                const float x = -kWorldHalf + static_cast<float>(ix) * cell_,
                            z = -kWorldHalf + static_cast<float>(iz) * cell_;
                const float out =
                    std::max({std::fabs(x - pad.center.x) - d.half, std::fabs(z - pad.center.y) - d.half, 0.0f});
                float& h = heights_[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)];
                h = Mathf::Lerp(pad.height, h, Smoothstep(0, blend, out));
                // A pad's slope never climbs over a road's surface.
                const size_t k = static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix);
                if (carveExcess_[k] <= cell_ * 1.6f) h = std::min(h, carveLevel_[k] - kRoadClearance);
            }
        pads_.push_back(pad);
    }
}

const Pad* WorldMap::FindPad(std::string_view name) const {
    for (const Pad& p : pads_)
        if (p.name == name) return &p;
    return nullptr;
}

float WorldMap::GridHeight(int ix, int iz) const {
    ix = std::clamp(ix, 0, kTerrainResolution - 1);
    iz = std::clamp(iz, 0, kTerrainResolution - 1);
    return heights_[static_cast<size_t>(iz) * kTerrainResolution + static_cast<size_t>(ix)];
}

float WorldMap::TerrainHeight(float x, float z) const {
    const float gx = (x + kWorldHalf) / cell_, gz = (z + kWorldHalf) / cell_;
    const int ix = std::clamp(static_cast<int>(std::floor(gx)), 0, kTerrainResolution - 2);
    const int iz = std::clamp(static_cast<int>(std::floor(gz)), 0, kTerrainResolution - 2);
    const float fx = Mathf::Clamp01(gx - static_cast<float>(ix)), fz = Mathf::Clamp01(gz - static_cast<float>(iz));
    const float h00 = GridHeight(ix, iz), h10 = GridHeight(ix + 1, iz), h01 = GridHeight(ix, iz + 1),
                h11 = GridHeight(ix + 1, iz + 1);
    // The same split of each cell as the height-field collider: along the (1,0)-(0,1) diagonal.
    if (fx + fz <= 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    return h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
}

Vector3 WorldMap::TerrainNormal(float x, float z) const {
    const float e = cell_;
    const float dx = TerrainHeight(x + e, z) - TerrainHeight(x - e, z);
    const float dz = TerrainHeight(x, z + e) - TerrainHeight(x, z - e);
    return Vector3{-dx, 2 * e, -dz}.normalized();
}

namespace {
constexpr float kRoadCell = 32.0f;
constexpr int kRoadCells = static_cast<int>(kWorldSize / kRoadCell) + 1;

int RoadCell(float v) {
    const float c = (v + kWorldHalf) / kRoadCell;  // clamped before the cast, which far points would overflow
    return c > 0.0f ? static_cast<int>(std::min(c, static_cast<float>(kRoadCells - 1))) : 0;
}
}  // namespace

template <class Visit>
void WorldMap::VisitSegmentsNear(float x, float z, float reach, Visit&& visit) const {
    const int x0 = RoadCell(x - reach), x1 = RoadCell(x + reach), z0 = RoadCell(z - reach), z1 = RoadCell(z + reach);
    for (int cz = z0; cz <= z1; ++cz)
        for (int cx = x0; cx <= x1; ++cx) {
            const size_t c = static_cast<size_t>(cz) * kRoadCells + static_cast<size_t>(cx);
            for (uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const uint32_t g = segCells_[k];
                if (visit(g, roads_[segRoad_[g]], static_cast<size_t>(segSample_[g]))) return;
            }
        }
}

void WorldMap::BuildRoadIndex() {
    segRoad_.clear();
    segSample_.clear();
    maxHalfWidth_ = 0;
    for (const Road& r : roads_) maxHalfWidth_ = std::max(maxHalfWidth_, r.halfWidth);
    for (size_t r = 0; r < roads_.size(); ++r)
        for (size_t i = 0; i + 1 < roads_[r].samples.size(); ++i) {
            segRoad_.push_back(static_cast<uint32_t>(r));
            segSample_.push_back(static_cast<uint32_t>(i));
        }
    // Each segment goes in every cell its bounds touch: counted first, then placed.
    auto forCells = [&](size_t g, auto&& f) {
        const std::vector<RoadSample>& rs = roads_[segRoad_[g]].samples;
        const Vector3& a = rs[segSample_[g]].position;
        const Vector3& b = rs[segSample_[g] + 1].position;
        const int x0 = RoadCell(std::min(a.x, b.x)), x1 = RoadCell(std::max(a.x, b.x));
        const int z0 = RoadCell(std::min(a.z, b.z)), z1 = RoadCell(std::max(a.z, b.z));
        for (int cz = z0; cz <= z1; ++cz)
            for (int cx = x0; cx <= x1; ++cx) f(static_cast<size_t>(cz) * kRoadCells + static_cast<size_t>(cx));
    };
    cellStart_.assign(static_cast<size_t>(kRoadCells) * kRoadCells + 1, 0);
    for (size_t g = 0; g < segRoad_.size(); ++g) forCells(g, [&](size_t c) { ++cellStart_[c + 1]; });
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    segCells_.assign(cellStart_.back(), 0);
    std::vector<uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t g = 0; g < segRoad_.size(); ++g)
        forCells(g, [&](size_t c) { segCells_[fill[c]++] = static_cast<uint32_t>(g); });
}

// Where a road ends on another (outside the town, whose streets lie flat), the one it meets is
// levelled along its length across the junction, and the joining road's last stretch eased to the
// same height. Each road's cross-section is flat, so a joining road meeting a climbing one stood
// above it at one corner and below at the other (up to 0.6 m at the island turn), a kerb in the
// lanes of both.
void WorldMap::LevelJunctions() {
    constexpr float kReach = 1.5f;   // metres beyond the other road's edge an end still joins it
    constexpr float kMargin = 2.0f;  // level this far past the joining road's own edges
    constexpr float kBlend = 25.0f;  // then ease back to the road's own profile over this
    auto ease = [](float y, float level, float distance, float core) {
        if (distance <= core) return level;
        if (distance >= core + kBlend) return y;
        return Mathf::Lerp(level, y, Smoothstep(0, kBlend, distance - core));
    };
    for (Road& joining : roads_) {
        if (joining.kind == RoadKind::Street || joining.samples.size() < 2) continue;
        for (const bool atStart : {true, false}) {
            const RoadSample& end = atStart ? joining.samples.front() : joining.samples.back();
            if (end.bridge || end.tunnel) continue;
            const Vector2 p{end.position.x, end.position.z};
            Road* met = nullptr;
            float bestD = 1e30f, metS = 0, level = 0;
            uint32_t bestSegment = 0;
            // The nearest segment of another road reaching the end, the first in the roads' order on a tie.
            VisitSegmentsNear(p.x, p.y, maxHalfWidth_ + kReach, [&](uint32_t g, const Road& other, size_t i) {
                if (&other == &joining || other.kind == RoadKind::Street) return false;
                const RoadSample& a = other.samples[i];
                const RoadSample& b = other.samples[i + 1];
                if (a.bridge || b.bridge || a.tunnel || b.tunnel) return false;
                float t = 0;
                const float d = SegmentDistance(p, {a.position.x, a.position.z}, {b.position.x, b.position.z}, t);
                if (d < other.halfWidth + kReach && (d < bestD || (d == bestD && g < bestSegment))) {
                    bestD = d;
                    bestSegment = g;
                    met = &roads_[segRoad_[g]];
                    metS = Mathf::Lerp(a.s, b.s, t);
                    level = Mathf::Lerp(a.position.y, b.position.y, t);
                }
                return false;
            });
            if (!met) continue;
            const float core = joining.halfWidth + kMargin;
            for (RoadSample& rs : met->samples)
                rs.position.y = ease(rs.position.y, level, std::fabs(rs.s - metS), core);
            const float endS = end.s;
            for (RoadSample& rs : joining.samples)
                if (!rs.bridge && !rs.tunnel) rs.position.y = ease(rs.position.y, level, std::fabs(rs.s - endS), 0.0f);
        }
    }
}

RoadHit WorldMap::NearestRoad(float x, float z, float maxDistance) const {
    RoadHit best;
    best.distance = maxDistance;
    const Vector2 p{x, z};
    // The nearest segment in a square around the point is the nearest of all once it lies within
    // the square's half size: any segment not binned in the square's cells lies wholly outside
    // it. The square grows until that holds, or until it holds every cell or reaches maxDistance.
    // A segment binned in several cells is met more than once, and cells come in grid order, so
    // a tie goes to the segment first in the roads' own order, as a walk over every road would
    // pick: no list of candidates is kept (per-frame callers allocate nothing).
    for (float half = std::min(kRoadCell, maxDistance);; half *= 2.0f) {
        best = {};
        best.distance = maxDistance;
        uint32_t bestSegment = 0;
        VisitSegmentsNear(x, z, half, [&](uint32_t g, const Road& road, size_t i) {
            const Vector3& a = road.samples[i].position;
            const Vector3& b = road.samples[i + 1].position;
            if (std::fabs(a.x - x) > best.distance + 10 || std::fabs(a.z - z) > best.distance + 10) return false;
            float t = 0;
            const float d = SegmentDistance(p, {a.x, a.z}, {b.x, b.z}, t);
            if (d < best.distance || (d == best.distance && best.road && g < bestSegment)) {
                best.road = &road;
                best.distance = d;
                best.s = road.samples[i].s + t * (road.samples[i + 1].s - road.samples[i].s);
                best.point = Vector3::Lerp(a, b, t);
                bestSegment = g;
            }
            return false;
        });
        const bool everyCell = RoadCell(x - half) == 0 && RoadCell(z - half) == 0 &&
                               RoadCell(x + half) == kRoadCells - 1 && RoadCell(z + half) == kRoadCells - 1;
        if ((best.road && best.distance <= half) || half >= maxDistance || everyCell) return best;
    }
}

bool WorldMap::OnOtherCarriageway(float x, float z, const Road* own) const {
    const Vector2 p{x, z};
    bool on = false;
    // A carriageway over the point has a segment binned within the widest road's half width of it.
    VisitSegmentsNear(x, z, maxHalfWidth_, [&](uint32_t, const Road& road, size_t i) {
        if (&road == own) return false;
        const Vector3& a = road.samples[i].position;
        const Vector3& b = road.samples[i + 1].position;
        const float w = road.halfWidth;
        if (x < std::min(a.x, b.x) - w || x > std::max(a.x, b.x) + w || z < std::min(a.z, b.z) - w ||
            z > std::max(a.z, b.z) + w)
            return false;
        float t = 0;
        on = SegmentDistance(p, {a.x, a.z}, {b.x, b.z}, t) < w;
        return on;
    });
    return on;
}

const Road* WorldMap::FindRoad(std::string_view name) const {
    for (const Road& r : roads_)
        if (r.name == name) return &r;
    return nullptr;
}

float WorldMap::SurfaceHeight(float x, float z) const {
    float h = TerrainHeight(x, z);
    const RoadHit hit = NearestRoad(x, z, 30.0f);
    if (hit.road && hit.distance <= hit.road->halfWidth) h = std::max(h, hit.point.y);
    return h;
}

}  // namespace rc::world
