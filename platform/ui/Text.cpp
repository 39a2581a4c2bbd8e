/*
 * Works out how big a text is and at what size it is drawn. Both public answers start from the
 * font size times the canvas scale and ask the UiSystem's fonts for a measure. Each keeps its last
 * answer in its own mutable cache, keyed by the inputs that were used, so const calls made every
 * frame measure again only after an input changes.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/render/Font.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace zorvi {

ZORVI_DEFINE_COMPONENT(Text)
void Text::Describe(TypeBuilder<Text>& t) {
    t.Public(ZF(text))
        .Public(ZF(fontSize))
        .Public(ZF(colour))
        .Public(ZF(bold))
        .Public(ZF(alignment))
        .Public(ZF(wrap))
        .Public(ZF(raycastTarget))
        .Public(ZF(bestFit))
        .Public(ZF(shadowColour));
}

namespace {
// A NaN size or width never equals itself, so such a key misses every time and the answer is
// worked out anew.
bool Matches(const auto& cache, const std::string& text, float fontSize, float w, float h,
             bool bold, bool wrap) {
    return cache.valid && cache.text == text && cache.fontSize == fontSize && cache.width == w &&
           cache.height == h && cache.bold == bold && cache.wrap == wrap;
}
void Remember(auto& cache, const std::string& text, float fontSize, float w, float h, bool bold,
              bool wrap) {
    cache.valid = true;
    cache.text = text;
    cache.fontSize = fontSize;
    cache.width = w;
    cache.height = h;
    cache.bold = bold;
    cache.wrap = wrap;
}
}  // namespace

FontLibrary* Text::Fonts() const {
    UiSystem* ui = GetObject().GetEngine().GetSubsystem<UiSystem>();
    return ui ? &ui->Fonts() : nullptr;
}

float Text::ScaledFontSize() const {
    const UiRect* rect = GetComponent<UiRect>();
    return fontSize * (rect ? rect->Scale() : 1.0f);
}

Vec2 Text::PreferredSize() const {
    const UiRect* rect = GetComponent<UiRect>();
    const float fontSize = ScaledFontSize();
    const float width = rect && wrap ? rect->Size().x : 0.0f;
    // The height key is a constant 0 because the rect's height has no part in this measure; a
    // width of 0 stands for no wrapping.
    if (!Matches(measured_, text, fontSize, width, 0, bold, wrap)) {
        FontLibrary* fonts = Fonts();
        const Font* font = fonts ? fonts->GetFont(bold) : nullptr;
        Vec2 size(0.0f);
        if (font && std::isfinite(fontSize) && fontSize > 0)
            size = MeasureText(*font, text, fontSize, width);
        Remember(measured_, text, fontSize, width, 0, bold, wrap);
        measured_.result[0] = size.x;
        measured_.result[1] = size.y;
    }
    return {measured_.result[0], measured_.result[1]};
}

float Text::DrawnFontSize() const {
    const float fontSize = ScaledFontSize();
    if (!bestFit) return fontSize;
    const UiRect* rect = GetComponent<UiRect>();
    if (!rect) return fontSize;
    const Vec2 box = rect->Size();
    if (!Matches(fitted_, text, fontSize, box.x, box.y, bold, wrap)) {
        float best = fontSize;
        FontLibrary* fonts = Fonts();
        const Font* font = fonts ? fonts->GetFont(bold) : nullptr;
        // A size already at or below the minimum is kept as it is, never raised to it.
        if (font && std::isfinite(fontSize) && fontSize > theme::kMinFitFontSize) {
            auto fits = [&](int px) {
                // Half a pixel of slack keeps rounding in the layout from rejecting a text that
                // just fits.
                const Vec2 m = MeasureText(*font, text, float(px), wrap ? box.x : 0.0f);
                return m.x <= box.x + 0.5f && m.y <= box.y + 0.5f;
            };
            // Sizes are whole pixels; the largest that fits, found by halving.
            int lo = int(theme::kMinFitFontSize), hi = TextPixelSize(fontSize);
            if (!fits(hi)) {
                // With lo 8, hi 24 and 18 the largest fit, mid runs 16, 20, 18, 19 and both ends
                // meet at 18. The + 1 rounds mid up; without it lo 18 and hi 19 would give mid 18
                // forever. If nothing fits, the minimum is the answer.
                while (lo < hi) {
                    const int mid = (lo + hi + 1) / 2;
                    if (fits(mid))
                        lo = mid;
                    else
                        hi = mid - 1;
                }
                best = float(lo);
            }
        }
        Remember(fitted_, text, fontSize, box.x, box.y, bold, wrap);
        fitted_.result[0] = best;
    }
    return fitted_.result[0];
}

}  // namespace zorvi
