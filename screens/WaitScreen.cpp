/*
 * Types the text with a trailing "/", holds the finished line for 1.5 seconds, then fades out and
 * loads SceneToLoad. Update does one step each time the game clock passes timeOkToType, and n
 * tells typing, holding and leaving apart.
 */
#include "screens/WaitScreen.h"

#include "screens/Fades.h"
#include "screens/TextUnits.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(WaitScreen)
void WaitScreen::Describe(TypeBuilder<WaitScreen>& t) {
    t.Private(ZF(textMesh))
        .Public(ZF(textToInput))
        .Public(ZF(SceneToLoad))
        .Public(ZF(timeTypeOneChar))
        .Private(ZF(timeOkToType))
        .Private(ZF(n))
        .Private(ZF(fadeIn))
        .Private(ZF(fadeOut))
        .Private(ZF(leaving));
}

void WaitScreen::Start() {
    Game().Log().Info("Wait Screen...");
    if (Object* t = GetObject().Find("Text")) textMesh = t->GetComponent<Text>();
    fadeIn = GetObject().Find("SceneFadeInOut/FadeIn");
    fadeOut = GetObject().Find("SceneFadeInOut/FadeOut");
    timeOkToType = Time().GameTime() + 0.2f;
}

void WaitScreen::Update() {
    const float now = Time().GameTime();
    if (!(now > timeOkToType)) return;
    const int length = text::Utf16Length(textToInput);
    Text* shown = textMesh.Get();
    // For "Hi", n = 1 shows "H/", n = 2 shows "Hi/", and n = 3 leaves. An empty text has length 0,
    // below the starting n, so it leaves at the first step.
    if (n < length) {
        timeOkToType = now + timeTypeOneChar;
        if (shown) shown->text = text::Utf16Prefix(textToInput, n) + "/";
        ++n;
    } else if (n == length) {
        timeOkToType = now + 1.5f;
        if (shown) shown->text = textToInput + "/";
        ++n;
    } else if (!leaving) {
        // Update keeps coming here during the fade; the flag lets only one fade start.
        leaving = true;
        StartSequence(FadeOutTime(SceneToLoad));
    }
}

Sequence WaitScreen::FadeOutTime(std::string name) {
    fades::SetShown(fadeOut, true);
    co_await WaitForSeconds(0.5);
    Game().LoadScene(name);
}

}  // namespace zorvi
