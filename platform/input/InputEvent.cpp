/*
 * Builds raw input events and converts them to and from one-line text, such as "touchMove 2 10.5
 * 20". FormatInputEvent and ParseInputEvent share one name table, so the spelling written is the
 * spelling read back. Parsing splits the line into words, looks up the first, checks the word
 * count for that type, and only then converts the arguments. Anything malformed yields no event
 * and, if the caller asked for it, a message. Numbers are handled independently of the user's
 * locale in both directions.
 */
#include "platform/input/InputEvent.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

namespace zorvi {

namespace {

// Counted in bytes, so a name with multi-byte characters reaches the limit with fewer than 32
// characters.
constexpr std::size_t kMaxKeyNameLength = 32;

struct EventName {
    InputEventType type;
    std::string_view name;
};

// Both directions of the text form read this table. A type without an entry would be written as
// "focusLost" by NameOf and could not be parsed.
constexpr EventName kEventNames[] = {
    {InputEventType::TouchDown, "touchDown"}, {InputEventType::TouchMove, "touchMove"},
    {InputEventType::TouchUp, "touchUp"},     {InputEventType::TouchCancel, "touchCancel"},
    {InputEventType::KeyDown, "keyDown"},     {InputEventType::KeyUp, "keyUp"},
    {InputEventType::FocusLost, "focusLost"},
};

std::string_view NameOf(InputEventType type) {
    for (const EventName& e : kEventNames)
        if (e.type == type) return e.name;
    return "focusLost";
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The words are views into `line`, so they are valid only while its characters live. Runs of
// whitespace count as one separator, and blank input gives an empty list.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        // With trailing whitespace the last pass finds no word, so `start` equals `i` and nothing
        // is added.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole text must be a number that fits an int: "12x", "+3" and out-of-range values fail,
// while "-1" passes. `out` may already be overwritten on failure, as "12x" leaves 12 in it.
bool ParseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Floating-point from_chars is missing from the web build's standard library, so read through a
// stream pinned to the classic locale (a user's locale must not turn "1.5" into 1).
bool ParseFloat(std::string_view text, float& out) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    // The peek refuses leftovers such as "1.5x", which the stream alone would accept as 1.5.
    if (in.fail() || in.peek() != std::char_traits<char>::eof() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

std::string FormatFloat(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);  // enough for any float to read back unchanged
    out << value;
    return out.str();
}

// Lets each failure be a single return statement; `error` may be null when the caller wants no
// message.
std::optional<InputEvent> Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return std::nullopt;
}

}  // namespace

InputEvent InputEvent::TouchDown(int fingerId, float x, float y) {
    return {InputEventType::TouchDown, fingerId, {x, y}, {}, false};
}

InputEvent InputEvent::TouchMove(int fingerId, float x, float y) {
    return {InputEventType::TouchMove, fingerId, {x, y}, {}, false};
}

// An up carries no place of its own; the zero position is filler that FormatInputEvent leaves out.
InputEvent InputEvent::TouchUp(int fingerId) {
    return {InputEventType::TouchUp, fingerId, {0.0f, 0.0f}, {}, false};
}

InputEvent InputEvent::TouchCancel(int fingerId) {
    return {InputEventType::TouchCancel, fingerId, {0.0f, 0.0f}, {}, false};
}

InputEvent InputEvent::KeyDown(std::string name) {
    return {InputEventType::KeyDown, 0, {0.0f, 0.0f}, std::move(name), false};
}

InputEvent InputEvent::KeyUp(std::string name) {
    return {InputEventType::KeyUp, 0, {0.0f, 0.0f}, std::move(name), false};
}

InputEvent InputEvent::FocusLost() {
    return {InputEventType::FocusLost, 0, {0.0f, 0.0f}, {}, false};
}

bool IsValidKeyName(std::string_view name) {
    if (name.empty() || name.size() > kMaxKeyNameLength) return false;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below; the
        // cast lets UTF-8 names through.
        unsigned char u = static_cast<unsigned char>(c);
        // Refuses control characters and the space. A name containing a space would split into two
        // words and break the one-line form.
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

// Does not validate: an event with a non-finite position or an invalid key name still gives text,
// but ParseInputEvent refuses it.
std::string FormatInputEvent(const InputEvent& event) {
    std::string text(NameOf(event.type));
    switch (event.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
            text += ' ' + std::to_string(event.fingerId) + ' ' + FormatFloat(event.position.x) +
                    ' ' + FormatFloat(event.position.y);
            break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel:
            text += ' ' + std::to_string(event.fingerId);
            break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            text += ' ' + event.key;
            break;
        case InputEventType::FocusLost:
            break;
    }
    return text;
}

// Names are matched with exact case, and `error` is left untouched on success.
std::optional<InputEvent> ParseInputEvent(std::string_view line, std::string* error) {
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) return Fail(error, "empty input event");
    const EventName* kind = nullptr;
    for (const EventName& e : kEventNames)
        if (e.name == words[0]) kind = &e;
    if (!kind) return Fail(error, "unknown input event \"" + std::string(words[0]) + "\"");

    InputEvent event;
    event.type = kind->type;
    std::string usage(kind->name);
    // Counts the event name itself, so a touch down expects 4 words: name, finger id, x and y.
    std::size_t expected = 1;
    switch (kind->type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
            usage += " <finger id> <x> <y>";
            expected = 4;
            break;
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel:
            usage += " <finger id>";
            expected = 2;
            break;
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            usage += " <key name>";
            expected = 2;
            break;
        case InputEventType::FocusLost:
            break;
    }
    // Must come before the conversions below, which index `words` up to `expected` - 1. Extra
    // words are refused too, so "focusLost now" fails.
    if (words.size() != expected) return Fail(error, "expected \"" + usage + "\"");
    if (expected >= 2 && kind->type != InputEventType::KeyDown &&
        kind->type != InputEventType::KeyUp && !ParseInt(words[1], event.fingerId))
        return Fail(error, "finger id \"" + std::string(words[1]) + "\" is not an integer");
    if (expected == 4 &&
        (!ParseFloat(words[2], event.position.x) || !ParseFloat(words[3], event.position.y)))
        return Fail(error, "expected \"" + usage + "\" with finite numbers for x and y");
    if (kind->type == InputEventType::KeyDown || kind->type == InputEventType::KeyUp) {
        if (!IsValidKeyName(words[1]))
            return Fail(error, "key name \"" + std::string(words[1]) + "\" is too long");
        event.key = std::string(words[1]);
    }
    return event;
}

}  // namespace zorvi
