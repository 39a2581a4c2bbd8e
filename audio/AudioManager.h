// The game's one registry of named sounds: voices, menu sounds and the theme songs.
#pragma once

#include <string>
#include <vector>

#include "platform/GameApi.h"

namespace zorvi {

/// One named entry of the registry, as the scene data gives it.
struct Sound {
    ZORVI_RECORD(Sound)
    static void Describe(RecordBuilder<Sound>& r);

    std::string name;
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;
    int priority = 128;
    bool loop = false;
    Ref<AudioSource> source;
};

/// Plays, stops and re-levels sounds by name. The first registry of the run stays for the whole
/// run; any later one removes itself as it is created. Each engine has its own.
class AudioManager : public Component {
    ZORVI_COMPONENT(AudioManager)
public:
    std::vector<Sound> sounds;
    /// That engine's live registry; null until its first one is created.
    static AudioManager* Instance(GameContext& game);

    void Play(const std::string& name);
    void StopSound(const std::string& name);
    void AdjustSoundVolume(const std::string& name, float newVolume);
    void AdjustSoundVolumeBack(const std::string& name);
    float GetSoundLength(const std::string& name) const;

    /// The entry of that name (the first when names repeat), or null.
    const Sound* Find(const std::string& name) const;

protected:
    void Awake() override;
    void Update() override;

private:
    void PlayThemeSong();
    Sound* FindEntry(const std::string& name);

    std::string sceneName;
};

}  // namespace zorvi
