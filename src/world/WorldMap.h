// The generated open world as plain data: terrain heights, roads, the lake and the river.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace rc::world {

// The world is a square 3400 units across centred on the origin; the car is meant to stay
// within |x|, |z| <= kPlayHalf and is pushed back near the edge of the square.
inline constexpr float kWorldSize = 3400.0f;
inline constexpr float kWorldHalf = kWorldSize * 0.5f;
inline constexpr float kPlayHalf = 1250.0f;
// The lake and the river share one flat water level.
inline constexpr float kWaterLevel = 4.0f;
// The town stands on a flat plateau at this height.
inline constexpr float kTownHeight = 20.0f;
// Town street grid: kTownLines lines each way, kTownSpacing apart, centred on the town centre.
inline constexpr int kTownLines = 7;
inline constexpr float kTownSpacing = 120.0f;
inline constexpr float kStreetHalfWidth = 6.0f;
inline constexpr float kSidewalkWidth = 3.0f;
// Terrain samples a side; the cell is kWorldSize / (kTerrainResolution - 1).
inline constexpr int kTerrainResolution = 513;
// The terrain lies this far under a road's surface, so ribbons never fight the ground for depth.
inline constexpr float kRoadClearance = 0.35f;

inline const Vector3 kCityCenter{200.0f, kTownHeight, 200.0f};

enum class RoadKind : uint8_t { Street, Highway, Country, Mountain, Dirt };

// One point of a road's centre line, every few units along it.
struct RoadSample {
    Vector3 position;     // on the road surface
    Vector3 direction;    // unit, horizontal, the way the samples run
    float s = 0;          // distance from the road's start
    bool bridge = false;  // carried over water or a gap: the ground below is left alone
    bool tunnel = false;  // inside the covered gallery
};

struct Road {
    std::string name;
    RoadKind kind = RoadKind::Country;
    float halfWidth = 5.0f;
    float speedLimit = 80.0f;  // km/h, for traffic
    bool traffic = true;       // part of the lane graph
    std::vector<RoadSample> samples;

    float length() const { return samples.empty() ? 0.0f : samples.back().s; }
    // The centre-line point `s` units from the start (clamped to the road).
    RoadSample At(float s) const;
};

// A levelled square of ground at a road's end, for a building or a car park.
struct Pad {
    std::string name;
    Vector2 center;
    float half = 30.0f;
    float height = 0.0f;  // ground level on the pad
};

// The nearest road centre line to a point.
struct RoadHit {
    const Road* road = nullptr;
    float s = 0;             // along the road
    float distance = 1e30f;  // horizontal, from the centre line
    Vector3 point;           // on the centre line
};

class WorldMap {
public:
    // The one world, generated on first use (deterministic: fixed seed, fixed tables).
    static const WorldMap& Get();

    // The smooth large-scale relief that roads follow; no small bumps, no river bed.
    float BaseHeight(float x, float z) const;
    // The relief before the roads are cut in: base relief, bumps, lake and river beds.
    float NaturalHeight(float x, float z) const;
    // The final ground, interpolated from the samples exactly as the collider and the mesh do.
    float TerrainHeight(float x, float z) const;
    Vector3 TerrainNormal(float x, float z) const;
    // Ground, road or bridge deck: the highest drivable surface under (x, z), ignoring buildings.
    float SurfaceHeight(float x, float z) const;

    // 1 on open water, 0 on land.
    bool IsWater(float x, float z) const;
    float RiverDistance(float x, float z) const;

    RoadHit NearestRoad(float x, float z, float maxDistance = 1e30f) const;
    // Whether (x, z) lies on the carriageway of a road other than `own` (within its half width).
    bool OnOtherCarriageway(float x, float z, const Road* own) const;
    const Road* FindRoad(std::string_view name) const;
    const std::vector<Pad>& pads() const { return pads_; }
    const Pad* FindPad(std::string_view name) const;

    // Row-major samples: heights[iz * kTerrainResolution + ix], x = -kWorldHalf + ix * cell.
    const std::vector<float>& heights() const { return heights_; }
    float cell() const { return cell_; }
    float minHeight() const { return minHeight_; }
    float maxHeight() const { return maxHeight_; }
    const std::vector<Road>& roads() const { return roads_; }
    const std::vector<Vector2>& riverLine() const { return river_; }
    Vector2 lakeCenter() const { return lakeCenter_; }
    float LakeRadius(float angle) const;
    Vector2 islandCenter() const { return islandCenter_; }
    float islandRadius() const { return islandRadius_; }
    // The covered gallery on the mountain road: [start, end] along that road.
    const Road* tunnelRoad() const { return tunnelRoad_; }
    float tunnelStart() const { return tunnelStart_; }
    float tunnelEnd() const { return tunnelEnd_; }

    WorldMap();

private:
    void BuildRoads();
    void LevelJunctions();
    void BuildHeights();
    void CarveRoads();
    void LevelPads();
    void BuildRiverField();
    float GridHeight(int ix, int iz) const;

    std::vector<float> heights_;
    float cell_ = 0, minHeight_ = 0, maxHeight_ = 0;
    std::vector<Road> roads_;
    std::vector<Vector2> river_;
    std::vector<float> riverField_;       // coarse distances to the river, refined near it
    std::vector<uint32_t> riverNearest_;  // per field node: the river segment nearest to it
    // The river's segments (segment i joins points i and i + 1) with what their distance needs,
    // in spans of a few, the spans in groups and the groups in reaches, each with its chord and how
    // far the river strays from it, so that a distance skips the far ones.
    struct RiverSegment {
        Vector2 a, ab;
        float len2;
    };
    struct RiverChord {
        Vector2 a, ab;
        float len2, slack;
        uint32_t first, last;  // the segments, spans or groups in it: first .. last - 1
    };
    std::vector<RiverSegment> riverSegments_;
    std::vector<float> riverLanes_;  // the segments four at a time, see BuildRiverField
    std::vector<RiverChord> riverSpans_, riverGroups_, riverReaches_;
    std::vector<float> riverChordLanes_;  // the chords four at a time, see BuildRiverField
    // The roads' segments binned by the grid cells their bounds touch, for NearestRoad: segment g
    // joins samples segSample_[g] and + 1 of road segRoad_[g], numbered in the order the roads and
    // their samples come, and cell c lists segCells_[cellStart_[c] .. cellStart_[c + 1]).
    void BuildRoadIndex();
    // Calls visit(g, road, i) for each segment binned in a cell within `reach` of (x, z), cell by
    // cell in grid order (a segment in several cells comes more than once), until visit returns true.
    template <class Visit>
    void VisitSegmentsNear(float x, float z, float reach, Visit&& visit) const;
    std::vector<uint32_t> segRoad_, segSample_, cellStart_, segCells_;
    float maxHalfWidth_ = 0;
    // The distance to the nearest river segment; `nearest` names a segment to measure first (any
    // will do, a near one saves work) and comes back as the nearest one.
    float RiverDistanceExact(Vector2 p, uint32_t& nearest) const;
    // The parts of the relief that vary along one axis only, worked out once a column or a row
    // when the whole grid is sampled: the smooth waves, the gaps in the rim, and each offset
    // squared from the centres of the bumps (hills, peaks, the start's fix), the lake and the town,
    // and the two parts of each bump's level (see AddBumps), the lake's last.
    static constexpr int kBumps = 8;
    struct ColumnTerms {
        float hillX, gapRoad, gapRiver;
        float bump[kBumps];
        float lake, lake2, town, edge;
        float level[kBumps + 1];
    };
    struct RowTerms {
        float z, calm, hillZ;
        float bump[kBumps];
        float lake, lake2, town, edge;
        float level[kBumps + 1];
    };
    // `gaps`: whether the rim's gaps are wanted (only south of z = -1200).
    ColumnTerms ColumnAt(float x, bool gaps) const;
    RowTerms RowAt(float z) const;
    // The relief at four samples at once, each lane exactly as a sample alone (see WorldMap.cpp):
    // Base4 is BaseHeight, Natural4 then NaturalHeight from it.
    struct Columns4;
    struct Rows4;
    struct Samples4;
    void Base4(const Columns4& col, const Rows4& row, Samples4& s) const;
    void Natural4(const Columns4& col, const Rows4& row, Samples4& s) const;
    // The lake's shore and the river's banks on a natural height.
    float Shore(float h, float x, float z, float riverDistance, float lakeDistance, float lx, float lz) const;
    // BaseHeight (and NaturalHeight) at `count` points, into base and natural where not null.
    void Points(const Vector2* p, size_t count, bool natural, float* base, float* naturalOut) const;
    std::vector<Pad> pads_;
    std::vector<float> carveExcess_, carveLevel_;  // while generating: the roads' claim on each sample
    Vector2 lakeCenter_{-760.0f, 400.0f};
    Vector2 islandCenter_{-740.0f, 400.0f};
    float islandRadius_ = 75.0f;
    const Road* tunnelRoad_ = nullptr;
    float tunnelStart_ = 0, tunnelEnd_ = 0;
    float baseFix_ = 0;
    float baseFixLevel_ = -1e9f;  // log2 |baseFix_| or more (-1e9 for none)
    void SetBaseFix(float fix);
};

// Fast deterministic noise in 0..1 used by generation (value noise over a hashed lattice).
float ValueNoise(float x, float z, uint32_t seed);
// Fixed-seed generator for placements: the engine's game generator is left untouched.
class WorldRandom {
public:
    explicit WorldRandom(uint64_t seed) : state_(seed) {}
    uint32_t Next();
    float Range(float lo, float hi);
    int Range(int lo, int hiExclusive);

private:
    uint64_t state_;
};

}  // namespace rc::world
