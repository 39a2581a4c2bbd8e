/*
 * Polls the pointers each frame for two virtual sticks and keeps, per stick, the id of the finger
 * that holds it. The finger moves the stick's handle, and the outputs are then computed from where
 * the handle stands, not from the finger, so they also follow the handle on its way home. The
 * camera stick gives graded values, the direction stick only -1, 0 or 1. Button flags change
 * through pointer events instead: most are held from down to up, while turn-around and pause are
 * pulses that a sequence clears again.
 */
#include "input/UIButtonsManager.h"

#include <cmath>

namespace zorvi {

ZORVI_DEFINE_COMPONENT(UIButtonsManager)
void UIButtonsManager::Describe(TypeBuilder<UIButtonsManager>& t) {
    t.Public(ZF(cameraJoystickHandle))
        .Public(ZF(cameraJoystickPanel))
        .Public(ZF(directionJoystickHandle))
        .Public(ZF(directionJoystickPanel))
        .Public(ZF(cameraJoystickX))
        .Public(ZF(cameraJoystickY))
        .Private(ZF(cameraJoystickTouchID))
        .Public(ZF(vertiSimu))
        .Public(ZF(horiSimu))
        .Private(ZF(directionJoystickTouchID))
        .Public(ZF(shootButtonPressed))
        .Public(ZF(turnAroundButtonPressed))
        .Public(ZF(pauseMenuButtonPressed))
        .Public(ZF(smallKickButtonPressed))
        .Public(ZF(jumpKickButtonPressed))
        .Public(ZF(bigJumpKickButtonPressed))
        .Public(ZF(jumpButtonPressed));
    // Turn-around and pause have no pointer-up method, because their sequences lower the flags
    // themselves.
    t.Method(ZM(ShootButtonOnPointerDown))
        .Method(ZM(ShootButtonOnPointerUp))
        .Method(ZM(JumpButtonOnPointerDown))
        .Method(ZM(JumpButtonOnPointerUp))
        .Method(ZM(SmallKickButtonOnPointerDown))
        .Method(ZM(SmallKickButtonOnPointerUp))
        .Method(ZM(JumpKickButtonOnPointerDown))
        .Method(ZM(JumpKickButtonOnPointerUp))
        .Method(ZM(BigJumpKickButtonOnPointerDown))
        .Method(ZM(BigJumpKickButtonOnPointerUp))
        .Method(ZM(TurnAroundButtonOnPointerDown))
        .Method(ZM(PauseMenuButtonOnPointerDown));
}

namespace {
constexpr const char* kCameraJoystick = "cameraJoystick";
constexpr const char* kDirectionJoystick = "directionJoystick";

Vec2 Flat(const Vec3& v) {
    return Vec2(v.x, v.y);
}
}  // namespace

// Both sticks take a finger within 150 of the panel's position and let the handle travel up to 50
// from it.
void UIButtonsManager::Update() {
    // Never looks at the time scale: the controls work while the game is paused.
    CameraJoystickTouchCtrl(cameraJoystickHandle.Get(), cameraJoystickPanel.Get(), 150, 50);
    DirectionJoystickTouchCtrl(directionJoystickHandle.Get(), directionJoystickPanel.Get(), 150,
                               50);
}

void UIButtonsManager::CameraJoystickTouchCtrl(Object* handle, Object* panel, float okToTouchSize,
                                               float okToMoveHandleSize) {
    JoystickTouchCtrl(cameraJoystickTouchID, handle, panel, okToTouchSize, okToMoveHandleSize,
                      kCameraJoystick);
}

void UIButtonsManager::DirectionJoystickTouchCtrl(Object* handle, Object* panel,
                                                  float okToTouchSize, float okToMoveHandleSize) {
    JoystickTouchCtrl(directionJoystickTouchID, handle, panel, okToTouchSize, okToMoveHandleSize,
                      kDirectionJoystick);
}

// `touchId` is the stick's own field, passed by reference: taking or losing a finger here lasts
// into the next frames. Negative means that the stick is free.
void UIButtonsManager::JoystickTouchCtrl(int& touchId, Object* handle, Object* panel,
                                         float okToTouchSize, float okToMoveHandleSize,
                                         const char* type) {
    if (!handle || !panel) return;
    // Keys' virtual fingers work the sticks like fingers, but only real fingers count towards
    // the two-finger rule: a desktop player may hold a button key and both sticks' keys.
    const Input& input = Game().Input();
    // A finger is remembered by id, because its place in the pointer list can change as others
    // come and go; the index is looked up anew each time.
    const auto indexOf = [&input](int fingerId) {
        for (int i = 0; i < input.PointerCount(); ++i)
            if (input.GetPointer(i).fingerId == fingerId) return i;
        return -1;
    };

    if (touchId >= 0) {
        int index = indexOf(touchId);
        // A held finger that vanished without ending (cancelled earlier): let the joystick go.
        if (index < 0 || index >= input.PointerCount()) {
            // The handle stays put for this frame; the next update finds the stick free and starts
            // it home.
            touchId = -1;
            return;
        }
        if (input.GetPointer(index).phase == TouchPhase::Ended) {
            touchId = -1;
            // Index -1 tells Joystick that no finger holds the stick, so the handle starts back in
            // the same frame.
            index = -1;
        }
        Joystick(handle, panel, okToMoveHandleSize, index, type);
        return;
    }

    // With three or more fingers down no free joystick takes a new one.
    if (input.PointerCount() > 0 && input.TouchCount() <= 2) {
        // The first pointer in list order inside the circle wins. Its phase need not be a fresh
        // press, so a finger that slides in from outside is taken too.
        for (const Touch& touch : input.Pointers()) {
            const float distance = glm::length(Vec3(touch.position, 0.0f) - panel->Position());
            if (distance < okToTouchSize && touch.phase != TouchPhase::Ended) {
                touchId = touch.fingerId;
                const int index = indexOf(touchId);
                if (index < 0) {
                    touchId = -1;
                    return;
                }
                Joystick(handle, panel, okToMoveHandleSize, index, type);
                return;
            }
        }
    }
    // `touchId` is negative here, so this call can only bring the handle home.
    Joystick(handle, panel, okToMoveHandleSize, touchId, type);
}

// Here `touchID` is an index into the pointer list, not a finger id; a negative one means that the
// stick is free.
void UIButtonsManager::Joystick(Object* handle, Object* panel, float okToMoveHandleSize,
                                int touchID, const char* type) {
    const Input& input = Game().Input();
    const int touchCount = input.PointerCount();
    const Vec3 panelPosition = panel->Position();

    if (touchID < 0 || touchCount == 0) {
        const Vec3 offset = handle->Position() - panelPosition;
        // Leaves the outputs as they are: the step that put the handle on the panel has already
        // set them to zero.
        if (glm::dot(offset, offset) < 1e-10f) return;  // at rest: nothing to do
        const float d = glm::length(Flat(handle->Position()) - Flat(panelPosition));
        // The glide below only ever covers part of the way, so the last stretch (under 5 for a
        // travel of 50) is a snap. At 60 frames a second each step covers 0.2 of the distance: 50,
        // 40, 32, 25.6, 20.48.
        if (d < okToMoveHandleSize / 10) {
            handle->SetPosition(panelPosition);
        } else {
            const Vec2 p = math::Lerp(Flat(handle->Position()), Flat(panelPosition),
                                      12.0f * Time().RealDeltaTime());
            handle->SetPosition(Vec3(p, 0.0f));
        }
        JoystickOutput(handle, panel, okToMoveHandleSize, type);
        return;
    }

    const Touch& touch = input.GetPointer(touchID);
    // A finger held still keeps the deflection; a new one does nothing until it moves.
    if (touch.phase != TouchPhase::Moved) return;
    const Vec2 t = touch.position;
    const Vec2 p = Flat(panelPosition);
    const float d = glm::length(t - p);
    if (d < okToMoveHandleSize) {
        handle->SetPosition(Vec3(t, 0.0f));
    } else if (t.x != p.x) {
        // Beyond the travel, the handle stops on the circle in the finger's direction. With the
        // panel at (100, 100), the finger at (160, 180) and a travel of 50, d is 100, cx is 130
        // and the line gives y = 140: an offset of (30, 40), which is 50 long.
        const float s = t.x > p.x ? 1.0f : -1.0f;
        const float cx = p.x + s * std::abs(t.x - p.x) * okToMoveHandleSize / d;
        handle->SetPosition(Vec3(ReturnPosiShareTheSameLine(p, t, cx), 0.0f));
    } else {
        // A finger straight above or below has no slope to divide by, so the handle goes directly
        // to the circle's top or bottom.
        const float s = t.y > p.y ? 1.0f : -1.0f;
        handle->SetPosition(Vec3(p.x, p.y + s * okToMoveHandleSize, 0.0f));
    }
    JoystickOutput(handle, panel, okToMoveHandleSize, type);
}

void UIButtonsManager::JoystickOutput(Object* handle, Object* panel, float okToMoveHandleSize,
                                      const char* type) {
    // The dead zone is half the travel and is tested on each axis alone. For a travel of 50, an
    // offset of (30, 20) gives the camera 0.6 and 0, and the direction stick 1 and 0.
    const float dead = okToMoveHandleSize * 0.5f;
    const float dx = handle->Position().x - panel->Position().x;
    const float dy = handle->Position().y - panel->Position().y;
    // As a string_view, the kind is compared by its characters rather than by pointer.
    const std::string_view kind = type;
    if (kind == kCameraJoystick) {
        cameraJoystickX = std::abs(dx) < dead ? 0.0f : dx / okToMoveHandleSize;
        cameraJoystickY = std::abs(dy) < dead ? 0.0f : dy / okToMoveHandleSize;
    } else if (kind == kDirectionJoystick) {
        horiSimu = std::abs(dx) < dead ? 0.0f : (dx > 0 ? 1.0f : -1.0f);
        vertiSimu = std::abs(dy) < dead ? 0.0f : (dy > 0 ? 1.0f : -1.0f);
    }
}

// The point at x = cx on the line through a and b. a.x and b.x must differ, which the caller
// checks first.
Vec2 UIButtonsManager::ReturnPosiShareTheSameLine(Vec2 a, Vec2 b, float cx) {
    const float k = (a.y - b.y) / (a.x - b.x);
    return Vec2(cx, k * cx + (a.y - a.x * k));
}

void UIButtonsManager::TurnAroundButtonOnPointerDown() {
    StartSequence(TimeForTurnAroundButtonRetrunTrue());
}

void UIButtonsManager::PauseMenuButtonOnPointerDown() {
    StartSequence(TimeForPauseMenuButtonRetrunTrue());
}

// The pulses count frames, not time, so they work the same while the game is paused.
Sequence UIButtonsManager::TimeForTurnAroundButtonRetrunTrue() {
    turnAroundButtonPressed = true;
    // The flag stays up across this wait and drops when the sequence resumes, however long the
    // finger stays down.
    co_await WaitForEndOfFrame();
    turnAroundButtonPressed = false;
}

Sequence UIButtonsManager::TimeForPauseMenuButtonRetrunTrue() {
    pauseMenuButtonPressed = true;
    co_await WaitForEndOfFrame();
    pauseMenuButtonPressed = false;
}

}  // namespace zorvi
