/*
 * Turns the camera pivot once per frame from the joystick values that UIButtonsManager holds.
 * Cam1Collision writes touchGround into the pivot's Cam1Ctrl when a ground contact begins or ends,
 * and CamRota reads it to block one pitch direction. The pitch limit works on rotaClamp, a running
 * sum of the pitch changes, not on the angle read back from the pivot.
 */
#include "camera/Cam1Ctrl.h"

#include "game/Tags.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Cam1Ctrl)
void Cam1Ctrl::Describe(TypeBuilder<Cam1Ctrl>& t) {
    t.Public(ZF(touchGround))
        .Public(ZF(mouseSensitivity))
        .Private(ZF(rotaClamp))
        .Private(ZF(uIButtonsManager));
}

void Cam1Ctrl::Start() {
    rotaClamp = 0;
    uIButtonsManager = FindObjectOfType<UIButtonsManager>();
}

void Cam1Ctrl::Update() {
    CamRota();
}

void Cam1Ctrl::CamRota() {
    UIButtonsManager* controls = uIButtonsManager.Get();
    const float x = controls ? controls->cameraJoystickX : 0.0f;
    const float y = controls ? controls->cameraJoystickY : 0.0f;
    // Yaw in real time (the camera looks round during a pause); pitch in game time.
    const float yawChange = x * mouseSensitivity * Time().RealDeltaTime();
    float pitchChange = y * mouseSensitivity * Time().DeltaTime();
    // Only the positive direction is blocked on the ground; a negative change still passes, so the
    // camera can be turned away again.
    if (pitchChange > 0 && touchGround) pitchChange = 0;

    Object& pivot = GetObject();
    const Vec3 e = pivot.EulerAngles();
    rotaClamp += pitchChange;
    float pitch;
    // The sum is set back to the limit as well as the pitch: 88 plus 5 gives 93, stored as 90, so
    // a following change of -2 takes effect at once.
    if (rotaClamp < -90) {
        rotaClamp = -90;
        pitch = -90;
    } else if (rotaClamp > 90) {
        rotaClamp = 90;
        pitch = 90;
    } else {
        pitch = e.x + pitchChange;
    }
    pivot.SetEulerAngles(Vec3(pitch, e.y + yawChange, 0));
}

ZORVI_DEFINE_COMPONENT(Cam1Collision)
void Cam1Collision::Describe(TypeBuilder<Cam1Collision>& t) {
    t.Public(ZF(pivot));
}

void Cam1Collision::OnCollisionBegin(const Collision& collision) {
    Object* other = collision.other.Get();
    if (!other || !other->CompareTag(tags::kGround) || !pivot) return;
    if (auto* ctrl = pivot->GetComponent<Cam1Ctrl>()) ctrl->touchGround = true;
}

void Cam1Collision::OnCollisionEnd(const Collision& collision) {
    Object* other = collision.other.Get();
    if (!other || !other->CompareTag(tags::kGround) || !pivot) return;
    if (auto* ctrl = pivot->GetComponent<Cam1Ctrl>()) ctrl->touchGround = false;
}

}  // namespace zorvi
