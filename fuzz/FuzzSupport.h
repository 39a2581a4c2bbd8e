// What the fuzz targets share: a scratch folder of their own and a game set up as it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvi::fuzz {

// A folder private to this process, made on first use and kept until it exits.
const std::string& Scratch();

// Replaces a file with these bytes.
void WriteBytes(const std::string& path, std::string_view bytes);

// The game's assets folder in the source tree.
std::string GameAssets();

// Turns the bytes into text, as a file read whole would give it.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zorvi::fuzz
