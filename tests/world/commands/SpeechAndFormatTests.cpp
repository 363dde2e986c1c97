// The speech bubble's life cycle and the lines built from parts.
#include "CommandsFixture.hpp"
#include "world/LocalizedFormat.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

// A format, the values for its places in order, and the exact text expected.
struct FillCase {
    const char* format;
    std::vector<std::string> values;
    const char* expected;
};

class FillFormatTest : public ::testing::TestWithParam<FillCase> {};

// Filled text is not scanned again. With "%@ 和 %@" and the values "%@" and "b", a second scan
// would find a place inside the first value; instead "b" goes to the format's own second place.
TEST_P(FillFormatTest, ValuesAreCopiedAndNeverReadAsFormat) {
    const FillCase& c = GetParam();
    std::string out;
    // The braced lists have their length fixed where they are written, so each size needs its own
    // call. The last branch reads values[1] and passes two values, so a row may hold no more than
    // two.
    switch (c.values.size()) {
        case 0: out = fillFormat(c.format, {}); break;
        case 1: out = fillFormat(c.format, {c.values[0]}); break;
        default: out = fillFormat(c.format, {c.values[0], c.values[1]}); break;
    }
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillFormatTest,
    ::testing::Values(FillCase{"正在%@家串门，等会儿自己回来。", {"阿花"}, "正在阿花家串门，等会儿自己回来。"},
                      // A hostile name shows as it is written.
                      FillCase{"正在%@家串门，等会儿自己回来。", {"%@%lld%s%n"}, "正在%@%lld%s%n家串门，等会儿自己回来。"},
                      FillCase{"%@ 和 %@", {"%@", "b"}, "%@ 和 b"},
                      FillCase{"100%% %@", {"x"}, "100% x"},
                      // More places than values: the rest stay empty; a lone "%" at the end stays.
                      FillCase{"%@-%@-%", {"a"}, "a--%"},
                      FillCase{"%lld 次", {"3"}, "3 次"},
                      FillCase{"%lld 次", {}, " 次"}));

using SpeechTest = CommandsTest;

TEST_F(SpeechTest, FriendNameFromTheServerFillsTheVisitLineLiterally) {
    away.setLocation(MacPetLocation::iphone);
    away.view = LocalPetView{LocalPetView::VisitingFriend{"%@%lld 小林", std::nullopt}};
    start();
    // During a visit the call is refused: it returns false, and the zero count below shows that no
    // request went out.
    EXPECT_FALSE(w().commandsFamily().callPetOver());
    EXPECT_EQ(line(), "正在%@%lld 小林家串门，等会儿自己回来。");
    EXPECT_EQ(away.calls, 0);
}

// An empty name picks a line of its own instead of leaving a gap in the one with a place for the
// name.
TEST_F(SpeechTest, VisitWithoutANameSaysTheNamelessLine) {
    away.setLocation(MacPetLocation::iphone);
    away.view = LocalPetView{LocalPetView::VisitingFriend{"", std::nullopt}};
    start();
    EXPECT_FALSE(w().commandsFamily().callPetOver());
    EXPECT_EQ(line(), "正在朋友家串门，等会儿自己回来。");
}

// The second line starts at 3 s and so ends at 7 s. The check at 6.9 s lies well past the first
// line's end at 4 s, and at 7.01 s the bubble is empty.
TEST_F(SpeechTest, ANewLineReplacesTheOldAndKeepsItsOwnFourSeconds) {
    start();
    w().presenceFamily().showPetSpeech("一");
    loop.advance(3);
    w().presenceFamily().showPetSpeech("二");
    EXPECT_EQ(line(), "二");
    loop.advance(3.9);
    EXPECT_EQ(line(), "二");  // the first line's dismissal does not clear the second
    loop.advance(0.11);
    EXPECT_EQ(line(), std::nullopt);
}

// Comparing texts could not tell the old dismissal from the new one here. The line still stands at
// 6.5 s, past the first end at 4 s, and is gone at 7.1 s.
TEST_F(SpeechTest, TheSameLineAgainStillGetsAFullFourSeconds) {
    start();
    w().presenceFamily().showPetSpeech("同一句");
    loop.advance(3);
    w().presenceFamily().showPetSpeech("同一句");
    loop.advance(3.5);
    EXPECT_EQ(line(), "同一句");
    loop.advance(0.6);
    EXPECT_EQ(line(), std::nullopt);
}

TEST_F(SpeechTest, TheTutorialSlipSilencesSpeechAndLosesTheLine) {
    start();
    w().tutorialFamily().showWandTutorial();
    w().presenceFamily().showPetSpeech("听不见");
    EXPECT_EQ(line(), std::nullopt);
    w().tutorialFamily().hideTutorialTip();
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    // A long wait after the slip is gone shows that the line was dropped, not queued for later.
    loop.advance(20);
    EXPECT_EQ(line(), std::nullopt);
}

}  // namespace
}  // namespace nappaw::test
