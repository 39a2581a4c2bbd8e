// The browser's pointers and keys in the engine's terms: small stable finger ids, engine key
// names and pixel positions. Pure logic, so it is tested natively too.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace zorvi {

/// Gives each browser touch identifier (any long, reused after the touch ends) a finger id of its
/// own; 0 stays the mouse's. Ids go round 1..kIdRange rather than reusing the lowest free one: the
/// input model changes a finger at most once a tick, so a reused id would wait behind the ends
/// of the touches that had it before.
class FingerIds {
public:
    static constexpr int kMaxFingers = 16;
    static constexpr int kIdRange = 1024;

    /// The id for a touch that starts; nothing when every slot is taken or it is already down.
    std::optional<int> Begin(long identifier);
    /// The id of a touch that is down; nothing for an unknown identifier.
    std::optional<int> Find(long identifier) const;
    /// Forgets the touch and returns its id; nothing for an unknown identifier.
    std::optional<int> End(long identifier);
    /// Forgets every touch, e.g. when the page is hidden.
    void Clear();
    /// The identifiers of the touches that are down.
    std::vector<long> Active() const;

private:
    struct Slot {
        long identifier;
        int id;
    };
    std::array<std::optional<Slot>, kMaxFingers> slots_{};
    int last_ = 0;
};

/// The engine's key name for a KeyboardEvent's `key` ("a", "space", "left", "escape",
/// "return", "f11", ...); empty for keys the game has no name for.
std::string EngineKeyName(std::string_view browserKey);

/// Whether the page should keep a key from the browser (arrows and space would scroll the page);
/// browser shortcuts such as F5 or F12 are left alone.
bool KeepsKeyFromBrowser(std::string_view engineKey);

/// Maps CSS pixels on the canvas (origin top-left) to the drawing buffer's pixels with the
/// engine's origin at the bottom-left.
struct CanvasMapping {
    double cssLeft = 0, cssTop = 0, cssWidth = 1, cssHeight = 1;
    int bufferWidth = 1, bufferHeight = 1;

    glm::vec2 ToEngine(double clientX, double clientY) const;
};

/// The drawing buffer for a canvas of `css` pixels at device pixel ratio `dpr`: css * dpr rounded,
/// at least 1, with a non-finite or out-of-range ratio read as 1 and the ratio capped at 4.
int BufferPixels(double css, double dpr);

}  // namespace zorvi
