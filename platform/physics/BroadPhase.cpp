#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace zorvi::physics {

namespace {

// Cells twice the typical box keep each box in few cells. In a dense crowd (bullets bunched
// round a turret) such cells hold many boxes that do not overlap; there the grid uses cells the
// size of the typical box, which costs more entries but far fewer tests. The switch is taken
// from the previous search, with a wide margin so that it does not flicker.
constexpr float kCellScale = 2.0f;
constexpr float kCrowdedCellScale = 1.0f;
constexpr double kCrowdedAbove = 3.0;  // tests per entry in the coarse grid
constexpr double kSparseBelow = 0.3;   // tests per entry in the fine grid
constexpr float kStaticCellScale = kCellScale;

std::int32_t CellIndex(float v, float inverseCell) {
    // Far-off coordinates share the border cells; the box test still sorts them out.
    const float c = v * inverseCell;
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    // Rounded down by hand: std::floor is a library call on the baseline x86-64 target.
    const auto t = static_cast<std::int32_t>(c);
    return t - (c < static_cast<float>(t) ? 1 : 0);
}

std::uint64_t CellKey(std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::uint64_t kMask = (1u << 21) - 1;
    return (static_cast<std::uint64_t>(x) & kMask) |
           ((static_cast<std::uint64_t>(y) & kMask) << 21) |
           ((static_cast<std::uint64_t>(z) & kMask) << 42);
}

std::uint32_t Bucket(std::uint64_t k, std::uint32_t mask) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return static_cast<std::uint32_t>(k) & mask;
}

struct Range {
    std::int32_t lo[3];
    std::int32_t hi[3];
    double Cells() const {
        double cells = 1.0;
        for (int a = 0; a < 3; ++a) {
            cells *= static_cast<double>(static_cast<std::int64_t>(hi[a]) - lo[a] + 1);
        }
        return cells;
    }
};

inline Range RangeOf(const Aabb& box, float cell) {
    const float inv = 1.0f / cell;
    Range r;
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = CellIndex(box.min[a], inv);
        r.hi[a] = CellIndex(box.max[a], inv);
    }
    return r;
}

// Calls fn(key) for every cell of the range.
template <class Fn>
void ForEachCell(const std::int32_t lo[3], const std::int32_t hi[3], Fn&& fn) {
    for (std::int32_t x = lo[0]; x <= hi[0]; ++x) {
        for (std::int32_t y = lo[1]; y <= hi[1]; ++y) {
            for (std::int32_t z = lo[2]; z <= hi[2]; ++z) fn(CellKey(x, y, z));
        }
    }
}

// Without early exits: in a crowded cell the outcome of each comparison is a coin toss, and
// mispredicted branches cost more than the comparisons.
bool SameCellOverlap(std::uint64_t keyP, const Aabb& p, std::uint64_t keyQ, const Aabb& q) {
    return (keyP == keyQ) & (p.min.x <= q.max.x) & (q.min.x <= p.max.x) & (p.min.y <= q.max.y) &
           (q.min.y <= p.max.y) & (p.min.z <= q.max.z) & (q.min.z <= p.max.z);
}

// A pair sharing several cells is reported only in the one holding the low corner of their
// overlap, so it comes out once.
bool IsCornerCell(const std::int32_t a[3], const std::int32_t b[3], std::uint64_t cellKey) {
    return CellKey(std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2])) == cellKey;
}

template <class R>
bool IsKept(const R& r) {
    return r.hi[0] < r.lo[0];
}

// More cells than a pass over all boxes costs: the box is kept out of the grid.
double MaxCells(std::size_t count) {
    return std::max(64.0, static_cast<double>(count) / 8.0);
}

}  // namespace

void BroadPhase::Grid::Build(const std::vector<Item>& items, float cellScale,
                             std::vector<float>& extents) {
    entries.clear();
    large.clear();
    ranges.clear();
    mask = 0;
    start.assign(2, 0);
    if (items.empty()) return;

    // The median of an even sample is as good a guide as that of all boxes, and far cheaper.
    extents.clear();
    const std::size_t stride = std::max<std::size_t>(1, items.size() / 256);
    for (std::size_t i = 0; i < items.size(); i += stride) {
        const glm::vec3 e = items[i].box.max - items[i].box.min;
        extents.push_back(std::max(e.x, std::max(e.y, e.z)));
    }
    auto mid = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
    std::nth_element(extents.begin(), mid, extents.end());
    cell = std::clamp(*mid * cellScale, 0.25f, 64.0f);
    if (!std::isfinite(cell)) cell = 1.0f;

    const double maxCells = MaxCells(items.size());
    ranges.resize(items.size());
    std::size_t entryCount = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const Range r = RangeOf(items[i].box, cell);
        const double cells = r.Cells();
        CellRange& cr = ranges[i];
        for (int a = 0; a < 3; ++a) {
            cr.lo[a] = r.lo[a];
            cr.hi[a] = r.hi[a];
        }
        if (cells > maxCells) {
            large.push_back(i);
            cr.hi[0] = cr.lo[0] - 1;  // an empty range marks it as kept out
        } else {
            entryCount += static_cast<std::size_t>(cells);
        }
    }

    // Counting sort of the entries by bucket: each bucket's entries lie together.
    std::uint32_t buckets = 16;
    while (buckets < entryCount) buckets *= 2;
    mask = buckets - 1;
    start.assign(buckets + 1, 0);
    // One walk over the cells (its short loops are hard to predict), then a flat scatter.
    slots.resize(entryCount);
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const CellRange& r = ranges[i];
        ForEachCell(r.lo, r.hi, [&](std::uint64_t key) {
            const std::uint32_t b = Bucket(key, mask);
            slots[next++] = {key, i, b};
            ++start[b + 1];
        });
    }
    for (std::uint32_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    entries.resize(entryCount);
    for (const Slot& slot : slots) entries[start[slot.bucket]++] = {slot.cellKey, slot.item};
    // The cursors now stand at each bucket's end: shift them back to the starts.
    for (std::uint32_t b = buckets; b > 0; --b) start[b] = start[b - 1];
    start[0] = 0;
}

void BroadPhase::SetStatic(const std::vector<Item>& items) {
    staticItems_ = items;
    static_.Build(staticItems_, kStaticCellScale, extents_);
}

void BroadPhase::FindPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs) {
    pairs.clear();
    moving_.Build(moving, crowded_ ? kCrowdedCellScale : kCellScale, extents_);
    cell_ = moving_.cell;
    if (moving.empty()) return;

    // Moving against moving, cell by cell.
    const std::vector<Entry>& entries = moving_.entries;
    std::uint64_t tests = 0;
    for (std::uint32_t b = 0; b <= moving_.mask; ++b) {
        const std::uint32_t begin = moving_.start[b];
        const std::uint32_t end = moving_.start[b + 1];
        if (end - begin < 2) continue;
        tests += static_cast<std::uint64_t>(end - begin) * (end - begin - 1) / 2;
        for (std::uint32_t x = begin; x < end; ++x) {
            const Entry& ex = entries[x];
            const Aabb& bx = moving[ex.item].box;
            for (std::uint32_t y = x + 1; y < end; ++y) {
                const Entry& ey = entries[y];
                if (!SameCellOverlap(ex.cellKey, bx, ey.cellKey, moving[ey.item].box)) continue;
                if (!IsCornerCell(moving_.ranges[ex.item].lo, moving_.ranges[ey.item].lo,
                                  ex.cellKey)) {
                    continue;
                }
                pairs.emplace_back(moving[ex.item].id, moving[ey.item].id);
            }
        }
    }
    const double perEntry =
        static_cast<double>(tests) / static_cast<double>(std::max<std::size_t>(1, entries.size()));
    crowded_ = crowded_ ? perEntry >= kSparseBelow : perEntry > kCrowdedAbove;
    // Boxes kept out of the moving grid against every other moving box.
    for (std::size_t a = 0; a < moving_.large.size(); ++a) {
        const std::uint32_t i = moving_.large[a];
        const Aabb& box = moving[i].box;
        for (std::uint32_t j = 0; j < moving.size(); ++j) {
            const bool otherLarge = IsKept(moving_.ranges[j]);
            if (j == i || (otherLarge && j < i)) continue;
            if (box.Overlaps(moving[j].box)) pairs.emplace_back(moving[i].id, moving[j].id);
        }
    }

    if (staticItems_.empty()) return;
    // Moving against static. Boxes kept out of either grid take a linear pass. For the rest,
    // whichever side fills fewer cells looks up the other's grid: a few statics among thousands
    // of bullets look up the bullets, a level of wall pieces is looked up by the few bodies
    // moving through it.
    const std::size_t smallStatics = staticItems_.size() - static_.large.size();
    // A plain cube, not std::pow: libm's pow rounds differently between builds, and this choice
    // decides the order in which pairs are found.
    const double staticSpan = static_.cell / kStaticCellScale / moving_.cell + 1.0;
    const double staticCellsInMoving = staticSpan * staticSpan * staticSpan;
    const bool staticsLookUp = static_cast<double>(smallStatics) * staticCellsInMoving <
                               static_cast<double>(moving.size() - moving_.large.size());
    const double movingMaxCells = MaxCells(moving.size());
    const double staticMaxCells = MaxCells(staticItems_.size());
    for (std::uint32_t j = 0; j < staticItems_.size(); ++j) {
        const Item& st = staticItems_[j];
        const bool staticKept = IsKept(static_.ranges[j]);
        if (!staticKept && !staticsLookUp) continue;
        const Range r = RangeOf(st.box, moving_.cell);
        if (staticKept || r.Cells() > movingMaxCells) {
            // Against every moving box, except the ones kept out, which come below.
            for (std::uint32_t i = 0; i < moving.size(); ++i) {
                if (staticKept || !IsKept(moving_.ranges[i])) {
                    if (st.box.Overlaps(moving[i].box)) pairs.emplace_back(st.id, moving[i].id);
                }
            }
            continue;
        }
        ForEachCell(r.lo, r.hi, [&](std::uint64_t key) {
            const std::uint32_t b = Bucket(key, moving_.mask);
            const std::uint32_t end = moving_.start[b + 1];
            for (std::uint32_t s = moving_.start[b]; s < end; ++s) {
                const Entry& e = moving_.entries[s];
                if (e.cellKey != key || !moving[e.item].box.Overlaps(st.box)) continue;
                if (!IsCornerCell(moving_.ranges[e.item].lo, r.lo, key)) continue;
                pairs.emplace_back(st.id, moving[e.item].id);
            }
        });
    }
    for (std::uint32_t i = 0; i < moving.size(); ++i) {
        const Item& m = moving[i];
        const bool movingKept = IsKept(moving_.ranges[i]);
        if (staticsLookUp && !movingKept) continue;
        const Range r = RangeOf(m.box, static_.cell);
        if (movingKept || r.Cells() > staticMaxCells) {
            // Against the statics that did not already pass over every moving box.
            for (std::uint32_t j = 0; j < staticItems_.size(); ++j) {
                if (IsKept(static_.ranges[j])) continue;
                if (m.box.Overlaps(staticItems_[j].box)) {
                    pairs.emplace_back(staticItems_[j].id, m.id);
                }
            }
            continue;
        }
        ForEachCell(r.lo, r.hi, [&](std::uint64_t key) {
            const std::uint32_t b = Bucket(key, static_.mask);
            const std::uint32_t end = static_.start[b + 1];
            for (std::uint32_t s = static_.start[b]; s < end; ++s) {
                const Entry& e = static_.entries[s];
                const Item& st = staticItems_[e.item];
                if (e.cellKey != key || !st.box.Overlaps(m.box)) continue;
                if (!IsCornerCell(static_.ranges[e.item].lo, r.lo, key)) continue;
                pairs.emplace_back(st.id, m.id);
            }
        });
    }
}

}  // namespace zorvi::physics
