/*
 * Turns browser touches, keys and canvas positions into engine values. FingerIds alone keeps
 * state: Begin fills a slot, Find looks it up and End empties it. For keys, KeepsKeyFromBrowser
 * expects the name that EngineKeyName returns, not the browser's own.
 */
#include "platform/backends/web/WebInputMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zorvi {

std::optional<int> FingerIds::Begin(long identifier) {
    if (Find(identifier)) return std::nullopt;
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s; });
    if (free == slots_.end()) return std::nullopt;
    const auto taken = [this](int id) {
        return std::any_of(slots_.begin(), slots_.end(),
                           [id](const auto& s) { return s && s->id == id; });
    };
    // Steps on from the last id given: 0 leads to 1, and 1024 wraps to 1. The loop ends because a
    // slot is free, so at most 15 of the 1024 ids are taken.
    int id = last_;
    do id = id % kIdRange + 1;
    while (taken(id));
    last_ = id;
    *free = Slot{identifier, id};
    return id;
}

std::optional<int> FingerIds::Find(long identifier) const {
    for (const auto& s : slots_)
        if (s && s->identifier == identifier) return s->id;
    return std::nullopt;
}

std::optional<int> FingerIds::End(long identifier) {
    for (auto& s : slots_) {
        if (s && s->identifier == identifier) {
            const int id = s->id;
            s.reset();
            return id;
        }
    }
    return std::nullopt;
}

std::vector<long> FingerIds::Active() const {
    std::vector<long> ids;
    for (const auto& s : slots_)
        if (s) ids.push_back(s->identifier);
    return ids;
}

void FingerIds::Clear() {
    // `last_` is kept, so new touches continue the round instead of repeating recent ids.
    slots_.fill(std::nullopt);
}

std::string EngineKeyName(std::string_view key) {
    if (key == " " || key == "Spacebar") return "space";
    if (key.size() == 1) {
        // A negative char would be undefined for isgraph and tolower, hence the unsigned cast.
        const unsigned char c = static_cast<unsigned char>(key[0]);
        // "A" and "a" both give "a", so a key keeps its name when Shift changes.
        if (std::isgraph(c)) return std::string(1, char(std::tolower(c)));
        return {};
    }
    struct Named {
        std::string_view browser, engine;
    };
    static constexpr Named kNamed[] = {
        {"ArrowLeft", "left"}, {"ArrowRight", "right"},  {"ArrowUp", "up"},
        {"ArrowDown", "down"}, {"Escape", "escape"},     {"Esc", "escape"},
        {"Enter", "return"},   {"Tab", "tab"},           {"Backspace", "backspace"},
        {"Delete", "delete"},  {"Shift", "shift"},       {"Control", "ctrl"},
        {"Alt", "alt"},        {"Home", "home"},         {"End", "end"},
        {"PageUp", "pageup"},  {"PageDown", "pagedown"},
    };
    for (const Named& n : kNamed)
        if (key == n.browser) return std::string(n.engine);
    // F1..F24
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return {};
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 24) return "f" + std::string(key.substr(1));
    }
    return {};
}

bool KeepsKeyFromBrowser(std::string_view key) {
    return key == "space" || key == "left" || key == "right" || key == "up" || key == "down" ||
           key == "tab" || key == "backspace";
}

// With 400x300 CSS pixels over an 800x600 buffer, a point 10 right and 100 down becomes x 20 and y
// 600 - 200 = 400. An empty canvas uses scale 1 to avoid dividing by zero.
glm::vec2 CanvasMapping::ToEngine(double clientX, double clientY) const {
    const double sx = cssWidth > 0 ? bufferWidth / cssWidth : 1.0;
    const double sy = cssHeight > 0 ? bufferHeight / cssHeight : 1.0;
    const double x = (clientX - cssLeft) * sx;
    const double y = bufferHeight - (clientY - cssTop) * sy;
    return {float(x), float(y)};
}

int BufferPixels(double css, double dpr) {
    if (!std::isfinite(dpr) || dpr <= 0) dpr = 1;
    if (dpr > 4) dpr = 4;
    if (!std::isfinite(css) || css < 1) return 1;
    const double px = std::round(css * dpr);
    // The limit is applied before the cast, so a huge size cannot overflow the int.
    return px > 16384 ? 16384 : int(px);
}

}  // namespace zorvi
