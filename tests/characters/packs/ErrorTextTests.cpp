/*
 * Checks how names from outside are shortened when an error text quotes them. The first test feeds
 * errorTextName a table of names and compares the results byte for byte. The second builds one
 * long name and one long override key, sends them through the pack, archive, actor, user action
 * and manifest errors, and holds each text to a size limit, a visible cut and whole characters.
 * The limit counts bytes, not characters, so the helpers build multi-byte text and check where it
 * ends.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "characters/packs/AvatarArchive.hpp"
#include "characters/packs/AvatarOrderRules.hpp"
#include "characters/packs/AvatarPackError.hpp"
#include "characters/packs/AvatarPackManifest.hpp"
#include "characters/packs/ErrorText.hpp"

using namespace nappaw;
using nlohmann::json;

namespace {

// Counts pieces, not bytes: repeat("é", 150) is 300 bytes long. Zero or negative times give an
// empty string.
std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Well-formed UTF-8 (structure only: lead bytes followed by the right number of
// continuation bytes).
bool isWholeUtf8(std::string_view text) {
    // Walks from lead byte to lead byte. For "é" (C3 A9) the lead shifted right by five is 6, so
    // the length is 2 and one continuation byte is checked. A continuation byte in lead position
    // (80 to BF) gets length 0 and fails.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // The bounds test comes before the inner loop, which reads up to text[i + length - 1]; a
        // character cut off at the end of the text fails here.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

// A name over the limit keeps at most kMaxErrorNameBytes - 3 bytes, as "…" takes three itself.
// With 猫 at three bytes, 65 of them make 195 and a 66th would pass 197.
TEST(ErrorTextName, CutsLongNamesOnACharacterBoundary) {
    const struct {
        const char* name;
        std::string outside;
        std::string shown;
    } cases[] = {
        {"short", "mac.aar", "mac.aar"},
        {"empty", "", ""},
        {"exactly the limit", std::string(kMaxErrorNameBytes, 'a'), std::string(kMaxErrorNameBytes, 'a')},
        {"one past the limit", std::string(kMaxErrorNameBytes + 1, 'a'),
         std::string(kMaxErrorNameBytes - 3, 'a') + "…"},
        // 197 bytes would end inside the 99th two-byte letter.
        {"two-byte letters", repeat("é", 150), repeat("é", 98) + "…"},
        // 1 + 49 × 4 = 197 bytes end exactly between two emoji.
        {"four-byte emoji on a boundary", "a" + repeat("😀", 100), "a" + repeat("😀", 49) + "…"},
        // 2 + 48 × 4 + 3 = 197 bytes would end inside the 49th emoji.
        {"four-byte emoji split", "ab" + repeat("😀", 100), "ab" + repeat("😀", 48) + "…"},
        {"chinese", repeat("猫", 100), repeat("猫", 65) + "…"},
        // Not UTF-8 at all: cut after stepping back at most one character's worth.
        {"stray continuation bytes", std::string(300, '\x80'), std::string(194, '\x80') + "…"},
    };
    for (const auto& c : cases) {
        const std::string shown = errorTextName(c.outside);
        EXPECT_EQ(shown, c.shown) << c.name;
        // Checked apart from the expected text, so a wrong row in the table can't let a name over
        // the limit through.
        EXPECT_LE(shown.size(), kMaxErrorNameBytes) << c.name;
    }
}

TEST(ErrorTextName, EveryPackErrorTextCutsTheOutsideNamesItQuotes) {
    // 6003 bytes, far over the limit, with two-byte letters so that a careless cut could split
    // one.
    const std::string hostile = "../" + repeat("é", 3000);
    const std::string longKey = repeat("键", 2000);
    json deep = 1;
    // Wraps the number in 100 arrays. Written out, the value takes 201 bytes, so an error text
    // that quoted it next to the cut key would break the size limit below.
    for (int i = 0; i < 100; ++i) deep = json::array({std::move(deep)});
    json manifest = {{"packId", "cat"},      {"version", 1},         {"motionListVersion", "m"},
                     {"displayName", "猫"},  {"createdAt", 1.0},     {"madeWith", json::array()},
                     {"minAppVersion", "1"}, {"files", json::array()}, {"overrides", {{longKey, deep}}}};
    const auto overridesError = AvatarPackManifest::decode(manifest);
    // error() may only be read when there is no value, so the test has to stop here if decoding
    // succeeds.
    ASSERT_FALSE(overridesError.has_value());

    using E = AvatarPackError;
    const struct {
        const char* name;
        std::string text;
        // How many outside names the text holds; each may take the full limit, so this scales the
        // allowed size.
        int quotedNames;
    } cases[] = {
        {"invalidPackID", describe(E(E::InvalidPackID{hostile})), 1},
        {"unsupportedPlatform", describe(E(E::UnsupportedPlatform{hostile})), 1},
        {"duplicatePlatform", describe(E(E::DuplicatePlatform{hostile})), 1},
        {"badFileName", describe(E(E::BadFileName{hostile, hostile})), 2},
        {"badBytes", describe(E(E::BadBytes{hostile})), 1},
        {"badSHA256", describe(E(E::BadSHA256{hostile})), 1},
        {"unreadable", describe(E(E::Unreadable{hostile})), 1},
        {"hashMismatch", describe(E(E::HashMismatch{hostile, hostile})), 2},
        {"archive entry and message",
         describe(AvatarArchiveError{AvatarArchiveError::Reason::unsafePath, hostile, "cannot open " + hostile}), 2},
        {"actor", decodeAvatarActor(json(hostile)).error(), 1},
        {"user action", decodeAvatarUserAction(json(hostile)).error(), 1},
        {"override key", overridesError.error(), 1},
    };
    for (const auto& c : cases) {
        // The names at their cut length, plus the error's own words.
        EXPECT_LE(c.text.size(), kMaxErrorNameBytes * static_cast<std::size_t>(c.quotedNames) + 64) << c.name;
        // The size limit alone would also pass for a text that left the name out; the ellipsis
        // shows that it was quoted and cut.
        EXPECT_NE(c.text.find("…"), std::string::npos) << c.name;
        EXPECT_TRUE(isWholeUtf8(c.text)) << c.name;
    }
    // The error values themselves still carry the whole name.
    EXPECT_EQ(E(E::BadBytes{hostile}), E(E::BadBytes{hostile}));
    // Shortening belongs to making the text: the value keeps all 6003 bytes for code that compares
    // names.
    EXPECT_EQ(std::get<E::BadBytes>(E(E::BadBytes{hostile}).value()).name, hostile);
}
