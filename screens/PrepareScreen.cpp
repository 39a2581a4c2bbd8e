/*
 * Runs the opening countdown. Start shows the first number and puts the player's animator on real
 * time, and Update lowers the count in real time once the game clock has moved and the fade-in is
 * hidden. When the rounded count falls below zero, Update hands the animator back to game time,
 * sets the time scale to 1 and deactivates its own object.
 */
#include "screens/PrepareScreen.h"

#include <climits>
#include <cmath>

#include "game/Tags.h"
#include "platform/GameApi.h"
#include "screens/Fades.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(PrepareScreen)
void PrepareScreen::Describe(TypeBuilder<PrepareScreen>& t) {
    t.Public(ZF(count))
        .Public(ZF(fadeIn))
        .Private(ZF(countInt))
        .Private(ZF(audioManager))
        .Private(ZF(textMesh))
        .Private(ZF(player))
        .Private(ZF(okToStartCount));
}

namespace {
// A count from the data may be anything; the display and the comparison need an int.
int CeilToInt(float v) {
    // NaN and minus infinity become -1, which Update takes as a finished countdown, so such a
    // count lets the game start at once.
    if (!std::isfinite(v)) return v > 0 ? INT_MAX : -1;
    const double c = std::ceil(double(v));
    if (c >= double(INT_MAX)) return INT_MAX;
    if (c <= double(INT_MIN)) return INT_MIN;
    return int(c);
}

void SetRealTime(const ObjectRef& player, bool realTime) {
    if (Object* p = player.Get())
        if (Animator* a = p->GetComponent<Animator>())
            a->SetUpdateMode(realTime ? Animator::UpdateMode::RealTime
                                      : Animator::UpdateMode::GameTime);
}
}  // namespace

void PrepareScreen::Start() {
    countInt = CeilToInt(count);
    if (Object* t = GetObject().Find("CountText")) textMesh = t->GetComponent<Text>();
    Show();
    player = FindWithTag(tags::kPlayer);
    // She breathes while the game is frozen.
    SetRealTime(player, true);
    audioManager = FindObjectOfType<AudioManager>();
}

void PrepareScreen::Update() {
    // The game clock has started and the fade-in is gone.
    if (Time().GameTime() > 0 && !fades::Shown(fadeIn)) {
        count -= Time().RealDeltaTime();
        // Runs once, on the first counted frame: it sounds the starting number, since the branch
        // below sounds only the later, lower ones.
        if (okToStartCount) {
            okToStartCount = false;
            Play("countSound");
            fades::EnableAnimations(&GetObject(), true);
        }
    }
    // Rounding up keeps a number up for its whole second: 4.2 still counts as 5. Zero lasts until
    // the count reaches -1, so a count of 5 takes six seconds.
    const int c = CeilToInt(count);
    if (c < 0) {
        SetRealTime(player, false);
        Time().SetTimeScale(1);
        Play("startVoice");
        GetObject().SetActive(false);
    } else if (c < countInt) {
        countInt = c;
        Show();
        Play("countSound");
    }
}

void PrepareScreen::Show() {
    if (Text* t = textMesh.Get()) t->text = math::FormatDigits(countInt, 2);
}

void PrepareScreen::Play(const char* name) {
    if (AudioManager* a = audioManager.Get()) a->Play(name);
}

}  // namespace zorvi
