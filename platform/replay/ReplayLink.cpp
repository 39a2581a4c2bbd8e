/*
 * Carries a replay file's bytes in a link as base64url text and gets them back out. Three bytes
 * become four characters, without padding, and the decoder accepts just the one spelling the
 * encoder gives. Reading a link cuts the text out after the marker, checks its length and only
 * then decodes it. What the decoded bytes hold is not looked at here.
 */
#include "platform/replay/ReplayLink.h"

#include <array>

namespace zorvi {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Maps a byte to its 6-bit value, or -1 outside the alphabet. Stopping at 64 leaves out the
// string's closing NUL, so byte 0 stays refused.
constexpr std::array<int, 256> Values() {
    std::array<int, 256> v{};
    for (int& x : v) x = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = i;
    return v;
}
constexpr std::array<int, 256> kValues = Values();
}  // namespace

std::string Base64UrlEncode(std::string_view bytes) {
    std::string out;
    // Rounded up: 4 bytes give (16 + 2) / 3 = 6 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(n >> s) & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One leftover byte becomes two characters, two become three. Bits the input does not fill
        // stay zero, which the decoder insists on.
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (rest == 2) out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    // A single character left over holds no whole byte: no encoder writes it.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    // `acc` is never cleared: old bits shift off its top, and only its lowest `bits` bits are
    // still to be used. "QQ" is 010000 010000, the byte 0x41 and four zero bits; "QR" would leave
    // 0001 and is refused.
    for (char c : text) {
        const int v = kValues[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // The unused low bits of the last character are zero in the one spelling of each text.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

std::string ReplayLinkFragment(std::string_view replayBytes) {
    return std::string(kLinkMarker) + Base64UrlEncode(replayBytes);
}

bool IsReplayLink(std::string_view text) {
    return text.find(kLinkMarker) != std::string_view::npos;
}

std::optional<std::string> ReplayFromLink(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::size_t at = text.find(kLinkMarker);
    if (at == std::string_view::npos) return fail("the link carries no replay (no #replay=)");
    std::string_view data = text.substr(at + kLinkMarker.size());
    if (const std::size_t amp = data.find('&'); amp != std::string_view::npos)
        data = data.substr(0, amp);
    // Whatever a chat or a terminal added at its end.
    while (!data.empty() && (data.back() == '\n' || data.back() == '\r' || data.back() == ' '))
        data.remove_suffix(1);
    if (data.size() > kMaxLinkReplayChars)
        return fail("the link's replay is " + std::to_string(data.size()) +
                    " characters, more than the " + std::to_string(kMaxLinkReplayChars) +
                    " a link may hold");
    // Empty text would decode without error to no bytes, so it is refused here.
    if (data.empty()) return fail("the link's replay is empty");
    auto bytes = Base64UrlDecode(data);
    if (!bytes) return fail("the link's replay is damaged (not base64url text)");
    return bytes;
}

}  // namespace zorvi
