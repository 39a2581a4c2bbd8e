#include "screens/SystemSetting.h"

#include "platform/GameApi.h"
#include "screens/settings/Settings.h"

namespace zorvi {

RunInstance<SystemSetting> SystemSetting::instance;

ZORVI_DEFINE_COMPONENT(SystemSetting)
void SystemSetting::Describe(TypeBuilder<SystemSetting>&) {}

void SystemSetting::Start() {
    if (SystemSetting* first = instance.Get(); first && first != this) {
        Destroy(&GetObject());
        return;
    }
    instance = this;
    GetObject().GetEngine().DontDestroyOnLoad(&GetObject());
    SetToPreferenceVolume();
}

void SystemSetting::SetToPreferenceVolume() {
    using namespace settings;
    // The volume slider's range; a damaged value is replaced by the start volume.
    Prefs::SetFloat(kVolume, ReadFloat(kVolume, kStartVolume, 0.0f, 1.0f));
    AudioListener::SetVolume(ReadFloat(kVolume, kStartVolume, 0.0f, 1.0f));
}

}  // namespace zorvi
