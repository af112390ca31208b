// A ground grid over boxes: which items of a list lie over each cell of the x-z plane, for
// searches that visit only the cells under what they look for. Only the physics module's own
// sources include this.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rc::physics_detail {

class GroundCells {
public:
    // Lays cells of at least `minCell` metres, at most `maxPerSide` a side, over x0..x1 and
    // z0..z1, and files each item n < count under the cells its ground range covers:
    // `range(n, xMin, zMin, xMax, zMax)` gives it. Lists grow with room to spare and are never
    // shrunk, so that a grid built again over a few more items than before does not reach the
    // heap in the middle of a step.
    template <class Range>
    void Build(size_t count, float x0, float z0, float x1, float z1, float minCell, int maxPerSide, Range range);
    // No cells at all (nothing was filed).
    void Clear() {
        nx_ = nz_ = 0;
        start_.assign(1, 0);
        items_.clear();
    }

    bool empty() const { return nx_ == 0; }
    // The cell of a coordinate along x or z, clamped to the grid: never less for a greater value,
    // so a box's cells and a search's overlap wherever the two boxes do.
    int CellX(float x) const { return CellOf(x, minX_, nx_); }
    int CellZ(float z) const { return CellOf(z, minZ_, nz_); }
    // Calls `f(item)` for each item filed under cell (i, j), in the order they were filed.
    template <class F>
    void ForCell(int i, int j, F f) const {
        const size_t c = static_cast<size_t>(j) * static_cast<size_t>(nx_) + static_cast<size_t>(i);
        for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) f(items_[k]);
    }

    float minX() const { return minX_; }
    float minZ() const { return minZ_; }
    float cell() const { return cell_; }
    int nx() const { return nx_; }
    int nz() const { return nz_; }

private:
    int CellOf(float v, float origin, int count) const {
        return static_cast<int>(std::clamp(std::floor((v - origin) / cell_), 0.0f, static_cast<float>(count - 1)));
    }
    template <class T>
    static void Reserve(std::vector<T>& v, size_t n) {
        if (v.capacity() < n) v.reserve(n + n / 2);
    }

    std::vector<uint32_t> start_{0};  // per cell into items_, one extra at the end
    std::vector<uint32_t> items_;     // item indices, cell by cell
    std::vector<uint32_t> fill_;      // build scratch
    struct Span {
        int ia, ib, ja, jb;  // an item's cells: columns ia..ib of rows ja..jb
    };
    std::vector<Span> spans_;         // build scratch
    float minX_ = 0, minZ_ = 0, cell_ = 1.0f;
    int nx_ = 0, nz_ = 0;
};

template <class Range>
void GroundCells::Build(size_t count, float x0, float z0, float x1, float z1, float minCell, int maxPerSide, Range range) {
    if (count == 0) {
        Clear();
        return;
    }
    cell_ = std::max(minCell, std::max(x1 - x0, z1 - z0) / static_cast<float>(maxPerSide));
    minX_ = x0;
    minZ_ = z0;
    nx_ = std::min(maxPerSide, std::max(1, static_cast<int>((x1 - x0) / cell_) + 1));
    nz_ = std::min(maxPerSide, std::max(1, static_cast<int>((z1 - z0) / cell_) + 1));
    // Each item's cell range, worked out once for both passes; the passes write through plain
    // pointers, which the compiler need not reload after every store.
    Reserve(spans_, count);
    spans_.resize(count);
    for (size_t n = 0; n < count; ++n) {
        float xa, za, xb, zb;
        range(n, xa, za, xb, zb);
        spans_[n] = {CellX(xa), CellX(xb), CellZ(za), CellZ(zb)};
    }
    const Span* const spans = spans_.data();
    const auto rowCells = static_cast<size_t>(nx_);
    auto forCells = [&](size_t n, auto f) {
        const Span& s = spans[n];
        for (int j = s.ja; j <= s.jb; ++j) {
            const size_t row = static_cast<size_t>(j) * rowCells;
            for (int i = s.ia; i <= s.ib; ++i) f(row + static_cast<size_t>(i));
        }
    };
    const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
    Reserve(start_, cells + 1);
    start_.assign(cells + 1, 0);
    uint32_t* const starts = start_.data();
    for (size_t n = 0; n < count; ++n) forCells(n, [starts](size_t c) { ++starts[c + 1]; });
    for (size_t c = 1; c <= cells; ++c) starts[c] += starts[c - 1];
    Reserve(items_, starts[cells]);
    items_.assign(starts[cells], 0);
    Reserve(fill_, cells);
    fill_.assign(start_.begin(), start_.end() - 1);
    uint32_t* const next = fill_.data();
    uint32_t* const filed = items_.data();
    for (size_t n = 0; n < count; ++n)
        forCells(n, [next, filed, n](size_t c) { filed[next[c]++] = static_cast<uint32_t>(n); });
}

}  // namespace rc::physics_detail
