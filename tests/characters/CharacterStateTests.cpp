/*
 * Pins the exact text of character states and hit kinds, the replacement of a state that a skin
 * cannot draw, and equality of character inputs. Conversions are tested in both directions, so a
 * renamed or reordered case fails here. Resolution is tested by passing a wanted state and a set
 * of supported ones. Every test builds its own values, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "characters/CharacterInput.hpp"
#include "characters/CharacterState.hpp"

using namespace nappaw;
using S = CharacterState;

TEST(CharacterState, RawValuesAreCaseNamesInDeclarationOrder) {
    const char* names[] = {"idle",       "squished",  "stretched", "happy",    "dozing",
                           "waking",     "glassPress", "glassBump", "sulk",    "angry",
                           "deflated",   "poke",      "stretchYawn", "hit",    "visitOut",
                           "visitIn"};
    // Fatal on purpose: the loop indexes both arrays with one counter, so a difference in length
    // would read past the end of the shorter one.
    ASSERT_EQ(kAllCharacterStates.size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(rawValue(kAllCharacterStates[i]), names[i]);
        EXPECT_EQ(characterStateFromRawValue(names[i]), kAllCharacterStates[i]);
        EXPECT_EQ(nlohmann::json(kAllCharacterStates[i]).get<S>(), kAllCharacterStates[i]);
    }
    // Matching is by exact case. Unknown text gives an empty optional here, while the JSON
    // conversion below throws, both for unknown text and for a value that is not a string.
    EXPECT_EQ(characterStateFromRawValue("Idle"), std::nullopt);
    EXPECT_EQ(characterStateFromRawValue("stretchYawn"), S::stretchYawn);
    EXPECT_EQ(characterStateFromRawValue(""), std::nullopt);
    EXPECT_THROW(nlohmann::json("Idle").get<S>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json(3).get<S>(), nlohmann::json::exception);
}

TEST(CharacterState, BasicStatesAreTheFirstSix) {
    EXPECT_EQ(CharacterStates::basicStates(),
              (CharacterStateSet{S::idle, S::squished, S::stretched, S::happy, S::dozing, S::waking}));
    EXPECT_EQ(CharacterStates::allStates().size(), 16u);
}

TEST(CharacterState, ResolutionForTheBasicSet) {
    const auto& basic = CharacterStates::basicStates();
    const std::pair<S, S> cases[] = {
        {S::hit, S::squished},       {S::deflated, S::stretched}, {S::stretchYawn, S::waking},
        {S::visitIn, S::happy},      {S::visitOut, S::happy},     {S::poke, S::squished},
        {S::glassPress, S::squished}, {S::sulk, S::stretched},    {S::angry, S::squished},
        {S::happy, S::happy},
    };
    // With the basic set, hit passes over glassBump and angry, which are not in it, and ends at
    // squished.
    for (const auto& [state, drawn] : cases) {
        EXPECT_EQ(CharacterStates::resolved(state, basic), drawn) << rawValue(state);
    }
}

TEST(CharacterState, ResolutionEdgeCases) {
    // Nothing supported, idle included: still idle.
    EXPECT_EQ(CharacterStates::resolved(S::hit, {S::visitIn}), S::idle);
    EXPECT_EQ(CharacterStates::resolved(S::happy, {}), S::idle);
    // A supported non-basic state stays as it is.
    EXPECT_EQ(CharacterStates::resolved(S::hit, {S::hit}), S::hit);
    // The chain is walked in order: glassBump before angry.
    EXPECT_EQ(CharacterStates::resolved(S::hit, {S::angry, S::glassBump}), S::glassBump);
    EXPECT_EQ(CharacterStates::resolved(S::deflated, {S::sulk, S::idle}), S::sulk);
    EXPECT_TRUE(CharacterStates::fallbackChain(S::idle).empty());
}

TEST(CharacterHitKind, RawValues) {
    const std::pair<const char*, CharacterHitKind> cases[] = {
        {"bump", CharacterHitKind::bump},     {"snowball", CharacterHitKind::snowball},
        {"tickle", CharacterHitKind::tickle}, {"blow", CharacterHitKind::blow},
        {"hug", CharacterHitKind::hug},       {"pinch", CharacterHitKind::pinch},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(rawValue(kind), text);
        EXPECT_EQ(characterHitKindFromRawValue(text), kind);
    }
    EXPECT_EQ(characterHitKindFromRawValue("Hug"), std::nullopt);
}

TEST(CharacterInput, EqualityCoversOptionalFields) {
    CharacterInput a;
    CharacterInput b;
    EXPECT_EQ(a, b);
    b.hitKind = CharacterHitKind::bump;
    EXPECT_NE(a, b);
    a.hitKind = CharacterHitKind::bump;
    EXPECT_EQ(a, b);
    // An optional holding a default contact is not equal to an empty one, so a and b differ until
    // both hold a contact.
    a.glass = GlassContact{};
    EXPECT_NE(a, b);
    b.glass = GlassContact{};
    EXPECT_EQ(a, b);
    b.glass->paw = 1;
    EXPECT_NE(a, b);
    EXPECT_EQ(CharacterInput{}.frame, JellyFrame::rest());
}
