// Texts count 16-bit code units, as the game's texts are measured; these read UTF-8 that way.
#pragma once

#include <string>
#include <string_view>

namespace zorvi::text {

/// The number of UTF-16 code units of a UTF-8 text (a broken byte counts as one).
int Utf16Length(std::string_view s);
/// The first n UTF-16 units of a UTF-8 text, never cutting a character in two.
std::string Utf16Prefix(std::string_view s, int n);

}  // namespace zorvi::text
