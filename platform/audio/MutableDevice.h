// A sound output with a mute switch in front of another: what is playing, and every play the
// audio system records, stays as it is; only what reaches the speakers goes silent. The viewer
// of a replayed fight mutes the game behind it, and its own fight above 1x.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace zorvi {

class MutableDevice final : public AudioDevice {
public:
    explicit MutableDevice(std::unique_ptr<AudioDevice> inner) : inner_(std::move(inner)) {}

    void SetMuted(bool muted) {
        muted_ = muted;
        inner_->SetMasterGain(muted_ ? 0.0f : gain_);
    }
    bool Muted() const { return muted_; }

    // The output's own name: dumps name the device that sounds, not this switch.
    std::string Name() const override { return inner_->Name(); }
    bool IsAudible() const override { return inner_->IsAudible(); }
    void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
               const DeviceVoice& voice) override {
        inner_->Start(slot, clip, voice);
    }
    void Update(int slot, const DeviceVoice& voice) override { inner_->Update(slot, voice); }
    void Stop(int slot) override { inner_->Stop(slot); }
    void SetMasterGain(float gain) override {
        gain_ = gain;
        inner_->SetMasterGain(muted_ ? 0.0f : gain_);
    }
    void Feed() override { inner_->Feed(); }
    void CollectUnused() override { inner_->CollectUnused(); }
    int RenderingCount() const override { return inner_->RenderingCount(); }

private:
    std::unique_ptr<AudioDevice> inner_;
    float gain_ = 1.0f;
    bool muted_ = false;
};

}  // namespace zorvi
