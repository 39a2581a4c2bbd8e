/*
 * Samples keyframe tracks into poses. SampleClip clamps the time to the clip, then for each track
 * has Bracket find the keys on either side, and interpolates rotations the shorter way round and
 * positions in a straight line. The lookups by name, state and path give -1 when nothing matches.
 * The set itself is only read, so sampling changes nothing but the caller's pose.
 */
#include "platform/anim/ClipSet.h"

#include <algorithm>
#include <cmath>
#include "platform/math/Math.h"

namespace zorvi {

namespace {

// Index of the first key later than `time`; keys are sorted by strictly increasing time.
template <typename Key>
std::size_t KeyAfter(const std::vector<Key>& keys, double time) {
    auto it = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const Key& key) { return t < key.time; });
    return static_cast<std::size_t>(it - keys.begin());
}

// The pair of keys around `time` and the fraction between them; both the same key outside.
template <typename Key>
void Bracket(const std::vector<Key>& keys, double time, std::size_t& a, std::size_t& b,
             float& fraction) {
    // With keys at 0, 0.5 and 1 and a time of 0.75, KeyAfter gives 2, so a is 1, b is 2 and the
    // fraction is 0.25 / 0.5 = 0.5. The list must not be empty, since index 0 is given out even
    // then; SampleClip checks first.
    std::size_t after = KeyAfter(keys, time);
    if (after == 0) {
        a = b = 0;
        fraction = 0.0f;
    } else if (after == keys.size()) {
        a = b = keys.size() - 1;
        fraction = 0.0f;
    } else {
        a = after - 1;
        b = after;
        // Above 0 because key times strictly increase, so the division below is sound.
        double span = static_cast<double>(keys[b].time) - keys[a].time;
        fraction = static_cast<float>((time - keys[a].time) / span);
    }
}

}  // namespace

glm::quat EulerDegreesToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    return glm::normalize(math::AngleAxis(r.y, glm::vec3(0, 1, 0)) *
                          math::AngleAxis(r.x, glm::vec3(1, 0, 0)) *
                          math::AngleAxis(r.z, glm::vec3(0, 0, 1)));
}

glm::quat SlerpShorter(const glm::quat& a, const glm::quat& target, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    glm::quat b = target;
    float cosine = glm::dot(a, b);
    // q and -q are the same rotation, but a negative dot product means blending would go the long
    // way round; flipping one sign picks the short way.
    if (cosine < 0.0f) {
        b = -b;
        cosine = -cosine;
    }
    if (cosine > 0.9995f) {
        // Nearly the same rotation: a normalised straight blend avoids dividing by ~0.
        return glm::normalize(a * (1.0f - t) + b * t);
    }
    float angle = math::Acos(cosine);
    float s = math::Sin(angle);
    return glm::normalize(a * (math::Sin((1.0f - t) * angle) / s) + b * (math::Sin(t * angle) / s));
}

int ClipSet::FindClip(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

int ClipSet::ClipForState(int state) const {
    auto it = states.find(state);
    return it == states.end() ? -1 : it->second;
}

int ClipSet::InitialClip() const {
    if (clips.empty()) return -1;
    int clip = ClipForState(0);
    return clip >= 0 ? clip : 0;
}

int ClipSet::FindJoint(std::string_view path) const {
    for (std::size_t i = 0; i < jointPaths.size(); ++i)
        if (jointPaths[i] == path) return static_cast<int>(i);
    return -1;
}

void ClipSet::SampleClip(int clipIndex, double time, Pose& pose) const {
    // Only the flags are reset; old rotations and positions stay in the entries and mean nothing
    // until a track sets the flag again.
    for (JointPose& joint : pose) joint.hasRotation = joint.hasPosition = false;
    if (clipIndex < 0 || static_cast<std::size_t>(clipIndex) >= clips.size()) return;
    const Clip& clip = clips[static_cast<std::size_t>(clipIndex)];
    // Must come before the clamp, which lets NaN through. Infinity also becomes 0 here, not the
    // clip's end.
    if (!std::isfinite(time)) time = 0.0;
    time = std::clamp(time, 0.0, static_cast<double>(clip.length));

    for (const Track& track : clip.tracks) {
        // A pose with too few entries loses the joints beyond its end and is not written past it.
        if (track.joint >= pose.size()) continue;
        JointPose& joint = pose[track.joint];
        std::size_t a = 0, b = 0;
        float f = 0.0f;
        if (!track.rotationKeys.empty()) {
            Bracket(track.rotationKeys, time, a, b, f);
            joint.rotation =
                SlerpShorter(track.rotationKeys[a].rotation, track.rotationKeys[b].rotation, f);
            joint.hasRotation = true;
        }
        if (!track.positionKeys.empty()) {
            Bracket(track.positionKeys, time, a, b, f);
            joint.position =
                glm::mix(track.positionKeys[a].position, track.positionKeys[b].position, f);
            joint.hasPosition = true;
        }
    }
}

}  // namespace zorvi
