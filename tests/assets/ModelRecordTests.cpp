// The committed models against the record tools/art/models.py wrote with them: a model, the
// script or the scene data it was made from that has changed since fails here, with no Blender
// needed. And the character's skeleton is the scene's, so every clip moves her.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorvi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Holds the committed models to the hashes in their record, and the character's model to the scene
// and clips it has to fit. RecordFaults checks a whole tree given by its root and returns its
// findings as text, so one test can run it on the source tree and another on a copy damaged on
// purpose. For inputs it hashes only the object that FindObject picks out of a scene or template.
// The skinning test leaves the record aside and walks the scene's joints beside the nodes in the
// model's JSON.
const fs::path kSource = ZORVI_SOURCE_DIR;

// A file that cannot be opened reads as an empty string, with no error. Callers have to notice
// that themselves, by checking that the file exists or by rejecting the empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SHA-256 (FIPS 180-4), as Python's hashlib writes the record's hashes.
std::string Sha256(const std::string& data) {
    static constexpr std::array<uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string m = data;
    // Taken from the input, before the padding makes the message longer.
    const uint64_t bits = uint64_t(data.size()) * 8;
    // Pads to whole 64-byte blocks, with the last eight bytes kept for the length. Three bytes of
    // input become 4 with the marker, 56 with zeros and 64 with the length: one block. An input of
    // 56 bytes has no room left after the marker and grows to 128.
    m += char(0x80);
    while (m.size() % 64 != 56) m += char(0);
    for (int i = 7; i >= 0; --i) m += char((bits >> (8 * i)) & 0xff);
    // The count must stay between 1 and 31, since a shift by 32 is undefined; the calls here use 2
    // to 25.
    const auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (size_t at = 0; at < m.size(); at += 64) {
        std::array<uint32_t, 64> w{};
        // Words are read high byte first. The cast to uint8_t matters where char is signed: a byte
        // of 0x80 or more would otherwise spread its sign over the upper bits.
        for (int i = 0; i < 16; ++i)
            for (int b = 0; b < 4; ++b) w[i] = (w[i] << 8) | uint8_t(m[at + 4 * i + b]);
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto v = h;
        for (int i = 0; i < 64; ++i) {
            const uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const uint32_t t2 = s0 + maj;
            // The whole list is worked out before the assignment, so every entry on the right is
            // still the old value.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        // Added to the running state, not stored over it, so each block's result depends on the
        // blocks before it. The sums wrap at 32 bits, as the algorithm needs.
        for (int i = 0; i < 8; ++i) h[i] += v[i];
    }
    std::string hex;
    // Eight digits a word, high digit first and leading zeros kept, so the result has 64
    // lower-case characters and can be compared with the record as text.
    for (uint32_t x : h)
        for (int i = 28; i >= 0; i -= 4) hex += "0123456789abcdef"[(x >> i) & 0xf];
    return hex;
}

// An object of a scene file by its path ("/Player/BindJoints"), one below a template's root
// ("/GunBall"), or the whole file for "".
const json* FindObject(const json& file, const std::string& path) {
    // The result points into `file`, which must outlive it; null means that no such object was
    // found.
    if (path.empty()) return &file;
    const char* top = file.contains("objects") ? "objects" : "children";
    const json* nodes = file.contains(top) ? &file[top] : nullptr;
    const json* found = nullptr;
    // Skips the leading slash. For "/GunBall", 8 characters long, the name runs from 1 to 8, `at`
    // becomes 9 and the loop ends with the object found.
    size_t at = 1;
    while (nodes && at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        found = nullptr;
        // The search does not stop at a match, so among siblings of one name the last one counts.
        for (const json& n : *nodes)
            if (n.value("name", "") == name) found = &n;
        if (!found) return nullptr;
        nodes = found->contains("children") ? &(*found)["children"] : nullptr;
        at = end + 1;
    }
    // A path that goes on below an object without children leaves the loop early, with `at` still
    // inside the path, and gives null instead of the last object reached.
    return at > path.size() ? found : nullptr;
}

// Everything about the tree at `root` that disagrees with its record, one line each.
std::vector<std::string> RecordFaults(const fs::path& root) {
    std::vector<std::string> faults;
    // A missing or malformed record throws here, so the test fails with an exception and not with
    // a line in the list.
    const json record = json::parse(ReadFile(root / "assets/models/record.json"));
    if (record.value("blender", "").empty()) faults.push_back("record: no Blender version");
    std::set<std::string> recorded;
    // Both groups map a file to the hash of its bytes. The names gathered here are what the two
    // folder sweeps at the end compare against, so this loop has to run first.
    for (const char* group : {"script", "outputs"}) {
        for (const auto& [file, hash] : record.at(group).items()) {
            recorded.insert(file);
            if (!fs::is_regular_file(root / file))
                faults.push_back(file + ": missing");
            else if (Sha256(ReadFile(root / file)) != hash.get<std::string>())
                faults.push_back(file + ": changed since the models were made");
        }
    }
    for (const json& input : record.at("inputs")) {
        const std::string file = input.at("file");
        const std::string object = input.at("object");
        // Parsing without exceptions turns a missing or broken input file into a "not found" line,
        // and the remaining checks still run.
        const json data = json::parse(ReadFile(root / file), nullptr, false);
        const json* found = data.is_discarded() ? nullptr : FindObject(data, object);
        // Hashed as the script hashes it (sorted keys, no spaces), so a file laid out anew or
        // a change elsewhere in it leaves the models current.
        if (!found)
            faults.push_back(file + " " + object + ": not found");
        else if (Sha256(found->dump()) != input.at("sha256").get<std::string>())
            faults.push_back(file + " " + object + ": changed since the models were made");
    }
    // Only .glb files count here, because the record itself lies in the same folder. In tools/art
    // any regular file must be recorded; neither sweep looks into subfolders.
    for (const auto& entry : fs::directory_iterator(root / "assets/models")) {
        const std::string file = "assets/models/" + entry.path().filename().string();
        if (entry.path().extension() == ".glb" && !recorded.count(file))
            faults.push_back(file + ": not made by the script");
    }
    for (const auto& entry : fs::directory_iterator(root / "tools/art")) {
        const std::string file = "tools/art/" + entry.path().filename().string();
        if (entry.is_regular_file() && !recorded.count(file))
            faults.push_back(file + ": not in the record");
    }
    return faults;
}

// An empty list gives "", so a test can compare the full set of faults, order included, with one
// string.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

TEST(ModelRecord, CommittedModelsMatchTheirRecord) {
    const auto faults = RecordFaults(kSource);
    EXPECT_TRUE(faults.empty()) << Lines(faults)
                                << "Run tools/art/make-models.sh and commit what it writes "
                                   "(docs/art.md).";
}

// A copy of what the record covers, changed in the ways that matter, and in one that does not.
TEST(ModelRecord, AChangedModelScriptOrInputIsCaught) {
    const fs::path root = fs::path(testing::TempDir()) / "model-record";
    // A fatal assertion below leaves the copy behind, so a leftover from an earlier run is cleared
    // first.
    fs::remove_all(root);
    const json record = json::parse(ReadFile(kSource / "assets/models/record.json"));
    // The record does not come from its own groups, so it is added by hand.
    std::vector<std::string> files = {"assets/models/record.json"};
    for (const char* group : {"script", "outputs"})
        for (const auto& [file, hash] : record.at(group).items()) files.push_back(file);
    for (const json& input : record.at("inputs")) files.push_back(input.at("file"));
    for (const std::string& f : files) {
        fs::create_directories((root / f).parent_path());
        // Several inputs can be objects of one file, which then appears in the list more than
        // once; without overwriting, the second copy would throw.
        fs::copy_file(kSource / f, root / f, fs::copy_options::overwrite_existing);
    }
    // The untouched copy has to be free of faults, or the lines expected below would prove nothing
    // about the changes.
    ASSERT_TRUE(RecordFaults(root).empty());

    // Laid out anew, and changed away from what the models read: still current.
    json scene = json::parse(ReadFile(root / "assets/scenes/GamePlay.json"));
    // The new key sits at the top of the file, outside the objects that are hashed. An input
    // recorded with the path "" would take in the whole file and fail here.
    scene["comment"] = "a note the models never read";
    std::ofstream(root / "assets/scenes/GamePlay.json") << scene.dump(4);
    EXPECT_EQ(Lines(RecordFaults(root)), "");

    // A joint moved, a byte of a model flipped, a model no script made.
    json* knee = const_cast<json*>(FindObject(scene, "/Player/BindJoints/PelvisRoot/Hips/Leg_R"));
    ASSERT_NE(knee, nullptr);
    (*knee)["position"][1] = -0.06;
    std::ofstream(root / "assets/scenes/GamePlay.json") << scene.dump(1);
    std::string model = ReadFile(root / "assets/models/Turret.glb");
    // One bit changes and the size stays the same, so only the hash can give it away.
    model[model.size() / 2] = char(model[model.size() / 2] ^ 1);
    std::ofstream(root / "assets/models/Turret.glb", std::ios::binary) << model;
    std::ofstream(root / "assets/models/Stray.glb") << "glTF";
    std::ofstream(root / "tools/art/helper.py") << "# new\n";
    // The lines follow the order of checks in RecordFaults: recorded files, inputs, then the two
    // folders. Each folder has a single stray, so the order in which a directory is listed does
    // not matter.
    EXPECT_EQ(Lines(RecordFaults(root)),
              "assets/models/Turret.glb: changed since the models were made\n"
              "assets/scenes/GamePlay.json /Player/BindJoints: changed since the models were "
              "made\n"
              "assets/models/Stray.glb: not made by the script\n"
              "tools/art/helper.py: not in the record\n");
    fs::remove_all(root);
}

json GlbJson(const fs::path& path) {
    const std::string data = ReadFile(path);
    uint32_t length = 0;
    // The JSON text starts at byte 20, after the file header and the chunk's length and type.
    // Anything shorter or without the magic gives a null value, which the caller catches when it
    // looks for "skins".
    if (data.size() < 20 || data.compare(0, 4, "glTF") != 0) return {};
    std::memcpy(&length, data.data() + 12, 4);
    return json::parse(data.substr(20, length));
}

// The skin's joints are the scene's joint objects at the scene's rest (local positions, no
// turn), with the scene's parents, and every clip's tracks name joints the skin has.
TEST(ModelRecord, TheCharacterIsSkinnedToTheScenesJoints) {
    const json glb = GlbJson(kSource / "assets/models/Zorvi.glb");
    ASSERT_TRUE(glb.contains("skins"));
    const json& nodes = glb["nodes"];
    std::set<std::string> joints;
    for (int j : glb["skins"][0]["joints"]) joints.insert(nodes[j]["name"]);

    const json scene = json::parse(ReadFile(kSource / "assets/scenes/GamePlay.json"));
    const json* bind = FindObject(scene, "/Player/BindJoints");
    ASSERT_NE(bind, nullptr);
    size_t matched = 0;
    // The lambda takes itself as `self` in order to recurse. It must return void for the fatal
    // assertion inside, which ends only the current call and not the whole walk.
    const auto walk = [&](const auto& self, const json& object, const std::string& parent,
                          const std::string& path) -> void {
        const std::string name = object.value("name", "");
        // Objects that are not joints pass their parent's joint on unchanged, so a joint below a
        // plain group is still compared with the nearest joint above it.
        std::string joint = parent;
        if (joints.count(name)) {
            ++matched;
            joint = name;
            const auto node = std::find_if(nodes.begin(), nodes.end(),
                                           [&](const json& n) { return n["name"] == name; });
            // A missing position or translation means the origin in both files, so leaving it out
            // equals writing three zeros.
            const json position = object.value("position", json::array({0, 0, 0}));
            const json t = node->value("translation", json::array({0, 0, 0}));
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(t[i].get<double>(), position[i].get<double>(), 1e-6) << path;
            EXPECT_FALSE(node->contains("rotation")) << path;
            EXPECT_FALSE(object.contains("rotation")) << path;
            // Its parent in the file is the nearest joint above it in the scene.
            const auto parentNode = std::find_if(nodes.begin(), nodes.end(), [&](const json& n) {
                if (!n.contains("children")) return false;
                const json& c = n["children"];
                // Children are listed as node indices, so the joint's own index is what to look
                // for.
                const auto at = std::distance(nodes.begin(), node);
                return std::find(c.begin(), c.end(), at) != c.end();
            });
            ASSERT_NE(parentNode, nodes.end()) << path;
            // A joint with no joint above it must still have a parent node, but that node's name
            // is not compared.
            if (!parent.empty()) EXPECT_EQ((*parentNode)["name"], parent) << path;
        }
        for (const json& c : object.value("children", json::array()))
            self(self, c, joint, path + "/" + c.value("name", ""));
    };
    walk(walk, *bind, "", "BindJoints");
    // A joint of the skin that the scene lacks leaves this count short.
    EXPECT_EQ(matched, joints.size());

    const json clips = json::parse(ReadFile(kSource / "assets/animations/zorvi.json"));
    for (const json& clip : clips["clips"])
        for (const json& track : clip["tracks"]) {
            // Only the last part of the path names the joint: "A/B/Hips" gives "Hips". With no
            // slash, npos + 1 wraps to 0 and the whole path is used.
            const std::string path = track["path"];
            EXPECT_TRUE(joints.count(path.substr(path.rfind('/') + 1)))
                << clip["name"] << " moves " << path << ", which the skin lacks";
        }

    // Three indices make a triangle, so 9000 indices count as 3000, the lowest total allowed.
    // Nodes without a skin are left out.
    size_t triangles = 0;
    for (const json& n : nodes)
        if (n.contains("skin"))
            for (const json& p : glb["meshes"][n["mesh"].get<int>()]["primitives"])
                triangles += glb["accessors"][p["indices"].get<int>()]["count"].get<size_t>() / 3;
    EXPECT_GE(triangles, 3000u);
    EXPECT_LE(triangles, 8000u);
}

}  // namespace
}  // namespace zorvi
