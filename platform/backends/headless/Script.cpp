#include "platform/backends/headless/Script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/input/InputEvent.h"

namespace zorvi {

namespace {
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool ReadInt(std::istringstream& in, int64_t& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || word.empty()) return false;
    out = v;
    return true;
}

bool ReadFloat(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const float v = std::strtof(word.c_str(), &end);
    if (*end != '\0' || word.empty() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    return Trim(rest);
}
}  // namespace

std::optional<Script> ParseScript(const std::string& text, std::string* error) {
    Script script;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& expected) {
        if (error) *error = "line " + std::to_string(number) + ": expected " + expected;
        return std::nullopt;
    };
    while (std::getline(lines, raw)) {
        ++number;
        const size_t hash = raw.find('#');
        const std::string line = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (line.empty()) continue;
        std::istringstream in(line);
        ScriptCommand c;
        c.line = number;
        if (!ReadInt(in, c.tick) || c.tick < 1) return fail("a tick number of 1 or more first");
        std::string verb;
        in >> verb;
        int64_t finger = 0;
        if (verb == "down" || verb == "move") {
            c.kind = verb == "down" ? ScriptCommand::Kind::Down : ScriptCommand::Kind::Move;
            if (!ReadInt(in, finger) || finger < 0 || finger > 1000000 || !ReadFloat(in, c.x) ||
                !ReadFloat(in, c.y) || !Rest(in).empty())
                return fail("\"" + verb + " ID X Y\" with a finger id of 0 or more");
        } else if (verb == "up") {
            c.kind = ScriptCommand::Kind::Up;
            if (!ReadInt(in, finger) || finger < 0 || finger > 1000000 || !Rest(in).empty())
                return fail("\"up ID\"");
        } else if (verb == "key") {
            c.kind = ScriptCommand::Kind::Key;
            std::string state;
            if (!(in >> c.text >> state) || (state != "down" && state != "up") || !Rest(in).empty())
                return fail("\"key NAME down\" or \"key NAME up\"");
            std::transform(c.text.begin(), c.text.end(), c.text.begin(),
                           [](unsigned char ch) { return char(std::tolower(ch)); });
            if (!IsValidKeyName(c.text)) return fail("a key name such as a, space, escape or left");
            c.keyDown = state == "down";
        } else if (verb == "press" || verb == "release" || verb == "click" || verb == "dump" ||
                   verb == "picture") {
            c.kind = verb == "press"     ? ScriptCommand::Kind::Press
                     : verb == "release" ? ScriptCommand::Kind::Release
                     : verb == "click"   ? ScriptCommand::Kind::Click
                     : verb == "dump"    ? ScriptCommand::Kind::Dump
                                         : ScriptCommand::Kind::Picture;
            c.text = Rest(in);
            const bool isPath = verb == "press" || verb == "release" || verb == "click";
            if (c.text.empty() || (isPath && c.text[0] != '/'))
                return fail(isPath ? "an object path beginning with '/'" : "a file name");
        } else if (verb == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            if (!Rest(in).empty()) return fail("nothing after \"quit\"");
        } else {
            return fail("one of down, move, up, key, press, release, click, dump, picture, quit");
        }
        c.finger = int(finger);
        script.commands.push_back(std::move(c));
    }
    std::stable_sort(
        script.commands.begin(), script.commands.end(),
        [](const ScriptCommand& a, const ScriptCommand& b) { return a.tick < b.tick; });
    return script;
}

}  // namespace zorvi
