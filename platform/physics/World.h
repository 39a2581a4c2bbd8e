// The physics world: colliders that follow poses set by the caller, contact events per step,
// and the shape queries the character controller and the game need.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics/BroadPhase.h"
#include "platform/physics/Collide.h"
#include "platform/physics/Shape.h"

namespace zorvi {
class Log;
}

namespace zorvi::physics {

/// Handle of a body; stays unique even after its slot is reused.
struct BodyId {
    std::uint32_t index = 0xffffffffu;
    std::uint32_t generation = 0;

    /// False for a default-made handle.
    bool IsSet() const { return index != 0xffffffffu; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

/// The owner id of a body that belongs to no one: it is never kept apart by ownership.
inline constexpr std::uint64_t kNoOwner = ~std::uint64_t{0};

/// Everything that makes a body.
struct BodyDesc {
    Shape shape;
    Pose pose;
    std::uint64_t key = 0;           // the caller's own id, also the order of events
    std::uint64_t owner = kNoOwner;  // bodies of one owner never touch each other
    bool isStatic = false;           // two static bodies never touch
    bool enabled = true;             // a disabled body takes no part in anything
    bool solid = true;               // solid bodies block character controllers and solid queries
    /// Whether anyone wants this body's contacts. A pair of two bodies that nobody listens to
    /// is never tested, and so never begins or ends; queries see every body alike.
    bool listening = true;
};

/// One side of a contact, as that side sees it.
struct ContactSide {
    BodyId body;
    std::uint64_t key = 0;
    std::uint64_t owner = 0;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit, out of the other body's surface towards this one
};

/// A pair that began or stopped touching. `first` has the lower key.
struct ContactEvent {
    ContactSide first;
    ContactSide second;
};

/// What one step found; ends carry the contact as it was last seen.
struct StepEvents {
    std::vector<ContactEvent> begins;
    std::vector<ContactEvent> ends;
};

/// Which bodies a query sees.
struct QueryFilter {
    bool solidOnly = false;
    bool includeStatic = true;
    bool includeMoving = true;
    std::uint64_t ignoreOwner = kNoOwner;  // skip every body of this owner
    BodyId ignoreBody;                     // skip this one body
};

/// A body found by a query.
struct QueryHit {
    BodyId body;
    std::uint64_t key = 0;
    std::uint64_t owner = 0;
    float distance = 0.0f;  // along a ray or sweep; 0 for overlaps
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // out of the body found, towards the query
    bool startedInside = false;          // sweeps: the shape overlapped it from the start
};

/// Tuning of a world.
struct WorldSettings {
    float sweepTolerance = 1e-4f;  // gap at which a swept body counts as touching
};

/// A set of colliders and their contacts. Not thread-safe; everything is deterministic for the
/// same sequence of calls.
class World {
public:
    /// An empty world.
    explicit World(const WorldSettings& settings = {});
    /// Where its faults go (never thrown to the caller): the run's log; without one, standard
    /// error.
    void SetLog(zorvi::Log* log) { log_ = log; }

    /// Adds a body. It takes part in contacts from the next Step on, which tests it where it
    /// stands, with no path behind it.
    BodyId Add(const BodyDesc& desc);
    /// Removes a body; its contacts end at the next Step, which still names it.
    bool Remove(BodyId id);
    /// True while the body exists (removed bodies stop existing at once).
    bool Contains(BodyId id) const;

    /// Moves a body. The next Step tests its path from where the previous Step saw it.
    bool SetPose(BodyId id, const Pose& pose);
    /// Moves a body without testing the path to the new pose (for a jump on purpose).
    bool Teleport(BodyId id, const Pose& pose);
    /// Skips the path test of the body at the next Step only.
    bool SkipSweepOnce(BodyId id);
    /// Changes the collider.
    bool SetShape(BodyId id, const Shape& shape);
    /// Switches the body on or off; off ends its contacts at the next Step.
    bool SetEnabled(BodyId id, bool enabled);
    /// Marks the body solid or not.
    bool SetSolid(BodyId id, bool solid);
    /// Marks the body static or not.
    bool SetStatic(BodyId id, bool isStatic);
    /// Says whether anyone wants the body's contacts (BodyDesc::listening). A pair that stops
    /// being tested ends at the next Step; one that starts being tested while its bodies already
    /// touch begins there.
    bool SetListening(BodyId id, bool listening);

    /// The body's description as last set, or nothing for an unknown handle.
    std::optional<BodyDesc> Describe(BodyId id) const;
    /// The body's collider placed in the world, or nothing for an unknown handle.
    std::optional<WorldShape> PlacedShape(BodyId id) const;
    /// Number of bodies in the world.
    std::size_t BodyCount() const { return liveCount_; }

    /// Finds every touching pair on the current poses and reports what began and ended since
    /// the previous Step, both in the order of the pairs' keys. The result lives until the next
    /// Step.
    const StepEvents& Step();
    /// Pairs touching at the last Step, in the order of their keys (as begin events).
    const std::vector<ContactEvent>& Contacts() const;
    /// Number of pairs touching at the last Step.
    std::size_t ContactCount() const { return previous_.size(); }

    /// The nearest body a ray enters (unit direction not needed; zero gives no hit).
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 const QueryFilter& filter, QueryHit* hit) const;
    /// Every body that overlaps or touches `shape`, in key order.
    std::vector<QueryHit> OverlapShape(const WorldShape& shape, const QueryFilter& filter) const;
    /// The first body `shape` meets when moved by `distance` along `direction`. Bodies it already
    /// overlaps count (at distance 0) only when the motion goes deeper into them.
    bool SweepShape(const WorldShape& shape, const glm::vec3& direction, float distance,
                    const QueryFilter& filter, QueryHit* hit) const;
    /// SweepShape for the capsule around the segment a-b.
    bool SweepCapsule(const glm::vec3& a, const glm::vec3& b, float radius,
                      const glm::vec3& direction, float distance, const QueryFilter& filter,
                      QueryHit* hit) const;

private:
    struct Body {
        BodyDesc desc;
        std::uint32_t generation = 0;
        bool alive = false;
        bool pendingFree = false;  // removed; its slot is freed after the next Step
        bool finite = true;
        bool hasPrevious = false;  // seen by a Step before
        bool skipSweep = true;
        bool warnedBadPose = false;
        bool inStaticGrid = false;  // as `gridBox` in the broad phase's static grid
        WorldShape placed;
        Aabb bounds;
        Aabb gridBox;
        glm::vec3 previousCenter{0.0f};
    };
    // Total order of a pair: by keys first, then by handles for equal keys. Kept apart from
    // the event so that sorting moves small records.
    struct PairKey {
        std::uint64_t firstKey;
        std::uint64_t secondKey;
        std::uint32_t firstIndex;
        std::uint32_t firstGeneration;
        std::uint32_t secondIndex;
        std::uint32_t secondGeneration;
        bool operator<(const PairKey& o) const;
    };
    struct PairRecord {
        PairKey order;
        ContactEvent event;
    };
    struct SortEntry {
        PairKey order;
        std::uint32_t record;
    };

    Body* Find(BodyId id);
    const Body* Find(BodyId id) const;
    void Place(Body& body);
    bool Visible(const Body& body, const QueryFilter& filter) const;
    void DropSolid(std::uint32_t index);
    // Calls fn(index, body) for each body the filter lets through; solid-only queries walk
    // the short list of solid bodies instead of every projectile.
    template <class Fn>
    void ForEachVisible(const QueryFilter& filter, Fn&& fn) const {
        auto visit = [&](std::uint32_t i) {
            const Body& b = bodies_[i];
            if (!Visible(b, filter) || filter.ignoreBody == BodyId{i, b.generation}) return;
            fn(i, b);
        };
        if (filter.solidOnly) {
            for (std::uint32_t i : solid_) visit(i);
        } else {
            for (std::uint32_t i = 0; i < bodies_.size(); ++i) visit(i);
        }
    }
    void Report(const std::string& message) const;
    void StepImpl();
    void Touch(std::uint32_t i, std::uint32_t j, const Separation& s);

    WorldSettings settings_;
    zorvi::Log* log_ = nullptr;
    std::vector<Body> bodies_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> pendingFree_;
    std::vector<std::uint32_t> solid_;  // slots of live solid bodies
    std::size_t liveCount_ = 0;

    // Step scratch, kept to reuse its memory.
    BroadPhase broad_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> candidates_;
    std::vector<glm::vec3> motion_;
    std::vector<BroadPhase::Item> staticItems_;
    bool staticDirty_ = true;
    std::vector<PairRecord> current_;
    std::vector<PairRecord> previous_;
    std::vector<PairRecord> sorted_;
    std::vector<SortEntry> sortEntries_;
    // Built from previous_ on the first call after a Step.
    mutable std::vector<ContactEvent> contactEvents_;
    mutable bool contactEventsStale_ = false;
    StepEvents events_;
};

}  // namespace zorvi::physics
