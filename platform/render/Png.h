#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {

// Writes RGBA bytes (rows top-down, width * height * 4 of them) as a PNG; false with a message
// when the size does not match or the file cannot be written.
bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
             std::string* error = nullptr);

}  // namespace zorvi
