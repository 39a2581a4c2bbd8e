// The state dump: the whole run's state as JSON, for tests, replays and bots.
#pragma once

#include <string>

#include "platform/core/Type.h"

namespace zorvi {

class Engine;
class Object;

/// tick, time, realTime, timeScale, scene, objects, prefs, log, sounds (see docs/headless.md).
Json BuildStateDump(Engine& engine);

/// One object as the dump shows it, without its children.
Json DumpObject(const Object& object);

/// The dump as text: two-space indented, with a final newline; byte-identical for equal runs.
std::string StateDumpText(Engine& engine);

}  // namespace zorvi
