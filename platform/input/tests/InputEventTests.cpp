/*
 * Checks the text form of raw input events in both directions. Well-formed events must survive
 * formatting and parsing unchanged, while malformed lines must give no event and an error that
 * points at the problem.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/input/InputEvent.h"

namespace zorvi {
namespace {

TEST(InputEventText, RoundTrips) {
    // The fractions 0.1f and 1.0f / 3.0f have no exact binary or short decimal form, so printing
    // too few digits would break the equality below.
    const InputEvent events[] = {
        InputEvent::TouchDown(3, 120.5f, 300.0f),
        InputEvent::TouchMove(0, 0.1f, -2.75e-3f),
        InputEvent::TouchMove(12, 1234.5677f, 1.0f / 3.0f),
        InputEvent::TouchUp(7),
        InputEvent::TouchCancel(2),
        InputEvent::KeyDown("space"),
        InputEvent::KeyUp("f11"),
        InputEvent::FocusLost(),
    };
    for (const InputEvent& e : events) {
        std::string text = FormatInputEvent(e);
        SCOPED_TRACE(text);
        std::string error;
        auto back = ParseInputEvent(text, &error);
        // Must be an ASSERT: the next line dereferences the optional, which is undefined when
        // parsing failed.
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, e);
    }
    // The loop would also pass if writer and reader shared a wrong spelling, so the exact text is
    // pinned here.
    EXPECT_EQ(FormatInputEvent(InputEvent::TouchDown(3, 120.5f, 300.0f)), "touchDown 3 120.5 300");
    EXPECT_EQ(ParseInputEvent("  keyDown   escape \r\n")->key, "escape");
}

TEST(InputEventText, RejectsMalformedLines) {
    struct Case {
        const char* line;
        const char* errorPart;
    };
    // Event names are case-sensitive, 1e999 overflows a float, and 99999999999 overflows a 32-bit
    // int.
    const Case cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"touchdown 1 2 3", "unknown input event \"touchdown\""},
        {"touchDown 1 2", "touchDown <finger id> <x> <y>"},
        {"touchDown 1 2 3 4", "touchDown <finger id> <x> <y>"},
        {"touchDown one 2 3", "not an integer"},
        {"touchDown 1.5 2 3", "not an integer"},
        {"touchMove 1 2 nan", "finite numbers"},
        {"touchMove 1 2,5 3", "finite numbers"},
        {"touchMove 1 1e999 3", "finite numbers"},
        {"touchUp", "touchUp <finger id>"},
        {"touchCancel 99999999999", "not an integer"},
        {"keyDown", "keyDown <key name>"},
        {"keyUp a b", "keyUp <key name>"},
        {"keyUp aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "too long"},
        {"focusLost now", "focusLost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(ParseInputEvent(c.line, &error));
        // Matches only a fragment, leaving the rest of the wording free to change.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    EXPECT_FALSE(ParseInputEvent("bogus"));  // no error sink is fine too
}

}  // namespace
}  // namespace zorvi
