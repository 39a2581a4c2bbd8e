/*
 * Plays voices through OpenAL on a fixed set of sources, one per voice slot, taking a clip either
 * as one decoded buffer or as a short queue of buffers decoded while it plays. Create or
 * CreateLoopback opens the device and context, then Finish makes the sources. Start picks the path
 * by decoded size; streamed slots then depend on regular Feed calls, which refill played buffers
 * and notice a lost output. The source and stream arrays share the slot index, and a non-null
 * decoder marks a slot as streaming. Whole-clip buffers are cached by clip id until CollectUnused
 * drops those whose clip is gone.
 */
#include "platform/backends/openal/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifndef __EMSCRIPTEN__
#include <AL/alext.h>
#include <AL/efx.h>
#endif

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

class QuietDeviceSearch {
public:
    // The final 0 given to setenv means "do not overwrite", so a log level already in the
    // environment wins.
    QuietDeviceSearch() {
        ::setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The same library OpenAL's ALSA output loads; a machine without it has nothing to say.
        alsa_ = ::dlopen("libasound.so.2", RTLD_NOW);
        // Without the library or the symbol setHandler_ stays null, and both the constructor and
        // the destructor leave ALSA alone.
        if (alsa_)
            setHandler_ =
                reinterpret_cast<SetAlsaErrorHandler>(::dlsym(alsa_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&IgnoreAlsaError);
    }
    ~QuietDeviceSearch() {
        // The handler goes back before dlclose, because the call runs code inside the library and
        // ALSA must not keep a pointer to ours.
        if (setHandler_) setHandler_(nullptr);  // ALSA's own printer again
        if (alsa_) ::dlclose(alsa_);
    }
    QuietDeviceSearch(const QuietDeviceSearch&) = delete;
    QuietDeviceSearch& operator=(const QuietDeviceSearch&) = delete;

private:
    void* alsa_ = nullptr;
    SetAlsaErrorHandler setHandler_ = nullptr;
};
#else
struct QuietDeviceSearch {};
#endif

// No effect sends: we use none, and OpenAL Soft keeps each of its 256 voices' send state (about
// 1 MB). Emscripten's OpenAL refuses attributes it does not know.
const ALCint* ContextAttributes() {
#ifdef ALC_MAX_AUXILIARY_SENDS
    // Name and value pairs closed by a zero: the first 0 is the number of sends, the second ends
    // the list.
    static const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
    return attributes;
#else
    return nullptr;
#endif
}

}  // namespace

// Returns null on failure, with the reason in `error` if the caller gave one. Until the object
// exists, each failing path must itself release what was opened, the context before its device.
std::unique_ptr<OpenAlDevice> OpenAlDevice::Create(const AudioLogFn& log, int voiceSlots,
                                                   std::string* error,
                                                   const OpenAlStreaming& streaming) {
    ALCdevice* device = nullptr;
    {
        // Only the open: OpenAL's mixing thread, which may report ALSA errors, starts later.
        [[maybe_unused]] const QuietDeviceSearch quiet;
        device = alcOpenDevice(nullptr);
    }
    if (!device) {
        if (error) *error = "no OpenAL output device could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, ContextAttributes());
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (error) *error = "OpenAL context could not be created";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    // From here the object owns device and context, and its destructor releases them.
    return Finish(
        std::unique_ptr<OpenAlDevice>(new OpenAlDevice(log, device, context, false, streaming)),
        voiceSlots);
}

// Opens a device that plays to no hardware: its mix is produced only when RenderLoopback asks for
// it. The format fixed here, stereo floats at `sampleRate`, is what RenderLoopback's caller gets.
std::unique_ptr<OpenAlDevice> OpenAlDevice::CreateLoopback(const AudioLogFn& log, int voiceSlots,
                                                           int sampleRate, std::string* error,
                                                           const OpenAlStreaming& streaming) {
#ifdef ALC_SOFT_loopback
    // An extension function has to be looked up at run time; a null result is treated like a
    // device that failed to open.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    ALCdevice* device = open ? open(nullptr) : nullptr;
    if (!device) {
        if (error) *error = "OpenAL has no loopback device";
        return nullptr;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate,
                                 ALC_MAX_AUXILIARY_SENDS,
                                 0,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (error) *error = "OpenAL loopback context could not be created";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return nullptr;
    }
    return Finish(
        std::unique_ptr<OpenAlDevice>(new OpenAlDevice(log, device, context, true, streaming)),
        voiceSlots);
#else
    (void)log, (void)voiceSlots, (void)sampleRate, (void)streaming;
    if (error) *error = "this OpenAL has no loopback device";
    return nullptr;
#endif
}

// Makes the sources both kinds of device need. Getting fewer than asked for is not a failure:
// SourceCount then bounds the valid slots, and calls for a slot beyond it do nothing.
std::unique_ptr<OpenAlDevice> OpenAlDevice::Finish(std::unique_ptr<OpenAlDevice> self,
                                                   int voiceSlots) {
    // OpenAL keeps an error until it is read, so an old one would be blamed on the first source
    // below.
    alGetError();
    // Gain and panning are ours; OpenAL must not attenuate by distance on top.
    alDistanceModel(AL_NONE);
    for (int i = 0; i < voiceSlots; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) break;
        // Positions count from the listener, so Apply can pass a voice's direction as it is.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // OpenAL clamps a source's gain to AL_MAX_GAIN, 1 by default, which would flatten every
        // volume above 1. Emscripten's OpenAL refuses a maximum above 1 but never clamps AL_GAIN,
        // so its refusal is dropped here.
        alSourcef(source, AL_MAX_GAIN, kMaxVoiceGain);
        alGetError();
        self->sources.push_back(source);
    }
    // One stream entry per source, made once here, so a slot checked against the sources is also a
    // valid index into the streams.
    self->streams.resize(self->sources.size());
    // The max keeps a negative request from turning into a huge unsigned number and logging a
    // false shortage.
    if (self->sources.size() < static_cast<std::size_t>(std::max(voiceSlots, 0)) && self->log) {
        self->log("audio: OpenAL gave " + std::to_string(self->sources.size()) + " of " +
                  std::to_string(voiceSlots) + " sources; the rest play silently");
    }
    return self;
}

// Takes ownership of `device` and `context`, which must both be valid.
OpenAlDevice::OpenAlDevice(AudioLogFn log, void* device, void* context, bool loopback,
                           const OpenAlStreaming& streaming)
    : log(std::move(log)),
      device(device),
      context(context),
      loopback(loopback),
      streaming(streaming) {
    auto* al = static_cast<ALCdevice*>(device);
    const ALCchar* name = alcGetString(al, ALC_DEVICE_SPECIFIER);
    deviceName = name ? name : "default";
    // The parameter hides the member of the same name, hence `this->`. At least two buffers are
    // kept so that one can play while another is refilled: a request for 1 becomes 2, and 40
    // becomes 16.
    this->streaming.buffers = std::clamp(this->streaming.buffers, 2, 16);
    this->streaming.bufferSeconds = std::clamp(this->streaming.bufferSeconds, 0.01, 2.0);
#ifdef ALC_CONNECTED
    canTellLoss = alcIsExtensionPresent(al, "ALC_EXT_disconnect") == ALC_TRUE;
#endif
}

OpenAlDevice::~OpenAlDevice() {
    // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
    // holds. Deleting needs our context to be current, so it is skipped if that fails.
    if (MakeCurrent()) {
        for (unsigned source : sources) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        if (!sources.empty()) alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
        for (Stream& stream : streams)
            if (!stream.buffers.empty())
                alDeleteBuffers(static_cast<ALsizei>(stream.buffers.size()), stream.buffers.data());
        for (auto& [id, cached] : buffers)
            if (cached.buffer) alDeleteBuffers(1, &cached.buffer);
    }
    // A context must not be current when it is destroyed, and the device can close only after its
    // contexts are gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context));
    alcCloseDevice(static_cast<ALCdevice*>(device));
}

std::string OpenAlDevice::Name() const {
    return "OpenAL (" + deviceName + ")";
}

// OpenAL calls act on whichever context is current, and another device object may have changed it.
// Methods that touch sources or buffers therefore come through here first, and the comparison
// spares a needless switch.
bool OpenAlDevice::MakeCurrent() const {
    auto* own = static_cast<ALCcontext*>(context);
    return alcGetCurrentContext() == own || alcMakeContextCurrent(own) == ALC_TRUE;
}

// Reading the error also clears it, so this happens even once the log limit is reached; otherwise
// a stale error would show up in a later check.
void OpenAlDevice::CheckError(const char* what) {
    ALenum code = alGetError();
    if (code == AL_NO_ERROR || errorsLogged >= kMaxErrorsLogged) return;
    ++errorsLogged;
    if (log) {
        const ALchar* text = alGetString(code);
        log(std::string("audio: OpenAL error in ") + what + ": " + (text ? text : "unknown") +
            (errorsLogged == kMaxErrorsLogged ? " (further errors not shown)" : ""));
    }
}

// Reports at most one problem per clip id, whatever the text: a sound started again and again, or
// found damaged in buffer after buffer, logs a single line.
void OpenAlDevice::ReportClip(const AudioClip& clip, const std::string& what) {
    if (!reported.insert(clip.Id()).second || !log) return;
    log("audio: sound \"" + clip.Name() + "\" " + what);
}

// Compares the size after decoding to 16-bit samples, not the encoded size: 48000 stereo frames
// count as 48000 * 2 * 2 = 192000 bytes. A clip exactly at the limit is still decoded whole, and
// one that is not encoded never streams.
bool OpenAlDevice::Streams(const AudioClip& clip) const {
    return clip.Encoded() &&
           clip.FrameCount() * static_cast<std::size_t>(clip.Channels()) * sizeof(std::int16_t) >
               streaming.streamAboveBytes;
}

// Returns the clip's cached buffer, or decodes and uploads it on first use. 0 means there is
// nothing to play.
unsigned OpenAlDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto found = buffers.find(clip->Id());
    if (found != buffers.end()) return found->second.buffer;
    std::vector<std::int16_t> decoded;
    if (clip->Encoded()) {
        std::string why;
        auto stream = VorbisStream::Open(clip, &why);
        if (!stream) {
            ReportClip(*clip, "cannot be decoded (" + why + "); it plays silent");
            // The 0 is cached too, so a clip that cannot be decoded is not opened again at each
            // start. A failed upload below is not cached and is tried again.
            buffers[clip->Id()] = {clip, 0};
            return 0;
        }
        decoded = stream->ReadAll();
        // Asked only after ReadAll, since damage comes to light while decoding.
        if (!stream->Damage().empty())
            ReportClip(*clip, "is damaged: " + stream->Damage() + "; silence from there");
    }
    const auto& samples = clip->Encoded() ? decoded : clip->Samples();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.data(), static_cast<ALsizei>(samples.size() * sizeof(samples[0])),
                 clip->SampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        CheckError("buffer upload");
        return 0;
    }
    // The entry does not keep the clip alive; CollectUnused relies on that to see when the buffer
    // can go.
    buffers[clip->Id()] = {clip, buffer};
    return buffer;
}

void OpenAlDevice::Apply(unsigned source, const DeviceVoice& voice, bool streamed) {
    alSourcef(source, AL_GAIN, voice.gain);
    alSourcef(source, AL_PITCH, voice.pitch);
    // A streamed voice loops by decoding its start again; OpenAL would loop the queue.
    alSourcei(source, AL_LOOPING, voice.loop && !streamed ? AL_TRUE : AL_FALSE);
    alSource3f(source, AL_POSITION, voice.direction.x, voice.direction.y, voice.direction.z);
}

// Silences a slot and leaves it empty, whichever way it was playing. The slot's stream buffers are
// kept for its next stream.
void OpenAlDevice::EndStream(int slot) {
    ALuint source = sources[static_cast<std::size_t>(slot)];
    // OpenAL refuses to change the buffer of a playing source, so the stop has to come first.
    alSourceStop(source);
    // Takes the whole queue off a stopped source, or its one buffer.
    alSourcei(source, AL_BUFFER, 0);
    // Feed now skips the slot, and Update treats it as not streamed.
    streams[static_cast<std::size_t>(slot)].decoder.reset();
}

void OpenAlDevice::Start(int slot, const std::shared_ptr<const AudioClip>& clip,
                         const DeviceVoice& voice) {
    if (slot < 0 || slot >= SourceCount() || !clip || !MakeCurrent()) return;
    // The old sound ends even if the new one then fails to start, so a reused slot never goes on
    // with its former clip.
    EndStream(slot);
    if (lost) return;
    if (Streams(*clip)) {
        StartStream(slot, clip, voice);
        return;
    }
    ALuint source = sources[static_cast<std::size_t>(slot)];
    ALuint buffer = BufferFor(clip);
    // The source was emptied above, so the voice is simply silent.
    if (buffer == 0) return;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    Apply(source, voice, false);
    alSourcePlay(source);
    CheckError("play");
}

// Decodes the next stretch of the stream into `buffer`, and returns false if nothing is left, in
// which case the buffer is untouched and must not be queued. At 0.1 s and 44100 Hz it asks for
// 4410 frames. With 3000 left, a looping stream rewinds and adds 1410 from the start, while a
// non-looping one uploads just the 3000.
bool OpenAlDevice::Fill(Stream& stream, unsigned buffer) {
    VorbisStream& decoder = *stream.decoder;
    const AudioClip& clip = decoder.Clip();
    const auto channels = static_cast<std::size_t>(clip.Channels());
    const auto frames = static_cast<std::size_t>(
        std::max(1.0, std::round(streaming.bufferSeconds * clip.SampleRate())));
    scratch.resize(frames * channels);
    std::size_t filled = 0;
    while (filled < frames) {
        const std::size_t n = decoder.Read(scratch.data() + filled * channels, frames - filled);
        filled += n;
        // A read may return less than asked for; only 0 frames means the end.
        if (n > 0) continue;
        // A loop's seam within one buffer, so that nothing is heard between two passes.
        if (!stream.loop) break;
        decoder.Rewind();
    }
    if (!decoder.Damage().empty())
        ReportClip(clip, "is damaged: " + decoder.Damage() + "; silence from there");
    if (filled == 0) return false;
    // The size comes from `filled`, not from the scratch length, so a short last buffer does not
    // play old samples left behind it.
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch.data(),
                 static_cast<ALsizei>(filled * channels * sizeof(std::int16_t)), clip.SampleRate());
    return true;
}

void OpenAlDevice::StartStream(int slot, const std::shared_ptr<const AudioClip>& clip,
                               const DeviceVoice& voice) {
    Stream& stream = streams[static_cast<std::size_t>(slot)];
    // Buffers are made the first time a slot streams and reused afterwards.
    if (stream.buffers.empty()) {
        stream.buffers.assign(static_cast<std::size_t>(streaming.buffers), 0);
        alGenBuffers(static_cast<ALsizei>(stream.buffers.size()), stream.buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            // Cleared so that the next stream on this slot tries again and the destructor has no
            // invalid names to delete.
            stream.buffers.clear();
            return;
        }
    }
    std::string why;
    stream.decoder = VorbisStream::Open(clip, &why);
    if (!stream.decoder) {
        ReportClip(*clip, "cannot be decoded (" + why + "); it plays silent");
        return;
    }
    // Set before the first Fill, which reads it to decide what happens at the clip's end.
    stream.loop = voice.loop;
    ALuint source = sources[static_cast<std::size_t>(slot)];
    Apply(source, voice, true);
    // A short clip may not need all buffers: 10000 frames in buffers of 4410 queue 4410, 4410 and
    // 1180, and the next Fill returns false.
    for (unsigned buffer : stream.buffers) {
        if (!Fill(stream, buffer)) break;
        alSourceQueueBuffers(source, 1, &buffer);
    }
    alSourcePlay(source);
    CheckError("stream start");
}

void OpenAlDevice::Update(int slot, const DeviceVoice& voice) {
    if (slot < 0 || slot >= SourceCount() || !MakeCurrent()) return;
    Stream& stream = streams[static_cast<std::size_t>(slot)];
    // For a streamed voice this affects only what is decoded from now on; buffers already queued
    // play as they are.
    stream.loop = voice.loop;
    Apply(sources[static_cast<std::size_t>(slot)], voice, stream.decoder != nullptr);
    CheckError("update");
}

void OpenAlDevice::Stop(int slot) {
    if (slot < 0 || slot >= SourceCount() || !MakeCurrent()) return;
    EndStream(slot);
    CheckError("stop");
}

void OpenAlDevice::SetMasterGain(float gain) {
    if (!MakeCurrent()) return;
    alListenerf(AL_GAIN, gain);
    CheckError("listener gain");
}

// Empties each slot, which also frees the decoders. With `lost` set, Start begins nothing new and
// Feed returns at once.
void OpenAlDevice::LoseOutput() {
    lost = true;
    for (int slot = 0; slot < SourceCount(); ++slot) EndStream(slot);
    if (log) log("audio: the sound output was lost; the game plays on without sound");
}

// Keeps streamed voices supplied, and has to run more often than a queue lasts: 4 buffers of 0.1 s
// hold 0.4 s at pitch 1, but only 0.2 s at pitch 2.
void OpenAlDevice::Feed() {
    if (lost || !MakeCurrent()) return;
#ifdef ALC_CONNECTED
    if (canTellLoss) {
        // Starts as connected, so a query that writes nothing is not taken for a loss.
        ALCint connected = ALC_TRUE;
        alcGetIntegerv(static_cast<ALCdevice*>(device), ALC_CONNECTED, 1, &connected);
        if (connected == ALC_FALSE) {
            LoseOutput();
            return;
        }
    }
#endif
    for (std::size_t slot = 0; slot < streams.size(); ++slot) {
        Stream& stream = streams[slot];
        if (!stream.decoder) continue;
        ALuint source = sources[slot];
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // Played buffers come off in queue order and go back on the end refilled. Once the clip
        // has ended Fill returns false and the buffer stays off, so the queue drains to its last
        // sample.
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR) break;
            if (Fill(stream, buffer)) alSourceQueueBuffers(source, 1, &buffer);
        }
        // If the query fails, the source counts as playing and is left alone.
        ALint state = AL_PLAYING;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) continue;
        // It ran dry (a long frame, a hidden browser tab), or played its last buffer: whatever
        // is still to come (a loop switched back on, say) is queued again and plays on.
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        // An empty queue means all of the slot's buffers are free to fill. Otherwise the loop
        // above has already queued fresh sound, and the source only needs starting again.
        if (queued == 0) {
            for (unsigned buffer : stream.buffers) {
                if (!Fill(stream, buffer)) break;
                alSourceQueueBuffers(source, 1, &buffer);
                ++queued;
            }
        }
        if (queued > 0) {
            alSourcePlay(source);
        } else {
            // Played to its end: the decoder's memory can go.
            EndStream(static_cast<int>(slot));
        }
    }
    CheckError("stream");
}

// Deletes cached buffers whose clip no longer exists, along with the 0 entries of clips that could
// not be decoded.
void OpenAlDevice::CollectUnused() {
    if (!MakeCurrent()) return;
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.clip.expired()) {
            if (it->second.buffer) alDeleteBuffers(1, &it->second.buffer);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
    CheckError("buffer cleanup");
}

// Asks OpenAL what is sounding now, whole clips and streams alike. A stream that ran dry is not
// counted until Feed restarts it.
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

// Counts by decoder, so a stream that ran dry is included until Feed or Stop ends it.
int OpenAlDevice::StreamingCount() const {
    return static_cast<int>(std::count_if(streams.begin(), streams.end(),
                                          [](const Stream& s) { return s.decoder != nullptr; }));
}

// Mixes the next stretch of sound into `stereo`, left and right interleaved: 1024 floats are 512
// frames. Returns false, leaving the span untouched, unless the device came from CreateLoopback.
// Streams are not refilled here, so long renders need Feed calls in between.
bool OpenAlDevice::RenderLoopback(std::span<float> stereo) {
#ifdef ALC_SOFT_loopback
    static const auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!loopback || !render) return false;
    render(static_cast<ALCdevice*>(device), stereo.data(),
           static_cast<ALCsizei>(stereo.size() / 2));
    return true;
#else
    (void)stereo;
    return false;
#endif
}

}  // namespace zorvi
