#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/VorbisStream.h"

namespace zorvi {

// How the OpenAL output plays encoded clips.
struct OpenAlStreaming {
    // An encoded clip whose samples would take more than this is streamed (music); a shorter one
    // is decoded whole on its first play and kept in an OpenAL buffer (voices and effects).
    std::size_t streamAboveBytes = std::size_t{256} << 10;
    // Each streamed voice keeps this many buffers queued, of this many seconds each: the time a
    // frame may take before the music runs dry.
    int buffers = 4;
    double bufferSeconds = 0.25;
};

// Output through OpenAL Soft; every source is listener-relative because the audio system
// works out attenuation and direction itself, which keeps the silent path identical.
class OpenAlDevice final : public AudioDevice {
public:
    // Opens the default device with up to voiceSlots sources; null and a reason on failure.
    static std::unique_ptr<OpenAlDevice> Create(const AudioLogFn& log, int voiceSlots,
                                                std::string* error,
                                                const OpenAlStreaming& streaming = {});
    // OpenAL Soft's loopback device, which mixes only when RenderLoopback asks (for tests: the
    // real mixer, without a clock of its own). Null and a reason where it is missing.
    static std::unique_ptr<OpenAlDevice> CreateLoopback(const AudioLogFn& log, int voiceSlots,
                                                        int sampleRate, std::string* error,
                                                        const OpenAlStreaming& streaming = {});
    ~OpenAlDevice() override;
    OpenAlDevice(const OpenAlDevice&) = delete;
    OpenAlDevice& operator=(const OpenAlDevice&) = delete;

    // "OpenAL (<device name>)".
    std::string Name() const override;
    // True until the output is lost (a sound card unplugged).
    bool IsAudible() const override { return !lost; }
    // Plays the clip on the slot's source: a short clip from its buffer (uploaded, and decoded
    // if it is encoded, once per clip), a long encoded one streamed through queued buffers.
    void Start(int slot, const std::shared_ptr<const AudioClip>& clip,
               const DeviceVoice& voice) override;
    // Pushes new parameters to the slot's source.
    void Update(int slot, const DeviceVoice& voice) override;
    // Stops the source and detaches its buffers.
    void Stop(int slot) override;
    // Sets the listener gain.
    void SetMasterGain(float gain) override;
    // Refills the streamed voices' played buffers, restarts one that ran dry, and notices a lost
    // output.
    void Feed() override;
    // Deletes buffers of clips that have been freed.
    void CollectUnused() override;
    // Counts sources in the AL_PLAYING state.
    int RenderingCount() const override;

    // Sources actually obtained from OpenAL (slots beyond this play silently).
    int SourceCount() const { return static_cast<int>(sources.size()); }
    // Voices being streamed now.
    int StreamingCount() const;
    // Mixes the next frames of a loopback device into `stereo` (interleaved left, right); false
    // on any other device.
    bool RenderLoopback(std::span<float> stereo);

private:
    struct CachedBuffer {
        std::weak_ptr<const AudioClip> clip;
        unsigned buffer = 0;  // 0: the clip could not be decoded, and plays silent
    };
    // A slot's streamed voice.
    struct Stream {
        std::unique_ptr<VorbisStream> decoder;  // null when the slot streams nothing
        std::vector<unsigned> buffers;          // the slot's own, made on its first stream
        bool loop = false;
    };

    OpenAlDevice(AudioLogFn log, void* device, void* context, bool loopback,
                 const OpenAlStreaming& streaming);
    static std::unique_ptr<OpenAlDevice> Finish(std::unique_ptr<OpenAlDevice> self, int voiceSlots);
    bool MakeCurrent() const;
    bool Streams(const AudioClip& clip) const;
    unsigned BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void StartStream(int slot, const std::shared_ptr<const AudioClip>& clip,
                     const DeviceVoice& voice);
    bool Fill(Stream& stream, unsigned buffer);
    void EndStream(int slot);
    void Apply(unsigned source, const DeviceVoice& voice, bool streamed);
    void CheckError(const char* what);
    void ReportClip(const AudioClip& clip, const std::string& what);
    void LoseOutput();

    AudioLogFn log;
    void* device;   // ALCdevice*, kept opaque so this header needs no OpenAL headers
    void* context;  // ALCcontext*
    bool loopback;
    OpenAlStreaming streaming;
    std::string deviceName;
    std::vector<unsigned> sources;
    std::vector<Stream> streams;                    // by slot
    std::vector<std::int16_t> scratch;              // one stream buffer's samples
    std::map<std::uint64_t, CachedBuffer> buffers;  // by clip id
    std::set<std::uint64_t> reported;               // clips whose fault has been logged
    bool canTellLoss = false;
    bool lost = false;
    int errorsLogged = 0;
};

}  // namespace zorvi
