// Finds the pairs of bounding boxes that overlap, in time near linear in their number.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/Shape.h"

namespace zorvi::physics {

/// Two uniform hash grids whose cell sizes follow the typical box: one for the static boxes,
/// kept from step to step, and one for the moving boxes, rebuilt on each search. Boxes much
/// larger than a cell (the ground, long walls) stay out of the grids and are checked against
/// every box instead, so a few of them cost a linear pass each rather than filling thousands of
/// cells. Static boxes are never paired with each other.
class BroadPhase {
public:
    /// One box to pair; `id` is handed back in the pairs.
    struct Item {
        Aabb box;
        std::uint32_t id;
    };
    using Pair = std::pair<std::uint32_t, std::uint32_t>;

    /// Replaces the static boxes. Costly; call it only when they change.
    void SetStatic(const std::vector<Item>& items);
    /// Every pair of overlapping boxes among `moving`, and of a moving box with a static one,
    /// each once, by the items' ids. Which pairs come out depends only on the items; their order
    /// (and which id of a pair comes first) also on the grid chosen from the previous search.
    /// Allocates nothing once its buffers have grown to the workload.
    void FindPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs);

    /// Cell edge length of the moving grid at the last FindPairs.
    float CellSize() const { return cell_; }

private:
    struct CellRange {
        std::int32_t lo[3];
        std::int32_t hi[3];
    };
    // One box in one cell. Small, since most cells of a spread crowd hold a single box.
    struct Entry {
        std::uint64_t cellKey;
        std::uint32_t item;  // index into the items the grid was built from
    };
    // A grid whose cells lie contiguously, grouped by the hash of their keys.
    struct Grid {
        float cell = 1.0f;
        std::uint32_t mask = 0;
        std::vector<std::uint32_t> start;  // bucket b holds entries [start[b], start[b + 1])
        std::vector<Entry> entries;
        struct Slot {
            std::uint64_t cellKey;
            std::uint32_t item;
            std::uint32_t bucket;
        };
        std::vector<Slot> slots;  // the entries in the order they are made, with their buckets
        std::vector<std::uint32_t> large;  // indices into the items of boxes kept out
        std::vector<CellRange> ranges;     // per item; empty (hi < lo on x) when kept out
        // Cell size: the median box's largest edge times `cellScale`.
        void Build(const std::vector<Item>& items, float cellScale, std::vector<float>& extents);
    };

    Grid static_;
    std::vector<Item> staticItems_;
    Grid moving_;
    float cell_ = 1.0f;
    bool crowded_ = false;  // the moving grid uses its finer cells
    std::vector<float> extents_;
};

}  // namespace zorvi::physics
