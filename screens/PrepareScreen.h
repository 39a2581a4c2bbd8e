// The countdown that opens the play scene: counts down in real time once the fade-in is over,
// then lets game time run.
#pragma once

#include "audio/AudioManager.h"
#include "platform/GameApi.h"

namespace zorvi {

class PrepareScreen : public Component {
    ZORVI_COMPONENT(PrepareScreen)
public:
    float count = 5;
    ObjectRef fadeIn;

protected:
    void Start() override;
    void Update() override;

private:
    void Show();
    void Play(const char* name);
    int countInt = 0;
    Ref<AudioManager> audioManager;
    Ref<Text> textMesh;
    ObjectRef player;
    bool okToStartCount = true;
};

}  // namespace zorvi
