/*
 * Turns texture names into decoded pixels and, once a renderer is attached, into its handles.
 * Handle goes through Get, which reads a file on the first request and keeps the outcome, good or
 * bad, in one map entry per name. The pixels stay in memory after the upload, so they can be
 * uploaded again. Release must run while the renderer that made the handles is still attached,
 * because SetRenderer zeroes them without freeing.
 */
#include "platform/ui/TextureCache.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/log/Log.h"
#include "platform/render/Png.h"
#include "platform/render/Renderer.h"

namespace zorvi {

namespace {
// 64 times 2^20 is 67,108,864 bytes; a file of just that size still passes.
constexpr std::size_t kMaxFileBytes = 64u << 20;

}  // namespace

// A single slash is allowed, so "icons/ok.png" in a subfolder passes, while "../ok.png",
// "icons//ok.png" and ".ok.png" do not.
bool TextureCache::IsSafeName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '/' || name[0] == '.') return false;
    if (name.find("..") != std::string::npos || name.find("//") != std::string::npos) return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' ||
              c == '.' || c == '/'))
            return false;
    return true;
}

const UiTexture& TextureCache::Get(const std::string& folder, const std::string& name, Log& log) {
    // The entry goes in before any check, so a name that fails is found here next time and is
    // neither read nor logged again.
    auto [it, fresh] = textures_.try_emplace(name);
    UiTexture& t = it->second;
    if (!fresh) return t;
    if (!IsSafeName(name)) {
        log.Write(LogKind::Error, "texture \"" + name +
                                      "\" refused: not a plain file name under "
                                      "assets/textures; drawing the flat colour");
        return t;
    }
    const std::string path = folder + "/" + name;
    Result<DecodedPicture> read = ReadPicture(path);
    if (!read) {
        log.Write(LogKind::Error, "texture \"" + path + "\" not loaded (" + read.Error().message +
                                      "); drawing the flat colour");
        return t;
    }
    t.width = read->width;
    t.height = read->height;
    t.rgba = std::move(read->rgba);
    t.loaded = true;
    return t;
}

Result<DecodedPicture> TextureCache::ReadPicture(const std::string& path) {
    auto refused = [&](const char* why) { return Fault::Because(path, why ? why : "unreadable"); };
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::string fault = !in.is_open()                  ? "unreadable"
                        : bytes.size() > kMaxFileBytes ? "larger than 64 MiB"
                                                       : "";
    DecodedPicture picture;
    // Success is judged by the fault text staying empty, not by a return value.
    if (fault.empty())
        DecodePng(bytes, kMaxSide, &picture.width, &picture.height, &picture.rgba, &fault);
    if (!fault.empty()) return refused(fault.c_str());
    return picture;
}

TextureHandle TextureCache::Handle(const std::string& folder, const std::string& name,
                                   Renderer* renderer, Log& log) {
    // This comes first so that a handle of an earlier renderer is never returned for the new one.
    SetRenderer(renderer);
    const UiTexture& got = Get(folder, name, log);
    // Get has run by now even without a renderer, which is how a bad file gets reported in
    // headless runs.
    if (!got.loaded || !renderer_) return 0;
    UiTexture& t = textures_[name];
    if (!t.handle) {
        t.handle = renderer_->CreateTexture(t.width, t.height, t.rgba);
        if (!t.handle) {
            // The renderer said why; keep the flat colour and do not ask again.
            t.loaded = false;
            log.Write(LogKind::Error, "texture \"" + name +
                                          "\" could not be uploaded; drawing "
                                          "the flat colour");
        }
    }
    return t.handle;
}

void TextureCache::SetRenderer(Renderer* renderer) {
    if (renderer == renderer_) return;
    renderer_ = renderer;
    for (auto& [name, t] : textures_) t.handle = 0;
}

// Entries and pixels remain, so a later Handle call uploads them again.
void TextureCache::Release() {
    for (auto& [name, t] : textures_) {
        if (t.handle && renderer_) renderer_->DestroyTexture(t.handle);
        t.handle = 0;
    }
}

}  // namespace zorvi
