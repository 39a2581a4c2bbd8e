// The test tones as Ogg bytes, and ways to damage them that a page check cannot see.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace zorvi::test {

using Bytes = std::vector<std::uint8_t>;

// The clip read, or null with `error` set to the fault's message.
inline std::shared_ptr<const AudioClip> ClipOr(AudioClipResult read, std::string* error) {
    if (read) return std::move(read).Value();
    *error = read.Error().message;
    return nullptr;
}

inline Bytes ReadFixture(const char* name) {
    std::ifstream in(std::string(ZORVI_AUDIO_TEST_DATA) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where each Ogg page starts.
inline std::vector<std::size_t> PageStarts(const Bytes& ogg) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        starts.push_back(at);
        std::size_t segments = ogg[at + 26], body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
        at += 27 + segments + body;
    }
    return starts;
}

// Writes the checksum of the `size` bytes of the page at `page` again, after a change.
inline void Reseal(Bytes& ogg, std::size_t page, std::size_t size) {
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = 0;
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= std::uint32_t{ogg[page + i]} << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[page + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// The last page claims `frames` frames in all, so the data ends before the length its headers
// give, as in a file whose middle was lost and whose pages were sealed again.
inline Bytes WithLastGranule(Bytes ogg, std::uint64_t frames) {
    const auto pages = PageStarts(ogg);
    const std::size_t last = pages.back();
    for (int i = 0; i < 8; ++i) ogg[last + 6 + i] = static_cast<std::uint8_t>(frames >> (8 * i));
    Reseal(ogg, last, ogg.size() - last);
    return ogg;
}

// The setup header (codebooks) is not one, with every page sealed: only a decoder sees it.
inline Bytes WithBrokenSetup(Bytes ogg) {
    const auto pages = PageStarts(ogg);
    static const std::uint8_t kSetup[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    for (std::size_t at = pages[1]; at + sizeof kSetup < pages[2]; ++at) {
        if (std::memcmp(ogg.data() + at, kSetup, sizeof kSetup) == 0) {
            ogg[at + 1] = 'x';
            Reseal(ogg, pages[1], pages[2] - pages[1]);
            break;
        }
    }
    return ogg;
}

}  // namespace zorvi::test
