/*
 * Pins the text rules and design constants of the squish look: how an away note is split into a
 * head and an optional rest, how a place becomes a sentence, and the values of named colours and
 * the spring.
 */
#include <gtest/gtest.h>

#include "desktop/SquishPalette.hpp"

namespace nappaw {
namespace {

struct SplitCase {
    const char* name;
    const char* text;
    const char* head;
    std::optional<std::string> rest;
};

class AwayNoteSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(AwayNoteSplit, HeadAndRest) {
    const SquishNoteLines lines = SquishAwayNoteText::split(GetParam().text);
    EXPECT_EQ(lines.head, GetParam().head);
    EXPECT_EQ(lines.rest, GetParam().rest);
}

// Surrounding blanks are trimmed from both parts, and the head keeps its stop. A Chinese full stop
// wins over an earlier line break, which then stays inside the head. A Latin stop followed by a
// digit, as in v1.2, does not split, and a stop with nothing after it leaves no rest.
INSTANTIATE_TEST_SUITE_P(
    Texts, AwayNoteSplit,
    ::testing::Values(SplitCase{"fullStop", "  去串门了。 晚点回来 \n", "去串门了。", "晚点回来"},
                      SplitCase{"fullStopBeforeBreak", "第一行\n还有。最后", "第一行\n还有。", "最后"},
                      SplitCase{"lineBreak", "在手腕上 \t\n  五分钟  ", "在手腕上", "五分钟"},
                      SplitCase{"latinStop", "Out. Back soon", "Out.", "Back soon"},
                      SplitCase{"stopBeforeDigit", "v1.2 ready", "v1.2 ready", std::nullopt},
                      SplitCase{"endsInStop", "睡觉了。", "睡觉了。", std::nullopt},
                      SplitCase{"plain", "在家", "在家", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaceMark, SentenceByPlace) {
    EXPECT_EQ(PlaceMarkText::sentence("手腕", "豆豆"), "豆豆 在手腕上");
    EXPECT_EQ(PlaceMarkText::sentence("电脑", "豆豆"), "豆豆 在电脑那边");
    EXPECT_EQ(PlaceMarkText::sentence("公园", "豆豆"), "豆豆 · 公园");
    auto english = [](std::string_view key) { return std::string(key == "手腕" ? "Wrist" : "x"); };
    // The plus sign turns the captureless lambda into a plain function pointer. A place given in
    // its translated form is still recognised as the wrist, while the sentence around it stays
    // untranslated.
    EXPECT_EQ(PlaceMarkText::sentence("Wrist", "Bean", +english), "Bean 在手腕上");
}

TEST(SquishPalette, NamedColours) {
    EXPECT_EQ(SquishPalette::ink, (PaletteColor{28, 23, 20}));
    EXPECT_EQ(SquishPalette::inkFaint.opacity, 0.16);
    // Ties the two names together, so changing one colour without the other fails.
    EXPECT_EQ(SquishPalette::onInk, SquishPalette::cream);
    EXPECT_EQ(squishSpring.responseSeconds, 0.32);
    EXPECT_EQ(squishSpring.dampingFraction, 0.55);
}

}  // namespace
}  // namespace nappaw
