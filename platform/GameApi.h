// Everything game code (input/, player/, camera/, enemies/, combat/, audio/, screens/, demo/,
// presentation/, game/) needs from the engine, in one place: the game reaches the engine only
// through this header, and sees it as a GameContext (Component::Game(), Object::Game()). Nothing
// here brings in the engine itself (Engine.h: ticks, drawing, services, contacts, the type
// registry, queued input), which the game libraries are built unable to include. Hosts (app/, test
// fixtures, back ends) use platform/HostApi.h.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Collision.h"
#include "platform/core/Event.h"
#include "platform/core/Fields.h"
#include "platform/core/GameContext.h"
#include "platform/core/Sequence.h"
#include "platform/graphics/Camera.h"
#include "platform/graphics/RenderScale.h"
#include "platform/graphics/Visuals.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/math/Math.h"
#include "platform/math/Random.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/presentation/Presenter.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
