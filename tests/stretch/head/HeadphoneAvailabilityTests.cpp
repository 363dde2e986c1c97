// The headphone availability machine, step by step, and the speaker-name classifier.
#include <gtest/gtest.h>

#include "stretch/HeadphoneAvailability.hpp"

namespace nappaw {
namespace {

using A = HeadphoneAvailability;
using Auth = HeadphoneAuthStatus;
using Inputs = HeadphoneAvailabilityMachine::StepInputs;
using Write = HeadphoneAvailabilityMachine::CacheWrite;

// Drives the availability machine with hand-made inputs and checks the state, the change flag, the
// probe request and the cache write that each step returns. Time is just the now field, so no test
// waits; steps are given in rising order of time because the machine keeps its last transition,
// the start of a lost signal and the start of a probe between calls. The boundaries exercised are
// 0.3 between gated changes, 1.5 of grace after samples stop and 2.0 for a probe. The speaker-name
// classifier is tested apart from the machine, as a plain function.
const HeadphoneRouteKind kBuds = HeadphoneRouteKind::bluetooth("Buds Pro", "uid-1", true);
const HeadphoneRouteKind kOtherBuds = HeadphoneRouteKind::bluetooth("Other", "uid-2", false);

// Gives authorised inputs; the cache, the elsewhere hint and the grace override keep their
// defaults, so a test sets those after the call. Assigning a new at() result to an existing
// variable therefore resets them.
Inputs at(double now, HeadphoneRouteKind route, bool live = false, bool probe = false) {
    Inputs in;
    in.auth = Auth::authorized;
    in.route = std::move(route);
    in.sensorLive = live;
    in.probeActive = probe;
    in.now = now;
    return in;
}

TEST(HeadphoneAvailability, PermissionComesFirstAndIsGated) {
    HeadphoneAvailabilityMachine m;
    Inputs in = at(0, HeadphoneRouteKind::noRoute());
    in.auth = Auth::notDetermined;
    auto r = m.step(in);
    EXPECT_EQ(r.state, A::of(A::Case::permissionNeeded));
    EXPECT_TRUE(r.didChange);
    EXPECT_FALSE(r.shouldProbeSensor);
    // Permission is now granted, but only 0.1 has passed since the change at 0, so the old state
    // is kept. At 0.3 the interval is exactly full and the change goes through.
    r = m.step(at(0.1, HeadphoneRouteKind::noRoute()));
    EXPECT_EQ(r.state, A::of(A::Case::permissionNeeded));
    EXPECT_FALSE(r.didChange);
    r = m.step(at(0.3, HeadphoneRouteKind::noRoute()));
    EXPECT_EQ(r.state, A::of(A::Case::none));
    EXPECT_TRUE(r.didChange);
    EXPECT_TRUE(r.shouldProbeSensor);
    in = at(0.6, kBuds, true);
    in.auth = Auth::deniedOrRestricted;  // whatever the samples say
    EXPECT_EQ(m.step(in).state, A::of(A::Case::permissionDenied));
}

TEST(HeadphoneAvailability, ReadyGraceThenProbing) {
    HeadphoneAvailabilityMachine m;
    // Live samples prove that the headset works, so the step also asks its caller to remember the
    // uid as supported.
    auto r = m.step(at(9.9, kBuds, true));
    EXPECT_EQ(r.state, A::ready("Buds Pro"));
    EXPECT_EQ(r.cacheWrite, (Write{"uid-1", HeadphoneUIDSupport::supported}));
    // The first step without samples starts the grace at 10.0. At 11.4 only 1.4 has passed and the
    // state holds; at 11.5 the full 1.5 has, and the machine moves on and clears readyLostSince.
    r = m.step(at(10.0, kBuds));
    EXPECT_EQ(r.state, A::ready("Buds Pro"));
    EXPECT_TRUE(r.shouldProbeSensor);
    EXPECT_EQ(m.step(at(11.4, kBuds)).state, A::ready("Buds Pro"));
    r = m.step(at(11.5, kBuds));
    EXPECT_EQ(r.state, A::probing("Buds Pro"));
    EXPECT_TRUE(r.didChange);
    EXPECT_FALSE(m.readyLostSince);
}

TEST(HeadphoneAvailability, SkipReadyGraceLeavesAtOnce) {
    HeadphoneAvailabilityMachine m;
    m.step(at(9.9, kBuds, true));
    Inputs in = at(10.0, kBuds);
    in.skipReadyGrace = true;
    // The step comes 0.1 after the change to ready, inside the 0.3 interval, so leaving ready is
    // not gated.
    EXPECT_EQ(m.step(in).state, A::probing("Buds Pro"));
}

TEST(HeadphoneAvailability, WiredReadyGraceStopsTheSensor) {
    HeadphoneAvailabilityMachine m;
    m.step(at(1, HeadphoneRouteKind::wired("Cable"), true));
    // A wired route gets the same 1.5 of grace but no probe request, and when the grace ends at 3
    // it goes straight to unsupported without passing through probing.
    auto r = m.step(at(1.5, HeadphoneRouteKind::wired("Cable")));
    EXPECT_EQ(r.state, A::ready("Cable"));
    EXPECT_FALSE(r.shouldProbeSensor);
    r = m.step(at(3, HeadphoneRouteKind::wired("Cable")));
    EXPECT_EQ(r.state, A::unsupported("Cable"));
    EXPECT_FALSE(r.shouldProbeSensor);
}

TEST(HeadphoneAvailability, ProbeTimesOutUngated) {
    HeadphoneAvailabilityMachine m;
    EXPECT_EQ(m.step(at(4.0, HeadphoneRouteKind::noRoute())).state, A::of(A::Case::none));
    // The probe clock starts on the first step that has an active probe for this uid. From 5.0, a
    // step at 6.9 is still inside the 2.0 and one at 7.0 is exactly at the limit.
    auto r = m.step(at(5.0, kBuds, false, true));
    EXPECT_EQ(r.state, A::probing("Buds Pro"));
    EXPECT_EQ(m.probingStartedAt, 5.0);
    EXPECT_EQ(m.step(at(6.9, kBuds, false, true)).state, A::probing("Buds Pro"));
    // Another transition 0.1 s before the time-out would gate a gated change.
    m.lastTransitionAt = 6.9;
    r = m.step(at(7.0, kBuds, false, true));
    EXPECT_EQ(r.state, A::unsupported("Buds Pro"));
    EXPECT_TRUE(r.didChange);
    EXPECT_EQ(r.cacheWrite, (Write{"uid-1", HeadphoneUIDSupport::unsupported}));
    EXPECT_FALSE(m.probingUID);

    // The cache now answers at once for that uid.
    HeadphoneUIDCache cache{{"uid-1", HeadphoneUIDSupport::unsupported}};
    // A fresh machine has no probe history, so its answer can come only from the cache. Nothing is
    // written back because the cache already holds that result, yet the sensor is still requested.
    HeadphoneAvailabilityMachine fresh;
    Inputs in = at(0, kBuds, false, true);
    in.uidCache = &cache;
    r = fresh.step(in);
    EXPECT_EQ(r.state, A::unsupported("Buds Pro"));
    EXPECT_FALSE(r.cacheWrite);
    EXPECT_TRUE(r.shouldProbeSensor);
}

TEST(HeadphoneAvailability, AnotherHeadsetRestartsTheProbeClock) {
    HeadphoneAvailabilityMachine m;
    m.step(at(5.0, kBuds, false, true));
    // The clock belongs to one uid. At 8.0 the first headset's clock would show 3.0 and have timed
    // out, but the second one's shows 1.5; it reaches 2.0 at 8.5.
    m.step(at(6.5, kOtherBuds, false, true));
    EXPECT_EQ(m.probingUID, "uid-2");
    EXPECT_EQ(m.probingStartedAt, 6.5);
    EXPECT_EQ(m.step(at(8.0, kOtherBuds, false, true)).state, A::probing("Other"));
    EXPECT_EQ(m.step(at(8.5, kOtherBuds, false, true)).state, A::unsupported("Other"));
    // Without an active probe the clock is dropped.
    m.step(at(9.0, kBuds));
    EXPECT_FALSE(m.probingUID);
}

// A cached "supported" saves the write but does not shorten or skip anything. Samples are missing
// from 5, so the grace is over by 7 and the probe clock starts there, not at 5; at 9 it has run
// 2.0, and the result replaces the cached one.
TEST(HeadphoneAvailability, CachedSupportedWritesNothingAndIsProbedLikeUnknown) {
    HeadphoneUIDCache cache{{"uid-1", HeadphoneUIDSupport::supported}};
    HeadphoneAvailabilityMachine m;
    Inputs in = at(0, kBuds, true);
    in.uidCache = &cache;
    auto r = m.step(in);
    EXPECT_EQ(r.state, A::ready("Buds Pro"));
    EXPECT_FALSE(r.cacheWrite);
    in = at(5, kBuds, false, true);
    in.uidCache = &cache;
    EXPECT_EQ(m.step(in).state, A::ready("Buds Pro"));  // the grace
    in.now = 7;
    EXPECT_EQ(m.step(in).state, A::probing("Buds Pro"));  // the probe starts
    in.now = 9;
    EXPECT_EQ(m.step(in).cacheWrite, (Write{"uid-1", HeadphoneUIDSupport::unsupported}));
}

TEST(HeadphoneAvailability, RouteGoneWhileLiveIsNamelessReady) {
    HeadphoneAvailabilityMachine m;
    m.step(at(1, kBuds, true));
    // Samples outrank the route. Without a route there is no name and no uid, so the state carries
    // nullopt and there is nothing to cache; only the log text puts a name in its place. The
    // change comes after 0.1 and is not gated.
    const auto r = m.step(at(1.1, HeadphoneRouteKind::noRoute(), true));
    EXPECT_EQ(r.state, A::ready(std::nullopt));
    EXPECT_TRUE(r.didChange);
    EXPECT_FALSE(r.cacheWrite);
    EXPECT_EQ(r.state.logText(), "ready(AirPods)");
}

TEST(HeadphoneAvailability, GatedChangesKeepTheirInterval) {
    HeadphoneAvailabilityMachine m;
    m.step(at(0, HeadphoneRouteKind::noRoute()));  // unknown → none at once
    Inputs in = at(0.2, HeadphoneRouteKind::noRoute());
    in.elsewhereHint = true;
    EXPECT_FALSE(m.step(in).didChange);
    in.now = 0.3;
    const auto r = m.step(in);
    EXPECT_EQ(r.state, A::of(A::Case::elsewhereLikely));
    EXPECT_TRUE(r.didChange);
    // The interval now counts from the change at 0.3, so 0.4 is too early and 0.6 is just enough.
    // A held change is not reported as one; the state is worked out anew on the next step.
    EXPECT_FALSE(m.step(at(0.4, HeadphoneRouteKind::wired("W"))).didChange);
    EXPECT_EQ(m.step(at(0.6, HeadphoneRouteKind::wired("W"))).state, A::unsupported("W"));
    EXPECT_EQ(m.lastTransitionAt, 0.6);
}

TEST(HeadphoneAvailability, LogTexts) {
    EXPECT_EQ(A::probing("X").logText(), "probing(X)");
    EXPECT_EQ(A::unsupported("Y").logText(), "unsupported(Y)");
    EXPECT_EQ(A::ready("Z").logText(), "ready(Z)");
    EXPECT_EQ(A::of(A::Case::unknown).logText(), "unknown");
    EXPECT_EQ(A::of(A::Case::elsewhereLikely).logText(), "elsewhereLikely");
    EXPECT_EQ(A::of(A::Case::permissionDenied).logText(), "permissionDenied");
    // Pins the default settings, which the times in the tests above rely on.
    EXPECT_EQ(HeadphoneAvailabilityConfig{}, (HeadphoneAvailabilityConfig{2.0, 1.5, 0.3, 0.5}));
    EXPECT_EQ(headphoneUIDSupportFromRaw("supported"), HeadphoneUIDSupport::supported);
    // Raw values are matched with their exact case, and anything else gives nullopt instead of a
    // fallback.
    EXPECT_EQ(headphoneUIDSupportFromRaw("Supported"), std::nullopt);
}

struct NameCase {
    const char* name;
    bool speakerLike;
};

class SpeakerLikeName : public testing::TestWithParam<NameCase> {};

TEST_P(SpeakerLikeName, Classifies) { EXPECT_EQ(isSpeakerLikeOutputName(GetParam().name), GetParam().speakerLike); }

// Matching ignores case and looks inside words: "Katvio Buds" counts as a speaker because "Katvio"
// contains "tv". An empty name is not speaker-like.
INSTANTIATE_TEST_SUITE_P(Cases, SpeakerLikeName,
                         testing::Values(NameCase{"Living Room TV", true}, NameCase{"Kitchen HomePod", true},
                                         NameCase{"小米音箱", true}, NameCase{"客厅音响", true},
                                         NameCase{"车载蓝牙", true}, NameCase{"CarPlay", true},
                                         NameCase{"SOUNDBAR 300", true}, NameCase{"Desk Speaker", true},
                                         NameCase{"Katvio Buds", true}, NameCase{"Buds Pro", false},
                                         NameCase{"", false}));

}  // namespace
}  // namespace nappaw
