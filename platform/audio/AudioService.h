// The engine's sound service: the voices, the clips loaded once, and the record of every play.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"

namespace zorvi {

/// The engine's sound: owns the voices, loads clips once, advances with real time, and records
/// every play for the state dump.
/// One played sound, as the state dump lists it.
struct SoundRecord {
    int64_t tick;
    std::string name;
};

class AudioService : public Subsystem {
public:
    /// Opens the best output (OpenAL, or silence when there is no device).
    explicit AudioService(Engine& engine);
    /// With a given output (tests and headless runs pass a silent one).
    AudioService(Engine& engine, std::unique_ptr<AudioDevice> device);

    AudioSystem& System() { return *system_; }
    /// The clip of that name from assets/sounds, read on first use and kept encoded (the output
    /// decodes what it plays, the silent one nothing); null (logged once) if faulty.
    std::shared_ptr<const AudioClip> LoadClip(const std::string& name);
    /// The same, with a fault handed back in `fault` the first time instead of logged: for
    /// what is only heard, whose faults must not reach the run's log.
    std::shared_ptr<const AudioClip> LoadClipQuietly(const std::string& name, std::string* fault);

    void EndOfTick(Engine& engine) override;
    /// Fills the dump's "sounds": every play of the run, with or without a device.
    void AddToDump(Engine& engine, Json& dump) override;

    /// Sounds kept for the dump; older ones are dropped (and counted), so that hours of play
    /// do not grow the memory without end. The busiest fight plays about 1,100 a minute, so the
    /// record is full, and its memory steady, within the first minutes of play.
    static constexpr size_t kMaxSoundRecords = 4096;
    /// Records a played sound for the state dump.
    void RecordSound(const std::string& name);
    /// The most recent kMaxSoundRecords plays, oldest first.
    const std::deque<SoundRecord>& PlayedSounds() const { return sounds_; }
    /// Plays that fell out of PlayedSounds().
    uint64_t DroppedSounds() const { return droppedSounds_; }

private:
    Engine& engine_;
    std::unique_ptr<AudioSystem> system_;
    std::vector<std::string> FilesOf(const std::string& name) const;
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::deque<SoundRecord> sounds_;
    uint64_t droppedSounds_ = 0;
};

}  // namespace zorvi
