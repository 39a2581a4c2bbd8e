// The play scene's touch controls: two virtual joysticks and seven buttons, read by polling.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

/// Turns raw touches into joystick outputs and button flags; the character, the camera rig and
/// the pause menu read its public fields each frame.
class UIButtonsManager : public Component {
    ZORVI_COMPONENT(UIButtonsManager)
public:
    ObjectRef cameraJoystickHandle;
    ObjectRef cameraJoystickPanel;
    ObjectRef directionJoystickHandle;
    ObjectRef directionJoystickPanel;

    float cameraJoystickX = 0;
    float cameraJoystickY = 0;
    float vertiSimu = 0;
    float horiSimu = 0;

    bool shootButtonPressed = false;
    bool turnAroundButtonPressed = false;
    bool pauseMenuButtonPressed = false;
    bool smallKickButtonPressed = false;
    bool jumpKickButtonPressed = false;
    bool bigJumpKickButtonPressed = false;
    bool jumpButtonPressed = false;

    // Bound to the buttons' pointer events in the scene data.
    void ShootButtonOnPointerDown() { shootButtonPressed = true; }
    void ShootButtonOnPointerUp() { shootButtonPressed = false; }
    void JumpButtonOnPointerDown() { jumpButtonPressed = true; }
    void JumpButtonOnPointerUp() { jumpButtonPressed = false; }
    void SmallKickButtonOnPointerDown() { smallKickButtonPressed = true; }
    void SmallKickButtonOnPointerUp() { smallKickButtonPressed = false; }
    void JumpKickButtonOnPointerDown() { jumpKickButtonPressed = true; }
    void JumpKickButtonOnPointerUp() { jumpKickButtonPressed = false; }
    void BigJumpKickButtonOnPointerDown() { bigJumpKickButtonPressed = true; }
    void BigJumpKickButtonOnPointerUp() { bigJumpKickButtonPressed = false; }
    void TurnAroundButtonOnPointerDown();
    void PauseMenuButtonOnPointerDown();

protected:
    void Update() override;

private:
    void CameraJoystickTouchCtrl(Object* handle, Object* panel, float okToTouchSize,
                                 float okToMoveHandleSize);
    void DirectionJoystickTouchCtrl(Object* handle, Object* panel, float okToTouchSize,
                                    float okToMoveHandleSize);
    // What the two twins share: tracking one joystick's finger in `touchId`.
    void JoystickTouchCtrl(int& touchId, Object* handle, Object* panel, float okToTouchSize,
                           float okToMoveHandleSize, const char* type);
    void Joystick(Object* handle, Object* panel, float okToMoveHandleSize, int touchID,
                  const char* type);
    void JoystickOutput(Object* handle, Object* panel, float okToMoveHandleSize, const char* type);
    static Vec2 ReturnPosiShareTheSameLine(Vec2 a, Vec2 b, float cx);

    Sequence TimeForTurnAroundButtonRetrunTrue();
    Sequence TimeForPauseMenuButtonRetrunTrue();

    int cameraJoystickTouchID = -1;
    int directionJoystickTouchID = -1;
};

}  // namespace zorvi
