/*
 * Plays voices through OpenAL, with one source for each slot and one cached buffer for each clip,
 * shared by the sources that play it. Create opens the device, context and sources in that order,
 * and the destructor takes them down again. Start attaches a clip's buffer to the slot's source,
 * Update changes its settings and Stop detaches it, which lets CollectUnused delete the buffer
 * once the clip is gone. Slots beyond the sources OpenAL granted are ignored.
 */
#include "platform/audio/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <stdlib.h>
#endif

namespace zorvi {

namespace {

// Enough to see a pattern without flooding the log every frame.
constexpr int kMaxErrorsLogged = 8;

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Without a sound card OpenAL Soft and ALSA each print their own lines to the terminal while the
// device is looked for, ahead of our one warning. OpenAL's own log stays off unless
// ALSOFT_LOGLEVEL asks for it; ALSA's error printer is silenced only while the device opens,
// so a working card's later ALSA errors still show.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Silences the search for exactly as long as the object lives.
class QuietDeviceSearch {
public:
    // The last argument of setenv keeps a log level the user has already set.
    QuietDeviceSearch() {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The same library OpenAL's ALSA output loads; a machine without it has nothing to say.
        alsa_ = ::dlopen("libasound.so.2", RTLD_NOW);
        // If the library or the symbol is missing, the handler stays null and the destructor has
        // nothing to restore.
        if (alsa_)
            setHandler_ =
                reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&IgnoreAlsaError);
    }
    ~QuietDeviceSearch() {
        // Must come before dlclose, because the function pointer leads into that library.
        if (setHandler_) setHandler_(nullptr);  // ALSA's own printer again
        if (alsa_) ::dlclose(alsa_);
    }
    // A copy would restore the handler and close the library a second time.
    QuietDeviceSearch(const QuietDeviceSearch&) = delete;
    QuietDeviceSearch& operator=(const QuietDeviceSearch&) = delete;

private:
    void* alsa_ = nullptr;
    SetAlsaErrorHandler setHandler_ = nullptr;
};
#else
// Elsewhere the object does nothing, so Create needs no platform check of its own.
struct QuietDeviceSearch {};
#endif

}  // namespace

std::unique_ptr<OpenAlDevice> OpenAlDevice::Create(const AudioLogFn& log, int voiceSlots,
                                                   std::string* error) {
    ALCdevice* device = nullptr;
    {
        // Only the open: OpenAL's mixing thread, which may report ALSA errors, starts later.
        const QuietDeviceSearch quiet;
        // A null name asks for the default output.
        device = alcOpenDevice(nullptr);
    }
    if (!device) {
        if (error) *error = "no OpenAL output device could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (error) *error = "OpenAL context could not be created";
        // The context goes before its device, since OpenAL refuses to close a device that still
        // has one.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // From here the object owns the device and context, and its destructor frees them.
    std::unique_ptr<OpenAlDevice> self(new OpenAlDevice(log, device, context));
    // Clears any earlier error, so that the check in the loop sees only what alGenSources reports.
    alGetError();
    // Gain and panning are ours; OpenAL must not attenuate by distance on top.
    alDistanceModel(AL_NONE);
    for (int i = 0; i < voiceSlots; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Stopping at the first refusal keeps slot i at sources[i]. If 68 are asked for and 32
        // granted, slots 0 to 31 sound and 32 to 67 are silent.
        if (alGetError() != AL_NO_ERROR) break;
        // Positions are already relative to the listener, whose pose OpenAL is never told.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        self->sources.push_back(source);
    }
    // The max keeps a negative count from turning into a huge unsigned number.
    if (self->sources.size() < static_cast<std::size_t>(std::max(voiceSlots, 0)) && log) {
        log("audio: OpenAL gave " + std::to_string(self->sources.size()) + " of " +
            std::to_string(voiceSlots) + " sources; the rest play silently");
    }
    return self;
}

OpenAlDevice::OpenAlDevice(AudioLogFn log, void* device, void* context)
    : log(std::move(log)), device(device), context(context) {
    const ALCchar* name = alcGetString(static_cast<ALCdevice*>(device), ALC_DEVICE_SPECIFIER);
    // A std::string must not be built from a null pointer, so a missing name gets a default.
    deviceName = name ? name : "default";
}

OpenAlDevice::~OpenAlDevice() {
    if (MakeCurrent()) {
        for (unsigned source : sources) {
            alSourceStop(source);
            // OpenAL does not delete a buffer that is attached to a source, so sources are
            // detached and deleted before the buffers.
            alSourcei(source, AL_BUFFER, 0);
        }
        if (!sources.empty()) alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        for (auto& [id, cached] : buffers) alDeleteBuffers(1, &cached.buffer);
    }
    // The context is released as current before it is destroyed, and the device is closed last.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
    alcCloseDevice(static_cast<ALCdevice*>(device));
}

std::string OpenAlDevice::Name() const {
    return "OpenAL (" + deviceName + ")";
}

bool OpenAlDevice::MakeCurrent() const {
    auto* own = static_cast<ALCcontext*>(context);
    // The current context is shared by the whole process, so it may belong to another device; the
    // switch is made only when needed.
    return alcGetCurrentContext() == own || alcMakeContextCurrent(own) == ALC_TRUE;
}

void OpenAlDevice::CheckError(const char* what) {
    // Reading the error also clears it. This happens even after the logging limit is reached, so
    // an old error does not show up in a later check.
    ALenum code = alGetError();
    if (code == AL_NO_ERROR || errorsLogged >= kMaxErrorsLogged) return;
    ++errorsLogged;
    if (log) {
        const ALchar* text = alGetString(code);
        log(std::string("audio: OpenAL error in ") + what + ": " + (text ? text : "unknown") +
            (errorsLogged == kMaxErrorsLogged ? " (further errors not shown)" : ""));
    }
}

unsigned OpenAlDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto found = buffers.find(clip->Id());
    // A clip already uploaded is reused, so a repeated sound is not sent again.
    if (found != buffers.end()) return found->second.buffer;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // 0 is the failure result here; OpenAL never gives it to a generated buffer.
    if (alGetError() != AL_NO_ERROR) return 0;
    const auto& samples = clip->Samples();
    // The size is in bytes, not samples, and counts both channels of a stereo clip.
    alBufferData(buffer, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.data(), static_cast<ALsizei>(samples.size() * sizeof(samples[0])),
                 clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        CheckError("buffer upload");
        return 0;
    }
    // Only a successful upload is cached, so a clip that failed is tried again at its next Start.
    // The cache does not keep the clip alive.
    buffers[clip->Id()] = {clip, buffer};
    return buffer;
}

void OpenAlDevice::Apply(unsigned source, const DeviceVoice& voice) {
    alSourcef(source, AL_GAIN, voice.gain);
    alSourcef(source, AL_PITCH, voice.pitch);
    alSourcei(source, AL_LOOPING, voice.loop ? AL_TRUE : AL_FALSE);
    // With the distance model off, only the bearing of this vector matters. OpenAL pans mono
    // buffers only; stereo ones play as they are.
    alSource3f(source, AL_POSITION, voice.direction.x, voice.direction.y, voice.direction.z);
}

void OpenAlDevice::Start(int slot, const std::shared_ptr<const AudioClip>& clip,
                         const DeviceVoice& voice) {
    // A slot without a source makes no sound, but its voice still runs in the AudioSystem.
    if (slot < 0 || slot >= SourceCount() || !clip || !MakeCurrent()) return;
    ALuint source = sources[static_cast<std::size_t>(slot)];
    // The old clip is stopped and detached first: a playing source refuses a new buffer, and if
    // the upload fails the slot stays silent instead of going on with the old sound.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    ALuint buffer = BufferFor(clip);
    if (buffer == 0) return;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // Set before playing, so the first moment does not use the gain or pitch of the slot's
    // previous voice.
    Apply(source, voice);
    alSourcePlay(source);
    CheckError("play");
}

void OpenAlDevice::Update(int slot, const DeviceVoice& voice) {
    if (slot < 0 || slot >= SourceCount() || !MakeCurrent()) return;
    Apply(sources[static_cast<std::size_t>(slot)], voice);
    CheckError("update");
}

void OpenAlDevice::Stop(int slot) {
    if (slot < 0 || slot >= SourceCount() || !MakeCurrent()) return;
    ALuint source = sources[static_cast<std::size_t>(slot)];
    alSourceStop(source);
    // Detaching frees the buffer for deletion; a stopped source would still hold it.
    alSourcei(source, AL_BUFFER, 0);
    CheckError("stop");
}

void OpenAlDevice::SetMasterGain(float gain) {
    if (!MakeCurrent()) return;
    // Listener gain scales every source of the context, so the voices need no update.
    alListenerf(AL_GAIN, gain);
    CheckError("listener gain");
}

void OpenAlDevice::CollectUnused() {
    if (!MakeCurrent()) return;
    for (auto it = buffers.begin(); it != buffers.end();) {
        // A playing voice holds its clip and is stopped on the device before letting go, so an
        // expired clip no longer has a voice here.
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.buffer);
            // erase returns the next entry, which is why only the other branch steps on.
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
    CheckError("buffer cleanup");
}

// Asks OpenAL for each source's state. The number can differ from the AudioSystem's own count,
// which follows its clock and includes voices without a source.
int OpenAlDevice::RenderingCount() const {
    if (!MakeCurrent()) return 0;
    int count = 0;
    for (unsigned source : sources) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++count;
    }
    return count;
}

}  // namespace zorvi
