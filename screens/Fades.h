// What the screen controllers share about the fade overlays and the scenes' animations.
#pragma once

#include "platform/GameApi.h"

namespace zorvi::fades {

/// Switches on the animation controllers (Animator and UiTween) of an object, and with
/// `descendants` those of its active descendants too.
void EnableAnimations(Object* object, bool descendants);
void SetShown(const ObjectRef& object, bool shown);
bool Shown(const ObjectRef& object);

}  // namespace zorvi::fades
