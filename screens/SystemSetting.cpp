#include "screens/SystemSetting.h"

#include "platform/GameApi.h"
#include "screens/settings/Settings.h"

namespace zorvi {

namespace {
// The engine's first one, which stays for the run.
struct FirstSystemSetting {
    Ref<SystemSetting> first;
};
}  // namespace

ZORVI_DEFINE_COMPONENT(SystemSetting)
void SystemSetting::Describe(TypeBuilder<SystemSetting>&) {}

void SystemSetting::Start() {
    Ref<SystemSetting>& live = Game().Local<FirstSystemSetting>().first;
    if (SystemSetting* first = live.Get(); first && first != this) {
        Destroy(&GetObject());
        return;
    }
    live = this;
    Game().DontDestroyOnLoad(&GetObject());
    SetToPreferenceVolume();
}

void SystemSetting::SetToPreferenceVolume() {
    using namespace settings;
    // The volume slider's range; a damaged value is replaced by the start volume.
    Prefs::Of(Game()).SetFloat(kVolume, ReadFloat(Game(), kVolume, kStartVolume, 0.0f, 1.0f));
    AudioListener::SetVolume(Game(), ReadFloat(Game(), kVolume, kStartVolume, 0.0f, 1.0f));
}

}  // namespace zorvi
