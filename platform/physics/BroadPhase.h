// Finds the pairs of bounding boxes that overlap, in time near linear in their number.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/Shape.h"

namespace zorvi::physics {

/// A uniform hash grid whose cell size follows the typical box. Boxes much larger than a cell
/// (the ground, long walls) stay out of the grid and are checked against every box instead, so
/// a few of them cost a linear pass each rather than filling thousands of cells.
class BroadPhase {
public:
    /// One box to pair; `id` is handed back in the pairs.
    struct Item {
        Aabb box;
        std::uint32_t id;
    };

    /// Every pair of overlapping boxes, each once, by the items' ids. The order of the pairs
    /// depends only on the items and their order.
    void FindPairs(const std::vector<Item>& items,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);

    /// Cell edge length used by the last FindPairs.
    float CellSize() const { return cell_; }

private:
    struct Slot {
        std::uint64_t key;
        std::int32_t head;  // first entry of the cell's list, -1 for an empty slot
    };
    struct Entry {
        std::uint32_t item;
        std::int32_t next;
    };
    struct CellRange {
        std::int32_t lo[3];
        std::int32_t hi[3];
    };

    CellRange RangeOf(const Aabb& box) const;
    Slot& SlotFor(std::uint64_t key);

    float cell_ = 1.0f;
    std::vector<Slot> slots_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> small_;
    std::vector<std::uint32_t> large_;
    std::vector<CellRange> ranges_;
    std::vector<float> extents_;
};

}  // namespace zorvi::physics
