// Plays a character's clip set driven by integer parameters, as an animation controller does:
// the parameter "state" picks the clip through the set's state table, and a change of clip
// cross-fades from the pose on screen to the new clip.
//
// Parameters are only read in Update, so a caller may write "state" several times within a tick
// (0, then 2, as a character's free branch does) and only the last value counts. A state code
// that the table does not know, or one that plays the clip already playing, changes nothing;
// a new clip starts from its beginning.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/anim/ClipSet.h"

namespace zorvi {

/// One character's animation state; copies are independent and share the immutable clip set.
class AnimationPlayer {
public:
    /// A player with no clips: Update does nothing, the pose is empty.
    AnimationPlayer() = default;
    /// A player showing the set's initial clip at its start.
    explicit AnimationPlayer(std::shared_ptr<const ClipSet> clipSet);

    /// Replaces the clips and starts over at the initial clip, without a cross-fade.
    void SetClipSet(std::shared_ptr<const ClipSet> clipSet);
    /// The clips played; may be null.
    const std::shared_ptr<const ClipSet>& GetClipSet() const { return clips; }

    /// Sets an integer parameter; "state" selects the clip at the next Update.
    void SetInteger(std::string_view name, int value);
    /// An integer parameter's value, 0 if never set.
    int GetInteger(std::string_view name) const;

    /// Reads the parameters, starts a cross-fade if the clip changes, then advances by
    /// `deltaSeconds` (game or real frame time, as the caller's update mode says) and computes
    /// the pose. Negative or non-finite deltas count as 0.
    void Update(double deltaSeconds);

    /// The pose left by the last Update: one entry per path of GetClipSet()->JointPaths().
    const Pose& Sample() const { return pose; }
    /// The pose of one joint by path, or null if no clip of the set animates it.
    const JointPose* SampleJoint(std::string_view path) const;

    /// Index of the clip playing (the one faded to during a cross-fade), or -1 without clips.
    int CurrentClip() const { return current.clip; }
    /// Name of the clip playing, empty without clips.
    std::string_view CurrentClipName() const;
    /// Seconds into the playing clip, wrapped for looping clips, held at the end otherwise.
    double CurrentTime() const { return current.time; }
    /// Whether the playing clip is non-looping and has reached its end.
    bool IsCurrentClipFinished() const;
    /// Whether a cross-fade is under way.
    bool IsCrossFading() const { return fading; }
    /// Weight of the playing clip in the pose: from 0 at a change of clip up to 1.
    float CrossFadeWeight() const;

private:
    struct Playhead {
        int clip = -1;
        double time = 0.0;
    };

    void Advance(Playhead& head, double deltaSeconds) const;
    void StartClip(int clip);
    void ComputePose();

    std::shared_ptr<const ClipSet> clips;
    std::map<std::string, int, std::less<>> integers;
    Playhead current;
    // What the cross-fade leaves: a clip still playing, or a frozen pose when a fade was cut short.
    bool fading = false;
    bool fadeFromFrozen = false;
    Playhead previous;
    Pose fadeFrom;
    double fadeElapsed = 0.0;
    double fadeDuration = 0.0;
    Pose pose;
    Pose scratch;
};

}  // namespace zorvi
