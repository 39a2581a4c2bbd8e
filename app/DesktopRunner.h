// Runs the game in a desktop window: the fixed 1/60 s tick against the real clock, drawing the
// last tick of each display frame, with the window's events as input.
#pragma once

#include "app/Options.h"

namespace zorvi {

class Game;

/// Opens the window and plays until the window closes or the game quits; the exit code.
int RunDesktop(Game& game, const Options& options);

}  // namespace zorvi
