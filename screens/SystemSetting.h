// Applies the stored master volume once when the application starts, and makes sure the
// "Volume" key exists before any settings screen reads it.
#pragma once

#include "platform/GameApi.h"

namespace zorvi {

class SystemSetting : public Component {
    ZORVI_COMPONENT(SystemSetting)
public:
protected:
    void Start() override;

private:
    void SetToPreferenceVolume();
};

}  // namespace zorvi
