// Bullets in the real play scene: every contact rule, bounces, the 10 s life, real hits through
// the physics step, and the score bar with the stored high score.
#include <cmath>

#include "combat/DamageTarget.h"
#include "combat/ProjectileMove.h"
#include "combat/ScoreBar.h"
#include "enemies/EnemyArmorCtrl.h"
#include "enemies/EnemyCtrl.h"
#include "enemies/EnemySpawn.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "player/ZorviCtrl.h"
#include "tests/support/PlayFixture.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Stands in for the title screen's demo character.
class DemoTarget : public Component, public CharacterTarget {
    ZORVI_COMPONENT(DemoTarget)
public:
    float taken = 0;
    bool invincible = false;
    void TakeDamage(float damagePower) override { taken += damagePower; }
    bool IsInvincible() const override { return invincible; }
};
ZORVI_DEFINE_COMPONENT(DemoTarget)
void DemoTarget::Describe(TypeBuilder<DemoTarget>&) {}

// Contacts reach a bullet in two ways here. Touch hands it a made-up collision, so the table of
// rules can choose the exact point and normal, while the tests of flight and real shots let Ticks
// run the engine and look at what became of the objects.
struct Bullets : PlayFixture {
    void SetUp() override {
        Load("GamePlay");
        // No turrets of the spawner's own in these tests.
        At("/Enemy Spawner").GetComponent<EnemySpawn>()->SetEnabled(false);
        Ticks(2);
    }
    // A copy that has run its start step (contacts reach only started components), made in a
    // frozen frame so that nothing else moves meanwhile.
    Object* Make(const std::string& templ, Vec3 at, Quat rotation = Quat(1, 0, 0, 0)) {
        Object* made =
            GetEngine().Instantiate(*GetEngine().LoadTemplate(templ).Value(), at, rotation);
        // The scale found is put back, not a fixed 1, so a copy made while a test has stopped game
        // time leaves it stopped.
        const float scale = GetEngine().Clock().timeScale;
        GetEngine().SetTimeScale(0);
        Ticks(1);
        GetEngine().SetTimeScale(scale);
        return made;
    }
    // The object must carry a ProjectileMove, since the pointer is dereferenced without a check.
    ProjectileMove& Move(Object* bullet) { return *bullet->GetComponent<ProjectileMove>(); }
    // Only the bullet's component is sent the collision, and no physics step is involved, so the
    // two objects need not be near each other: the table's targets at (30, 5, 30) are "touched" at
    // (3, 1, 0.5).
    void Touch(Object* bullet, Object* other, Vec3 point, Vec3 normal) {
        Collision c;
        c.other = other;
        c.contacts.push_back({point, normal});
        GetEngine().SendCollision(Move(bullet), c, true);
    }
    // Gets only a tag and a place here, enough for rules that go by the tag. It stands away from
    // the bullets made near the origin.
    Object* Dummy(const std::string& tag) {
        Object* o = GetEngine().CreateObject("Dummy " + tag);
        o->SetTag(tag);
        o->SetPosition(Vec3(30, 5, 30));
        return o;
    }
    // Hit flashes made so far, by template name, that are still there.
    int Flashes(const std::string& name) { return int(FlashObjects(name).size()); }
    // Only objects without a parent count. The pointers are raw and hold only while the flashes
    // live, so use them before ticking on.
    std::vector<Object*> FlashObjects(const std::string& name) {
        std::vector<Object*> found;
        for (const auto& o : GetEngine().Objects())
            if (o->Name() == name && !o->Parent()) found.push_back(o.get());
        return found;
    }
    int Score() { return Field("/Score Canvas/Score Bar", "ScoreBar", "score").get<int>(); }
};
}  // namespace

TEST_F(Bullets, EachTagTouchedDoesWhatItsRuleSays) {
    // FliesOn means no destruction and no flash, Bounces means the bullet survives, moved to the
    // contact point and turned round, and Ends means destruction is requested and one flash
    // appears.
    enum Outcome { FliesOn, Bounces, Ends };
    struct Case {
        const char* rule;
        const char* bullet;    // template
        const char* otherTag;  // "Enemy"/"EnemyArmor" are real copies of their templates
        bool reflect;
        // Bounces left before the contact. Compare with reflectionsAfter: the ground row goes from
        // 2 to 1, the character row bounces at 0 and stays at 0, and the turret row ends the
        // bullet with its 3 unspent.
        int reflections;
        bool ignorePlayerBullets;
        bool targetInvincible;
        Outcome outcome;
        int reflectionsAfter;
        float damageToTarget;  // on the turret, the plate or the demo character
        bool loud;
    };
    // The order of the rules shows in rows that set several switches. "9 player bullet, bouncing"
    // also ignores player bullets, yet is expected to bounce and go from 1 to 0, so reflection
    // must be decided before the ignoring.
    const Case cases[] = {
        {"1 camera", "PlayerBullet", "MainCamera", false, 0, false, false, FliesOn, 0, 0, false},
        {"1 camera, bouncing", "PlayerBullet", "MainCamera", true, 2, false, false, FliesOn, 2, 0,
         false},
        {"2 character, bouncing, none left", "PlayerBullet", "Player", true, 0, false, false,
         Bounces, 0, 0, false},
        {"3 character invincible", "EnemyBullet", "Player", false, 0, false, true, FliesOn, 0, 0,
         false},
        {"4 character", "EnemyBullet", "Player", false, 0, false, false, Ends, 0, 0, true},
        {"5 demo character invincible", "EnemyBullet", "PlayerStartScreen", false, 0, false, true,
         FliesOn, 0, 0, false},
        {"6 demo character, bouncing", "PlayerBullet", "PlayerStartScreen", true, 3, false, false,
         Ends, 3, 20, false},
        {"7 turret", "PlayerBullet", "Enemy", true, 3, false, false, Ends, 3, 20, false},
        {"7 turret, enemy's bullet", "EnemyBullet", "Enemy", false, 0, false, false, Ends, 0, 0,
         false},
        {"8 plate", "PlayerBullet", "EnemyArmor", false, 0, false, false, Ends, 0, 20, false},
        {"8 plate, enemy's bullet", "EnemyBullet", "EnemyArmor", false, 0, false, false, Ends, 0, 0,
         false},
        {"9 ground, bouncing", "PlayerBullet", "Ground", true, 2, false, false, Bounces, 1, 0,
         false},
        {"9 ground, no bounce left", "PlayerBullet", "Ground", true, 0, false, false, Ends, 0, 0,
         false},
        {"9 player bullet, bouncing", "PlayerBullet", "PlayerBullet", true, 1, true, false, Bounces,
         0, 0, false},
        {"10 player bullet, ignored", "PlayerBullet", "PlayerBullet", false, 0, true, false,
         FliesOn, 0, 0, false},
        {"11 player bullet", "EnemyBullet", "PlayerBullet", false, 0, false, false, Ends, 0, 0,
         false},
        {"11 untagged", "PlayerBullet", "Untagged", false, 0, false, false, Ends, 0, 0, false},
        {"11 demo turret", "PlayerBullet", "EnemyStartScreen", false, 0, false, false, Ends, 0, 0,
         false},
    };
    // The same character serves all the cases, so what a case sets on her has to be undone at its
    // end.
    auto* player = At("/Player").GetComponent<ZorviCtrl>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string tag = c.otherTag;
        Object* other = nullptr;
        float lifeBefore = 0;
        DemoTarget* demo = nullptr;
        if (tag == "Player") {
            other = &At("/Player");
            player->invincible = c.targetInvincible;
        } else if (tag == "Enemy") {
            other = Make("Turret", Vec3(30, 5, 30));
            // Read after Make, whose tick has run the start step, so the difference taken later
            // covers the contact alone.
            lifeBefore = other->GetComponent<EnemyCtrl>()->life;
        } else if (tag == "EnemyArmor") {
            other = Make("EnemyArmor", Vec3(30, 5, 30));
            lifeBefore = other->GetComponent<EnemyArmorCtrl>()->life;
        } else {
            other = Dummy(tag);
            if (tag == "PlayerStartScreen") {
                demo = other->AddComponent<DemoTarget>();
                demo->invincible = c.targetInvincible;
            }
        }
        // The flash follows the bullet's template, not what it hit.
        const std::string flashName =
            std::string(c.bullet) == "EnemyBullet" ? "EnemyHitFlash" : "HitFlash";
        // Flashes of earlier cases may still be there, so the check compares counts before and
        // after.
        const int flashesBefore = Flashes(flashName);
        // A yaw of 90 degrees turns forward from +z to +x, straight against the normal (-1, 0, 0)
        // used below. Reflected, (1, 0, 0) becomes (1, 0, 0) + 2 * (-1, 0, 0) = (-1, 0, 0), the
        // direction a bounce is checked for.
        Object* bullet = Make(c.bullet, Vec3(0, 1, 0), math::Euler(0, 90, 0));
        ProjectileMove& move = Move(bullet);
        move.reflectionIsEnabled = c.reflect;
        move.reflectionN = c.reflections;
        move.notHitPlayerBullet = c.ignorePlayerBullets;
        const Vec3 point(3, 1, 0.5f);
        Touch(bullet, other, point, Vec3(-1, 0, 0));

        // Checked before the next tick: a destroyed object stays until the end of the frame, so
        // the bullet can still be read here.
        EXPECT_EQ(bullet->DestroyRequested(), c.outcome == Ends);
        EXPECT_EQ(move.reflectionN, c.reflectionsAfter);
        EXPECT_EQ(Flashes(flashName) - flashesBefore, c.outcome == Ends ? 1 : 0);
        if (c.outcome == Bounces) {
            EXPECT_NEAR(glm::length(bullet->Position() - point), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(bullet->Forward() - Vec3(-1, 0, 0)), 0.0f, 1e-5f);
        }
        if (c.outcome == Ends) {
            // Takes the last match as the flash just made, which relies on the engine listing
            // newer objects after older ones.
            Object* flash = FlashObjects(flashName).back();
            EXPECT_NEAR(glm::length(flash->Position() - point), 0.0f, 1e-5f);
            EXPECT_NEAR(glm::length(flash->Up() - Vec3(-1, 0, 0)), 0.0f, 1e-5f);
            auto* sound = flash->GetComponent<AudioSource>();
            // Loud means all four settings together; one that differs makes the flash count as
            // quiet.
            EXPECT_EQ(sound->Enabled() && sound->priority == 0 && sound->spatialBlend == 0 &&
                          sound->volume == 0.5f,
                      c.loud);
        }
        // Stays 0 for targets whose life is not measured. The character is one of them, so the 0
        // in her row says nothing about the harm done to her.
        float damage = 0;
        if (tag == "Enemy") damage = lifeBefore - other->GetComponent<EnemyCtrl>()->life;
        if (tag == "EnemyArmor") damage = lifeBefore - other->GetComponent<EnemyArmorCtrl>()->life;
        if (demo) damage = demo->taken;
        EXPECT_FLOAT_EQ(damage, c.damageToTarget);
        // The tick may end either of them (a bullet that flew on past this contact can end at a
        // real one in the physics step): only references say whether they are still there.
        const ObjectRef otherRef = other, bulletRef = bullet;
        Ticks(1);
        // The character belongs to the scene and is needed by later cases, so she is never
        // destroyed here.
        if (tag != "Player") GetEngine().Destroy(otherRef.Get());
        if (c.outcome != Ends) GetEngine().Destroy(bulletRef.Get());
        // Carries out the destruction just asked for, so that the next case starts without these
        // objects.
        Ticks(1);
        player->invincible = false;
    }
}

TEST_F(Bullets, AKillingHitScoresOnceAndSoDoesAPlateLeftAtExactlyZero) {
    Object* turret = Make("Turret", Vec3(30, 5, 30));
    auto* enemy = turret->GetComponent<EnemyCtrl>();
    // Less than the 50 of the first hit: 30 - 50 would be -20, which shows the clamp to 0.
    enemy->life = 30;
    const int points = enemy->point;
    // Both bullets are made before the first contact because Make ticks the engine, and a tick
    // would remove the dying turret before the second hit.
    Object* first = Make("PlayerBullet", Vec3(0, 1, 0));
    Object* second = Make("PlayerBullet", Vec3(0, 1, 0));
    Move(first).damagePower = 50;
    Touch(first, turret, turret->Position(), Vec3(0, 0, -1));
    EXPECT_EQ(enemy->life, 0.0f);                               // clamped
    Touch(second, turret, turret->Position(), Vec3(0, 0, -1));  // same frame, already dying
    Touch(first, turret, turret->Position(), Vec3(0, 0, -1));   // an exploded bullet is spent
    EXPECT_EQ(Score(), points);
    EXPECT_EQ(GetEngine().CountWithTag("Enemy"), 1u);  // gone only at the end of the frame
    Ticks(1);
    EXPECT_EQ(GetEngine().CountWithTag("Enemy"), 0u);

    // Plates do not clamp: 200 by 50 four times lands on 0 and scores; by 70 thrice it does not.
    for (float hit : {50.0f, 70.0f}) {
        const int before = Score();
        Object* plate = Make("EnemyArmor", Vec3(30, 5, 30));
        auto* armor = plate->GetComponent<EnemyArmorCtrl>();
        int hits = 0;
        // The limit of 10 ends the loop if the plate never dies, and the count below then fails.
        while (!plate->DestroyRequested() && hits < 10) {
            Object* bullet = Make("PlayerBullet", Vec3(0, 1, 0));
            Move(bullet).damagePower = hit;
            Touch(bullet, plate, plate->Position(), Vec3(1, 0, 0));
            ++hits;
        }
        EXPECT_EQ(hits, hit == 50 ? 4 : 3);
        // 200 - 4 * 50 = 0, but 200 - 3 * 70 = -10, and only the plate left at exactly 0 is
        // expected to add its points.
        EXPECT_EQ(armor->life, hit == 50 ? 0.0f : -10.0f);
        EXPECT_EQ(Score() - before, hit == 50 ? armor->point : 0);
        // The tick removes the plate, so its life and points are read before it.
        Ticks(1);
    }
}

TEST_F(Bullets, FlightFollowsGameTimeAndEndsAfterTenSeconds) {
    Object* bullet = Make("PlayerBullet", Vec3(0, 30, 0), math::Euler(0, 90, 0));
    const float speed = Move(bullet).speed;
    // The raw pointer is no use once the bullet expires; the reference tells whether it still
    // exists.
    ObjectRef ref = bullet;
    Ticks(60);
    EXPECT_NEAR(bullet->Position().x, speed, 1e-2f);
    GetEngine().Time().SetTimeScale(0);
    Ticks(30);
    EXPECT_NEAR(bullet->Position().x, speed, 1e-2f);
    GetEngine().Time().SetTimeScale(1);
    // The 60 ticks before the pause and these 538 make 598 of the 600 in ten seconds, and the next
    // 3 pass the limit. The 30 paused ticks must not count, or the bullet would already be gone.
    Ticks(60 * 9 - 2);
    EXPECT_TRUE(ref);
    Ticks(3);
    EXPECT_FALSE(ref);
}

TEST_F(Bullets, RealShotsThroughThePhysicsStep) {
    // A player shot at a turret kills it and scores; a turret's shot at her ends loudly.
    Object* turret = Make("Turret", Vec3(0, 5, 12));
    turret->GetComponent<EnemyCtrl>()->bulletToSpawn = {};  // its shots would cloud the count
    // Below the 20 that a player bullet takes off in the table above, so a single hit kills.
    turret->GetComponent<EnemyCtrl>()->life = 10;
    const int points = turret->GetComponent<EnemyCtrl>()->point;
    ObjectRef turretRef = turret;
    Make("PlayerBullet", Vec3(0, 6, 2));  // forward is +z, towards the turret
    for (int i = 0; i < 60 && turretRef; ++i) Ticks(1);
    EXPECT_FALSE(turretRef);
    EXPECT_EQ(Score(), points);
    EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("HighScore"), points);

    const Vec3 her = At("/Player").Position();
    // Starts 4 units from her along +z and is turned by 180 degrees to fly back along -z.
    Object* shot = Make("EnemyBullet", her + Vec3(0, 1, 4), math::Euler(0, 180, 0));
    ObjectRef shotRef = shot;
    // A clip on the flash, so that its play is recorded and it lives a few frames.
    AudioClipRef boom{
        AudioClip::FromSamples("boom", 1, 1000, std::vector<int16_t>(100, 0), nullptr), "boom"};
    // Set on the template before the shot lands, because the flash is copied from it only at the
    // hit.
    GetEngine().LoadTemplate("EnemyHitFlash").Value()->GetComponent<AudioSource>()->SetClip(boom);
    for (int i = 0; i < 120 && shotRef; ++i) Ticks(1);
    EXPECT_FALSE(shotRef);
    int booms = 0;
    for (const SoundRecord& s : GetEngine().GetSubsystem<AudioService>()->PlayedSounds())
        booms += s.name == "boom";
    EXPECT_EQ(booms, 1);
    const std::vector<Object*> flashes = FlashObjects("EnemyHitFlash");
    // Has to stop the test on failure, as the next line indexes the first flash.
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->GetComponent<AudioSource>()->priority, 0);
}

TEST_F(Bullets, TheScoreShowsTwentyDigitsAndTheHighScoreIsWrittenOnlyWhenBeaten) {
    auto* bar = At("/Score Canvas/Score Bar").GetComponent<ScoreBar>();
    auto text = [&] { return Field("/Score Canvas/Score Bar", "Text", "text").get<std::string>(); };
    EXPECT_EQ(text(), std::string(20, '0'));
    EXPECT_FALSE(Prefs::Of(GetEngine()).HasKey("HighScore"));
    bar->SetScore(150);
    EXPECT_EQ(text(), "00000000000000000150");
    EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("HighScore"), 150);

    // A stored best of 400 stays until the running score passes it.
    Prefs::Of(GetEngine()).SetInt("HighScore", 400);
    // SetScore adds to the running score: 150 + 250 = 400 only equals the stored best, and 1 more
    // makes 401, which beats it.
    bar->SetScore(250);
    EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("HighScore"), 400);
    bar->SetScore(1);
    EXPECT_EQ(Prefs::Of(GetEngine()).GetInt("HighScore"), 401);
    EXPECT_EQ(text(), "00000000000000000401");
}
