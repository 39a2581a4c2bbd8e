#include "platform/physics/World.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <tuple>

namespace zorvi::physics {

namespace {

// x - x is 0 exactly when x is finite (infinities and NaN give NaN), and a NaN carries through a
// sum, so one comparison answers for every number without a branch for each: placing every
// bullet on every step checks ten numbers of its pose and six of its bounds.
template <typename... F>
bool AllFinite(F... x) {
    return ((x - x) + ...) == 0.0f;
}

bool FiniteVec(const glm::vec3& v) {
    return AllFinite(v.x, v.y, v.z);
}

bool FiniteBox(const Aabb& b) {
    return AllFinite(b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z);
}

bool FinitePose(const Pose& p) {
    return AllFinite(p.position.x, p.position.y, p.position.z, p.scale.x, p.scale.y, p.scale.z,
                     p.rotation.w, p.rotation.x, p.rotation.y, p.rotation.z);
}

bool SameBox(const Aabb& a, const Aabb& b) {
    return a.min == b.min && a.max == b.max;
}

// Nearest first; equal distances go to the lower key, then the lower slot.
bool Nearer(const QueryHit& a, const QueryHit& b) {
    return std::tie(a.distance, a.key, a.body.index) < std::tie(b.distance, b.key, b.body.index);
}

}  // namespace

bool World::PairKey::operator<(const PairKey& o) const {
    return std::tie(firstKey, secondKey, firstIndex, firstGeneration, secondIndex,
                    secondGeneration) < std::tie(o.firstKey, o.secondKey, o.firstIndex,
                                                 o.firstGeneration, o.secondIndex,
                                                 o.secondGeneration);
}

World::World(const WorldSettings& settings) : settings_(settings) {
    if (!(settings_.sweepTolerance >= 0.0f)) settings_.sweepTolerance = 1e-4f;
}

// Nothing here throws to the caller; faults go to the run's one log.
void World::Report(const std::string& message) const {
    WriteTo(log_, LogKind::Error, "physics", message);
}

World::Body* World::Find(BodyId id) {
    if (id.index >= bodies_.size()) return nullptr;
    Body& b = bodies_[id.index];
    return (b.alive && b.generation == id.generation) ? &b : nullptr;
}

const World::Body* World::Find(BodyId id) const {
    return const_cast<World*>(this)->Find(id);
}

void World::Place(Body& body) {
    const Pose& pose = body.desc.pose;
    const Shape& shape = body.desc.shape;
    body.finite = FinitePose(pose);
    if (body.finite && shape.type == ShapeType::Sphere && shape.center == glm::vec3(0.0f) &&
        body.placed.type == ShapeType::Sphere) {
        // A sphere on its object's origin (every bullet, on every step) placed where it was
        // placed before: only its centre and radius change, worked out as PlaceShape does.
        const glm::vec3 scale = glm::abs(pose.scale);
        const float s = std::max(scale.x, std::max(scale.y, scale.z));
        const float radius = std::isfinite(shape.radius) ? std::fabs(shape.radius) : 0.0f;
        WorldShape& placed = body.placed;
        placed.center = placed.p0 = placed.p1 = pose.position;
        placed.radius = std::fabs(radius * s);
        body.bounds = {pose.position - glm::vec3(placed.radius),
                       pose.position + glm::vec3(placed.radius)};
        // Its bounds are its centre and radius and nothing else, so they answer for all of it.
        body.finite = FiniteBox(body.bounds);
    } else if (body.finite) {
        body.placed = PlaceShape(shape, pose);
        body.bounds = body.placed.Bounds();
        body.finite = FiniteBox(body.bounds) &&
                      (body.placed.type == ShapeType::Sphere || body.placed.IsFinite());
    }
    if (!body.finite && !body.warnedBadPose) {
        body.warnedBadPose = true;
        Report("body with key " + std::to_string(body.desc.key) +
               " has a pose that is not finite; it is left out until it gets a good one");
    }
}

BodyId World::Add(const BodyDesc& desc) {
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(bodies_.size());
        bodies_.emplace_back();
    }
    Body& b = bodies_[index];
    // The static grid may still name the slot's last body.
    if (b.inStaticGrid) staticDirty_ = true;
    const std::uint32_t generation = b.generation;
    b = Body{};
    b.generation = generation;
    b.desc = desc;
    b.alive = true;
    b.skipSweep = true;
    Place(b);
    if (desc.solid) solid_.push_back(index);
    ++liveCount_;
    return {index, generation};
}

bool World::Remove(BodyId id) {
    Body* b = Find(id);
    if (!b) return false;
    if (b->desc.solid) DropSolid(id.index);
    b->alive = false;
    b->pendingFree = true;
    pendingFree_.push_back(id.index);
    --liveCount_;
    return true;
}

void World::DropSolid(std::uint32_t index) {
    const auto it = std::find(solid_.begin(), solid_.end(), index);
    if (it != solid_.end()) solid_.erase(it);
}

bool World::Contains(BodyId id) const {
    return Find(id) != nullptr;
}

bool World::SetPose(BodyId id, const Pose& pose) {
    Body* b = Find(id);
    if (!b) return false;
    // Most bodies that are not bullets stand still from step to step: the same pose places the
    // same shape.
    static_assert(sizeof(Pose) == 10 * sizeof(float), "compared as bytes: no padding");
    if (std::memcmp(&b->desc.pose, &pose, sizeof(Pose)) == 0) return true;
    b->desc.pose = pose;
    Place(*b);
    return true;
}

bool World::Teleport(BodyId id, const Pose& pose) {
    Body* b = Find(id);
    if (!b) return false;
    b->desc.pose = pose;
    b->skipSweep = true;
    Place(*b);
    return true;
}

bool World::SkipSweepOnce(BodyId id) {
    Body* b = Find(id);
    if (!b) return false;
    b->skipSweep = true;
    return true;
}

bool World::SetShape(BodyId id, const Shape& shape) {
    Body* b = Find(id);
    if (!b) return false;
    b->desc.shape = shape;
    // A new shape has no path from the old one worth testing.
    b->skipSweep = true;
    Place(*b);
    return true;
}

bool World::SetEnabled(BodyId id, bool enabled) {
    Body* b = Find(id);
    if (!b) return false;
    b->desc.enabled = enabled;
    return true;
}

bool World::SetSolid(BodyId id, bool solid) {
    Body* b = Find(id);
    if (!b) return false;
    if (solid && !b->desc.solid) solid_.push_back(id.index);
    if (!solid && b->desc.solid) DropSolid(id.index);
    b->desc.solid = solid;
    return true;
}

bool World::SetStatic(BodyId id, bool isStatic) {
    Body* b = Find(id);
    if (!b) return false;
    b->desc.isStatic = isStatic;
    return true;
}

bool World::SetListening(BodyId id, bool listening) {
    Body* b = Find(id);
    if (!b) return false;
    b->desc.listening = listening;
    return true;
}

std::optional<BodyDesc> World::Describe(BodyId id) const {
    const Body* b = Find(id);
    if (!b) return std::nullopt;
    return b->desc;
}

std::optional<WorldShape> World::PlacedShape(BodyId id) const {
    const Body* b = Find(id);
    if (!b || !b->finite) return std::nullopt;
    return b->placed;
}

const StepEvents& World::Step() {
    try {
        StepImpl();
    } catch (const std::exception& e) {
        Report(std::string("step failed: ") + e.what());
        events_.begins.clear();
        events_.ends.clear();
    } catch (...) {
        Report("step failed");
        events_.begins.clear();
        events_.ends.clear();
    }
    return events_;
}

void World::Touch(std::uint32_t i, std::uint32_t j, const Separation& s) {
    const Body& a = bodies_[i];
    const Body& b = bodies_[j];
    const glm::vec3 point = s.Point();
    ContactSide sa{{i, a.generation}, a.desc.key, a.desc.owner, point, s.normal};
    ContactSide sb{{j, b.generation}, b.desc.key, b.desc.owner, point, -s.normal};
    PairRecord& r = current_.emplace_back();
    if (std::tie(a.desc.key, i) < std::tie(b.desc.key, j)) {
        r.event = {sa, sb};
    } else {
        r.event = {sb, sa};
    }
    const ContactSide& f = r.event.first;
    const ContactSide& g = r.event.second;
    r.order = {f.key, g.key, f.body.index, f.body.generation, g.body.index, g.body.generation};
}

void World::StepImpl() {
    events_.begins.clear();
    events_.ends.clear();
    current_.clear();
    const std::size_t n = bodies_.size();
    motion_.assign(n, glm::vec3(0.0f));

    // Each active body's motion since the last Step, and the bounds of its whole path. Static
    // bodies stay in the broad phase's own grid until one of them changes; moving ones in its
    // kept grid, which they leave when they stop taking part.
    for (std::uint32_t i = 0; i < n; ++i) {
        Body& b = bodies_[i];
        const bool active = b.alive && b.desc.enabled && b.finite;
        if (!active) {
            if (b.inStaticGrid) staticDirty_ = true;
            broad_.Leave(i);
            continue;
        }
        glm::vec3 m(0.0f);
        if (b.hasPrevious && !b.skipSweep) m = b.placed.center - b.previousCenter;
        if (!FiniteVec(m)) m = glm::vec3(0.0f);
        motion_[i] = m;
        const Aabb path = b.bounds.Union(b.bounds.Translated(-m));
        if (b.desc.isStatic) {
            if (!b.inStaticGrid || !SameBox(path, b.gridBox)) staticDirty_ = true;
            b.gridBox = path;
            broad_.Leave(i);
        } else {
            if (b.inStaticGrid) staticDirty_ = true;
            broad_.Move(i, path);
        }
    }
    if (staticDirty_) {
        staticItems_.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            Body& b = bodies_[i];
            b.inStaticGrid = b.alive && b.desc.enabled && b.finite && b.desc.isStatic;
            if (b.inStaticGrid) staticItems_.push_back({b.gridBox, i});
        }
        broad_.SetStatic(staticItems_);
        staticDirty_ = false;
    }
    broad_.FindPairs(candidates_);

    for (const auto& [p, q] : candidates_) {
        // One way round whatever the grid's order, so that results never depend on it.
        const std::uint32_t i = std::min(p, q);
        const std::uint32_t j = std::max(p, q);
        if (i == j) continue;
        const Body& bi = bodies_[i];
        const Body& bj = bodies_[j];
        if (bi.desc.isStatic && bj.desc.isStatic) continue;
        if (bi.desc.owner == bj.desc.owner && bi.desc.owner != kNoOwner) continue;
        if (!bi.desc.listening && !bj.desc.listening) continue;

        const Separation s = Separate(bi.placed, bj.placed);
        // The path of i relative to j, from where the last Step saw them.
        const glm::vec3 rel = motion_[i] - motion_[j];
        const float len2 = glm::dot(rel, rel);
        SweepHit hit;
        if (s.distance <= 0.0f) {
            // Arrived overlapping from apart: report the first touch on the way, which has the
            // face it came in through rather than wherever it ended up.
            if (len2 > 1e-12f &&
                Sweep(bi.placed.Translated(-rel), rel, bj.placed, settings_.sweepTolerance, &hit) &&
                !hit.startedInside) {
                Touch(i, j, hit.contact);
            } else {
                Touch(i, j, s);
            }
            continue;
        }
        // Not touching now: did i pass through j on the way here?
        if (len2 <= s.distance * s.distance) continue;
        if (!Sweep(bi.placed.Translated(-rel), rel, bj.placed, settings_.sweepTolerance, &hit)) {
            continue;
        }
        // Already touching where they were: that contact has ended, not begun.
        if (hit.startedInside) continue;
        if (hit.fraction <= 0.0f && glm::dot(rel, hit.contact.normal) >= 0.0f) continue;
        Touch(i, j, hit.contact);
    }

    // Compare with the previous Step: both lists are in pair order.
    sortEntries_.clear();
    for (std::uint32_t r = 0; r < current_.size(); ++r)
        sortEntries_.push_back({current_[r].order, r});
    std::sort(sortEntries_.begin(), sortEntries_.end(),
              [](const SortEntry& a, const SortEntry& b) { return a.order < b.order; });
    sorted_.clear();
    for (const SortEntry& e : sortEntries_) sorted_.push_back(current_[e.record]);
    current_.swap(sorted_);
    std::size_t p = 0;
    std::size_t c = 0;
    while (p < previous_.size() || c < current_.size()) {
        if (c < current_.size() &&
            (p >= previous_.size() || current_[c].order < previous_[p].order)) {
            events_.begins.push_back(current_[c].event);
            ++c;
        } else if (c >= current_.size() || previous_[p].order < current_[c].order) {
            events_.ends.push_back(previous_[p].event);
            ++p;
        } else {
            ++p;
            ++c;
        }
    }

    for (std::uint32_t i = 0; i < n; ++i) {
        Body& b = bodies_[i];
        const bool active = b.alive && b.desc.enabled && b.finite;
        // A body that sat out starts afresh, without a path from where it was.
        b.hasPrevious = active;
        b.previousCenter = b.placed.center;
        if (active) b.skipSweep = false;
    }
    std::sort(pendingFree_.begin(), pendingFree_.end());
    for (std::uint32_t index : pendingFree_) {
        Body& b = bodies_[index];
        b.pendingFree = false;
        ++b.generation;
        freeSlots_.push_back(index);
    }
    pendingFree_.clear();
    // Slots are reused lowest first.
    std::sort(freeSlots_.begin(), freeSlots_.end(), std::greater<>());

    previous_.swap(current_);
    contactEventsStale_ = true;
}

const std::vector<ContactEvent>& World::Contacts() const {
    if (contactEventsStale_) {
        contactEvents_.clear();
        for (const PairRecord& r : previous_) contactEvents_.push_back(r.event);
        contactEventsStale_ = false;
    }
    return contactEvents_;
}

bool World::Visible(const Body& b, const QueryFilter& f) const {
    if (!b.alive || !b.desc.enabled || !b.finite) return false;
    if (f.solidOnly && !b.desc.solid) return false;
    if (b.desc.isStatic ? !f.includeStatic : !f.includeMoving) return false;
    if (f.ignoreOwner != kNoOwner && b.desc.owner == f.ignoreOwner) return false;
    return true;
}

bool World::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                    const QueryFilter& filter, QueryHit* hit) const {
    try {
        const float len = glm::length(direction);
        if (!(len > 1e-12f) || !FiniteVec(origin) || !(maxDistance >= 0.0f)) return false;
        const glm::vec3 dir = direction / len;
        bool found = false;
        QueryHit best;
        ForEachVisible(filter, [&](std::uint32_t i, const Body& b) {
            RayHit r;
            if (!RayCast(b.placed, origin, dir, maxDistance, &r)) return;
            QueryHit q{{i, b.generation}, b.desc.key, b.desc.owner, r.distance,
                       r.point,           r.normal,   false};
            if (!found || Nearer(q, best)) {
                best = q;
                found = true;
            }
        });
        if (found && hit) *hit = best;
        return found;
    } catch (const std::exception& e) {
        Report(std::string("raycast failed: ") + e.what());
        return false;
    }
}

std::vector<QueryHit> World::OverlapShape(const WorldShape& shape,
                                          const QueryFilter& filter) const {
    std::vector<QueryHit> out;
    try {
        if (!shape.IsFinite()) return out;
        const Aabb bounds = shape.Bounds();
        ForEachVisible(filter, [&](std::uint32_t i, const Body& b) {
            if (!bounds.Overlaps(b.bounds)) return;
            const Separation s = Separate(shape, b.placed);
            if (s.distance > 0.0f) return;
            out.push_back(
                {{i, b.generation}, b.desc.key, b.desc.owner, 0.0f, s.Point(), s.normal, true});
        });
        std::sort(out.begin(), out.end(), [](const QueryHit& a, const QueryHit& b) {
            return std::tie(a.key, a.body.index) < std::tie(b.key, b.body.index);
        });
    } catch (const std::exception& e) {
        Report(std::string("overlap query failed: ") + e.what());
        out.clear();
    }
    return out;
}

bool World::SweepShape(const WorldShape& shape, const glm::vec3& direction, float distance,
                       const QueryFilter& filter, QueryHit* hit) const {
    try {
        const float len = glm::length(direction);
        if (!(len > 1e-12f) || !shape.IsFinite() || !(distance >= 0.0f) ||
            !std::isfinite(distance)) {
            return false;
        }
        const glm::vec3 motion = direction / len * distance;
        const Aabb start = shape.Bounds();
        const Aabb path = start.Union(start.Translated(motion));
        bool found = false;
        QueryHit best;
        ForEachVisible(filter, [&](std::uint32_t i, const Body& b) {
            if (!path.Overlaps(b.bounds)) return;
            SweepHit s;
            if (!Sweep(shape, motion, b.placed, settings_.sweepTolerance, &s)) return;
            // Leaving (or sliding along) a body it already touches is free.
            if (s.fraction <= 0.0f && glm::dot(motion, s.contact.normal) >= 0.0f) return;
            QueryHit q{{i, b.generation}, b.desc.key,       b.desc.owner,   s.fraction * distance,
                       s.contact.pointB,  s.contact.normal, s.startedInside};
            if (!found || Nearer(q, best)) {
                best = q;
                found = true;
            }
        });
        if (found && hit) *hit = best;
        return found;
    } catch (const std::exception& e) {
        Report(std::string("sweep query failed: ") + e.what());
        return false;
    }
}

bool World::SweepCapsule(const glm::vec3& a, const glm::vec3& b, float radius,
                         const glm::vec3& direction, float distance, const QueryFilter& filter,
                         QueryHit* hit) const {
    return SweepShape(WorldShape::MakeCapsule(a, b, radius), direction, distance, filter, hit);
}

}  // namespace zorvi::physics
