#include "platform/replay/DataHash.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorvi {

namespace {
namespace fs = std::filesystem;

// Files larger than this are no data of the game's; they are hashed by their size alone.
constexpr std::uintmax_t kMaxHashedFile = std::uintmax_t(64) << 20;

// 64-bit FNV-1a: a change of any one byte always changes it, which is all this hash is for (a
// replay is trusted by replaying it, never by its hash).
class Fnv {
public:
    void Add(std::string_view bytes) {
        for (char c : bytes) {
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= 0x100000001b3ull;
        }
    }
    // A field of its own: its length first, so that no two lists of fields run together.
    void Field(std::string_view bytes) {
        Add(std::to_string(bytes.size()));
        Add(":");
        Add(bytes);
    }
    std::string Hex() const {
        static const char* digits = "0123456789abcdef";
        std::string text(16, '0');
        for (int k = 0; k < 16; ++k) text[15 - k] = digits[(hash_ >> (4 * k)) & 15];
        return text;
    }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

std::optional<std::string> ReadWhole(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size > kMaxHashedFile) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint64_t v = 0;
    for (int k = count - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
}

// What the game takes from a sound: how long it lasts, from its headers, without decoding.
std::string SoundLength(std::string_view bytes) {
    if (bytes.substr(0, 4) == "OggS") {
        // The identification header names the rate; the last page's granule position is the
        // stream's length in frames.
        const std::size_t id = bytes.substr(0, 512).find("\x01vorbis");
        const std::size_t last = bytes.rfind("OggS");
        if (id == std::string_view::npos || id + 16 > bytes.size() || last + 14 > bytes.size())
            return "ogg?";
        const auto channels = LittleEndian(bytes, id + 11, 1);
        const auto rate = LittleEndian(bytes, id + 12, 4);
        const auto frames = LittleEndian(bytes, last + 6, 8);
        return "ogg " + std::to_string(channels) + " " + std::to_string(rate) + " " +
               std::to_string(frames);
    }
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE") {
        std::uint64_t channels = 0, rate = 0, block = 0, data = 0;
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            const std::string_view id = bytes.substr(at, 4);
            const std::uint64_t size = LittleEndian(bytes, at + 4, 4);
            if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
                channels = LittleEndian(bytes, at + 10, 2);
                rate = LittleEndian(bytes, at + 12, 4);
                block = LittleEndian(bytes, at + 20, 2);
            } else if (id == "data") {
                data = std::min<std::uint64_t>(size, bytes.size() - at - 8);
            }
            at += 8 + size + (size & 1);
        }
        if (block == 0) return "wav?";
        return "wav " + std::to_string(channels) + " " + std::to_string(rate) + " " +
               std::to_string(data / block);
    }
    return "sound?";
}

// A data file as the game reads it: JSON by its contents, a sound by its length.
std::string Contents(const fs::path& file, bool sound) {
    const auto bytes = ReadWhole(file);
    if (!bytes) return "unreadable";
    if (sound) return SoundLength(*bytes);
    const auto json = nlohmann::json::parse(*bytes, nullptr, false);
    // A file that is not JSON stops the game's loading anyway; its bytes stand for it.
    if (json.is_discarded()) return "bytes " + *bytes;
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::optional<std::string> SimulationDataHash(const std::string& assetsDir,
                                              const std::string& gameVersion, std::string* error) {
    struct Kind {
        const char* folder;
        std::vector<std::string> endings;
        bool sound;
    };
    const Kind kinds[] = {
        {"scenes", {".json"}, false},
        {"templates", {".json"}, false},
        {"animations", {".json"}, false},
        {"sounds", {".ogg", ".wav"}, true},
    };
    Fnv hash;
    hash.Field("zorvi replay data 1");
    hash.Field(gameVersion);
    for (const Kind& kind : kinds) {
        const fs::path folder = fs::path(assetsDir) / kind.folder;
        std::vector<fs::path> files;
        std::error_code ec;
        // A folder that is not there holds nothing (fixture data has no sounds).
        if (!fs::exists(folder, ec) && !ec) {
            hash.Field(kind.folder);
            hash.Field("0");
            continue;
        }
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string ending = it->path().extension().string();
            if (std::find(kind.endings.begin(), kind.endings.end(), ending) != kind.endings.end())
                files.push_back(it->path());
        }
        if (ec) {
            if (error) *error = "cannot list " + folder.string() + ": " + ec.message();
            return std::nullopt;
        }
        std::sort(files.begin(), files.end());
        hash.Field(kind.folder);
        hash.Field(std::to_string(files.size()));
        for (const fs::path& file : files) {
            hash.Field(file.filename().string());
            hash.Field(Contents(file, kind.sound));
        }
    }
    return hash.Hex();
}

}  // namespace zorvi
