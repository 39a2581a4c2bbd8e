// A headless game over a scratch copy of the game's data, for the scene and template targets.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/Game.h"

namespace zorvi::fuzz {

// The scratch assets folder: the game's own templates, clip sets and sounds, and an empty
// scenes folder for the input.
const std::string& FuzzAssets();

// A fresh headless game over FuzzAssets(), so that nothing carries over between inputs; its log
// is kept but not echoed.
std::unique_ptr<Game> MakeGame();

// A few ticks of play, enough for start steps, spawns and the first contacts.
void Play(Game& game, int ticks);

}  // namespace zorvi::fuzz
