// The user interface, batched by texture: rounded rectangles, circles, pictures and glyphs.
#include "platform/backends/gles/GlesRendererImpl.h"

#include <algorithm>
#include <cmath>

#include "platform/render/TextLayout.h"

namespace zorvi {

using namespace gles;

// Appends one rectangle as two triangles. Each vertex carries its pixel offset from the centre,
// and shape holds the half size, the corner radius and a mode: 0 flat, 1 picture, 2 glyph. Batches
// keep the order of the calls, which decides what lies on top.
void GlesRenderer::Impl::PushUiRect(glm::vec2 p0, glm::vec2 p1, glm::vec2 uv0, glm::vec2 uv1,
                                    const glm::vec4& c, const glm::vec4& shape, GLuint texture) {
    // Flat shapes ignore the texture, so they never split a batch.
    const bool needsTexture = shape.w > 0.5f;
    // A new batch starts only when two different textures meet. Flat, texture 5, flat, texture 7
    // gives two batches: the first three share one with texture 5, the last gets its own.
    if (uiBatches.empty() ||
        (needsTexture && uiBatches.back().texture != texture && uiBatches.back().texture != 0)) {
        uiBatches.push_back({0, static_cast<GLint>(uiVertices.size()), 0});
    }
    // A batch that held only flat shapes so far has texture 0 and takes on the first real texture
    // that arrives.
    if (needsTexture) uiBatches.back().texture = texture;
    const glm::vec2 centre = 0.5f * (p0 + p1);
    const UiVertex v00{p0, uv0, c, p0 - centre, shape};
    const UiVertex v10{{p1.x, p0.y}, {uv1.x, uv0.y}, c, glm::vec2(p1.x, p0.y) - centre, shape};
    const UiVertex v11{p1, uv1, c, p1 - centre, shape};
    const UiVertex v01{{p0.x, p1.y}, {uv0.x, uv1.y}, c, glm::vec2(p0.x, p1.y) - centre, shape};
    uiVertices.insert(uiVertices.end(), {v00, v10, v11, v00, v11, v01});
    uiBatches.back().count += 6;
}

// Turns a quad into one PushUiRect call. Empty, non-finite and fully transparent quads are dropped
// here, so that no bad coordinates reach the vertex buffer.
void GlesRenderer::Impl::AddUiQuad(const UiQuad& q) {
    const PixelRect& r = q.rect;
    // The negated test also catches NaN sizes, for which a plain <= 0 would be false.
    if (!(r.width > 0.0f && r.height > 0.0f) || !std::isfinite(r.x) || !std::isfinite(r.y) ||
        !std::isfinite(r.width) || !std::isfinite(r.height))
        return;
    const glm::vec4 colour = glm::clamp(q.colour, 0.0f, 1.0f);
    if (colour.a <= 0.0f) return;
    glm::vec2 p0{r.x, r.y}, p1{r.x + r.width, r.y + r.height};
    glm::vec2 half = 0.5f * (p1 - p0);
    // No corner can be rounder than half the shorter side: a 300 x 28 bar asked for radius 20 gets
    // 14. A non-finite radius becomes square corners.
    float radius = std::clamp(std::isfinite(q.cornerRadius) ? q.cornerRadius : 0.0f, 0.0f,
                              std::min(half.x, half.y));
    glm::vec2 uv0{q.uv.x, q.uv.y}, uv1{q.uv.z, q.uv.w};
    if (q.circle) {
        // The largest circle centred in the rect; the quad shrinks to it and the uvs follow.
        const glm::vec2 centre = 0.5f * (p0 + p1);
        const float rr = std::min(half.x, half.y);
        // The circle's box as fractions of the rect. For 200 x 100 the radius is 50, so x runs
        // from 0.25 to 0.75 and y from 0 to 1: the picture is cropped to its middle, not squeezed.
        const glm::vec2 t0 = (centre - glm::vec2(rr) - p0) / (p1 - p0);
        const glm::vec2 t1 = (centre + glm::vec2(rr) - p0) / (p1 - p0);
        const glm::vec2 u0 = uv0, du = uv1 - uv0;
        uv0 = u0 + du * t0;
        uv1 = u0 + du * t1;
        p0 = centre - glm::vec2(rr);
        p1 = centre + glm::vec2(rr);
        half = glm::vec2(rr);
        radius = rr;
    }
    GLuint texture = 0;
    // An unknown handle leaves texture at 0, and the quad is then drawn as a flat shape in its own
    // colour.
    if (q.texture != 0) {
        auto it = textures.find(q.texture);
        if (it != textures.end()) texture = it->second.id;
    }
    // One pixel of margin lets the anti-aliased edge fade out inside the quad.
    const glm::vec2 grow(0.5f);
    // Texture change per pixel, used to widen the uvs along with the quad so that the picture
    // keeps its scale. A 100-pixel quad with uvs 0..1 gets -0.005..1.005. The half size passed on
    // is the ungrown one, so the visible edge stays where it was.
    const glm::vec2 duv = (uv1 - uv0) / glm::max(p1 - p0, glm::vec2(1e-6f));
    PushUiRect(p0 - grow, p1 + grow, uv0 - duv * grow, uv1 + duv * grow, colour,
               glm::vec4(half, radius, texture ? 1.0f : 0.0f), texture);
}

// Lays the text out and adds one rectangle per glyph. Only the vertices are made here; the glyph
// pixels reach the texture later, in DrawUi, after all text has been through the atlases.
void GlesRenderer::Impl::AddUiText(const UiText& t) {
    if (t.text.empty() || t.colour.a <= 0.0f) return;
    if (!std::isfinite(t.rect.x) || !std::isfinite(t.rect.y) || !std::isfinite(t.rect.width) ||
        !std::isfinite(t.rect.height))
        return;
    const Font* font = fonts->GetFont(t.bold);
    GlyphAtlas* atlas = font ? fonts->GetAtlas(t.bold, t.fontSize) : nullptr;
    if (!atlas) return;  // missing font: already reported once by the library
    const TextLayout layout =
        LayoutText(*font, t.text, t.fontSize, t.rect, t.hAlign, t.vAlign, t.wrap);
    // The first use of an atlas creates an entry, which then gets its texture name and sampling
    // settings but no storage yet.
    AtlasTexture& tex = atlases[atlas];
    if (!tex.id) {
        glGenTextures(1, &tex.id);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    const glm::vec4 colour = glm::clamp(t.colour, 0.0f, 1.0f);
    for (const LaidGlyph& g : layout.glyphs) {
        const AtlasGlyph& a = atlas->Get(g.codepoint);
        if (a.width <= 0) continue;
        // Whole-pixel placement keeps glyph bitmaps sharp.
        const glm::vec2 p0{std::round(g.x) + static_cast<float>(a.left),
                           std::round(g.baseline) + static_cast<float>(a.top - a.height)};
        const glm::vec2 p1 = p0 + glm::vec2(a.width, a.height);
        // These uvs are in atlas texels. The lower edge of the quad takes a.y + a.height and the
        // upper edge a.y, because y points up on screen while the bitmap's rows run downwards.
        const glm::vec2 uv0{a.x, a.y + a.height}, uv1{a.x + a.width, a.y};
        PushUiRect(p0, p1, uv0, uv1, colour, glm::vec4(0.0f, 0.0f, 0.0f, 2.0f), tex.id);
    }
}

// Gathers all items first and draws afterwards, because the atlases must be complete before their
// textures are updated. There is no depth test: later items in f.ui cover earlier ones.
void GlesRenderer::Impl::DrawUi(const RenderFrame& f, int width, int height) {
    if (f.ui.empty()) return;
    uiVertices.clear();
    uiBatches.clear();
    for (const UiItem& item : f.ui) {
        if (const auto* q = std::get_if<UiQuad>(&item)) {
            AddUiQuad(*q);
        } else if (const auto* t = std::get_if<UiText>(&item)) {
            AddUiText(*t);
        }
    }
    if (uiVertices.empty()) return;
    // Atlases may have grown while laying out; bring their textures up to date once.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto& [atlas, tex] : atlases) {
        if (tex.version == atlas->Version()) continue;
        glBindTexture(GL_TEXTURE_2D, tex.id);
        // Storage is allocated again only when the atlas changed size; otherwise new glyphs are
        // written into the existing texture.
        if (tex.width != atlas->Width() || tex.height != atlas->Height()) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->Width(), atlas->Height(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, atlas->Pixels().data());
            tex.width = atlas->Width();
            tex.height = atlas->Height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, GL_RED, GL_UNSIGNED_BYTE,
                            atlas->Pixels().data());
        }
        tex.version = atlas->Version();
    }
    // Back to GL's default. The atlas has one byte per pixel, so with an alignment of 4 any width
    // that isn't a multiple of 4 would be read as padded rows and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    ui.Use();
    ui.Set("uScreen", glm::vec2(width, height));
    ui.Set("uTexture", 0);
    uiBuffer.Upload(uiVertices);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha is accumulated as coverage: 0.5 over 0.5 gives 0.75. With the colour factors it would
    // give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (const UiBatch& b : uiBatches) {
        // A batch of flat shapes alone has no texture, so the white one keeps the sampler bound to
        // something valid.
        glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : whiteTexture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

}  // namespace zorvi
