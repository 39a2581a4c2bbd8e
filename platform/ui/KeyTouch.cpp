#include "platform/ui/KeyTouch.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(KeyTouch)
void KeyTouch::Describe(TypeBuilder<KeyTouch>& t) {
    t.Public(ZF(keys))
        .Public(ZF(reach))
        .Private(ZF(down))
        .Private(ZF(moved))
        .Private(ZF(lastPoint))
        .Private(ZF(blocked));
}

int KeyTouch::Finger() const {
    // Key fingers are apart from real ones in the input anyway; a large id keeps them apart in
    // logs and in the user interface's presses too.
    return 2'000'000 + int(Serial() % 1'000'000);
}

void KeyTouch::Send(const InputEvent& event) {
    GetObject().GetEngine().Input().Queue(event.AsKeyFinger());
}

void KeyTouch::OnEnable() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Track(*this);
}

void KeyTouch::OnDisable() {
    if (UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>()) ui->Untrack(*this);
    if (down) Send(InputEvent::TouchUp(Finger()));
    down = false;
}

void KeyTouch::Step(UiSystem& ui) {
    Engine& engine = GetObject().GetEngine();
    const Input& input = engine.Input();

    bool wanted = false;
    Vec2 direction(0, 0);
    if (keys.size() == 1) {
        wanted = input.GetKey(keys[0]);
    } else if (keys.size() == 4) {
        const Vec2 directions[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        for (int i = 0; i < 4; ++i)
            if (input.GetKey(keys[size_t(i)])) direction += directions[i];
        wanted = direction != Vec2(0, 0);
    }
    if (!wanted) blocked = false;
    if (!wanted && !down) return;  // the usual case: asks nothing of the layout

    if (down && (!wanted || !ui.Reaches(engine, GetObject()))) {
        Send(InputEvent::TouchUp(Finger()));
        down = false;
        blocked = wanted;
        return;
    }
    if (blocked) return;
    const Vec2 centre = engine.ScreenPointOf(GetObject());
    // The touch goes down on the centre and only then moves, as a thumb would.
    if (!down) {
        if (!ui.Reaches(engine, GetObject())) {
            blocked = true;
            return;
        }
        Send(InputEvent::TouchDown(Finger(), centre.x, centre.y));
        down = true;
        moved = false;
        lastPoint = centre;
    } else if (keys.size() == 4) {
        const Vec2 target = centre + glm::normalize(direction) * reach;
        if (target == lastPoint && moved) return;
        Send(InputEvent::TouchMove(Finger(), target.x, target.y));
        moved = true;
        lastPoint = target;
    }
}

void RegisterKeyTouchTypes(TypeRegistry& types) {
    types.Register<KeyTouch>();
}

}  // namespace zorvi
