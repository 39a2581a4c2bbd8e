// What hosts (app/, test fixtures, back ends) need to set an engine up and run it: the services
// that take part in the frame, the type lists, the state dump. Game code uses platform/GameApi.h.
#pragma once

#include "platform/GameApi.h"
#include "platform/audio/NullDevice.h"
#include "platform/core/StateDump.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/input/InputEvent.h"
#include "platform/render/Font.h"
#include "platform/render/Renderer.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/testing/Readout.h"
#include "platform/testing/Spinner.h"
#include "platform/ui/KeyTouch.h"
#include "platform/ui/UiSystem.h"
