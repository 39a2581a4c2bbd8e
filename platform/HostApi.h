// What hosts (app/, test fixtures, back ends) need to set an engine up and run it: the engine
// itself (ticks, drawing, scene loads outside the frame, services, contacts, the type registry,
// queued input), the services that take part in the frame, the state dump and the toy test
// types. Game code uses platform/GameApi.h.
#pragma once

#include "platform/GameApi.h"
#include "platform/audio/AudioService.h"
#include "platform/audio/NullDevice.h"
#include "platform/core/Engine.h"
#include "platform/core/StateDump.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/input/InputEvent.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/presentation/Presentation.h"
#include "platform/render/Font.h"
#include "platform/render/Renderer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/storage/Preferences.h"
#include "platform/testing/Readout.h"
#include "platform/testing/Spinner.h"
#include "platform/ui/KeyTouch.h"
#include "platform/ui/UiSystem.h"
