// Animation clips as data: one set per character, loaded from a JSON file (format in README.md).
// Rotation keys are Euler angles in degrees in the engine's convention (R = Ry * Rx * Rz), turned
// into quaternions when loaded.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/log/Result.h"

namespace zorvi {

/// A local rotation of a joint at a time in its clip.
struct RotationKey {
    float time = 0.0f;               ///< seconds from the clip's start
    glm::quat rotation{1, 0, 0, 0};  ///< local rotation
};

/// A local position of a joint at a time in its clip.
struct PositionKey {
    float time = 0.0f;         ///< seconds from the clip's start
    glm::vec3 position{0.0f};  ///< local position in units
};

/// The keys of one joint in one clip.
struct Track {
    std::string path;                       ///< child path below the animated object
    std::size_t joint = 0;                  ///< index into ClipSet::JointPaths()
    std::vector<RotationKey> rotationKeys;  ///< at least one, times increasing
    std::vector<PositionKey> positionKeys;  ///< empty when the clip leaves the position alone
};

/// One named animation.
struct Clip {
    std::string name;           ///< unique within its set
    float length = 1.0f;        ///< seconds, above 0
    bool loop = false;          ///< wraps when true, holds the last pose when false
    std::vector<Track> tracks;  ///< at most one per path
};

/// The sampled state of one joint; a joint that the sampled clips do not animate has neither flag.
struct JointPose {
    glm::quat rotation{1, 0, 0, 0};  ///< local rotation, valid when hasRotation
    glm::vec3 position{0.0f};        ///< local position, valid when hasPosition
    bool hasRotation = false;        ///< the pose sets the rotation
    bool hasPosition = false;        ///< the pose sets the position
};

/// A pose: one entry per joint of the clip set, in the order of ClipSet::JointPaths().
using Pose = std::vector<JointPose>;

class ClipSet;

/// A clip set, or where its file is at fault ("<file>: <JSON pointer>: expected ...").
using ClipSetResult = Result<std::shared_ptr<const ClipSet>>;

/// The clips of one character, the table from state codes to clips and the cross-fade time.
/// Immutable once loaded, so one set can be shared by every copy of a character.
class ClipSet {
public:
    /// Cross-fade duration when the file gives none.
    static constexpr float kDefaultCrossFade = 0.15f;

    /// Reads and checks a clip-set file; nothing is returned unless all of it is valid.
    static ClipSetResult LoadFile(const std::string& path);
    /// Checks and builds a clip set from JSON text; `sourceName` names it in faults.
    static ClipSetResult Parse(std::string_view text, std::string_view sourceName);

    /// The clips in file order.
    const std::vector<Clip>& Clips() const { return clips; }
    /// Index of the clip with this name, or -1.
    int FindClip(std::string_view name) const;
    /// Index of the clip that the state code plays, or -1 for a code not in the table.
    int ClipForState(int state) const;
    /// The state table: code to clip index.
    const std::map<int, int>& States() const { return states; }
    /// The clip played before any state is chosen: that of state 0, else the first clip.
    int InitialClip() const;
    /// Seconds over which a change of clip blends from the old pose to the new one.
    float CrossFade() const { return crossFade; }
    /// Every path animated by some clip, in order of first appearance in the file.
    const std::vector<std::string>& JointPaths() const { return jointPaths; }
    /// Index of a path in JointPaths(), or -1.
    int FindJoint(std::string_view path) const;
    /// The file (or source name) the set came from.
    const std::string& Source() const { return source; }

    /// Writes the clip's pose at `time` (clamped into [0, length]) into `pose`, which must have
    /// one entry per joint; joints the clip does not animate get neither flag.
    void SampleClip(int clip, double time, Pose& pose) const;

private:
    friend class ClipSetParser;

    std::string source;
    std::vector<Clip> clips;
    std::map<int, int> states;
    float crossFade = kDefaultCrossFade;
    std::vector<std::string> jointPaths;
};

/// Rotation from Euler angles in degrees in the engine's convention: z, then x, then y.
glm::quat EulerDegreesToQuat(const glm::vec3& degrees);

/// Spherical interpolation the shorter way round, fraction clamped to [0, 1].
glm::quat SlerpShorter(const glm::quat& a, const glm::quat& b, float t);

}  // namespace zorvi
