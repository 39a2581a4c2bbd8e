/*
 * Turns the events of the fight into picture, sound and vibration. Departing copies what leaves
 * the scene into queues; Observe empties them each tick, starts the effects, runs the timers down
 * and finds hits and score changes by comparing with the values of the tick before. DrawUnder and
 * DrawOver then paint from that state into the frame and leave the timers alone. World effects age
 * in game time, while the shake, flash, markers and pulses run on real time.
 */
#include "presentation/GameFeedback.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/ScoreBar.h"
#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "game/FeelSettings.h"
#include "game/Tags.h"
#include "player/ZorviCtrl.h"
#include "presentation/Draw2D.h"

namespace zorvi::present {

namespace {
constexpr Vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr Vec3 kHitRed(0.95f, 0.08f, 0.05f);
constexpr Vec3 kLowRed(0.55f, 0.0f, 0.03f);

// Both times are game seconds: at `now` 10, a shot due at 10.5 is 0.5 away, inside the 0.6 of
// warning.
bool AboutToFire(const EnemyCtrl& e, float now) {
    // A rising turret is overdue and fires as soon as it is up.
    return e.timeOkToFire - now < GameFeedback::kWarningSeconds;
}

// An empty string gives false, which RestyleScore relies on when it takes size() - 1.
bool AllDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Smooth step from 0 to 1, flat at both ends. The clamp lets callers pass ages long past their
// span: popAge_ 10 over 0.45 simply gives 1.
float Ease(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}
}  // namespace

// Forgets the scene but keeps clock_, preloaded_ and the two running counts. lastScore_ can stay
// too, because scoreSeen_ guards it.
void GameFeedback::Reset() {
    effects_.Clear();
    kills_.clear();
    breaks_.clear();
    shotsGone_.clear();
    turretShots_.clear();
    herShots_.clear();
    herShotsGone_.clear();
    hits_.clear();
    trauma_ = flash_ = 0;
    // Below zero means no life seen yet, so the first reading of a new scene is not taken for a
    // hit.
    lastLife_ = -1;
    fullLife_ = 0;
    lowLife_ = false;
    beatIn_ = 0;
    // Ten seconds stands for long ago: exp(-50) leaves nothing of a beat, and the same value in
    // popAge_ leaves no pop.
    sinceBeat_ = 10;
    scoreSeen_ = false;
    popAge_ = 10;
}

// Keeps copies of positions and points rather than the object, since Observe handles the queues
// after it has gone.
void GameFeedback::Departing(PresentationLayer&, const Object& object) {
    const std::string& tag = object.Tag();
    if (tag == tags::kEnemy) {
        // Only a killing hit leaves a turret's life at exactly 0; one that goes with its parent,
        // or with the scene, still has life.
        const EnemyCtrl* e = object.GetComponent<EnemyCtrl>();
        // A gun whose parent is itself a turret gets the smaller blast and the shorter vibration.
        const Object* parent = object.Parent();
        const bool mounted = parent && parent->GetComponent<EnemyCtrl>();
        if (e && e->life == 0.0f) kills_.push_back({object.Position(), e->point, !mounted});
    } else if (tag == tags::kEnemyArmor) {
        const EnemyArmorCtrl* a = object.GetComponent<EnemyArmorCtrl>();
        if (a && a->life <= 0.0f) breaks_.push_back({object.Position(), a->point, false});
    } else if (tag == tags::kEnemyBullet) {
        // A shot that went before Observe ever saw it has no entry, so the place where it vanished
        // stands in for its origin.
        const auto it = turretShots_.find(object.Id());
        shotsGone_.push_back(
            {object.Position(), it != turretShots_.end() ? it->second : object.Position()});
        // Dropping the entry keeps the map to shots still about.
        if (it != turretShots_.end()) turretShots_.erase(it);
    } else if (tag == tags::kPlayerBullet) {
        herShotsGone_.push_back(object.Id());
    }
}

// Keeps herShots_ as the sorted ids of shots already flashed. Departed ids are taken out first,
// because the count test below compares that list with the live one.
void GameFeedback::FlashNewShots(GameContext& game) {
    // What went leaves the list in one pass: both are in order.
    if (!herShotsGone_.empty()) {
        // Departures may come in any order, and the single pass needs both lists ascending. With
        // 3, 5, 8 flashed and 5 gone, 3 and 8 move up to the front and resize cuts the rest. A
        // gone id that was never flashed is stepped over.
        std::sort(herShotsGone_.begin(), herShotsGone_.end());
        size_t g = 0, kept = 0;
        for (const uint64_t id : herShots_) {
            while (g < herShotsGone_.size() && herShotsGone_[g] < id) ++g;
            if (g < herShotsGone_.size() && herShotsGone_[g] == id) continue;
            herShots_[kept++] = id;
        }
        herShots_.resize(kept);
        herShotsGone_.clear();
    }
    const std::vector<Object*>& shots = game.TaggedObjects(tags::kPlayerBullet);
    // The tag's list keeps the order things were made in, so what is new since the last look is
    // its tail past the newest shot flashed: when the flashed list holds exactly the shots before
    // it and the tail is in order and in play, only the tail is looked at (10,000 shots in flight
    // were walked on every tick).
    const uint64_t newest = herShots_.empty() ? 0 : herShots_.back();
    // Walks back from the end to the first shot newer than the newest flashed one; with nothing
    // flashed yet it goes back to the start for any id above 0.
    size_t from = shots.size();
    while (from > 0 && shots[from - 1]->Id() > newest) --from;
    // With 3 and 5 flashed and 3, 5, 9 in the list, `from` is 2 and matches the two flashed, so
    // only 9 needs a look. An older shot that was inactive and never flashed makes the counts
    // differ and sends us to the full walk.
    bool tailOnly = from == herShots_.size();
    for (size_t i = from; tailOnly && i < shots.size(); ++i)
        tailOnly =
            shots[i]->ActiveInHierarchy() && (i == from || shots[i - 1]->Id() < shots[i]->Id());
    if (tailOnly) {
        // These ids ascend and all exceed the newest, so appending them keeps herShots_ sorted.
        for (size_t i = from; i < shots.size(); ++i) {
            herShots_.push_back(shots[i]->Id());
            effects_.MuzzleFlash(shots[i]->Position());
            ++muzzleFlashes_;
        }
        // A tick with no new shot also ends here, with an empty tail.
        return;
    }
    // Each live shot seen for the first time flashes once; k walks the flashed list beside them.
    size_t k = 0;
    for (const Object* o : shots) {
        if (!o->ActiveInHierarchy()) continue;
        const uint64_t id = o->Id();
        if (k > 0 && herShots_[k - 1] >= id)  // out of order: look it up afresh
            k = size_t(std::lower_bound(herShots_.begin(), herShots_.end(), id) -
                       herShots_.begin());
        while (k < herShots_.size() && herShots_[k] < id) ++k;
        if (k < herShots_.size() && herShots_[k] == id) {
            ++k;
            continue;
        }
        // Inserting at k, the first place whose id is not smaller, keeps the order that
        // lower_bound and the pass over departed ids depend on.
        herShots_.insert(herShots_.begin() + std::ptrdiff_t(k), id);
        ++k;
        effects_.MuzzleFlash(o->Position());
        ++muzzleFlashes_;
    }
}

// The order matters: effects advance before new ones are added, so none is aged in the tick it
// starts, and Hit runs before shotsGone_ is emptied.
void GameFeedback::Observe(PresentationLayer& layer, GameContext& game) {
    const Clock& clock = game.Clock();
    const float dt = float(clock.deltaTime), rdt = float(clock.realDeltaTime);
    calm_ = feel::ReduceMotion(game);
    const bool vibrate = feel::VibrationOn(game);
    // Without a score bar in the scene, no points rise from kills or broken plates.
    const bool scoring = game.FindWithTag(tags::kScoreBar) != nullptr;

    effects_.Advance(dt);
    for (const Gone& k : kills_) {
        effects_.Explosion(layer.Random(), k.at, k.big);
        if (scoring && k.point > 0) effects_.Points(k.at, k.point);
        if (vibrate) layer.Vibrate(k.big ? 0.16f : 0.1f, 1.0f);
    }
    for (const Gone& b : breaks_) {
        effects_.Sparks(layer.Random(), b.at);
        if (scoring && b.point > 0) effects_.Points(b.at - Vec3(0.0f, 0.8f, 0.0f), b.point);
    }
    kills_.clear();
    breaks_.clear();

    clock_ += rdt;
    // Falls in a straight line: a full 1 lasts 0.35 s, and the 0.65 of a single hit about 0.23 s.
    trauma_ = std::max(0.0f, trauma_ - rdt / kShakeSeconds);
    flash_ = std::max(0.0f, flash_ - rdt / kFlashSeconds);
    for (HitMark& h : hits_) h.age += rdt;
    std::erase_if(hits_, [](const HitMark& h) { return h.age >= kMarkerSeconds; });
    popAge_ += rdt;
    sinceBeat_ += rdt;

    // The engine's lists by tag, and no list made: a tick of steady play allocates nothing here
    // either.
    for (const Object* o : game.TaggedObjects(tags::kEnemyBullet))
        if (o->ActiveInHierarchy()) turretShots_.try_emplace(o->Id(), o->Position());
    FlashNewShots(game);

    Object* her = game.FindWithTag(tags::kPlayer);
    const ZorviCtrl* z = her ? her->GetComponent<ZorviCtrl>() : nullptr;
    float fraction = 1;
    // Asked for once, when she is first found; Reset does not ask again.
    if (z && !preloaded_) {
        layer.PreloadSound(kHeartbeat);
        preloaded_ = true;
    }
    if (z) {
        // Only a drop counts as a hit; a rise in life just updates the value compared next tick.
        if (lastLife_ >= 0 && z->life < lastLife_) Hit(layer, game, *her);
        lastLife_ = z->life;
        // The highest life seen serves as the full amount when there is no life bar to read the
        // fraction from.
        fullLife_ = std::max(fullLife_, z->life);
        const Slider* bar = z->healthBar.Get();
        fraction = bar ? bar->value : fullLife_ > 0 ? z->life / fullLife_ : 1.0f;
    }
    // Emptied whether or not she was hit, so a later hit is never traced to a shot from an earlier
    // tick.
    shotsGone_.clear();
    // Life must be above 0, so the warning ends with her death.
    lowLife_ = z && z->life > 0 && fraction < 0.25f;
    // The heartbeat goes on while the fight does: not in the pause, nor after death.
    if (lowLife_ && clock.timeScale > 0) {
        // beatIn_ rests at 0 while life is not low or time is stopped, so a beat sounds in the
        // first tick of low life and again as soon as a pause ends. After that they come every
        // 0.85 s, or 0.62 s below a tenth of life.
        beatIn_ -= rdt;
        if (beatIn_ <= 0) {
            layer.PlaySound(kHeartbeat, 0.9f);
            ++heartbeats_;
            sinceBeat_ = 0;
            beatIn_ = fraction < 0.1f ? 0.62f : 0.85f;
        }
    } else {
        beatIn_ = 0;
    }

    if (Object* barObject = game.FindWithTag(tags::kScoreBar))
        if (const ScoreBar* s = barObject->GetComponent<ScoreBar>()) {
            // scoreSeen_ stops the first reading in a scene from popping as if it were a change.
            if (scoreSeen_ && s->score != lastScore_) popAge_ = 0;
            lastScore_ = s->score;
            scoreSeen_ = true;
        }
}

// Starts the shake and flash, then guesses the shooter in two steps: from the nearest vanished
// shot to its origin, and from that origin to a turret.
void GameFeedback::Hit(PresentationLayer& layer, GameContext& game, const Object& her) {
    // Hits in quick succession add up but stop at 1, which bounds the shake: 0.65 and another 0.65
    // give 1, not 1.3.
    trauma_ = std::min(1.0f, trauma_ + 0.65f);
    flash_ = 1;
    // Fresh phases make each hit shake along a different path.
    phaseX_ = layer.Random().Range(0.0f, 6.2831853f);
    phaseY_ = layer.Random().Range(0.0f, 6.2831853f);
    // The turret shot that went nearest her this tick, traced back to where it was first seen.
    const Vec3 body = her.Position() + kUp;
    // A shot that vanished 3 units or more from her body is not taken as the one that hit.
    float best = 3.0f;
    bool found = false;
    Vec3 from = body;
    for (const GoneShot& s : shotsGone_) {
        const float d = glm::length(s.at - body);
        if (d < best) {
            best = d;
            from = s.origin;
            found = true;
        }
    }
    // The turret standing where that shot began, or (without one) the nearest turret.
    ObjectRef shooter;
    // With a shot to go by, only a turret within 4 units of its origin qualifies; without one, the
    // nearest at any distance does.
    float nearest = found ? 4.0f : std::numeric_limits<float>::max();
    for (EnemyCtrl* e : game.FindObjectsOfType<EnemyCtrl>()) {
        Object& o = e->GetObject();
        const float d = glm::length(o.Position() - (found ? from : body));
        if (d < nearest) {
            nearest = d;
            shooter = ObjectRef(&o);
        }
    }
    // The turret's own place is better than the shot's origin, which is kept only if no turret was
    // close enough.
    if (Object* s = shooter.Get()) from = s->Position();
    // The mark needs a direction on the ground. With neither shot nor turret, `from` is still her
    // body and no mark is made.
    if (glm::length(Vec3(from.x - body.x, 0.0f, from.z - body.z)) > 0.01f) {
        // New marks go in at the back, so the first is the oldest; at most four are kept.
        if (hits_.size() >= 4) hits_.erase(hits_.begin());
        hits_.push_back({from, shooter, 0.0f});
    }
    if (feel::VibrationOn(game)) layer.Vibrate(0.06f, 0.6f);
}

// Squaring makes weak shakes die away quickly: trauma 0.65 gives 0.42 of the full amount. The
// weights 0.6 and 0.4 add to 1, so nx and ny stay within -1 to 1.
void GameFeedback::ShakeView(RenderCamera& camera) const {
    const float amount = trauma_ * trauma_;
    const float t = clock_;
    const float nx = float(math::Sin(double(t * 47.0f + phaseX_))) * 0.6f +
                     float(math::Sin(double(t * 83.0f + phaseY_))) * 0.4f;
    const float ny = float(math::Sin(double(t * 53.0f + phaseY_))) * 0.6f +
                     float(math::Sin(double(t * 71.0f + phaseX_))) * 0.4f;
    const Quat q = glm::normalize(camera.rotation);
    // Shifts along the camera's own right and up, at most 0.12 units each way, so the view never
    // moves towards or away from what it looks at.
    camera.position += (q * Vec3(1.0f, 0.0f, 0.0f) * nx + q * kUp * ny) * (0.12f * amount);
    const float degrees = 0.9f * amount;
    camera.rotation = q * math::Euler(ny * degrees, nx * degrees, nx * degrees * 0.5f);
}

// The shake comes first because the markers below are placed through frame.camera and must match
// the moved view.
void GameFeedback::DrawUnder(PresentationLayer& layer, GameContext& game, RenderFrame& frame) {
    // Only the picture moves: the camera object, which the game reads, stays where it is.
    if (!calm_ && trauma_ > 0) ShakeView(frame.camera);
    effects_.Draw(frame, layer.Mesh("box"), layer.Mesh("cylinder"), calm_);
    ShotGlows(frame, game, calm_);

    const float unit = Unit(frame);
    if (lowLife_) {
        // Each beat swells the edge and lets it ebb; calm keeps it steady.
        const float beat = calm_ ? 0.4f : float(math::Exp(double(-sinceBeat_ * 5.0f)));
        // At the beat itself this gives 0.68 and 100 units; 0.2 s later `beat` is about 0.37,
        // giving 0.43 and 81 units.
        EdgeGlow(frame, kLowRed, 0.28f + 0.4f * beat, (70.0f + 30.0f * beat) * unit);
    }
    if (flash_ > 0) EdgeGlow(frame, kHitRed, flash_ * (calm_ ? 0.3f : 0.7f), 120.0f * unit);
    TurretMarkers(game, frame);
    HitMarkers(game, frame);
}

// One mark for each turret off the screen. Guns mounted on it get none of their own but can set
// its `soon`.
std::vector<GameFeedback::EdgeMark> GameFeedback::EdgeMarks(GameContext& game,
                                                            const RenderCamera& camera) const {
    std::vector<EdgeMark> marks;
    const float unit = Unit(camera);
    // Along the sides, clear of the life bar and score at the top and the sticks at the bottom.
    const float w = float(camera.viewportWidth), h = float(camera.viewportHeight);
    const float inset = 34.0f * unit;
    // The middle 56% of the height: on a screen 1000 pixels high, from 220 to 780. The lower bound
    // keeps the width positive on a very narrow view.
    const PixelRect area{inset, h * 0.22f, std::max(1.0f, w - 2 * inset), h * 0.56f};
    const float now = float(game.Clock().gameTime);
    for (EnemyCtrl* e : game.FindObjectsOfType<EnemyCtrl>()) {
        const Object& o = e->GetObject();
        if (o.Tag() != tags::kEnemy) continue;
        const Object* parent = o.Parent();
        if (parent && parent->GetComponent<EnemyCtrl>()) continue;  // rides on its turret
        const ScreenPlace place = PlaceOf(camera, o.Position() + kUp * 1.2f);
        if (place.onScreen) continue;
        bool soon = AboutToFire(*e, now);
        for (const Object* child : o.Children())
            if (const EnemyCtrl* gun = child->GetComponent<EnemyCtrl>())
                soon = soon || AboutToFire(*gun, now);
        marks.push_back({EdgePoint(area, place.direction), place.direction, soon});
    }
    return marks;
}

void GameFeedback::TurretMarkers(GameContext& game, RenderFrame& frame) const {
    const float unit = Unit(frame);
    for (const EdgeMark& m : EdgeMarks(game, frame.camera)) {
        // About two and a half pulses a second in real time. Calm holds the size still, but the
        // colour goes on pulsing.
        const float pulse = m.soon ? 0.5f + 0.5f * float(math::Sin(double(clock_ * 16.0f))) : 0.0f;
        const float radius = 24.0f * unit * (1.0f + (calm_ ? 0.0f : 0.28f * pulse));
        const Vec4 ring =
            m.soon ? glm::mix(Vec4(1.0f, 0.35f, 0.1f, 0.95f), Vec4(1.0f, 0.1f, 0.08f, 1.0f), pulse)
                   : Vec4(1.0f, 0.66f, 0.2f, 0.85f);
        // The order makes the ring: the coloured disc covers the middle of the dark one, and the
        // smaller dark disc then covers all but its rim.
        Disc(frame, m.centre, 2.0f * radius, Vec4(0.06f, 0.06f, 0.08f, 0.55f));
        Disc(frame, m.centre, 1.75f * radius, ring);
        Disc(frame, m.centre, 1.45f * radius, Vec4(0.08f, 0.08f, 0.1f, 0.8f));
        Chevron(frame, m.centre + m.direction * (radius * 0.45f), m.direction, radius * 0.95f,
                ring);
    }
}

void GameFeedback::HitMarkers(GameContext& game, RenderFrame& frame) const {
    if (hits_.empty()) return;
    const Object* her = game.FindWithTag(tags::kPlayer);
    if (!her) return;
    const float unit = Unit(frame);
    const float w = float(frame.camera.viewportWidth), h = float(frame.camera.viewportHeight);
    const ScreenPlace self = PlaceOf(frame.camera, her->Position() + kUp);
    // The marks circle her on the screen, or the middle of the view when she is out of it.
    const Vec2 centre = self.onScreen ? self.pixel : Vec2(w * 0.5f, h * 0.5f);
    const Quat q = glm::normalize(frame.camera.rotation);
    Vec3 ahead = q * Vec3(0.0f, 0.0f, 1.0f);
    ahead.y = 0;
    // A camera looking straight up or down has no heading on the ground to measure from, so
    // nothing is drawn.
    if (glm::length(ahead) < 1e-4f) return;
    ahead = glm::normalize(ahead);
    // A quarter turn on the ground: facing (0, 0, 1), right is (1, 0, 0).
    const Vec3 right(ahead.z, 0.0f, -ahead.x);
    const float ring = std::min(w, h) * 0.3f;
    for (const HitMark& m : hits_) {
        const Object* s = m.shooter.Get();
        // Follows the shooter while it exists, and falls back on the place saved at the hit.
        const Vec3 d = (s ? s->Position() : m.from) - her->Position();
        // Up on the screen means ahead: with the camera facing +z, a shooter towards +x gives (1,
        // 0), a mark to her right.
        Vec2 dir(glm::dot(d, right), glm::dot(d, ahead));
        if (glm::length(dir) < 1e-4f) continue;
        dir = glm::normalize(dir);
        const float fade = 1.0f - Ease(m.age / kMarkerSeconds);
        const float size = 46.0f * unit;
        const Vec2 at = centre + dir * ring;
        Disc(frame, at, size * 1.3f, Vec4(0.1f, 0.0f, 0.0f, 0.45f * fade));
        Chevron(frame, at + dir * (size * 0.4f), dir, size, Vec4(1.0f, 0.18f, 0.12f, fade));
    }
}

void GameFeedback::DrawOver(PresentationLayer& layer, GameContext& game, RenderFrame& frame) {
    RestyleScore(layer, game, frame);
}

// Splits the score's drawn text in two: "00120" becomes a dimmed "00" and a separate "120" that
// can grow. It edits only the frame's items, so the Text component keeps its string.
void GameFeedback::RestyleScore(PresentationLayer& layer, GameContext& game,
                                RenderFrame& frame) const {
    const Object* bar = game.FindWithTag(tags::kScoreBar);
    const Text* text = bar ? bar->GetComponent<Text>() : nullptr;
    const UiRect* rect = bar ? bar->GetComponent<UiRect>() : nullptr;
    if (!text || !rect || !AllDigits(text->text)) return;
    const std::string& shown = text->text;
    size_t lead = shown.find_first_not_of('0');
    if (lead == std::string::npos) lead = shown.size() - 1;  // 0 itself stays bright
    if (lead == 0) return;
    const PixelRect box = rect->Rect();
    // The text's own items in the draw list: the shadow, then the text at the element's rect.
    size_t main = frame.ui.size(), shadow = frame.ui.size();
    // An index equal to the size means not found. Of the items with this same string, the one at
    // the element's corner is the text, and one anywhere else is its shadow.
    for (size_t i = 0; i < frame.ui.size(); ++i) {
        const UiText* t = std::get_if<UiText>(&frame.ui[i]);
        if (!t || t->text != shown) continue;
        if (std::abs(t->rect.x - box.x) < 0.01f && std::abs(t->rect.y - box.y) < 0.01f)
            main = i;
        else
            shadow = i;
    }
    if (main == frame.ui.size()) return;
    // A copy, because the item is rewritten below while both parts still need its first rect and
    // colour.
    UiText original = std::get<UiText>(frame.ui[main]);
    const std::string zeros = shown.substr(0, lead), digits = shown.substr(lead);
    const float size = original.fontSize;
    float full = layer.MeasureText(shown, size, original.bold).x;
    float before = layer.MeasureText(zeros, size, original.bold).x;
    // The test also catches a NaN. At size 50, "00120" then counts as 160 wide, with 64 of that
    // for the zeros.
    if (!(full > 0.0f)) {  // no fonts: digits are all as wide
        full = 0.64f * size * float(shown.size());
        before = 0.64f * size * float(zeros.size());
    }
    // Where the whole string began under its own alignment: right-aligned in a rect from 0 to 400,
    // a width of 160 starts at 240.
    const float left = original.hAlign == HAlign::Left ? original.rect.x
                       : original.hAlign == HAlign::Right
                           ? original.rect.x + original.rect.width - full
                           : original.rect.x + (original.rect.width - full) * 0.5f;
    const float pop = calm_ ? 0.0f : 1.0f - Ease(popAge_ / kPopSeconds);
    // The middle of the place the digits had in the whole string, so they swell where they stand:
    // 240 + 64 + 48 = 352 in that case.
    const float centreX = left + before + (full - before) * 0.5f;
    const float big = size * (1.0f + 0.45f * pop);

    // Rewrites the item in place, aligned left from the string's old start so the zeros do not
    // shift. The extra `size` of width is slack.
    auto zeroPart = [&](UiText& t, float dx, float dy) {
        t.text = zeros;
        t.hAlign = HAlign::Left;
        t.wrap = false;
        t.rect = {left + dx, original.rect.y + dy, before + size, original.rect.height};
        t.colour.a *= 0.32f;
    };
    // The rect is far larger than the digits and centred on their old middle, which leaves room
    // for the enlarged font.
    auto digitPart = [&](Vec4 colour, float dx, float dy) {
        UiText t = original;
        t.text = digits;
        t.fontSize = big;
        t.hAlign = HAlign::Centre;
        t.wrap = false;
        t.colour = colour;
        const float cy = original.rect.y + original.rect.height * 0.5f;
        t.rect = {centreX - 2 * full + dx, cy - big * 2 + dy, 4 * full, big * 4};
        return t;
    };
    // Collected first and inserted once at the end: inserting earlier would shift the indices and
    // could move the items that references point to.
    std::vector<UiItem> added;
    if (shadow < frame.ui.size()) {
        UiText& s = std::get<UiText>(frame.ui[shadow]);
        // The shadow's offset from the text is kept for both of its parts.
        const float dx = s.rect.x - original.rect.x, dy = s.rect.y - original.rect.y;
        const Vec4 c = s.colour;
        zeroPart(s, dx, dy);
        added.push_back(digitPart(c, dx, dy));
    }
    zeroPart(std::get<UiText>(frame.ui[main]), 0.0f, 0.0f);
    const Vec4 gold(1.0f, 0.84f, 0.3f, original.colour.a);
    added.push_back(digitPart(glm::mix(original.colour, gold, pop), 0.0f, 0.0f));
    // Placed right after the text, with the shadow's digits before the bright ones so that they
    // lie underneath.
    frame.ui.insert(frame.ui.begin() + std::ptrdiff_t(main) + 1, added.begin(), added.end());
}

void AddGamePresenters(PresentationLayer& layer) {
    layer.Add(std::make_unique<GameFeedback>());
}

}  // namespace zorvi::present
