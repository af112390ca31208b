#include "world/WorldMap.h"

#include <algorithm>
#include <cmath>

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

float Gauss(float x, float z, float cx, float cz, float sigma) {
    const float dx = x - cx, dz = z - cz;
    return std::exp(-(dx * dx + dz * dz) / (2.0f * sigma * sigma));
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
    baseFix_ = 0;
    baseFix_ = 40.5f - BaseHeight(-1113, -1456);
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

void WorldMap::BuildRiverField() {
    riverRuns_.clear();
    constexpr size_t kRun = 24;
    for (size_t first = 0; first + 1 < river_.size(); first += kRun) {
        RiverRun run{river_[first], river_[first], first, std::min(first + kRun, river_.size() - 1)};
        for (size_t i = first; i <= run.last; ++i) {
            run.min = {std::min(run.min.x, river_[i].x), std::min(run.min.y, river_[i].y)};
            run.max = {std::max(run.max.x, river_[i].x), std::max(run.max.y, river_[i].y)};
        }
        riverRuns_.push_back(run);
    }
    const float step = kWorldSize / static_cast<float>(kRiverFieldRes - 1);
    riverField_.assign(static_cast<size_t>(kRiverFieldRes) * kRiverFieldRes, 0.0f);
    for (int iz = 0; iz < kRiverFieldRes; ++iz)
        for (int ix = 0; ix < kRiverFieldRes; ++ix) {
            const Vector2 p{-kWorldHalf + static_cast<float>(ix) * step, -kWorldHalf + static_cast<float>(iz) * step};
            riverField_[static_cast<size_t>(iz) * kRiverFieldRes + static_cast<size_t>(ix)] = RiverDistanceExact(p, 1e30f);
        }
}

float WorldMap::RiverDistanceExact(Vector2 p, float best) const {
    // The least of the segments' distances, as if each were measured: a run is skipped only when
    // its bounds lie farther than the best so far (with room for rounding), so the result is the
    // same value to the bit. The run nearest by its bounds goes first to make the best small early.
    auto boundsDistance = [&p](const RiverRun& r) {
        const float dx = std::max({r.min.x - p.x, 0.0f, p.x - r.max.x}), dz = std::max({r.min.y - p.y, 0.0f, p.y - r.max.y});
        return std::sqrt(dx * dx + dz * dz);
    };
    auto measure = [&](const RiverRun& r) {
        float t = 0;
        for (size_t i = r.first; i < r.last; ++i) best = std::min(best, SegmentDistance(p, river_[i], river_[i + 1], t));
    };
    size_t nearest = 0;
    float nearestBounds = 1e30f;
    for (size_t k = 0; k < riverRuns_.size(); ++k)
        if (const float d = boundsDistance(riverRuns_[k]); d < nearestBounds) {
            nearestBounds = d;
            nearest = k;
        }
    if (riverRuns_.empty()) return best;
    measure(riverRuns_[nearest]);
    for (size_t k = 0; k < riverRuns_.size(); ++k)
        if (k != nearest && boundsDistance(riverRuns_[k]) <= best * 1.0001f + 0.01f) measure(riverRuns_[k]);
    return best;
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
    return RiverDistanceExact({x, z}, 1e30f);
}

float WorldMap::LakeRadius(float angle) const {
    static_assert(235.0f + 28.0f + 16.0f <= kLakeRadiusMax);
    return 235.0f + 28.0f * std::sin(3.0f * angle + 1.0f) + 16.0f * std::sin(5.0f * angle + 2.5f);
}

float WorldMap::BaseHeight(float x, float z) const {
    return BaseHeight(x, z, river_.empty() ? 1e30f : RiverDistance(x, z), ColumnAt(x), RowAt(z));
}

WorldMap::ColumnTerms WorldMap::ColumnAt(float x) {
    return {std::sin(x / 260.0f + 0.7f), std::exp(-((x + 1113) / 110.0f) * ((x + 1113) / 110.0f)),
            std::exp(-((x + 330) / 120.0f) * ((x + 330) / 120.0f))};
}

WorldMap::RowTerms WorldMap::RowAt(float z) {
    return {1.0f - 0.85f * std::exp(-((z + 900) / 180.0f) * ((z + 900) / 180.0f)), std::sin(z / 310.0f + 1.3f)};
}

float WorldMap::BaseHeight(float x, float z, float riverDistance, const ColumnTerms& col, const RowTerms& row) const {
    // Rolling hills, calmer along the highway so that its long straight stays level.
    const float calm = row.calm;
    float hills = 14.0f * col.hillX * row.hillZ + 9.0f * std::sin((x + z) / 420.0f);
    hills += 24.0f * Gauss(x, z, 900, -330, 230) + 34.0f * Gauss(x, z, -950, -380, 230) +
             45.0f * Gauss(x, z, -900, 900, 260) + 30.0f * Gauss(x, z, 1150, 350, 220);
    float h = 25.0f + hills * calm;
    // The mountains in the north and north-west.
    h += 240.0f * Gauss(x, z, 470, 1300, 300) + 200.0f * Gauss(x, z, 1000, 1000, 200) +
         160.0f * Gauss(x, z, -1300, 1350, 300);
    // A rim of high ground around the edge of the map, open where the highway and the river leave.
    float rim = 140.0f * Smoothstep(1380, 1700, std::max(std::fabs(x), std::fabs(z)));
    if (z < -1200) rim *= 1.0f - std::max(col.gapRoad, col.gapRiver);
    h += rim;
    // The lake's basin and the river's valley.
    const float lx = x - lakeCenter_.x, lz = z - lakeCenter_.y;
    h -= 22.0f * std::exp(-(lx * lx + lz * lz) / (330.0f * 330.0f));
    if (const float d = riverDistance; d < 500) h -= 10.0f * std::exp(-(d / 130.0f) * (d / 130.0f));
    // The town's plateau.
    const float out =
        std::max({std::fabs(x - kCityCenter.x) - kTownHalf, std::fabs(z - kCityCenter.z) - kTownHalf, 0.0f});
    h = Mathf::Lerp(kTownHeight, h, Smoothstep(0, 260, out));
    h += baseFix_ * Gauss(x, z, -1113, -1456, 220);
    return h;
}

float WorldMap::NaturalHeight(float x, float z) const { return NaturalHeight(x, z, ColumnAt(x), RowAt(z)); }

float WorldMap::NaturalHeight(float x, float z, const ColumnTerms& col, const RowTerms& row) const {
    const float d = RiverDistance(x, z);
    const float base = BaseHeight(x, z, d, col, row);
    const float out =
        std::max({std::fabs(x - kCityCenter.x) - kTownHalf, std::fabs(z - kCityCenter.z) - kTownHalf, 0.0f});
    const float amp = (4.0f + 0.18f * std::max(0.0f, base - 50.0f)) * Smoothstep(0, 150, out);
    float h = base + amp * 2.0f * (Fbm(x / 170.0f, z / 170.0f, 4, kSeed) - 0.5f);
    // Lake bed, with the island rising out of it.
    const float lx = x - lakeCenter_.x, lz = z - lakeCenter_.y;
    const float r = std::sqrt(lx * lx + lz * lz);
    // The shore's angle is worth measuring only within reach of its widest bay.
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

bool WorldMap::IsWater(float x, float z) const {
    const float lx = x - lakeCenter_.x, lz = z - lakeCenter_.y;
    const float r = std::sqrt(lx * lx + lz * lz);
    if (r < LakeRadius(std::atan2(lz, lx)) && Vector2::Distance({x, z}, islandCenter_) > islandRadius_) return true;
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
        std::vector<float> y(n), s(n, 0.0f);
        for (size_t i = 0; i < n; ++i) {
            y[i] = BaseHeight(line[i].x, line[i].y);
            if (i) s[i] = s[i - 1] + Vector2::Distance(line[i - 1], line[i]);
        }
        if (def.profile != Profile::Base) {
            // A mountain road climbs steadily past the ups and downs of the flank it is cut into;
            // a dirt track keeps the small bumps, calmed to something a car can take at speed.
            const float window = def.profile == Profile::Smoothed ? 140.0f : 14.0f;
            std::vector<float> raw(n);
            for (size_t i = 0; i < n; ++i)
                raw[i] = def.profile == Profile::Smoothed ? y[i] : NaturalHeight(line[i].x, line[i].y);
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
            rs.bridge = water[i] || NaturalHeight(line[i].x, line[i].y) < y[i] - 4.0f;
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
    const int n = kTerrainResolution;
    heights_.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    const RoadSample mid = tunnelRoad_ ? tunnelRoad_->At((tunnelStart_ + tunnelEnd_) * 0.5f) : RoadSample{};
    std::vector<ColumnTerms> columns(static_cast<size_t>(n));
    for (int ix = 0; ix < n; ++ix)
        columns[static_cast<size_t>(ix)] = ColumnAt(-kWorldHalf + static_cast<float>(ix) * cell_);
    for (int iz = 0; iz < n; ++iz) {
        const RowTerms row = RowAt(-kWorldHalf + static_cast<float>(iz) * cell_);
        for (int ix = 0; ix < n; ++ix) {
            const float x = -kWorldHalf + static_cast<float>(ix) * cell_,
                        z = -kWorldHalf + static_cast<float>(iz) * cell_;
            float h = NaturalHeight(x, z, columns[static_cast<size_t>(ix)], row);
            // A ridge the gallery runs through.
            if (tunnelRoad_) {
                const float along = (x - mid.position.x) * mid.direction.x + (z - mid.position.z) * mid.direction.z;
                const float across = (x - mid.position.x) * mid.direction.z - (z - mid.position.z) * mid.direction.x;
                const float a2 = (along / 40.0f) * (along / 40.0f), c2 = (across / 160.0f) * (across / 160.0f);
                // Far from the ridge its share (under 3e-12 m) is lost in the rounding of any
                // height off the zero line: the two exponentials are left out there.
                if (a2 + c2 < 30.0f || std::fabs(h) < 1e-4f) h += 28.0f * (std::exp(-a2) * std::exp(-c2));
            }
            heights_[static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix)] = h;
        }
    }
}

void WorldMap::CarveRoads() {
    // For every sample: how far beyond the nearest road's edge it lies, and that road's height.
    const int n = kTerrainResolution;
    std::vector<float>& excess = carveExcess_;
    std::vector<float>& level = carveLevel_;
    excess.assign(heights_.size(), 1e30f);
    level.assign(heights_.size(), 0.0f);
    std::vector<uint8_t> overGap(heights_.size(), 0);
    const float flat = cell_ * 1.6f, shoulder = 22.0f;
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
            for (int iz = z0; iz <= z1; ++iz)
                for (int ix = x0; ix <= x1; ++ix) {
                    const Vector2 p{-kWorldHalf + static_cast<float>(ix) * cell_,
                                    -kWorldHalf + static_cast<float>(iz) * cell_};
                    float t = 0;
                    const float d = SegmentDistance(p, {a.position.x, a.position.z}, {b.position.x, b.position.z}, t);
                    const float e = d - road.halfWidth;
                    const size_t k = static_cast<size_t>(iz) * static_cast<size_t>(n) + static_cast<size_t>(ix);
                    const float y = a.position.y + (b.position.y - a.position.y) * t;
                    // Where two roads' zones overlap the lower surface wins, so no road is buried.
                    if (e < excess[k] - 0.01f || (e < flat && y < level[k] && excess[k] < flat)) {
                        excess[k] = std::min(e, excess[k]);
                        level[k] = y;
                        overGap[k] = gap;
                    }
                }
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
