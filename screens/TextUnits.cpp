/*
 * Walks UTF-8 text one sequence at a time, judging each by its first byte, so that lengths and
 * cuts can be given in UTF-16 units. Both functions share Measure and so agree on every count.
 */
#include "screens/TextUnits.h"

namespace zorvi::text {

namespace {
// Bytes of the UTF-8 sequence starting with b, and the UTF-16 units it makes.
void Measure(unsigned char b, size_t& bytes, int& units) {
    if (b >= 0xF0 && b < 0xF8) {
        bytes = 4, units = 2;
    } else if (b >= 0xE0 && b < 0xF0) {
        bytes = 3, units = 1;
    } else if (b >= 0xC0 && b < 0xE0) {
        bytes = 2, units = 1;
    } else {
        // Stray bytes advance by one, so the loops always end.
        bytes = 1, units = 1;
    }
}
}  // namespace

int Utf16Length(std::string_view s) {
    int total = 0;
    for (size_t i = 0; i < s.size();) {
        size_t bytes;
        int units;
        Measure(static_cast<unsigned char>(s[i]), bytes, units);
        i += bytes;
        total += units;
    }
    return total;
}

std::string Utf16Prefix(std::string_view s, int n) {
    size_t i = 0;
    int taken = 0;
    while (i < s.size()) {
        size_t bytes;
        int units;
        Measure(static_cast<unsigned char>(s[i]), bytes, units);
        // With one unit left, a character of two units is dropped whole.
        if (taken + units > n) break;
        i += bytes;
        taken += units;
    }
    // A truncated last sequence can carry i past the end.
    return std::string(s.substr(0, std::min(i, s.size())));
}

}  // namespace zorvi::text
