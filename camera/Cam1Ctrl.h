// The third-person camera pivot: the camera joystick turns it, the pitch held within +-90.
#pragma once

#include "input/UIButtonsManager.h"
#include "platform/GameApi.h"

namespace zorvi {

/// On the pivot "Cam1Pivot": yaw in real time, pitch in game time, from the camera joystick.
class Cam1Ctrl : public Component {
    ZORVI_COMPONENT(Cam1Ctrl)
public:
    bool touchGround = false;  // written by Cam1Collision
    float mouseSensitivity = 0;

protected:
    void Start() override;
    void Update() override;

private:
    void CamRota();

    float rotaClamp = 0;
    Ref<UIButtonsManager> uIButtonsManager;
};

/// On the camera: tells the pivot whether the camera touches the ground.
class Cam1Collision : public Component {
    ZORVI_COMPONENT(Cam1Collision)
public:
    ObjectRef pivot;

protected:
    void OnCollisionBegin(const Collision& collision) override;
    void OnCollisionEnd(const Collision& collision) override;
};

}  // namespace zorvi
