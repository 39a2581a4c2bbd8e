/*
 * Feeds JSON text and small files to ClipSet and checks what comes back: a parsed set on success,
 * or an error that tells the file, the place in the JSON and what was expected there. Parsing
 * turns the text into clips, state codes and one list of joint paths for the whole set, with Euler
 * keys stored as quaternions. SampleClip then fills a Pose whose slots follow that joint list, so
 * track joints, path list and pose slots must agree on their numbering. The tests share constant
 * text and an angle helper but no state that changes.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/anim/ClipSet.h"

namespace zorvi {
namespace {

// The order of clips and tracks matters, because the tests check indices: PelvisRoot is met first
// and becomes joint 0, Hips joint 1 and Gun joint 2. Two codes, one of them negative, lead to the
// same clip, and Hips is animated by both clips. The only rotation key of Hips in Shoot sits at
// 0.5, exactly the clip's length, which is still a legal key time.
constexpr const char* kValidSet = R"({
  "crossFade": 0.2,
  "states": {"0": "Idle", "-3": "Idle", "14": "Shoot"},
  "clips": [
    {"name": "Idle", "length": 2, "loop": true, "tracks": [
      {"path": "BindJoints/PelvisRoot", "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]],
       "position": [[0, 0, 1, 0], [2, 0, 3, 0]]},
      {"path": "BindJoints/PelvisRoot/Hips", "rotation": [[0, 10, 20, 30]]}
    ]},
    {"name": "Shoot", "length": 0.5, "loop": false, "tracks": [
      {"path": "BindJoints/PelvisRoot/Hips", "rotation": [[0.5, 0, 0, 0]]},
      {"path": "Gun", "rotation": [[0, 0, 0, 0]]}
    ]}
  ]
})";

// Gives the angle in degrees, 0 to 180, of the turn that leads from one rotation to the other. The
// dot product of unit quaternions is the cosine of half that angle: yaw 0 against yaw 90 gives
// 0.707, acos gives 45, doubled 90. abs is needed because q and -q are the same rotation, and min
// because rounding can push the product just above 1, where acos returns NaN.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST(ClipSetLoad, ReadsAValidSet) {
    ClipSetResult result = ClipSet::Parse(kValidSet, "zorvi.json");
    ASSERT_TRUE(result.Ok()) << result.Error().message;
    // The first star takes the pointer out of the result, the second the set it points to. The
    // reference relies on result staying alive, and on the assertion above having ended the test
    // if parsing failed.
    const ClipSet& set = **result;
    EXPECT_EQ(set.Source(), "zorvi.json");
    EXPECT_FLOAT_EQ(set.CrossFade(), 0.2f);
    ASSERT_EQ(set.Clips().size(), 2u);
    EXPECT_EQ(set.Clips()[1].name, "Shoot");
    EXPECT_FALSE(set.Clips()[1].loop);
    EXPECT_EQ(set.ClipForState(0), 0);
    EXPECT_EQ(set.ClipForState(-3), 0);
    EXPECT_EQ(set.ClipForState(14), 1);
    // Code 1 is not in the states table, and -1 is the answer for that, so callers must check
    // before using it as an index.
    EXPECT_EQ(set.ClipForState(1), -1);
    EXPECT_EQ(set.InitialClip(), 0);
    // A path is listed once, where it first appears across the clips in order. Hips is not added
    // again when Shoot names it, so Gun takes index 2 and not 3.
    EXPECT_EQ(set.JointPaths(), (std::vector<std::string>{"BindJoints/PelvisRoot",
                                                          "BindJoints/PelvisRoot/Hips", "Gun"}));
    // The joint number refers to the list of the whole set, not to the track's position in its
    // clip: track 0 of Shoot is joint 1.
    EXPECT_EQ(set.Clips()[1].tracks[0].joint, 1u);
    EXPECT_EQ(set.Clips()[1].tracks[1].joint, 2u);

    // The default cross-fade, and the first clip when no state 0 is given.
    auto bare = ClipSet::Parse(
        R"({"states": {}, "clips": [{"name": "A", "length": 1, "loop": false, "tracks": []}]})",
        "bare.json");
    ASSERT_TRUE(bare.Ok()) << bare.Error().message;
    EXPECT_FLOAT_EQ((*bare)->CrossFade(), ClipSet::kDefaultCrossFade);
    EXPECT_EQ((*bare)->InitialClip(), 0);
}

TEST(ClipSetLoad, EulerKeysFollowTheEngineConvention) {
    // Positive pitch tilts forward downwards, positive yaw turns it right, and a mixed rotation
    // applies z, then x, then y.
    glm::vec3 f = EulerDegreesToQuat({30, 0, 0}) * glm::vec3(0, 0, 1);
    // Forward (0, 0, 1) pitched by 30 degrees ends at y = -sin 30 = -0.5 and z = cos 30, about
    // 0.866.
    EXPECT_NEAR(f.y, -0.5f, 1e-6);
    EXPECT_NEAR(f.z, std::sqrt(3.0f) / 2, 1e-6);
    f = EulerDegreesToQuat({0, 90, 0}) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.x, 1.0f, 1e-6);
    // A quaternion product applies its rightmost factor first, so this turns 30 about z, then 10
    // about x, then 20 about y. Swapping factors would give a different rotation.
    glm::quat zxy = glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 1, 0)) *
                    glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)) *
                    glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    EXPECT_LT(AngleBetween(EulerDegreesToQuat({10, 20, 30}), zxy), 1e-3f);

    auto result = ClipSet::Parse(kValidSet, "zorvi.json");
    ASSERT_TRUE(result.Ok());
    // The Hips key in Idle is [0, 10, 20, 30]: time first, then the same three angles as above.
    // The match shows that parsing has already converted the key to a quaternion.
    EXPECT_LT(AngleBetween((*result)->Clips()[0].tracks[1].rotationKeys[0].rotation, zxy), 1e-3f);
}

TEST(ClipSetLoad, SamplesBetweenKeys) {
    auto result = ClipSet::Parse(R"({"states": {}, "clips": [
      {"name": "Turn", "length": 2, "loop": false, "tracks": [
        {"path": "A", "rotation": [[0.5, 0, 0, 0], [1.5, 0, 270, 0]],
         "position": [[0, 0, 0, 0], [1, 2, 4, -6]]},
        {"path": "B", "rotation": [[0, 0, 0, 0]]}]},
      {"name": "Other", "length": 1, "loop": false, "tracks": [
        {"path": "C", "rotation": [[0, 0, 0, 0]]}]}]})",
                                 "turn.json");
    ASSERT_TRUE(result.Ok()) << result.Error().message;
    const ClipSet& set = **result;
    // SampleClip writes by joint index, so the pose needs a slot for each path of the set: A is 0,
    // B is 1 and C is 2, even though Turn never moves C.
    Pose pose(set.JointPaths().size());

    struct Case {
        double time;
        float yaw;  // the key at 270 degrees is reached the shorter way, through -45
        glm::vec3 position;
    };
    // Rotation keys lie at 0.5 and 1.5, position keys at 0 and 1, so each track finds its own
    // interval. At time 1.0 the yaw is halfway from 0 to 270, which is the same as -90, hence -45,
    // while the position has just reached its last key. Time 0.5 gives half of (2, 4, -6). Before
    // the first key and after the last, even beyond the clip's length of 2, the nearest key is
    // held.
    const Case cases[] = {
        {0.0, 0, {0, 0, 0}},    {0.5, 0, {1, 2, -3}},   {1.0, -45, {2, 4, -6}},
        {1.5, -90, {2, 4, -6}}, {9.0, -90, {2, 4, -6}}, {-1.0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time));
        set.SampleClip(0, c.time, pose);
        ASSERT_TRUE(pose[0].hasRotation);
        ASSERT_TRUE(pose[0].hasPosition);
        EXPECT_LT(AngleBetween(pose[0].rotation, EulerDegreesToQuat({0, c.yaw, 0})), 1e-2f);
        EXPECT_NEAR(glm::distance(pose[0].position, c.position), 0.0f, 1e-5);
        // Rotation and position have separate flags: B has no position keys, so its slot must not
        // claim a position.
        EXPECT_TRUE(pose[1].hasRotation);
        EXPECT_FALSE(pose[1].hasPosition);
        EXPECT_FALSE(pose[2].hasRotation);  // animated only by the other clip
    }
    set.SampleClip(7, 0.0, pose);  // no such clip: nothing set, no fault
    // The last round of the loop left this flag set in the same pose, so finding it false shows
    // that sampling clears old values even when the index is out of range.
    EXPECT_FALSE(pose[0].hasRotation);
}

struct BadCase {
    const char* text;
    const char* error;  // the expected tail of "bad.json: <error>"
};

TEST(ClipSetLoad, RejectsFaultsWithTheirPlace) {
    // A valid clip to splice faults around.
    const std::string ok = R"({"name": "Idle", "length": 1, "loop": true, "tracks": [
        {"path": "Hips", "rotation": [[0, 0, 0, 0]]}]})";
    // A bare member without braces, so that each case can put it into an object of its own beside
    // a faulty part.
    const std::string s = R"("states": {"0": "Idle"})";
    // Each pair holds the text and the start of the message after the file name. Some texts carry
    // two faults to fix which is reported: the clip with length 1e39 also has a loop of 1, but the
    // length comes first. The cut-off text is 25 characters long, so its error is at column 26,
    // just past the end. Places are JSON Pointers, where a slash inside a key is written ~1, so
    // key "a/b" appears as a~1b.
    const std::string cases[][2] = {
        {"", "invalid JSON: "},
        {"{\"states\": {}, \"clips\": [", "invalid JSON: parse error at line 1, column 26"},
        {"[]",
         "(top level): expected an object with \"clips\" and \"states\", found an array of 0"},
        {"{" + s + "}",
         "(top level): expected an object with \"clips\" and \"states\" with the "
         "field \"clips\""},
        {"{" + s + ", \"clips\": [" + ok + "], \"crossfade\": 1}",
         "/crossfade: expected only the fields \"clips\", \"states\", \"crossFade\" here, found "
         "the field \"crossfade\""},
        {"{" + s + ", \"clips\": [" + ok + "], \"crossFade\": -0.1}",
         "/crossFade: expected a cross-fade time in seconds, 0 or more, found -0.1"},
        {"{" + s + ", \"clips\": []}",
         "/clips: expected a non-empty array of clips, found an "
         "array of 0"},
        {"{" + s + ", \"clips\": [" + ok + ", " + ok + "]}",
         "/clips/1/name: expected a clip name not used before (/clips/0 has it), found \"Idle\""},
        {"{" + s + R"(, "clips": [{"name": "", "length": 1, "loop": true, "tracks": []}]})",
         "/clips/0/name: expected a non-empty clip name, found \"\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 0, "loop": true, "tracks": []}]})",
         "/clips/0/length: expected a length in seconds above 0, found 0"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1e39, "loop": 1, "tracks": []}]})",
         "/clips/0/length: expected a length in seconds above 0 within the range of a float"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": 1, "tracks": []}]})",
         "/clips/0/loop: expected true or false, found 1"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true}]})",
         "/clips/0: expected a clip object with the field \"tracks\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A/", "rotation": [[0, 0, 0, 0]]}]}]})",
         "/clips/0/tracks/0/path: expected a child path such as \"BindJoints/PelvisRoot/Hips\" "
         "(names joined by single slashes), found \"A/\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0, 0, 0, 0]]}, {"path": "A", "rotation": [[0, 0, 0, 0]]}
            ]}]})",
         "/clips/0/tracks/1/path: expected a path not used by another track of this clip "
         "(tracks/0 has it), found \"A\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": []}]}]})",
         "/clips/0/tracks/0/rotation: expected a non-empty array of keys [t, x, y, z] with Euler "
         "angles in degrees, found an array of 0"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "position": [[0, 0, 0, 0]]}]}]})",
         "/clips/0/tracks/0: expected a track object with the field \"rotation\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0, 0, 0, 0], [0.5, 0, 0, 0], [1, 0, 0]]}]}]})",
         "/clips/0/tracks/0/rotation/2: expected a key [t, x, y, z] with Euler angles in degrees "
         "of 4 numbers, found an array of 3"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0, 0, "90", 0]]}]}]})",
         "/clips/0/tracks/0/rotation/0/2: expected a number, found \"90\""},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0, 0, 0, 0]], "position": [[1.5, 0, 0, 0]]}]}]})",
         "/clips/0/tracks/0/position/0/0: expected a key time between 0 and the clip's length 1, "
         "found 1.5"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0.5, 0, 0, 0], [0.5, 1, 0, 0]]}]}]})",
         "/clips/0/tracks/0/rotation/1/0: expected a key time later than the previous key's 0.5, "
         "found 0.5"},
        {"{" + s + R"(, "clips": [{"name": "Idle", "length": 1, "loop": true, "tracks": [
            {"path": "A", "rotation": [[0, 0, 0, 0]], "scale": []}]}]})",
         "/clips/0/tracks/0/scale: expected only the fields \"path\", \"rotation\", \"position\" "
         "here, found the field \"scale\""},
        {R"({"states": {"0": "Idel"}, "clips": [)" + ok + "]}",
         "/states/0: expected the name of a clip in /clips, found \"Idel\""},
        {R"({"states": {"01": "Idle"}, "clips": [)" + ok + "]}",
         "/states/01: expected a whole-number state code such as \"14\" as the key, found \"01\""},
        {R"({"states": {"a/b": "Idle"}, "clips": [)" + ok + "]}",
         "/states/a~1b: expected a whole-number state code such as \"14\" as the key"},
        {R"({"states": {"99999999999": "Idle"}, "clips": [)" + ok + "]}",
         "/states/99999999999: expected a whole-number state code"},
        {R"({"states": {"2": 2}, "clips": [)" + ok + "]}",
         "/states/2: expected the name of a clip, found 2"},
        {R"({"states": {"0": "Idle", "0": "Idle"}, "clips": [)" + ok + "]}",
         "/states/0: expected each key once in an object, found \"0\" twice"},
        {"{" + s + ", \"clips\": [" + ok + R"(, {"name": "B", "name": "C"}]})",
         "/clips/1/name: expected each key once in an object, found \"name\" twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        ClipSetResult result = ClipSet::Parse(c[0], "bad.json");
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Error().file, "bad.json");
        const std::string expected = "bad.json: " + c[1];
        // Only the beginning is compared, so a case may stop before the parser's own wording or
        // the value found. A message shorter than expected simply compares unequal.
        EXPECT_EQ(result.Error().message.substr(0, expected.size()), expected)
            << result.Error().message;
    }
}

TEST(ClipSetLoad, ReadsFilesAndNamesTheMissingOne) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("zorvi_anim_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path good = dir / "zorvi.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFile opens it.
    std::ofstream(good) << kValidSet;
    auto loaded = ClipSet::LoadFile(good.string());
    ASSERT_TRUE(loaded.Ok()) << loaded.Error().message;
    EXPECT_EQ((*loaded)->Source(), good.string());

    fs::path bad = dir / "broken.json";
    // This is well-formed JSON with an allowed empty states table, so the number in place of a
    // clip is the only fault to report.
    std::ofstream(bad) << "{\n  \"states\": {},\n  \"clips\": [1]\n}\n";
    auto broken = ClipSet::LoadFile(bad.string());
    ASSERT_FALSE(broken.Ok());
    EXPECT_EQ(broken.Error().message, bad.string() + ": /clips/0: expected a clip object, found 1");
    // The message is put together from file, place and expectation; these two checks make sure the
    // parts can also be read one by one.
    EXPECT_EQ(broken.Error().place, "/clips/0");
    EXPECT_EQ(broken.Error().expected, "a clip object, found 1");

    auto missing = ClipSet::LoadFile((dir / "none.json").string());
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Error().message, (dir / "none.json").string() + ": cannot open the file");
    // A folder exists but holds no text to parse. Only the path is looked for in the message,
    // which leaves the wording open.
    auto directory = ClipSet::LoadFile(dir.string());
    EXPECT_FALSE(directory.Ok());
    EXPECT_NE(directory.Error().message.find(dir.string()), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zorvi
