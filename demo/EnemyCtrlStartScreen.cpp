/*
 * Drives a title-screen turret that moves up and down, turns its gun towards the demo character
 * and fires at intervals. Start looks up the character, the gun and the fire point. Update moves
 * the turret first and goes on to aim and shoot only while the character exists. randomPos is
 * added to the aim point and redrawn at each shot, so the shots scatter around her.
 */
#include "demo/EnemyCtrlStartScreen.h"

#include <algorithm>

#include "combat/ProjectileMove.h"
#include "game/Rates.h"
#include "game/Tags.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(EnemyCtrlStartScreen)
void EnemyCtrlStartScreen::Describe(TypeBuilder<EnemyCtrlStartScreen>& t) {
    t.Public(ZF(aimSpeed))
        .Public(ZF(fireRate))
        .Public(ZF(bulletToSpawn))
        .Private(ZF(moveAmount))
        .Private(ZF(beginPosY))
        .Private(ZF(moveSpeed))
        .Public(ZF(timeOkToFire))
        .Private(ZF(player))
        .Private(ZF(gun))
        .Private(ZF(firePoint))
        .Private(ZF(randomPos));
}

void EnemyCtrlStartScreen::Start() {
    Object& self = GetObject();
    beginPosY = self.Position().y;
    RandomPosGenerate();
    player = FindWithTag(tags::kPlayerStartScreen);
    gun = self.Find("GunBall");
    firePoint = self.Find("GunBall/FirePoint");
    // This has to come before the first shot, since a flash already copied from the template would
    // keep its sound.
    if (auto* move = bulletToSpawn ? bulletToSpawn->GetComponent<ProjectileMove>() : nullptr)
        ProjectileMove::SetFlashSound(move->muzzleFlash, false);
    // Whole seconds, 0 to 3: the turrets of the demo open fire one after another.
    timeOkToFire = Time().GameTime() + float(self.Game().Random().Range(0, 4));
}

// Never straight at her: at least half a unit to one side along the world x axis.
void EnemyCtrlStartScreen::RandomPosGenerate() {
    Random& random = Game().Random();
    float x, y, z;
    // Draws all three again until x falls outside the middle unit, which turns down about one draw
    // in ten.
    do {
        x = random.Range(-5.0f, 5.0f);
        y = random.Range(-1.0f, 0.5f);
        z = random.Range(-5.0f, 5.0f);
    } while (x > -0.5f && x < 0.5f);
    randomPos = Vec3(x, y, z);
}

void EnemyCtrlStartScreen::Update() {
    const float y = GetObject().Position().y;
    // With beginPosY 2 and moveAmount 3, the speed changes sign in a frame that finds y below 2 or
    // above 5.
    if (y < beginPosY || y > beginPosY + moveAmount) moveSpeed = -moveSpeed;
    MoveUpDown();
    Object* target = player.Get();
    if (!target) return;
    GunRotate(target->Position() + Vec3(0, target->LocalScale().y, 0) + randomPos);
    SpawnBullet();
}

void EnemyCtrlStartScreen::MoveUpDown() {
    GetObject().Translate(Vec3(0, moveSpeed * Time().DeltaTime(), 0));
}

void EnemyCtrlStartScreen::GunRotate(Vec3 target) {
    Object* g = gun.Get();
    if (!g) return;
    const Quat aim = math::LookRotation(target - g->Position(), Vec3(0, 1, 0));
    // aimSpeed is the share of the remaining turn made per frame: 0.1 of 40 degrees is 4, 1 snaps
    // straight to the aim and 0 holds the gun still.
    g->SetRotation(math::Slerp(g->Rotation(), aim, std::clamp(aimSpeed, 0.0f, 1.0f)));
}

void EnemyCtrlStartScreen::SpawnBullet() {
    const float now = Time().GameTime();
    if (!(now > timeOkToFire)) return;
    // The new offset shows from the next frame; this shot leaves along the previous aim.
    RandomPosGenerate();
    // Counted from this frame, not from the time the shot was due, so a long frame is not followed
    // by a burst of catch-up shots.
    timeOkToFire = now + OneDivideBy(fireRate);
    Object* muzzle = firePoint.Get();
    if (bulletToSpawn && muzzle)
        Instantiate(*bulletToSpawn, muzzle->Position(), muzzle->Rotation());
}

}  // namespace zorvi
