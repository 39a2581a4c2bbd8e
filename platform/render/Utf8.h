#pragma once

#include <string_view>
#include <vector>

namespace zorvi {

// Decodes UTF-8; malformed bytes become U+FFFD so that broken strings still draw something.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace zorvi
