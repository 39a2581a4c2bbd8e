// The loading screen: types a text letter by letter, holds it, then fades out to the next scene.
#pragma once

#include <string>

#include "platform/GameApi.h"

namespace zorvi {

class WaitScreen : public Component {
    ZORVI_COMPONENT(WaitScreen)
public:
    std::string textToInput;
    std::string SceneToLoad;
    float timeTypeOneChar = 0.1f;

protected:
    void Start() override;
    void Update() override;

private:
    Sequence FadeOutTime(std::string name);
    Ref<Text> textMesh;
    float timeOkToType = 0;
    int n = 1;
    ObjectRef fadeIn;
    ObjectRef fadeOut;
    bool leaving = false;
};

}  // namespace zorvi
