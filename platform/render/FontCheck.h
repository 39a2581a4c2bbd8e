#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zorvi {

// stb_truetype reads tables, glyphs, character maps and kerning where the file says they are,
// without bounds checks, and trusts outlines to stay in range: a damaged font must be refused
// before it gets there. Each check follows the reads stb_truetype makes.
// True when stb_truetype can read the font that starts at byte `font` of `data` safely; otherwise
// false with what is wrong in `why`.
bool CheckTrueType(const std::vector<unsigned char>& data, std::size_t font, std::string* why);

}  // namespace zorvi
