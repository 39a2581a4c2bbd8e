// A replay as ./zorvi play --replay and ./zorvi verify read one: through the one reader, three
// ways (the bytes as they are; with their header's length and checksum made right, so that the
// unpacking is reached; as the unpacked contents, so that every check of them is), and a replay
// that is read is played in the real game for a few ticks, however odd its clocks and settings.
#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "app/replay/GameReplay.h"
#include "fuzz/FuzzSupport.h"
#include "platform/backends/headless/ScriptPlayer.h"
#include "platform/replay/Deflate.h"

namespace {
using namespace zorvi;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

const ReplayRules& Rules() {
    static const ReplayRules rules = [] {
        std::string error;
        auto r = replays::RulesFor(fuzz::GameAssets(), &error);
        Check(r.has_value());
        return *r;
    }();
    return rules;
}

std::string WithHeaderMadeRight(std::string bytes) {
    if (bytes.size() < 16) return bytes;
    const std::string_view packed = std::string_view(bytes).substr(16);
    const std::uint32_t length = std::uint32_t(packed.size()), crc = Crc32(packed);
    for (int k = 0; k < 4; ++k) {
        bytes[8 + k] = char((length >> (8 * k)) & 0xff);
        bytes[12 + k] = char((crc >> (8 * k)) & 0xff);
    }
    return bytes;
}

std::string Packed(std::string_view contents) {
    std::string bytes = "ZRPL";
    bytes.append("\x01\0\0\0", 4);
    bytes.append(8, '\0');
    return WithHeaderMadeRight(bytes + ZlibCompress(contents));
}

// The contents packed as the writer would, made this game's own when they are an object (the
// seeds' data hash goes stale as the data changes).
std::string AsContents(std::string_view contents) {
    const auto brackets = std::count(contents.begin(), contents.end(), '[') +
                          std::count(contents.begin(), contents.end(), '{');
    auto doc = brackets < 64 ? nlohmann::json::parse(contents, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) return Packed(contents);
    doc["game"] = Rules().gameVersion;
    doc["data"] = Rules().dataHash;
    return Packed(doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void Play(const Replay& replay) {
    // What is read writes back as the same replay.
    const std::string again = EncodeReplay(replay);
    const auto back = DecodeReplay(again, Rules());
    Check(back && EncodeReplay(*back) == again && back->Ticks() >= 1 &&
          back->Ticks() <= Replay::kMaxTicks);
    Options options;
    options.headless = true;
    options.assetsDir = fuzz::GameAssets();
    options.replay = std::make_shared<const Replay>(replay);
    Game game(options);
    Engine& engine = game.GetEngine();
    engine.Log().SetEcho(false);
    ScriptPlayer player(engine, ParseScript(replay.input).Value());
    engine.LoadScene(replay.scene);
    engine.Tick();
    for (int tick = 1; tick <= 20 && !engine.QuitRequested(); ++tick) {
        player.BeforeTick(tick);
        engine.Tick();
        if (player.AfterTick(tick)) break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::AsText(data, size));
    for (const std::string& form : {bytes, WithHeaderMadeRight(bytes), AsContents(bytes)}) {
        const ReplayResult replay = DecodeReplay(form, Rules());
        Check(replay ||
              (replay.Error().kind != ReplayFault::None && !replay.Error().message.empty()));
        if (replay) Play(*replay);
    }
    return 0;
}
