/*
 * Picks the face to draw with and hands out its glyph atlas per whole pixel size, creating both on
 * first request. GetAtlas goes through GetFont to Load, which tries a path once, so a failed load
 * is not repeated or reported again until SetFontPaths resets the faces. That reset also ends the
 * life of fonts and atlases handed out before.
 */
#include "platform/render/Font.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/RenderLog.h"

namespace zorvi {

namespace {
constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}  // namespace

FontLibrary::FontLibrary() {
    faces_[0].path = kRegularPath;
    faces_[1].path = kBoldPath;
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::SetFontPaths(std::string regular, std::string bold) {
    // Atlases go first, since each holds a reference to a font that the next lines destroy.
    atlases_.clear();
    faces_[0] = Face{std::move(regular), nullptr, false};
    faces_[1] = Face{std::move(bold), nullptr, false};
    lastError_.clear();
}

void FontLibrary::SetLog(Log* log) {
    log_ = log;
    for (auto& [size, atlas] : atlases_) atlas->SetLog(log);
}

const Font* FontLibrary::Load(Face& face) {
    if (!face.tried) {
        face.tried = true;
        auto font = std::make_unique<Font>();
        if (const Result<Done> loaded = font->LoadFile(face.path)) {
            face.font = std::move(font);
        } else {
            lastError_ = loaded.Error().message;
            RenderLogError(log_, lastError_ + "; text in this face will not be drawn");
        }
    }
    return face.font.get();
}

const Font* FontLibrary::GetFont(bool bold) {
    if (bold) {
        if (const Font* f = Load(faces_[1])) return f;
    }
    return Load(faces_[0]);
}

GlyphAtlas* FontLibrary::GetAtlas(bool bold, float fontSize) {
    const Font* font = GetFont(bold);
    if (!font || !std::isfinite(fontSize)) return nullptr;
    // A size of 12.6 gives 13, 2 gives 4 and 900 gives 200.
    const int px =
        std::clamp(static_cast<int>(std::lround(fontSize)), kMinPixelSize, kMaxPixelSize);
    // Key by the face actually used, so a missing bold shares the regular atlases.
    const int faceKey = font == faces_[1].font.get() ? 1 : 0;
    auto& slot = atlases_[{faceKey, px}];
    if (!slot) slot = std::make_unique<GlyphAtlas>(*font, px, log_);
    return slot.get();
}

}  // namespace zorvi
