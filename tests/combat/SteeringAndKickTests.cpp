// Homing and gravity steering of bullets, and the kick area's hits and fountains, in the real
// play scene.
#include <cmath>

#include "combat/HitScript.h"
#include "combat/ProjectileMove.h"
#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/core/Engine.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Drives real PlayerBullet, Turret and EnemyArmor templates in the play scene and checks where
// they end up. The fixture loads the scene and turns the enemy spawner off, so the tests place
// their own turrets. Bullets are made with their steering component switched on by hand, then
// followed tick by tick. The kick test needs no animation or physics overlap: it starts the kick
// area once, then hands it collisions directly and reads the score, flashes and bullets that
// result.
const char* kKickArea = "/Player/BindJoints/PelvisRoot/Hips/Leg_R/Knee_R/Foot_R/KickArea";

struct Steering : PlayFixture {
    void SetUp() override {
        Load("GamePlay");
        At("/Enemy Spawner").GetComponent<EnemySpawn>()->SetEnabled(false);
        Ticks(2);
    }
    Object* Make(const std::string& templ, Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
        return GetEngine().Instantiate(*GetEngine().LoadTemplate(templ).Value(), at, rotation);
    }
    // Only the EnemyCtrl component is disabled. The object stays in the scene as a target, and the
    // kick test still sets life and reads point through that same component.
    Object* StandingTurret(Vec3 at) {
        Object* t = Make("Turret", at);
        t->GetComponent<EnemyCtrl>()->SetEnabled(false);
        return t;
    }
    Component& Part(Object* o, const char* type) {
        // Both lookups are dereferenced unchecked, so the type name must be registered and the
        // object must carry that component.
        return *o->GetComponent(*GetEngine().Types().Find(type));
    }
    Object* Homing(Vec3 at) {
        Object* b = Make("PlayerBullet", at);  // heading +z, the way the camera looks
        Part(b, "HomingProjectile").SetEnabled(true);
        return b;
    }
    // Bullets share one name, so their fields are read from the object itself, not by path.
    Json Homed(Object* bullet, const char* field) {
        const TypeInfo& type = *GetEngine().Types().Find("HomingProjectile");
        // Dumps one field through the type's own reflection. An object reference comes out as JSON
        // with a "path" entry, which is how the target is compared below.
        return type.FindField(field)->dump(type.self(*bullet->GetComponent(type)), DumpContext{});
    }
    float AngleTo(Object* bullet, Vec3 point) {
        return math::Angle(bullet->Forward(), point - bullet->Position());
    }
    int Score() { return Field("/Score Canvas/Score Bar", "ScoreBar", "score").get<int>(); }
};
}  // namespace

TEST_F(Steering, HomingTurnsOntoTheNearestEnemyInViewAndNeverOneBehindTheCamera) {
    Object* ahead = StandingTurret(Vec3(12, 0, 30));
    StandingTurret(Vec3(1, 0, -9));  // nearer, but behind the camera
    Object* bullet = Homing(Vec3(0, 1.25f, 0.6f));
    Ticks(1);
    // The turret behind the camera is about 9.7 units from the bullet's start and this one about
    // 31.8, so a choice by distance alone would fail here.
    EXPECT_EQ(Homed(bullet, "targetEnemy").at("path").get<std::string>(), ahead->Path());
    const float before = AngleTo(bullet, ahead->Position());
    Ticks(20);
    // The bullet starts about 22 degrees off this turret, so after 20 more ticks roughly 7 degrees
    // may remain. The aim is measured one unit above the turret's base.
    EXPECT_LT(AngleTo(bullet, ahead->Position() + Vec3(0, 1, 0)), before / 3);
    EXPECT_GT(bullet->Position().x, 0.5f);
}

TEST_F(Steering, HomingWithNothingInViewFliesStraightAndStopsTurningAfterItsLastTurn) {
    StandingTurret(Vec3(0, 0, -12));  // only behind the camera
    Object* lone = Homing(Vec3(0, 1.25f, 0.6f));
    Ticks(30);
    EXPECT_NEAR(glm::length(lone->Forward() - Vec3(0, 0, 1)), 0.0f, 1e-5f);

    // Far to the side of the view: homing gives up (fraction at 0.18 or more) before it arrives.
    Object* target = StandingTurret(Vec3(40, 0, 60));
    Object* bullet = Homing(Vec3(0, 10, 0.6f));  // above the blocks
    ObjectRef alive = bullet;
    Ticks(75);  // a little over a second
    // The reference turns false once the bullet is destroyed, so this must pass before the raw
    // pointer is read again.
    ASSERT_TRUE(alive);
    EXPECT_GE(Homed(bullet, "turnSpeed").get<float>(), 0.18f);
    const Quat done = bullet->Rotation();
    Ticks(10);
    EXPECT_NEAR(math::Angle(math::Forward(done), bullet->Forward()), 0.0f, 1e-3f);
    // Destroying the target ends the homing of bullets aimed at it.
    Object* late = Homing(Vec3(0, 1.25f, 0.6f));
    Ticks(1);
    GetEngine().Destroy(target);
    // The tick before the destruction lets the bullet pick its target. The heading is taken before
    // the next tick, so a turn in any of the five that follow would show.
    const Vec3 heading = late->Forward();
    Ticks(5);
    EXPECT_NEAR(glm::length(late->Forward() - heading), 0.0f, 1e-5f);
}

TEST_F(Steering, GravityBendsTheShotIntoAnArcThatEndsOnTheGround) {
    Object* bullet = Make("PlayerBullet", Vec3(0, 2, 2), math::Euler(-30, 0, 0));  // 30 up
    Part(bullet, "ProjectileGravity").SetEnabled(true);
    ObjectRef ref = bullet;
    float highest = 2, lastY = 2;
    Vec3 lastForward{0};
    // Gives up after 600 ticks, ten seconds at 60 a second. Height and heading are sampled before
    // each tick because the bullet may be destroyed during it, which leaves the last values from
    // just before it ended.
    for (int i = 0; i < 600 && ref; ++i) {
        lastY = bullet->Position().y;
        lastForward = bullet->Forward();
        highest = std::max(highest, lastY);
        Ticks(1);
    }
    EXPECT_FALSE(ref) << "still flying";
    EXPECT_GT(highest, 2.5f);
    EXPECT_LT(lastY, 1.0f);  // came down to the ground
    // A forward y of -0.5 is 30 degrees below level, so the bullet must come down more steeply
    // than it was launched.
    EXPECT_LT(lastForward.y, -0.5f);
}

TEST_F(Steering, KickContactsFlashDamageScoreAndReleaseTheirFountains) {
    HitScript& kick = *At(kKickArea).GetComponent<HitScript>();
    // Switched on and started in a frozen frame, as a kick leaves it: contacts reach only
    // started components.
    At(kKickArea).SetActive(true);
    GetEngine().SetTimeScale(0);
    Ticks(1);
    GetEngine().SetTimeScale(1);
    // Damage and speed are read from the template, so the cases hold only factors: a BigJumpKick
    // bullet must have 3 times the template's damage and 1.3 times its speed.
    const Object& bullet = *GetEngine().LoadTemplate("PlayerBullet").Value();
    const float baseDamage = bullet.GetComponent<ProjectileMove>()->damagePower;
    const float baseSpeed = bullet.GetComponent<ProjectileMove>()->speed;
    struct Case {
        const char* attackType;
        float turretLife;
        bool killed;
        int bullets;
        float damageFactor, speedFactor;
    };
    // Bullets are expected only when a jump kick kills. The last row repeats BigJumpKick on a
    // turret with 150 life, which survives, so it must flash but give no score and no bullets.
    const Case cases[] = {
        {"BigJumpKick", 100, true, 20, 3, 1.3f}, {"JumpKick", 100, true, 10, 2, 1},
        {"SmallKick", 100, true, 0, 0, 0},       {"", 100, true, 0, 0, 0},
        {"BigJumpKick", 150, false, 0, 0, 0},
    };
    auto count = [&](const char* tagOrName, bool byName) {
        int n = 0;
        // Counts only objects without a parent, so a match nested inside another object is left
        // out.
        for (const auto& o : GetEngine().Objects())
            if ((byName ? o->Name() : o->Tag()) == tagOrName && !o->Parent()) ++n;
        return n;
    };
    // Builds a contact one unit above the other object's origin and half a unit towards -z, then
    // sends it straight to the kick. The turret can therefore stand far from the foot.
    auto touch = [&](Object* other) {
        Collision c;
        c.other = other;
        c.contacts.push_back({other->Position() + Vec3(0, 1, -0.5f), Vec3(0, 0, -1)});
        GetEngine().SendCollision(kick, c, true);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attackType) + (c.killed ? " kill" : " hit"));
        kick.attackType = c.attackType;
        Object* turret = StandingTurret(Vec3(20, 0, 20));
        auto* enemy = turret->GetComponent<EnemyCtrl>();
        enemy->life = c.turretLife;
        // Counts are compared as differences, since flashes from earlier cases may still be in the
        // scene.
        const int score = Score(), flashes = count("HitFlash", true);
        const int bulletsBefore = count("PlayerBullet", false);
        touch(turret);
        EXPECT_EQ(count("HitFlash", true) - flashes, 1);
        EXPECT_EQ(turret->DestroyRequested(), c.killed);
        // No tick has run since the contact, so a killed turret is only marked for destruction and
        // its point value can still be read.
        EXPECT_EQ(Score() - score, c.killed ? enemy->point : 0);
        std::vector<Object*> fountain;
        for (Object* b : GetEngine().FindAllWithTag("PlayerBullet")) fountain.push_back(b);
        ASSERT_EQ(int(fountain.size()) - bulletsBefore, c.bullets);
        // Starting at the old count skips bullets that were there before the contact, which relies
        // on new ones being listed last.
        for (int i = bulletsBefore; i < int(fountain.size()); ++i) {
            const auto& move = *fountain[i]->GetComponent<ProjectileMove>();
            EXPECT_FLOAT_EQ(move.damagePower, baseDamage * c.damageFactor);
            EXPECT_FLOAT_EQ(move.speed, baseSpeed * c.speedFactor);
            EXPECT_TRUE(move.notHitPlayerBullet);
            EXPECT_TRUE(Part(fountain[i], "ProjectileGravity").Enabled());
            // Holds only because no tick has passed: the bullets are still where they were
            // released, around the turret.
            EXPECT_LT(glm::length(fountain[i]->Position() - turret->Position()), 1.5f);
        }
        if (c.killed) {
            touch(turret);  // a second contact with a dying turret scores nothing more
            EXPECT_EQ(Score() - score, enemy->point);
        }
        Ticks(1);
        // A killed turret has already asked for its own destruction; a survivor must be removed
        // here. Bullets go too, and the next tick lets the removals take effect before another
        // case counts them.
        if (!c.killed) GetEngine().Destroy(turret);
        for (Object* b : GetEngine().FindAllWithTag("PlayerBullet")) GetEngine().Destroy(b);
        Ticks(1);
    }

    // Plates score when left at exactly 0 and never burst; anything else is not even flashed.
    kick.attackType = "BigJumpKick";
    Object* plate = Make("EnemyArmor", Vec3(20, 3, 20));
    // Life equal to the kick's damage leaves exactly 0, the boundary between a kill and a
    // survivor.
    plate->GetComponent<EnemyArmorCtrl>()->life = kick.damagePower;
    const int score = Score();
    touch(plate);
    EXPECT_EQ(Score() - score, plate->GetComponent<EnemyArmorCtrl>()->point);
    // The same attack type released 20 bullets from a killed turret, so zero here comes from the
    // plate and not from the kick.
    EXPECT_EQ(count("PlayerBullet", false), 0);
    const int flashes = count("HitFlash", true);
    for (const char* tag : {"Ground", "EnemyStartScreen", "EnemyBullet"}) {
        // A bare object with nothing set but its tag, so the tag alone decides that the contact is
        // ignored.
        Object* other = GetEngine().CreateObject("Other");
        other->SetTag(tag);
        touch(other);
    }
    EXPECT_EQ(count("HitFlash", true), flashes);
}
