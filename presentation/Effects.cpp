/*
 * Keeps short-lived world effects in one list per kind and turns them into sprites, meshes and
 * text. Explosion, Sparks, Points and MuzzleFlash append entries with their random choices already
 * made; Advance ages them, moves the pieces and drops what has expired; Draw reads the lists
 * without changing them, so looks follow from age alone. The ground is taken to be at height 0.
 * ShotGlows stands apart: it stores nothing and draws from the live bullets.
 */
#include "presentation/Effects.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "game/Tags.h"
#include "presentation/Draw2D.h"

namespace zorvi::present {

namespace {
constexpr float kGravity = 14.0f;
constexpr float kBlastHeight = 0.9f;  // the fireball's centre above the turret's origin

// Draws points in a cube and keeps those inside the unit ball, so that directions do not crowd
// towards the corners. Points near the centre are refused because dividing by a tiny length is
// imprecise. About half the tries succeed; after eight failures it settles for straight up.
Vec3 RandomDirection(Random& r) {
    for (int i = 0; i < 8; ++i) {
        const Vec3 v(r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f));
        const float len = glm::length(v);
        if (len > 0.1f && len <= 1.0f) return v / len;
    }
    return Vec3(0.0f, 1.0f, 0.0f);
}

// A fraction of the way through `age` of `length`, 0 to 1.
float Through(float age, float length) {
    // A negative age gives 0, which the fade-outs rely on: they pass the age minus the moment at
    // which fading begins. A length of 0 counts as finished.
    return length > 0.0f ? std::clamp(age / length, 0.0f, 1.0f) : 1.0f;
}

// Speed is tested for rest on ground contact, so a piece at the top of its arc does not freeze in
// the air. With bounce 0.35, hitting the ground at 6 sends it up again at 2.1.
void Fly(WorldEffects::Piece& p, float dt, float bounce) {
    if (p.resting) return;
    p.velocity.y -= kGravity * dt;
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
    const float floor = p.size * 0.5f;
    if (p.position.y < floor) {
        p.position.y = floor;
        p.velocity = Vec3(p.velocity.x * 0.55f, -p.velocity.y * bounce, p.velocity.z * 0.55f);
        p.spin *= 0.5f;
        if (glm::length(p.velocity) < 0.8f) p.resting = true;
    }
}

void Sprite(RenderFrame& frame, const Vec3& at, float size, const Vec4& colour, bool additive) {
    // Lets callers pass faded-out colours without testing them first; a size or opacity that is
    // not a number is dropped too.
    if (!(colour.a > 0.002f) || !(size > 0.0f)) return;
    frame.particles.push_back({at, size, colour, additive});
}
}  // namespace

void WorldEffects::Explosion(Random& random, const Vec3& at, bool big) {
    Blast b;
    b.at = at;
    b.scale = big ? 1.4f : 0.8f;
    for (int i = 0; i < 9; ++i) {
        Puff p;
        p.offset = RandomDirection(random) * random.Range(0.2f, 1.0f);
        // Folds the lower half upwards, so the puffs open above the fireball's centre and not into
        // the ground.
        p.offset.y = std::abs(p.offset.y) * 0.8f;
        p.drift =
            Vec3(random.Range(-0.3f, 0.3f), random.Range(0.6f, 1.6f), random.Range(-0.3f, 0.3f));
        p.size = random.Range(0.8f, 1.4f);
        p.delay = random.Range(0.0f, 0.12f);
        b.puffs.push_back(p);
    }
    const int pieces = big ? 12 : 6;
    for (int i = 0; i < pieces; ++i) {
        Piece p;
        const Vec3 d = RandomDirection(random);
        // Starts around the fireball's centre, 1.26 above the origin for a big blast and 0.72 for
        // a small one.
        p.position = at + Vec3(0.0f, kBlastHeight * b.scale, 0.0f) + d * 0.3f;
        p.velocity = Vec3(d.x * random.Range(2.5f, 6.0f), random.Range(4.0f, 9.0f),
                          d.z * random.Range(2.5f, 6.0f));
        p.spinAxis = RandomDirection(random);
        p.spin = random.Range(4.0f, 12.0f);
        p.size = random.Range(0.2f, 0.45f) * (big ? 1.0f : 0.7f);
        // Every third piece glows: 4 of 12 or 2 of 6. Draw tells them apart by a red above 0.5, so
        // new debris colours have to respect that limit.
        const bool hot = i % 3 == 0;
        p.colour = hot ? Vec4(1.0f, 0.55f, 0.15f, 1.0f) : Vec4(0.24f, 0.24f, 0.27f, 1.0f);
        b.debris.push_back(p);
    }
    blasts_.push_back(std::move(b));
    // The mark goes on the ground whatever the height of the blast.
    scorches_.push_back({Vec3(at.x, 0.0f, at.z), 0.0f, big ? 1.7f : 1.1f});
}

void WorldEffects::Sparks(Random& random, const Vec3& at) {
    SparkBurst s;
    s.at = at;
    for (int i = 0; i < 16; ++i) {
        Piece p;
        const Vec3 d = RandomDirection(random);
        p.position = at;
        // The added 0.3 gives even a level direction some lift, so the sparks spray upwards.
        p.velocity = Vec3(d.x, std::abs(d.y) + 0.3f, d.z) * random.Range(4.0f, 9.0f);
        p.size = random.Range(0.08f, 0.16f);
        s.sparks.push_back(p);
    }
    sparkBursts_.push_back(std::move(s));
}

void WorldEffects::Points(const Vec3& at, int points) {
    risings_.push_back({at, "+" + std::to_string(points), 0.0f});
}

void WorldEffects::MuzzleFlash(const Vec3& at) {
    flashes_.push_back({at, 0.0f});
}

void WorldEffects::Advance(float seconds) {
    // A step of zero, as in a pause, leaves the effects frozen; a step that is not finite would
    // spoil positions and ages for good.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return;
    // After a hitch of 0.5 s the effects move on by 0.1 s, so they play late instead of being
    // skipped and pieces do not leap.
    const float dt = std::min(seconds, 0.1f);
    for (Blast& b : blasts_) {
        b.age += dt;
        for (Piece& p : b.debris) Fly(p, dt, 0.35f);
    }
    for (SparkBurst& s : sparkBursts_) {
        s.age += dt;
        for (Piece& p : s.sparks) Fly(p, dt, 0.25f);
    }
    for (Scorch& s : scorches_) s.age += dt;
    for (Rising& r : risings_) r.age += dt;
    for (Flash& f : flashes_) f.age += dt;
    // Dropped after ageing, so Draw does not meet an entry past its time.
    std::erase_if(blasts_, [](const Blast& b) { return b.age >= kBlastSeconds; });
    std::erase_if(sparkBursts_, [](const SparkBurst& s) { return s.age >= kSparkSeconds; });
    std::erase_if(scorches_, [](const Scorch& s) { return s.age >= kScorchSeconds; });
    std::erase_if(risings_, [](const Rising& r) { return r.age >= kRisingSeconds; });
    std::erase_if(flashes_, [](const Flash& f) { return f.age >= kFlashSeconds; });
}

// A new kind of effect needs its list here, in Empty and in Advance, or it would outlive a reset.
void WorldEffects::Clear() {
    blasts_.clear();
    scorches_.clear();
    sparkBursts_.clear();
    risings_.clear();
    flashes_.clear();
}

bool WorldEffects::Empty() const {
    return blasts_.empty() && scorches_.empty() && sparkBursts_.empty() && risings_.empty() &&
           flashes_.empty();
}

void WorldEffects::Draw(RenderFrame& frame, MeshHandle box, MeshHandle disc, bool calm) const {
    const RenderCamera& cam = frame.camera;
    const float flashScale = calm ? 0.4f : 1.0f;
    // Scorch marks first: flat on the ground, under everything else that is see-through.
    for (const Scorch& s : scorches_) {
        // Without the disc mesh the embers are left out along with the marks.
        if (!disc) break;
        // Stays at 1 until the last 1.5 s, then falls to 0 just as Advance drops the mark.
        const float fade = 1.0f - Through(s.age - (kScorchSeconds - 1.5f), 1.5f);
        const float grow = 0.6f + 0.4f * Through(s.age, 0.25f);
        MeshDraw m;
        m.mesh = disc;
        const float r = s.radius * grow;
        // Lifted slightly, as a surface level with the ground would flicker against it. The scale
        // of 2r expects a mesh of diameter 1.
        m.world = glm::translate(glm::mat4(1.0f), s.at + Vec3(0.0f, 0.012f, 0.0f)) *
                  glm::scale(glm::mat4(1.0f), Vec3(2.0f * r, 0.004f, 2.0f * r));
        m.colour = Vec4(0.05f, 0.04f, 0.035f, 0.72f * fade);
        m.unlit = true;
        m.castsBlobShadow = false;
        frame.meshes.push_back(m);
        // Embers glowing in it for a moment.
        const float glow = 1.0f - Through(s.age, 1.2f);
        Sprite(frame, s.at + Vec3(0.0f, 0.1f, 0.0f), r * 1.4f,
               Vec4(1.0f, 0.35f, 0.05f, 0.35f * glow * flashScale), true);
    }
    for (const Blast& b : blasts_) {
        const Vec3 centre = b.at + Vec3(0.0f, kBlastHeight * b.scale, 0.0f);
        // The first flash: white-hot, big and brief.
        if (b.age < 0.16f) {
            const float u = Through(b.age, 0.16f);
            // Within 0.16 s the flash grows from 1.5 to 5.5 times the blast's scale while it fades
            // out.
            Sprite(frame, centre, b.scale * (1.5f + 4.0f * u),
                   Vec4(1.0f, 0.9f, 0.6f, 0.8f * (1.0f - u) * flashScale), true);
        }
        for (const Puff& p : b.puffs) {
            const float t = b.age - p.delay;
            // The puff's delay has not run out yet; staggered starts keep the fireball from
            // swelling as one ball.
            if (t < 0.0f) continue;
            // Fire: grows from the centre and burns out from yellow to deep orange.
            if (t < 1.0f) {
                const float u = Through(t, 1.0f);
                const Vec3 at = centre + p.offset * (0.3f + 1.4f * u) * b.scale + p.drift * t;
                // A body of deep orange under the bright flames keeps them from washing white.
                const Vec3 body = glm::mix(Vec3(0.95f, 0.42f, 0.08f), Vec3(0.45f, 0.1f, 0.03f), u);
                Sprite(frame, at, p.size * b.scale * (1.0f + 2.2f * u),
                       Vec4(body, 0.75f * (1.0f - u)), false);
                const Vec3 hue = glm::mix(Vec3(1.0f, 0.8f, 0.3f), Vec3(0.9f, 0.25f, 0.04f), u);
                const float alpha = 0.5f * (1.0f - u) * (1.0f - u) * (calm ? 0.7f : 1.0f);
                Sprite(frame, at, p.size * b.scale * (0.7f + 1.6f * u), Vec4(hue, alpha), true);
            }
            // Smoke: rises after the fire and thins out.
            if (t > 0.25f) {
                // Begins while the fire still burns. It is used up 0.15 s before kBlastSeconds,
                // and with a delay of at most 0.12 s even the last puff has faded 0.03 s before
                // the blast is dropped.
                const float u = Through(t - 0.25f, kBlastSeconds - 0.4f);
                const Vec3 at = centre + p.offset * (0.8f + 1.2f * u) * b.scale +
                                p.drift * t * 1.3f + Vec3(0.0f, 1.2f * u, 0.0f);
                const float alpha = 0.5f * (1.0f - u) * Through(t - 0.25f, 0.2f);
                Sprite(frame, at, p.size * b.scale * (1.6f + 2.6f * u),
                       Vec4(0.2f, 0.18f, 0.17f, alpha), false);
            }
        }
        // Without a box mesh the debris is missing, but fire and smoke have been drawn by now.
        if (!box) continue;
        const float fade = 1.0f - Through(b.age - (kBlastSeconds - 0.6f), 0.6f);
        for (const Piece& p : b.debris) {
            MeshDraw m;
            m.mesh = box;
            // Applied from right to left: sized, turned about its own centre, then moved into
            // place.
            m.world = glm::translate(glm::mat4(1.0f), p.position) *
                      glm::mat4_cast(math::AngleAxis(p.angle, p.spinAxis)) *
                      glm::scale(glm::mat4(1.0f), Vec3(p.size));
            const bool hot = p.colour.r > 0.5f;
            const float cool = Through(b.age, 1.2f);
            const Vec3 hue =
                hot ? glm::mix(Vec3(p.colour), Vec3(0.3f, 0.2f, 0.16f), cool) : Vec3(p.colour);
            m.colour = Vec4(hue, fade);
            // Hot pieces ignore the lighting until cool reaches 0.6, at an age of 0.72 s, and are
            // lit like the grey ones afterwards.
            m.unlit = hot && cool < 0.6f;
            m.castsBlobShadow = false;
            frame.meshes.push_back(m);
        }
    }
    for (const SparkBurst& s : sparkBursts_) {
        const float u = Through(s.age, kSparkSeconds);
        if (s.age < 0.1f)
            Sprite(frame, s.at, 1.3f, Vec4(1.0f, 0.95f, 0.7f, (1.0f - s.age / 0.1f) * flashScale),
                   true);
        for (const Piece& p : s.sparks) {
            const Vec3 hue = glm::mix(Vec3(1.0f, 0.95f, 0.6f), Vec3(1.0f, 0.45f, 0.1f), u);
            // At least 4 pixels tall, so distant sparks do not vanish; close up the piece's own
            // size takes over.
            Sprite(frame, p.position, WorldSizeFor(cam, p.position, 4.0f, p.size),
                   Vec4(hue, 1.0f - u), true);
        }
    }
    for (const Flash& f : flashes_) {
        const float u = Through(f.age, kFlashSeconds);
        // About 30 layout pixels or 0.9 world units, whichever is larger, swelling from 0.7 to 1.2
        // times that.
        const float size = WorldSizeFor(cam, f.at, 30.0f * Unit(frame), 0.9f) * (0.7f + 0.5f * u);
        Sprite(frame, f.at, size, Vec4(0.7f, 0.97f, 1.0f, (1.0f - u) * flashScale), true);
        Sprite(frame, f.at, size * 0.45f, Vec4(1.0f, 1.0f, 1.0f, (1.0f - u) * flashScale), true);
    }
    // Points: a gold number rising from where it was won, over the world.
    const float unit = Unit(frame);
    for (const Rising& r : risings_) {
        const float u = Through(r.age, kRisingSeconds);
        const Vec3 at = r.at + Vec3(0.0f, 2.6f + 1.6f * u, 0.0f);
        glm::vec3 s = WorldToScreen(cam, at);
        if (!(s.z > 0.0f)) continue;
        // Up close it would rise off the top: it stays under the score.
        s.y = std::min(s.y, float(cam.viewportHeight) * (0.7f + 0.1f * u));
        // Starts at one and a half times its size and settles within 0.18 s; calm leaves this out.
        const float pop = calm ? 1.0f : 1.0f + 0.5f * (1.0f - Through(r.age, 0.18f));
        const float size = 40.0f * unit * pop;
        // Fully opaque for the first 65 % of its time, then fading to 0.
        const float alpha = 1.0f - Through(r.age - kRisingSeconds * 0.65f, kRisingSeconds * 0.35f);
        const PixelRect box{s.x - 4 * size, s.y - size, 8 * size, 2 * size};
        const float off = std::max(1.5f, 2.5f * unit);
        // Added before the number and shifted right and down, so that the gold text lies over it.
        UiText& shadow =
            frame.AddText(r.text, {box.x + off, box.y - off, box.width, box.height}, size,
                          Vec4(0.12f, 0.04f, 0.0f, 0.9f * alpha), HAlign::Centre, VAlign::Middle);
        shadow.bold = true;
        shadow.wrap = false;
        UiText& t = frame.AddText(r.text, box, size, Vec4(1.0f, 0.86f, 0.3f, alpha), HAlign::Centre,
                                  VAlign::Middle);
        t.bold = true;
        t.wrap = false;
    }
}

void ShotGlows(RenderFrame& frame, GameContext& game, bool calm) {
    const RenderCamera& cam = frame.camera;
    // On a small screen with a unit of 0.56, 18 would shrink to about 10 pixels, so 11 is the
    // floor.
    const float pixels = std::max(11.0f, 18.0f * Unit(frame));
    for (const auto& o : game.Objects()) {
        if (o->Tag() != tags::kPlayerBullet || !o->ActiveInHierarchy()) continue;
        const Vec3 at = o->Position();
        const Vec3 back = -o->Forward();
        const float size = WorldSizeFor(cam, at, pixels, 0.5f);
        const float halo = calm ? 0.22f : 0.35f;
        Sprite(frame, at, size * 2.3f, Vec4(0.35f, 0.85f, 1.0f, halo), true);
        for (int i = 1; i <= 4; ++i) {
            const float k = float(i) / 4.0f;
            // The tail shrinks and fades backwards, taking Forward as the direction of flight: the
            // first dot has 0.82 of the size and opacity 0.44, the fourth 0.28 and 0.11, at 2.2
            // sizes behind the bullet.
            Sprite(frame, at + back * (size * 0.55f * float(i)), size * (1.0f - 0.18f * float(i)),
                   Vec4(0.4f, 0.9f, 1.0f, 0.55f * (1.0f - k * 0.8f)), true);
        }
        Sprite(frame, at, size, Vec4(0.85f, 1.0f, 1.0f, 0.95f), true);
    }
}

}  // namespace zorvi::present
