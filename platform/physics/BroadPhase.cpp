#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace zorvi::physics {

namespace {

// The kept grid's cells are four times the typical box: each box in few cells, and a box moving
// a little stays in them for many steps. In a dense crowd (bullets bunched round a turret) such
// cells hold many boxes that do not overlap; there the grid uses cells the size of the typical
// box, which costs more entries but far fewer tests.
constexpr float kCellScale = 4.0f;
constexpr float kCrowdedCellScale = 1.0f;
constexpr double kCrowdedAbove = 3.0;  // tests per entry in the coarse grid
// Back to the coarse cells once the fine grid's tests per entry, times the square of the ratio
// of the cells' sizes (more boxes to a cell, but fewer cells to a box), promise a quarter of
// kCrowdedAbove; and not within this many searches of the switch. Each switch rebuilds the
// grid, so it must not flicker.
constexpr double kSparseShare = 0.25;
constexpr int kSparseAfter = 32;
// The typical box is looked at again every so many searches.
constexpr int kSizeEvery = 8;
constexpr float kStaticCellScale = 2.0f;
// When most movers leave their loose boxes on every step (fast bullets), a grid built anew by
// a counting sort costs far less than moving each of them between kept cells. The share of
// movers that changed, averaged over the last eight searches or so (slow bullets made together
// leave their boxes together, in waves), turns to it above kSweepAbove and back below
// kKeepBelow. Its cells are twice the typical box, the finer ones the box itself, switched by
// tests per entry after each search.
constexpr double kSweepAbove = 0.5;
constexpr double kKeepBelow = 0.35;
constexpr double kShareWeight = 1.0 / 8.0;  // of the latest search in the average
constexpr float kSweepCellScale = 2.0f;
constexpr double kSweepSparseBelow = 0.3;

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

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;
// CellKey uses 63 bits, so this key is never a cell's.
constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
// The moving grid is built anew only when the typical box has grown or shrunk by this much
// since: bullets come and go all the time, and each new cell size means a rebuild.
constexpr float kCellSlack = 1.5f;
// A mover sits in the grid with a box grown by this share of a cell on each side, and is
// looked at again only once its own box leaves that: a slow bullet stays put for several steps.
// A share of a cell rather than of the box, so that large bodies do not grow out of the grid.
constexpr float kLooseShare = 0.25f;

float LargestEdge(const Aabb& box) {
    const glm::vec3 e = box.max - box.min;
    return std::max(e.x, std::max(e.y, e.z));
}

Aabb Loosened(const Aabb& box, float margin) {
    return {box.min - glm::vec3(margin), box.max + glm::vec3(margin)};
}

bool Holds(const Aabb& outer, const Aabb& inner) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
           inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

bool InRange(const std::int32_t lo[3], const std::int32_t hi[3], std::int32_t x, std::int32_t y,
             std::int32_t z) {
    return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1] && z >= lo[2] && z <= hi[2];
}

bool SameRange(const std::int32_t alo[3], const std::int32_t ahi[3], const std::int32_t blo[3],
               const std::int32_t bhi[3]) {
    return alo[0] == blo[0] && alo[1] == blo[1] && alo[2] == blo[2] && ahi[0] == bhi[0] &&
           ahi[1] == bhi[1] && ahi[2] == bhi[2];
}

}  // namespace

void BroadPhase::SetStatic(const std::vector<Item>& items) {
    staticItems_ = items;
    static_.Build(staticItems_, kStaticCellScale, extents_);
    gridStatics_ = 0;
    for (std::uint32_t s = 0; s < staticItems_.size(); ++s) {
        if (IsKept(static_.ranges[s])) continue;
        const Aabb& box = staticItems_[s].box;
        staticBounds_ = gridStatics_ == 0 ? box : staticBounds_.Union(box);
        ++gridStatics_;
    }
    // Every mover's pairs with the statics are looked for again.
    for (std::uint32_t id : present_) MarkChanged(id);
}

void BroadPhase::MarkChanged(std::uint32_t id) {
    Mover& m = movers_[id];
    if (m.changed) return;
    m.changed = true;
    changed_.push_back(id);
}

void BroadPhase::Move(std::uint32_t id, const Aabb& box) {
    if (id >= movers_.size()) movers_.resize(static_cast<std::size_t>(id) + 1);
    Mover& m = movers_[id];
    m.box = box;
    if (m.present) {
        // A box that shrank well inside its loose box is fitted anew.
        if (Holds(m.loose, box) && LargestEdge(m.loose) <= LargestEdge(box) + 4 * margin_) return;
    } else {
        m.present = true;
        m.listAt = static_cast<std::uint32_t>(present_.size());
        present_.push_back(id);
    }
    m.loose = Loosened(box, margin_);
    MarkChanged(id);
}

void BroadPhase::Leave(std::uint32_t id) {
    if (id >= movers_.size() || !movers_[id].present) return;
    Mover& m = movers_[id];
    m.present = false;
    const std::uint32_t last = present_.back();
    present_[m.listAt] = last;
    movers_[last].listAt = m.listAt;
    present_.pop_back();
    MarkChanged(id);
}

std::uint32_t* BroadPhase::FindCell(std::uint64_t key) {
    if (cells_.empty()) return nullptr;
    for (std::uint32_t at = Bucket(key, cellMask_);; at = (at + 1) & cellMask_) {
        Cell& c = cells_[at];
        if (c.key == key) return &c.head;
        if (c.key == kEmpty) return nullptr;
    }
}

void BroadPhase::GrowCells() {
    std::vector<Cell> old;
    old.swap(cells_);
    const std::size_t size = std::max<std::size_t>(64, old.size() * 2);
    cells_.assign(size, Cell{kEmpty, kNone, 0});
    cellMask_ = static_cast<std::uint32_t>(size - 1);
    for (const Cell& c : old) {
        if (c.key == kEmpty) continue;
        std::uint32_t at = Bucket(c.key, cellMask_);
        while (cells_[at].key != kEmpty) at = (at + 1) & cellMask_;
        cells_[at] = c;
    }
}

void BroadPhase::AddToCell(std::uint64_t key, std::uint32_t id) {
    // At most half full, so that probes stay short.
    if (2 * (cellCount_ + 1) > cells_.size()) GrowCells();
    std::uint32_t at = Bucket(key, cellMask_);
    while (cells_[at].key != key && cells_[at].key != kEmpty) at = (at + 1) & cellMask_;
    Cell& c = cells_[at];
    if (c.key == kEmpty) {
        c = {key, kNone, 0};
        ++cellCount_;
    }
    std::uint32_t node = freeNode_;
    if (node != kNone) {
        freeNode_ = nodes_[node].next;
    } else {
        node = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    nodes_[node] = {id, c.head};
    c.head = node;
    cellPairs_ += c.count;
    ++c.count;
    ++entryCount_;
}

void BroadPhase::RemoveFromCell(std::uint64_t key, std::uint32_t id) {
    std::uint32_t at = Bucket(key, cellMask_);
    while (cells_[at].key != key) {
        if (cells_[at].key == kEmpty) return;  // not there; cannot happen
        at = (at + 1) & cellMask_;
    }
    Cell& c = cells_[at];
    for (std::uint32_t* link = &c.head; *link != kNone; link = &nodes_[*link].next) {
        const std::uint32_t node = *link;
        if (nodes_[node].mover != id) continue;
        *link = nodes_[node].next;
        nodes_[node].next = freeNode_;
        freeNode_ = node;
        --c.count;
        cellPairs_ -= c.count;
        --entryCount_;
        break;
    }
    if (c.count > 0) return;
    // Empty: out of the table, shifting back the cells that probed past it.
    --cellCount_;
    std::uint32_t hole = at;
    for (std::uint32_t next = (hole + 1) & cellMask_; cells_[next].key != kEmpty;
         next = (next + 1) & cellMask_) {
        const std::uint32_t home = Bucket(cells_[next].key, cellMask_);
        // It may move to the hole when its home is not in (hole, next].
        if (((next - home) & cellMask_) >= ((next - hole) & cellMask_)) {
            cells_[hole] = cells_[next];
            hole = next;
        }
    }
    cells_[hole] = {kEmpty, kNone, 0};
}

void BroadPhase::Enter(std::uint32_t id, const CellRange& r, const CellRange* except) {
    for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                if (except && InRange(except->lo, except->hi, x, y, z)) continue;
                AddToCell(CellKey(x, y, z), id);
            }
        }
    }
}

void BroadPhase::Exit(std::uint32_t id, const CellRange& r, const CellRange* except) {
    for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
        for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                if (except && InRange(except->lo, except->hi, x, y, z)) continue;
                RemoveFromCell(CellKey(x, y, z), id);
            }
        }
    }
}

bool BroadPhase::IsLarge(const CellRange& r) const {
    double cells = 1.0;
    for (int a = 0; a < 3; ++a) {
        cells *= static_cast<double>(static_cast<std::int64_t>(r.hi[a]) - r.lo[a] + 1);
    }
    return cells > MaxCells(present_.size());
}

void BroadPhase::Settle(std::uint32_t id) {
    Mover& m = movers_[id];
    if (!m.present) {
        if (m.inGrid) Exit(id, m.range, nullptr);
        if (m.large) --largeCount_;
        m.inGrid = false;
        m.large = false;
        return;
    }
    const Range r = RangeOf(m.loose, cell_);
    CellRange next;
    for (int a = 0; a < 3; ++a) {
        next.lo[a] = r.lo[a];
        next.hi[a] = r.hi[a];
    }
    // Most movers stay in their cells from step to step.
    if (m.inGrid && SameRange(next.lo, next.hi, m.range.lo, m.range.hi)) return;
    const bool large = IsLarge(next);
    if (large != m.large) largeCount_ += large ? 1 : static_cast<std::uint32_t>(-1);
    m.large = large;
    if (large) {
        if (m.inGrid) Exit(id, m.range, nullptr);
        m.inGrid = false;
        return;
    }
    if (m.inGrid) {
        Exit(id, m.range, &next);
        Enter(id, next, &m.range);
    } else {
        Enter(id, next, nullptr);
    }
    m.inGrid = true;
    m.range = next;
}

void BroadPhase::Rebuild() {
    cells_.assign(cells_.size(), Cell{kEmpty, kNone, 0});
    cellCount_ = 0;
    nodes_.clear();
    freeNode_ = kNone;
    entryCount_ = 0;
    cellPairs_ = 0;
    for (std::uint32_t id : changed_) {
        Mover& m = movers_[id];
        m.inGrid = false;
        if (!m.present && m.large) --largeCount_;
        if (!m.present) m.large = false;
    }
    for (std::uint32_t id : present_) {
        Mover& m = movers_[id];
        m.inGrid = false;
        m.loose = Loosened(m.box, margin_);
        MarkChanged(id);
    }
}

bool BroadPhase::ChooseCell() {
    if (present_.empty()) return false;
    ++searches_;
    bool crowded = crowded_;
    if (entryCount_ > 0) {
        const double perEntry = static_cast<double>(cellPairs_) / static_cast<double>(entryCount_);
        if (!crowded_) {
            crowded = perEntry > kCrowdedAbove;
        } else if (searches_ >= kSparseAfter) {
            const double ratio = kCellScale / kCrowdedCellScale;
            crowded = perEntry * ratio * ratio >= kCrowdedAbove * kSparseShare;
        }
    }
    if (cell_ > 0.0f && crowded == crowded_ && searches_ % kSizeEvery != 0) return false;
    // The median of an even sample is as good a guide as that of all boxes, and far cheaper.
    extents_.clear();
    const std::size_t stride = std::max<std::size_t>(1, present_.size() / 256);
    for (std::size_t i = 0; i < present_.size(); i += stride) {
        extents_.push_back(LargestEdge(movers_[present_[i]].box));
    }
    auto mid = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
    std::nth_element(extents_.begin(), mid, extents_.end());
    float ideal = std::clamp(*mid * (crowded ? kCrowdedCellScale : kCellScale), 0.25f, 64.0f);
    if (!std::isfinite(ideal)) ideal = 1.0f;
    const bool keep = cell_ > 0.0f && crowded == crowded_ && ideal <= cell_ * kCellSlack &&
                      ideal * kCellSlack >= cell_;
    if (keep) return false;
    crowded_ = crowded;
    cell_ = ideal;
    margin_ = cell_ * kLooseShare;
    searches_ = 0;
    Rebuild();
    return true;
}

void BroadPhase::FindPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs) {
    seen_.assign(movers_.size(), 0);
    for (const Item& item : moving) {
        Move(item.id, item.box);
        if (item.id >= seen_.size()) seen_.resize(static_cast<std::size_t>(item.id) + 1, 0);
        seen_[item.id] = 1;
    }
    for (std::uint32_t id = 0; id < movers_.size(); ++id) {
        if (movers_[id].present && (id >= seen_.size() || !seen_[id])) Leave(id);
    }
    FindPairs(pairs);
}

void BroadPhase::FindPairs(std::vector<Pair>& pairs) {
    pairs.clear();
    const double share = static_cast<double>(changed_.size()) /
                         static_cast<double>(std::max<std::size_t>(1, present_.size()));
    changedShare_ += (std::min(share, 1.0) - changedShare_) * kShareWeight;
    if (changedShare_ > (sweeping_ ? kKeepBelow : kSweepAbove)) {
        Sweep(pairs);
        return;
    }
    if (sweeping_) {
        // Back to the kept grid, built anew from every mover.
        sweeping_ = false;
        cell_ = 0.0f;
    }
    ChooseCell();
    for (std::uint32_t id : changed_) Settle(id);

    // Pairs of two movers that stayed as they were stand; the changed ones look again.
    std::size_t kept = 0;
    for (const Pair& p : movingPairs_) {
        if (!movers_[p.first].changed && !movers_[p.second].changed) movingPairs_[kept++] = p;
    }
    movingPairs_.resize(kept);
    for (std::uint32_t id : changed_) {
        const Mover& m = movers_[id];
        if (!m.inGrid) continue;
        const Aabb& box = m.loose;
        ForEachCell(m.range.lo, m.range.hi, [&](std::uint64_t key) {
            const std::uint32_t* head = FindCell(key);
            for (std::uint32_t n = head ? *head : kNone; n != kNone; n = nodes_[n].next) {
                const std::uint32_t other = nodes_[n].mover;
                const Mover& o = movers_[other];
                // Two changed movers meet from both sides: the lower id reports them.
                if (other == id || (o.changed && other < id)) continue;
                if (!box.Overlaps(o.loose) || !IsCornerCell(m.range.lo, o.range.lo, key)) continue;
                movingPairs_.emplace_back(id, other);
            }
        });
    }
    // The loose boxes give the pairs that may touch; their own boxes, the ones that do.
    for (const Pair& p : movingPairs_) {
        if (movers_[p.first].box.Overlaps(movers_[p.second].box)) pairs.push_back(p);
    }

    // Boxes kept out of the grid against every other mover, on every search.
    if (largeCount_ > 0) {
        for (std::uint32_t i : present_) {
            if (!movers_[i].large) continue;
            const Aabb& box = movers_[i].box;
            for (std::uint32_t j : present_) {
                if (j == i || (movers_[j].large && j < i)) continue;
                if (box.Overlaps(movers_[j].box)) pairs.emplace_back(i, j);
            }
        }
    }

    FindStaticPairs(pairs);
    for (std::uint32_t id : changed_) movers_[id].changed = false;
    changed_.clear();
}

void BroadPhase::Sweep(std::vector<Pair>& pairs) {
    if (!sweeping_) {
        // The kept grid is dropped; it is built anew when the crowd calms down.
        sweeping_ = true;
        std::fill(cells_.begin(), cells_.end(), Cell{kEmpty, kNone, 0});
        cellCount_ = 0;
        nodes_.clear();
        freeNode_ = kNone;
        entryCount_ = 0;
        cellPairs_ = 0;
        largeCount_ = 0;
        for (Mover& m : movers_) {
            m.inGrid = false;
            m.large = false;
        }
        movingPairs_.clear();
        staticPairs_.clear();
    }
    sweepItems_.clear();
    for (std::uint32_t id : present_) sweepItems_.push_back({movers_[id].box, id});
    const float scale = sweepCrowded_ ? kCrowdedCellScale : kSweepCellScale;
    SweepPairs(sweepItems_, pairs);
    cell_ = moving_.cell;
    // Loose boxes as the kept grid would make them, so that a crowd that calms down shows it.
    const float median = moving_.cell / scale;
    margin_ = median * kCellScale * kLooseShare;
    for (std::uint32_t id : changed_) movers_[id].changed = false;
    changed_.clear();
}

void BroadPhase::FindStaticPairs(std::vector<Pair>& out) {
    std::size_t kept = 0;
    for (const Pair& p : staticPairs_) {
        if (!movers_[p.second].changed) staticPairs_[kept++] = p;
    }
    staticPairs_.resize(kept);
    if (!staticItems_.empty() && !changed_.empty()) {
        auto test = [&](std::uint32_t s, std::uint32_t id) {
            if (staticItems_[s].box.Overlaps(movers_[id].loose)) staticPairs_.emplace_back(s, id);
        };
        // The changed movers against the statics kept out of the static grid, and those kept
        // out of the moving grid against every static. Only movers within the bounds of the
        // static grid can meet one of its statics: bullets high above the ground never look.
        lookers_.clear();
        for (std::uint32_t id : changed_) {
            const Mover& m = movers_[id];
            if (!m.present) continue;
            for (std::uint32_t s : static_.large) test(s, id);
            if (gridStatics_ == 0 || !m.loose.Overlaps(staticBounds_)) continue;
            if (m.large) {
                for (std::uint32_t s = 0; s < staticItems_.size(); ++s) {
                    if (!IsKept(static_.ranges[s])) test(s, id);
                }
            } else {
                lookers_.push_back(id);
            }
        }
        const std::size_t gridMovers = lookers_.size();
        // The rest: whichever side fills fewer cells looks up the other's grid. A few statics
        // among thousands of bullets look up the bullets, a level of wall pieces is looked up by
        // the few bodies moving through it.
        const std::size_t smallStatics = staticItems_.size() - static_.large.size();
        // A plain cube, not std::pow: libm's pow rounds differently between builds.
        const double staticSpan = static_.cell / kStaticCellScale / cell_ + 1.0;
        const double staticCellsInMoving = staticSpan * staticSpan * staticSpan;
        const bool staticsLookUp = static_cast<double>(smallStatics) * staticCellsInMoving <
                                   static_cast<double>(gridMovers);
        if (staticsLookUp) {
            const double movingMaxCells = MaxCells(present_.size());
            for (std::uint32_t s = 0; s < staticItems_.size(); ++s) {
                if (IsKept(static_.ranges[s])) continue;
                const Aabb& sbox = staticItems_[s].box;
                const Range r = RangeOf(sbox, cell_);
                if (r.Cells() > movingMaxCells) {
                    for (std::uint32_t id : lookers_) test(s, id);
                    continue;
                }
                ForEachCell(r.lo, r.hi, [&](std::uint64_t key) {
                    const std::uint32_t* head = FindCell(key);
                    for (std::uint32_t n = head ? *head : kNone; n != kNone; n = nodes_[n].next) {
                        const std::uint32_t id = nodes_[n].mover;
                        const Mover& m = movers_[id];
                        if (!m.changed || !m.loose.Overlaps(sbox)) continue;
                        if (!IsCornerCell(m.range.lo, r.lo, key)) continue;
                        staticPairs_.emplace_back(s, id);
                    }
                });
            }
        } else {
            const double staticMaxCells = MaxCells(staticItems_.size());
            for (std::uint32_t id : lookers_) {
                const Mover& m = movers_[id];
                const Range r = RangeOf(m.loose, static_.cell);
                if (r.Cells() > staticMaxCells) {
                    for (std::uint32_t s = 0; s < staticItems_.size(); ++s) {
                        if (!IsKept(static_.ranges[s])) test(s, id);
                    }
                    continue;
                }
                ForEachCell(r.lo, r.hi, [&](std::uint64_t key) {
                    const std::uint32_t b = Bucket(key, static_.mask);
                    const std::uint32_t end = static_.start[b + 1];
                    for (std::uint32_t e = static_.start[b]; e < end; ++e) {
                        const Entry& entry = static_.entries[e];
                        const Item& st = staticItems_[entry.item];
                        if (entry.cellKey != key || !st.box.Overlaps(m.loose)) continue;
                        if (!IsCornerCell(static_.ranges[entry.item].lo, r.lo, key)) continue;
                        staticPairs_.emplace_back(entry.item, id);
                    }
                });
            }
        }
    }
    for (const auto& [s, id] : staticPairs_) {
        const Item& st = staticItems_[s];
        if (st.box.Overlaps(movers_[id].box)) out.emplace_back(st.id, id);
    }
}

void BroadPhase::SweepPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs) {
    pairs.clear();
    moving_.Build(moving, sweepCrowded_ ? kCrowdedCellScale : kSweepCellScale, extents_);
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
    sweepCrowded_ = sweepCrowded_ ? perEntry >= kSweepSparseBelow : perEntry > kCrowdedAbove;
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
