// Finds the pairs of bounding boxes that overlap, in time near linear in their number.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/Shape.h"

namespace zorvi::physics {

/// Two uniform hash grids whose cell sizes follow the typical box. The static boxes sit in a
/// grid of their own, rebuilt when they change. The moving boxes are kept from search to
/// search, each under a loose box a little larger than its own: a box is looked at again only
/// when it leaves its loose box, joins and leaves cells only when that changes its range of
/// cells, the grid is rebuilt only when its cell size changes, and the pairs of two loose boxes
/// that did not change are kept (their own boxes tested on every search). Boxes much larger than a
/// cell (the ground, long walls) stay out of the grids and are checked against every box instead,
/// so a few of them cost a linear pass each rather than filling thousands of cells. Static boxes
/// are never paired with each other.
class BroadPhase {
public:
    /// One box to pair; `id` is handed back in the pairs.
    struct Item {
        Aabb box;
        std::uint32_t id;
    };
    using Pair = std::pair<std::uint32_t, std::uint32_t>;

    /// Replaces the static boxes. Costly; call it only when they change. Their ids must differ
    /// from the moving ones'.
    void SetStatic(const std::vector<Item>& items);
    /// Puts the moving box `id` where it is now (adds it when it is new). Ids index a table, so
    /// keep them small and dense (a body's slot).
    void Move(std::uint32_t id, const Aabb& box);
    /// Takes the moving box `id` out; nothing when it is not in.
    void Leave(std::uint32_t id);
    /// Every pair of overlapping boxes among the moving ones, and of a moving box with a static
    /// one, each once, by the items' ids. Which pairs come out depends only on the boxes; their
    /// order (and which id of a pair comes first) also on what came before. Allocates nothing
    /// once its buffers have grown to the workload.
    void FindPairs(std::vector<Pair>& pairs);
    /// FindPairs with exactly `moving` as the moving boxes: those not in it leave.
    void FindPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs);

    /// Cell edge length of the moving grid at the last FindPairs.
    float CellSize() const { return cell_; }

private:
    struct CellRange {
        std::int32_t lo[3];
        std::int32_t hi[3];
    };
    // One box in one cell of the static grid.
    struct Entry {
        std::uint64_t cellKey;
        std::uint32_t item;  // index into the items the grid was built from
    };
    // A grid built once from a list of boxes, whose cells lie contiguously, grouped by the hash
    // of their keys.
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

    // A moving box, by id.
    struct Mover {
        Aabb box;
        Aabb loose;                // holds `box`; what the grid and the kept pairs know of it
        CellRange range;           // the cells it has entries in, while in the grid
        std::uint32_t listAt = 0;  // its place in present_
        bool present = false;
        bool inGrid = false;   // has entries in the cells of `range`
        bool large = false;    // kept out of the grid
        bool changed = false;  // left its loose box, came or left since the last search
    };
    // A cell of the moving grid that holds boxes: a list of nodes.
    struct Cell {
        std::uint64_t key;
        std::uint32_t head;
        std::uint32_t count;
    };
    struct Node {
        std::uint32_t mover;
        std::uint32_t next;
    };

    void MarkChanged(std::uint32_t id);
    // Sets the moving grid's cell size; true when the grid had to be built anew for it.
    bool ChooseCell();
    void Rebuild();
    void Settle(std::uint32_t id);  // brings the grid in line with a changed mover
    void Enter(std::uint32_t id, const CellRange& r, const CellRange* except);
    void Exit(std::uint32_t id, const CellRange& r, const CellRange* except);
    std::uint32_t* FindCell(std::uint64_t key);  // head of the cell's list, or null
    void AddToCell(std::uint64_t key, std::uint32_t id);
    void RemoveFromCell(std::uint64_t key, std::uint32_t id);
    void GrowCells();
    bool IsLarge(const CellRange& r) const;
    void FindStaticPairs(std::vector<Pair>& out);
    // A search on a grid built anew from `moving`, for crowds that change cells all the time.
    void Sweep(std::vector<Pair>& pairs);
    void SweepPairs(const std::vector<Item>& moving, std::vector<Pair>& pairs);

    Grid static_;
    std::vector<Item> staticItems_;
    Aabb staticBounds_;  // of the boxes in the static grid
    std::size_t gridStatics_ = 0;
    std::vector<float> extents_;

    // The kept moving grid: an open-addressed table of cells (linear probing, kEmpty keys).
    std::vector<Mover> movers_;
    std::vector<std::uint32_t> present_;
    std::vector<std::uint32_t> changed_;
    std::vector<Cell> cells_;
    std::uint32_t cellMask_ = 0;
    std::uint32_t cellCount_ = 0;
    std::vector<Node> nodes_;
    std::uint32_t freeNode_ = 0xffffffffu;
    std::uint64_t entryCount_ = 0;
    std::uint64_t cellPairs_ = 0;  // sum over cells of n (n - 1) / 2: the tests a full search makes
    std::uint32_t largeCount_ = 0;
    float cell_ = 0.0f;     // 0 until the grid is first built
    float margin_ = 0.0f;   // of the loose boxes
    bool crowded_ = false;  // the moving grid uses its finer cells
    int searches_ = 0;      // since the grid was last built

    // Pairs of loose boxes that overlap, kept while both stay as they were.
    std::vector<Pair> movingPairs_;       // two movers in the grid
    std::vector<Pair> staticPairs_;       // a static's index in staticItems_, a mover
    std::vector<std::uint32_t> lookers_;  // changed movers that may meet a static in its grid
    // The grid built anew on each search while most movers change (sweeping_).
    Grid moving_;
    std::vector<Item> sweepItems_;
    bool sweeping_ = false;
    double changedShare_ = 1.0;        // of the movers, averaged over the last searches
    bool sweepCrowded_ = false;        // it uses its finer cells
    std::vector<std::uint32_t> seen_;  // FindPairs(moving): scratch
};

}  // namespace zorvi::physics
