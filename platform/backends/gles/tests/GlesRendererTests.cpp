/*
 * Draws small frames with the GLES renderer into an offscreen window, reads the pixels back and
 * checks colours at chosen points. The window, the renderer and two meshes are made once and
 * shared by the fixture's tests, while each test gets a fresh RenderFrame, fills it in and calls
 * Render(). Checks use wide margins where lighting or filtering has a say and exact values where a
 * flat colour lies on black. Some tests build a second renderer with other options. The table
 * tests at the end need no window: they check how sample counts and render scale are chosen.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/backends/gles/GlesRenderer.h"
#include "platform/backends/sdl/SdlWindow.h"

namespace zorvi {
namespace {

constexpr int kW = 160, kH = 120;

struct Rgba {
    int r, g, b, a;
};

// A fixed small picture read back top-down; At() takes bottom-up pixel coordinates like the UI.
struct Picture {
    std::vector<std::uint8_t> bytes;
    Rgba At(int x, int y) const {
        // The flip from bottom-up to top-down happens here. At(0, 119) is the first pixel stored,
        // index 0, and At(0, 0) starts the last row at (119 * 160 + 0) * 4 = 76160 of 76800 bytes.
        // Coordinates are not checked, so callers must stay inside the picture.
        const std::size_t i = (static_cast<std::size_t>(kH - 1 - y) * kW + x) * 4;
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

class GlesRendererTest : public ::testing::Test {
protected:
    // Runs once before the first test. The window comes first because the renderer needs its GL
    // context. If either step fails, renderer_ stays null and error_ keeps the reason for SetUp()
    // to report.
    static void SetUpTestSuite() {
        SdlWindowOptions options;
        options.offscreen = true;
        options.width = kW;
        options.height = kH;
        // The statics are raw pointers, so release() passes ownership to the fixture and
        // TearDownTestSuite() must delete them.
        window_ = SdlWindow::Create(options, &error_).release();
        if (!window_) return;
        renderer_ = GlesRenderer::Create({}, &error_).release();
        if (renderer_) {
            box_ = renderer_->CreateMesh(MakeBox());
            sphere_ = renderer_->CreateMesh(MakeSphere());
        }
    }
    static void TearDownTestSuite() {
        // The renderer goes before the window, while the context that holds its GL objects still
        // exists.
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so tests may use renderer_
        // without a null check.
        ASSERT_NE(renderer_, nullptr)
            << "cannot create an offscreen OpenGL ES 3.0 renderer (SDL offscreen driver on "
               "Mesa EGL surfaceless): "
            << error_;
        // The renderer outlives each test but the frame must not: draws or camera settings left by
        // one test would show up in the next.
        frame = RenderFrame{};
        frame.camera.viewportWidth = kW;
        frame.camera.viewportHeight = kH;
        frame.camera.position = {0.0f, 1.0f, -6.0f};
    }
    // A black, empty world so that UI colours can be checked exactly.
    void BlackBackdrop() {
        frame.sky.horizon = frame.sky.zenith = glm::vec3(0.0f);
        frame.fog.colour = glm::vec3(0.0f);  // the sky's haze low down is the fog's
        frame.sun.colour = glm::vec3(0.0f);
        frame.ground.visible = false;
    }
    Picture Render() {
        renderer_->Draw(frame);
        return {renderer_->ReadPixels(kW, kH)};
    }
    // Builds a draw whose colour should reach the picture without shading, so that a test can
    // compare it with a known value.
    static MeshDraw Unlit(MeshHandle mesh, glm::vec3 at, glm::vec4 colour) {
        MeshDraw d{mesh, glm::translate(glm::mat4(1.0f), at), colour};
        d.unlit = true;
        return d;
    }

    static inline SdlWindow* window_ = nullptr;
    static inline GlesRenderer* renderer_ = nullptr;
    static inline std::string error_;
    static inline MeshHandle box_ = 0, sphere_ = 0;
    RenderFrame frame;
};

TEST_F(GlesRendererTest, SceneShowsSkyGroundAndObjectsWhereTheCameraLooks) {
    frame.sky.horizon = {0.7f, 0.8f, 0.95f};
    frame.sky.zenith = {0.3f, 0.5f, 0.9f};
    frame.ground.colourA = frame.ground.colourB = frame.ground.lineColour = {0.3f, 0.7f, 0.3f};
    MeshDraw red{box_, glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 0.0f}), {0.9f, 0.1f, 0.1f, 1}};
    frame.meshes.push_back(red);
    // Unlike the lit red box, this one is unlit, so its pixels can be picked out below by nearly
    // pure blue, which neither the sky nor the ground comes close to.
    frame.meshes.push_back(Unlit(box_, {2.5f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}));
    const Picture p = Render();

    const Rgba top = p.At(kW / 2, kH - 2);
    // Blue leads red by 0.25 at the horizon and 0.6 at the zenith, about 64 and 153 of 255, so a
    // margin of 40 holds for any mix of the two.
    EXPECT_GT(top.b, top.r + 40) << "sky expected at the top";
    const Rgba bottom = p.At(kW / 2, 1);
    EXPECT_GT(bottom.g, bottom.r + 40) << "ground expected at the bottom";
    EXPECT_GT(bottom.g, bottom.b + 40);
    const Rgba centre = p.At(kW / 2, kH / 2);
    // The camera stands at height 1 and looks along +z, straight at the red box. Lighting changes
    // its shade, so the channels are only bounded.
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, 60);
    EXPECT_LT(centre.b, 60);
    EXPECT_EQ(centre.a, 255);

    // The blue box is to the camera's right, so it must be in the right half only.
    int blueLeft = 0, blueRight = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = p.At(x, y);
            if (c.b > 240 && c.r < 10 && c.g < 10) ++(x < kW / 2 ? blueLeft : blueRight);
        }
    }
    EXPECT_EQ(blueLeft, 0);
    EXPECT_GT(blueRight, 100);
}

TEST_F(GlesRendererTest, TransparentMeshesBlendOverOpaqueOnesWhateverTheListOrder) {
    BlackBackdrop();
    // The transparent box is nearer yet listed first. Drawn in list order, it would blend with
    // black before the blue box was there.
    frame.meshes.push_back(Unlit(box_, {0.0f, 1.0f, -2.0f}, {1.0f, 0.0f, 0.0f, 0.5f}));  // near
    frame.meshes.push_back(Unlit(box_, {0.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 1.0f}));   // far
    const Rgba c = Render().At(kW / 2, kH / 2);
    // Half of red over blue gives 0.5 * 255 = 127.5 in both channels; the tolerance of 3 takes up
    // rounding.
    EXPECT_NEAR(c.r, 128, 3);
    EXPECT_EQ(c.g, 0);
    EXPECT_NEAR(c.b, 128, 3);
}

TEST_F(GlesRendererTest, BlobShadowDarkensTheGroundBesideTheCaster) {
    frame.camera.position = {0.0f, 10.0f, 0.0f};
    // A quarter turn about x swings the view from +z to -y, so the camera looks straight down from
    // height 10.
    frame.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    frame.meshes.push_back({box_, glm::translate(glm::mat4(1.0f), {0.0f, 0.5f, 0.0f})});
    // For a unit box centred on its origin, the side ends at x = 0.5 and the top edge, 1 above the
    // ground, covers the ground out to 0.5 * 10 / 9 = 0.56 as seen from here. A point at 0.58 is
    // thus still visible ground, close to the caster.
    const glm::vec3 beside = WorldToScreen(frame.camera, {0.58f, 0.0f, 0.0f});
    // Renders the same frame twice with only the shadow flag changed, so a difference in
    // brightness can come from nothing else. Each call sets the flag itself, so it doesn't matter
    // which argument of the comparison is evaluated first.
    const auto brightness = [&](bool casts) {
        frame.meshes[0].castsBlobShadow = casts;
        const Picture p = Render();
        const Rgba c = p.At(static_cast<int>(beside.x), static_cast<int>(beside.y));
        return c.r + c.g + c.b;
    };
    EXPECT_LT(brightness(true), brightness(false) - 30);
}

TEST_F(GlesRendererTest, TextDrawsItsColourOnlyInsideItsRect) {
    BlackBackdrop();
    const PixelRect rect{20, 40, 120, 40};
    frame.AddText("Zorvi 42", rect, 24, {1, 1, 0, 1}, HAlign::Centre, VAlign::Middle).bold = true;
    const Picture p = Render();
    int inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const Rgba c = p.At(x, y);
            // The backdrop is pure black, so any pixel that isn't black was drawn by the text.
            if (c.r + c.g + c.b == 0) continue;
            const bool in =
                x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
            ++(in ? inside : outside);
            // Glyph edges are blended with the black behind them and come out darker. Only
            // strongly covered pixels are tested for yellow: green as high as red, and hardly any
            // blue.
            if (in && c.r > 200) {
                EXPECT_GT(c.g, 200);
                EXPECT_LT(c.b, 30);
            }
        }
    }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(outside, 0);
}

TEST_F(GlesRendererTest, RoundedRectLeavesCornersEmptyAndCirclesAreRound) {
    BlackBackdrop();
    // Covers x 40 to 119 and y 30 to 89. The lower left corner's arc is centred on (60, 50); the
    // middle of pixel (41, 31) is 18.5 away on both axes, about 26 in all, which is beyond the
    // radius of 20.
    frame.AddQuad({40, 30, 80, 60}, {1, 1, 1, 1}, 20);
    const Picture p = Render();
    EXPECT_EQ(p.At(41, 31).r, 0);    // bottom-left corner cut away
    EXPECT_EQ(p.At(118, 88).r, 0);   // top-right corner cut away
    EXPECT_EQ(p.At(80, 60).r, 255);  // centre
    EXPECT_EQ(p.At(41, 60).r, 255);  // straight edge kept
    EXPECT_EQ(p.At(80, 89).r, 255);
    EXPECT_EQ(p.At(39, 60).r, 0);  // nothing outside

    // Without this the rounded rectangle would stay in the frame and light points such as (56, 36)
    // even if the circle were missing.
    frame.ui.clear();
    UiQuad& dot = frame.AddQuad({20, 20, 120, 80}, {1, 1, 1, 1});
    // The centre is (80, 60) and the radius 40, half the shorter side. The middle of pixel (35,
    // 60) is 44.5 away and must be dark, (80, 98) is 38.5 away and must be lit, and on the
    // diagonals (48, 30) is about 43 away and (56, 36) about 33.
    dot.circle = true;  // circle of diameter 80 in the middle
    const Picture c = Render();
    EXPECT_EQ(c.At(80, 60).r, 255);
    EXPECT_EQ(c.At(80, 98).r, 255);
    EXPECT_EQ(c.At(35, 60).r, 0);    // inside the rect, outside the circle
    EXPECT_EQ(c.At(48, 30).r, 0);    // corner of the circle's square
    EXPECT_EQ(c.At(56, 36).r, 255);  // just inside the circle on the diagonal
}

TEST_F(GlesRendererTest, TexturedQuadKeepsThePictureUpright) {
    BlackBackdrop();
    // Top row red, bottom row green.
    const std::vector<std::uint8_t> rgba = {255, 0,   0, 255, 255, 0,   0, 255,
                                            0,   255, 0, 255, 0,   255, 0, 255};
    // The first row given is the top one, while UI coordinates count from the bottom, so a missing
    // or doubled flip would swap red and green in the checks below.
    const TextureHandle tex = renderer_->CreateTexture(2, 2, rgba);
    ASSERT_NE(tex, 0u);
    frame.AddQuad({40, 20, 80, 80}, {1, 1, 1, 1}).texture = tex;
    const Picture p = Render();
    // The quad spans y 20 to 99 with the seam between the rows at 60. Sampling 30 pixels above and
    // below it keeps clear of the band where filtering may mix the two.
    EXPECT_GT(p.At(80, 90).r, 200);
    EXPECT_LT(p.At(80, 90).g, 50);
    EXPECT_GT(p.At(80, 30).g, 200);
    EXPECT_LT(p.At(80, 30).r, 50);
    // The renderer is shared by the whole suite, so a texture left behind would last until the
    // suite ends.
    renderer_->DestroyTexture(tex);
}

TEST_F(GlesRendererTest, AShrunkTextureShowsTheMeanOfItsPixels) {
    BlackBackdrop();
    // Red and blue columns, drawn 64 times smaller: only a whole mipmap chain gives purple
    // (a missing level leaves the texture incomplete, which samples black).
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            rgba.insert(rgba.end(),
                        {std::uint8_t(x % 2 ? 0 : 255), 0, std::uint8_t(x % 2 ? 255 : 0), 255});
    const TextureHandle tex = renderer_->CreateTexture(256, 256, rgba);
    ASSERT_NE(tex, 0u);
    // 256 texels across 4 pixels is 64 texels a pixel, or 2 to the power 6, so sampling has to
    // reach mipmap level 6.
    frame.AddQuad({40, 40, 4, 4}, {1, 1, 1, 1}).texture = tex;
    const Picture p = Render();
    // Half the columns have full red and half have none, so the mean is 127.5, and the same goes
    // for blue. Green is zero in every texel and must stay exactly zero.
    EXPECT_NEAR(p.At(42, 42).r, 128, 12);
    EXPECT_NEAR(p.At(42, 42).b, 128, 12);
    EXPECT_EQ(p.At(42, 42).g, 0);
    renderer_->DestroyTexture(tex);
}

TEST_F(GlesRendererTest, BadInputIsSkippedWithoutCrashing) {
    EXPECT_EQ(renderer_->CreateMesh(MeshData{}), 0u);
    MeshData broken = MakeBox();
    // An index far past the box's vertices must get the whole mesh refused with handle 0, since
    // drawing it would fetch vertices outside the buffer.
    broken.indices[0] = 100000;
    EXPECT_EQ(renderer_->CreateMesh(broken), 0u);
    // A 4 by 4 RGBA picture needs 4 * 4 * 4 = 64 bytes, but only 3 are given.
    EXPECT_EQ(renderer_->CreateTexture(4, 4, std::vector<std::uint8_t>(3)), 0u);
    renderer_->DestroyMesh(987654);
    renderer_->DestroyTexture(987654);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One draw for each kind of fault: a handle that wasn't created here, a matrix of NaN, and a
    // scale of zero, which has no inverse.
    frame.meshes.push_back({4242, glm::mat4(1.0f)});
    frame.meshes.push_back({box_, glm::mat4(nan)});
    frame.meshes.push_back({box_, glm::scale(glm::mat4(1.0f), glm::vec3(0.0f))});
    frame.particles.push_back({{nan, 0, 0}, 1.0f});
    frame.particles.push_back({{0, 1, 0}, -1.0f});
    frame.AddQuad({nan, 0, 10, 10}, {1, 1, 1, 1});
    frame.AddQuad({0, 0, -10, 10}, {1, 1, 1, 1}, 1e9f);
    // 0xFF and 0xFE never occur in UTF-8, and 0xE2 0x82 is a three-byte character cut off after
    // two, so the decoder meets both stray bytes and an early end of the string.
    frame.AddText("\xFF\xFE broken \xE2\x82", {0, 0, 50, 50}, nan, {1, 1, 1, 1});
    frame.AddText("huge", {0, 0, 50, 50}, 1e6f, {1, 1, 1, 1});
    const Picture p = Render();
    EXPECT_GT(p.At(kW / 2, kH - 2).b, 0);  // the sky still drew

    // A copy, so that the broken camera doesn't carry over to the font check below, which draws
    // `frame` again.
    RenderFrame empty = frame;
    empty.camera.viewportWidth = 0;
    renderer_->Draw(empty);
    empty.camera.rotation = glm::quat(0, 0, 0, 0);
    // The width is put back so that the second draw tests the zero quaternion and the negative
    // field of view, not the empty viewport once more.
    empty.camera.viewportWidth = kW;
    empty.camera.fieldOfView = -5.0f;
    renderer_->Draw(empty);

    // A renderer whose fonts are missing draws everything but the text.
    auto fonts = std::make_shared<FontLibrary>();
    fonts->SetFontPaths("/nonexistent/a.ttf", "/nonexistent/b.ttf");
    std::string error;
    auto noFonts = GlesRenderer::Create({1, fonts}, &error);
    ASSERT_NE(noFonts, nullptr) << error;
    BlackBackdrop();
    // Drops the faulty draws from above; what remains is one quad that must show and one text that
    // must not.
    frame.ClearDraws();
    frame.AddQuad({10, 10, 20, 20}, {1, 1, 1, 1});
    frame.AddText("hidden", {40, 10, 100, 40}, 20, {1, 1, 1, 1});
    noFonts->Draw(frame);
    const Picture q{noFonts->ReadPixels(kW, kH)};
    EXPECT_EQ(q.At(20, 20).r, 255);
    EXPECT_EQ(q.At(60, 25).r + q.At(70, 25).r + q.At(80, 25).r, 0);
    // The error has to name the path, which shows that the font was really looked for and the text
    // not merely left out.
    EXPECT_NE(fonts->LastError().find("/nonexistent/a.ttf"), std::string::npos);
}

TEST_F(GlesRendererTest, ShadowMapDarkensTheGroundUnderACasterWhenForcedOnTheCpu) {
    // The software rasteriser draws blobs unless told; told, it draws the map. The sun shines
    // from straight above, so the box's shadow lies right under it on the ground, which the
    // camera sees from the side, beside the box's foot.
    GlesRendererOptions options;
    options.shadows = ShadowQuality::Map;
    auto mapped = GlesRenderer::Create(options, &error_);
    ASSERT_NE(mapped, nullptr) << error_;
    // A blob shadow would darken the ground as well, so the test first makes sure that this
    // renderer uses the map.
    ASSERT_TRUE(mapped->ShadowMapOn());
    // Mesh handles belong to the renderer that made them; box_ comes from renderer_ and can't be
    // used here.
    const MeshHandle box = mapped->CreateMesh(MakeBox());
    frame.sun.direction = {0.0f, -1.0f, 0.0f};
    frame.camera.position = {0.0f, 6.0f, -6.0f};
    frame.camera.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
    frame.shadowFocus = {0.0f, 0.0f, 0.0f};
    // A wide slab a metre up: its shadow reaches well past what the camera sees of it.
    frame.meshes.push_back(
        {box, glm::scale(glm::translate(glm::mat4(1.0f), {0, 1.5f, 0}), {3.0f, 0.2f, 3.0f})});
    // A unit box scaled this way spans 1.5 each way in z and sits at heights 1.4 to 1.6, so with
    // the sun overhead z = -1.3 is in its shadow. The line of sight from (0, 6, -6) to this point
    // passes height 1.4 at about z = -2.4, in front of the slab's edge at -1.5, so the slab
    // doesn't hide the ground.
    const glm::vec3 under = WorldToScreen(frame.camera, {0.0f, 0.0f, -1.3f});
    const auto brightness = [&](bool casts) {
        // The flag is named for blobs, but the test counts on it to take the slab's shadow out of
        // the map too.
        frame.meshes[0].castsBlobShadow = casts;
        mapped->Draw(frame);
        const Picture p{mapped->ReadPixels(kW, kH)};
        const Rgba c = p.At(static_cast<int>(under.x), static_cast<int>(under.y));
        return c.r + c.g + c.b;
    };
    // Separate declarators are evaluated in order, and `lit` is kept as the measure for the
    // skinned slab below.
    const int lit = brightness(false), shaded = brightness(true);
    EXPECT_LT(shaded, lit - 60) << "lit " << lit << ", in shadow " << shaded;
    // A skinned caster, placed by its joint alone, shades the same ground.
    MeshData slab = MakeBox();
    slab.joints.assign(slab.positions.size(), glm::u16vec4(0));
    slab.weights.assign(slab.positions.size(), glm::vec4(1, 0, 0, 0));
    frame.meshes[0].mesh = mapped->CreateMesh(slab);
    frame.meshes[0].firstJoint = 0;
    frame.meshes[0].jointCount = 1;
    // The joint takes over the slab's placement before `world` is reset. The other way round, the
    // joint would be the identity and the slab would lie at the origin at its unscaled size.
    frame.joints = {frame.meshes[0].world};
    frame.meshes[0].world = glm::mat4(1.0f);
    EXPECT_LT(brightness(true), lit - 60);
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The suite's renderer was made with default options, so it must have decided by the driver's
    // name, just as UsesShadowMap() does for Automatic.
    EXPECT_EQ(renderer_->ShadowMapOn(), UsesShadowMap(ShadowQuality::Automatic, name));
}

TEST_F(GlesRendererTest, SkinnedMeshesFollowTheirJointsOnTheGpu) {
    // A unit box whose every vertex follows joint 1 of two: the joint matrix moves it.
    BlackBackdrop();
    MeshData skinned = MakeBox();
    // Only the first of the four joint slots counts, because the other three have weight 0 in the
    // next line.
    skinned.joints.assign(skinned.positions.size(), glm::u16vec4(1, 0, 0, 0));
    skinned.weights.assign(skinned.positions.size(), glm::vec4(1, 0, 0, 0));
    const MeshHandle mesh = renderer_->CreateMesh(skinned);
    ASSERT_NE(mesh, 0u);
    // Placed at the origin, so that any movement seen can only come from the joint matrix.
    MeshDraw d = Unlit(mesh, {0, 0, 0}, {0.0f, 1.0f, 0.0f, 1.0f});
    d.firstJoint = 0;
    d.jointCount = 2;
    frame.meshes.push_back(d);
    frame.joints = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {2.5f, 1.0f, 0.0f})};
    // Renders anew on each call, so changes made to the frame's joints between the checks take
    // effect.
    const auto greenAt = [&](glm::vec3 world) {
        const Picture p = Render();
        const glm::vec3 s = WorldToScreen(frame.camera, world);
        return p.At(static_cast<int>(s.x), static_cast<int>(s.y)).g;
    };
    EXPECT_EQ(greenAt({2.5f, 1.0f, 0.0f}), 255);
    EXPECT_LT(greenAt({0.0f, 0.0f, 0.0f}), 60);  // where the mesh would be without its joint
    frame.joints[1] = glm::translate(glm::mat4(1.0f), {-2.5f, 1.0f, 0.0f});
    EXPECT_EQ(greenAt({-2.5f, 1.0f, 0.0f}), 255);
    // Joints the frame does not hold: the mesh is skipped, not drawn from stray memory.
    frame.meshes[0].firstJoint = 1;
    EXPECT_LT(greenAt({-2.5f, 1.0f, 0.0f}), 60);
}

TEST_F(GlesRendererTest, SamplesFollowTheDriverUnlessAsked) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString() returns null without a current context, and the name is read as a string
    // below.
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(renderer_->MsaaSamples(), DefaultSamples(name)) << name;
    GlesRendererOptions four;
    four.msaaSamples = 4;
    auto asked = GlesRenderer::Create(four, &error_);
    ASSERT_NE(asked, nullptr) << error_;
    EXPECT_EQ(asked->MsaaSamples(), 4);
}

}  // namespace
}  // namespace zorvi

namespace zorvi {
namespace {
TEST(FillSettings, DenseScreensDropMultisamplingAndDrawFewerPixelsUnlessAsked) {
    struct Case {
        float ratio;
        int samples;
        float scale;
        int wantSamples;
        float wantScale;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Columns follow the struct; -1 as input means not asked for, and as a wanted sample count
    // that the choice is left open. The wanted scales for dense screens fit 1.5 / ratio: 0.75 at 2
    // and 0.5 at 3, but at 12 it stops at 0.25 instead of 0.125. A ratio of NaN or 0 counts as an
    // ordinary screen. Requests that can't be used, such as 3 samples or a scale of 7, 0.1 or NaN,
    // fall back to the automatic choice, while 0 samples becomes 1.
    const Case cases[] = {
        {1, -1, -1, -1, 1},     {1.5f, -1, -1, -1, 1}, {2, -1, -1, 1, 0.75f}, {3, -1, -1, 1, 0.5f},
        {12, -1, -1, 1, 0.25f}, {nan, -1, -1, -1, 1},  {0, -1, -1, -1, 1},    {3, 4, 1, 4, 1},
        {1, 0, 0.5f, 1, 0.5f},  {1, 3, 7, -1, 1},      {2, 8, nan, 8, 0.75f}, {1, -1, 0.1f, -1, 1},
    };
    for (const Case& c : cases) {
        const FillSettings f = ChooseFillSettings(c.ratio, c.samples, c.scale);
        EXPECT_EQ(f.msaaSamples, c.wantSamples) << c.ratio << " " << c.samples;
        EXPECT_FLOAT_EQ(f.renderScale, c.wantScale) << c.ratio << " " << c.scale;
    }
}

TEST(FillSettings, CpuRasterisersDrawOneSampleUnlessAsked) {
    // A software driver may be named in the middle of a longer string, as in the ANGLE entry.
    // Names that aren't recognised, the empty one included, get 4 samples.
    const std::pair<const char*, int> drivers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 1},
        {"softpipe", 1},
        {"Google SwiftShader", 1},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", 1},
        {"Mali-G78", 4},
        {"Adreno (TM) 650", 4},
        {"WebKit WebGL", 4},
        {"", 4},
    };
    for (const auto& [name, samples] : drivers) EXPECT_EQ(DefaultSamples(name), samples) << name;
}
}  // namespace
}  // namespace zorvi
