/*
 * Turns script text into commands in tick order, and gives a fault in place of the whole script
 * when a line is wrong. ParseScript takes a tick and a verb from each line that is not blank, and
 * hands verbs it does not handle itself to ParseInputEvent; the small readers take words off one
 * stream in turn, so their order is the order of the line. The first fault ends the parse. Sorting
 * waits for the last line, and presses are matched with releases only after it. LoadScript does
 * the same for a file, adding its name to faults and testing the output paths.
 */
#include "platform/backends/headless/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/backends/headless/RunFiles.h"
#include "platform/input/KeyNames.h"

namespace zorvi {

namespace {
// Cuts both ends only, so spaces inside a path stay. Dropping '\r' lets a script with Windows line
// ends read the same. A blank string gives an empty one.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Digits only (a sign at most): from_chars refuses what does not fit instead of saturating.
bool ReadWhole(std::istringstream& in, int64_t& out, bool* tooLarge = nullptr) {
    std::string word;
    if (!(in >> word)) return false;
    // A lone "-" is refused here, since its size equals the one character of sign; "+5" and "12x"
    // fail the digit test.
    const size_t digits = word[0] == '-' ? 1 : 0;
    if (word.size() == digits || word.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, out);
    // Tells a number that does not fit from a word that is no number, so that the caller can word
    // its fault. `out` keeps its old value in both cases.
    if (ec == std::errc::result_out_of_range && tooLarge) *tooLarge = true;
    return ec == std::errc() && ptr == end;
}

bool ReadFloat(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    // strtof stops at the first character it cannot use, so "10x" is caught through `end`. It also
    // takes "nan" and "inf" and turns "1e99" into infinity, which the finite test refuses.
    if (*end != '\0' || word.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Gives an empty string when no words are left, which the callers use to refuse extra words after
// a complete command.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    return Trim(rest);
}

// Changes ASCII letters only, whatever the locale, and leaves other bytes alone.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

bool IsTouch(const InputEvent& e) {
    return e.type == InputEventType::TouchDown || e.type == InputEventType::TouchMove ||
           e.type == InputEventType::TouchUp || e.type == InputEventType::TouchCancel;
}

bool IsKey(const InputEvent& e) {
    return e.type == InputEventType::KeyDown || e.type == InputEventType::KeyUp;
}

// Completes a sentence that begins with "expected". The older verbs down, move, up and key are
// accepted but not listed.
constexpr const char* kVerbs =
    "an input event (touchDown, touchMove, touchUp, touchCancel, keyDown, keyUp, focusLost) or "
    "one of press, release, click, size, insets, dump, picture, quit";
}  // namespace

// Presses and clicks carry no finger id in the script, so they do not count. ScriptPlayer starts
// its own ids above this value.
int Script::LargestFinger() const {
    int largest = -1;
    for (const ScriptCommand& c : commands)
        if (c.kind == ScriptCommand::Kind::Event && IsTouch(c.event))
            largest = std::max(largest, c.event.fingerId);
    return largest;
}

namespace {
// A line at fault: `what` is said of it; `expected`, where given, is what `what` asks for.
Fault AtLine(std::string file, int line, std::string what, std::string expected = {}) {
    std::string place = "line " + std::to_string(line);
    std::string message = (file.empty() ? "" : file + ": ") + place + ": " + what;
    if (expected.empty()) expected = what;
    return {std::move(file), std::move(place), std::move(expected), std::move(message)};
}
}  // namespace

Result<Script> ParseScript(const std::string& text) {
    Script script;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto failAt = [&](int line, const std::string& message) { return AtLine("", line, message); };
    auto fail = [&](const std::string& expected) {
        return AtLine("", number, "expected " + expected, expected);
    };
    while (std::getline(lines, raw)) {
        // Counts blank and comment lines too, so that faults give the line an editor shows.
        ++number;
        // The first '#' ends the line wherever it stands, so an object path or file name in a
        // script cannot contain one.
        const size_t hash = raw.find('#');
        const std::string line = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        std::istringstream in(line);
        ScriptCommand c;
        c.line = number;
        bool tooLarge = false;
        // A tick too large for 64 bits passes this test so that the next one reports it as out of
        // range. A word such as "x" stops here.
        if (!ReadWhole(in, c.tick, &tooLarge) && !tooLarge)
            return fail("a tick number of 1 or more first");
        if (tooLarge || c.tick > kMaxScriptTick)
            return failAt(number,
                          "the tick is out of range (1 to " + std::to_string(kMaxScriptTick) + ")");
        if (c.tick < 1) return fail("a tick number of 1 or more first");
        std::string verb;
        in >> verb;
        // A new command starts as Quit, so the kind is set to Event here and the verbs that are
        // not events replace it below.
        c.kind = ScriptCommand::Kind::Event;
        int64_t finger = 0;
        if (verb == "down" || verb == "move") {
            float x = 0, y = 0;
            // The id is checked while still 64 bits wide, so the int casts below cannot cut it
            // short. The last test refuses anything after Y.
            if (!ReadWhole(in, finger) || finger < 0 || finger > kMaxScriptFinger ||
                !ReadFloat(in, x) || !ReadFloat(in, y) || !Rest(in).empty())
                return fail("\"" + verb + " ID X Y\" with a finger id from 0 to " +
                            std::to_string(kMaxScriptFinger));
            c.event = verb == "down" ? InputEvent::TouchDown(int(finger), x, y)
                                     : InputEvent::TouchMove(int(finger), x, y);
        } else if (verb == "up") {
            if (!ReadWhole(in, finger) || finger < 0 || finger > kMaxScriptFinger ||
                !Rest(in).empty())
                return fail("\"up ID\"");
            c.event = InputEvent::TouchUp(int(finger));
        } else if (verb == "key") {
            std::string name, state;
            if (!(in >> name >> state) || (state != "down" && state != "up") || !Rest(in).empty())
                return fail("\"key NAME down\" or \"key NAME up\"");
            c.event =
                state == "down" ? InputEvent::KeyDown(Lower(name)) : InputEvent::KeyUp(Lower(name));
        } else if (verb == "press" || verb == "release" || verb == "click" || verb == "dump" ||
                   verb == "picture") {
            c.kind = verb == "press"     ? ScriptCommand::Kind::Press
                     : verb == "release" ? ScriptCommand::Kind::Release
                     : verb == "click"   ? ScriptCommand::Kind::Click
                     : verb == "dump"    ? ScriptCommand::Kind::Dump
                                         : ScriptCommand::Kind::Picture;
            c.text = Rest(in);
            const bool isPath = verb == "press" || verb == "release" || verb == "click";
            // The empty test comes first, so `text[0]` is read only when there is a character.
            // Files may have any name; object paths must start at the root.
            if (c.text.empty() || (isPath && c.text[0] != '/'))
                return fail(isPath ? "an object path beginning with '/'" : "a file name");
        } else if (verb == "size") {
            c.kind = ScriptCommand::Kind::Size;
            int64_t w = 0, h = 0;
            if (!ReadWhole(in, w) || !ReadWhole(in, h) || w < 1 || h < 1 || w > 16384 ||
                h > 16384 || !Rest(in).empty())
                return fail("\"size WIDTH HEIGHT\" in pixels, from 1 to 16384");
            c.width = int(w);
            c.height = int(h);
        } else if (verb == "insets") {
            c.kind = ScriptCommand::Kind::Insets;
            bool read = true;
            // After the first bad or absent number `read` stays false and no more words are taken,
            // so three values fail just as a negative one does.
            for (float& inset : c.insets)
                read = read && ReadFloat(in, inset) && inset >= 0 && inset <= 16384;
            if (!read || !Rest(in).empty())
                return fail("\"insets LEFT RIGHT TOP BOTTOM\" in pixels, from 0 to 16384");
        } else if (verb == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            if (!Rest(in).empty()) return fail("nothing after \"quit\"");
        } else {
            std::string message;
            auto event = ParseInputEvent(verb + " " + Rest(in), &message);
            if (!event) {
                // Tells an unknown verb from a known event with bad arguments by how
                // ParseInputEvent's message begins. The two wordings must stay in step, or "1
                // jump" would no longer list the verbs.
                if (message.rfind("unknown input event", 0) == 0) return fail(kVerbs);
                return failAt(number, message);
            }
            // The event text form itself lets larger ids through, so the script's own limit is
            // applied here. Without it 2000000 would be accepted.
            if (IsTouch(*event) && (event->fingerId < 0 || event->fingerId > kMaxScriptFinger))
                return failAt(number, "finger id " + std::to_string(event->fingerId) +
                                          " is out of range (0 to " +
                                          std::to_string(kMaxScriptFinger) + ")");
            if (IsKey(*event)) event->key = Lower(event->key);
            c.event = *event;
        }
        // Stands after the branches so that one test serves both "key a down" and "keyDown a".
        // Names are already in lower case by now.
        if (c.kind == ScriptCommand::Kind::Event && IsKey(c.event) && !IsKnownKeyName(c.event.key))
            return failAt(number, "unknown key name \"" + c.event.key +
                                      "\" (key names are such as a, 5, space, escape, left, "
                                      "f11; see docs/headless.md)");
        script.commands.push_back(std::move(c));
    }
    // ScriptPlayer walks the commands once and relies on this order. The sort must be stable: a
    // press and a release in one tick have to stay as written.
    std::stable_sort(
        script.commands.begin(), script.commands.end(),
        [](const ScriptCommand& a, const ScriptCommand& b) { return a.tick < b.tick; });

    // A path is held by one scripted finger at a time: a second press would leave the first
    // finger down for good.
    std::map<std::string, int> held;  // path -> line of its press
    // Runs on the sorted commands, so "3 press /A" followed by "2 release /A" fails at the
    // release, which plays first. A path still held at the end is no fault, and clicks are not
    // counted as holding.
    for (const ScriptCommand& c : script.commands) {
        if (c.kind == ScriptCommand::Kind::Press) {
            if (auto it = held.find(c.text); it != held.end())
                return failAt(c.line, c.text + " is already pressed (line " +
                                          std::to_string(it->second) + "); release it first");
            held[c.text] = c.line;
        } else if (c.kind == ScriptCommand::Kind::Release) {
            if (held.erase(c.text) == 0) return failAt(c.line, "nothing is pressed at " + c.text);
        }
    }
    return script;
}

Result<Script> LoadScript(const std::string& file) {
    std::string message;
    const auto text = ReadRunFile(file, &message);
    if (!text) return Fault::Because(file, message);
    Result<Script> script = ParseScript(*text);
    if (!script) {
        // ParseScript sees only text and leaves the file out, so it is added here to both the
        // field and the message; the place stays "line N".
        Fault fault = script.Error();
        fault.file = file;
        fault.message = file + ": " + fault.message;
        return fault;
    }
    // Said now, not when the line's tick comes, perhaps an hour into the run.
    for (const ScriptCommand& c : script->commands) {
        const bool writes =
            c.kind == ScriptCommand::Kind::Dump || c.kind == ScriptCommand::Kind::Picture;
        // WriteStateDump tests its path again at its tick, since the disk may have changed by
        // then.
        if (writes && !CheckFileToWrite(c.text, &message)) return AtLine(file, c.line, message);
    }
    return script;
}

}  // namespace zorvi
