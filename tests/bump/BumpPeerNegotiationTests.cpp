// What both devices of a visit work out alike: the pair code, the roles, the name strip
// under a guest pet and the opposite edge.
#include <string>

#include <gtest/gtest.h>

#include "base/Text.hpp"
#include "bump/BumpPeerNegotiation.hpp"
#include "bump/BumpProtocol.hpp"

namespace nappaw {
namespace {

// Two session ids and the two-digit code that both devices must show for them.
struct PairCodeCase {
    const char* a;
    const char* b;
    const char* code;
};

// The codes are fixed values, so a change to the calculation fails here even if it stays
// symmetric. Two devices that calculate differently would show their users different codes for the
// same visit.
TEST(BumpPeerNegotiationTest, PairCodesMatchTheWorkedValuesInEitherOrder) {
    for (const PairCodeCase& c : {PairCodeCase{"a", "b", "58"}, PairCodeCase{"alpha", "beta", "91"},
                                  PairCodeCase{"B", "a", "46"}, PairCodeCase{"x", "x", "87"},
                                  // A remainder below ten keeps its leading zero.
                                  PairCodeCase{"peer", "s1", "07"}}) {
        EXPECT_EQ(BumpPeerNegotiation::bumpPairCode(c.a, c.b), c.code) << c.a << "|" << c.b;
        // Each device passes its own id first, so swapping the ids must not change the code.
        EXPECT_EQ(BumpPeerNegotiation::bumpPairCode(c.b, c.a), c.code) << c.b << "|" << c.a;
    }
}

TEST(BumpPeerNegotiationTest, IdsCompareByTheirComposedForm) {
    // "é" precomposed and as e + combining acute are the same id.
    EXPECT_FALSE(BumpPeerNegotiation::sessionIdSortsBefore("caf\u00e9", "cafe\u0301"));
    EXPECT_FALSE(BumpPeerNegotiation::sessionIdSortsBefore("cafe\u0301", "caf\u00e9"));
    // Capital B sorts before small a, as in plain code order; an order that ignores case would
    // reverse them.
    EXPECT_TRUE(BumpPeerNegotiation::sessionIdSortsBefore("B", "a"));
}

TEST(BumpPeerNegotiationTest, ExactlyOneSideCoordinatesAndTwoNearbyDevicesAskForConfirmation) {
    EXPECT_TRUE(BumpPeerNegotiation::isCoordinator("a", "b"));
    EXPECT_FALSE(BumpPeerNegotiation::isCoordinator("b", "a"));
    // The comparison is strict, so with equal ids neither side coordinates.
    EXPECT_FALSE(BumpPeerNegotiation::isCoordinator("a", "a"));

    EXPECT_FALSE(BumpPeerNegotiation::needsPairCodeConfirmation(0));
    EXPECT_FALSE(BumpPeerNegotiation::needsPairCodeConfirmation(1));
    // The argument counts nearby devices. With one there is no doubt about whom to join; from two
    // on, the users have to compare codes.
    EXPECT_TRUE(BumpPeerNegotiation::needsPairCodeConfirmation(2));
}

struct NameStripCase {
    const char* nickname;
    const char* petName;
    const char* text;
};

TEST(BumpPeerNegotiationTest, NameStripJoinsTheTrimmedNicknameAndTheNameAsStored) {
    // Only the nickname is trimmed. One that is all whitespace drops the owner part, leaving the
    // pet name with its own spaces; an empty pet name still leaves the separator behind.
    for (const NameStripCase& c : {NameStripCase{"小林", "团子", "小林家的 团子"},
                                   NameStripCase{" \n\t ", " 团子 ", " 团子 "},
                                   NameStripCase{"  小林 \n", " 团子", "小林家的  团子"},
                                   NameStripCase{"小林", "", "小林家的 "},
                                   // A name is never read as format text.
                                   NameStripCase{"%@", "%@%%", "%@家的 %@%%"}}) {
        const BumpPetSnapshot pet("p", "s", c.nickname, c.petName, "builtin.77art");
        EXPECT_EQ(pet.nameStripText(), c.text) << c.nickname << "/" << c.petName;
    }
}

TEST(BumpPeerNegotiationTest, NameStripGoesThroughTheStringTable) {
    installLocalizationCatalog([](std::string_view text, std::string_view comment) -> std::string {
        // The lookup passes both the text and its comment, and the translation is given only if
        // both match. Other lookups get an empty string.
        if (text == "%@家的 %@" && comment == "客宠名字条：主人昵称+宠物名") return "%@'s %@";
        return {};
    });
    const BumpPetSnapshot pet("p", "s", "Lin", "Mochi", "builtin.77art");
    const std::string text = pet.nameStripText();
    // The catalog is shared by the whole process, so it is cleared again before the check; left
    // installed, it would change the name strips of tests that run later.
    installLocalizationCatalog({});
    EXPECT_EQ(text, "Lin's Mochi");
}

TEST(BumpPeerNegotiationTest, OppositeEdgeFacesAndReturns) {
    for (BumpEdge edge : {BumpEdge::left, BumpEdge::right, BumpEdge::top, BumpEdge::bottom}) {
        EXPECT_NE(opposite(edge), edge);
        // Going across and back must lead to the edge where the pet started.
        EXPECT_EQ(opposite(opposite(edge)), edge);
    }
    EXPECT_EQ(opposite(BumpEdge::left), BumpEdge::right);
    EXPECT_EQ(opposite(BumpEdge::top), BumpEdge::bottom);
}

}  // namespace
}  // namespace nappaw
