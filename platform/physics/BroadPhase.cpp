#include "platform/physics/BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace zorvi::physics {

namespace {

constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};

std::int32_t CellIndex(float v, float inverseCell) {
    // Far-off coordinates share the border cells; the box test still sorts them out.
    const float c = std::floor(v * inverseCell);
    if (!(c > -1e9f)) return -1000000000;
    if (c > 1e9f) return 1000000000;
    return static_cast<std::int32_t>(c);
}

std::uint64_t CellKey(std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::uint64_t kMask = (1u << 21) - 1;
    return (static_cast<std::uint64_t>(x) & kMask) |
           ((static_cast<std::uint64_t>(y) & kMask) << 21) |
           ((static_cast<std::uint64_t>(z) & kMask) << 42);
}

std::uint64_t Mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ull;
    k ^= k >> 33;
    return k;
}

}  // namespace

BroadPhase::CellRange BroadPhase::RangeOf(const Aabb& box) const {
    const float inv = 1.0f / cell_;
    CellRange r;
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = CellIndex(box.min[a], inv);
        r.hi[a] = CellIndex(box.max[a], inv);
    }
    return r;
}

BroadPhase::Slot& BroadPhase::SlotFor(std::uint64_t key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(Mix(key)) & mask;
    while (slots_[i].key != key && slots_[i].key != kEmptyKey) i = (i + 1) & mask;
    if (slots_[i].key == kEmptyKey) {
        slots_[i].key = key;
        slots_[i].head = -1;
    }
    return slots_[i];
}

void BroadPhase::FindPairs(const std::vector<Item>& items,
                           std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    pairs.clear();
    if (items.size() < 2) return;

    // Cell size: twice the median box size, so that a typical box spans one or two cells.
    extents_.clear();
    for (const Item& it : items) {
        const glm::vec3 e = it.box.max - it.box.min;
        extents_.push_back(std::max(e.x, std::max(e.y, e.z)));
    }
    auto mid = extents_.begin() + static_cast<std::ptrdiff_t>(extents_.size() / 2);
    std::nth_element(extents_.begin(), mid, extents_.end());
    cell_ = std::clamp(*mid * 2.0f, 0.25f, 64.0f);
    if (!std::isfinite(cell_)) cell_ = 1.0f;

    // A box that would fill more cells than a pass over all boxes costs is kept out of the
    // grid: the ground, long walls, and very fast bodies among slow ones.
    const double maxCells = std::max(64.0, static_cast<double>(items.size()) / 8.0);
    small_.clear();
    large_.clear();
    ranges_.resize(items.size());
    std::size_t cellCount = 0;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const CellRange r = RangeOf(items[i].box);
        ranges_[i] = r;
        double cells = 1.0;
        for (int a = 0; a < 3; ++a) {
            cells *= static_cast<double>(static_cast<std::int64_t>(r.hi[a]) - r.lo[a] + 1);
        }
        if (cells > maxCells) {
            large_.push_back(i);
        } else {
            small_.push_back(i);
            cellCount += static_cast<std::size_t>(cells);
        }
    }

    // Open-addressed table of cells, at most half full.
    std::size_t capacity = 16;
    while (capacity < cellCount * 2) capacity *= 2;
    slots_.assign(capacity, Slot{kEmptyKey, -1});
    entries_.clear();
    entries_.reserve(cellCount);

    for (std::uint32_t i : small_) {
        const CellRange& r = ranges_[i];
        const Aabb& box = items[i].box;
        for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
            for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
                for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                    Slot& slot = SlotFor(CellKey(x, y, z));
                    for (std::int32_t e = slot.head; e >= 0; e = entries_[e].next) {
                        const std::uint32_t j = entries_[e].item;
                        const Aabb& other = items[j].box;
                        if (!box.Overlaps(other)) continue;
                        // Report a pair only in the cell holding the low corner of their
                        // overlap, so that pairs sharing several cells come out once.
                        const CellRange& o = ranges_[j];
                        if (std::max(r.lo[0], o.lo[0]) != x || std::max(r.lo[1], o.lo[1]) != y ||
                            std::max(r.lo[2], o.lo[2]) != z) {
                            continue;
                        }
                        pairs.emplace_back(items[j].id, items[i].id);
                    }
                    entries_.push_back({i, slot.head});
                    slot.head = static_cast<std::int32_t>(entries_.size() - 1);
                }
            }
        }
    }

    // Large boxes against everything else.
    for (std::size_t a = 0; a < large_.size(); ++a) {
        const std::uint32_t i = large_[a];
        const Aabb& box = items[i].box;
        for (std::size_t b = a + 1; b < large_.size(); ++b) {
            const std::uint32_t j = large_[b];
            if (box.Overlaps(items[j].box)) pairs.emplace_back(items[i].id, items[j].id);
        }
        for (std::uint32_t j : small_) {
            if (box.Overlaps(items[j].box)) pairs.emplace_back(items[i].id, items[j].id);
        }
    }
}

}  // namespace zorvi::physics
