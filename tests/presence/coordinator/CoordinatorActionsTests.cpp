// Calling the pet and its automatic arrival, messages of peers and pushes, the user's
// settings, travel this device triggers, and the resets: all in virtual time, the relay
// behind the recording transport.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"
#include "presence/coordinator/CoordinatorFixture.hpp"

namespace nappaw::coordinator_testing {
namespace {

using json = nlohmann::json;
using Skip = TravelStartResult::SkipReason::Case;

constexpr const char* kPhoneId = "iphone-7";
constexpr const char* kWatchId = "watch-3";
// Long enough ago that a follow move is not held back.
constexpr std::int64_t kLongAgo = kT0 - 600'000;

// Builds a claimed state at rest, with each stamp well before the test clock's start so that a
// change made at kT0 is the later one. The writer is the phone even when this Mac is the holder,
// and the base is the coordinator's own initial state, so fields not set here keep their defaults.
PetState settled(PetLocation location, std::optional<std::string> holder, std::int64_t version = 4) {
    PetState s = PetPresenceCoordinator::initialState();
    s.followUpdatedAt = at(kLongAgo);
    s.followUpdatedBy = kPhoneId;
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.lastArrivedAt = at(kLongAgo);
    s.version = version;
    s.updatedBy = kPhoneId;
    s.updatedAt = at(kLongAgo);
    return s;
}

// Builds a state on the road from settled(), with no holder and a default version one above the
// settled default. Leaving out departByMillis means that no departure is waiting to be acted out;
// giving a future one makes the travel count as leaving or incoming. The update stamp equals the
// start of the travel.
PetState traveling(PetDeviceKind from, std::string fromId, PetDeviceKind to, std::string toId,
                   std::int64_t startedMillis, std::optional<std::int64_t> departByMillis = std::nullopt,
                   PetTravelReason reason = PetTravelReason::follow, std::int64_t version = 5) {
    PetState s = settled(PetLocation::traveling, std::nullopt, version);
    PetTravel t;
    t.from = from;
    t.fromDeviceId = std::move(fromId);
    t.to = to;
    t.toDeviceId = std::move(toId);
    t.startedAt = at(startedMillis);
    t.reason = reason;
    if (departByMillis) t.departBy = at(*departByMillis);
    s.travel = t;
    s.updatedAt = at(startedMillis);
    return s;
}

// A request without a body gives JSON null, and malformed text gives a discarded value instead of
// an exception, so a comparison with the expected object simply fails.
json bodyOf(const HttpRequest& request) {
    return request.body ? json::parse(*request.body, nullptr, false) : json();
}

// Ids must differ between events that should count as new, because a repeated id is taken as the
// same event.
PetEvent eventOf(std::string id, PetEventType type, std::string deviceId, std::int64_t atMillis) {
    PetEvent e;
    e.id = std::move(id);
    e.type = type;
    e.deviceId = std::move(deviceId);
    e.at = at(atMillis);
    return e;
}

// Base of the tests below. A test writes a cache with seed, then creates the coordinator with
// make, which starts from that cache; the order matters, as a later seed does not reach a
// coordinator that already runs. The accessors read through the coordinator and so need it to
// exist.
class CoordinatorActionsTest : public CoordinatorFixture {
protected:
    // Writes the cache the coordinator then loads, with the phone (and the given others).
    void seed(const PetState& state, std::vector<RegisteredDevice> others = {device(kPhoneId, PetDeviceKind::iphone)}) {
        PetPresence p;
        p.localDevice = device(kLocalId, PetDeviceKind::mac);
        p.state = state;
        // This Mac is registered in each seeded cache; the others come on top, and an empty list
        // leaves it alone in the registry.
        p.registry.upsert(p.localDevice, at(kT0));
        for (auto& d : others) p.registry.upsert(d, at(kT0));
        const auto bytes = encodePresenceCache(p);
        // A failed assertion here returns from seed but not from the test that called it.
        ASSERT_TRUE(bytes.has_value());
        writeFile(cacheFile(), *bytes);
    }

    // Several tests call this in a loop, so each case starts from a newly written cache and its
    // own coordinator.
    PetPresenceCoordinator& makeWith(const PetState& state, CoordinatorOptions options = {}) {
        seed(state);
        return make(std::move(options));
    }

    // This refers to the live presence, so a test that needs an earlier state must copy it before
    // the next action.
    const PetState& state() const { return coordinator->presence()->state; }
    // Reads the virtual clock, which moves when a test advances the run loop.
    std::int64_t nowMillis() const { return runLoop.epochMillis(); }

    // Requests whose path is this one, in order.
    std::vector<HttpRequest> requestsTo(std::string_view pathEnd) const {
        // The requests are copied, so the result is a fixed picture of what had been sent so far.
        // Matching the end of the URL keeps the server's base address out of the tests.
        std::vector<HttpRequest> found;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) {
            const auto& r = transport.request(i);
            if (r.url.ends_with(pathEnd)) found.push_back(r);
        }
        return found;
    }
};

// ---------------------------------------------------------------- calling the pet

TEST_F(CoordinatorActionsTest, ACallStartsATravelHereWithAFreshWindowAndSendsTheCallIntent) {
    // The pet rests on the phone, so a call from this Mac has to start a real travel.
    makeWith(settled(PetLocation::iphone, kPhoneId));
    coordinator->relay = makeDeviceRelay();
    std::optional<TravelStartResult> result;
    // The first flag asks for the automatic arrival and the second for bypassing the departure
    // gate. With both off, the call starts the travel and leaves the arrival to something else.
    coordinator->call(false, false, std::nullopt, [&](TravelStartResult r) { result = r; });

    // Everything up to the intent check holds before the run loop has run: the call changes the
    // local state at once and does not wait for the relay.
    ASSERT_TRUE(state().travel.has_value());
    EXPECT_EQ(state().travel->reason, PetTravelReason::call);
    EXPECT_EQ(state().travel->toDeviceId, std::optional<std::string>(kLocalId));
    // The call happens at kT0, so the fresh window ends 2400 ms later, and the retry mark is reset
    // to false, not left empty.
    EXPECT_EQ(coordinator->presence()->freshCallUntil, at(kT0 + 2400));
    EXPECT_EQ(coordinator->presence()->retriedFreshCall, std::optional<bool>(false));
    EXPECT_TRUE(coordinator->localView()->is<LocalPetView::Incoming>());
    EXPECT_TRUE(coordinator->dirtyStateNeedsPush());
    EXPECT_TRUE(coordinator->hasTravelTimeoutTask());

    // The intent is the first request on the transport, which is why index 0 is the one failed
    // below.
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(bodyOf(intents[0]), (json{{"intent", "call"}, {"deviceId", kLocalId}, {"reason", "call"}}));
    EXPECT_FALSE(result.has_value()) << "completes once the relay answered";
    // A failed connection also counts as an answer. The travel is kept, the caller still hears
    // that it started, and the state stays marked for pushing because the relay did not take it.
    transport.fail(0, HttpFailure{HttpFailure::Kind::connectionFailed, "down"});
    runLoop.runPending();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isStarted());
    EXPECT_TRUE(coordinator->dirtyStateNeedsPush());
}

TEST_F(CoordinatorActionsTest, ACallWhileThePetLeavesBringsItBackWithoutAnAutomaticArrival) {
    // The departure is due 3 seconds after kT0, so the pet is still leaving this Mac and can be
    // taken back.
    makeWith(traveling(PetDeviceKind::mac, kLocalId, PetDeviceKind::iphone, kPhoneId, kT0 - 1000, kT0 + 3000));
    ASSERT_TRUE(coordinator->localView()->is<LocalPetView::Leaving>());
    coordinator->relay = makeDeviceRelay();
    std::optional<TravelStartResult> result;
    // Both flags are set on purpose: even a call that asks for a quick automatic arrival must not
    // schedule one when it turns into a recall.
    coordinator->call(true, true, std::nullopt, [&](TravelStartResult r) { result = r; });

    // The recall settles the pet here directly, with this Mac as holder and no travel left that
    // could arrive.
    EXPECT_EQ(state().location, PetLocation::mac);
    EXPECT_EQ(state().holderDeviceId, std::optional<std::string>(kLocalId));
    EXPECT_FALSE(state().travel.has_value());
    // The relay is told with an ordinary call intent, even though locally no new travel began.
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(bodyOf(intents[0])["intent"], "call");
    EXPECT_EQ(bodyOf(intents[0])["reason"], "call");
    transport.fail(0, HttpFailure{HttpFailure::Kind::connectionFailed, "down"});
    runLoop.runPending();
    ASSERT_TRUE(result.has_value());
    // The caller learns that the pet is already here, not that a travel started.
    EXPECT_EQ(*result, TravelStartResult::skipped(Skip::alreadyHere));
    EXPECT_FALSE(coordinator->pendingLocalCallAutoConfirm());
    // Advancing by 2 seconds goes past both automatic delays, 0.25 and 1.2 seconds, so a wrongly
    // scheduled arrival would add a notice by then.
    const auto notices = coordinator->notices()->size();
    runLoop.advance(2.0);
    EXPECT_EQ(coordinator->notices()->size(), notices) << "no arrival follows a recall";
}

// One combination of the two call flags. An empty arrivesAfterSeconds means that the pet must
// still be travelling after 5 seconds.
struct AutoArrivalCase {
    const char* name;
    bool autoConfirm;
    bool bypass;
    std::optional<double> arrivesAfterSeconds;
};

class CallAutoArrivalTest : public CoordinatorActionsTest, public ::testing::WithParamInterface<AutoArrivalCase> {};

// No relay is set, so the wait begins with the call itself at kT0 and the delays can be checked
// exactly.
TEST_P(CallAutoArrivalTest, ArrivesOnItsOwnOnlyWhenAskedAndAfterItsDelay) {
    const auto& c = GetParam();
    makeWith(settled(PetLocation::iphone, kPhoneId));
    std::optional<TravelStartResult> result;
    coordinator->call(c.autoConfirm, c.bypass, std::nullopt, [&](TravelStartResult r) { result = r; });
    runLoop.runPending();

    // Without the request for an automatic arrival the result is delivered right away, and time
    // alone does not bring the pet in.
    if (!c.arrivesAfterSeconds) {
        runLoop.advance(5.0);
        EXPECT_EQ(state().location, PetLocation::traveling);
        ASSERT_TRUE(result.has_value());
        return;
    }
    // The arrival is pinned from both sides. For the gated case the clock stands at 1.19 seconds
    // with the pet still travelling, and the next 0.01 brings it to 1.2, where it must have
    // arrived.
    runLoop.advance(*c.arrivesAfterSeconds - 0.01);
    EXPECT_EQ(state().location, PetLocation::traveling);
    // When an automatic arrival was asked for, the completion is held back until the pet is here.
    EXPECT_FALSE(result.has_value());
    runLoop.advance(0.01);
    EXPECT_EQ(state().location, PetLocation::mac);
    // The arrival is stamped with the virtual time at which it happened: kT0 + 250 when bypassed,
    // kT0 + 1200 when gated.
    EXPECT_EQ(state().lastArrivedAt, at(kT0 + static_cast<std::int64_t>(*c.arrivesAfterSeconds * 1000)));
    ASSERT_FALSE(coordinator->notices()->empty());
    EXPECT_EQ(coordinator->notices()->back(),
              (PresenceNotice{PresenceNotice::ArrivedHere{PetDeviceKind::iphone, PetTravelReason::call}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isStarted()) << "the call's result stays the started travel";
    // Arriving clears the pending confirmation and the travel timeout together, so neither can
    // fire for a finished travel.
    EXPECT_FALSE(coordinator->pendingLocalCallAutoConfirm());
    EXPECT_FALSE(coordinator->hasTravelTimeoutTask());
}

// Bypassing the gate shortens the wait from 1.2 to 0.25 seconds but does not cause an arrival by
// itself, as the last row shows. The names become parts of the test names, so they have to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Calls, CallAutoArrivalTest,
                         ::testing::Values(AutoArrivalCase{"bypassed", true, true, 0.25},
                                           AutoArrivalCase{"gated", true, false, 1.2},
                                           AutoArrivalCase{"notAskedGated", false, false, std::nullopt},
                                           AutoArrivalCase{"notAskedBypassed", false, true, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorActionsTest, AGatedCallWhoseTravelShowsIncomingLeavesTheArrivalToTheTravel) {
    // The phone already sends the pet here, its departure still to be acted out.
    makeWith(traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId, kT0 - 500, kT0 + 4000,
                       PetTravelReason::call));
    ASSERT_TRUE(coordinator->isIncomingToThisDevice());
    std::optional<TravelStartResult> result;
    coordinator->call(true, false, std::nullopt, [&](TravelStartResult r) { result = r; });
    // The result is there without running the loop, since a call that starts nothing has nothing
    // to wait for.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, TravelStartResult::skipped(Skip::alreadyTravelingToTarget));

    // With both flags it arrives at once, gate bypassed, and reports the existing travel.
    result.reset();
    coordinator->call(true, true, std::nullopt, [&](TravelStartResult r) { result = r; });
    runLoop.runPending();
    EXPECT_EQ(state().location, PetLocation::mac);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->isStarted());
    EXPECT_EQ(result->startedTravel()->from, PetDeviceKind::iphone);
}

TEST_F(CoordinatorActionsTest, ConfirmingWithNothingComingHereChangesNothing) {
    makeWith(settled(PetLocation::iphone, kPhoneId));
    const auto before = coordinator->presence().value();
    // Two layers of optional: the outer one tells whether the callback ran, the inner one whether
    // there was a notice to report.
    std::optional<std::optional<PresenceNotice>> notice;
    coordinator->confirmArrival(std::nullopt, true, [&](std::optional<PresenceNotice> n) { notice = n; });
    ASSERT_TRUE(notice.has_value());
    EXPECT_FALSE(notice->has_value());
    // The whole presence is compared, not just the state, so a touched registry or event log would
    // fail too.
    EXPECT_EQ(coordinator->presence().value(), before);
}

TEST_F(CoordinatorActionsTest, TravelIntentsGoOnlyWhileThePetLeavesThisDevice) {
    makeWith(settled(PetLocation::iphone, kPhoneId));
    coordinator->relay = makeDeviceRelay();
    std::optional<bool> applied;
    // The pet is on the phone, so there is no departure of this Mac to report. The refusal comes
    // back at once as false and no request is made.
    coordinator->sendIntent(PresenceTravelIntent::depart, std::nullopt, [&](bool a) { applied = a; });
    EXPECT_EQ(applied, std::optional<bool>(false));
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_FALSE(coordinator->isLeavingThisDevice());
}

TEST_F(CoordinatorActionsTest, ATravelIntentMergesTheRelaysAnswer) {
    // Version 5, leaving this Mac, with a departure due in 3 seconds: the state in which a depart
    // intent is allowed.
    makeWith(traveling(PetDeviceKind::mac, kLocalId, PetDeviceKind::iphone, kPhoneId, kT0 - 1000, kT0 + 3000));
    ASSERT_TRUE(coordinator->isLeavingThisDevice());
    coordinator->relay = makeDeviceRelay();
    // The relay's answer is the same travel without its deadline. Its version goes from 5 to 6, so
    // the merge has a newer state to take over.
    PetState departed = state();
    departed.travel->departBy.reset();
    departed.version += 1;
    departed.updatedBy = kLocalId;
    const auto encoded = encodePresenceValue(departed);
    ASSERT_TRUE(encoded.has_value());
    const std::string answer = json{{"state", *encoded}, {"applied", true}}.dump();
    // The answer is captured by value, so the responder keeps its own copy for as long as the
    // transport holds it.
    transport.setResponder([answer](const HttpRequest&) {
        return std::optional<FakeHttpTransport::Answer>(HttpResponse{200, {}, answer});
    });
    std::optional<bool> applied;
    coordinator->sendIntent(PresenceTravelIntent::depart, std::nullopt, [&](bool a) { applied = a; });
    runLoop.runPending();
    // The callback passes on the applied flag of the answer.
    EXPECT_EQ(applied, std::optional<bool>(true));
    // A depart intent carries no reason, unlike the call and leave intents.
    EXPECT_EQ(bodyOf(transport.lastRequest()), (json{{"intent", "depart"}, {"deviceId", kLocalId}}));
    EXPECT_EQ(state().version, departed.version);
    EXPECT_FALSE(state().travel->departBy.has_value());
    // The travel still starts at this Mac, but with the deadline gone it no longer counts as
    // leaving.
    EXPECT_FALSE(coordinator->isLeavingThisDevice());
}

TEST_F(CoordinatorActionsTest, AHeldDepartureLeavesTheLANToTheRelaysAnswer) {
    for (const bool bypass : {false, true}) {
        // The pet on another computer: its departure waits for the relay unless bypassed.
        seed(settled(PetLocation::mac, std::string("mac-9")),
             {device(kPhoneId, PetDeviceKind::iphone), device("mac-9", PetDeviceKind::mac)});
        make();
        coordinator->relay = makeDeviceRelay();
        wireLAN();
        // The run loop is not run after this, so the relay has not answered when the LAN messages
        // are counted. What is counted is what the call sends by itself.
        coordinator->call(false, bypass, std::nullopt);
        ASSERT_TRUE(state().travel.has_value());
        // A bypassing call tells the LAN at once; otherwise the peers hear nothing yet, although
        // the local state already shows the travel.
        EXPECT_EQ(lanSends.size(), bypass ? 1u : 0u);
    }
}

TEST_F(CoordinatorActionsTest, IncomingAndLeavingNeedAPendingDeparture) {
    struct Case {
        PetState state;
        bool leaving;
        bool incoming;
    };
    // The first row has no deadline and is neither leaving nor incoming. One millisecond of
    // remaining time is enough in the others. In the third row the pet both leaves and heads for
    // this Mac, and leaving wins, so the two answers are not true together.
    const Case cases[] = {
        {traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId, kT0), false, false},
        {traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId, kT0, kT0 + 1), false, true},
        {traveling(PetDeviceKind::mac, kLocalId, PetDeviceKind::mac, kLocalId, kT0, kT0 + 1), true, false},
        {traveling(PetDeviceKind::mac, kLocalId, PetDeviceKind::iphone, kPhoneId, kT0, kT0 + 1), true, false},
    };
    for (const auto& c : cases) {
        makeWith(c.state);
        EXPECT_EQ(coordinator->isLeavingThisDevice(), c.leaving);
        EXPECT_EQ(coordinator->isIncomingToThisDevice(), c.incoming);
    }
}

// ---------------------------------------------------------------- local call confirmation

TEST_F(CoordinatorActionsTest, TheConfirmationDelayShrinksWithTheTravelsAge) {
    struct Case {
        bool bypass;
        std::optional<std::int64_t> startedMillis;  // none: no travel
        double delay;
    };
    // The gated delay fits 1.2 seconds minus the age of the travel, held between 0.15 and 1.2. An
    // age of 0.3 gives 0.9; an age of 5 would give less than nothing and becomes 0.15; a start 2
    // seconds ahead of the clock counts as no age and gives 1.2. Without a travel it is 0.15, and
    // bypassing gives 0.05 whatever the age.
    const Case cases[] = {
        {true, kT0 - 300, 0.05}, {false, std::nullopt, 0.15}, {false, kT0 - 300, 0.9},
        {false, kT0 - 5000, 0.15}, {false, kT0 + 2000, 1.2},
    };
    for (const auto& c : cases) {
        makeWith(c.startedMillis ? traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                                             *c.startedMillis)
                                 : settled(PetLocation::iphone, kPhoneId));
        // The tolerance absorbs the floating-point error of subtracting times in seconds.
        EXPECT_NEAR(coordinator->localCallConfirmDelay(c.bypass, at(kT0)), c.delay, 1e-6);
    }
}

TEST_F(CoordinatorActionsTest, AReceivedStateArmsThePendingCallsConfirmationOnce) {
    makeWith(settled(PetLocation::iphone, kPhoneId));
    coordinator->relay = makeDeviceRelay();  // the call's own wait starts only after the relay answered
    coordinator->call(true, false, std::nullopt);
    // The call is marked as pending at once, before any timer exists for it; the received state
    // below is what arms the timer.
    ASSERT_TRUE(coordinator->pendingLocalCallAutoConfirm());
    // Copied so that the phone can send back exactly the state this Mac already holds. Nothing new
    // is merged, and the confirmation is armed all the same.
    const PetState sent = state();

    // The travel is now 0.3 seconds old, so the confirmation is armed with the remaining 0.9.
    runLoop.advance(0.3);
    coordinator->applyPeerMessage(true, std::string(kPhoneId), sent, std::nullopt, {}, std::nullopt);
    EXPECT_TRUE(coordinator->hasLocalCallConfirmTask());
    // The second copy finds a task already waiting and must not add another one.
    coordinator->applyPeerMessage(true, std::string(kPhoneId), sent, std::nullopt, {}, std::nullopt);
    // 0.3 + 0.89 makes 1.19 seconds since the call, just short of the 1.2 at which the pet is due.
    // The next 0.02 goes past it.
    runLoop.advance(0.89);
    EXPECT_EQ(state().location, PetLocation::traveling) << "the first task stays, 0.9 s after it was armed";
    runLoop.advance(0.02);
    EXPECT_EQ(state().location, PetLocation::mac);
    EXPECT_FALSE(coordinator->pendingLocalCallAutoConfirm());
}

TEST_F(CoordinatorActionsTest, APendingDepartureArmsOnlyABypassingCall) {
    for (const bool bypass : {false, true}) {
        // The relay stays silent in this test, so an armed confirmation can come from the peer
        // message alone.
        makeWith(settled(PetLocation::iphone, kPhoneId));
        coordinator->relay = makeDeviceRelay();
        coordinator->call(true, bypass, std::nullopt);
        // The relay's version of the travel: the phone has still to act the departure out.
        PetState held = state();
        // The deadline lies 5 seconds ahead and the version is one above ours, so the merge takes
        // this state and the travel becomes incoming.
        held.travel->departBy = at(kT0 + 5000);
        held.version += 1;
        coordinator->applyPeerMessage(true, std::string(kPhoneId), held, std::nullopt, {}, std::nullopt);
        ASSERT_TRUE(coordinator->isIncomingToThisDevice());
        EXPECT_EQ(coordinator->hasLocalCallConfirmTask(), bypass);
        // The gated call is not dropped, just not armed: it stays pending while the phone still
        // has to let the pet go.
        EXPECT_TRUE(coordinator->pendingLocalCallAutoConfirm());
        // A bypassing confirmation waits far less than 0.25 seconds, so the pet is here by now;
        // the gated one is still on its way.
        runLoop.advance(0.25);
        EXPECT_EQ(state().location, bypass ? PetLocation::mac : PetLocation::traveling);
    }
}

TEST_F(CoordinatorActionsTest, ThePetSettlingElsewhereEndsThePendingCall) {
    makeWith(settled(PetLocation::iphone, kPhoneId));
    coordinator->relay = makeDeviceRelay();
    coordinator->call(true, false, std::nullopt);
    // One version above the travel this Mac just started, and stamped later, so the phone's
    // settled state replaces it.
    PetState elsewhere = settled(PetLocation::iphone, kPhoneId, state().version + 1);
    elsewhere.updatedAt = at(kT0 + 1);
    coordinator->applyPeerMessage(true, std::string(kPhoneId), elsewhere, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(state().location, PetLocation::iphone);
    // The two flags and the timer are cleared together. The call was about a travel that no longer
    // exists, so nothing of it may confirm a later one.
    EXPECT_FALSE(coordinator->pendingLocalCallAutoConfirm());
    EXPECT_FALSE(coordinator->pendingLocalCallBypassDepartureGate());
    EXPECT_FALSE(coordinator->hasLocalCallConfirmTask());
}

// ---------------------------------------------------------------- peer messages

TEST_F(CoordinatorActionsTest, ADevicesOwnMessageIsIgnoredEntirely) {
    makeWith(settled(PetLocation::mac, kLocalId));
    wireLAN();
    const auto before = coordinator->presence().value();
    // Version 9 against 4 would win the merge if the message were looked at, so an unchanged
    // presence shows that the sender's id was checked first.
    PetState newer = settled(PetLocation::iphone, kPhoneId, 9);
    coordinator->applyPeerMessage(true, std::string(kLocalId), newer, std::nullopt,
                                  {eventOf("e-1", PetEventType::called, kPhoneId, kT0)}, std::nullopt);
    EXPECT_EQ(coordinator->presence().value(), before);
    // The message is not passed on to other peers either.
    EXPECT_TRUE(lanSends.empty());
}

// A message from the network that changes nothing (a copy, or a peer in step) costs no
// save: the cache and the widget already hold this presence.
TEST_F(CoordinatorActionsTest, ALANMessageThatChangesNothingIsNotSaved) {
    makeWith(settled(PetLocation::mac, kLocalId));
    wireLAN();
    const PetState newer = settled(PetLocation::iphone, kPhoneId, 9);
    const auto event = eventOf("e-1", PetEventType::moved, kPhoneId, kT0);
    // This first delivery does change the presence and is saved, which gives the cases below
    // something to repeat.
    coordinator->applyPeerMessage(true, std::string(kPhoneId), newer, std::nullopt, {event}, std::nullopt);
    ASSERT_TRUE(std::filesystem::exists(cacheFile()));

    struct Case {
        const char* name;
        std::vector<PetEvent> events;
        bool saved;
    };
    const Case cases[] = {
        {"the same message again", {event}, false},
        {"the same state with a new event", {eventOf("e-2", PetEventType::moved, kPhoneId, kT0 + 1)}, true},
    };
    for (const Case& c : cases) {
        // The file is removed before each delivery, so its existence afterwards means that this
        // message caused a save.
        std::filesystem::remove(cacheFile());
        coordinator->applyPeerMessage(true, std::string(kPhoneId), newer, std::nullopt, c.events, std::nullopt);
        EXPECT_EQ(std::filesystem::exists(cacheFile()), c.saved) << c.name;
    }
}

// One peer message and where it should be sent on. When fromLAN is false, the message came from
// the watch.
struct PeerCase {
    const char* name;
    bool fromLAN;
    std::int64_t versionDelta;  // of the message's state against ours
    bool expectWatch;
    bool expectLAN;
};

class PeerMessageTest : public CoordinatorActionsTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerMessageTest, ForwardsOnlyWhatASideLacks) {
    const auto& c = GetParam();
    const PetState ours = settled(PetLocation::mac, kLocalId, 5);
    CoordinatorOptions options;
    // Both outgoing channels need a recorder here: the watch sender comes with the options, the
    // LAN is wired after the coordinator exists.
    options.withWatchSender = true;
    makeWith(ours, options);
    wireLAN();
    // Drops whatever was sent to the watch while the coordinator was set up, so that the checks
    // see the reaction to the message alone.
    watchSends.clear();
    // With no difference the message carries exactly our state. Otherwise the phone claims the pet
    // with version 3 or 7 against our 5, so the merge has a clear loser or winner.
    PetState theirs = c.versionDelta == 0 ? ours : settled(PetLocation::iphone, kPhoneId, 5 + c.versionDelta);
    coordinator->applyPeerMessage(c.fromLAN, std::string(kPhoneId), theirs, std::nullopt, {}, std::nullopt);
    EXPECT_EQ(!watchSends.empty(), c.expectWatch);
    EXPECT_EQ(!lanSends.empty(), c.expectLAN);
    if (!lanSends.empty()) {
        // For an older peer this is our unchanged state; for a newer watch it is the state just
        // merged from it.
        EXPECT_EQ(lanSends.back().state, state()) << "what this device now holds";
    }
    // Hearing our own state from the watch is recorded as if it had been sent there, so there is
    // no need to send it again.
    if (!c.fromLAN && c.versionDelta == 0) {
        ASSERT_TRUE(coordinator->lastWatchSent().has_value()) << "the watch is known to hold this state";
        EXPECT_EQ(coordinator->lastWatchSent()->state, state());
    }
}

// An older sender gets our state back on the channel it used, a newer one has its state passed to
// the other channel, and an equal one causes no traffic. The last rule keeps two devices in step
// from answering each other without end.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerMessageTest,
    ::testing::Values(PeerCase{"lanSame", true, 0, false, false}, PeerCase{"lanOlder", true, -2, false, true},
                      PeerCase{"lanNewer", true, 2, true, false}, PeerCase{"watchSame", false, 0, false, false},
                      PeerCase{"watchOlder", false, -2, true, false}, PeerCase{"watchNewer", false, 2, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorActionsTest, OnlyOtherDevicesNewEventsAreReported) {
    makeWith(settled(PetLocation::mac, kLocalId));
    std::vector<std::vector<PetEvent>> reported;
    coordinator->onRemoteEventsMerged = [&](const std::vector<PetEvent>& events) { reported.push_back(events); };

    // The event is new to this log but carries this Mac's own id, as when a peer returns what it
    // once got from here, so it is not reported.
    coordinator->applyPeerMessage(true, std::string(kPhoneId), std::nullopt, std::nullopt,
                                  {eventOf("own-1", PetEventType::skinChanged, kLocalId, kT0 - 10)}, std::nullopt);
    EXPECT_TRUE(reported.empty());
    // The own event is now also a duplicate. One report comes out of the message, holding just the
    // phone's event.
    coordinator->applyPeerMessage(true, std::string(kPhoneId), std::nullopt, std::nullopt,
                                  {eventOf("own-1", PetEventType::skinChanged, kLocalId, kT0 - 10),
                                   eventOf("theirs-1", PetEventType::skinChanged, kPhoneId, kT0 - 5)},
                                  std::nullopt);
    ASSERT_EQ(reported.size(), 1u);
    ASSERT_EQ(reported[0].size(), 1u);
    EXPECT_EQ(reported[0][0].id, "theirs-1");
    // Merged events must not enter the upload queue, which is for events this device made.
    EXPECT_TRUE(coordinator->presence()->eventLog.pendingUploadIDs.empty()) << "peers' events are not ours to upload";
}

TEST_F(CoordinatorActionsTest, AHeardCallCountsNearNowAndAtMostEveryTenSeconds) {
    makeWith(settled(PetLocation::mac, kLocalId));
    // The pet has to be here for the calls below to be heard by it.
    ASSERT_TRUE(coordinator->localView()->is<LocalPetView::Here>());
    // Delivers a single call event made by the phone. The sender and the kind stay the same, so
    // the cases differ in id and time alone.
    auto hear = [&](std::string id, std::int64_t atMillis) {
        coordinator->applyPeerMessage(true, std::string(kPhoneId), std::nullopt, std::nullopt,
                                      {eventOf(std::move(id), PetEventType::called, kPhoneId, atMillis)},
                                      std::nullopt);
    };
    // 31 seconds in the past is too old to react to, so nothing is recorded.
    hear("old", nowMillis() - 31'000);
    EXPECT_FALSE(coordinator->heardCallAt()->has_value());
    // A stamp 20 seconds ahead, as from a phone whose clock runs fast, still counts. What is
    // recorded is the moment of hearing, kT0, not the event's own time.
    hear("soon", nowMillis() + 20'000);
    EXPECT_EQ(coordinator->heardCallAt().value(), std::optional<PresenceDate>(at(kT0)));
    runLoop.advance(5);
    hear("again", nowMillis());
    EXPECT_EQ(coordinator->heardCallAt().value(), std::optional<PresenceDate>(at(kT0))) << "within 10 s";
    // Now exactly 10 seconds have passed since the recorded call, and that is enough: the limit
    // itself is accepted. The call ignored at 5 seconds did not restart the wait.
    runLoop.advance(5);
    hear("later", nowMillis());
    EXPECT_EQ(coordinator->heardCallAt().value(), std::optional<PresenceDate>(at(kT0 + 10'000)));
}

// ---------------------------------------------------------------- pushes

json push(const std::string& id) { return json{{"pelko", {{"id", id}, {"version", 3}}}}; }

TEST_F(CoordinatorActionsTest, PushesAreRecognisedByTheirLast64Ids) {
    makeWith(settled(PetLocation::mac, kLocalId));
    std::optional<std::optional<PresencePushPayload>> parsed;
    // A notification without the expected key is handed back as no payload, at once, and leaves no
    // id behind.
    coordinator->handleRemoteNotification(json{{"aps", {{"alert", "hi"}}}}, false, std::nullopt,
                                          [&](std::optional<PresencePushPayload> p) { parsed = p; });
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->has_value());
    EXPECT_TRUE(coordinator->seenPushIDs().empty());

    // Sends p0 to p64, one more than the list holds, so p0 drops out and p1 becomes the oldest.
    for (int i = 0; i < 65; ++i) coordinator->handleRemoteNotification(push("p" + std::to_string(i)), false, {});
    runLoop.runPending();
    ASSERT_EQ(coordinator->seenPushIDs().size(), 64u);
    EXPECT_EQ(coordinator->seenPushIDs().front(), "p1");
    // Taking p0 in again puts it at the back and pushes p1 out, which moves the front to p2.
    coordinator->handleRemoteNotification(push("p0"), false, std::nullopt);
    runLoop.runPending();
    EXPECT_EQ(coordinator->seenPushIDs().back(), "p0") << "forgotten, so new again";
    EXPECT_EQ(coordinator->seenPushIDs().front(), "p2");
}

TEST_F(CoordinatorActionsTest, APushRecordsHowLateItCameNeverBelowZero) {
    struct Case {
        PetState state;
        double latencyMs;
    };
    // A state stamped a minute ahead of this clock would give a latency of minus 60000 ms; it is
    // reported as 0.
    PetState skewed = settled(PetLocation::iphone, kPhoneId);
    skewed.updatedAt = at(kT0 + 60'000);
    const Case cases[] = {
        {traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::watch, kWatchId, kT0 - 2500, kT0 + 60'000), 2500},
        {skewed, 0},
    };
    for (const auto& c : cases) {
        makeWith(c.state);
        bool done = false;
        coordinator->handleRemoteNotification(push("x"), false, std::nullopt,
                                              [&](std::optional<PresencePushPayload>) { done = true; });
        runLoop.runPending();
        EXPECT_TRUE(done);
        // The observed value is itself an optional, hence the two steps here and the double
        // dereference below.
        ASSERT_TRUE(coordinator->lastPushDeliveryLatencyMs()->has_value());
        EXPECT_NEAR(**coordinator->lastPushDeliveryLatencyMs(), c.latencyMs, 1e-6);
    }
}

TEST_F(CoordinatorActionsTest, APushWhileTheAppIsActiveLetsAPetOnItsWayHereArrive) {
    for (const bool active : {false, true}) {
        // The travel has no deadline, so the departure gate does not hold it back and the active
        // flag is the one thing that decides.
        makeWith(traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId, kT0 - 1000));
        coordinator->handleRemoteNotification(push("arrive"), active, std::nullopt);
        // The push is worked through in tasks of the run loop, so the state is checked after they
        // have run.
        runLoop.runPending();
        EXPECT_EQ(state().location, active ? PetLocation::mac : PetLocation::traveling) << active;
    }
}

TEST_F(CoordinatorActionsTest, APushTokenIsRegisteredWithTheRelayAndKeptWhenThatFails) {
    makeWith(settled(PetLocation::mac, kLocalId));
    coordinator->relay = makeAccountRelay();
    // The relay refuses each request with 503. The callback must still come, and the token must
    // not be lost with the failed registration.
    transport.setResponder([](const HttpRequest&) {
        return std::optional<FakeHttpTransport::Answer>(HttpResponse{503, {}, "{\"error\":\"busy\"}"});
    });
    bool done = false;
    coordinator->updatePushToken(std::string("beef"), false, std::nullopt, [&] { done = true; });
    runLoop.runPending();
    EXPECT_TRUE(done);
    ASSERT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(transport.lastRequest().method, "PUT");
    EXPECT_TRUE(transport.lastRequest().url.ends_with(std::string("/v1/me/devices/") + kLocalId));
    EXPECT_EQ(bodyOf(transport.lastRequest())["pushToken"], "beef");
    // The token stays in the local device record in spite of the refusal.
    EXPECT_EQ(coordinator->presence()->localDevice.pushToken, std::optional<std::string>("beef"));
}

TEST_F(CoordinatorActionsTest, APushTokenIsKeptLocallyWithoutARelay) {
    makeWith(settled(PetLocation::mac, kLocalId));
    coordinator->updatePushToken(std::string("0aff"), false, std::nullopt);
    // Without a relay the token is stored during the call itself, so the run loop need not run
    // before the checks.
    const auto& p = coordinator->presence().value();
    EXPECT_EQ(p.localDevice.pushToken, std::optional<std::string>("0aff"));
    EXPECT_TRUE(p.localDevice.hasPushToken);
    const auto cached = decodePresenceCache(readFile(cacheFile()));
    ASSERT_TRUE(cached.has_value());
    // The registry entry is looked up in the written cache, because the token has to reach this
    // device's entry there as well as the local record.
    const auto entry = PetPresence::deviceWithId(kLocalId, cached->registry.devices);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->pushToken, std::optional<std::string>("0aff"));
}

// ---------------------------------------------------------------- follow-you, skin, reminders

TEST_F(CoordinatorActionsTest, FollowYouIsStampedStrictlyAfterThePreviousStamp) {
    makeWith(settled(PetLocation::mac, kLocalId));
    ASSERT_FALSE(coordinator->dirtyStateNeedsPush());
    // Follow-you is already on and carries a real stamp, so choosing the same value again neither
    // restamps the state nor marks it for pushing.
    coordinator->setFollowYou(true, std::nullopt);
    EXPECT_FALSE(coordinator->dirtyStateNeedsPush()) << "unchanged and stamped before: nothing";
    EXPECT_EQ(state().followUpdatedAt, at(kLongAgo));

    coordinator->relay = makeDeviceRelay();
    // Both changes fall into the millisecond kT0. The first is stamped kT0 and the second kT0 + 1,
    // since two equal stamps would leave a merge unable to tell which choice came last.
    coordinator->setFollowYou(false, std::nullopt);
    coordinator->setFollowYou(true, std::nullopt);  // the same millisecond
    EXPECT_EQ(state().followUpdatedAt, at(kT0 + 1));
    EXPECT_EQ(state().followUpdatedBy, kLocalId);
    EXPECT_EQ(userDefaults.boolValue(PetPresenceCoordinator::kFollowYouKey), std::optional<bool>(true));
    EXPECT_TRUE(coordinator->dirtyStateNeedsPush());
    EXPECT_EQ(transport.requestCount(), 0u) << "the intents go from a later task";
    runLoop.runPending();
    // Both intents are sent, in the order of the choices, so the relay ends on the user's last
    // one.
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 2u);
    EXPECT_EQ(bodyOf(intents[0]), (json{{"intent", "setFollow"}, {"deviceId", kLocalId}, {"enabled", false}}));
    EXPECT_EQ(bodyOf(intents[1])["enabled"], true);
}

TEST_F(CoordinatorActionsTest, FollowYouNeverChosenIsStampedEvenWhenUnchanged) {
    make();  // the fresh, unclaimed state: follow-you on, stamped at the epoch
    ASSERT_TRUE(state().followYouEnabled);
    coordinator->setFollowYou(true, std::nullopt);
    // A stamp at the epoch marks a default that nobody chose. Confirming it is a choice, so it
    // gets a real stamp, and the setting is written to the defaults.
    EXPECT_EQ(state().followUpdatedAt, at(kT0));
    EXPECT_EQ(userDefaults.boolValue(PetPresenceCoordinator::kFollowYouKey), std::optional<bool>(true));
}

TEST_F(CoordinatorActionsTest, ASkinIsTrimmedLoggedAndSentAsAnIntent) {
    makeWith(settled(PetLocation::mac, kLocalId));
    coordinator->relay = makeDeviceRelay();
    bool done = false;
    // The spaces and the line break around the id must be gone before it is stored, logged or
    // sent.
    coordinator->setSkin("  builtin.zodu\n", std::nullopt, [&] { done = true; });
    EXPECT_EQ(state().activeSkinId, "builtin.zodu");
    EXPECT_EQ(state().skinUpdatedBy, kLocalId);
    const auto& log = coordinator->presence()->eventLog;
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].type, PetEventType::skinChanged);
    // The event was made on this device, so unlike a merged one it waits for upload.
    EXPECT_EQ(log.pendingUploadIDs.size(), 1u);
    EXPECT_EQ(userDefaults.string(PetPresenceCoordinator::kCurrentSkinKey), std::optional<std::string>("builtin.zodu"));
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(bodyOf(intents[0]), (json{{"intent", "setSkin"}, {"deviceId", kLocalId}, {"skinId", "builtin.zodu"}}));
    // The failed intent still completes the call, and the flush for the logged event is scheduled
    // even so.
    transport.fail(0, HttpFailure{HttpFailure::Kind::connectionFailed, "down"});
    runLoop.runPending();
    EXPECT_TRUE(done);
    EXPECT_TRUE(coordinator->hasEventFlushTask());

    // The clock has not moved since the first change at kT0, so this stamp is raised to kT0 + 1
    // and the following one to kT0 + 2.
    coordinator->setSkin("builtin.cat", std::nullopt);  // the same millisecond
    EXPECT_EQ(state().skinUpdatedAt, at(kT0 + 1));
    coordinator->setSkin("builtin.zodu", std::nullopt);
    EXPECT_EQ(state().skinUpdatedAt, at(kT0 + 2));
    const auto sent = transport.requestCount();

    // The current skin and a text that is blank after trimming are both treated as no change. The
    // callback still runs at once, and the log stays at the three real changes.
    for (const char* same : {"builtin.zodu", " \n "}) {
        done = false;
        coordinator->setSkin(same, std::nullopt, [&] { done = true; });
        EXPECT_TRUE(done);
        EXPECT_EQ(coordinator->presence()->eventLog.events.size(), 3u);
    }
    EXPECT_EQ(transport.requestCount(), sent) << "an unchanged skin sends nothing";
}

TEST_F(CoordinatorActionsTest, ReminderSettingsGoWithQuietUntilInWholeMilliseconds) {
    struct Case {
        std::optional<PresenceDate> quietUntil;
        json expected;  // null: no quietUntil key
    };
    const Case cases[] = {
        {PresenceDate::fromSeconds(0.0019999), 1},
        {PresenceDate::fromSeconds(-5), 0},
        {std::nullopt, nullptr},
    };
    // The coordinator is made once for all cases, because these settings are sent on without
    // touching the pet's state.
    make();
    coordinator->relay = makeAccountRelay();
    transport.setResponder([](const HttpRequest&) {
        return std::optional<FakeHttpTransport::Answer>(HttpResponse{200, {}, "{}"});
    });
    for (const auto& c : cases) {
        std::optional<bool> accepted;
        coordinator->pushReminderSettings(c.quietUntil, std::nullopt, [&](bool a) { accepted = a; });
        runLoop.runPending();
        EXPECT_EQ(accepted, std::optional<bool>(true));
        const auto body = bodyOf(transport.lastRequest());
        EXPECT_EQ(transport.lastRequest().method, "PUT");
        if (c.expected.is_null()) {
            EXPECT_FALSE(body.contains("quietUntil"));
        } else {
            EXPECT_EQ(body["quietUntil"], c.expected);
        }
    }
    // An error answer from the relay is reported to the caller as not accepted.
    transport.setResponder([](const HttpRequest&) {
        return std::optional<FakeHttpTransport::Answer>(HttpResponse{500, {}, "{\"error\":\"boom\"}"});
    });
    std::optional<bool> accepted;
    coordinator->pushReminderSettings(std::nullopt, std::nullopt, [&](bool a) { accepted = a; });
    runLoop.runPending();
    EXPECT_EQ(accepted, std::optional<bool>(false));

    coordinator->relay = nullptr;
    accepted.reset();
    // With no relay the refusal is delivered during the call, so the loop is not run before the
    // check.
    coordinator->pushReminderSettings(std::nullopt, std::nullopt, [&](bool a) { accepted = a; });
    EXPECT_EQ(accepted, std::optional<bool>(false));
}

// ---------------------------------------------------------------- device-triggered travel

TEST_F(CoordinatorActionsTest, AReminderSendsThePetToTheWatchWithOneNotice) {
    // The watch has to be in the registry, as it is the destination a reminder looks for.
    seed(settled(PetLocation::mac, kLocalId),
         {device(kPhoneId, PetDeviceKind::iphone), device(kWatchId, PetDeviceKind::watch)});
    make();
    coordinator->relay = makeDeviceRelay();
    std::optional<TravelStartResult> result;
    coordinator->remind(std::nullopt, std::nullopt, [&](TravelStartResult r) { result = r; });
    ASSERT_TRUE(state().travel.has_value());
    EXPECT_EQ(state().travel->toDeviceId, std::optional<std::string>(kWatchId));
    // Exactly one notice: the later failure of the intent must not matter to what the user was
    // told here.
    ASSERT_EQ(coordinator->notices()->size(), 1u);
    EXPECT_EQ(coordinator->notices()->back(),
              (PresenceNotice{PresenceNotice::LeftHere{PetDeviceKind::watch, PetTravelReason::remind}}));
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 1u);
    // The intent names this Mac and the reason but not the destination.
    EXPECT_EQ(bodyOf(intents[0]), (json{{"intent", "leave"}, {"deviceId", kLocalId}, {"reason", "remind"}}));
    transport.fail(0, HttpFailure{HttpFailure::Kind::connectionFailed, "down"});
    runLoop.runPending();
    // As with a call, the relay's failure ends the wait without undoing the travel.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isStarted());
}

TEST_F(CoordinatorActionsTest, GoingAwaySendsThePetToThePhoneOrSkips) {
    struct Case {
        const char* name;
        bool followYou;
        bool withPhone;
        std::optional<Skip> skip;
    };
    // With follow-you off the pet stays even though a phone is there. With no phone registered
    // there is no device to take it, which is reported as being below the threshold.
    const Case cases[] = {
        {"followOff", false, true, Skip::followDisabled},
        {"noPhone", true, false, Skip::belowActiveThreshold},
        {"toPhone", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PetState here = settled(PetLocation::mac, kLocalId);
        here.followYouEnabled = c.followYou;
        seed(here, c.withPhone ? std::vector{device(kPhoneId, PetDeviceKind::iphone)} : std::vector<RegisteredDevice>{});
        make(CoordinatorOptions().watched());
        coordinator->relay = makeDeviceRelay();
        wireLAN();
        watchSends.clear();
        // The transport is shared by the cases, so a skipped one is checked against the count
        // before it instead of against zero.
        const auto requestsBefore = transport.requestCount();
        std::optional<TravelStartResult> result;
        coordinator->deviceAway(std::nullopt, [&](TravelStartResult r) { result = r; });
        if (c.skip) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, TravelStartResult::skipped(*c.skip));
            // A skip must leave no trace: no notice for the user and no request to the relay.
            EXPECT_TRUE(coordinator->notices()->empty());
            EXPECT_EQ(transport.requestCount(), requestsBefore);
            continue;
        }
        EXPECT_EQ(state().travel->to, PetDeviceKind::iphone);
        // The notice gives call as the reason while the intent below says deviceAway, so the two
        // must not be derived from one another.
        EXPECT_EQ(coordinator->notices()->back(),
                  (PresenceNotice{PresenceNotice::LeftHere{PetDeviceKind::iphone, PetTravelReason::call}}));
        const auto body = bodyOf(transport.lastRequest());
        EXPECT_EQ(body["intent"], "leave");
        EXPECT_EQ(body["reason"], "deviceAway");
        EXPECT_TRUE(watchSends.empty()) << "going away tells the watch nothing";
        // The LAN peers get the new state directly, under this Mac's id and without events.
        ASSERT_EQ(lanSends.size(), 1u);
        EXPECT_EQ(lanSends[0].senderDeviceId, kLocalId);
        EXPECT_EQ(lanSends[0].state, state());
        EXPECT_TRUE(lanSends[0].events.empty());
    }
}

TEST_F(CoordinatorActionsTest, ActivityThatClaimsThePetCallsItHereWithoutANotice) {
    // The pet last arrived ten minutes before kT0, so the claim is not held back as too soon after
    // a move.
    makeWith(settled(PetLocation::iphone, kPhoneId));
    coordinator->relay = makeDeviceRelay();
    // The outer optional would tell that the report completed, the inner one whether the activity
    // started a travel.
    std::optional<std::optional<TravelStartResult>> result;
    coordinator->reportActivity(PresenceActivitySignal{PresenceActivitySignal::ComputerUse{130, false}}, std::nullopt,
                                [&](std::optional<TravelStartResult> r) { result = r; });
    ASSERT_TRUE(state().travel.has_value());
    EXPECT_EQ(state().travel->reason, PetTravelReason::follow);
    // The pet was not here before, so there is no departure to announce, and its arrival is still
    // to come.
    EXPECT_TRUE(coordinator->notices()->empty());
    const auto intents = requestsTo("/v1/me/pet/intents");
    ASSERT_EQ(intents.size(), 1u);
    // A claim by activity uses the same call intent as the user's call; the reason follow is what
    // tells them apart.
    EXPECT_EQ(bodyOf(intents[0]), (json{{"intent", "call"}, {"deviceId", kLocalId}, {"reason", "follow"}}));
}

TEST_F(CoordinatorActionsTest, AHandOffLeavesForTheDeviceInUse) {
    // The phone is the one other registered device, so the destination is unambiguous.
    seed(settled(PetLocation::mac, kLocalId), {device(kPhoneId, PetDeviceKind::iphone)});
    make();
    coordinator->relay = makeDeviceRelay();
    coordinator->handOff(std::nullopt);
    ASSERT_TRUE(state().travel.has_value());
    EXPECT_EQ(state().travel->to, PetDeviceKind::iphone);
    // A hand-off keeps deviceAway in the travel, in the notice and in the intent, whereas going
    // away shows the user call.
    EXPECT_EQ(state().travel->reason, PetTravelReason::deviceAway);
    EXPECT_EQ(coordinator->notices()->back(),
              (PresenceNotice{PresenceNotice::LeftHere{PetDeviceKind::iphone, PetTravelReason::deviceAway}}));
    const auto body = bodyOf(transport.lastRequest());
    EXPECT_EQ(body["intent"], "leave");
    EXPECT_EQ(body["reason"], "deviceAway");
}

TEST_F(CoordinatorActionsTest, ActivityThatOnlyMovesTheScoreIsSavedButNotSent) {
    CoordinatorOptions options;
    options.withWatchSender = true;
    makeWith(settled(PetLocation::mac, kLocalId), options);
    wireLAN();
    watchSends.clear();
    // With the file and the recorded sends cleared, what is found at the end comes from the two
    // reports below.
    std::filesystem::remove(cacheFile());
    // The pet is already on this Mac, so activity has nothing to claim and can move just the
    // score.
    coordinator->reportActivity(PresenceActivitySignal{PresenceActivitySignal::ComputerUse{0, true}}, std::nullopt);
    EXPECT_EQ(coordinator->presence()->localDevice.activeScore, 0);
    coordinator->reportActivity(PresenceActivitySignal{PresenceActivitySignal::Interaction{}}, std::nullopt);
    EXPECT_EQ(coordinator->presence()->localDevice.activeScore, 900);
    EXPECT_TRUE(std::filesystem::exists(cacheFile()));
    // The score is kept in the cache, but neither channel is used for it, which spares the peers a
    // message for each bit of activity.
    EXPECT_TRUE(watchSends.empty());
    EXPECT_TRUE(lanSends.empty());
}

TEST_F(CoordinatorActionsTest, LocalActivityIsClampedAndSavedOnlyWhenItStartsOrStops) {
    makeWith(settled(PetLocation::mac, kLocalId));
    struct Step {
        std::int64_t score;
        std::int64_t stored;
        bool saved;
    };
    // From rest, 12 starts the activity and is saved. 40 and 1500 merely change its level, the
    // latter cut to 1000, and are not written. -3 becomes 0, which ends the activity and is saved
    // again.
    const Step steps[] = {{12, 12, true}, {40, 40, false}, {1500, 1000, false}, {-3, 0, true}};
    for (const auto& s : steps) {
        std::filesystem::remove(cacheFile());
        const auto lastActive = coordinator->presence()->localDevice.lastActiveAt;
        // A second passes before each step, so an activity time that was wrongly refreshed would
        // differ from the one remembered.
        runLoop.advance(1);
        coordinator->updateLocalActivity(s.score, std::nullopt);
        EXPECT_EQ(coordinator->presence()->localDevice.activeScore, s.stored);
        EXPECT_EQ(std::filesystem::exists(cacheFile()), s.saved) << s.score;
        // Stopping is not activity: the last active time keeps the value from before.
        if (s.score <= 0) {
            EXPECT_EQ(coordinator->presence()->localDevice.lastActiveAt, lastActive);
        }
    }
}

// ---------------------------------------------------------------- resets

TEST_F(CoordinatorActionsTest, AResetWithAClaimPlacesThePetHereInTheUsersSkin) {
    // The start is as full as possible, with a running travel between other devices and four of
    // them registered, so that the reset has something to remove.
    seed(traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::watch, kWatchId, kT0 - 100),
         {device(kPhoneId, PetDeviceKind::iphone), device(kWatchId, PetDeviceKind::watch),
          device("windows-1", PetDeviceKind::windows), device("mac-9", PetDeviceKind::mac)});
    make();
    // Puts an event into the log, which must be empty again after the reset.
    coordinator->applyPeerMessage(true, std::string(kPhoneId), std::nullopt, std::nullopt,
                                  {eventOf("e-1", PetEventType::moved, kPhoneId, kT0 - 50)}, std::nullopt);
    coordinator->confirmArrival(std::nullopt, true);  // leaves nothing: not heading here
    userDefaults.setString(PetPresenceCoordinator::kCurrentSkinKey, "builtin.zodu");
    // The time is given explicitly and lies 1234 ms after the clock's own, so the stamps below
    // show which of the two was used.
    coordinator->resetLocalPresence(true, at(kT0 + 1234));

    const auto& p = coordinator->presence().value();
    EXPECT_EQ(p.state.activeSkinId, "builtin.zodu");
    EXPECT_EQ(p.state.location, PetLocation::mac);
    EXPECT_EQ(p.state.holderDeviceId, std::optional<std::string>(kLocalId));
    // The version starts over: the unclaimed state is version 0 and the claim makes it 1. It does
    // not continue from the seeded 5.
    EXPECT_EQ(p.state.version, 1);
    EXPECT_EQ(p.state.lastArrivedAt, std::optional<PresenceDate>(at(kT0 + 1234)));
    EXPECT_EQ(p.state.updatedAt, at(kT0 + 1234));
    EXPECT_TRUE(p.state.followYouEnabled);
    // The other four devices are forgotten; this Mac remains registered.
    ASSERT_EQ(p.registry.devices.size(), 1u);
    EXPECT_EQ(p.registry.devices[0].deviceId, kLocalId);
    EXPECT_TRUE(p.eventLog.events.empty());
    EXPECT_TRUE(coordinator->notices()->empty());
    EXPECT_TRUE(coordinator->localView()->is<LocalPetView::Here>());
    // The cache is read back to show that the reset state was also written, so a restart would not
    // bring the old presence back.
    const auto cached = decodePresenceCache(readFile(cacheFile()));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->state, p.state);
}

TEST_F(CoordinatorActionsTest, AResetWithoutAClaimAndAClearLeaveThePetUnclaimed) {
    userDefaults.setString(PetPresenceCoordinator::kCurrentSkinKey, "builtin.zodu");
    seed(settled(PetLocation::mac, kLocalId));
    make();
    // The reminder finds no watch to go to the way the seed stands, so what matters here is the
    // notice it leaves behind.
    coordinator->remind(std::nullopt, std::nullopt);  // one notice
    ASSERT_FALSE(coordinator->notices()->empty());

    // Clearing goes back to the unclaimed state, version 0 on the phone, and does not mark it for
    // pushing, so an empty state is not sent out as news.
    coordinator->clearCachedPresence(std::nullopt);
    EXPECT_EQ(state().version, 0);
    EXPECT_EQ(state().location, PetLocation::iphone);
    EXPECT_FALSE(coordinator->notices()->empty()) << "a clear keeps the notices";
    EXPECT_FALSE(coordinator->dirtyStateNeedsPush());

    coordinator->resetLocalPresence(false, std::nullopt);
    // Without a claim the skin is the built-in default, although the user's defaults held another
    // one at the start; the reset with a claim takes the user's.
    EXPECT_EQ(state().activeSkinId, "builtin.77art");
    EXPECT_EQ(state().location, PetLocation::iphone);
    EXPECT_EQ(state().version, 0);
    EXPECT_FALSE(state().holderDeviceId.has_value());
    // The reset also drops the notices, which is where it differs from the clear above.
    EXPECT_TRUE(coordinator->notices()->empty());
    EXPECT_TRUE(std::filesystem::exists(cacheFile()));
}

}  // namespace
}  // namespace nappaw::coordinator_testing
