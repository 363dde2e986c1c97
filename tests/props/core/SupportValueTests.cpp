/*
 * Pins down the text forms of two enums and the equality of two value types. A table row pairs a
 * word with the value it must decode to, or with nothing when the word must be refused; a decoded
 * value is then encoded again and must give back the same word. The equality tests copy an object,
 * check that the copy is equal, then change one field and expect the two to differ.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropSupportKind.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "props/MacPropVaultPlan.hpp"

namespace nappaw {
namespace {

struct SupportKindCase {
    std::string text;
    // Empty means the text must be refused, as for "Floor", which differs from "floor" in case
    // alone.
    std::optional<MacPropSupportKind> kind;
};

class SupportKindRaw : public ::testing::TestWithParam<SupportKindCase> {};

TEST_P(SupportKindRaw, DecodesOnlyTheFourExactWords) {
    const auto& c = GetParam();
    EXPECT_EQ(macPropSupportKindFromRawValue(c.text), c.kind);
    // A refused word has no value to encode, so the way back is checked for accepted words; this
    // also guards the dereference.
    if (c.kind) {
        EXPECT_EQ(rawValue(*c.kind), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SupportKindRaw,
                         ::testing::Values(SupportKindCase{"floor", MacPropSupportKind::floor},
                                           SupportKindCase{"dock", MacPropSupportKind::dock},
                                           SupportKindCase{"windowTop", MacPropSupportKind::windowTop},
                                           SupportKindCase{"propSurface", MacPropSupportKind::propSurface},
                                           SupportKindCase{"WindowTop", std::nullopt},
                                           SupportKindCase{"Floor", std::nullopt},
                                           SupportKindCase{"window", std::nullopt},
                                           SupportKindCase{"", std::nullopt}));

struct VaultDirectionCase {
    std::string text;
    std::optional<MacPropVaultDirection> direction;
};

class VaultDirectionRaw : public ::testing::TestWithParam<VaultDirectionCase> {};

TEST_P(VaultDirectionRaw, DecodesOnlyEnterAndExit) {
    const auto& c = GetParam();
    EXPECT_EQ(macPropVaultDirectionFromRawValue(c.text), c.direction);
    if (c.direction) {
        // "enter" must come back as "enter", so a text that is written out can be read in again.
        EXPECT_EQ(rawValue(*c.direction), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VaultDirectionRaw,
                         ::testing::Values(VaultDirectionCase{"enter", MacPropVaultDirection::enter},
                                           VaultDirectionCase{"exit", MacPropVaultDirection::exit},
                                           VaultDirectionCase{"Enter", std::nullopt},
                                           VaultDirectionCase{"Exit", std::nullopt},
                                           VaultDirectionCase{"in", std::nullopt}));

TEST(MacPropSupportSurface, SurfacesDifferingOnlyInWindowAreUnequal) {
    const MacPropSupportSurface a{"window-7", MacPropSupportKind::windowTop, 10, 300, 200, std::nullopt, std::nullopt, 7};
    MacPropSupportSurface b = a;
    EXPECT_EQ(a, b);
    b.windowID = 8;
    EXPECT_NE(a, b);
    // An absent window must also differ from window 7, not count as a match for it.
    b.windowID.reset();
    EXPECT_NE(a, b);
}

TEST(MacPropEnclosureClip, ClipsDifferingOnlyInTiltAreUnequal) {
    MacPropEnclosureClip a;
    a.propID = "box";
    a.propRect = {10, 20, 120, 110};
    a.normalizedOccluder = {0.16, 0.28, 0.63, 0.45};
    MacPropEnclosureClip b = a;
    // Equality before the change shows that the tilt alone causes the difference below.
    EXPECT_EQ(a, b);
    b.tiltDegrees = 2.5;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace nappaw
