#pragma once

#include "platform/audio/AudioDevice.h"

namespace zorvi {

// Silent output for machines without sound: accepts everything, renders nothing.
class NullDevice final : public AudioDevice {
public:
    // Reports "null".
    std::string Name() const override { return "null"; }
    // Never audible.
    bool IsAudible() const override { return false; }
    // Ignored.
    void Start(int, const std::shared_ptr<const AudioClip>&, const DeviceVoice&) override {}
    // Ignored.
    void Update(int, const DeviceVoice&) override {}
    // Ignored.
    void Stop(int) override {}
    // Ignored.
    void SetMasterGain(float) override {}
    // Nothing streamed.
    void Feed() override {}
    // Nothing cached.
    void CollectUnused() override {}
    // Renders nothing.
    int RenderingCount() const override { return 0; }
};

}  // namespace zorvi
