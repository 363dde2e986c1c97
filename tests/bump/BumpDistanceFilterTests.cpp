// The distance filter: touch and separation holds, hysteresis while linked, missing
// samples, and the approach haptics' pace.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "bump/BumpDistanceFilter.hpp"

namespace nappaw {
namespace {

using Tier = BumpProximityTier;

// One reading fed to a filter, the time it arrives and the tier that must come back. An empty
// optional stands for a reading with no distance.
struct Sample {
    std::optional<double> meters;
    double at;
    Tier expected;
};

// The filter carries its holds from one update to the next, so samples go in as one timeline, and
// a second call on the same filter continues it. Proximity and lookout are compared only for
// approaching, where the expected sample sets them.
void expectTiers(BumpDistanceFilter& filter, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        const Tier tier = filter.update(s.meters, s.at);
        EXPECT_EQ(tier.kind, s.expected.kind) << "at " << s.at;
        if (s.expected.kind == Tier::Kind::approaching) {
            // The tolerance lets expected values be written as plain fractions of the 0.65 m
            // between the start of the approach and touch.
            EXPECT_NEAR(tier.proximity, s.expected.proximity, 1e-3) << "at " << s.at;
            EXPECT_EQ(tier.shouldLookout, s.expected.shouldLookout) << "at " << s.at;
        }
    }
}

TEST(BumpDistanceFilterTest, WithoutUltraWidebandOnlyUnavailableComes) {
    BumpDistanceFilter filter({}, false);
    EXPECT_EQ(filter.tier(), Tier::unavailable());
    // Five seconds at 0.1 m would be ample for the touch hold, yet without ultra-wideband no link
    // forms and proximity is 0, not 1.
    EXPECT_EQ(filter.update(0.1, 0), Tier::unavailable());
    EXPECT_EQ(filter.update(0.1, 5), Tier::unavailable());
    EXPECT_FALSE(filter.isLinked());
    EXPECT_EQ(filter.proximity(0.1), 0);
    EXPECT_EQ(filter.approachHaptic(true), std::nullopt);

    // Only a link set from outside (a manual bump) joins the screens.
    filter.setLinked(true);
    EXPECT_TRUE(filter.isLinked());
    EXPECT_EQ(filter.tier(), Tier::unavailable());
    // The link set by hand outlives the unavailable period, so the tier turns to touch at once,
    // without a new sample.
    filter.setUWBAvailable(true);
    EXPECT_EQ(filter.tier(), Tier::touch());
}

TEST(BumpDistanceFilterTest, TouchHeldLongEnoughLinksAndAnInterruptionRestartsTheHold) {
    BumpDistanceFilter filter;
    // The first close sample only starts the hold: 0.2 s later it is still running, and at 0.35 s
    // it is complete and links. Until then the tier is approaching at full proximity.
    expectTiers(filter, {{0.14, 0.0, Tier::approaching(1.0, true)},
                         {0.14, 0.2, Tier::approaching(1.0, true)},
                         {0.14, 0.35, Tier::touch()}});
    EXPECT_TRUE(filter.isLinked());

    BumpDistanceFilter interrupted;
    // The sample at 0.16 m lies just outside touch and drops the hold begun at 0.0. The next hold
    // counts from 0.35, so 0.6 is too early (0.25 s) and 0.7 links (0.35 s).
    expectTiers(interrupted, {{0.14, 0.0, Tier::approaching(1.0, true)},
                              {0.16, 0.2, Tier::approaching((0.8 - 0.16) / 0.65, true)},
                              {0.14, 0.35, Tier::approaching(1.0, true)},
                              {0.14, 0.6, Tier::approaching(1.0, true)},
                              {0.14, 0.7, Tier::touch()}});
}

TEST(BumpDistanceFilterTest, NotLinkedTiersFollowTheDistance) {
    BumpDistanceFilter filter;
    // Proximity is (0.8 - distance) / 0.65: 0.5 m gives about 0.46 with lookout, 0.6 m about 0.31
    // without. Exactly 0.8 m already counts as far.
    expectTiers(filter, {{0.9, 0, Tier::far()},
                         {0.5, 1, Tier::approaching(0.3 / 0.65, true)},
                         {0.6, 2, Tier::approaching(0.2 / 0.65, false)},
                         {0.8, 3, Tier::far()}});
}

TEST(BumpDistanceFilterTest, LinkedKeepsTouchWithHysteresisAndBreaksAfterTheSeparationHold) {
    BumpDistanceFilter filter;
    filter.setLinked(true);
    // A linked filter still reports touch at 0.2 m, beyond the 0.15 m needed to link. At 0.3 m
    // touch is lost but no separation hold starts; that begins with 0.45 m at 1.0, so 1.9 is still
    // linked and 2.0 breaks the link.
    expectTiers(filter, {{0.2, 0.0, Tier::touch()},
                         {0.3, 0.1, Tier::approaching(0.5 / 0.65, true)},
                         {0.45, 1.0, Tier::approaching(0.35 / 0.65, true)},
                         {0.45, 1.9, Tier::approaching(0.35 / 0.65, true)}});
    EXPECT_TRUE(filter.isLinked());
    expectTiers(filter, {{0.45, 2.0, Tier::separated()}});
    EXPECT_FALSE(filter.isLinked());
    // The next sample reads as not linked again.
    expectTiers(filter, {{0.9, 2.1, Tier::far()}});

    BumpDistanceFilter beyondStart;
    beyondStart.setLinked(true);
    // While linked, a distance past the approach start reads as approaching with proximity 0, not
    // as far, because the separation hold has only begun.
    expectTiers(beyondStart, {{1.2, 0.0, Tier::approaching(0.0, false)}});
}

TEST(BumpDistanceFilterTest, MissingSamplesBreakALinkOnlyAfterAValidOne) {
    BumpDistanceFilter filter;
    filter.setLinked(true);
    // With no valid distance yet there is nothing to lose, so even ten seconds without readings
    // keep a link set by hand.
    expectTiers(filter, {{std::nullopt, 0, Tier::touch()}, {std::nullopt, 10, Tier::touch()}});
    EXPECT_TRUE(filter.isLinked());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, negative and infinite distances count as missing. After the valid sample at 20.0 the
    // link outlasts the gap at 21.0 but not at 21.6, and the last distance stays 0.1 because
    // invalid readings never replace it.
    expectTiers(filter, {{0.1, 20.0, Tier::touch()},
                         {nan, 20.1, Tier::touch()},
                         {-1.0, 21.0, Tier::touch()},
                         {inf, 21.6, Tier::separated()}});
    EXPECT_FALSE(filter.isLinked());
    EXPECT_EQ(filter.lastDistanceMeters(), 0.1);
}

TEST(BumpDistanceFilterTest, ResetForgetsTheLinkAndTheReadings) {
    BumpDistanceFilter filter;
    filter.setLinked(true);
    filter.update(0.1, 0);
    filter.reset();
    EXPECT_FALSE(filter.isLinked());
    EXPECT_FALSE(filter.hasEverMeasured());
    EXPECT_EQ(filter.lastDistanceMeters(), std::nullopt);
    EXPECT_EQ(filter.tier(), Tier::far());

    // Switching ultra-wideband off and on again must not bring back the link that reset cleared.
    filter.setUWBAvailable(false);
    EXPECT_EQ(filter.tier(), Tier::unavailable());
    filter.setUWBAvailable(true);
    EXPECT_EQ(filter.tier(), Tier::far());
}

TEST(BumpDistanceFilterTest, ApproachHapticsQuickenAndStrengthenWithProximity) {
    BumpDistanceFilter filter;
    auto faint = filter.approachHaptic(true);
    ASSERT_TRUE(faint.has_value());
    // With no distance measured, proximity falls back to 0.08. The values fit interval 0.7 - 0.6 ×
    // 0.08 = 0.652 s and intensity 0.3 + 0.7 × 0.08 = 0.356.
    EXPECT_NEAR(faint->proximity, 0.08, 1e-9);
    EXPECT_NEAR(faint->intervalSeconds, 0.652, 1e-9);
    EXPECT_NEAR(faint->intensity, 0.356, 1e-9);
    EXPECT_EQ(filter.approachHaptic(false), std::nullopt);

    // A single sample at the touch distance gives proximity 1 but no link, since the hold has just
    // begun, so the haptic still comes at its fastest pace.
    filter.update(0.15, 0);
    auto strongest = filter.approachHaptic(true);
    ASSERT_TRUE(strongest.has_value());
    EXPECT_NEAR(strongest->intervalSeconds, 0.1, 1e-9);
    EXPECT_NEAR(strongest->intensity, 1.0, 1e-9);
    EXPECT_NEAR(strongest->pulseRate(), 10.0, 1e-9);

    BumpDistanceConfig quiet;
    // A minimum of 0.1 lies above the 0.08 fallback, so a filter without samples stays silent.
    quiet.hapticMinProximity = 0.1;
    EXPECT_EQ(BumpDistanceFilter(quiet).approachHaptic(true), std::nullopt);

    filter.setLinked(true);
    EXPECT_EQ(filter.approachHaptic(true), std::nullopt);
}

TEST(BumpDistanceFilterTest, EqualApproachAndTouchDistancesDoNotDivideByZero) {
    BumpDistanceConfig config;
    config.approachStartMeters = 0.15;
    config.touchMeters = 0.15;
    const BumpDistanceFilter filter(config);
    // The zero span is replaced by a small one: (0.15 - 0.145) / 0.01 gives 0.5.
    EXPECT_NEAR(filter.proximity(0.145), 0.5, 1e-9);
    EXPECT_EQ(filter.proximity(std::nullopt), 0.08);
}

}  // namespace
}  // namespace nappaw
