/*
 * Checks which motion traits a skin id selects, and the text forms of species and motion slots. A
 * profile is built from the id alone, then each trait is compared with a table row. The remaining
 * tests cover equality of landing styles and lookups by exact text.
 */
#include <gtest/gtest.h>

#include "characters/PetMotionProfile.hpp"
#include "characters/PetMotionSlot.hpp"

using namespace nappaw;

TEST(PetMotionProfile, TraitsPerSkin) {
    struct Case {
        const char* skin;
        PetSpecies species;
        PetLandingStyle landing;
        bool settleSquash;
        bool canLedgeGrab;
    };
    const auto noBounce = PetLandingStyle::noBounce();
    // Ids are matched whole and by exact case. "builtin.ZODU" and " builtin.zodu" therefore miss
    // the dog row and get the same cat traits as an unknown or empty id.
    const Case cases[] = {
        {"builtin.77art", PetSpecies::cat, noBounce, false, true},
        {"builtin.77", PetSpecies::cat, noBounce, false, true},
        {"builtin.zodu", PetSpecies::dog, noBounce, false, false},
        {"builtin.11", PetSpecies::cat, noBounce, false, true},
        {"builtin.pelko", PetSpecies::plush, PetLandingStyle::squash(0.24), true, false},
        {"builtin.emoji3d", PetSpecies::plush, PetLandingStyle::squash(0.24), true, false},
        {"custom.my_pack-1", PetSpecies::cat, noBounce, false, true},
        {"builtin.ZODU", PetSpecies::cat, noBounce, false, true},
        {" builtin.zodu", PetSpecies::cat, noBounce, false, true},
        {"", PetSpecies::cat, noBounce, false, true},
    };
    for (const auto& c : cases) {
        const PetMotionProfile p(c.skin);
        EXPECT_EQ(p.skinID, c.skin);
        EXPECT_EQ(p.species, c.species) << c.skin;
        EXPECT_EQ(p.landing, c.landing) << c.skin;
        EXPECT_EQ(p.settleSquash, c.settleSquash) << c.skin;
        EXPECT_TRUE(p.canScruff) << c.skin;
        EXPECT_EQ(p.canLedgeGrab, c.canLedgeGrab) << c.skin;
        EXPECT_EQ(p.sizeScale, 1.0) << c.skin;
    }
    // The two ids give the same traits, so overwriting skinID alone is enough to make the profiles
    // equal.
    auto short77 = PetMotionProfile("builtin.77");
    short77.skinID = "builtin.77art";
    EXPECT_EQ(short77, PetMotionProfile("builtin.77art"));
}

TEST(PetMotionLandingStyle, Equality) {
    EXPECT_NE(PetLandingStyle::squash(0.24), PetLandingStyle::squash(0.25));
    EXPECT_EQ(PetLandingStyle::noBounce(), PetLandingStyle::noBounce());
    // The number counts only for squash: a noBounce style carrying 3 still equals one from the
    // factory. The kind always counts, so squash(0) is not noBounce.
    EXPECT_EQ(PetLandingStyle::noBounce(), (PetLandingStyle{PetLandingStyle::Kind::noBounce, 3}));
    EXPECT_NE(PetLandingStyle::squash(0), PetLandingStyle::noBounce());
}

TEST(PetMotionSpecies, RawValues) {
    EXPECT_EQ(rawValue(PetSpecies::plush), "plush");
    EXPECT_EQ(petSpeciesFromRawValue("dog"), PetSpecies::dog);
    EXPECT_EQ(petSpeciesFromRawValue("Dog"), std::nullopt);
}

TEST(PetMotionSlot, RawValuesRoundTripAndOtherTextGivesNone) {
    const char* raw[] = {"walk.in",        "walk.out",      "walk.loop",      "walk.legacy",
                         "posture.standUp", "posture.sitDown", "posture.sitDownRight", "jump.bigUp",
                         "jump.smallUp",   "jump.down",     "jump.stepDown",  "jump.land",
                         "jump.ledgeGrab", "fall.hold",     "fall.dive",      "fall.land"};
    // Stops before the loop if the lengths differ, since raw[i] and kAllPetMotionSlots[i] are
    // paired by position.
    ASSERT_EQ(kAllPetMotionSlots.size(), std::size(raw));
    for (std::size_t i = 0; i < std::size(raw); ++i) {
        EXPECT_EQ(rawValue(kAllPetMotionSlots[i]), raw[i]);
        EXPECT_EQ(petMotionSlotFromRawValue(raw[i]), kAllPetMotionSlots[i]);
    }
    EXPECT_EQ(petMotionSlotFromRawValue("jump.ledgeGrab"), PetMotionSlot::ledgeGrab);
    // Each text misses a valid one by a single trait: no prefix, a capital, a lower-case g,
    // nothing at all, or a trailing space. The lookup neither trims nor folds case.
    for (const char* other : {"ledgeGrab", "Jump.ledgeGrab", "jump.ledgegrab", "", "jump.ledgeGrab "}) {
        EXPECT_EQ(petMotionSlotFromRawValue(other), std::nullopt) << other;
    }
}
