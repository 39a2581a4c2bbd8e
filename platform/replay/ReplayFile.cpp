/*
 * Turns a replay into bytes and back, and decides which replays the game accepts. EncodeReplay
 * writes the contents as JSON, compresses them and puts a 16-byte header in front. DecodeReplay
 * goes the other way, from size and header through the checksum and bounded unpacking to the
 * single JSON members, so that each step can rely on those before it. Faults inside the JSON are
 * thrown and become a refusal at the end of that step. CheckReplay then holds the result against
 * the caller's rules, and ReadReplayFile adds the reading of the file and its name in the refusal.
 */
#include "platform/replay/ReplayFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/backends/headless/RunFiles.h"
#include "platform/backends/headless/Script.h"
#include "platform/core/SceneBuilder.h"
#include "platform/replay/Deflate.h"

namespace zorvi {

namespace {
// Members sorted by name, so that the same replay is always the same bytes.
using Doc = nlohmann::json;

constexpr char kMagic[4] = {'Z', 'R', 'P', 'L'};
// The magic is at 0, the format version at 4, the length of the packed contents at 8 and their
// CRC-32 at 12. The checksum does not cover the header itself.
constexpr std::size_t kHeaderBytes = 16;
// The contents are a handful of members; anything nested deeper is not a replay's.
constexpr int kMaxNesting = 8;
constexpr std::size_t kMaxTextBytes = 256;  // of a version, a hash or a scene name

// Indexed by FightEnd, so the order must stay that of the enum. These names are also what the
// files hold: renaming one makes existing replays unreadable.
constexpr const char* kEndNames[] = {"gameOver", "retry", "quit", "unfinished"};

// Low byte first whatever the machine: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(char((v >> (8 * k)) & 0xff));
}

// The caller must have made sure that four bytes exist from `at`. Without the cast to unsigned
// char, a byte above 0x7f could be sign-extended over the bytes already gathered.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// The double that prints as the float's shortest decimal and reads back as the same float.
double ShortestDouble(float value) {
    // Tries one digit, then two, until the text reads back as the same float. 0.1f is
    // 0.10000000149 as a double, but "0.1" already reads back as 0.1f, so 0.1 is stored. Nine
    // digits are enough for every finite float; the return after the loop is reached by NaN, which
    // equals nothing. The sign is compared apart because -0 equals 0.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        const double shortest = std::strtod(text, nullptr);
        if (static_cast<float>(shortest) == value && std::signbit(shortest) == std::signbit(value))
            return shortest;
    }
    return static_cast<double>(value);
}

// Padded to 16 digits, the one length ParseHex64 takes. As text, all 64 bits survive JSON readers
// that hold numbers as doubles and round above 2^53.
std::string Hex64(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Takes lower-case digits and no prefix, so a value has exactly one spelling. `out` is left alone
// on failure.
bool ParseHex64(const std::string& text, std::uint64_t& out) {
    if (text.size() != 16) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        v = v << 4 | std::uint64_t(digit);
    }
    out = v;
    return true;
}

// Twenty digits is the length of the largest value, 18446744073709551615. Leading zeros are
// refused, except for "0" itself, so that a seed has one spelling.
bool ParseDecimal64(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Asks before multiplying whether v * 10 + digit still fits. With v at
        // 1844674407370955161, a digit 5 gives a limit of the same number and passes; a digit 6
        // gives a limit one lower and is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

// Thrown inside the reading of the contents, caught at its edge.
struct Thrown {
    ReplayFault kind;
    std::string message;
};

// May be called only below the try block of DecodeReplay, which turns the exception into a
// refusal. Since it does not return, code after a failed check can take the value as good.
[[noreturn]] void Damaged(const std::string& what) {
    throw Thrown{ReplayFault::Damaged, "damaged: " + what};
}

// The reference points into `object`, which must outlive it.
const Doc& Member(const Doc& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) Damaged(std::string("no \"") + name + "\"");
    return *it;
}

// Finds members too many, not too few: a missing one is reported when Member asks for it. That is
// how "insets" can be listed here and still be optional.
void OnlyMembers(const Doc& object, std::initializer_list<const char*> names, const char* what) {
    if (!object.is_object()) Damaged(std::string(what) + " is not an object");
    for (auto it = object.begin(); it != object.end(); ++it)
        if (std::find_if(names.begin(), names.end(),
                         [&](const char* n) { return it.key() == n; }) == names.end())
            Damaged(std::string(what) + " has an unknown member \"" + it.key() + "\"");
}

std::string Text(const Doc& object, const char* name) {
    const Doc& v = Member(object, name);
    if (!v.is_string()) Damaged(std::string("\"") + name + "\" is not text");
    std::string text = v.get<std::string>();
    if (text.size() > kMaxTextBytes) Damaged(std::string("\"") + name + "\" is too long");
    return text;
}

double Number(const Doc& object, const char* name) {
    const Doc& v = Member(object, name);
    if (!v.is_number()) Damaged(std::string("\"") + name + "\" is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) Damaged(std::string("\"") + name + "\" is not finite");
    return d;
}

// The unsigned branch compares with `max` alone, so callers must pass a `min` of at most 0 and a
// `max` of at least 0. A number written with a fraction, such as 2.0, is refused too.
std::int64_t Whole(const Doc& object, const char* name, std::int64_t min, std::int64_t max) {
    const Doc& v = Member(object, name);
    if (!v.is_number_integer()) Damaged(std::string("\"") + name + "\" is not a whole number");
    // The JSON library keeps non-negative numbers as unsigned. Read as signed,
    // 18446744073709551615 would turn into -1 and could pass a range that reaches below zero.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > std::uint64_t(max)
                               : v.get<std::int64_t>() < min || v.get<std::int64_t>() > max)
        Damaged(std::string("\"") + name + "\" is out of range");
    return v.get<std::int64_t>();
}

// The doubles are given as they are, because the library prints a double so that it reads back
// exactly. The time scale is a float, which would print with needless digits without
// ShortestDouble. The members must match the list in StartFromJson.
Doc StartToJson(const RunState& s) {
    return Doc{{"tick", s.clock.tick},
               {"gameTime", s.clock.gameTime},
               {"realTime", s.clock.realTime},
               {"deltaTime", s.clock.deltaTime},
               {"realDeltaTime", s.clock.realDeltaTime},
               {"timeScale", ShortestDouble(s.clock.timeScale)},
               {"gameTimeCarry", s.gameTimeCarry},
               {"realTimeCarry", s.realTimeCarry},
               {"random", Doc::array({Hex64(s.random.state), Hex64(s.random.increment)})}};
}

RunState StartFromJson(const Doc& j) {
    OnlyMembers(j,
                {"tick", "gameTime", "realTime", "deltaTime", "realDeltaTime", "timeScale",
                 "gameTimeCarry", "realTimeCarry", "random"},
                "\"start\"");
    RunState s;
    s.clock.tick = Whole(j, "tick", 0, kMaxScriptTick);
    // Bounds that hold in any run the game can make: clocks of at most 10^12 ticks, a time
    // scale the game sets (0 or 1), compensation far below a tick.
    auto within = [&](const char* name, double min, double max) {
        // Number has already refused anything not finite; a NaN would pass both comparisons below.
        const double v = Number(j, name);
        if (v < min || v > max) Damaged(std::string("\"start\": \"") + name + "\" is out of range");
        return v;
    };
    s.clock.gameTime = within("gameTime", 0, 1e11);
    s.clock.realTime = within("realTime", 0, 1e11);
    s.clock.deltaTime = within("deltaTime", 0, 1);
    s.clock.realDeltaTime = within("realDeltaTime", 0, 1);
    s.clock.timeScale = float(within("timeScale", 0, 100));
    s.gameTimeCarry = within("gameTimeCarry", -1, 1);
    s.realTimeCarry = within("realTimeCarry", -1, 1);
    const Doc& random = Member(j, "random");
    // The order matters: the array's size is tested before its elements are touched, and their
    // type before they are read. Both words must be 16 hex digits, and the second must be odd.
    if (!random.is_array() || random.size() != 2 || !random[0].is_string() ||
        !random[1].is_string() || !ParseHex64(random[0].get<std::string>(), s.random.state) ||
        !ParseHex64(random[1].get<std::string>(), s.random.increment) ||
        (s.random.increment & 1u) == 0)
        Damaged("\"start\": \"random\" is not a generator's state");
    return s;
}

// The type is written beside the number, as a float of 1 and an integer 1 could not be told apart
// otherwise. If a key occurs twice in the list, the later entry replaces the earlier.
Doc SettingsToJson(const std::vector<PreferenceEntry>& settings) {
    Doc j = Doc::object();
    for (const PreferenceEntry& e : settings) {
        if (const float* f = std::get_if<float>(&e.value))
            j[e.key] = Doc{{"float", ShortestDouble(*f)}};
        else
            j[e.key] = Doc{{"int", std::get<std::int32_t>(e.value)}};
    }
    return j;
}

std::vector<PreferenceEntry> SettingsFromJson(const Doc& j) {
    if (!j.is_object()) Damaged("\"settings\" is not an object");
    std::vector<PreferenceEntry> settings;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const Doc& v = it.value();
        if (it.key().size() > kMaxTextBytes) Damaged("a setting's key is too long");
        const std::string what = "the setting \"" + it.key() + "\"";
        if (!v.is_object() || v.size() != 1)
            Damaged(what + " is not {\"float\": N} or {\"int\": N}");
        if (v.contains("float")) {
            const Doc& f = v["float"];
            // NAN stands for a value that is no number, so that one test refuses both cases. The
            // limit is the largest float: converting a larger double to float would be undefined.
            const double d = f.is_number() ? f.get<double>() : NAN;
            if (!std::isfinite(d) || std::fabs(d) > 3.4028234663852886e38)
                Damaged(what + " is not a float");
            settings.push_back({it.key(), static_cast<float>(d)});
        } else if (v.contains("int")) {
            const Doc& i = v["int"];
            // Tested as unsigned or signed for the same reason as in Whole, so 4294967295 is
            // refused and does not become -1.
            if (!i.is_number_integer() ||
                (i.is_number_unsigned()
                     ? i.get<std::uint64_t>() > INT32_MAX
                     : i.get<std::int64_t>() < INT32_MIN || i.get<std::int64_t>() > INT32_MAX))
                Damaged(what + " is not a 32-bit integer");
            settings.push_back({it.key(), static_cast<std::int32_t>(i.get<std::int64_t>())});
        } else {
            Damaged(what + " is not {\"float\": N} or {\"int\": N}");
        }
    }
    return settings;  // a JSON object's keys come sorted
}

// The count of four and the cast rely on kEndNames following the enum. Names are compared exactly,
// including their case.
FightEnd EndFromName(const std::string& name) {
    for (int k = 0; k < 4; ++k)
        if (name == kEndNames[k]) return FightEnd(k);
    Damaged("\"summary\": \"ended\" is not one of gameOver, retry, quit, unfinished");
}

std::string FormatNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

ReplayRefusal Refuse(ReplayFault kind, std::string message) {
    ReplayRefusal why;
    why.kind = kind;
    why.message = std::move(message);
    return why;
}

// The input: script lines that replay a fight, and nothing that acts outside it (a dump or a
// picture line would write a file wherever it said).
Result<Done, ReplayRefusal> CheckInput(const std::string& input) {
    const Result<Script> script = ParseScript(input);
    if (!script)
        return Refuse(ReplayFault::Damaged, "damaged: its input: " + script.Error().message);
    const auto& commands = script->commands;
    // The quit must be there because its tick is the length of the replay, both for the limit
    // below and for Replay::Ticks, which reads it from the text.
    if (commands.empty() || commands.back().kind != ScriptCommand::Kind::Quit)
        return Refuse(ReplayFault::Damaged, "damaged: its input does not end with quit");
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const ScriptCommand& c = commands[k];
        // A quit is allowed at the last place alone; an earlier one would end the fight before the
        // tick that counts as its length.
        const bool allowed = c.kind == ScriptCommand::Kind::Event ||
                             c.kind == ScriptCommand::Kind::Size ||
                             c.kind == ScriptCommand::Kind::Insets ||
                             (c.kind == ScriptCommand::Kind::Quit && k + 1 == commands.size());
        if (!allowed)
            return Refuse(ReplayFault::Damaged,
                          "damaged: its input: line " + std::to_string(c.line) +
                              ": a replay holds only input events, size and insets lines "
                              "and one last quit");
    }
    // A replay of exactly kMaxTicks ticks still passes.
    if (commands.back().tick > Replay::kMaxTicks)
        return Refuse(ReplayFault::Oversized, "too long: " + std::to_string(commands.back().tick) +
                                                  " ticks, more than the " +
                                                  std::to_string(Replay::kMaxTicks) +
                                                  " (an hour) a replay may last");
    return Done{};
}
}  // namespace

// `end` must be one of the enum's four values, as the index is not checked.
const char* FightEndName(FightEnd end) {
    return kEndNames[int(end)];
}

std::int64_t Replay::Ticks() const {
    // The quit line is the last; its tick begins the line.
    const std::size_t end = input.find_last_not_of('\n');
    if (end == std::string::npos) return 0;
    const std::size_t start = input.rfind('\n', end);
    const std::string line = input.substr(start == std::string::npos ? 0 : start + 1);
    return std::strtoll(line.c_str(), nullptr, 10);
}

// Takes the replay as it is, without checks. DecodeReplay reads the result back only if the replay
// also meets CheckReplay and the size limits.
std::string EncodeReplay(const Replay& replay) {
    Doc doc = {
        {"game", replay.gameVersion},
        {"data", replay.dataHash},
        {"seed", std::to_string(replay.seed)},
        {"scene", replay.scene},
        {"screen", Doc::array({replay.width, replay.height})},
        {"start", StartToJson(replay.start)},
        {"settings", SettingsToJson(replay.settings)},
        {"summary",
         {{"score", replay.summary.score},
          {"kills", replay.summary.kills},
          {"ended", FightEndName(replay.summary.ended)}}},
        {"input", replay.input},
    };
    // Insets equal to the default are left out, and DecodeReplay then leaves the field as a new
    // Replay has it. ShortestDouble keeps these floats short, as for the settings.
    const SafeInsets& in = replay.insets;
    if (!(in == SafeInsets{}))
        doc["insets"] = Doc::array({ShortestDouble(in.left), ShortestDouble(in.right),
                                    ShortestDouble(in.top), ShortestDouble(in.bottom)});
    // The replace handler puts U+FFFD in place of bytes that are not UTF-8; the default handler
    // would throw on them. Such a text therefore does not read back unchanged.
    const std::string packed =
        ZlibCompress(doc.dump(-1, ' ', false, Doc::error_handler_t::replace));
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, Replay::kFormatVersion);
    PutU32(out, std::uint32_t(packed.size()));
    // Taken over the packed bytes, so that a reader can find damage before unpacking anything.
    PutU32(out, Crc32(packed));
    return out + packed;
}

// Also serves replays that did not come from DecodeReplay, which is why the screen size is tested
// again here. The first fault found is the one returned. The version comes first, because another
// version may have other scenes and settings, and its replays would otherwise be called damaged.
Result<Done, ReplayRefusal> CheckReplay(const Replay& replay, const ReplayRules& rules) {
    if (replay.gameVersion != rules.gameVersion || replay.dataHash != rules.dataHash)
        return Refuse(ReplayFault::OtherGame,
                      "this replay was made with another version of the game (game " +
                          replay.gameVersion + ", data " + replay.dataHash + "; this is game " +
                          rules.gameVersion + ", data " + rules.dataHash + ")");
    if (std::find(rules.scenes.begin(), rules.scenes.end(), replay.scene) == rules.scenes.end())
        return Refuse(ReplayFault::Damaged, "damaged: it begins in \"" + replay.scene +
                                                "\", which is not a scene of the game");
    if (replay.width < 1 || replay.width > 16384 || replay.height < 1 || replay.height > 16384)
        return Refuse(ReplayFault::Damaged, "damaged: its screen size is out of range");
    // Each setting in the replay needs a rule, but a rule without a setting in the replay is no
    // fault.
    for (const PreferenceEntry& e : replay.settings) {
        auto rule = std::find_if(rules.settings.begin(), rules.settings.end(),
                                 [&](const ReplayRules::Setting& s) { return s.key == e.key; });
        if (rule == rules.settings.end())
            return Refuse(ReplayFault::Settings,
                          "its settings are not the game's: \"" + e.key + "\" is no setting");
        const bool isInt = std::holds_alternative<std::int32_t>(e.value);
        if (isInt != rule->isInt)
            return Refuse(ReplayFault::Settings,
                          "its settings are not the game's: \"" + e.key + "\" is " +
                              (rule->isInt ? "a whole number" : "a float") + " in the game");
        // A double holds every 32-bit integer and every float exactly, so one comparison serves
        // both types.
        const double v =
            isInt ? double(std::get<std::int32_t>(e.value)) : double(std::get<float>(e.value));
        // Written as "not inside" and not as "below or above", because a NaN fails both
        // comparisons and so is refused.
        if (!(v >= rule->min && v <= rule->max))
            return Refuse(ReplayFault::Settings, "its settings are outside the game's ranges: \"" +
                                                     e.key + "\" is " + FormatNumber(v) +
                                                     ", outside " + FormatNumber(rule->min) +
                                                     " to " + FormatNumber(rule->max));
    }
    return CheckInput(replay.input);
}

ReplayResult DecodeReplay(std::string_view bytes, const ReplayRules& rules) {
    auto refuse = [](ReplayFault kind, std::string message) -> ReplayResult {
        return Refuse(kind, std::move(message));
    };
    if (bytes.size() > Replay::kMaxFileBytes)
        return refuse(ReplayFault::Oversized,
                      "too large: " + std::to_string(bytes.size()) + " bytes, more than the " +
                          std::to_string(Replay::kMaxFileBytes) + " a replay may have");
    const std::string_view magic(kMagic, sizeof kMagic);
    // Compares only as many bytes of the magic as the file has. A file of just "ZR" goes on and is
    // called truncated, while "ZX" is not a replay file.
    const std::string_view head = bytes.substr(0, std::min(bytes.size(), magic.size()));
    if (head != magic.substr(0, head.size()) || (bytes.empty()))
        return bytes.empty() ? refuse(ReplayFault::Truncated, "truncated: the file is empty")
                             : refuse(ReplayFault::NotAReplay, "not a replay file");
    // `whole` is the size the file should have had: the header's as long as the packed length is
    // unknown, then header and contents together.
    const auto truncated = [&](std::size_t whole) {
        return refuse(ReplayFault::Truncated, "truncated: the file ends after " +
                                                  std::to_string(bytes.size()) + " of its " +
                                                  std::to_string(whole) + " bytes");
    };
    // Eight bytes reach to the end of the version, which is judged before the rest of the header
    // is asked for. A file of another format version is thus named as such, however its later
    // bytes are laid out.
    if (bytes.size() < 8) return truncated(kHeaderBytes);
    const std::uint32_t version = GetU32(bytes, 4);
    if (version != Replay::kFormatVersion)
        return refuse(ReplayFault::FormatVersion,
                      "a replay of format version " + std::to_string(version) +
                          "; this game reads version " + std::to_string(Replay::kFormatVersion));
    if (bytes.size() < kHeaderBytes) return truncated(kHeaderBytes);
    // Held in 64 bits so that adding the header cannot overflow; the subtraction cannot wrap,
    // since a shorter file was refused above. In a file of 100 bytes that claims 90, 90 is more
    // than 84, and the message says it ends after 100 of its 106 bytes.
    const std::uint64_t length = GetU32(bytes, 8);
    if (length > bytes.size() - kHeaderBytes) return truncated(kHeaderBytes + length);
    if (length < bytes.size() - kHeaderBytes)
        return refuse(ReplayFault::Damaged, "damaged: bytes after its end");
    const std::string_view packed = bytes.substr(kHeaderBytes);
    // A matching sum shows that the bytes arrived as written, not that they make a proper replay,
    // so all that follows is still checked and bounded.
    if (Crc32(packed) != GetU32(bytes, 12))
        return refuse(ReplayFault::Damaged, "damaged: its checksum does not match");
    std::string text, error;
    // The fault is told from the wording: a message that begins with "more than" means the limit
    // was passed, and any other means damage. The text in ZlibInflate must keep that beginning.
    if (!ZlibInflate(packed, Replay::kMaxUnpackedBytes, &text, &error))
        return error.rfind("more than", 0) == 0
                   ? refuse(ReplayFault::Oversized, "too large: " + error)
                   : refuse(ReplayFault::Damaged, "damaged: " + error);

    Replay replay;
    try {
        // Has to run on the raw text before the parse, so that contents nested too deeply are
        // never built into a tree.
        if (!JsonNestingWithin(text, kMaxNesting)) Damaged("nested too deeply");
        // With false as the last argument, bad JSON gives a discarded value and no exception,
        // hence the test after it.
        const Doc doc = Doc::parse(text, nullptr, false);
        if (doc.is_discarded()) Damaged("its contents are not JSON");
        OnlyMembers(doc,
                    {"game", "data", "seed", "scene", "screen", "insets", "start", "settings",
                     "summary", "input"},
                    "the replay");
        replay.gameVersion = Text(doc, "game");
        replay.dataHash = Text(doc, "data");
        if (!ParseDecimal64(Text(doc, "seed"), replay.seed)) Damaged("\"seed\" is not a seed");
        replay.scene = Text(doc, "scene");
        const Doc& screen = Member(doc, "screen");
        // Read as a signed number, a value above INT64_MAX turns negative and fails the test
        // against 1. The conversions to int below rely on this range.
        if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
            !screen[1].is_number_integer() || screen[0].get<std::int64_t>() < 1 ||
            screen[0].get<std::int64_t>() > 16384 || screen[1].get<std::int64_t>() < 1 ||
            screen[1].get<std::int64_t>() > 16384)
            Damaged("\"screen\" is not [WIDTH, HEIGHT] in pixels");
        replay.width = screen[0].get<int>();
        replay.height = screen[1].get<int>();
        if (auto it = doc.find("insets"); it != doc.end()) {
            // Absent in a replay made without a notch.
            float in[4] = {};
            bool ok = it->is_array() && it->size() == 4;
            // Stops at the first bad element, and `in` is used only if all four were good.
            for (std::size_t k = 0; ok && k < 4; ++k) {
                const Doc& v = (*it)[k];
                ok = v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 16384;
                if (ok) in[k] = v.get<float>();
            }
            if (!ok) Damaged("\"insets\" is not [LEFT, RIGHT, TOP, BOTTOM] in pixels, 0 to 16384");
            replay.insets = {in[0], in[1], in[2], in[3]};
        }
        replay.start = StartFromJson(Member(doc, "start"));
        replay.settings = SettingsFromJson(Member(doc, "settings"));
        const Doc& summary = Member(doc, "summary");
        OnlyMembers(summary, {"score", "kills", "ended"}, "\"summary\"");
        replay.summary.score = std::int32_t(Whole(summary, "score", INT32_MIN, INT32_MAX));
        replay.summary.kills = Whole(summary, "kills", 0, INT64_MAX);
        replay.summary.ended = EndFromName(Text(summary, "ended"));
        const Doc& input = Member(doc, "input");
        if (!input.is_string()) Damaged("\"input\" is not text");
        // Not read through Text, whose 256 bytes are too few for a script; its size is bounded by
        // the limit on the unpacked contents.
        replay.input = input.get<std::string>();
    } catch (const Thrown& f) {
        return refuse(f.kind, f.message);
    } catch (const std::exception& e) {
        // Covers what the libraries throw. Thrown does not derive from std::exception, so it needs
        // its own handler above.
        return refuse(ReplayFault::Damaged, std::string("damaged: ") + e.what());
    }
    // Up to here the members have the right form; whether they suit this game and whether the
    // input can be played is decided now.
    if (const auto checked = CheckReplay(replay, rules); !checked) return checked.Error();
    return replay;
}

ReplayResult ReadReplayFile(const std::string& file, const ReplayRules& rules) {
    std::string error;
    const auto bytes = ReadRunFile(file, &error, Replay::kMaxFileBytes);
    ReplayRefusal why;
    if (!bytes) {
        // Too large is the one fault of a file that is there and regular.
        const bool large = error.find(" bytes, more than ") != std::string::npos;
        // The choice rests on the wording of ReadRunFile's error: without that phrase, every
        // failure to read counts as NotAFile.
        why = Refuse(large ? ReplayFault::Oversized : ReplayFault::NotAFile, error);
    } else {
        ReplayResult replay = DecodeReplay(*bytes, rules);
        if (replay) return replay;
        why = replay.Error();
        // DecodeReplay knows nothing of the file, so its name is put before the message here,
        // while `file` below is set for both kinds of failure.
        why.message = file + ": " + why.message;
    }
    why.file = file;
    return why;
}

}  // namespace zorvi
