// The character's kicks, shooting pose and shot patterns, damage and death, through the real
// controls on the real play scene.
#include <algorithm>
#include <cmath>
#include <set>

#include "combat/HitScript.h"
#include "combat/ProjectileMove.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/audio/AudioService.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "player/ShotPatterns.h"
#include "player/ZorviCtrl.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
const char* kPlayer = "/Player";
const char* kKickArea = "/Player/BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";

// Shared set-up for the fight tests. A test presses on-screen buttons through Press or Tap, keeps
// the tick that Tap returns, and steps to fixed offsets from it with RunTo. Get, State and Flag
// read her controller's fields by name, and AttackType and Score read other components the same
// way.
struct Fight : PlayFixture {
    // Grows over the whole test and is never cleared, so a bullet counts as new once. It holds
    // serials and not pointers, since a destroyed bullet's address can be used again.
    std::set<uint64_t> seenBullets;

    void SetUp() override {
        Load("GamePlay");
        // With the spawner off, a turret stands in the scene only where a test puts one, and no
        // stray enemy spoils the life, score or sound checks.
        At("/Enemy Spawner").GetComponent<EnemySpawn>()->SetEnabled(false);
        Ticks(5);  // settle on the ground
    }
    ZorviCtrl& Ctrl() { return *At(kPlayer).GetComponent<ZorviCtrl>(); }
    Json Get(const char* field) { return Field(kPlayer, "ZorviCtrl", field); }
    int State() { return Get("state").get<int>(); }
    bool Flag(const char* name) { return Get(name).get<bool>(); }
    int64_t Now() { return GetEngine().Clock().tick; }
    // Takes an absolute tick, which must not lie behind the present one: the difference goes to
    // Ticks as it is. Checks within a test therefore follow in time order.
    void RunTo(int64_t tick) { Ticks(int(tick - Now())); }
    void Press(const char* button, int finger) { Down(finger, ScreenPoint(button)); }
    /// Presses for one tick; returns the tick in which the press took effect.
    int64_t Tap(const char* button, int finger = 7) {
        // The finger is down for one tick and lifted after it, so the lift takes effect from the
        // next tick on. The returned tick is the zero point for the offsets in the tests.
        Press(button, finger);
        Ticks(1);
        Up(finger);
        return Now();
    }
    Object& KickArea() { return At(kKickArea); }
    std::string AttackType() {
        return Field(kKickArea, "HitScript", "attackType").get<std::string>();
    }
    /// Player bullets that appeared since the last call.
    std::vector<Object*> NewBullets() {
        std::vector<Object*> fresh;
        // insert reports true only for a serial not yet in the set, so the same call picks out the
        // new bullets and marks them as seen. Calling it and dropping the result sets a baseline:
        // bullets already in flight are left out of the next call.
        for (Object* b : GetEngine().FindAllWithTag("PlayerBullet"))
            if (seenBullets.insert(b->Serial()).second) fresh.push_back(b);
        return fresh;
    }
    Object* StandingTurret(Vec3 at) {
        Object* t = GetEngine().Instantiate(*GetEngine().LoadTemplate("Turret").Value(), at,
                                            Quat(1, 0, 0, 0));
        t->GetComponent<EnemyCtrl>()->SetEnabled(false);  // stands still, fires nothing
        return t;
    }
    int Score() { return Field("/Score Canvas/Score Bar", "ScoreBar", "score").get<int>(); }
    std::vector<std::string> SoundsSince(size_t from) {
        std::vector<std::string> names;
        // The log holds every sound so far. The caller notes its size beforehand and passes that
        // as the start, so only later names come back.
        const auto& all = GetEngine().GetSubsystem<AudioService>()->PlayedSounds();
        for (size_t i = from; i < all.size(); ++i) names.push_back(all[i].name);
        return names;
    }
};
}  // namespace

TEST_F(Fight, EachKickHoldsItsStateWindowsScaleAndInvincibility) {
    struct Case {
        const char* button;
        int code;
        const char* attackType;
        Vec3 enlargement;
        int invincibleTicks;  // 0: never
        int lungeTicks;       // 0: no lunge
        int durationTicks;
    };
    // Times are in ticks, 60 to the second: the jump kick is invincible for 72 ticks (1.2 s),
    // lunges for 36 (0.6 s) and lasts 78 (1.3 s). In each row the lunge ends before the
    // invincibility and that before the kick, which the forward-only RunTo calls below rely on.
    const Case cases[] = {
        {"/Canvas/Small Kick Button", 11, "SmallKick", Vec3(0), 0, 24, 48},
        {"/Canvas/Jump Kick Button", 12, "JumpKick", Vec3(0, 0, 8), 72, 36, 78},
        {"/Canvas/Big Jump Kick Button", 13, "BigJumpKick", Vec3(0, 3, 8), 114, 0, 120},
    };
    // Read before the first kick. The later cases compare with it too, so an enlargement left over
    // from one kick would show up in the next.
    const Vec3 baseScale = KickArea().LocalScale();
    EXPECT_FALSE(KickArea().ActiveSelf());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackType);
        const int64_t start = Tap(c.button);
        EXPECT_EQ(State(), c.code);
        EXPECT_EQ(Field(kPlayer, "Animator", "state"), c.code);
        EXPECT_TRUE(KickArea().ActiveSelf());
        EXPECT_EQ(AttackType(), c.attackType);
        EXPECT_EQ(KickArea().LocalScale(), baseScale + c.enlargement);
        EXPECT_EQ(Flag("invincible"), c.invincibleTicks > 0);
        EXPECT_EQ(Flag("okToJumpMove"), c.lungeTicks > 0);
        const Vec3 from = At(kPlayer).Position();
        if (c.lungeTicks > 0) {
            RunTo(start + c.lungeTicks);  // the window closes after this frame's updates
            EXPECT_FALSE(Flag("okToJumpMove"));
            EXPECT_GT(At(kPlayer).Position().z - from.z, 1.0f);  // lunged forwards
        }
        if (c.invincibleTicks > 0) {
            // Checking the tick before the end and the end itself pins the length exactly: for the
            // jump kick the flag is still set at 71 and gone at 72.
            RunTo(start + c.invincibleTicks - 1);
            EXPECT_TRUE(Flag("invincible"));
            RunTo(start + c.invincibleTicks);
            EXPECT_FALSE(Flag("invincible"));
        }
        // The same pair of checks for the kick's end. State, area, attack type and scale must all
        // be back on that one tick.
        RunTo(start + c.durationTicks - 1);
        EXPECT_EQ(State(), c.code);
        RunTo(start + c.durationTicks);
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(KickArea().ActiveSelf());
        EXPECT_EQ(AttackType(), "");
        EXPECT_EQ(KickArea().LocalScale(), baseScale);
        Ticks(2);
    }
}

TEST_F(Fight, EveryKickReachesATurretAheadAlongItsOwnPath) {
    const char* buttons[] = {"/Canvas/Small Kick Button", "/Canvas/Jump Kick Button",
                             "/Canvas/Big Jump Kick Button"};
    std::vector<std::vector<Vec3>> paths;
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        Object& her = At(kPlayer);
        const Vec3 start = her.Position();
        // Placed 1.5 units ahead of where she stands now, since the lunge of an earlier kick has
        // moved her. The reference tests false once the turret is destroyed.
        ObjectRef turret = StandingTurret(start + her.Forward() * 1.5f);
        const int before = Score();
        const int64_t pressed = Tap(button);
        std::vector<Vec3> path;
        // The longest kick lasts 120 ticks, so the limit of 130 matters only if the state never
        // returns to 0; it keeps the loop from running on for ever.
        while (State() != 0 && Now() < pressed + 130) {
            // In her own axes, from where the kick began, so the lunge does not hide the move.
            path.push_back(glm::inverse(her.Rotation()) * (KickArea().Position() - start));
            Ticks(1);
        }
        EXPECT_FALSE(turret) << "the kick did not destroy the turret";
        EXPECT_GT(Score(), before);
        paths.push_back(path);
        Ticks(5);
    }
    auto highest = [](const std::vector<Vec3>& p) {
        // Needs a path with at least one sample. The loop above records one before it ticks, as
        // the kick is already under way when Tap returns.
        return std::max_element(p.begin(), p.end(), [](Vec3 a, Vec3 b) { return a.y < b.y; })->y;
    };
    // A low snap kick, a flying kick and a leap with the leg overhead.
    EXPECT_LT(highest(paths[0]), 1.9f);
    EXPECT_GT(highest(paths[1]), highest(paths[0]) + 0.5f);
    EXPECT_GT(highest(paths[2]), highest(paths[1]) + 0.5f);
}

TEST_F(Fight, TwoActionButtonsAtOnce) {
    // Both fingers go down before the same tick, so the controls see the two presses together.
    // They stay down for five ticks to show that neither action starts late.
    Press("/Canvas/Small Kick Button", 3);
    Press("/Canvas/Jump Button", 4);
    Ticks(5);
    EXPECT_EQ(State(), 0);
    EXPECT_FALSE(KickArea().ActiveSelf());
    Up(3);
    Up(4);
    Ticks(2);
    // Shoot with a kick: the pose starts, the kick does not.
    Press("/Canvas/Shoot Button", 5);
    Press("/Canvas/Jump Kick Button", 6);
    Ticks(1);
    EXPECT_EQ(State(), 14);
    EXPECT_FALSE(KickArea().ActiveSelf());
}

TEST_F(Fight, ATapOfShootGivesAOneSecondPoseFiringFromSixTenths) {
    // The scene's own pattern: the stored shot type (Homing when none) replaced it on load.
    Ctrl().shootType = "Laser";
    Ctrl().fireRate = 1;  // 0.1 s between shots
    NewBullets();
    const int64_t pressed = Tap("/Canvas/Shoot Button");
    // Taken after the tick of the press, so the shot times below count from the frame in which the
    // pose began.
    const float t0 = GetEngine().Time().GameTime();
    EXPECT_EQ(State(), 14);
    std::vector<float> shots;
    // Runs to the 59th tick, the last one of the pose. Looking for bullets after every tick gives
    // each shot its own frame's time.
    while (Now() < pressed + 59) {
        Ticks(1);
        EXPECT_EQ(State(), 14);
        const auto fresh = NewBullets();
        EXPECT_LE(fresh.size(), 1u);
        for (Object* b : fresh) {
            shots.push_back(GetEngine().Time().GameTime() - t0);
            const auto& move = *b->GetComponent<ProjectileMove>();
            EXPECT_FLOAT_EQ(move.speed, 30 * 2.4f);
            EXPECT_TRUE(move.reflectionIsEnabled);
        }
    }
    Ticks(1);  // 1 s
    EXPECT_EQ(State(), 0);
    Ticks(30);
    // The last look was on the 59th tick, so this covers the tick that ends the pose as well as
    // the half second after it.
    EXPECT_TRUE(NewBullets().empty());
    // Must stop the test on failure: front and back below need elements, and the gaps need at
    // least two.
    ASSERT_GE(shots.size(), 3u);
    EXPECT_GT(shots.front(), 0.6f);
    // A shot can only come on a frame, so the first may be late by up to two and a half frames:
    // between 0.6 s and about 0.642 s.
    EXPECT_LT(shots.front(), 0.6f + 2.5f / 60);
    EXPECT_LE(shots.back(), 1.0f);
    for (size_t i = 1; i < shots.size(); ++i) {
        // 0.1 s is six frames, and rounding can push a shot to the seventh, about 0.117 s. The
        // upper limit of 0.125 s allows that but not an eighth; the lower one forgives only float
        // error.
        EXPECT_GT(shots[i] - shots[i - 1], 0.1f - 1e-4f);
        EXPECT_LT(shots[i] - shots[i - 1], 0.1f + 1.5f / 60);
    }
}

TEST_F(Fight, HomingFiresFourAtATimeEveryFiveOverFireRate) {
    Ctrl().shootType = "Homing";
    Ctrl().fireRate = 2;  // 2.5 s between shots
    NewBullets();
    // Held and not tapped: a tap's pose ends after one second, too soon for a second volley 2.5 s
    // after the first.
    Press("/Canvas/Shoot Button", 3);
    std::vector<std::pair<float, size_t>> shots;
    const float t0 = GetEngine().Time().GameTime();
    // 220 ticks are about 3.7 s, room for a first volley and one 2.5 s later but not for a third,
    // which would come 5 s after the first.
    for (int i = 0; i < 60 * 3 + 40; ++i) {
        Ticks(1);
        const auto fresh = NewBullets();
        if (fresh.empty()) continue;
        shots.push_back({GetEngine().Time().GameTime() - t0, fresh.size()});
        for (Object* b : fresh)
            EXPECT_TRUE(b->GetComponent(*GetEngine().Types().Find("HomingProjectile"))->Enabled());
    }
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].second, 4u);
    EXPECT_EQ(shots[1].second, 4u);
    EXPECT_NEAR(shots[1].first - shots[0].first, 2.5f, 1.5f / 60);
}

TEST_F(Fight, AnUnknownShotTypeShootsLikeTheLaser) {
    for (const char* type : {"Rocket", ""}) {
        SCOPED_TRACE(type);
        Ctrl().shootType = type;
        NewBullets();
        Tap("/Canvas/Shoot Button");
        // Firing begins 0.6 s (36 ticks) into the pose, so by now shots are out. The 20 ticks at
        // the loop's end take the count past 60, so the pose is over before the next type is
        // tried.
        Ticks(50);
        const auto fresh = NewBullets();
        ASSERT_FALSE(fresh.empty());
        for (Object* b : fresh) {
            EXPECT_FLOAT_EQ(b->GetComponent<ProjectileMove>()->speed, 30 * 2.4f);
            EXPECT_TRUE(b->GetComponent<ProjectileMove>()->reflectionIsEnabled);
        }
        Ticks(20);
    }
}

TEST_F(Fight, TheSpreadTurnsByWholeDegreesWithinItsBounds) {
    Object& firePoint = At("/Player/FirePoint");
    const Object& bullet = *GetEngine().LoadTemplate("PlayerBullet").Value();
    std::set<int> pitches, yaws;
    // Enough draws that each of the 30 yaw values is all but certain to turn up, as the exact ends
    // and counts below require.
    for (int i = 0; i < 400; ++i) {
        Object* b = shots::SpawnSpread(bullet, firePoint, GetEngine().Random(), 2.5f, 2);
        const Vec3 d = b->EulerAngles() - firePoint.EulerAngles();
        // Euler angles may come back wrapped, so the difference is folded around zero: 355 counts
        // as -5. Without that the bounds below would not hold.
        const float pitch = YawDelta(d.x, 0), yaw = YawDelta(d.y, 0);
        EXPECT_NEAR(pitch, std::round(pitch), 1e-2f);
        EXPECT_NEAR(yaw, std::round(yaw), 1e-2f);
        pitches.insert(int(std::round(pitch)));
        yaws.insert(int(std::round(yaw)));
        EXPECT_FLOAT_EQ(b->GetComponent<ProjectileMove>()->damagePower, 40);
        GetEngine().Destroy(b);
    }
    // The lower bound is reached and the upper one is left out: yaw runs from -15 to 14, not 15.
    // The ends with the sizes (6 pitches, 30 yaws) prove that every whole degree between them came
    // up.
    EXPECT_EQ(*pitches.begin(), -5);
    EXPECT_EQ(*pitches.rbegin(), 0);
    EXPECT_EQ(*yaws.begin(), -15);
    EXPECT_EQ(*yaws.rbegin(), 14);
    EXPECT_EQ(pitches.size(), 6u);
    EXPECT_EQ(yaws.size(), 30u);
}

TEST_F(Fight, HitsDuringAJumpKick) {
    const float full = PlayerTuning("life");
    const Vec3 baseScale = KickArea().LocalScale();
    const int64_t start = Tap("/Canvas/Jump Kick Button");
    // Invincible: an enemy shot passes and she keeps her life.
    Object* shot = GetEngine().Instantiate(*GetEngine().LoadTemplate("EnemyBullet").Value(),
                                           At(kPlayer).Position(), Quat(1, 0, 0, 0));
    // The contact is built by hand and sent straight to the shot, so the hit lands on this very
    // tick, inside the invincible window, without depending on the shot's flight.
    Collision c;
    c.other = &At(kPlayer);
    c.contacts.push_back({At(kPlayer).Position(), Vec3(0, 0, 1)});
    GetEngine().SendCollision(*shot->GetComponent<ProjectileMove>(), c, true);
    EXPECT_EQ(Get("life").get<float>(), full);
    EXPECT_EQ(State(), 12);

    RunTo(start + 75);  // past the invincibility, still kicking
    // Tick 75 lies between the end of the invincibility (72) and the end of the kick (78). The
    // reaction takes over the state, the area and the attack type at once, while the scale waits
    // for the kick's own end.
    Ctrl().TakeDamage(10);
    EXPECT_EQ(State(), 21);
    EXPECT_FALSE(KickArea().ActiveSelf());
    EXPECT_EQ(AttackType(), "");
    EXPECT_EQ(KickArea().LocalScale(), baseScale + Vec3(0, 0, 8));  // only at the kick's end
    RunTo(start + 78);
    EXPECT_EQ(KickArea().LocalScale(), baseScale);
    // The kick's end restores the scale but must not put the state back to 0, because the reaction
    // now owns it until 42 ticks (0.7 s) after the hit.
    EXPECT_EQ(State(), 21);
    RunTo(start + 75 + 42);
    EXPECT_EQ(State(), 0);
}

TEST_F(Fight, AHitReactionTheHealthBarAndItsColour) {
    Slider& bar = *At("/Canvas/Health Bar").GetComponent<Slider>();
    Image& fill = *At("/Canvas/Health Bar/Fill Area/Fill").GetComponent<Image>();
    const Vec4 colour = fill.colour;
    const float full = PlayerTuning("life");
    Tap("/Canvas/Shoot Button");
    Ticks(40);  // firing
    const int64_t hit = Now();
    Ctrl().TakeDamage(full / 2);
    EXPECT_EQ(State(), 21);
    EXPECT_FALSE(Flag("okToShoot"));
    EXPECT_NEAR(bar.value, 0.5f, 1e-6f);
    // Marks the shots already in flight as seen, so that only bullets fired after the hit would
    // fail the next check.
    NewBullets();
    Ticks(10);
    EXPECT_TRUE(NewBullets().empty());  // the firing stopped at once
    Ctrl().TakeDamage(full / 4);        // a second hit in the reaction: no new one
    EXPECT_EQ(Get("life").get<float>(), full / 4);
    EXPECT_NEAR(bar.value, 0.25f, 1e-6f);
    EXPECT_EQ(fill.colour, colour);  // exactly a quarter keeps the colour
    // Counted from the first hit: the second, ten ticks later, took life but did not lengthen the
    // reaction. Had it restarted the 42 ticks, she would still be in it at the next check.
    RunTo(hit + 41);
    EXPECT_EQ(State(), 21);
    RunTo(hit + 42);
    EXPECT_EQ(State(), 0);
    // The first reaction is over, so this hit starts a new one. It also takes her below a quarter
    // of her life, which is what changes the fill's colour.
    Ctrl().TakeDamage(1);
    EXPECT_EQ(fill.colour, Vec4(1, 0, 12 / 255.0f, 130 / 255.0f));
    Ctrl().TakeDamage(0);  // no damage still starts no second reaction while in one
    EXPECT_EQ(State(), 21);
}

TEST_F(Fight, DeathAndTheGameOverPanelThreeSecondsLater) {
    // Starts from a locked, hidden cursor, so that the free, visible one at the end can only come
    // from the game over.
    GetEngine().Input().SetCursorLockMode(CursorLockMode::Locked);
    GetEngine().Input().SetCursorVisible(false);
    const float full = PlayerTuning("life");
    Ctrl().TakeDamage(full * 3 / 4);
    // Outlasts the 42-tick reaction, so the fatal hit finds her in her normal state and its sounds
    // are counted from a clean start.
    Ticks(45);
    const size_t sounds = GetEngine().GetSubsystem<AudioService>()->PlayedSounds().size();
    const int64_t died = Now();
    Ctrl().TakeDamage(full / 4);  // exactly the life left
    EXPECT_EQ(State(), 22);
    EXPECT_EQ(Get("life").get<float>(), 0.0f);
    EXPECT_EQ(At("/Canvas/Health Bar").GetComponent<Slider>()->value, 0.0f);
    EXPECT_FALSE(At(kPlayer).GetComponent<CharacterController>()->Enabled());
    EXPECT_FALSE(At(kPlayer).GetComponent<CapsuleCollider>()->Enabled());
    Ticks(1);
    auto played = SoundsSince(sounds);
    ASSERT_EQ(played.size(), 2u);
    // rfind from position 0 tests for a prefix: any of the damage voices will do, but it must come
    // before the death voice.
    EXPECT_EQ(played[0].rfind("damageVoice", 0), 0u);
    EXPECT_EQ(played[1], "dieVoice1");

    Ctrl().TakeDamage(10);  // after death: nothing
    EXPECT_EQ(Get("life").get<float>(), 0.0f);
    const Vec3 where = At(kPlayer).Position();
    // Held until the panel appears. Her unchanged position and state at the end show that the
    // controls no longer move her.
    Press("/Canvas/Jump Button", 3);
    RunTo(died + 179);
    EXPECT_FALSE(At("/Canvas/Game Over").ActiveSelf());
    RunTo(died + 180);
    EXPECT_TRUE(At("/Canvas/Game Over").ActiveSelf());
    played = SoundsSince(sounds);
    EXPECT_EQ(played.back(), "dieVoice2");
    EXPECT_EQ(GetEngine().Input().GetCursorLockMode(), CursorLockMode::None);
    EXPECT_TRUE(GetEngine().Input().IsCursorVisible());
    EXPECT_EQ(State(), 22);
    EXPECT_EQ(At(kPlayer).Position(), where);
    EXPECT_EQ(Field(kPlayer, "Animator", "state"), 22);
}
