// Strict reading of clip-set files: the first fault stops loading with the file, the JSON pointer
// of the offending value and what was expected there. Nothing here throws, so loading is safe
// also where exceptions cannot be caught (the web build).
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <locale>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/anim/ClipSet.h"

namespace zorvi {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxFileBytes = 64u << 20;  // far beyond any real clip set
constexpr std::size_t kMaxNesting = 64;           // a clip set is a few levels deep

// In a JSON pointer "/" separates the parts and "~" starts an escape, so the key "a/b~c" becomes
// "a~1b~0c". Going character by character keeps the "~" of a new "~1" from being escaped again.
std::string EscapePointerToken(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// The pointer to the root is the empty string, which would leave a message with nothing before its
// colon.
std::string ShownPointer(const std::string& pointer) {
    return pointer.empty() ? "(top level)" : pointer;
}

// The classic locale keeps the decimal point a point whatever the global locale is. Nine digits
// tell any two floats apart, so 0.1f shows as 0.100000001.
std::string FormatNumber(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(9);
    out << value;
    return out.str();
}

std::string Quoted(std::string_view text) {
    constexpr std::size_t kShown = 60;
    if (text.size() > kShown) return "\"" + std::string(text.substr(0, kShown)) + "...\"";
    return "\"" + std::string(text) + "\"";
}

// Gives numbers and strings by value but containers only by kind, with the size for arrays, so a
// fault message never prints a whole subtree.
std::string Describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return FormatNumber(j.get<double>());
        case Json::value_t::string:
            return Quoted(j.get_ref<const std::string&>());
        case Json::value_t::array:
            return "an array of " + std::to_string(j.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

// First pass over the text: syntax errors with their place, and keys given twice in one object,
// which a JSON reader would otherwise silently collapse.
class SyntaxChecker : public nlohmann::json_sax<Json> {
public:
    std::string error;  // the whole text, empty when the syntax is sound
    // The parts of error, kept apart so that the Fault can carry them as fields. A plain syntax
    // error leaves place empty, as its text already tells the line and column.
    std::string place, expected;

    // The result of each handler says whether to read on. Plain values only move the index of the
    // array around them; a false from key, Nest or parse_error stops the pass at the first fault,
    // so error is not overwritten by a later one.
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        // Counted before the push, while the enclosing array is still the last frame; afterwards
        // its index would no longer be reached. start_array keeps the same order.
        Value();
        if (!Nest()) return false;
        frames.push_back(Frame{});
        return true;
    }
    bool key(string_t& name) override {
        Frame& top = frames.back();
        // Stored before the duplicate test so that Pointer ends in the offending key.
        top.key = name;
        if (!top.keys.insert(name).second) {
            Found(Pointer(), "each key once in an object, found " + Quoted(name) + " twice");
            return false;
        }
        return true;
    }
    bool end_object() override {
        // The enclosing frame still holds its own key or index, so pointers carry on from there.
        frames.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        if (!Nest()) return false;
        // The index starts at -1 because Value adds one as each element begins, which makes the
        // first element 0.
        frames.push_back(Frame{true, -1, {}, {}});
        return true;
    }
    bool end_array() override {
        frames.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // The reader's message already says line, column and what it expected.
        std::string what = ex.what();
        // The library's messages open with a tag in square brackets, such as
        // "[json.exception.parse_error.101] "; only the text after it is kept.
        std::size_t start = what.find("] ");
        expected = "valid JSON";
        error = "invalid JSON: " + (start == std::string::npos ? what : what.substr(start + 2));
        return false;
    }

private:
    // One object or array that is still open. Arrays use index, objects use key and the set of
    // keys seen so far.
    struct Frame {
        bool isArray = false;
        long index = -1;
        std::string key;
        std::set<std::string> keys;
    };

    bool Value() {
        if (!frames.empty() && frames.back().isArray) ++frames.back().index;
        return true;
    }

    void Found(std::string at, std::string what) {
        place = std::move(at);
        expected = std::move(what);
        error = place + ": expected " + expected;
    }

    // Called before the push, so 64 open containers are allowed and the 65th is refused. As this
    // pass runs before the tree is built, the limit holds for the tree as well.
    bool Nest() {
        if (frames.size() < kMaxNesting) return true;
        Found(ShownPointer(Pointer()),
              "objects and arrays nested at most " + std::to_string(kMaxNesting) + " deep");
        return false;
    }

    // Joins the current step of every open container, outermost first: inside the "name" of the
    // first clip the frames hold "clips", 0 and "name", which gives "/clips/0/name".
    std::string Pointer() const {
        std::string pointer;
        for (const Frame& f : frames)
            pointer += "/" + (f.isArray ? std::to_string(f.index) : EscapePointerToken(f.key));
        return pointer;
    }

    std::vector<Frame> frames;
};

bool ParseStateCode(const std::string& text, int& out) {
    // Only the plain decimal form, so that "1", "01" and "+1" cannot name the same state.
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Refuses an empty text, a lone "-" and a leading zero: "07" fails while "0" passes.
    if (i == text.size() || (text[i] == '0' && text.size() > i + 1)) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
        // Checked at each digit so that a long row of digits cannot overflow value. The bound is
        // one above the largest int to let "-2147483648" through; the same number without the sign
        // is refused by the range check after the loop.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (text[0] == '-') value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

// A path is names joined by single slashes, with no empty name: "Hips" and "A/B" pass, while
// "/Hips", "Hips/" and "A//B" do not.
bool IsChildPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    return path.find("//") == std::string::npos;
}

}  // namespace

// Builds a ClipSet from JSON text with one Read method per level: ReadRoot calls ReadClip, that
// calls ReadTrack, and that calls ReadKeys. Each is handed the JSON pointer of its value and
// returns false at the first fault, once Fail has recorded it in place and expected; the callers
// pass the false up to Run, which turns it into the result.
class ClipSetParser {
public:
    explicit ClipSetParser(std::string_view sourceName) : source(sourceName) {}

    // Reads the text twice. The first pass finds syntax errors, repeated keys and too deep
    // nesting, which the finished tree could not show; the second builds the tree that the Read
    // methods walk.
    ClipSetResult Run(std::string_view text) {
        SyntaxChecker checker;
        Json::sax_parse(text, &checker);
        if (!checker.error.empty()) return Failure(checker.place, checker.expected, checker.error);
        // The last argument turns exceptions off, so a failure comes back as a discarded value,
        // tested next.
        Json root = Json::parse(text, nullptr, false);
        if (root.is_discarded()) return Failure("", "valid JSON", "invalid JSON");

        // Filled through a mutable pointer and handed out as a pointer to const. After a fault the
        // half-filled set is dropped with this pointer.
        auto set = std::make_shared<ClipSet>();
        set->source = source;
        if (!ReadRoot(root, *set))
            return Failure(place, expected, place + ": expected " + expected);
        return std::shared_ptr<const ClipSet>(std::move(set));
    }

private:
    Fault Failure(std::string at, std::string what, const std::string& message) const {
        return {source, std::move(at), std::move(what), source + ": " + message};
    }

    // Returns false in every case, so that a caller can record the fault and leave in one
    // statement. Pass null for found when there is no value to show, as for a missing field.
    bool Fail(const std::string& pointer, const std::string& what, const Json* found) {
        place = ShownPointer(pointer);
        expected = what;
        if (found) expected += ", found " + Describe(*found);
        return false;
    }

    // Every required field present, nothing unknown (a misspelt field would otherwise be lost).
    bool CheckFields(const Json& object, const std::string& pointer, const std::string& what,
                     std::initializer_list<const char*> required,
                     std::initializer_list<const char*> optional) {
        if (!object.is_object()) return Fail(pointer, what, &object);
        // The Read methods rely on this when they index required fields: on a const object,
        // operator[] must not be given a key that is absent.
        for (const char* name : required)
            if (!object.contains(name))
                return Fail(pointer, what + " with the field \"" + name + "\"", nullptr);
        // Runs after the search for missing fields, so a misspelt required field is reported as
        // missing, while a misspelt optional one, such as "positon", is caught here by its own
        // name.
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* name : required) known = known || item.key() == name;
            for (const char* name : optional) known = known || item.key() == name;
            if (!known) {
                std::string fields;
                for (auto list : {required, optional})
                    for (const char* name : list)
                        fields += (fields.empty() ? "\"" : ", \"") + std::string(name) + "\"";
                return Fail(
                    pointer + "/" + EscapePointerToken(item.key()),
                    "only the fields " + fields + " here, found the field " + Quoted(item.key()),
                    nullptr);
            }
        }
        return true;
    }

    bool ReadNumber(const Json& j, const std::string& pointer, const std::string& what,
                    double& out) {
        if (!j.is_number()) return Fail(pointer, what, &j);
        double value = j.get<double>();
        // Values end up as floats, and 1e39 is finite as a double but beyond the largest float,
        // about 3.4e38.
        if (!std::isfinite(value) || !std::isfinite(static_cast<float>(value)))
            return Fail(pointer, what + " within the range of a float", &j);
        out = value;
        return true;
    }

    bool ReadRoot(const Json& root, ClipSet& set) {
        if (!CheckFields(root, "", "an object with \"clips\" and \"states\"", {"clips", "states"},
                         {"crossFade"}))
            return false;
        // Without the field the set keeps kDefaultCrossFade. A value of 0 is allowed and makes
        // AnimationPlayer switch clips without a fade.
        if (root.contains("crossFade")) {
            double fade = 0.0;
            if (!ReadNumber(root["crossFade"], "/crossFade",
                            "a cross-fade time in seconds, 0 or more", fade))
                return false;
            if (fade < 0.0)
                return Fail("/crossFade", "a cross-fade time in seconds, 0 or more",
                            &root["crossFade"]);
            set.crossFade = static_cast<float>(fade);
        }

        const Json& clips = root["clips"];
        if (!clips.is_array() || clips.empty())
            return Fail("/clips", "a non-empty array of clips", &clips);
        // Clips come before states because the state table looks clip names up in the set. Each
        // clip is added as soon as it is read, which lets ReadClip find a repeated name among the
        // earlier ones.
        for (std::size_t i = 0; i < clips.size(); ++i) {
            Clip clip;
            if (!ReadClip(clips[i], "/clips/" + std::to_string(i), set, clip)) return false;
            set.clips.push_back(std::move(clip));
        }

        const Json& states = root["states"];
        if (!states.is_object())
            return Fail("/states", "an object from state codes to clip names", &states);
        // An empty table is accepted: ClipForState then gives -1 for every code and InitialClip
        // falls back to the first clip. Several codes may name the same clip.
        for (const auto& item : states.items()) {
            std::string pointer = "/states/" + EscapePointerToken(item.key());
            int code = 0;
            if (!ParseStateCode(item.key(), code))
                return Fail(pointer,
                            "a whole-number state code such as \"14\" as the key, found " +
                                Quoted(item.key()),
                            nullptr);
            if (!item.value().is_string())
                return Fail(pointer, "the name of a clip", &item.value());
            int clip = set.FindClip(item.value().get_ref<const std::string&>());
            if (clip < 0) return Fail(pointer, "the name of a clip in /clips", &item.value());
            set.states[code] = clip;
        }
        return true;
    }

    bool ReadClip(const Json& j, const std::string& pointer, ClipSet& set, Clip& clip) {
        if (!CheckFields(j, pointer, "a clip object", {"name", "length", "loop", "tracks"}, {}))
            return false;
        const Json& name = j["name"];
        if (!name.is_string() || name.get_ref<const std::string&>().empty())
            return Fail(pointer + "/name", "a non-empty clip name", &name);
        clip.name = name.get<std::string>();
        int earlier = set.FindClip(clip.name);
        if (earlier >= 0)
            return Fail(
                pointer + "/name",
                "a clip name not used before (/clips/" + std::to_string(earlier) + " has it)",
                &name);

        double length = 0.0;
        if (!ReadNumber(j["length"], pointer + "/length", "a length in seconds above 0", length))
            return false;
        if (length <= 0.0)
            return Fail(pointer + "/length", "a length in seconds above 0", &j["length"]);
        // Set before the tracks are read, since ReadTrack passes it on as the upper limit for key
        // times.
        clip.length = static_cast<float>(length);

        if (!j["loop"].is_boolean()) return Fail(pointer + "/loop", "true or false", &j["loop"]);
        clip.loop = j["loop"].get<bool>();

        const Json& tracks = j["tracks"];
        if (!tracks.is_array()) return Fail(pointer + "/tracks", "an array of tracks", &tracks);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            Track track;
            std::string at = pointer + "/tracks/" + std::to_string(i);
            if (!ReadTrack(tracks[i], at, clip, track)) return false;
            // Joint numbers belong to the whole set, not to one clip: if the first clip puts
            // "Hips" at 0, a later clip's "Hips" track gets 0 too. Blending two clips entry by
            // entry depends on this.
            int joint = set.FindJoint(track.path);
            if (joint < 0) {
                joint = static_cast<int>(set.jointPaths.size());
                set.jointPaths.push_back(track.path);
            }
            track.joint = static_cast<std::size_t>(joint);
            clip.tracks.push_back(std::move(track));
        }
        return true;
    }

    bool ReadTrack(const Json& j, const std::string& pointer, const Clip& clip, Track& track) {
        if (!CheckFields(j, pointer, "a track object", {"path", "rotation"}, {"position"}))
            return false;
        const Json& path = j["path"];
        if (!path.is_string() || !IsChildPath(path.get_ref<const std::string&>()))
            return Fail(pointer + "/path",
                        "a child path such as \"BindJoints/PelvisRoot/Hips\" (names joined by "
                        "single slashes)",
                        &path);
        track.path = path.get<std::string>();
        // Two tracks on one path would write to the same entry of the pose, and SampleClip would
        // show only the later one.
        for (std::size_t i = 0; i < clip.tracks.size(); ++i)
            if (clip.tracks[i].path == track.path)
                return Fail(pointer + "/path",
                            "a path not used by another track of this clip (tracks/" +
                                std::to_string(i) + " has it)",
                            &path);

        // Carries both kinds of key: x is the time, and y, z and w are the three angles or
        // coordinates.
        std::vector<glm::vec4> keys;
        if (!ReadKeys(j["rotation"], pointer + "/rotation", clip.length,
                      "[t, x, y, z] with Euler angles in degrees", keys))
            return false;
        // Only the resulting rotation is kept, not the angles, and sampling takes the shorter way
        // between keys. Keys at 0 and 270 degrees therefore play as a turn of 90 degrees the other
        // way; a longer turn needs keys in between.
        for (const glm::vec4& k : keys)
            track.rotationKeys.push_back({k.x, EulerDegreesToQuat(glm::vec3(k.y, k.z, k.w))});
        if (j.contains("position")) {
            // ReadKeys appends and compares each time with the last key in the list, so rotation
            // keys left here would mix with the positions or make the first one look too early.
            keys.clear();
            if (!ReadKeys(j["position"], pointer + "/position", clip.length,
                          "[t, x, y, z] with a local position", keys))
                return false;
            for (const glm::vec4& k : keys)
                track.positionKeys.push_back({k.x, glm::vec3(k.y, k.z, k.w)});
        }
        return true;
    }

    // A non-empty list of [t, x, y, z] with times in [0, length] and strictly increasing.
    bool ReadKeys(const Json& j, const std::string& pointer, float length,
                  const std::string& keyForm, std::vector<glm::vec4>& keys) {
        // An empty list is refused here, though a track may leave out "position" altogether.
        if (!j.is_array() || j.empty())
            return Fail(pointer, "a non-empty array of keys " + keyForm, &j);
        for (std::size_t i = 0; i < j.size(); ++i) {
            const Json& key = j[i];
            std::string at = pointer + "/" + std::to_string(i);
            if (!key.is_array() || key.size() != 4)
                return Fail(at, "a key " + keyForm + " of 4 numbers", &key);
            double v[4] = {};
            // Each number has its own pointer: "/clips/0/tracks/1/rotation/2/3" is the z angle of
            // the third key.
            for (std::size_t c = 0; c < 4; ++c)
                if (!ReadNumber(key[c], at + "/" + std::to_string(c), "a number", v[c]))
                    return false;
            // Compared as stored (floats): a key written as 1.9 sits exactly on a length of 1.9.
            if (v[0] < 0.0 || static_cast<float>(v[0]) > length)
                return Fail(at + "/0",
                            "a key time between 0 and the clip's length " + FormatNumber(length),
                            &key[0]);
            // Also compared as floats, because 1.0 and 1.00000001 differ as doubles but are stored
            // as the same float, and Bracket would then divide by a span of 0.
            if (!keys.empty() && static_cast<float>(v[0]) <= keys.back().x)
                return Fail(
                    at + "/0",
                    "a key time later than the previous key's " + FormatNumber(keys.back().x),
                    &key[0]);
            keys.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]),
                              static_cast<float>(v[2]), static_cast<float>(v[3]));
        }
        return true;
    }

    std::string source;
    std::string place, expected;  // of the fault, once there is one
};

ClipSetResult ClipSet::Parse(std::string_view text, std::string_view sourceName) {
    return ClipSetParser(sourceName).Run(text);
}

ClipSetResult ClipSet::LoadFile(const std::string& path) {
    std::error_code ec;
    // The overloads that take an error code report failure without throwing. A path that does not
    // exist passes this test and fails at the opening below.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        return Fault{path, "", "a file, found a folder or a device",
                     path + ": expected a file, found a folder or a device"};
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fault{path, "", "a readable file", path + ": cannot open the file"};
    std::string text;
    char buffer[1 << 16];
    // The last read usually comes up short and counts as failed although it delivered bytes, so
    // gcount decides as well: a file of 100000 bytes gives 65536, then 34464, then 0, which ends
    // the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        // Tested after every block, so an oversized file is given up at most one buffer past the
        // limit and not read to its end.
        if (text.size() > kMaxFileBytes)
            return Fault{path, "", "a clip-set file of at most 64 MiB",
                         path + ": expected a clip-set file of at most 64 MiB"};
    }
    // The loop ends the same way at the end of the file and on a read error; only the error sets
    // bad, and without this test a file cut short would go to the parser.
    if (file.bad()) return Fault{path, "", "a readable file", path + ": cannot read the file"};
    return Parse(text, path);
}

}  // namespace zorvi
