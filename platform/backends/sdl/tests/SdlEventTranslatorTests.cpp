#include <gtest/gtest.h>

#include "platform/backends/sdl/SdlEventTranslator.h"

namespace zorvi {
namespace {

// A 400x300 window whose drawable is twice as large (a high-DPI screen).
const SdlSurfaceSize kSize{400, 300, 800, 600};

SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event FingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

TEST(SdlEventTranslatorTest, LeftMouseButtonIsFingerZeroInBottomUpPixels) {
    SdlEventTranslator t;
    std::vector<SdlInputEvent> out;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 10;
    move.motion.y = 10;
    t.Translate(move, kSize, out);  // hovering is not a touch
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0), kSize, out);
    move.motion.x = 399;
    move.motion.y = 299;
    t.Translate(move, kSize, out);
    t.Translate(MouseButton(SDL_MOUSEBUTTONUP, 399, 299), kSize, out);
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID), kSize, out);  // echo
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].kind, SdlInputKind::TouchDown);
    EXPECT_EQ(out[0].finger, 0);
    EXPECT_FLOAT_EQ(out[0].x, 1.0f);  // top-left point -> pixel centre near (0, 600)
    EXPECT_FLOAT_EQ(out[0].y, 599.0f);
    EXPECT_EQ(out[1].kind, SdlInputKind::TouchMove);
    EXPECT_FLOAT_EQ(out[1].x, 799.0f);  // bottom-right point -> near (800, 0)
    EXPECT_FLOAT_EQ(out[1].y, 1.0f);
    EXPECT_EQ(out[2].kind, SdlInputKind::TouchUp);
}

TEST(SdlEventTranslatorTest, FingersGetSmallStableIdsAndYIsFlipped) {
    SdlEventTranslator t;
    std::vector<SdlInputEvent> out;
    t.Translate(FingerEvent(SDL_FINGERDOWN, 9001, 0.25f, 0.25f), kSize, out);
    t.Translate(FingerEvent(SDL_FINGERDOWN, 42, 0.5f, 0.5f), kSize, out);
    t.Translate(FingerEvent(SDL_FINGERMOTION, 9001, 0.75f, 1.0f), kSize, out);
    t.Translate(FingerEvent(SDL_FINGERUP, 9001, 0.75f, 1.0f), kSize, out);
    t.Translate(FingerEvent(SDL_FINGERDOWN, 7, 0.0f, 0.0f), kSize, out);      // reuses id 1
    t.Translate(FingerEvent(SDL_FINGERMOTION, 555, 0.1f, 0.1f), kSize, out);  // unknown: dropped
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].finger, 1);
    EXPECT_FLOAT_EQ(out[0].x, 200.0f);
    EXPECT_FLOAT_EQ(out[0].y, 450.0f);
    EXPECT_EQ(out[1].finger, 2);
    EXPECT_EQ(out[2].kind, SdlInputKind::TouchMove);
    EXPECT_EQ(out[2].finger, 1);
    EXPECT_FLOAT_EQ(out[2].x, 600.0f);
    EXPECT_FLOAT_EQ(out[2].y, 0.0f);
    EXPECT_EQ(out[3].kind, SdlInputKind::TouchUp);
    EXPECT_EQ(out[4].kind, SdlInputKind::TouchDown);
    EXPECT_EQ(out[4].finger, 1);
    EXPECT_FLOAT_EQ(out[4].y, 600.0f);
}

TEST(SdlEventTranslatorTest, TouchStormIsCappedAndFocusLossCancelsEverything) {
    SdlEventTranslator t;
    std::vector<SdlInputEvent> out;
    for (int i = 0; i < 50; ++i)
        t.Translate(FingerEvent(SDL_FINGERDOWN, 100 + i, .5f, .5f), kSize, out);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(SdlEventTranslator::kMaxFingers));
    t.Translate(MouseButton(SDL_MOUSEBUTTONDOWN, 1, 1), kSize, out);
    out.clear();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    t.Translate(focus, kSize, out);
    ASSERT_EQ(out.size(), SdlEventTranslator::kMaxFingers + 2u);
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_EQ(out[i].kind, SdlInputKind::TouchCancel);
    EXPECT_EQ(out.back().kind, SdlInputKind::FocusLost);
    out.clear();
    t.Translate(FingerEvent(SDL_FINGERUP, 100, .5f, .5f), kSize, out);  // already cancelled
    EXPECT_TRUE(out.empty());
}

TEST(SdlEventTranslatorTest, KeysAreLowercaseNamesAndRepeatsAreDropped) {
    SdlEventTranslator t;
    std::vector<SdlInputEvent> out;
    const std::pair<SDL_Keycode, const char*> keys[] = {
        {SDLK_a, "a"},         {SDLK_ESCAPE, "escape"}, {SDLK_LEFT, "left"},
        {SDLK_SPACE, "space"}, {SDLK_F11, "f11"},       {SDLK_RETURN, "return"}};
    for (const auto& [sym, name] : keys) {
        out.clear();
        t.Translate(Key(SDL_KEYDOWN, sym), kSize, out);
        t.Translate(Key(SDL_KEYDOWN, sym, 1), kSize, out);
        t.Translate(Key(SDL_KEYUP, sym), kSize, out);
        ASSERT_EQ(out.size(), 2u) << name;
        EXPECT_EQ(out[0].kind, SdlInputKind::KeyDown);
        EXPECT_EQ(out[0].key, name);
        EXPECT_EQ(out[1].kind, SdlInputKind::KeyUp);
    }
}

}  // namespace
}  // namespace zorvi
