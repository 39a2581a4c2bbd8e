#include "platform/ui/KeyTouch.h"

#include "platform/core/Fields.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(KeyTouch)
void KeyTouch::Describe(TypeBuilder<KeyTouch>& t) {
    t.Public(ZF(keys)).Public(ZF(reach)).Private(ZF(down)).Private(ZF(moved)).Private(
        ZF(lastPoint));
}

int KeyTouch::Finger() const {
    // Key fingers are apart from real ones in the input anyway; a large id keeps them apart in
    // logs and in the user interface's presses too.
    return 2'000'000 + int(Serial() % 1'000'000);
}

void KeyTouch::Send(const InputEvent& event) {
    GetObject().GetEngine().input().Queue(event.AsKeyFinger());
}

void KeyTouch::Update() {
    Engine& engine = GetObject().GetEngine();
    Input& input = engine.input();
    const Vec2 centre = engine.ScreenPointOf(GetObject());

    Vec2 target = centre;
    bool wanted = false;
    if (keys.size() == 1) {
        wanted = input.GetKey(keys[0]);
    } else if (keys.size() == 4) {
        const Vec2 directions[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        Vec2 sum(0, 0);
        for (int i = 0; i < 4; ++i)
            if (input.GetKey(keys[size_t(i)])) sum += directions[i];
        wanted = sum != Vec2(0, 0);
        if (wanted) target = centre + glm::normalize(sum) * reach;
    }

    // The touch goes down on the centre and only then moves, as a thumb would.
    if (wanted && !down) {
        Send(InputEvent::TouchDown(Finger(), centre.x, centre.y));
        down = true;
        moved = false;
        lastPoint = centre;
    } else if (wanted && (target != lastPoint || !moved) && keys.size() == 4) {
        Send(InputEvent::TouchMove(Finger(), target.x, target.y));
        moved = true;
        lastPoint = target;
    } else if (!wanted && down) {
        Send(InputEvent::TouchUp(Finger()));
        down = false;
    }
}

void KeyTouch::OnDisable() {
    if (!down) return;
    Send(InputEvent::TouchUp(Finger()));
    down = false;
}

void RegisterKeyTouchTypes(TypeRegistry& types) {
    types.Register<KeyTouch>();
}

}  // namespace zorvi
