/*
 * Keeps a fixed table of voice slots, decides which play gets which slot, and passes the result to
 * an output device. Play uses the first gameSlots slots and PlayAside the rest; both end in Start,
 * which returns a handle made of the slot and its generation. Later calls go through Find, which
 * turns away handles of ended voices. Advance ends voices by their own playhead and never asks the
 * device, so a silent output gives the same answers as a real one.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/glm.hpp>

#include "platform/audio/NullDevice.h"

namespace zorvi {

namespace {

// Absorbs rounding when whole frames of 1/60 s add up to exactly the clip's length.
constexpr double kEndTolerance = 1e-9;

// NaN and infinity take the fallback instead of being clamped: a pitch of 100 becomes 16, but an
// infinite pitch becomes 1.
float Clean(float value, float fallback, float lo, float hi) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

// The clamp repeats the one in the other constructor so that the device is asked for one voice per
// slot: a request for 2000 gives 1024 + 4 on both sides.
AudioSystem::AudioSystem(AudioLogFn log, int maxVoices)
    : AudioSystem(AudioDevice::OpenBest(OrStandardError(log),
                                        std::clamp(maxVoices, 1, 1024) + kAsideVoices),
                  log, maxVoices) {}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device, AudioLogFn log, int maxVoices)
    : device(device ? std::move(device) : std::make_unique<NullDevice>()),
      log(OrStandardError(std::move(log))),
      slots(static_cast<std::size_t>(std::clamp(maxVoices, 1, 1024) + kAsideVoices)),
      gameSlots(std::clamp(maxVoices, 1, 1024)) {
    // The parameter hides the member and has been moved from, hence `this->`.
    this->device->SetMasterGain(listenerVolume);
}

AudioSystem::~AudioSystem() {
    // Runs while the device member still exists, so each live voice is stopped on it.
    StopAll();
}

AudioSystem::Voice* AudioSystem::Find(VoiceHandle voice) {
    return const_cast<Voice*>(static_cast<const AudioSystem*>(this)->Find(voice));
}

const AudioSystem::Voice* AudioSystem::Find(VoiceHandle voice) const {
    // The low half holds slot + 1 and the high half the generation: 0x0000000200000005 means
    // slots[4] in generation 2. Index 0 is kNoVoice.
    std::uint64_t index = (voice & 0xFFFFFFFFu);
    if (index == 0 || index > slots.size()) return nullptr;
    const Voice& slot = slots[index - 1];
    // The generation check keeps an old handle from reaching a newer voice in the same slot.
    if (!slot.clip || slot.generation != static_cast<std::uint32_t>(voice >> 32)) return nullptr;
    return &slot;
}

// Returns the first free game slot, or else picks a victim by highest priority number, then lowest
// serial. With priorities 128, 200, 200 and serials 5, 9, 7 the third voice is chosen. A newcomer
// at 200 takes its slot, while one at 201 gets -1.
int AudioSystem::ChooseSlot(int priority) {
    int victim = -1;
    for (int i = 0; i < gameSlots; ++i) {
        const Voice& v = slots[static_cast<std::size_t>(i)];
        if (!v.clip) return i;
        if (victim < 0) {
            victim = i;
            continue;
        }
        const Voice& worst = slots[static_cast<std::size_t>(victim)];
        if (v.priority > worst.priority ||
            (v.priority == worst.priority && v.startSerial < worst.startSerial)) {
            victim = i;
        }
    }
    // Counted before the decision, since both a refusal and an eviction are a lost play.
    ++dropped;
    // Ties go to the newcomer: a repeated effect should be heard rather than its stale copy.
    if (slots[static_cast<std::size_t>(victim)].priority < priority) return -1;
    Release(victim);
    return victim;
}

// The generation stays in the freed slot, so the next Start counts on from it and old handles stay
// dead.
void AudioSystem::Release(int slot) {
    Voice& v = slots[static_cast<std::size_t>(slot)];
    if (!v.clip) return;
    device->Stop(slot);
    v.clip.reset();
}

// Works out what the device should output from the voice and the listener pose. At volume 1, blend
// 0.5 and distance 4, the attenuation is 1/4 and the gain 0.5 + 0.5 * 0.25 = 0.625.
DeviceVoice AudioSystem::Render(const Voice& voice) const {
    DeviceVoice out;
    out.pitch = voice.pitch;
    out.loop = voice.loop;
    float blend = voice.spatialBlend;
    float attenuation = 1.0f;
    glm::vec3 ahead(0.0f, 0.0f, -1.0f);
    glm::vec3 direction = ahead;
    if (blend > 0.0f) {
        // Listener space is x right, y up, z forward; OpenAL looks down -z.
        glm::vec3 local = glm::inverse(listenerRotation) * (voice.position - listenerPosition);
        float distance = glm::length(local);
        // A distance that is not finite leaves the voice unattenuated and straight ahead, so no
        // NaN reaches the device.
        if (std::isfinite(distance)) {
            attenuation = kMinDistance / std::clamp(distance, kMinDistance, kMaxDistance);
            // At the listener's own position there is no direction to divide out, so the sound
            // stays ahead.
            if (distance > 1e-6f) {
                glm::vec3 toward(local.x / distance, local.y / distance, -local.z / distance);
                direction = (1.0f - blend) * ahead + blend * toward;
                // A source exactly behind at blend 0.5 cancels the ahead vector to zero; ahead is
                // used then.
                if (glm::length(direction) < 1e-6f) direction = ahead;
            }
        }
    }
    out.gain = voice.volume * ((1.0f - blend) + blend * attenuation);
    out.direction = direction;
    return out;
}

void AudioSystem::Push(int slot) {
    device->Update(slot, Render(slots[static_cast<std::size_t>(slot)]));
}

VoiceHandle AudioSystem::Play(const std::shared_ptr<const AudioClip>& clip,
                              const PlayParams& params) {
    if (!clip) return kNoVoice;
    // Clamped before the comparison, because the stored priorities are clamped too.
    int priority = std::clamp(params.priority, kHighestPriority, kLowestPriority);
    int slot = ChooseSlot(priority);
    if (slot < 0) return kNoVoice;
    return Start(slot, clip, params);
}

VoiceHandle AudioSystem::PlayAside(const std::shared_ptr<const AudioClip>& clip,
                                   const PlayParams& params) {
    if (!clip) return kNoVoice;
    // Begins with the first aside slot as the oldest and moves to any with a lower serial; a free
    // slot ends the search. ChooseSlot is not involved, so the dropped count stays as it is.
    int slot = gameSlots;
    for (int i = gameSlots; i < static_cast<int>(slots.size()); ++i) {
        const Voice& v = slots[static_cast<std::size_t>(i)];
        if (!v.clip) {
            slot = i;
            break;
        }
        if (v.startSerial < slots[static_cast<std::size_t>(slot)].startSerial) slot = i;
    }
    Release(slot);
    return Start(slot, clip, params);
}

VoiceHandle AudioSystem::Start(int slot, const std::shared_ptr<const AudioClip>& clip,
                               const PlayParams& params) {
    const int priority = std::clamp(params.priority, kHighestPriority, kLowestPriority);
    Voice& v = slots[static_cast<std::size_t>(slot)];
    v.clip = clip;
    // Skips 0 when the 32-bit count wraps, so a used slot never returns to the generation of an
    // unused one.
    v.generation = v.generation + 1 == 0 ? 1 : v.generation + 1;
    v.startSerial = nextSerial++;
    v.playhead = 0.0;
    v.volume = Clean(params.volume, 0.0f, 0.0f, kMaxVolume);
    v.pitch = Clean(params.pitch, 1.0f, kMinPitch, kMaxPitch);
    v.loop = params.loop;
    v.priority = priority;
    v.spatialBlend = Clean(params.spatialBlend, 0.0f, 0.0f, 1.0f);
    v.position = params.position;
    // Comes after all the fields are set, since Render reads them.
    device->Start(slot, clip, Render(v));
    return (static_cast<VoiceHandle>(v.generation) << 32) | static_cast<VoiceHandle>(slot + 1);
}

void AudioSystem::Stop(VoiceHandle voice) {
    // Find goes first, so a stale handle cannot end the voice that now holds the slot.
    if (Find(voice)) Release(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
}

void AudioSystem::StopAll() {
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) Release(i);
}

bool AudioSystem::IsPlaying(VoiceHandle voice) const {
    return Find(voice) != nullptr;
}

// A sound source sets its voice's fields on every tick; only a change reaches the device. What
// the device is told depends on nothing else but the listener, whose moves push every voice
// that hears them.
void AudioSystem::SetVolume(VoiceHandle voice, float volume) {
    if (Voice* v = Find(voice)) {
        const float clean = Clean(volume, 0.0f, 0.0f, kMaxVolume);
        if (clean == v->volume) return;
        v->volume = clean;
        Push(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
    }
}

void AudioSystem::SetPitch(VoiceHandle voice, float pitch) {
    if (Voice* v = Find(voice)) {
        // The cleaned value is compared, so a field left at 20 becomes 16 on every tick and is
        // pushed only once.
        const float clean = Clean(pitch, 1.0f, kMinPitch, kMaxPitch);
        if (clean == v->pitch) return;
        v->pitch = clean;
        Push(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
    }
}

void AudioSystem::SetLoop(VoiceHandle voice, bool loop) {
    if (Voice* v = Find(voice)) {
        if (loop == v->loop) return;
        v->loop = loop;
        Push(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
    }
}

void AudioSystem::SetSpatialBlend(VoiceHandle voice, float blend) {
    if (Voice* v = Find(voice)) {
        const float clean = Clean(blend, 0.0f, 0.0f, 1.0f);
        if (clean == v->spatialBlend) return;
        v->spatialBlend = clean;
        Push(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
    }
}

void AudioSystem::SetPosition(VoiceHandle voice, const glm::vec3& position) {
    if (Voice* v = Find(voice)) {
        if (position == v->position) return;
        // Stored even at blend 0, so that a later SetSpatialBlend starts from the current place.
        v->position = position;
        if (v->spatialBlend > 0.0f) Push(static_cast<int>((voice & 0xFFFFFFFFu) - 1));
    }
}

double AudioSystem::PlaybackTime(VoiceHandle voice) const {
    const Voice* v = Find(voice);
    return v ? v->playhead : 0.0;
}

float AudioSystem::EffectiveGain(VoiceHandle voice) const {
    const Voice* v = Find(voice);
    return v ? Render(*v).gain : 0.0f;
}

void AudioSystem::SetListenerVolume(float volume) {
    listenerVolume = Clean(volume, 0.0f, 0.0f, 1.0f);
    device->SetMasterGain(listenerVolume);
}

void AudioSystem::SetListenerPose(const glm::vec3& position, const glm::quat& rotation) {
    // A rotation of nearly zero length cannot be normalized. An unusable pose is refused whole and
    // the last good one stays.
    bool usable = std::isfinite(position.x) && std::isfinite(position.y) &&
                  std::isfinite(position.z) && std::isfinite(glm::length(rotation)) &&
                  glm::length(rotation) > 1e-6f;
    if (!usable) return;
    listenerPosition = position;
    listenerRotation = glm::normalize(rotation);
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        const Voice& v = slots[static_cast<std::size_t>(i)];
        if (v.clip && v.spatialBlend > 0.0f) Push(i);
    }
}

void AudioSystem::Advance(double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative time.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        Voice& v = slots[static_cast<std::size_t>(i)];
        if (!v.clip) continue;
        double length = v.clip->Length();
        // The playhead counts clip seconds: half a second at pitch 2 moves it by 1.
        v.playhead += seconds * v.pitch;
        if (v.playhead + kEndTolerance < length) continue;
        if (v.loop) {
            // One long step may cover several passes: a playhead of 5.5 in a 2 second clip becomes
            // 1.5.
            v.playhead = std::fmod(v.playhead, length);
            // A remainder within rounding of the end is the start of the next pass.
            if (length - v.playhead <= kEndTolerance) v.playhead = 0.0;
        } else {
            Release(i);
        }
    }
    // Follows the releases above, so a clip whose last owner was a voice that just ended can lose
    // its cached data in the same call.
    device->Feed();
    device->CollectUnused();
}

int AudioSystem::PlayingCount() const {
    return static_cast<int>(std::count_if(slots.begin(), slots.begin() + gameSlots,
                                          [](const Voice& v) { return v.clip != nullptr; }));
}

}  // namespace zorvi
