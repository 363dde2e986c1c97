// The coordinator object: construction and its cache, the timed tasks, the live restart,
// teardown, the widget and watch publication and the application of a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"
#include "presence/coordinator/PresenceCacheFile.hpp"
#include "presence/transport/PresenceLiveConnection.hpp"
#include "presence/coordinator/CoordinatorFixture.hpp"

namespace nappaw {
namespace {

using namespace coordinator_testing;
using json = nlohmann::json;

// One day in milliseconds, 24 * 3600 * 1000, the unit of the epoch values passed to at(). It
// serves the two-day visit and the 31-day-old device below.
constexpr std::int64_t kDay = 86'400'000;

// Builds on initialState(), so the skin and follow fields keep their unset stamps;
// StoredFollowFillsOnlyAnUnsetCachedChoice depends on that. Holder and location are not checked
// against each other, so the caller must pass a pair that fits. Both dates lie one second before
// kT0, which puts the state in the past for a coordinator started at kT0.
PetState heldBy(const std::string& holder, PetLocation location, std::int64_t version) {
    PetState s = PetPresenceCoordinator::initialState();
    s.location = location;
    s.holderDeviceId = holder;
    s.version = version;
    s.updatedBy = holder;
    s.updatedAt = at(kT0 - 1000);
    s.lastArrivedAt = at(kT0 - 1000);
    return s;
}

// A call from the phone to this Mac, at version 3. Without departByMillis the departBy field stays
// unset, and the time-out then has to be worked out from startedAt instead.
PetState travellingHere(std::int64_t startedMillis, std::optional<std::int64_t> departByMillis) {
    PetState s = heldBy("iphone-1", PetLocation::traveling, 3);
    // heldBy() has set a holder, but a pet on its way is with no device, so the field is cleared
    // again.
    s.holderDeviceId.reset();
    PetTravel travel;
    travel.from = PetDeviceKind::iphone;
    travel.fromDeviceId = "iphone-1";
    travel.to = PetDeviceKind::mac;
    travel.toDeviceId = kLocalId;
    travel.startedAt = at(startedMillis);
    travel.reason = PetTravelReason::call;
    if (departByMillis) travel.departBy = at(*departByMillis);
    s.travel = travel;
    return s;
}

// A visit that began on the phone, also at version 3 and without a holder. With std::nullopt the
// visit has no end, which is the case that must arm no time-out.
PetState visiting(std::optional<std::int64_t> expiresMillis) {
    PetState s = heldBy("iphone-1", PetLocation::visiting, 3);
    s.holderDeviceId.reset();
    PetVisit visit;
    visit.friendId = "f-1";
    visit.friendName = "阿花";
    visit.from = PetDeviceKind::iphone;
    visit.startedAt = at(kT0 - 1000);
    if (expiresMillis) visit.expiresAt = at(*expiresMillis);
    s.visit = visit;
    return s;
}

// Puts this Mac both in localDevice and in the registry, as a presence needs the local device in
// its own list. The registry is sorted at the end, so its order follows activity and not the order
// of the arguments; tests should look devices up by id.
PetPresence cachedPresence(PetState state, std::vector<RegisteredDevice> others = {}) {
    PetPresence p;
    p.localDevice = device(kLocalId, PetDeviceKind::mac);
    p.state = std::move(state);
    p.registry.devices.push_back(p.localDevice);
    for (auto& other : others) p.registry.devices.push_back(std::move(other));
    p.registry.sortByActivity();
    return p;
}

// Adds ways to prepare and inspect the cache file. The coordinator reads that file while it is
// being constructed, so a test writes the cache first and calls make() afterwards. A second make()
// in the same test reads whatever the file holds by then.
class CoordinatorCoreTest : public CoordinatorFixture {
protected:
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper but not the
    // calling test, which then goes on without the file it wanted.
    void writeCache(const PetPresence& presence) {
        auto bytes = encodePresenceCache(presence);
        ASSERT_TRUE(bytes.has_value());
        writeFile(cacheFile(), *bytes);
    }
    void writeCacheJson(const json& value) { writeFile(cacheFile(), value.dump()); }
    // Gives the encoded presence as editable JSON, so that a test can add, remove or damage single
    // fields before writing it. EXPECT is used since a function with a return value cannot use
    // ASSERT; on failure the result is a null JSON value.
    json cacheJson(const PetPresence& presence) {
        auto encoded = encodePresenceValue(presence);
        EXPECT_TRUE(encoded.has_value());
        return encoded.value_or(json());
    }
    // Goes through the same reading and decoding functions as the product code. An empty result
    // means either that no bytes could be read or that they did not decode.
    std::optional<PetPresence> readCache() {
        auto bytes = readPresenceCacheBytes(cacheFile());
        if (!bytes) return std::nullopt;
        return decodePresenceCache(*bytes);
    }
};

// ---------------------------------------------------------------- construction

struct FlushDelayCase {
    // The delay handed to the constructor, in seconds, and below it the value the coordinator must
    // report back.
    double given;
    double stored;
};

// WithParamInterface is used instead of TestWithParam because the fixture already brings in
// ::testing::Test, which must not be inherited twice.
class FlushDelayTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<FlushDelayCase> {};

// NaN needs its own case: each ordered comparison with it is false, so a plain test for "less than
// zero" would let it through. The equality check also fails if NaN were stored, since NaN equals
// nothing, itself included.
TEST_P(FlushDelayTest, NegativeOrNaNFlushesAtOnce) {
    auto& c = make(CoordinatorOptions().flushDelay(GetParam().given));
    EXPECT_EQ(c.eventFlushDelaySeconds(), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Delays, FlushDelayTest,
                         ::testing::Values(FlushDelayCase{-1, 0}, FlushDelayCase{0.6, 0.6}, FlushDelayCase{0, 0},
                                           FlushDelayCase{std::numeric_limits<double>::quiet_NaN(), 0}));

// Nothing here calls persist(), so the file can come only from the constructor. Comparing the
// whole presence shows that the saved form loses nothing of a fresh one.
TEST_F(CoordinatorCoreTest, CacheFileCarriesTheDeviceIdAndIsWrittenAtConstruction) {
    auto& c = make();
    EXPECT_EQ(c.storageURL(), folder.path() / "pet-presence.mac-1a2b.v1.json");
    ASSERT_TRUE(std::filesystem::exists(c.storageURL()));
    auto cached = readCache();
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(*cached, c.presence().value());
}

TEST_F(CoordinatorCoreTest, CacheFileIsOwnerOnly) {
    auto& c = make();
    struct stat info {};
    ASSERT_EQ(::stat(c.storageURL().c_str(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits. 0600 is
    // read and write for the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Neither "a" nor "a/b" exists beforehand, so the constructor has to create the intermediate level
// as well. The object is built by hand because this test needs its own storage path.
TEST_F(CoordinatorCoreTest, MissingStorageFolderIsCreated) {
    const auto nested = folder.path() / "a" / "b";
    coordinator = std::make_unique<PetPresenceCoordinator>(
        PetPresenceCoordinator::Services{runLoop, notifications, webSockets, {}, Calendar::fixed("UTC")},
        device(kLocalId, PetDeviceKind::mac), nullptr, nested, userDefaults, widgetDefaults, nullptr, 0.6,
        nullptr, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(nested / "pet-presence.mac-1a2b.v1.json"));
}

TEST_F(CoordinatorCoreTest, UnwritableFolderStillConstructsAFreshPresence) {
    // Read and execute without write: the folder can still be listed and entered, but no file can
    // be created in it.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root ignores permission bits, so the write would succeed and the test would prove nothing.
    // access() asks for the actual right, and the test is skipped when writing is still possible.
    if (::access(folder.path().c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore modes";
    auto& c = make();
    // A failed save must not fail the construction: the presence lives in memory at version 0
    // while no file appears on disk.
    EXPECT_EQ(c.presence()->state.version, 0);
    EXPECT_FALSE(std::filesystem::exists(c.storageURL()));
}

// No interval, zero and a negative one must each leave the loop off. A loop with a period of zero
// would otherwise come due again without any time passing.
struct MaintenanceCase {
    std::optional<double> interval;
    bool runs;
};

class MaintenanceTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<MaintenanceCase> {};

TEST_P(MaintenanceTest, OnlyAPositiveIntervalStartsTheLoop) {
    auto& c = make(CoordinatorOptions().maintenance(GetParam().interval));
    EXPECT_EQ(c.hasMaintenanceTask(), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Intervals, MaintenanceTest,
                         ::testing::Values(MaintenanceCase{std::nullopt, false}, MaintenanceCase{0.0, false},
                                           MaintenanceCase{-5.0, false}, MaintenanceCase{5.0, true}));

TEST_F(CoordinatorCoreTest, MaintenanceStepsRepeatEveryPeriod) {
    auto& c = make(CoordinatorOptions().maintenance(5.0));
    // A fresh pet is neither travelling nor visiting, so no time-out is armed and the single
    // pending timer is the maintenance step.
    EXPECT_EQ(runLoop.pendingTimers(), 1u);
    runLoop.advance(5.0);
    // One period has passed and the step has run. The task must still exist, as it would be gone
    // if the step did not arm the next one; the second advance repeats the check.
    EXPECT_TRUE(c.hasMaintenanceTask());
    runLoop.advance(5.0);
    EXPECT_TRUE(c.hasMaintenanceTask());
}

// The first half shows that an existing id is returned untouched. The second half checks the shape
// of a new id and that it is stored, so that later calls, and with them the name of the cache
// file, stay the same.
TEST_F(CoordinatorCoreTest, MakeDeviceIdKeepsAStoredIdAndReplacesAnEmptyOne) {
    userDefaults.setString(PetPresenceCoordinator::kDeviceIdKey, "mac-kept");
    EXPECT_EQ(PetPresenceCoordinator::makeDeviceId(PetDeviceKind::mac, userDefaults), "mac-kept");

    userDefaults.setString(PetPresenceCoordinator::kDeviceIdKey, "");
    const std::string made = PetPresenceCoordinator::makeDeviceId(PetDeviceKind::mac, userDefaults);
    // 4 characters for the "mac-" prefix plus 36 generated ones.
    ASSERT_EQ(made.size(), 40u);
    EXPECT_EQ(made.substr(0, 4), "mac-");
    for (char ch : made) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << made;
    EXPECT_EQ(userDefaults.string(PetPresenceCoordinator::kDeviceIdKey), made);
    EXPECT_EQ(PetPresenceCoordinator::makeDeviceId(PetDeviceKind::mac, userDefaults), made);
}

// ---------------------------------------------------------------- relay failures

struct ErrorCodeCase {
    // Becomes the suffix of the test name through the lambda at the end of the instantiation.
    // GoogleTest accepts letters, digits and underscores there, and each name must be unique
    // within the suite. The other case tables with a name field work the same way.
    const char* name;
    ServerCallError error;
    std::optional<std::string> code;
};

// relayErrorCode() is static and needs no coordinator, so this suite does without the fixture and
// can use TestWithParam directly.
class RelayErrorCodeTest : public ::testing::TestWithParam<ErrorCodeCase> {};

// A returned code means the pairing is lost, an empty result that the failure is passing. Status
// and code count together: "device_removed" yields a code with 403 but not with 500, and a 401 for
// a clock that is off yields none. Transport errors and cancellations say nothing about the
// pairing.
TEST_P(RelayErrorCodeTest, OnlyRevocationsYieldACode) {
    EXPECT_EQ(PetPresenceCoordinator::relayErrorCode(GetParam().error), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RelayErrorCodeTest,
    ::testing::Values(
        ErrorCodeCase{"clockSkew", FriendsError::server(401, "clock_skew"), std::nullopt},
        ErrorCodeCase{"badSignature", FriendsError::server(401, "bad_signature"), "bad_signature"},
        ErrorCodeCase{"emptyCode", FriendsError::server(401, ""), "unauthorized"},
        // No relay envelope (a proxy's page): passing, the pairing stays.
        ErrorCodeCase{"noEnvelope", FriendsError::server(401, "unknown"), std::nullopt},
        ErrorCodeCase{"deviceRemoved", FriendsError::server(403, "device_removed"), "device_removed"},
        ErrorCodeCase{"otherForbidden", FriendsError::server(403, "forbidden"), std::nullopt},
        ErrorCodeCase{"serverError", FriendsError::server(500, "device_removed"), std::nullopt},
        ErrorCodeCase{"transport", FriendsError::transport(), std::nullopt},
        ErrorCodeCase{"cancelled", CancelledError{}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- travel time-out

struct TimeoutCase {
    // Test name suffix, followed by the cached state and the delay in seconds expected at kT0; an
    // empty delay means that no task may be pending.
    const char* name;
    PetState state;
    std::optional<double> delay;
};

class TravelTimeoutTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<TimeoutCase> {};

// The state takes the way through the cache file, so the test also shows that loading leaves an
// overdue travel as it is. Settling it is the work of the timed task, not of the constructor.
TEST_P(TravelTimeoutTest, DelayFollowsTheDueTimeWithinItsBounds) {
    writeCache(cachedPresence(GetParam().state));
    auto& c = make();
    ASSERT_EQ(c.presence()->state.location, GetParam().state.location);
    // Construction has already scheduled once. Scheduling again with an explicit time gives the
    // delay a known starting point, so the expected numbers hold exactly.
    c.scheduleTravelTimeout(at(kT0));
    ASSERT_EQ(c.travelTimeoutDelaySeconds().has_value(), GetParam().delay.has_value());
    if (GetParam().delay) {
        // The delay comes from floating-point arithmetic on dates, hence a tolerance of a
        // microsecond in place of equality.
        EXPECT_NEAR(*c.travelTimeoutDelaySeconds(), *GetParam().delay, 1e-6);
    }
    EXPECT_EQ(c.hasTravelTimeoutTask(), GetParam().delay.has_value());
}

// A travel is due 10 s after departBy, or after startedAt when there is none, and 0.05 s is added:
// departBy 4 s ahead gives 4 + 10 + 0.05 = 14.05. One due 20 s ago is held at zero and gives 0.05.
// A visit is due at its end, so an hour gives 3600.05, while two days are cut to the upper bound
// of 86,400 s.
INSTANTIATE_TEST_SUITE_P(
    Due, TravelTimeoutTest,
    ::testing::Values(TimeoutCase{"departByLongPast", travellingHere(kT0 - 60'000, kT0 - 30'000), 0.05},
                      TimeoutCase{"noDepartByStartedNow", travellingHere(kT0, std::nullopt), 10.05},
                      TimeoutCase{"departByAhead", travellingHere(kT0, kT0 + 4'000), 14.05},
                      TimeoutCase{"visitTwoDaysAhead", visiting(kT0 + 2 * kDay), 86'400},
                      TimeoutCase{"visitInAnHour", visiting(kT0 + 3'600'000), 3'600.05},
                      TimeoutCase{"visitWithoutEnd", visiting(std::nullopt), std::nullopt},
                      TimeoutCase{"settled", heldBy("iphone-1", PetLocation::iphone, 2), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorCoreTest, DueTimeoutsRunTheirChecks) {
    // An overdue travel here is settled 0.05 s after the start; so is an ended visit.
    writeCache(cachedPresence(travellingHere(kT0 - 60'000, kT0 - 30'000)));
    auto& c = make();
    // Still travelling right after construction, although departBy passed 30 s ago: the change has
    // to come from the timer.
    EXPECT_EQ(c.presence()->state.location, PetLocation::traveling);
    runLoop.advance(0.05);
    EXPECT_NE(c.presence()->state.location, PetLocation::traveling);

    // The file is replaced before the next make(), which reads it. That call also puts a new
    // object into the fixture's coordinator, so c must not be used from here on.
    writeCache(cachedPresence(visiting(kT0 + 1'000)));
    auto& v = make();
    runLoop.advance(1.0);
    // The visit ends at kT0 + 1000 ms. After 1.0 s the pet is still visiting, as the check runs
    // 0.05 s behind the end; the next advance covers just that margin.
    EXPECT_EQ(v.presence()->state.location, PetLocation::visiting);
    runLoop.advance(0.05);
    EXPECT_NE(v.presence()->state.location, PetLocation::visiting);
}

// Scheduling must also be able to cancel. If the old task stayed armed after the arrival, its
// check would later run against a state it was not meant for.
TEST_F(CoordinatorCoreTest, ASettledStateDropsThePendingTimeout) {
    writeCache(cachedPresence(travellingHere(kT0, std::nullopt)));
    auto& c = make();
    EXPECT_TRUE(c.hasTravelTimeoutTask());  // armed by the construction
    // The pet arrives on the phone: the next scheduling leaves nothing pending.
    PetState arrived = heldBy("iphone-1", PetLocation::iphone, 9);
    // Version 9 beats the cached 3, and the date is moved past the start of the travel, so the
    // arrival is newer in both respects.
    arrived.updatedAt = at(kT0 + 1000);
    c.mergeReceivedState(arrived, at(kT0 + 1000));
    c.scheduleTravelTimeout(at(kT0 + 1000));
    EXPECT_FALSE(c.hasTravelTimeoutTask());
}

// ---------------------------------------------------------------- live restart

TEST_F(CoordinatorCoreTest, RestartLiveWithoutRelayStopsAndStaysClosed) {
    // restartLive() creates the connection object at once, but the socket is opened from the run
    // loop. That is why live() is checked before runPending() and the task count after it.
    auto& c = make(CoordinatorOptions().relayed());
    c.restartLive();
    // Kept so that the phase of the old connection can still be read once the coordinator has let
    // go of it.
    auto first = c.live();
    ASSERT_NE(first, nullptr);
    runLoop.runPending();
    EXPECT_EQ(webSockets.taskCount(), 1u);

    // Without a relay the restart still has to stop the running connection, and it must not put a
    // new one in its place.
    c.relay = nullptr;
    c.restartLive();
    runLoop.runPending();
    EXPECT_EQ(c.live(), nullptr);
    EXPECT_EQ(first->phase(), PresenceLiveConnection::Phase::stopped);
}

// The second restart comes before the run loop had a turn, so the first connection is replaced
// while its start may still be queued. It has to end up stopped; otherwise two connections would
// deliver the same pushes.
TEST_F(CoordinatorCoreTest, TwoRestartsLeaveExactlyOneConnection) {
    auto& c = make(CoordinatorOptions().relayed());
    c.restartLive();
    auto first = c.live();
    c.restartLive();
    auto second = c.live();
    runLoop.runPending();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->phase(), PresenceLiveConnection::Phase::stopped);
    EXPECT_NE(second->phase(), PresenceLiveConnection::Phase::stopped);
    // The live request is signed for this device.
    ASSERT_GE(webSockets.taskCount(), 1u);
    EXPECT_NE(webSockets.lastTask().request().url.find("device=mac-1a2b"), std::string::npos);
}

// ---------------------------------------------------------------- live handlers

TEST_F(CoordinatorCoreTest, LivePushesReachThePresenceAndTheOwner) {
    // Sends three pushes through one socket and follows each to its end: the state to the
    // presence, the cache file and the watch, the reminders to the owner's callback, and the
    // removal of another device to nowhere.
    auto& c = make(CoordinatorOptions().relayed().watched());
    std::vector<std::optional<std::int64_t>> reminders;
    c.onRemoteRemindersSynced = [&](std::optional<std::int64_t> quietUntil, std::optional<SyncedReminderPreferences>) {
        reminders.push_back(quietUntil);
    };
    c.restartLive();
    runLoop.runPending();
    ASSERT_EQ(webSockets.taskCount(), 1u);
    auto& socket = webSockets.lastTask();
    // Drops what start-up has sent, so that the count below covers the pushes alone.
    watchSends.clear();

    // Version 12 is well above the 0 of a fresh presence, so the pushed state wins the merge.
    auto state = encodePresenceValue(heldBy("iphone-1", PetLocation::iphone, 12));
    ASSERT_TRUE(state.has_value());
    socket.pushText(json{{"type", "state"}, {"state", *state}}.dump());
    socket.pushText(R"({"type":"reminders","quietUntil":1765000009000})");
    socket.pushText(R"({"type":"deviceRemoved","deviceId":"iphone-9"})");  // another device: ignored
    // The pushes are only queued until now; the handlers run here.
    runLoop.runPending();

    EXPECT_EQ(c.presence()->state.version, 12);
    EXPECT_EQ(readCache()->state.version, 12);   // applied and saved
    EXPECT_EQ(watchSends.size(), 1u);            // offered to the watch, without guarantee
    EXPECT_FALSE(watchSends.at(0).guaranteed);
    // Exactly one call with the time from the push. The vector holds optionals because quietUntil
    // may be missing.
    EXPECT_EQ(reminders, (std::vector<std::optional<std::int64_t>>{1765000009000}));
    // Had the removal of iphone-9 been taken for this device, the live connection would be gone.
    EXPECT_NE(c.live(), nullptr);
}

// The order is the point of this test: the push is queued, the coordinator is destroyed, and only
// then does the run loop turn. A handler that reached for the destroyed object would use freed
// memory, and one that still saved would change the file to version 12.
TEST_F(CoordinatorCoreTest, QueuedLivePushAfterReleaseTouchesNothing) {
    make(CoordinatorOptions().relayed());
    coordinator->restartLive();
    runLoop.runPending();
    auto& socket = webSockets.lastTask();
    const std::string before = readFile(cacheFile());
    auto state = encodePresenceValue(heldBy("iphone-1", PetLocation::iphone, 12));
    socket.pushText(json{{"type", "state"}, {"state", *state}}.dump());
    coordinator.reset();
    // A full minute also gives later timers, and not just the queued push, the chance to run.
    runLoop.advance(60.0);
    EXPECT_EQ(readFile(cacheFile()), before);
}

TEST_F(CoordinatorCoreTest, ForegroundNotificationStartsTheRefresh) {
    make(CoordinatorOptions().relayed());
    // Lets the requests of the start-up go out first, so that the count taken next is a baseline
    // and a later rise belongs to the notification.
    runLoop.runPending();
    const auto before = transport.requestCount();
    notifications.post(std::string(kApplicationDidBecomeActiveNotification));
    runLoop.runPending();
    EXPECT_GT(transport.requestCount(), before);
}

// The pet was called to this Mac, but another computer's move arrives with a higher version.
// Within the fresh-call window the coordinator must not simply accept the loss: it issues the call
// again, saves it, arms the time-out and sends it to the relay, all started by the one
// mergeReceivedState().
TEST_F(CoordinatorCoreTest, LostCallRaceCallsAgain) {
    // A call from here is under way, inside its fresh-call window...
    PetState calling = heldBy("iphone-1", PetLocation::traveling, 5);
    calling.holderDeviceId.reset();
    calling.updatedBy = kLocalId;
    PetTravel travel;
    travel.from = PetDeviceKind::iphone;
    travel.fromDeviceId = "iphone-1";
    travel.to = PetDeviceKind::mac;
    travel.toDeviceId = kLocalId;
    travel.startedAt = at(kT0 - 500);
    travel.reason = PetTravelReason::call;
    calling.travel = travel;
    PetPresence p = cachedPresence(calling, {device("iphone-1", PetDeviceKind::iphone),
                                             device("windows-1", PetDeviceKind::windows)});
    // The window is still open for 1.9 s when the competing move arrives at kT0.
    p.freshCallUntil = at(kT0 + 1900);
    writeCache(p);
    auto& c = make(CoordinatorOptions().relayed());
    runLoop.runPending();
    const auto before = transport.requestCount();

    // ...when a follow move to the other computer wins.
    PetState lost = calling;
    lost.version = 6;
    lost.updatedBy = "windows-1";
    lost.updatedAt = at(kT0);
    lost.travel->to = PetDeviceKind::windows;
    lost.travel->toDeviceId = "windows-1";
    lost.travel->reason = PetTravelReason::follow;
    c.mergeReceivedState(lost, at(kT0));
    const auto& notices = c.notices().value();
    ASSERT_TRUE(std::any_of(notices.begin(), notices.end(),
                            [](const PresenceNotice& n) { return n.is<PresenceNotice::RecalledAfterRace>(); }));
    // The competing state is travelling too, so this line alone would not tell the two outcomes
    // apart; the RecalledAfterRace notice above does.
    EXPECT_EQ(c.presence()->state.location, PetLocation::traveling);
    EXPECT_TRUE(c.hasTravelTimeoutTask());
    // No persist() or applyPresence() is called here, so the merge itself has to save the repeated
    // call.
    EXPECT_EQ(readCache()->state, c.presence()->state);
    runLoop.runPending();
    EXPECT_GT(transport.requestCount(), before);  // the call goes to the relay again
}

// ---------------------------------------------------------------- teardown

TEST_F(CoordinatorCoreTest, PendingWorkEndsWithoutEffectAfterRelease) {
    // Sets up several sources of later work before the release: a travel time-out due after 10.05
    // s, a maintenance step every 5 s, a live connection and a router handler.
    writeCache(cachedPresence(travellingHere(kT0, std::nullopt)));
    make(CoordinatorOptions().relayed().maintenance(5.0));
    coordinator->restartLive();
    // The handler is fetched while the coordinator lives and called after it is gone, as a router
    // might do with a message already on its way. It must notice that its owner no longer exists.
    auto handler = router.dictHandler(std::string(PetPresenceCoordinator::kRouterChannel));
    ASSERT_TRUE(handler);
    // File and request count are taken before the release, because anything that happens after it
    // counts as an effect.
    const std::string before = readFile(cacheFile());
    const auto requestsBefore = transport.requestCount();

    coordinator.reset();
    // A travel time-out and a maintenance step would be due, a watch message and a
    // foreground notification arrive: nothing runs, nothing is written or sent.
    handler(PetPresenceCoordinator::makeWatchMessage("iphone-1", heldBy("iphone-1", PetLocation::iphone, 9),
                                                     std::nullopt, {}));
    notifications.post(std::string(kApplicationDidBecomeActiveNotification));
    // 30 s are enough for the time-out and for several maintenance periods.
    runLoop.advance(30.0);
    EXPECT_EQ(readFile(cacheFile()), before);
    EXPECT_EQ(transport.requestCount(), requestsBefore);
}

// ---------------------------------------------------------------- cache loading

TEST_F(CoordinatorCoreTest, NoFileNoDefaultsGivesTheUnclaimedPet) {
    // With neither file nor defaults the presence consists of the initial state and this device.
    // The skin is mirrored to the defaults at once, but the follow flag is not: nobody has chosen
    // it, and a written value would look like a choice at the next start.
    auto& c = make();
    const PetState& s = c.presence()->state;
    EXPECT_EQ(s, PetPresenceCoordinator::initialState());
    ASSERT_EQ(c.presence()->registry.devices.size(), 1u);
    EXPECT_EQ(c.presence()->registry.devices[0].deviceId, kLocalId);
    EXPECT_TRUE(c.presence()->eventLog.events.empty());
    EXPECT_EQ(userDefaults.string(PetPresenceCoordinator::kCurrentSkinKey), "builtin.77art");
    EXPECT_FALSE(userDefaults.contains(PetPresenceCoordinator::kFollowYouKey));
}

// The first two values after the name are what the defaults hold, the rest is what the fresh state
// must show. A stamp of 0 marks a choice never made. A stamp of 1 ms marks one taken over from the
// defaults: it is set, yet older than any real date.
struct FreshCase {
    const char* name;
    std::optional<std::string> storedSkin;
    std::optional<json> storedFollow;
    std::string skin;
    std::int64_t skinStampMillis;
    bool skinByUs;
    bool follow;
    std::int64_t followStampMillis;
    bool followByUs;
};

class FreshPresenceTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<FreshCase> {};

// Only a value that differs from the built-in one counts as a choice. "builtin.zodu" gets stamp 1
// and this device as its author, while a stored "builtin.77art" keeps stamp 0. In the same way a
// stored false is stamped and a stored true is not. A follow value that is no boolean is treated
// as absent.
TEST_P(FreshPresenceTest, TakesSkinAndFollowFromTheDefaults) {
    const auto& param = GetParam();
    if (param.storedSkin) userDefaults.setString(PetPresenceCoordinator::kCurrentSkinKey, *param.storedSkin);
    if (param.storedFollow) userDefaults.set(PetPresenceCoordinator::kFollowYouKey, *param.storedFollow);
    auto& c = make();
    const PetState& s = c.presence()->state;
    EXPECT_EQ(s.activeSkinId, param.skin);
    EXPECT_EQ(epochMilliseconds(s.skinUpdatedAt), param.skinStampMillis);
    EXPECT_EQ(s.skinUpdatedBy, param.skinByUs ? kLocalId : "");
    EXPECT_EQ(s.followYouEnabled, param.follow);
    EXPECT_EQ(epochMilliseconds(s.followUpdatedAt), param.followStampMillis);
    EXPECT_EQ(s.followUpdatedBy, param.followByUs ? kLocalId : "");
}

INSTANTIATE_TEST_SUITE_P(
    Defaults, FreshPresenceTest,
    ::testing::Values(FreshCase{"otherSkin", "builtin.zodu", std::nullopt, "builtin.zodu", 1, true, true, 0, false},
                      FreshCase{"defaultSkin", "builtin.77art", std::nullopt, "builtin.77art", 0, false, true, 0,
                                false},
                      FreshCase{"followOff", std::nullopt, json(false), "builtin.77art", 0, false, false, 1, true},
                      FreshCase{"followOn", std::nullopt, json(true), "builtin.77art", 0, false, true, 0, false},
                      FreshCase{"followNotABool", std::nullopt, json("no"), "builtin.77art", 0, false, true, 0,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorCoreTest, FollowFlagBesideTheStateMigratesBeforeTheDefaults) {
    json file = cacheJson(cachedPresence(heldBy("iphone-1", PetLocation::iphone, 2)));
    // Placed at the top level of the file, beside "state" and not inside it. The state itself
    // carries no follow stamp, so this flag may fill it.
    file["followYouEnabled"] = false;
    writeCacheJson(file);
    // The defaults say the opposite of the file, so the result shows which source was used.
    userDefaults.setBool(PetPresenceCoordinator::kFollowYouKey, true);  // found the setting set already
    auto& c = make();
    EXPECT_FALSE(c.presence()->state.followYouEnabled);
    // The same 1 ms stamp as for a value taken from the defaults: it counts as set but stays older
    // than any dated choice.
    EXPECT_EQ(epochMilliseconds(c.presence()->state.followUpdatedAt), 1);
    EXPECT_EQ(c.presence()->state.followUpdatedBy, kLocalId);
}

// Two loads with the same stored false. The cached state without a follow stamp takes it over; the
// one stamped by iphone-1 keeps its own true, since a dated choice outranks the local setting.
TEST_F(CoordinatorCoreTest, StoredFollowFillsOnlyAnUnsetCachedChoice) {
    PetState stamped = heldBy("iphone-1", PetLocation::iphone, 2);
    stamped.followUpdatedAt = at(kT0 - 5000);
    stamped.followUpdatedBy = "iphone-1";
    userDefaults.setBool(PetPresenceCoordinator::kFollowYouKey, false);

    writeCache(cachedPresence(heldBy("iphone-1", PetLocation::iphone, 2)));
    EXPECT_FALSE(make().presence()->state.followYouEnabled);

    // The first coordinator may have saved its own presence, so the file is written anew before
    // the second load.
    writeCache(cachedPresence(stamped));
    EXPECT_TRUE(make().presence()->state.followYouEnabled);
}

struct BrokenCacheCase {
    const char* name;
    // Changes a valid cache document in place. Starting from a valid one makes sure that the
    // single damage is the reason for the rejection.
    std::function<void(json&)> damage;
};

class BrokenCacheTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<BrokenCacheCase> {};

// The cached state has version 7, so version 0 proves that nothing of the damaged file was used,
// not even the parts that were intact.
TEST_P(BrokenCacheTest, GivesAFreshPresenceAndKeepsTheBadFileAside) {
    json file = cacheJson(cachedPresence(heldBy("iphone-1", PetLocation::iphone, 7)));
    GetParam().damage(file);
    const std::string bad = file.dump();
    writeFile(cacheFile(), bad);

    auto& c = make();
    EXPECT_EQ(c.presence()->state.version, 0);
    // The bad bytes are moved aside, not overwritten, and a valid cache replaces them.
    const auto aside = cacheFile().string() + ".corrupt-" + std::to_string(kT0);
    ASSERT_TRUE(std::filesystem::exists(aside));
    // Compared byte by byte: the file must be kept exactly as it was found.
    EXPECT_EQ(readFile(aside), bad);
    EXPECT_TRUE(readCache().has_value());
}

// One case each for a missing section, a missing nested field, a wrong type and an unknown enum
// value. The last one turns the whole document into a JSON string, so dump() still writes valid
// JSON whose root is not an object; text that does not parse is tested separately below.
INSTANTIATE_TEST_SUITE_P(
    Damage, BrokenCacheTest,
    ::testing::Values(BrokenCacheCase{"noRegistry", [](json& j) { j.erase("registry"); }},
                      BrokenCacheCase{"noLastSyncedSeq", [](json& j) { j["eventLog"].erase("lastSyncedSeq"); }},
                      BrokenCacheCase{"stateNotAnObject", [](json& j) { j["state"] = 5; }},
                      BrokenCacheCase{"unknownLocation", [](json& j) { j["state"]["location"] = "moon"; }},
                      BrokenCacheCase{"notJson", [](json& j) { j = "{\"localDevice\":"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinatorCoreTest, TextThatIsNotJsonIsMovedAsideToo) {
    // An array that is never closed, so the parser fails before any field is looked at.
    writeFile(cacheFile(), "{\"localDevice\": [");
    make();
    EXPECT_EQ(readFile(cacheFile().string() + ".corrupt-" + std::to_string(kT0)), "{\"localDevice\": [");
}

TEST_F(CoordinatorCoreTest, OversizedCacheIsNotReadButKept) {
    // One byte above the limit, the smallest size that has to be refused.
    writeFile(cacheFile(), std::string(kMaxPresenceCacheBytes + 1, ' '));
    auto& c = make();
    EXPECT_EQ(c.presence()->state.version, 0);
    const auto aside = cacheFile().string() + ".corrupt-" + std::to_string(kT0);
    // The size of the file set aside shows that it was moved whole and not cut at the limit.
    EXPECT_EQ(std::filesystem::file_size(aside), kMaxPresenceCacheBytes + 1);
}

TEST_F(CoordinatorCoreTest, FractionalMillisecondsReadAsTheSameInstant) {
    PetPresence p = cachedPresence(heldBy("iphone-1", PetLocation::iphone, 2));
    json file = cacheJson(p);
    // As a double the value is dumped with a decimal point, so the reader must accept a
    // floating-point number where it would normally meet an integer. A double holds integers of
    // this size exactly, so the instant can be compared without tolerance.
    file["freshCallUntil"] = static_cast<double>(kT0 + 500);
    file["retriedFreshCall"] = true;
    writeCacheJson(file);
    auto& c = make();
    ASSERT_TRUE(c.presence()->freshCallUntil.has_value());
    EXPECT_EQ(epochMilliseconds(*c.presence()->freshCallUntil), kT0 + 500);
    EXPECT_EQ(c.presence()->retriedFreshCall, true);
}

// A local device that comes without a token must not wipe the cached one, or pushes would stop
// after a restart. A token handed in at construction does replace the cached one.
TEST_F(CoordinatorCoreTest, PushTokenSurvivesALoadWithoutOne) {
    PetPresence p = cachedPresence(heldBy("iphone-1", PetLocation::iphone, 2));
    p.localDevice.pushToken = "tok-old";
    p.localDevice.hasPushToken = true;
    writeCache(p);
    EXPECT_EQ(make().presence()->localDevice.pushToken, "tok-old");

    RegisteredDevice withToken = device(kLocalId, PetDeviceKind::mac);
    withToken.pushToken = "tok-new";
    withToken.hasPushToken = true;
    // Puts "tok-old" back into the file, so the second load has to choose between two different
    // tokens.
    writeCache(p);
    EXPECT_EQ(make(CoordinatorOptions().local(withToken)).presence()->localDevice.pushToken, "tok-new");
}

TEST_F(CoordinatorCoreTest, StaleDeviceIsDroppedAndThePetMovedOffIt) {
    // 31 * 86,400,000 = 2,678,400,000 ms before kT0, old enough to be dropped from the registry on
    // loading.
    const std::int64_t monthAgo = kT0 - 31 * kDay;
    writeCache(cachedPresence(heldBy("iphone-old", PetLocation::iphone, 4),
                              {device("iphone-old", PetDeviceKind::iphone, monthAgo, "Phone")}));
    auto& c = make();
    for (const auto& d : c.presence()->registry.devices) EXPECT_NE(d.deviceId, "iphone-old");
    // Compared as optionals, because the pet may afterwards have another holder or none; it just
    // must not stay with the device that was removed.
    EXPECT_NE(c.presence()->state.holderDeviceId, std::optional<std::string>("iphone-old"));
    // Moving the pet is a real change of state and needs a version above the cached 4, so that it
    // can win over the old state elsewhere.
    EXPECT_GT(c.presence()->state.version, 4);
}

// The device id is part of the file name, so both coordinators can use one folder without reading
// each other's state: one finds version 6, the other starts at 0 and writes its own file.
TEST_F(CoordinatorCoreTest, AnotherDeviceIdReadsAnotherFile) {
    writeCache(cachedPresence(heldBy("iphone-1", PetLocation::iphone, 6)));
    EXPECT_EQ(make().presence()->state.version, 6);
    auto& other = make(CoordinatorOptions().local(device("mac-ffff", PetDeviceKind::mac)));
    EXPECT_EQ(other.presence()->state.version, 0);
    EXPECT_TRUE(std::filesystem::exists(cacheFile("mac-ffff")));
}

// ---------------------------------------------------------------- persist

TEST_F(CoordinatorCoreTest, MirrorsWriteOnlyWhatDiffers) {
    // Construction has already mirrored the skin, so the first persist() finds nothing to write
    // and the observer stays silent. The follow key stays absent as long as the choice has no
    // stamp.
    auto& c = make();
    int writes = 0;
    auto observer = userDefaults.observeChanges([&](std::string_view key) {
        if (key == PetPresenceCoordinator::kCurrentSkinKey) ++writes;
    });
    c.persist(at(kT0));
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(userDefaults.contains(PetPresenceCoordinator::kFollowYouKey));

    userDefaults.setString(PetPresenceCoordinator::kCurrentSkinKey, "builtin.other");
    // The setString() above has itself triggered the observer, so the counter starts again from
    // zero here.
    writes = 0;
    c.persist(at(kT0));
    EXPECT_EQ(writes, 1);
    // On a difference the state wins over the defaults: the foreign value is replaced and not
    // taken over.
    EXPECT_EQ(userDefaults.string(PetPresenceCoordinator::kCurrentSkinKey), "builtin.77art");

    // Once the state carries a real follow stamp, the flag is mirrored.
    PetState stamped = c.presence()->state;
    stamped.followYouEnabled = false;
    stamped.followUpdatedAt = at(kT0);
    stamped.followUpdatedBy = "iphone-1";
    c.mergeReceivedState(stamped, at(kT0));
    c.persist(at(kT0));
    EXPECT_EQ(userDefaults.boolValue(PetPresenceCoordinator::kFollowYouKey), false);
}

// ---------------------------------------------------------------- widget snapshot

TEST_F(CoordinatorCoreTest, WidgetCallbackOnlyWhenThePlaceChanges) {
    // Construction has stored a first snapshot, and the callback is attached after that, so the
    // counter sees just what follows.
    auto& c = make();
    ASSERT_TRUE(PresenceWidgetSnapshot::load(widgetDefaults).has_value());
    int calls = 0;
    c.onWidgetPresenceChanged = [&] { ++calls; };

    c.persist(at(kT0 + 1000));  // same place, later time
    EXPECT_EQ(calls, 0);

    // The merge brings the pet to another device; applyPresence() then publishes it. With its
    // options off the widget is still updated, as the options concern the watch and the LAN.
    c.mergeReceivedState(heldBy("windows-1", PetLocation::windows, 5), at(kT0));
    c.applyPresence(at(kT0), false, false, false, {});
    EXPECT_EQ(calls, 1);
}

TEST_F(CoordinatorCoreTest, UndecodableStoredSnapshotIsOverwrittenWithoutCallback) {
    // Written before make(), so the constructor meets a stored value it cannot decode when it
    // looks for the previous snapshot.
    widgetDefaults.setString(PresenceWidgetSnapshot::kDefaultsKey, "not a snapshot");
    int calls = 0;
    auto& c = make();
    c.onWidgetPresenceChanged = [&] { ++calls; };
    EXPECT_TRUE(PresenceWidgetSnapshot::load(widgetDefaults).has_value());
    EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------- watch message

TEST_F(CoordinatorCoreTest, WatchMessageKeysFollowWhatIsGiven) {
    // Each part of a watch message is optional, and its key may appear only when the part is
    // given. The receiver can then tell "not sent" from "sent but empty".
    const PetState state = heldBy("iphone-1", PetLocation::iphone, 2);
    PetEvent event;
    event.id = "e-1";
    event.type = PetEventType::called;
    event.deviceId = kLocalId;
    event.at = at(kT0);

    // Collects the keys in the order the message yields them; the expected lists below are
    // therefore in alphabetical order, not in the order of the arguments.
    auto keys = [](const WatchMessage& m) {
        std::vector<std::string> out;
        for (const auto& [key, value] : m) out.push_back(key);
        return out;
    };
    EXPECT_TRUE(PetPresenceCoordinator::makeWatchMessage("", std::nullopt, std::nullopt, {}).empty());

    // An empty device list differs from std::nullopt: it is sent as "[]", while the nullopt in the
    // next message leaves the key out.
    const auto stateAndEmptyList =
        PetPresenceCoordinator::makeWatchMessage("", state, std::vector<RegisteredDevice>{}, {});
    EXPECT_EQ(keys(stateAndEmptyList), (std::vector<std::string>{"presence.devices.v1", "presence.state.v1"}));
    EXPECT_EQ(std::get<WatchBytes>(stateAndEmptyList.at("presence.devices.v1")).bytes, "[]");

    const auto eventsOnly = PetPresenceCoordinator::makeWatchMessage(kLocalId, std::nullopt, std::nullopt, {event});
    EXPECT_EQ(keys(eventsOnly), (std::vector<std::string>{"presence.events.v1", "presence.sender.v1"}));
    EXPECT_EQ(std::get<std::string>(eventsOnly.at("presence.sender.v1")), kLocalId);

    // Round trip.
    const auto full = PetPresenceCoordinator::makeWatchMessage(kLocalId, state,
                                                               std::vector<RegisteredDevice>{device("w-1", PetDeviceKind::watch)},
                                                               {event});
    const auto decoded = PetPresenceCoordinator::decodeWatchMessage(full);
    EXPECT_EQ(decoded.sender, kLocalId);
    EXPECT_EQ(decoded.state, state);
    ASSERT_TRUE(decoded.devices.has_value());
    EXPECT_EQ(decoded.devices->at(0).deviceId, "w-1");
    ASSERT_EQ(decoded.events.size(), 1u);
    EXPECT_EQ(decoded.events[0].id, "e-1");
}

// A value of the wrong type or with broken content costs just that value. The same message loses
// its sender, devices and events and still delivers its state.
TEST_F(CoordinatorCoreTest, WatchMessageValuesDecodeEachOnItsOwn) {
    const auto empty = PetPresenceCoordinator::decodeWatchMessage({});
    EXPECT_FALSE(empty.sender || empty.state || empty.devices);
    EXPECT_TRUE(empty.events.empty());

    WatchMessage m = PetPresenceCoordinator::makeWatchMessage(
        "iphone-1", heldBy("iphone-1", PetLocation::iphone, 2), std::vector<RegisteredDevice>{}, {});
    m["presence.events.v1"] = std::string("[]");         // text where bytes belong
    m["presence.sender.v1"] = WatchBytes{"iphone-1"};    // bytes where text belongs
    // The list is bytes and valid JSON, but the id is a number where text is needed, so the device
    // list as a whole is dropped.
    m["presence.devices.v1"] = WatchBytes{"[{\"deviceId\":1}]"};
    const auto decoded = PetPresenceCoordinator::decodeWatchMessage(m);
    EXPECT_FALSE(decoded.sender.has_value());
    EXPECT_FALSE(decoded.devices.has_value());
    EXPECT_TRUE(decoded.events.empty());
    EXPECT_TRUE(decoded.state.has_value());

    // 200 arrays opened inside each other and never closed. The decoder must answer deep,
    // incomplete input with an empty result and not with a crash.
    m["presence.state.v1"] = WatchBytes{std::string(200, '[')};
    EXPECT_FALSE(PetPresenceCoordinator::decodeWatchMessage(m).state.has_value());
}

// The digest decides whether two device entries count as equal. A new push token or a later seenAt
// leaves it unchanged, while a different activeScore does change it.
TEST_F(CoordinatorCoreTest, DigestsIgnorePushTokenAndSeenAt) {
    RegisteredDevice a = device("iphone-1", PetDeviceKind::iphone);
    RegisteredDevice b = a;
    b.pushToken = "tok";
    b.hasPushToken = true;
    b.seenAt = at(kT0 + 5);
    EXPECT_EQ(WatchDeviceDigest::of(a), WatchDeviceDigest::of(b));
    b.activeScore = 9;
    EXPECT_NE(WatchDeviceDigest::of(a), WatchDeviceDigest::of(b));
}

// After the time, applyPresence() takes the flags for the watch step, the guarantee and the LAN,
// then the new events. The calls below build on each other through lastWatchSent(), so their order
// matters.
TEST_F(CoordinatorCoreTest, WatchStepSendsOnlyWhatTheWatchLacks) {
    auto& c = make(CoordinatorOptions().watched());
    watchSends.clear();
    c.applyPresence(at(kT0), true, false, false, {});
    c.applyPresence(at(kT0), true, false, false, {});
    // Two identical calls, one message: the second finds that the watch already has this state and
    // these devices.
    ASSERT_EQ(watchSends.size(), 1u);
    EXPECT_FALSE(watchSends[0].guaranteed);

    c.applyPresence(at(kT0), true, true, false, {});  // guarantee asked: sent again
    ASSERT_EQ(watchSends.size(), 2u);
    EXPECT_TRUE(watchSends[1].guaranteed);
    EXPECT_TRUE(c.lastWatchSent()->guaranteed);
    c.applyPresence(at(kT0), true, true, false, {});  // already guaranteed
    EXPECT_EQ(watchSends.size(), 2u);

    PetEvent event;
    event.id = "e-9";
    event.type = PetEventType::called;
    event.deviceId = kLocalId;
    event.at = at(kT0);
    c.applyPresence(at(kT0), true, false, false, {event});  // new events always go
    ASSERT_EQ(watchSends.size(), 3u);
    EXPECT_TRUE(watchSends[2].message.contains("presence.events.v1"));
    EXPECT_TRUE(c.lastWatchSent()->guaranteed);  // a plain send never lowers it

    c.mergeReceivedState(heldBy("iphone-1", PetLocation::iphone, 8), at(kT0));
    c.applyPresence(at(kT0), true, false, false, {});  // a new state
    ASSERT_EQ(watchSends.size(), 4u);
    // The remembered guarantee belongs to the content it was given for. A new state sent plainly
    // starts again without one.
    EXPECT_FALSE(c.lastWatchSent()->guaranteed);

    // The guarantee only qualifies a send and does not cause one, so without the watch flag
    // nothing happens.
    c.applyPresence(at(kT0), false, true, false, {});  // guarantee without the watch step
    EXPECT_EQ(watchSends.size(), 4u);
}

// Without a sender nothing reaches the watch, so lastWatchSent() must stay empty. If it recorded
// this state, the watch would be taken to have something it never received.
TEST_F(CoordinatorCoreTest, WithoutWatchSenderNothingIsRemembered) {
    auto& c = make();
    c.applyPresence(at(kT0), true, true, true, {});
    EXPECT_FALSE(c.lastWatchSent().has_value());
}

// ---------------------------------------------------------------- applying a change

TEST_F(CoordinatorCoreTest, ApplyWithAllOptionsOffStillPublishesAndSaves) {
    auto& c = make();
    c.mergeReceivedState(heldBy(kLocalId, PetLocation::mac, 4), at(kT0));
    // Removes the file written so far, so that a file found afterwards must come from
    // applyPresence().
    std::filesystem::remove(cacheFile());
    int views = 0;
    auto sub = c.localView().subscribe([&](const LocalPetView&) { ++views; });
    c.applyPresence(at(kT0), false, false, false, {});
    EXPECT_TRUE(c.localView()->is<LocalPetView::Here>());
    EXPECT_EQ(views, 1);
    auto cached = readCache();
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->state.version, 4);
}

// The four flags are the input and the two counts the messages expected from one applyPresence()
// call. The first three flags follow the order of its parameters.
struct ApplyCase {
    const char* name;
    bool sendToWatch;
    bool guaranteed;
    bool broadcastToLAN;
    bool withEvent;
    std::size_t watchSendsExpected;
    std::size_t lanSendsExpected;
};

class ApplyOptionsTest : public CoordinatorCoreTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyOptionsTest, OptionsChooseTheWatchAndTheLAN) {
    const auto& param = GetParam();
    make(CoordinatorOptions().watched());
    wireLAN();
    // Gives every case the same start: the watch already has this state, sent without a guarantee.
    // Any message counted later is then caused by the options of the case.
    coordinator->applyPresence(at(kT0), true, false, false, {});  // the watch has seen this state
    watchSends.clear();

    PetEvent event;
    event.id = "e-1";
    event.type = PetEventType::called;
    event.deviceId = kLocalId;
    event.at = at(kT0);
    std::vector<PetEvent> events;
    if (param.withEvent) events.push_back(event);
    // A time between milliseconds: the LAN message carries it rounded, half away from zero.
    coordinator->applyPresence(PresenceDate::fromSeconds(static_cast<double>(kT0) / 1000.0 + 0.0125),
                               param.sendToWatch, param.guaranteed, param.broadcastToLAN, events);
    EXPECT_EQ(watchSends.size(), param.watchSendsExpected);
    ASSERT_EQ(lanSends.size(), param.lanSendsExpected);
    if (!lanSends.empty()) {
        EXPECT_EQ(lanSends[0].senderDeviceId, kLocalId);
        EXPECT_EQ(lanSends[0].state, coordinator->presence()->state);
        EXPECT_EQ(lanSends[0].events, events);
        // The call is made 12.5 ms after kT0. Half away from zero gives 13, whereas rounding to
        // even or cutting off would give 12.
        EXPECT_EQ(lanSends[0].sentAt, at(kT0 + 13));
    }
}

// A plain watch step sends nothing, as the state is already known, but asking for the guarantee
// does send, as the first message had none. With the watch flag off, an event goes to the LAN and
// not to the watch.
INSTANTIATE_TEST_SUITE_P(
    Options, ApplyOptionsTest,
    ::testing::Values(ApplyCase{"allOff", false, false, false, false, 0, 0},
                      ApplyCase{"guaranteeAlone", false, true, false, false, 0, 0},
                      ApplyCase{"watchUnchanged", true, false, false, false, 0, 0},
                      ApplyCase{"watchGuaranteed", true, true, false, false, 1, 0},
                      ApplyCase{"eventsToLANOnly", false, false, true, true, 0, 1},
                      ApplyCase{"everything", true, true, true, true, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The same call twice: the watch step compares with what was last sent and stays quiet the second
// time, while the LAN step keeps no such memory and sends both times.
TEST_F(CoordinatorCoreTest, LANGetsEveryCallTheWatchOnlyNews) {
    make(CoordinatorOptions().watched());
    wireLAN();
    watchSends.clear();
    coordinator->applyPresence(at(kT0), true, false, true, {});
    coordinator->applyPresence(at(kT0), true, false, true, {});
    EXPECT_EQ(watchSends.size(), 1u);
    EXPECT_EQ(lanSends.size(), 2u);  // the peer coalesces
}

// wireLAN() is not called here, so the LAN flag meets a coordinator without a broadcaster and the
// step has to be passed over.
TEST_F(CoordinatorCoreTest, NoBroadcasterNoLANMessage) {
    auto& c = make();
    c.applyPresence(at(kT0), false, false, true, {});
    EXPECT_TRUE(lanSends.empty());
}

}  // namespace
}  // namespace nappaw
