// The data the game cannot run without, checked before any window or sound opens.
#pragma once

#include <string>

#include "app/Options.h"

namespace zorvi {

/// Whether the first scene, every template and every clip set are there and read; otherwise
/// false and one message naming the file and the place. Sounds and themes are optional: a bad
/// one leaves its part silent, said when it is played.
bool CheckRequiredData(const Options& options, std::string* error);

}  // namespace zorvi
