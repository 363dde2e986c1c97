/*
 * Checks text helpers that work on what a reader sees as one character rather than on bytes or
 * code points: counting, truncating, trimming and looking up translations.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Text.hpp"

using namespace nappaw;

TEST(Text, GraphemeCounting) {
    struct Case {
        const char* text;
        std::size_t clusters;
    };
    // Joined emoji count once, and flag letters pair up, so four of them make two flags. The last
    // literal is split because b is a hex digit and would otherwise extend the \xFF escape.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"小猫咪", 3},
        {"e\xCC\x81", 1},                                         // e + combining acute
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                  // thumbs up + skin tone
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // family ZWJ
        {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5", 2},  // two flags
        {"猫\xF0\x9F\x90\xB1!", 3},
        {"\r\n", 1},
        {"a\xFF" "b", 3},  // an invalid byte counts on its own
    };
    for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.clusters) << c.text;
}

TEST(Text, TruncationNeverSplitsACluster) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    EXPECT_EQ(truncateGraphemes("小猫咪喵", 2), "小猫");
    // The limit counts clusters: a, b and the 18-byte family make three, so only c goes.
    EXPECT_EQ(truncateGraphemes("ab" + family + "c", 3), "ab" + family);
    EXPECT_EQ(truncateGraphemes("ab", 5), "ab");
    EXPECT_EQ(truncateGraphemes("ab", 0), "");
}

TEST(Text, TrimsUnicodeWhitespace) {
    EXPECT_EQ(trimWhitespace("  hi \n"), "hi");
    EXPECT_EQ(trimWhitespace("\xE3\x80\x80你好\xE3\x80\x80"), "你好");  // ideographic spaces
    EXPECT_EQ(trimWhitespace("\xC2\xA0\t a b \xE2\x80\xA8"), "a b");
    EXPECT_EQ(trimWhitespace(" \n "), "");
    EXPECT_TRUE(isBlank("\xE2\x80\x83"));
    EXPECT_FALSE(isBlank(" x "));
}

TEST(Text, LocalizedReturnsSourceUntilACatalogTranslates) {
    EXPECT_EQ(localized("喵", "pet line"), "喵");
    // An empty result means the catalog has no translation, and the source text is used instead.
    installLocalizationCatalog([](std::string_view text, std::string_view) {
        return text == "喵" ? std::string("Meow") : std::string();
    });
    EXPECT_EQ(localized("喵", "pet line"), "Meow");
    EXPECT_EQ(localized("你好", "greeting"), "你好");
    // The catalog outlives the test, so leaving it installed would let later tests in this process
    // see Meow.
    installLocalizationCatalog({});
    EXPECT_EQ(localized("喵", "pet line"), "喵");
}
