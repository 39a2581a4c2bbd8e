/*
 * Moves an upright capsule through the world by sweeping it and sliding it along what it meets.
 * SimpleMove builds a motion from velocity and accumulated fall speed, Move takes one as given,
 * and both end in MoveImpl, which does the horizontal part first, with a step up where blocked,
 * and then the vertical part. Settings and pose are combined into placed_, so whatever changes
 * either must measure again before the next cast. The grounded state of one move decides whether
 * the next may step up and how far down it looks for ground.
 */
#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include "platform/math/Math.h"

namespace zorvi::physics {

namespace {

// Gap kept between the capsule and what it rests on or slides along, so that every cast starts
// clear of the surfaces it touched last.
constexpr float kContactOffset = 0.002f;
// Also the size of the plane array in Slide, which stores at most one plane per iteration.
constexpr int kSlideIterations = 5;

bool FiniteVec(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

float Horizontal(const glm::vec3& v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

CharacterController::CharacterController(World& world, std::uint64_t owner,
                                         const ControllerSettings& settings)
    : world_(world), owner_(owner) {
    SetSettings(settings);
}

CharacterController::~CharacterController() {
    if (body_.IsSet()) world_.Remove(body_);
}

// Non-finite fields fall back to their defaults one by one. Radius and height lose their sign,
// while a negative step offset or skin width becomes 0.
void CharacterController::SetSettings(const ControllerSettings& s) {
    const ControllerSettings d;
    settings_.radius = std::fabs(FiniteOr(s.radius, d.radius));
    settings_.height = std::fabs(FiniteOr(s.height, d.height));
    settings_.center = FiniteVec(s.center) ? s.center : d.center;
    settings_.slopeLimit = std::clamp(FiniteOr(s.slopeLimit, d.slopeLimit), 0.0f, 90.0f);
    settings_.stepOffset = std::max(0.0f, FiniteOr(s.stepOffset, d.stepOffset));
    settings_.skinWidth = std::max(0.0f, FiniteOr(s.skinWidth, d.skinWidth));
    settings_.gravity = FiniteOr(s.gravity, d.gravity);
    placed_ = Measure();
    if (body_.IsSet()) {
        // The body gets unscaled sizes because its pose carries the scale; placed_ has it
        // multiplied in.
        world_.SetShape(body_,
                        Shape::Capsule(settings_.center, settings_.radius, settings_.height, 1));
    }
}

// A non-finite position or scale drops the whole call. Fall speed and grounded state survive a new
// pose.
void CharacterController::SetPose(const Pose& pose) {
    if (!FiniteVec(pose.position) || !FiniteVec(pose.scale)) return;
    pose_.position = pose.position;
    pose_.rotation = SafeRotation(pose.rotation);
    pose_.scale = pose.scale;
    placed_ = Measure();
    SyncBody();
}

// Rotation turns only the centre offset; the capsule stays upright. With radius 0.5, height 2 and
// scale (1, 2, 3), the radius is 1.5 and the half segment 4 / 2 - 1.5 = 0.5. A height below two
// radii gives a sphere.
CharacterController::Placed CharacterController::Measure() const {
    const glm::vec3 scale = glm::abs(pose_.scale);
    Placed p;
    p.offset = pose_.rotation * (settings_.center * scale);
    p.radius = settings_.radius * std::max(scale.x, scale.z);
    const float height = settings_.height * scale.y;
    p.halfSegment = std::max(0.0f, height * 0.5f - p.radius);
    return p;
}

WorldShape CharacterController::CapsuleAt(const glm::vec3& centre, float extraRadius) const {
    const glm::vec3 half(0.0f, placed_.halfSegment, 0.0f);
    return WorldShape::MakeCapsule(centre - half, centre + half, placed_.radius + extraRadius);
}

WorldShape CharacterController::Capsule() const {
    return CapsuleAt(pose_.position + placed_.offset, 0.0f);
}

// The small slack keeps a slope right at the limit walkable despite rounding.
bool CharacterController::Walkable(const glm::vec3& normal) const {
    return normal.y >= math::Cos(glm::radians(settings_.slopeLimit)) - 1e-4f;
}

// `centre` must be the capsule's centre at the moment of contact, since the height of the hit is
// measured from its bottom; callers lower it by the cast distance first.
bool CharacterController::Supported(const QueryHit& hit, const glm::vec3& centre) const {
    if (Walkable(hit.normal)) return true;
    if (hit.normal.y <= 0.0f) return false;
    // An edge that high up the capsule is something it leans on, not stands on.
    const float bottom = centre.y - placed_.halfSegment - placed_.radius;
    if (hit.point.y - bottom > settings_.stepOffset) return false;
    // Resting on an edge or a corner: judge by the face just beyond it, away from the capsule.
    glm::vec3 away(hit.point.x - centre.x, 0.0f, hit.point.z - centre.z);
    const float len = glm::length(away);
    // A contact straight below the centre gives no outward direction to probe.
    if (len < 1e-5f) return false;
    away /= len;
    QueryFilter filter;
    filter.solidOnly = true;
    filter.ignoreOwner = owner_;
    filter.ignoreBody = body_;
    QueryHit face;
    // Starting 0.05 above the edge and reaching 0.1, the ray finds a face at most 0.05 below the
    // contact.
    const glm::vec3 origin = hit.point + away * 0.01f + glm::vec3(0.0f, 0.05f, 0.0f);
    return world_.Raycast(origin, {0.0f, -1.0f, 0.0f}, 0.1f, filter, &face) &&
           Walkable(face.normal);
}

// Sweeps a slightly fattened capsule, so the hit distance ends short of real contact. The distance
// is a length along the motion, not a fraction. A tiny or NaN motion counts as unobstructed.
bool CharacterController::Cast(const glm::vec3& centre, const glm::vec3& motion,
                               QueryHit* hit) const {
    const float len = glm::length(motion);
    if (!(len > 1e-7f)) return false;
    QueryFilter filter;
    filter.solidOnly = true;
    filter.ignoreOwner = owner_;
    filter.ignoreBody = body_;
    return world_.SweepShape(CapsuleAt(centre, kContactOffset), motion / len, len, filter, hit);
}

// Advances to each hit, removes the part of the remaining motion that points into the surface, and
// goes on with the rest. Flags are added to what the caller passes, so they must be initialised.
// Motion left after the last iteration is dropped.
glm::vec3 CharacterController::Slide(glm::vec3 centre, const glm::vec3& motion, bool walking,
                                     std::uint8_t* flags, bool* blocked) const {
    glm::vec3 remaining = motion;
    glm::vec3 planes[kSlideIterations];
    int planeCount = 0;
    for (int iter = 0; iter < kSlideIterations; ++iter) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) break;
        QueryHit hit;
        if (!Cast(centre, remaining, &hit)) {
            centre += remaining;
            break;
        }
        const glm::vec3 dir = remaining / len;
        centre += dir * hit.distance;
        const glm::vec3 n = hit.normal;
        glm::vec3 slideNormal = n;
        if (Walkable(n)) {
            *flags |= kCollidedBelow;
        } else {
            *flags |= (n.y < -0.1f) ? kCollidedAbove : kCollidedSides;
            // Walking treats what is too steep to stand on as an upright wall: no climbing it.
            const glm::vec3 flat(n.x, 0.0f, n.z);
            // A nearly vertical normal, as under a flat ceiling, has no usable horizontal
            // direction and is kept as it is.
            if (walking && glm::length(flat) > 1e-4f) {
                slideNormal = glm::normalize(flat);
                if (blocked) *blocked = true;
            }
        }
        glm::vec3 rest = remaining - dir * hit.distance;
        const float into = glm::dot(rest, slideNormal);
        // With (1, 0, 0) left and a walkable normal (-0.6, 0.8, 0), `into` is -0.6 and the rest
        // becomes (0.64, 0.48, 0), which climbs the slope.
        if (into < 0.0f) rest -= slideNormal * into;
        // Caught between two surfaces: keep only the motion along their crease.
        for (int p = 0; p < planeCount; ++p) {
            if (glm::dot(rest, planes[p]) < -1e-6f) {
                const glm::vec3 crease = glm::cross(planes[p], slideNormal);
                const float c2 = glm::dot(crease, crease);
                // Dividing by the squared length makes up for the cross product not being a unit
                // vector. Parallel planes have no crease, so motion stops. Two upright walls have
                // a vertical crease, which leaves nothing of a horizontal motion.
                rest = c2 > 1e-8f ? crease * (glm::dot(rest, crease) / c2) : glm::vec3(0.0f);
                break;
            }
        }
        planes[planeCount++] = slideNormal;
        remaining = rest;
    }
    return centre;
}

// The horizontal part goes first so that the search for ground happens below the place reached,
// not the place left.
std::uint8_t CharacterController::MoveImpl(const glm::vec3& motion) {
    std::uint8_t flags = kCollidedNone;
    glm::vec3 centre = pose_.position + placed_.offset;
    const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
    const float vertical = motion.y;
    const float fall = std::max(0.0f, -vertical);
    const bool startGrounded = grounded_;
    bool landed = false;

    if (Horizontal(horizontal) > 1e-7f) {
        std::uint8_t sideFlags = kCollidedNone;
        bool blocked = false;
        const glm::vec3 after = Slide(centre, horizontal, true, &sideFlags, &blocked);
        if (blocked && startGrounded && settings_.stepOffset > 0.0f) {
            // Up by the step offset, across, and back down: taken only if that lands on
            // walkable ground further on than the plain move got.
            float rise = settings_.stepOffset;
            QueryHit up;
            // A low ceiling shortens the rise, and the drop below shrinks with it.
            if (Cast(centre, {0.0f, rise, 0.0f}, &up)) rise = up.distance;
            if (rise > 1e-4f) {
                std::uint8_t highFlags = kCollidedNone;
                const glm::vec3 high = Slide(centre + glm::vec3(0.0f, rise, 0.0f), horizontal, true,
                                             &highFlags, nullptr);
                QueryHit down;
                // Includes this move's fall, which is why a successful step skips the vertical
                // part. A rise of 0.3, fall of 0.02 and skin of 0.08 give 0.4.
                const float drop = rise + fall + settings_.skinWidth;
                const float startBottom = centre.y - placed_.halfSegment - placed_.radius;
                if (Cast(high, {0.0f, -drop, 0.0f}, &down) &&
                    down.point.y - startBottom <= settings_.stepOffset + 1e-3f) {
                    const glm::vec3 stepped = high - glm::vec3(0.0f, down.distance, 0.0f);
                    // Without the distance test, the capsule could be lifted onto something
                    // without getting any further than by sliding.
                    if (Supported(down, stepped) &&
                        Horizontal(stepped - centre) > Horizontal(after - centre) + 1e-5f) {
                        centre = stepped;
                        flags |= highFlags | kCollidedBelow;
                        landed = true;
                    }
                }
            }
        }
        if (!landed) {
            centre = after;
            flags |= sideFlags;
        }
    }

    if (!landed) {
        // Rising skips the ground probe, which would pull a jump from the ground straight back
        // down.
        if (vertical > 0.0f) {
            centre = Slide(centre, {0.0f, vertical, 0.0f}, false, &flags, nullptr);
        } else {
            // Reach a little further than the fall (and down small ledges when walking on
            // ground) to find what it stands on.
            const float probe =
                fall + settings_.skinWidth + (startGrounded ? settings_.stepOffset : 0.0f);
            QueryHit down;
            // With fall 0.02, skin 0.08 and step offset 0.3, a grounded capsule looks 0.4 down and
            // follows a ledge 0.25 lower; an airborne one looks only 0.1 down.
            if (Cast(centre, {0.0f, -probe, 0.0f}, &down)) {
                if (Supported(down, centre - glm::vec3(0.0f, down.distance, 0.0f))) {
                    centre.y -= down.distance;
                    flags |= kCollidedBelow;
                } else if (down.distance < fall) {
                    // Too steep to stand on: slide down along it.
                    centre.y -= down.distance;
                    flags |= kCollidedSides;
                    // Not walking, so a steep face keeps its real normal: a rest of (0, -1, 0) on
                    // (0.8, 0.6, 0) turns into (0.48, -0.64, 0). A flattened normal would not
                    // deflect the fall.
                    centre = Slide(centre, {0.0f, -(fall - down.distance), 0.0f}, false, &flags,
                                   nullptr);
                } else {
                    // The unsupported contact lies no nearer than the fall, so the full fall is
                    // clear.
                    centre.y -= fall;
                }
            } else {
                centre.y -= fall;
            }
        }
    }

    // A non-finite result keeps the old position, though flags and grounded state are still
    // updated.
    if (FiniteVec(centre)) pose_.position = centre - placed_.offset;
    flags_ = flags;
    grounded_ = (flags & kCollidedBelow) != 0;
    SyncBody();
    return flags;
}

// The vertical part of `velocity` is ignored; height comes from gravity alone. When disabled or
// given a bad time step, it returns the last grounded state without moving.
bool CharacterController::SimpleMove(const glm::vec3& velocity, float dt) {
    if (!enabled_ || !(dt > 0.0f) || !std::isfinite(dt)) return grounded_;
    const glm::vec3 v = FiniteVec(velocity) ? velocity : glm::vec3(0.0f);
    // Speed changes before the move: from rest, gravity 10 and steps of 0.1 fall 0.1, then 0.2.
    verticalSpeed_ -= settings_.gravity * dt;
    if (!std::isfinite(verticalSpeed_)) verticalSpeed_ = 0.0f;
    MoveImpl({v.x * dt, verticalSpeed_ * dt, v.z * dt});
    // Otherwise speed would build up while standing and be released at the first ledge.
    if (grounded_) verticalSpeed_ = 0.0f;
    return grounded_;
}

// Applies no gravity and leaves SimpleMove's fall speed untouched, so the caller supplies the
// downward motion.
std::uint8_t CharacterController::Move(const glm::vec3& motion) {
    if (!enabled_ || !FiniteVec(motion)) return kCollidedNone;
    return MoveImpl(motion);
}

void CharacterController::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (body_.IsSet()) world_.SetEnabled(body_, enabled_);
}

// Replaces an earlier body, whose id is then no longer in use here. The new one takes over the
// current enabled state.
BodyId CharacterController::AttachBody(std::uint64_t key, bool solid) {
    if (body_.IsSet()) world_.Remove(body_);
    BodyDesc d;
    d.shape = Shape::Capsule(settings_.center, settings_.radius, settings_.height, 1);
    d.pose = pose_;
    d.key = key;
    d.owner = owner_;
    d.solid = solid;
    d.enabled = enabled_;
    body_ = world_.Add(d);
    return body_;
}

void CharacterController::SyncBody() {
    if (!body_.IsSet()) return;
    world_.SetPose(body_, pose_);
}

}  // namespace zorvi::physics
