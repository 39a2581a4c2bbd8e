#include "player/TurretClearance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Tags.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(TurretClearance)

void TurretClearance::Describe(TypeBuilder<TurretClearance>& t) {
    t.Public(ZF(tolerance)).Public(ZF(gap));
}

namespace {

using Footprint = TurretClearance::Footprint;

Vec2 Flat(const Vec3& v) {
    return Vec2(v.x, v.z);
}

void Collect(const Object& object, std::vector<Footprint>& out) {
    // The object's pose once, for its first solid box: most parts have none.
    bool posed = false;
    Quat rotation(1, 0, 0, 0);
    Vec3 scale(1), position(0);
    for (const auto& component : object.Components()) {
        // The type's record, not a cast: this runs for every part of every turret each tick.
        const auto* box = component->Type().Cast<BoxCollider>(*component);
        if (!box || !box->IsActiveAndEnabled() || !box->solid) continue;
        if (!posed) {
            rotation = object.Rotation();
            scale = object.LossyScale();
            position = object.Position();
            posed = true;
        }
        const Vec3 centre = position + rotation * (scale * box->center);
        const Vec3 half = 0.5f * glm::abs(scale * box->size);
        Vec2 ax = Flat(rotation * Vec3(1, 0, 0));
        Vec2 az = Flat(rotation * Vec3(0, 0, 1));
        if (glm::length(ax) < 1e-4f || glm::length(az) < 1e-4f) continue;
        out.push_back({Flat(centre), glm::normalize(ax), glm::normalize(az), Vec2(half.x, half.z),
                       centre.y - half.y, centre.y + half.y});
    }
    for (const Object* child : object.Children()) {
        if (child->ActiveInHierarchy()) Collect(*child, out);
    }
}

// Where along the ray from `from` in direction `u` the point lies inside the footprint grown
// by `grow` on every side: the interval [enter, leave], empty when enter >= leave.
void Crossing(const Footprint& f, Vec2 from, Vec2 u, float grow, float* enter, float* leave) {
    float lo = -1e30f, hi = 1e30f;
    const Vec2 axes[2] = {f.axisX, f.axisZ};
    const float halves[2] = {f.half.x + grow, f.half.y + grow};
    for (int i = 0; i < 2; ++i) {
        const float start = glm::dot(from - f.centre, axes[i]);
        const float speed = glm::dot(u, axes[i]);
        if (std::abs(speed) < 1e-6f) {
            if (std::abs(start) >= halves[i]) lo = hi = 0;
            continue;
        }
        float a = (-halves[i] - start) / speed;
        float b = (halves[i] - start) / speed;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    }
    *enter = lo;
    *leave = hi;
}

bool Inside(const Footprint& f, Vec2 point, float grow) {
    const Vec2 d = point - f.centre;
    return std::abs(glm::dot(d, f.axisX)) < f.half.x + grow &&
           std::abs(glm::dot(d, f.axisZ)) < f.half.y + grow;
}

}  // namespace

void TurretClearance::Update() {
    Object& self = GetObject();
    const CharacterController* controller = self.GetComponent<CharacterController>();
    if (!controller) return;
    const Vec3 scale = glm::abs(self.LossyScale());
    const float radius = controller->radius * std::max(scale.x, scale.z);
    const Vec3 p = self.Position();
    const float middle = p.y + controller->center.y * scale.y;
    const float reach = 0.5f * controller->height * scale.y;
    const float bottom = middle - reach, top = middle + reach;

    std::vector<Footprint>& boxes = boxes_;
    // The engine's list of the tag, in creation order as a walk over every object would find
    // them, and no list made.
    for (Object* enemy : self.Game().TaggedObjects(tags::kEnemy)) {
        if (!enemy->ActiveInHierarchy()) continue;
        // Extra guns are a turret's children and come with it.
        if (enemy->Parent() && enemy->Parent()->CompareTag(tags::kEnemy)) continue;
        boxes.clear();
        Collect(*enemy, boxes);
        std::erase_if(boxes,
                      [&](const Footprint& f) { return f.top <= bottom || f.bottom >= top; });
        const Vec2 at = Flat(p);
        const bool caught = std::any_of(boxes.begin(), boxes.end(), [&](const Footprint& f) {
            return Inside(f, at, radius - tolerance);
        });
        if (!caught) continue;

        // Straight out from the turret's axis; from the axis itself, backwards.
        const Vec2 axis = Flat(enemy->Position());
        Vec2 u = at - axis;
        if (glm::length(u) < 1e-4f) u = -Flat(self.Forward());
        if (glm::length(u) < 1e-4f) u = Vec2(1, 0);
        u = glm::normalize(u);
        float t = glm::dot(at - axis, u);
        // Out past every box the ray is inside; leaving one may land in the next (a plate).
        for (bool moved = true; moved;) {
            moved = false;
            for (const Footprint& f : boxes) {
                float enter = 0, leave = 0;
                Crossing(f, axis, u, radius + gap, &enter, &leave);
                if (enter < leave && t >= enter && t < leave) {
                    t = leave;
                    moved = true;
                }
            }
        }
        const Vec2 out = axis + t * u;
        self.SetPosition(Vec3(out.x, p.y, out.y));
        return;
    }
}

}  // namespace zorvi
