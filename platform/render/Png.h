#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {

// Writes RGBA bytes (rows top-down, width * height * 4 of them) as a PNG; false with a message
// when the size does not match or the file cannot be written.
bool SavePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
             std::string* error = nullptr);

// Reads a PNG into RGBA bytes (rows top-down); false, with what is wrong in `fault`, when it is
// not a PNG whose every chunk lies inside it, cannot be decoded, or is more than `maxSide`
// pixels on a side. The file's layout is checked before the decoder sees it.
bool DecodePng(const std::vector<std::uint8_t>& bytes, int maxSide, int* width, int* height,
               std::vector<std::uint8_t>* rgba, std::string* fault);

// The layout check alone: what is wrong with the file's chunks, or null.
const char* PngLayoutFault(const std::vector<std::uint8_t>& bytes);

// The next smaller level of a mipmap chain: half the size each way (at least 1), each pixel the
// rounded mean of the 2x2 block it stands for (an odd last row or column joins the block before
// it). `rgba` holds width * height * 4 bytes; the new size comes back in width and height.
std::vector<std::uint8_t> HalveImage(const std::vector<std::uint8_t>& rgba, int* width,
                                     int* height);

}  // namespace zorvi
