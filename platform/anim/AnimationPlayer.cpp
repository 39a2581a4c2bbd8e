/*
 * Turns a state parameter and elapsed time into one pose per tick. Update chooses the clip,
 * StartClip records what to fade from, Advance moves the playheads and ComputePose samples and
 * blends, in that order, so a new clip has already moved on by the end of the tick that starts it.
 * SetClipSet gives the three pose buffers one entry per joint of the set, and Blend walks them in
 * step, relying on equal sizes.
 */
#include "platform/anim/AnimationPlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorvi {

namespace {

constexpr std::string_view kStateParameter = "state";

// Lengths come from the file as floats while time adds up in doubles: a clip or fade this close
// to its end has reached it, so that 24 ticks of 1/60 s play a 0.4 s clip to the end.
constexpr double kEndTolerance = 1e-6;

// Blends `to` over `from` by `weight`; a joint that only one side animates keeps that side.
void Blend(const Pose& from, const Pose& to, float weight, Pose& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const JointPose& a = from[i];
        const JointPose& b = to[i];
        JointPose& o = out[i];
        o.hasRotation = a.hasRotation || b.hasRotation;
        if (a.hasRotation && b.hasRotation)
            o.rotation = SlerpShorter(a.rotation, b.rotation, weight);
        else
            o.rotation = b.hasRotation ? b.rotation : a.rotation;
        o.hasPosition = a.hasPosition || b.hasPosition;
        if (a.hasPosition && b.hasPosition)
            o.position = glm::mix(a.position, b.position, weight);
        else
            o.position = b.hasPosition ? b.position : a.position;
    }
}

}  // namespace

AnimationPlayer::AnimationPlayer(std::shared_ptr<const ClipSet> clipSet) {
    SetClipSet(std::move(clipSet));
}

void AnimationPlayer::SetClipSet(std::shared_ptr<const ClipSet> clipSet) {
    clips = std::move(clipSet);
    std::size_t joints = clips ? clips->JointPaths().size() : 0;
    pose.assign(joints, JointPose{});
    scratch.assign(joints, JointPose{});
    fadeFrom.assign(joints, JointPose{});
    // A fade still under way would go on using a clip index and a frozen pose that belong to the
    // old set.
    fading = false;
    current = {clips ? clips->InitialClip() : -1, 0.0};
    // Start on the clip the "state" already set asks for, if any.
    if (clips) {
        // A "state" never set reads as 0, which either names the initial clip again or gives -1
        // and leaves it in place.
        int wanted = clips->ClipForState(GetInteger(kStateParameter));
        if (wanted >= 0) current.clip = wanted;
    }
    ComputePose();
}

void AnimationPlayer::SetInteger(std::string_view name, int value) {
    auto it = integers.find(name);
    if (it == integers.end())
        integers.emplace(std::string(name), value);
    else
        it->second = value;
}

int AnimationPlayer::GetInteger(std::string_view name) const {
    auto it = integers.find(name);
    return it == integers.end() ? 0 : it->second;
}

void AnimationPlayer::Update(double deltaSeconds) {
    if (!clips || current.clip < 0) return;
    // A NaN would otherwise stay in a looping clip's playhead, since fmod of NaN is NaN.
    if (!std::isfinite(deltaSeconds) || deltaSeconds < 0.0) deltaSeconds = 0.0;

    int wanted = clips->ClipForState(GetInteger(kStateParameter));
    if (wanted >= 0 && wanted != current.clip) StartClip(wanted);

    Advance(current, deltaSeconds);
    if (fading) {
        if (!fadeFromFrozen) Advance(previous, deltaSeconds);
        fadeElapsed += deltaSeconds;
        // The default fade of 0.15f is slightly more than 0.15 as a double, so nine ticks of 1/60
        // s fall just short of it; the tolerance ends the fade there and not a tick later.
        if (fadeElapsed >= fadeDuration - kEndTolerance) fading = false;
    }
    ComputePose();
}

void AnimationPlayer::StartClip(int clip) {
    double duration = clips->CrossFade();
    if (duration > 0.0) {
        if (fading) {
            // Cut short: fade on from exactly what is shown now, so nothing jumps.
            fadeFrom = pose;
            fadeFromFrozen = true;
        } else {
            previous = current;
            fadeFromFrozen = false;
        }
        fading = true;
        fadeElapsed = 0.0;
        fadeDuration = duration;
    } else {
        fading = false;
    }
    // Done last, because the branch above still copies the old playhead into previous.
    current = {clip, 0.0};
}

void AnimationPlayer::Advance(Playhead& head, double deltaSeconds) const {
    const Clip& clip = clips->Clips()[static_cast<std::size_t>(head.clip)];
    double length = clip.length;
    head.time += deltaSeconds;
    if (head.time < length - kEndTolerance) return;
    if (clip.loop) {
        // Takes any number of laps in one step: 2.5 s into a 1 s clip becomes 0.5.
        head.time = std::fmod(head.time, length);
        // A time of 0.9999995 in a 1 s clip counts as the end, yet fmod leaves it as it is; it
        // goes to 0 so that the first key shows, not the last.
        if (head.time >= length - kEndTolerance) head.time = 0.0;
    } else {
        // Set to the exact length because IsCurrentClipFinished compares without a tolerance.
        head.time = length;
    }
}

void AnimationPlayer::ComputePose() {
    if (!clips || current.clip < 0) return;
    if (!fading) {
        clips->SampleClip(current.clip, current.time, pose);
        return;
    }
    clips->SampleClip(current.clip, current.time, scratch);
    const Pose* from = &fadeFrom;
    // fadeFrom serves as the sampling buffer while the old clip still plays, but holds the only
    // copy of a frozen pose, which sampling would overwrite.
    if (!fadeFromFrozen) {
        clips->SampleClip(previous.clip, previous.time, fadeFrom);
    }
    Blend(*from, scratch, CrossFadeWeight(), pose);
}

const JointPose* AnimationPlayer::SampleJoint(std::string_view path) const {
    if (!clips) return nullptr;
    int joint = clips->FindJoint(path);
    return joint < 0 ? nullptr : &pose[static_cast<std::size_t>(joint)];
}

std::string_view AnimationPlayer::CurrentClipName() const {
    if (!clips || current.clip < 0) return {};
    return clips->Clips()[static_cast<std::size_t>(current.clip)].name;
}

bool AnimationPlayer::IsCurrentClipFinished() const {
    if (!clips || current.clip < 0) return false;
    const Clip& clip = clips->Clips()[static_cast<std::size_t>(current.clip)];
    return !clip.loop && current.time >= clip.length;
}

float AnimationPlayer::CrossFadeWeight() const {
    if (!fading || fadeDuration <= 0.0) return 1.0f;
    return static_cast<float>(std::clamp(fadeElapsed / fadeDuration, 0.0, 1.0));
}

}  // namespace zorvi
