// Replays as link text: every byte survives the trip, and text that is no replay link is refused
// with a reason before anything is decoded.
#include <gtest/gtest.h>

#include "platform/replay/ReplayLink.h"

using namespace zorvi;

TEST(ReplayLink, EveryByteAndEveryLengthComesBack) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    for (std::size_t n = 0; n <= 7; ++n) {
        const std::string bytes = all.substr(250 - n, n);
        const std::string text = Base64UrlEncode(bytes);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos);
        EXPECT_EQ(Base64UrlDecode(text), bytes) << n;
    }
    const std::string link = "https://example.org/zorvi/?seed=2" + ReplayLinkFragment(all);
    EXPECT_TRUE(IsReplayLink(link));
    std::string error;
    EXPECT_EQ(ReplayFromLink(link, &error), all) << error;
    // A chat's trailing newline, a later fragment parameter.
    EXPECT_EQ(ReplayFromLink(ReplayLinkFragment("ab") + "&t=3\n", &error), "ab") << error;
}

TEST(ReplayLink, TextThatCarriesNoReplayIsRefusedWithItsReason) {
    const struct {
        std::string text;
        const char* said;
    } cases[] = {
        {"https://example.org/zorvi/", "no #replay="},
        {"#replay=", "empty"},
        {"#replay=ab+c", "damaged"},
        {"#replay=abcde", "damaged"},  // one character past whole bytes
        {"#replay=ab==", "damaged"},
        {"#replay=AB", "damaged"},  // stray low bits: not the one spelling of a byte
        {"#replay=" + std::string(kMaxLinkReplayChars + 4, 'A'), "more than the 32768"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ReplayFromLink(c.text, &error)) << c.text.substr(0, 40);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}
