/*
 * Turns UTF-8 bytes into code points in one forward pass. The lead byte decides how many
 * continuation bytes must follow and the smallest value that length may encode. Each continuation
 * byte then adds six bits, and the result is checked before it is stored.
 */
#include "platform/render/Utf8.h"

namespace zorvi {

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    constexpr char32_t kReplacement = 0xFFFD;
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the vector never has to grow past this.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC, which passes the three-byte
            // minimum of 0x800.
            cp = (cp << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // Overlong forms, surrogates and out-of-range values are rejected like truncations.
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i = j;  // resume at the first byte that did not belong
            continue;
        }
        out.push_back(cp);
        i = j;
    }
    return out;
}

}  // namespace zorvi
