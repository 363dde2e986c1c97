// The coordinator's relay traffic over the recording transport in virtual time: sends and
// their answers, revocation, the travel and visit checks, the event flush and pull, and the
// sync pass for both kinds of signer.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "presence/coordinator/CoordinatorFixture.hpp"

namespace nappaw::coordinator_testing {
namespace relaytests {

using json = nlohmann::json;
using Answer = FakeHttpTransport::Answer;

constexpr const char* kPhoneId = "iphone-1";
constexpr const char* kBase = "https://relay.example.test";

// Every facet is dated one minute before kT0 and credited to the phone. A test that dates a local
// change at kT0 - 1000 therefore has the newer side in a merge, while an untouched facet is
// identical wherever this helper built it.
PetState heldBy(std::optional<std::string> holder, PetLocation location, std::int64_t version = 3) {
    PetState s;
    s.activeSkinId = "builtin.77art";
    s.skinUpdatedAt = at(kT0 - 60'000);
    s.skinUpdatedBy = kPhoneId;
    s.followYouEnabled = true;
    s.followUpdatedAt = at(kT0 - 60'000);
    s.followUpdatedBy = kPhoneId;
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.version = version;
    s.updatedBy = kPhoneId;
    s.updatedAt = at(kT0 - 60'000);
    return s;
}

// The pet on its way between this computer and the phone.
PetState traveling(PetDeviceKind from, std::string fromId, PetDeviceKind to, std::string toId,
                   PetTravelReason reason, std::int64_t startedMillis,
                   std::optional<std::int64_t> departByMillis = std::nullopt) {
    // A pet on its way has no holder. Version 4 is the number the travel check counts on from, so
    // a travel settled once is expected at version 5.
    PetState s = heldBy(std::nullopt, PetLocation::traveling, 4);
    PetTravel travel;
    travel.from = from;
    travel.fromDeviceId = std::move(fromId);
    travel.to = to;
    travel.toDeviceId = std::move(toId);
    travel.reason = reason;
    travel.startedAt = at(startedMillis);
    if (departByMillis) travel.departBy = at(*departByMillis);
    s.travel = travel;
    s.updatedAt = at(startedMillis);
    return s;
}

PetEvent localEvent(int index) {
    PetEvent e;
    // Starting at 1000 keeps the ids four digits long and easy to trace: index 0 gives e-1000 and
    // index 119 gives e-1119. The times rise by one millisecond per index, so the order in the log
    // is also the order in time.
    e.id = "e-" + std::to_string(1000 + index);
    e.type = PetEventType::skinChanged;
    e.deviceId = kLocalId;
    e.at = at(kT0 - 100'000 + index);
    e.payload.skinId = "builtin.77art";
    return e;
}

template <class T>
std::string encoded(const T& value) {
    // Answers go through the relay encoder rather than handwritten JSON, so they have the wire
    // form the client decodes. A value that fails to encode marks the test as failed and yields an
    // empty body.
    auto bytes = encodeRelayValue(value);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

Answer ok(std::string body) { return HttpResponse{200, {}, std::move(body)}; }
Answer status(int code, std::string body) { return HttpResponse{code, {}, std::move(body)}; }
// Fills the error side of the answer: no status and no body reach the client, unlike a 4xx or 5xx,
// which is still a response.
Answer unreachable() { return std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "offline"}); }

class CoordinatorRelayTest : public CoordinatorFixture {
protected:
    // Answers are looked up in a fixed order: first a scripted one for the exact method and path,
    // then the echo, then none. A scripted "PUT /v1/me/pet" thus wins over echoPushes, and the
    // echo takes over once that queue is empty.
    void SetUp() override {
        transport.setResponder([this](const HttpRequest& request) -> std::optional<Answer> {
            const std::string line = lineOf(request);
            auto queued = script.find(line);
            if (queued != script.end() && !queued->second.empty()) {
                // Answers under one line are used up first in, first out, so queuing a failure and
                // then a success scripts a retry.
                Answer answer = std::move(queued->second.front());
                queued->second.pop_front();
                return answer;
            }
            if (echoPushes && line == "PUT /v1/me/pet") {
                // The relay takes the state as sent.
                const json body = json::parse(request.body.value_or("{}"));
                // Hands back the very state it received, so the merge that follows finds nothing
                // different and the push counts as accepted.
                return ok(json{{"state", body["state"]}, {"applied", true}, {"conflict", false}}.dump());
            }
            // A request the test did not plan for gets no result at all, so a completion callback
            // waiting on it stays unset instead of seeing a made-up failure.
            return std::nullopt;  // stays pending
        });
    }

    static std::string lineOf(const HttpRequest& request) {
        std::string path = request.url.substr(std::string(kBase).size());
        return request.method + " " + path;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) out.push_back(lineOf(transport.request(i)));
        return out;
    }
    // A request without a body parses as JSON null, so comparing a field then fails the check
    // instead of the parse throwing on empty text.
    json body(std::size_t index) const { return json::parse(transport.request(index).body.value_or("null")); }
    void queue(const std::string& line, Answer answer) { script[line].push_back(std::move(answer)); }

    PetPresence presenceWith(PetState state) const {
        PetPresence p;
        // The local device is also in the registry, next to the phone, so both ends of the travels
        // and hand-overs in these tests are known devices.
        p.localDevice = device(kLocalId, PetDeviceKind::mac);
        p.registry.devices = {p.localDevice, device(kPhoneId, PetDeviceKind::iphone)};
        p.state = std::move(state);
        return p;
    }
    // The coordinator over a cache holding `seeded`, with the relay of the given signer.
    PetPresenceCoordinator& start(const PetPresence& seeded, PelkoAuthSigner::Kind signer) {
        // The cache file has to be written before make, because the coordinator takes its starting
        // state from it. The relay and the callbacks are set on the finished object, after
        // construction.
        auto bytes = encodePresenceCache(seeded);
        EXPECT_TRUE(bytes.has_value());
        writeFile(cacheFile(), bytes.value_or(""));
        auto& c = make();
        wireLAN();
        // The signer decides how changes travel: the account identity sends PUT /v1/me/pet with
        // the whole state, a device key sends POST /v1/me/pet/intents.
        c.relay = signer == PelkoAuthSigner::Kind::account ? makeAccountRelay() : makeDeviceRelay();
        c.onRelayAuthRevoked = [this](const std::string& code, const std::string&) { revokedCodes.push_back(code); };
        return c;
    }
    std::optional<PetPresence> cachedPresence() const {
        // Reads the file back instead of asking the coordinator, so a test can tell a change that
        // was saved from one that lives in memory.
        return decodePresenceCache(readFile(cacheFile()));
    }
    // Opens the live socket and answers its first ping, so it counts as connected.
    void connectLive(PetPresenceCoordinator& c) {
        // The steps depend on each other: the socket task must exist before its ping can be
        // answered, and the answer is handled on the next run of the loop. Connecting also starts
        // a refresh, so a GET /v1/me/pet is in the request log afterwards, pending unless the test
        // scripted it.
        c.restartLive();
        runLoop.runPending();
        webSockets.lastTask().answerPing();
        runLoop.runPending();
        ASSERT_TRUE(c.live() && c.live()->isConnected());
    }

    // Keyed by the text lineOf produces, for example "GET /v1/me/pet/events?after=0".
    std::map<std::string, std::deque<Answer>> script;
    bool echoPushes = false;
    std::vector<std::string> revokedCodes;
};

// ---------------------------------------------------------------- revocation

struct RevocationCase {
    // Also used as the suffix of the generated test's name, so it must be unique in the suite and
    // made of letters, digits or underscores.
    const char* name;
    std::function<Answer()> answer;
    // The code handed to onRelayAuthRevoked, or nothing when the answer must leave the pairing
    // alone.
    std::optional<std::string> revokedWith;
};

// GoogleTest picks this up when it prints a parameter; without it a failing case would be shown as
// the raw bytes of the struct. The other PrintTo overloads here serve the same end.
void PrintTo(const RevocationCase& c, std::ostream* os) { *os << c.name; }

class RevocationTest : public CoordinatorRelayTest, public ::testing::WithParamInterface<RevocationCase> {};

TEST_P(RevocationTest, AFailedSendRevokesOrLeavesTheStateToPushAgain) {
    const auto& param = GetParam();
    auto& c = start(presenceWith(heldBy(kLocalId, PetLocation::mac)), PelkoAuthSigner::Kind::account);
    // The live connection is opened first so that the test can see whether the answer takes it
    // down.
    connectLive(c);
    queue("PUT /v1/me/pet", param.answer());

    c.syncChangeToRelay(false, at(kT0), false, std::nullopt);
    runLoop.runPending();

    // Revocation and a passing failure are opposites here. A revoked pairing drops the socket and
    // owes the relay nothing more, while a passing failure keeps the socket and leaves the state
    // marked for another push.
    if (param.revokedWith) {
        EXPECT_EQ(revokedCodes, std::vector<std::string>{*param.revokedWith});
        EXPECT_FALSE(c.dirtyStateNeedsPush());
        EXPECT_EQ(c.live(), nullptr);
    } else {
        EXPECT_TRUE(revokedCodes.empty());
        EXPECT_TRUE(c.dirtyStateNeedsPush());
        EXPECT_NE(c.live(), nullptr);
    }
}

// Status and code count together. A 401 revokes when it carries a JSON error other than
// clock_skew, with an empty code reported as "unauthorized"; a 403 revokes for device_removed but
// not for quota. The 500 case carries device_removed too, which shows that the code alone is not
// enough.
INSTANTIATE_TEST_SUITE_P(
    Answers, RevocationTest,
    ::testing::Values(
        RevocationCase{"clockSkew", [] { return status(401, R"({"error":"clock_skew"})"); }, std::nullopt},
        RevocationCase{"badSignature", [] { return status(401, R"({"error":"bad_signature"})"); },
                       std::string("bad_signature")},
        RevocationCase{"emptyCode", [] { return status(401, R"({"error":""})"); }, std::string("unauthorized")},
        // A proxy's page carries no envelope: a passing failure, not a lost pairing.
        RevocationCase{"noEnvelope", [] { return status(401, "<html>login</html>"); }, std::nullopt},
        RevocationCase{"deviceRemoved", [] { return status(403, R"({"error":"device_removed"})"); },
                       std::string("device_removed")},
        RevocationCase{"otherForbidden", [] { return status(403, R"({"error":"quota"})"); }, std::nullopt},
        RevocationCase{"serverError", [] { return status(500, R"({"error":"device_removed"})"); }, std::nullopt},
        RevocationCase{"transport", [] { return unreachable(); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- accepted sends

struct AcceptanceCase {
    const char* name;
    bool applied;
    // What the relay answers, from this device's state.
    std::function<PetState(const PetState&)> returned;
    bool dirtyAfter;
};

void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.name; }

class AcceptanceTest : public CoordinatorRelayTest, public ::testing::WithParamInterface<AcceptanceCase> {};

TEST_P(AcceptanceTest, ASendCountsAsAcceptedOnlyWhenTheRelayAgrees) {
    const auto& param = GetParam();
    PetState local = heldBy(kLocalId, PetLocation::mac, 7);
    local.activeSkinId = "builtin.snow";
    // One second before kT0 lies between the two relay times used by the cases: later than kT0 -
    // 60'000, earlier than kT0 - 500.
    local.skinUpdatedAt = at(kT0 - 1000);
    local.skinUpdatedBy = kLocalId;
    auto& c = start(presenceWith(local), PelkoAuthSigner::Kind::device);
    // A first send that fails leaves the state to push.
    queue("POST /v1/me/pet/intents", unreachable());
    // The failed send is there to set the dirty flag, so that the second send has something to
    // clear or to keep.
    c.syncChangeToRelay(false, at(kT0), false, PetIntent::setSkin("builtin.snow"));
    runLoop.runPending();
    ASSERT_TRUE(c.dirtyStateNeedsPush());

    // Built from the coordinator's state after the failed send, so the answer differs from it in
    // just the fields the case changes.
    const PetState answerState = param.returned(c.presence()->state);
    queue("POST /v1/me/pet/intents", ok(encoded(PetIntentResponse{answerState, param.applied, std::nullopt})));
    c.syncChangeToRelay(false, at(kT0), false, PetIntent::setSkin("builtin.snow"));
    runLoop.runPending();

    EXPECT_EQ(c.dirtyStateNeedsPush(), param.dirtyAfter);
    // Index 1 is the second send; index 0 is the one that failed.
    EXPECT_EQ(body(1)["intent"], "setSkin");
    EXPECT_EQ(body(1)["skinId"], "builtin.snow");
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AcceptanceTest,
    ::testing::Values(
        AcceptanceCase{"applied", true, [](const PetState& s) { return s; }, false},
        // Refused, and the relay's older skin loses the merge: the change is still owed.
        AcceptanceCase{"refusedStillDiffering", false,
                       [](const PetState& s) {
                           PetState r = s;
                           r.activeSkinId = "builtin.77art";
                           // Older than the local skin time of kT0 - 1000, so the merge keeps
                           // builtin.snow here while the relay still has builtin.77art.
                           r.skinUpdatedAt = at(kT0 - 60'000);
                           r.skinUpdatedBy = kPhoneId;
                           return r;
                       },
                       true},
        // Refused, but the relay's newer state wins every facet: nothing left to tell it.
        AcceptanceCase{"refusedButInStep", false,
                       [](const PetState& s) {
                           PetState r = s;
                           r.activeSkinId = "builtin.ember";
                           // Half a second newer than the local skin, so the merge takes
                           // builtin.ember. Version 8 against the local 7, with a later updatedAt,
                           // lets the rest of the relay's state win as well, and both sides end up
                           // equal.
                           r.skinUpdatedAt = at(kT0 - 500);
                           r.skinUpdatedBy = kPhoneId;
                           r.version = s.version + 1;
                           r.updatedAt = at(kT0 - 500);
                           return r;
                       },
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorRelayTest, AnAccountSignerPushesTheWholeStateEvenWithAnIntent) {
    auto& c = start(presenceWith(heldBy(kLocalId, PetLocation::mac)), PelkoAuthSigner::Kind::account);
    echoPushes = true;
    // The first argument arrives in the request as notifyTarget. The intent is passed on purpose:
    // with the account identity no intent request may follow from it.
    c.syncChangeToRelay(true, at(kT0), false, PetIntent::setSkin("builtin.snow"));
    runLoop.runPending();
    ASSERT_EQ(lines(), std::vector<std::string>{"PUT /v1/me/pet"});
    EXPECT_EQ(body(0)["notifyTarget"], true);
    EXPECT_EQ(body(0)["deviceId"], kLocalId);
}

TEST_F(CoordinatorRelayTest, AConflictingPushIsForwardedToTheWatchWithGuarantee) {
    for (const bool conflict : {false, true}) {
        SCOPED_TRACE(conflict);
        watchSends.clear();
        // The fixture lives through both rounds, and the first one ends with the phone's state
        // merged and saved. The cache is therefore written anew so that the second round also
        // starts with the pet held here.
        const PetState state = heldBy(kLocalId, PetLocation::mac);
        auto bytes = encodePresenceCache(presenceWith(state));
        writeFile(cacheFile(), bytes.value_or(""));
        // Built with make instead of start because the watch sender has to be given at
        // construction.
        auto& c = make(CoordinatorOptions().watched());
        c.relay = makeAccountRelay();
        // Counted after construction, so a message sent while the coordinator was being set up
        // does not blur the result.
        const std::size_t before = watchSends.size();
        // Version 9 at kT0 beats the local version 3 from a minute earlier, so the pet moves to
        // the phone in both rounds. Both answers are also refusals; the conflict flag is the one
        // thing that differs, and it alone decides whether the watch is told.
        PetState relayState = heldBy(kPhoneId, PetLocation::iphone, 9);
        relayState.updatedAt = at(kT0);
        queue("PUT /v1/me/pet", ok(encoded(PetPushResponse{relayState, false, conflict})));

        c.syncChangeToRelay(false, at(kT0), false, std::nullopt);
        runLoop.runPending();

        EXPECT_EQ(c.presence()->state.location, PetLocation::iphone);
        if (conflict) {
            ASSERT_EQ(watchSends.size(), before + 1);
            EXPECT_TRUE(watchSends.back().guaranteed);
        } else {
            EXPECT_EQ(watchSends.size(), before);
        }
    }
}

TEST_F(CoordinatorRelayTest, AnAnsweredIntentTellsThePeersOnlyForAHeldDeparture) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        auto& c = start(presenceWith(heldBy(kLocalId, PetLocation::mac)), PelkoAuthSigner::Kind::device);
        lanSends.clear();
        // The request log runs on across both rounds, so positions are taken relative to its
        // length at this point.
        const std::size_t before = transport.requestCount();
        // A refusal with an unchanged state: nothing differs after the merge, so the intent counts
        // as settled and no push is owed.
        queue("POST /v1/me/pet/intents",
              ok(encoded(PetIntentResponse{c.presence()->state, false, std::string("already_here")})));

        c.syncChangeToRelay(false, at(kT0), held, PetIntent::arrive());
        runLoop.runPending();

        ASSERT_EQ(transport.requestCount(), before + 1);
        // Compares the whole object, so an extra field in an arrive intent would fail here too.
        EXPECT_EQ(body(before), (json{{"intent", "arrive"}, {"deviceId", kLocalId}}));
        EXPECT_EQ(lanSends.size(), held ? 1u : 0u);
        EXPECT_FALSE(c.dirtyStateNeedsPush());
    }
}

struct HeldDepartureCase {
    const char* name;
    PetDeviceKind from;
    bool held;
    // True when the coordinator is expected to set a departure time itself, which takes both a
    // held travel and one that starts on this computer.
    bool departByMoved;
};

void PrintTo(const HeldDepartureCase& c, std::ostream* os) { *os << c.name; }

class HeldDepartureTest : public CoordinatorRelayTest, public ::testing::WithParamInterface<HeldDepartureCase> {};

TEST_P(HeldDepartureTest, AFailedSendLetsAHeldDepartureGoAfterEightSeconds) {
    const auto& param = GetParam();
    const bool fromHere = param.from == PetDeviceKind::mac;
    // The two travels are mirror images with the same reason and start, so the side the pet leaves
    // from is what sets the held cases apart.
    const PetState state = fromHere ? traveling(PetDeviceKind::mac, kLocalId, PetDeviceKind::iphone, kPhoneId,
                                                PetTravelReason::call, kT0)
                                    : traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                                                PetTravelReason::call, kT0);
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::device);
    queue("POST /v1/me/pet/intents", unreachable());

    // The time passed in is 250 ms after the travel's start, which lets the test tell which of the
    // two the eight seconds are counted from.
    c.syncChangeToRelay(false, at(kT0 + 250), param.held, PetIntent::call(PetTravelReason::call));
    runLoop.runPending();

    EXPECT_TRUE(c.dirtyStateNeedsPush());
    const auto& travel = c.presence()->state.travel;
    ASSERT_TRUE(travel.has_value());
    // The peers on this network hear the local state when the departure was held, never else.
    ASSERT_EQ(lanSends.size(), param.held ? 1u : 0u);
    if (param.held) {
        EXPECT_EQ(lanSends[0].state, c.presence()->state);
        EXPECT_TRUE(lanSends[0].events.empty());
        EXPECT_EQ(lanSends[0].senderDeviceId, kLocalId);
    }
    if (param.departByMoved) {
        // Counted from the time given to the call: 250 + 8000 = 8250 ms after kT0. Counting from
        // the travel's start would give 8000.
        EXPECT_EQ(travel->departBy, std::optional<PresenceDate>(at(kT0 + 8250)));
        // The new time must be on disk as well, so that a coordinator rebuilt from the cache still
        // knows when the pet may leave.
        auto cached = cachedPresence();
        ASSERT_TRUE(cached.has_value());
        EXPECT_EQ(cached->state.travel->departBy, travel->departBy);
    } else {
        EXPECT_FALSE(travel->departBy.has_value());
    }
}

// A held travel from the phone is passed on to the peers but gets no departure time, since the
// phone is the side it leaves from. A travel that is not held gets neither.
INSTANTIATE_TEST_SUITE_P(Travels, HeldDepartureTest,
                         ::testing::Values(HeldDepartureCase{"heldFromHere", PetDeviceKind::mac, true, true},
                                           HeldDepartureCase{"heldFromPhone", PetDeviceKind::iphone, true, false},
                                           HeldDepartureCase{"notHeld", PetDeviceKind::mac, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each step changes the travel a little and asks again: no relay, a computer's follow, another
// reason, a travel that already has a departure time, and no travel at all.
TEST_F(CoordinatorRelayTest, DepartureGateNeedsARelayAndAnUnscheduledComputerFollowOrCall) {
    auto& c = make();
    PetTravel travel;
    travel.from = PetDeviceKind::windows;
    travel.reason = PetTravelReason::follow;
    EXPECT_FALSE(c.isDepartureGated(travel));  // no relay
    c.relay = makeDeviceRelay();
    EXPECT_TRUE(c.isDepartureGated(travel));
    travel.reason = PetTravelReason::remind;
    EXPECT_FALSE(c.isDepartureGated(travel));
    // Kind and reason go back to a computer and a call, which leaves the departure time as what
    // keeps this travel from being gated.
    travel.from = PetDeviceKind::mac;
    travel.reason = PetTravelReason::call;
    travel.departBy = at(kT0);
    EXPECT_FALSE(c.isDepartureGated(travel));
    EXPECT_FALSE(c.isDepartureGated(std::nullopt));
}

TEST_F(CoordinatorRelayTest, APeerDrivenPushSendsTheStateThenSchedulesTheFlush) {
    auto& c = start(presenceWith(heldBy(kLocalId, PetLocation::mac)), PelkoAuthSigner::Kind::account);
    echoPushes = true;
    bool done = false;
    c.pushCurrentState(at(kT0), [&] { done = true; });
    runLoop.runPending();
    EXPECT_TRUE(done);
    // The flush is merely scheduled at this point. Its delay has not passed in virtual time, so
    // the push is the sole request so far.
    EXPECT_EQ(lines(), std::vector<std::string>{"PUT /v1/me/pet"});
    EXPECT_EQ(body(0)["notifyTarget"], false);
    EXPECT_TRUE(c.hasEventFlushTask());

    // With the relay gone the same call sends nothing, so the count stays at the one earlier push.
    // The completion callback may be left out, as here.
    c.relay = nullptr;
    c.pushCurrentState(at(kT0));
    runLoop.runPending();
    EXPECT_EQ(transport.requestCount(), 1u);
}

struct RemindersCase {
    const char* name;
    // The quiet time the relay reports, in milliseconds. It is enough by itself to cause a call,
    // with or without reminder settings.
    std::optional<std::int64_t> quietUntil;
    bool withReminders;
    int calls;
};

void PrintTo(const RemindersCase& c, std::ostream* os) { *os << c.name; }

class RefreshRemindersTest : public CoordinatorRelayTest, public ::testing::WithParamInterface<RemindersCase> {};

TEST_P(RefreshRemindersTest, TheRefreshHandsOnReminderSettingsOnlyWhenTheRelayHasSome) {
    const auto& param = GetParam();
    auto& c = start(presenceWith(heldBy(kPhoneId, PetLocation::iphone)), PelkoAuthSigner::Kind::account);
    // Keeps whether settings came rather than the settings themselves, which is enough to tell the
    // three cases apart by pair.
    std::vector<std::pair<std::optional<std::int64_t>, bool>> told;
    c.onRemoteRemindersSynced = [&](std::optional<std::int64_t> quiet, std::optional<SyncedReminderPreferences> r) {
        told.emplace_back(quiet, r.has_value());
    };
    std::optional<SyncedReminderPreferences> reminders;
    if (param.withReminders) reminders = SyncedReminderPreferences{};
    queue("GET /v1/me/pet", ok(encoded(PetSyncSnapshot{heldBy(kPhoneId, PetLocation::iphone),
                                                        {device(kPhoneId, PetDeviceKind::iphone)},
                                                        param.quietUntil,
                                                        reminders})));
    // After the snapshot the refresh goes on to pull events, so that request needs an answer too.
    queue("GET /v1/me/pet/events?after=0", ok(encoded(PetEventsPage{{}, 0})));

    bool done = false;
    c.refreshFromRelay([&] { done = true; });
    runLoop.runPending();

    ASSERT_TRUE(done);
    ASSERT_EQ(told.size(), static_cast<std::size_t>(param.calls));
    // In the first case nothing was recorded, so told[0] may be read only when a call is expected.
    if (param.calls) {
        EXPECT_EQ(told[0], std::make_pair(param.quietUntil, param.withReminders));
    }
    // The relay's devices plus this one.
    EXPECT_EQ(c.presence()->registry.devices.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Snapshots, RefreshRemindersTest,
                         ::testing::Values(RemindersCase{"neither", std::nullopt, false, 0},
                                           RemindersCase{"quietOnly", kT0 + 3'600'000, false, 1},
                                           RemindersCase{"both", kT0, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorRelayTest, AFailedRefreshOnlyRearmsTheTimeOut) {
    auto& c = start(presenceWith(heldBy(kPhoneId, PetLocation::iphone)), PelkoAuthSigner::Kind::account);
    // The snapshot request fails, so the refresh ends there: the count of one shows that no event
    // pull follows, yet the callback still runs. A failed read owes the relay nothing and does not
    // count as a lost pairing.
    queue("GET /v1/me/pet", unreachable());
    bool done = false;
    c.refreshFromRelay([&] { done = true; });
    runLoop.runPending();
    EXPECT_TRUE(done);
    EXPECT_EQ(transport.requestCount(), 1u);
    EXPECT_FALSE(c.dirtyStateNeedsPush());
    EXPECT_TRUE(revokedCodes.empty());
}

// ---------------------------------------------------------------- travel and visit checks

struct TravelCheckCase {
    const char* name;
    // The age of the travel when the check runs. The start is kT0 minus this value, and the check
    // is given kT0 as now.
    std::int64_t startedBeforeMillis;
    bool followYou;
    bool settled;
    // Separate from settled because a travel can be ended without telling the user, as happens
    // when follow-you is off.
    bool notice;
};

void PrintTo(const TravelCheckCase& c, std::ostream* os) { *os << c.name; }

class TravelCheckTest : public CoordinatorRelayTest, public ::testing::WithParamInterface<TravelCheckCase> {};

TEST_P(TravelCheckTest, AnOverdueTravelIsSettledHereSavedAndPushed) {
    const auto& param = GetParam();
    PetState state = traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                               PetTravelReason::follow, kT0 - param.startedBeforeMillis);
    state.followYouEnabled = param.followYou;
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    echoPushes = true;

    // Two layers: the outer one says that the callback ran at all, the inner one whether it
    // brought a notice. One layer could not tell a missing call from a call without a notice.
    std::optional<std::optional<PresenceNotice>> result;
    c.checkTravelTimeout(at(kT0), std::nullopt, [&](std::optional<PresenceNotice> n) { result = n; });
    runLoop.runPending();

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->has_value(), param.notice);
    EXPECT_EQ(c.notices()->size(), param.notice ? 1u : 0u);
    auto cached = cachedPresence();
    ASSERT_TRUE(cached.has_value());
    if (!param.settled) {
        // Before its time a travel is left alone: no request goes out, and the cached state still
        // shows the pet on its way.
        EXPECT_TRUE(lines().empty());
        EXPECT_EQ(cached->state.location, PetLocation::traveling);
        return;
    }
    // Followed off or on, the settled travel is saved, told to the peers with its event and
    // pushed.
    EXPECT_NE(c.presence()->state.location, PetLocation::traveling);
    ASSERT_EQ(lanSends.size(), 1u);
    ASSERT_EQ(lanSends[0].events.size(), 1u);
    EXPECT_EQ(lanSends[0].events[0].type, PetEventType::travelFailed);
    EXPECT_NE(cached->state.location, PetLocation::traveling);
    ASSERT_EQ(lines(), std::vector<std::string>{"PUT /v1/me/pet"});
    // Settling raises the version by one, from 4 to 5, and the push carries the settled state. The
    // echo then agrees with it, which clears the dirty flag checked next.
    EXPECT_EQ(body(0)["state"]["version"], 5);
    EXPECT_FALSE(c.dirtyStateNeedsPush());
    EXPECT_TRUE(c.hasEventFlushTask());
}

// The limit is ten seconds and includes its last millisecond: 9'900 ms is too early, 10'000 ms is
// due. Turning follow-you off changes whether there is a notice, not whether the travel ends.
INSTANTIATE_TEST_SUITE_P(Travels, TravelCheckTest,
                         ::testing::Values(TravelCheckCase{"notYetDue", 9'900, true, false, false},
                                           TravelCheckCase{"dueAtTenSeconds", 10'000, true, true, true},
                                           TravelCheckCase{"dueWithFollowYouOff", 10'000, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorRelayTest, WhileTheLiveSocketIsUpTheRelaySettlesOverdueTravels) {
    // A minute is far past the ten-second limit, so without the live socket this travel would be
    // settled here.
    const PetState state = traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                                     PetTravelReason::follow, kT0 - 60'000);
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    // The relay still shows the travel: only the relay may end it now.
    const PetSyncSnapshot snapshot{state,
                                   {device(kLocalId, PetDeviceKind::mac), device(kPhoneId, PetDeviceKind::iphone)},
                                   std::nullopt,
                                   std::nullopt};
    // Two rounds of answers are needed: one for the refresh that runs on connecting, one for the
    // refresh the travel check makes in place of settling.
    for (int refresh = 0; refresh < 2; ++refresh) {
        queue("GET /v1/me/pet", ok(encoded(snapshot)));
        queue("GET /v1/me/pet/events?after=0", ok(encoded(PetEventsPage{{}, 0})));
    }
    connectLive(c);  // its own refresh runs on connecting
    runLoop.runPending();

    std::optional<std::optional<PresenceNotice>> result;
    c.checkTravelTimeout(at(kT0), std::nullopt, [&](std::optional<PresenceNotice> n) { result = n; });
    runLoop.runPending();

    ASSERT_TRUE(result.has_value());
    // The callback ran but brought no notice, because the relay's snapshot still has the pet
    // traveling.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(lines(), (std::vector<std::string>{"GET /v1/me/pet", "GET /v1/me/pet/events?after=0", "GET /v1/me/pet",
                                                 "GET /v1/me/pet/events?after=0"}));
    EXPECT_EQ(c.presence()->state.location, PetLocation::traveling);
    EXPECT_TRUE(c.notices()->empty());
}

TEST_F(CoordinatorRelayTest, AVisitEndsAtItsExpiryNotBefore) {
    PetState state = heldBy(std::nullopt, PetLocation::visiting, 6);
    PetVisit visit;
    visit.friendId = "friend-1";
    visit.friendName = "小橘";
    visit.from = PetDeviceKind::mac;
    visit.fromDeviceId = kLocalId;
    visit.startedAt = at(kT0 - 3'600'000);
    // The expiry is kT0 itself, so the two checks below fall one millisecond before it and exactly
    // on it.
    visit.expiresAt = at(kT0);
    state.visit = visit;
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    echoPushes = true;

    std::optional<PresenceNotice> notice;
    c.checkVisitExpiry(at(kT0 - 1), [&](std::optional<PresenceNotice> n) { notice = n; });
    runLoop.runPending();
    EXPECT_FALSE(notice.has_value());
    EXPECT_TRUE(lines().empty());

    // The moment of expiry already counts as expired, so this call ends the visit that the
    // previous one left running.
    c.checkVisitExpiry(at(kT0), [&](std::optional<PresenceNotice> n) { notice = n; });
    runLoop.runPending();
    ASSERT_TRUE(notice.has_value());
    // The notice takes the friend's name from the visit. The pet returns to the mac, the kind of
    // device the visit started from, and that state is pushed and accepted.
    EXPECT_EQ(*notice, PresenceNotice{PresenceNotice::VisitEnded{"小橘"}});
    EXPECT_EQ(c.presence()->state.location, PetLocation::mac);
    EXPECT_EQ(lines(), std::vector<std::string>{"PUT /v1/me/pet"});
    EXPECT_FALSE(c.dirtyStateNeedsPush());
}

TEST_F(CoordinatorRelayTest, TheSweepCountsATravelSettledWithFollowYouOffAsOwed) {
    PetState state = traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                               PetTravelReason::follow, kT0 - 20'000);
    // With follow-you off no notice comes out of the settling, so the return value has to report
    // the change itself and not the presence of a notice.
    state.followYouEnabled = false;
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    // Settled with follow-you off: no notice, yet changed and owed to the relay.
    EXPECT_TRUE(c.sweepExpired(at(kT0)));
    EXPECT_TRUE(c.notices()->empty());
    EXPECT_TRUE(c.dirtyStateNeedsPush());
    // The travel is over after the first sweep, so a second one at the same time finds nothing to
    // change.
    EXPECT_FALSE(c.sweepExpired(at(kT0)));
    // Unlike checkTravelTimeout, the sweep sends nothing itself. It marks the state as owed and
    // leaves the push to a later call, so no request appears even after the loop has run.
    runLoop.runPending();
    EXPECT_TRUE(lines().empty());
}

// ---------------------------------------------------------------- event sync

TEST_F(CoordinatorRelayTest, PendingEventsGoUpInBatchesOfFifty) {
    PetPresence seeded = presenceWith(heldBy(kLocalId, PetLocation::mac));
    for (int i = 0; i < 120; ++i) {
        seeded.eventLog.events.push_back(localEvent(i));
        // An event is uploaded when its id is in the pending set, so the log and the set are both
        // filled.
        seeded.eventLog.pendingUploadIDs.insert(localEvent(i).id);
    }
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    const std::string accepted = encoded(PetEventsPushResponse{50, 0, 50});
    queue("POST /v1/me/pet/events", ok(accepted));
    queue("POST /v1/me/pet/events", ok(accepted));
    // Three answers for 120 events: 50 + 50 + 20. The last one reuses the text for a full batch,
    // and its events still leave the pending set.
    queue("POST /v1/me/pet/events", ok(accepted));

    bool done = false;
    c.flushEvents([&] { done = true; });
    runLoop.runPending();

    ASSERT_TRUE(done);
    ASSERT_EQ(transport.requestCount(), 3u);
    EXPECT_EQ(body(0)["events"].size(), 50u);
    EXPECT_EQ(body(1)["events"].size(), 50u);
    EXPECT_EQ(body(2)["events"].size(), 20u);
    EXPECT_EQ(body(0)["events"][0]["id"], "e-1000");
    // Position 19 of the third batch is index 50 + 50 + 19 = 119, so the id is e-1119. Together
    // with the first id this shows that the batches keep the order of the log.
    EXPECT_EQ(body(2)["events"][19]["id"], "e-1119");
    EXPECT_TRUE(c.presence()->eventLog.pendingUploadIDs.empty());
    auto cached = cachedPresence();
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(cached->eventLog.pendingUploadIDs.empty());
}

TEST_F(CoordinatorRelayTest, AFailedBatchStopsTheUploadAndKeepsTheRestPending) {
    PetPresence seeded = presenceWith(heldBy(kLocalId, PetLocation::mac));
    for (int i = 0; i < 120; ++i) {
        seeded.eventLog.events.push_back(localEvent(i));
        seeded.eventLog.pendingUploadIDs.insert(localEvent(i).id);
    }
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    queue("POST /v1/me/pet/events", ok(encoded(PetEventsPushResponse{50, 0, 50})));
    // The second batch fails. No third answer is scripted, and the request count of two shows that
    // none was asked for.
    queue("POST /v1/me/pet/events", status(503, "{}"));

    c.flushEvents();
    runLoop.runPending();

    EXPECT_EQ(transport.requestCount(), 2u);
    const auto& pending = c.presence()->eventLog.pendingUploadIDs;
    // 120 events less the first batch of 50 leaves 70. That batch held e-1000 to e-1049, so e-1050
    // is the first id still waiting.
    EXPECT_EQ(pending.size(), 70u);
    EXPECT_FALSE(pending.contains("e-1049"));
    EXPECT_TRUE(pending.contains("e-1050"));
    // Events owed and state owed are tracked apart: a failed upload keeps its ids pending without
    // marking the pet's state for a push.
    EXPECT_FALSE(c.dirtyStateNeedsPush());
    EXPECT_TRUE(revokedCodes.empty());
}

TEST_F(CoordinatorRelayTest, ABurstOfSchedulesMakesOneFlushAfterTheDelay) {
    PetPresence seeded = presenceWith(heldBy(kLocalId, PetLocation::mac));
    seeded.eventLog.events.push_back(localEvent(1));
    seeded.eventLog.pendingUploadIDs.insert(localEvent(1).id);
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    queue("POST /v1/me/pet/events", ok(encoded(PetEventsPushResponse{1, 0, 1})));

    // Every new schedule restarts the 0.6 second wait. The calls come at 0, 0.3 and 0.6 s, so the
    // flush is due at 1.2 s: nothing has been sent at 1.19 s, and one request is out at 1.21 s.
    c.scheduleEventFlush();
    runLoop.advance(0.3);
    c.scheduleEventFlush();
    runLoop.advance(0.3);
    c.scheduleEventFlush();
    runLoop.advance(0.59);
    EXPECT_EQ(transport.requestCount(), 0u);
    runLoop.advance(0.02);
    EXPECT_EQ(transport.requestCount(), 1u);
    // Far beyond the delay there is still one request, so the earlier schedules were replaced and
    // not just postponed.
    runLoop.advance(5);
    EXPECT_EQ(transport.requestCount(), 1u);
    EXPECT_FALSE(c.hasEventFlushTask());

    c.relay = nullptr;
    // Without a relay there is nowhere to send events, so no task is created.
    c.scheduleEventFlush();
    EXPECT_FALSE(c.hasEventFlushTask());
}

TEST_F(CoordinatorRelayTest, ThePullSkipsUnknownEventKindsAndMovesTheFeedOn) {
    auto& c = start(presenceWith(heldBy(kLocalId, PetLocation::mac)), PelkoAuthSigner::Kind::account);
    std::vector<PetEvent> told;
    c.onRemoteEventsMerged = [&](const std::vector<PetEvent>& events) { told = events; };
    PetEvent known = localEvent(1);
    known.deviceId = kPhoneId;
    known.seq = 8;
    // Keeps this computer's device id, as an event does that was uploaded here and comes back in
    // the feed.
    PetEvent own = localEvent(2);
    own.seq = 9;
    json page = json::parse(encoded(PetEventsPage{{known, own}, 12}));
    // Made by editing the JSON, because PetEventType has no value for a kind this build does not
    // know.
    json unknown = page["events"][0];
    unknown["id"] = "e-future";
    unknown["type"] = "danced";
    unknown["seq"] = 7;
    // Placed first, so the two readable events behind it prove that decoding goes on past the
    // unknown one.
    page["events"].insert(page["events"].begin(), unknown);
    queue("GET /v1/me/pet/events?after=0", ok(page.dump()));

    bool done = false;
    c.pullEvents(c.relay, [&] { done = true; });
    runLoop.runPending();

    ASSERT_TRUE(done);
    // The feed moves to the page's own 12 and not to 9, the highest event number in it. The
    // unknown event is thereby passed for good and is not fetched again.
    EXPECT_EQ(c.presence()->eventLog.lastSyncedSeq, 12);
    EXPECT_EQ(c.presence()->eventLog.events.size(), 2u);
    // Both readable events are in the log, but the listener hears just the phone's; the one from
    // this device is no news here.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].deviceId, kPhoneId);
}

TEST_F(CoordinatorRelayTest, APhoneRegistersItsWatchAtMostEveryTenMinutes) {
    // The local device must be a phone for this, so the test calls make with its own device
    // instead of using start.
    auto& c = make(CoordinatorOptions().local(device("iphone-9", PetDeviceKind::iphone)));
    c.relay = makeAccountRelay();
    RegisteredDevice watch = device("watch-1", PetDeviceKind::watch, kT0, "Wrist");
    queue("PUT /v1/me/devices/watch-1", unreachable());

    c.proxyWatchRegistration(watch, at(kT0));
    runLoop.runPending();
    ASSERT_EQ(transport.requestCount(), 1u);
    // The failure is retried by the next message at once.
    c.proxyWatchRegistration(watch, at(kT0 + 1000));
    runLoop.runPending();
    ASSERT_EQ(transport.requestCount(), 2u);
    // Five minutes after the first call is inside the window, so the second request holds this one
    // back even though it is still unanswered.
    c.proxyWatchRegistration(watch, at(kT0 + 300'000));
    EXPECT_EQ(transport.requestCount(), 2u);
    // A changed push token goes out at once, although the last registration is less than ten
    // minutes old.
    watch.pushToken = "token-2";
    c.proxyWatchRegistration(watch, at(kT0 + 301'000));
    EXPECT_EQ(transport.requestCount(), 3u);
    // 660'000 ms is eleven minutes after the token was sent, so the window has passed and an
    // unchanged watch is registered again.
    c.proxyWatchRegistration(watch, at(kT0 + 301'000 + 660'000));
    EXPECT_EQ(transport.requestCount(), 4u);
    EXPECT_EQ(lineOf(transport.lastRequest()), "PUT /v1/me/devices/watch-1");
}

TEST_F(CoordinatorRelayTest, AComputerNeverRegistersAWatch) {
    // The default local device is a mac. The relay is attached all the same, so its absence cannot
    // be the reason that nothing is sent.
    auto& c = make();
    c.relay = makeAccountRelay();
    c.proxyWatchRegistration(device("watch-1", PetDeviceKind::watch), at(kT0));
    runLoop.runPending();
    EXPECT_EQ(transport.requestCount(), 0u);
}

// ---------------------------------------------------------------- sync pass

class SyncPassTest : public CoordinatorRelayTest {
protected:
    // Scripts the three requests that frame a pass: registration, snapshot and an empty event
    // page. Pushes, intents and event uploads are left to the test that expects them.
    void answerRegistrationAndFetch(const PetState& relayState) {
        queue("PUT /v1/me/devices/mac-1a2b",
              ok(encoded(DeviceUpsertResponse{device(kLocalId, PetDeviceKind::mac), relayState})));
        queue("GET /v1/me/pet", ok(encoded(PetSyncSnapshot{relayState,
                                                            {device(kLocalId, PetDeviceKind::mac),
                                                             device(kPhoneId, PetDeviceKind::iphone)},
                                                            std::nullopt,
                                                            std::nullopt})));
        queue("GET /v1/me/pet/events?after=0", ok(encoded(PetEventsPage{{}, 0})));
    }
    // Returns whether the pass called back. A request without a scripted answer stays pending and
    // gives false, so ASSERT_TRUE(runPass(c)) also confirms that the script covered what the pass
    // waited for.
    bool runPass(PetPresenceCoordinator& c) {
        bool done = false;
        c.syncWithRelay(false, at(kT0), [&] { done = true; });
        runLoop.runPending();
        return done;
    }
};

TEST_F(SyncPassTest, AStateTheRelayAlreadyHasIsNotSentAgain) {
    // The same value is seeded locally and returned by the relay, so the merge finds no difference
    // and neither a push nor an intent sits between fetch and pull.
    const PetState state = heldBy(kPhoneId, PetLocation::iphone);
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    answerRegistrationAndFetch(state);
    ASSERT_TRUE(runPass(c));
    EXPECT_EQ(lines(), (std::vector<std::string>{"PUT /v1/me/devices/mac-1a2b", "GET /v1/me/pet",
                                                 "GET /v1/me/pet/events?after=0"}));
    EXPECT_FALSE(c.dirtyStateNeedsPush());
}

TEST_F(SyncPassTest, TheAccountIdentityWritesTheWholeState) {
    // Version 8, written a second before kT0, is newer than the relay's version 3 from a minute
    // before, so the merge keeps the local state and there is something to push.
    PetState local = heldBy(kLocalId, PetLocation::mac, 8);
    local.updatedBy = kLocalId;
    local.updatedAt = at(kT0 - 1000);
    PetPresence seeded = presenceWith(local);
    seeded.eventLog.events.push_back(localEvent(1));
    seeded.eventLog.pendingUploadIDs.insert(localEvent(1).id);
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    answerRegistrationAndFetch(heldBy(kPhoneId, PetLocation::iphone, 3));
    echoPushes = true;
    queue("POST /v1/me/pet/events", ok(encoded(PetEventsPushResponse{1, 0, 1})));

    ASSERT_TRUE(runPass(c));
    // The order is part of the contract: register, fetch and merge, push the state, upload pending
    // events, then pull new ones.
    EXPECT_EQ(lines(), (std::vector<std::string>{"PUT /v1/me/devices/mac-1a2b", "GET /v1/me/pet", "PUT /v1/me/pet",
                                                 "POST /v1/me/pet/events", "GET /v1/me/pet/events?after=0"}));
    EXPECT_EQ(body(2)["notifyTarget"], false);
    EXPECT_EQ(body(2)["state"]["holderDeviceId"], kLocalId);
    EXPECT_FALSE(c.dirtyStateNeedsPush());
    EXPECT_EQ(c.presence()->state.location, PetLocation::mac);
}

TEST_F(SyncPassTest, ADeviceKeyTellsItsOwnSkinAndFollowChangesAsIntents) {
    PetState local = heldBy(kPhoneId, PetLocation::iphone);
    local.activeSkinId = "builtin.snow";
    // Skin and follow-you are both dated two seconds before kT0 and credited to this computer, so
    // they are newer than the relay's and its own to tell. Holder and location match the relay's
    // and call for no intent.
    local.skinUpdatedAt = at(kT0 - 2000);
    local.skinUpdatedBy = kLocalId;
    local.followYouEnabled = false;
    local.followUpdatedAt = at(kT0 - 2000);
    local.followUpdatedBy = kLocalId;
    auto& c = start(presenceWith(local), PelkoAuthSigner::Kind::device);
    const PetState relayState = heldBy(kPhoneId, PetLocation::iphone);
    answerRegistrationAndFetch(relayState);
    // The relay as it stands after the skin alone: follow-you still has the old value, so the
    // second intent has a difference left to report. The answer to that one is the full local
    // state.
    PetState afterSkin = local;
    afterSkin.followYouEnabled = true;
    afterSkin.followUpdatedAt = relayState.followUpdatedAt;
    afterSkin.followUpdatedBy = relayState.followUpdatedBy;
    queue("POST /v1/me/pet/intents", ok(encoded(PetIntentResponse{afterSkin, true, std::nullopt})));
    queue("POST /v1/me/pet/intents", ok(encoded(PetIntentResponse{local, true, std::nullopt})));

    ASSERT_TRUE(runPass(c));
    EXPECT_EQ(lines(), (std::vector<std::string>{"PUT /v1/me/devices/mac-1a2b", "GET /v1/me/pet",
                                                 "POST /v1/me/pet/intents", "POST /v1/me/pet/intents",
                                                 "GET /v1/me/pet/events?after=0"}));
    EXPECT_EQ(body(2)["intent"], "setSkin");
    EXPECT_EQ(body(2)["skinId"], "builtin.snow");
    EXPECT_EQ(body(3)["intent"], "setFollow");
    EXPECT_EQ(body(3)["enabled"], false);
    EXPECT_EQ(c.presence()->state.activeSkinId, "builtin.snow");
}

TEST_F(SyncPassTest, AFailedSkinIntentEndsThePassBeforeTheFollowIntent) {
    PetState local = heldBy(kPhoneId, PetLocation::iphone);
    local.activeSkinId = "builtin.snow";
    local.skinUpdatedAt = at(kT0 - 2000);
    local.skinUpdatedBy = kLocalId;
    local.followYouEnabled = false;
    local.followUpdatedAt = at(kT0 - 2000);
    local.followUpdatedBy = kLocalId;
    auto& c = start(presenceWith(local), PelkoAuthSigner::Kind::device);
    answerRegistrationAndFetch(heldBy(kPhoneId, PetLocation::iphone));
    // The first of the two intents fails. The follow intent and the event pull are both missing
    // from the requests below, yet the pass still calls back and the state stays owed.
    queue("POST /v1/me/pet/intents", status(500, "{}"));

    ASSERT_TRUE(runPass(c));
    EXPECT_EQ(lines(), (std::vector<std::string>{"PUT /v1/me/devices/mac-1a2b", "GET /v1/me/pet",
                                                 "POST /v1/me/pet/intents"}));
    EXPECT_TRUE(c.dirtyStateNeedsPush());
}

TEST_F(SyncPassTest, ADeviceKeyAnnouncesADirtyLocationThroughTheReconcilingIntent) {
    PetState local = heldBy(kLocalId, PetLocation::mac, 5);
    local.updatedBy = kLocalId;
    local.updatedAt = at(kT0 - 1000);
    auto& c = start(presenceWith(local), PelkoAuthSigner::Kind::device);
    // A failed push marks the state as owed.
    queue("POST /v1/me/pet/intents", unreachable());
    c.syncChangeToRelay(false, at(kT0), false, PetIntent::arrive());
    runLoop.runPending();
    ASSERT_TRUE(c.dirtyStateNeedsPush());
    const std::size_t before = transport.requestCount();

    const PetState relayState = heldBy(kPhoneId, PetLocation::iphone, 4);
    answerRegistrationAndFetch(relayState);
    PetState agreed = local;
    queue("POST /v1/me/pet/intents", ok(encoded(PetIntentResponse{agreed, true, std::nullopt})));
    ASSERT_TRUE(runPass(c));

    // The four requests are registration, fetch, intent and event pull, which puts the intent at
    // before + 2.
    ASSERT_EQ(transport.requestCount(), before + 4);
    EXPECT_EQ(lineOf(transport.request(before + 2)), "POST /v1/me/pet/intents");
    // A device key cannot write the whole state, so a pet that is here is announced as an arrival.
    // The relay's answer equals the local state, and that clears the dirty flag.
    EXPECT_EQ(body(before + 2)["intent"], "arrive");
    EXPECT_FALSE(c.dirtyStateNeedsPush());
}

TEST_F(SyncPassTest, ARemovedDeviceEndsThePassAtItsRegistration) {
    auto& c = start(presenceWith(heldBy(kPhoneId, PetLocation::iphone)), PelkoAuthSigner::Kind::account);
    connectLive(c);
    // Drops whatever is still scripted, so the one answer queued below is the only one this pass
    // can get.
    script.clear();
    const std::size_t before = transport.requestCount();
    queue("PUT /v1/me/devices/mac-1a2b", status(403, R"({"error":"device_removed"})"));

    ASSERT_TRUE(runPass(c));
    // The pass stops at the first request: no fetch and no events follow, but the callback runs,
    // the code is reported and the socket is closed.
    ASSERT_EQ(transport.requestCount(), before + 1);
    EXPECT_EQ(revokedCodes, std::vector<std::string>{"device_removed"});
    EXPECT_EQ(c.live(), nullptr);
}

TEST_F(SyncPassTest, AnUnreadableStateStillLetsTheEventsSync) {
    PetPresence seeded = presenceWith(heldBy(kPhoneId, PetLocation::iphone));
    seeded.eventLog.events.push_back(localEvent(1));
    seeded.eventLog.pendingUploadIDs.insert(localEvent(1).id);
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    const PetState relayState = heldBy(kPhoneId, PetLocation::iphone);
    queue("PUT /v1/me/devices/mac-1a2b",
          ok(encoded(DeviceUpsertResponse{device(kLocalId, PetDeviceKind::mac), relayState})));
    // The encoder cannot write a location it has no value for, so the field is replaced in the
    // encoded JSON.
    json snapshot = json::parse(encoded(PetSyncSnapshot{relayState, {}, std::nullopt, std::nullopt}));
    snapshot["state"]["location"] = "moon";  // a place a later build knows
    queue("GET /v1/me/pet", ok(snapshot.dump()));
    queue("POST /v1/me/pet/events", ok(encoded(PetEventsPushResponse{1, 0, 1})));
    queue("GET /v1/me/pet/events?after=0", ok(encoded(PetEventsPage{{}, 4})));

    ASSERT_TRUE(runPass(c));
    EXPECT_EQ(lines(), (std::vector<std::string>{"PUT /v1/me/devices/mac-1a2b", "GET /v1/me/pet",
                                                 "POST /v1/me/pet/events", "GET /v1/me/pet/events?after=0"}));
    // The relay's state could not be compared with the local one, so the pass leaves it marked as
    // owed. The events go their own way: the upload empties the pending set and the pull moves the
    // feed to 4.
    EXPECT_TRUE(c.dirtyStateNeedsPush());
    EXPECT_TRUE(c.presence()->eventLog.pendingUploadIDs.empty());
    EXPECT_EQ(c.presence()->eventLog.lastSyncedSeq, 4);
    EXPECT_EQ(c.presence()->state.location, PetLocation::iphone);
}

TEST_F(SyncPassTest, WithoutARelayAnUnheldPetIsClaimedHere) {
    PetState unheld = heldBy(std::nullopt, PetLocation::mac, 0);
    PetPresence seeded = presenceWith(unheld);
    // Leaves this computer as the single known device; presenceWith would have listed the phone as
    // well.
    seeded.registry.devices = {seeded.localDevice};
    auto& c = start(seeded, PelkoAuthSigner::Kind::account);
    c.relay = nullptr;
    ASSERT_TRUE(runPass(c));
    EXPECT_TRUE(lines().empty());
    // With no relay to ask, the pass settles on its own who holds the pet: this computer takes it,
    // the version goes from 0 to 1, and the claim is saved.
    EXPECT_EQ(c.presence()->state.holderDeviceId, std::optional<std::string>(kLocalId));
    EXPECT_EQ(c.presence()->state.version, 1);
    auto cached = cachedPresence();
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->state.version, 1);
}

TEST_F(SyncPassTest, TheForegroundRefreshSettlesThenSyncs) {
    // Thirty seconds is past the ten-second limit, so the travel is overdue when the app comes to
    // the foreground.
    const PetState state = traveling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId,
                                     PetTravelReason::follow, kT0 - 30'000);
    auto& c = start(presenceWith(state), PelkoAuthSigner::Kind::account);
    echoPushes = true;
    bool done = false;
    c.refreshOnForeground(at(kT0), [&] { done = true; });
    runLoop.runPending();
    ASSERT_GE(transport.requestCount(), 2u);
    // Settling comes first, so its push is already out before the pass registers the device and
    // goes on to compare states.
    EXPECT_EQ(lineOf(transport.request(0)), "PUT /v1/me/pet");
    EXPECT_EQ(lineOf(transport.request(1)), "PUT /v1/me/devices/mac-1a2b");
    EXPECT_FALSE(done);  // the pass waits for its fetch
    // Settling has already left its notice, although the refresh as a whole has not called back.
    EXPECT_EQ(c.notices()->size(), 1u);
}

}  // namespace relaytests
}  // namespace nappaw::coordinator_testing
