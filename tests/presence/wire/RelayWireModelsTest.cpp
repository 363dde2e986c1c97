/*
 * Pins down the JSON exchanged with the relay in both directions, and the rules for merging shared
 * reminder settings. Sample builders supply fixed values, which are encoded and compared with
 * expected JSON, or encoded and decoded again. Good answers are also damaged or enlarged to show
 * what the decoder refuses. The merge tests hand applyingRemote a fixed current time, so the cap
 * on future stamps can be checked to the millisecond.
 */
#include "presence/transport/RelayWireModels.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

// Seconds here, milliseconds on the wire: this date shows up as 1700000000000 in the expected
// bodies.
constexpr PresenceDate kT0 = PresenceDate::fromSeconds(1'700'000'000);

PetState sampleState() {
    PetState s;
    s.activeSkinId = "builtin.77art";
    s.skinUpdatedAt = kT0;
    s.skinUpdatedBy = "phone-1";
    s.followUpdatedAt = kT0;
    s.followUpdatedBy = "phone-1";
    // The travel record has to be filled in: the round trips then cover the nested object, and
    // BadPushAnswers has a /state/travel/reason to spoil.
    s.location = PetLocation::traveling;
    s.travel = PetTravel{PetDeviceKind::iphone, "phone-1",         PetDeviceKind::mac, "mac-1", kT0,
                         PetTravelReason::call, kT0.plusSeconds(3)};
    s.lastArrivedAt = kT0;
    s.version = 9;
    s.updatedBy = "phone-1";
    // One second after kT0, so a mix-up between this date and the others shows up in a comparison.
    s.updatedAt = kT0.plusSeconds(1);
    return s;
}

RegisteredDevice sampleDevice(std::string id) {
    RegisteredDevice d;
    d.deviceId = std::move(id);
    d.kind = PetDeviceKind::mac;
    d.name = "Desk";
    d.lastActiveAt = kT0;
    d.activeScore = 7;
    return d;
}

// Without a seq the event looks like one that has no place in the feed yet; the tests of event
// pages pass one in.
PetEvent sampleEvent(std::string id, std::optional<std::int64_t> seq = std::nullopt) {
    PetEvent e;
    e.seq = seq;
    e.id = std::move(id);
    e.type = PetEventType::skinChanged;
    e.deviceId = "mac-1";
    e.at = kT0;
    e.payload.skinId = "cat";
    return e;
}

// These three dereference the encoder's result without a check, so the samples must stay
// encodable: no infinite numbers and no invalid UTF-8.
json stateJson() { return *encodePresenceValue(sampleState()); }
json deviceJson(const std::string& id) { return *encodePresenceValue(sampleDevice(id)); }
json eventJson(const std::string& id, std::int64_t seq) { return *encodePresenceValue(sampleEvent(id, seq)); }

// A failed encoding is recorded by the EXPECT and then yields empty text, so the caller has
// something to compare instead of reading a missing value.
std::string body(const std::expected<std::string, JsonEncodeError>& encoded) {
    EXPECT_TRUE(encoded.has_value());
    return encoded.value_or("");
}

// ---------------------------------------------------------------- request
// bodies

struct RegistrationCase {
    const char* name;
    bool signedWithDeviceKey;
    bool clearPushToken;
    std::optional<std::string> deviceToken;
    bool rejoin;
    const char* expected;
};

class RegistrationBodies : public ::testing::TestWithParam<RegistrationCase> {};

// The comparison is on the exact text, so it fixes the order of the keys as well as which ones are
// present.
TEST_P(RegistrationBodies, PicksTheBodyAndWritesItsKeys) {
    const auto& c = GetParam();
    RegisteredDevice device = sampleDevice("mac-1");
    // 1500 ms is written as 1500, which keeps the expected bodies short.
    device.lastActiveAt = PresenceDate::fromMillis(1500);
    device.pushToken = c.deviceToken;
    const auto made = makeDeviceRegistrationBody(device, c.signedWithDeviceKey, c.clearPushToken, c.rejoin);
    EXPECT_EQ(body(encodeRelayBody(made)), c.expected) << c.name;
}

// With the account's signature, a clear request writes a null pushToken even though the device
// holds "tok"; otherwise a held token is sent, and with none the key is left out. Null and absent
// therefore mean different things. With the device key there is no pushToken key in any row,
// whatever the clear flag says. The rejoin key appears just when it is true.
const RegistrationCase kRegistrationCases[] = {
    {"account clears a held token", false, true, "tok", false,
     R"({"kind":"mac","name":"Desk","pushToken":null,"lastActiveAt":1500,"activeScore":7})"},
    {"account sends its token", false, false, "tok", true,
     R"({"kind":"mac","name":"Desk","pushToken":"tok","lastActiveAt":1500,"activeScore":7,"rejoin":true})"},
    {"account without a token keeps the relay's", false, false, std::nullopt, false,
     R"({"kind":"mac","name":"Desk","lastActiveAt":1500,"activeScore":7})"},
    {"device key never touches the token", true, true, "tok", true,
     R"({"kind":"mac","name":"Desk","lastActiveAt":1500,"activeScore":7,"rejoin":true})"},
    {"device key with a token to send", true, false, "tok", false,
     R"({"kind":"mac","name":"Desk","lastActiveAt":1500,"activeScore":7})"},
};

INSTANTIATE_TEST_SUITE_P(Table, RegistrationBodies, ::testing::ValuesIn(kRegistrationCases));

TEST(RelayBodies, IntentsWriteOnlyWhatTheyCarry) {
    // An optional that holds false is still written; a missing key means the optional is empty,
    // not that its value is false.
    EXPECT_EQ(body(encodeRelayBody(BodyIntent{"setFollow", "mac-1", std::nullopt, false, std::nullopt})),
              R"({"intent":"setFollow","deviceId":"mac-1","enabled":false})");
    EXPECT_EQ(body(encodeRelayBody(BodyIntent{"arrive", "mac-1", {}, {}, {}})),
              R"({"intent":"arrive","deviceId":"mac-1"})");
    EXPECT_EQ(body(encodeRelayBody(BodyIntent{"leave", "mac-1", "deviceAway", {}, {}})),
              R"({"intent":"leave","deviceId":"mac-1","reason":"deviceAway"})");
    EXPECT_EQ(body(encodeRelayBody(BodyIntent{"setSkin", "mac-1", {}, {}, "cat"})),
              R"({"intent":"setSkin","deviceId":"mac-1","skinId":"cat"})");
    EXPECT_EQ(body(encodeRelayBody(BodyHoldIntent{"depart", "mac-1"})),
              R"({"intent":"depart","deviceId":"mac-1"})");
}

TEST(RelayBodies, StateRemindersAndEvents) {
    const json state = json::parse(body(encodeRelayBody(BodyPetState{sampleState(), "mac-1", true})));
    // Compared as parsed JSON, so the order of keys does not matter here, unlike in the text
    // comparisons.
    EXPECT_EQ(state, (json{{"state", stateJson()}, {"deviceId", "mac-1"}, {"notifyTarget", true}}));

    // With neither field set the body is an empty object. The next case sets quietUntil to 0,
    // which counts as present and must be written.
    EXPECT_EQ(body(encodeRelayBody(BodyReminders{})), "{}");
    EXPECT_EQ(
        body(encodeRelayBody(BodyReminders{0, SyncedReminderPreferences{true, 30, 1320, 480, false, 5}})),
        R"({"quietUntil":0,"reminders":{"sedentaryEnabled":true,"sedentaryMinutes":30,)"
        R"("sleepStartMinute":1320,"sleepEndMinute":480,"strictMode":false,"modifiedAt":5}})");

    // Every event goes out, in order, without its sequence number.
    const auto wire = makeWireEvents({sampleEvent("b", 4), sampleEvent("a")});
    EXPECT_EQ(body(encodeRelayBody(BodyEvents{wire})),
              R"({"events":[{"id":"b","type":"skinChanged","deviceId":"mac-1","at":1700000000000,)"
              R"("payload":{"skinId":"cat"}},{"id":"a","type":"skinChanged","deviceId":"mac-1",)"
              R"("at":1700000000000,"payload":{"skinId":"cat"}}]})");
}

// JSON has no way to write infinity, and the bytes FF FE are not valid UTF-8. Both must come back
// as an error in the result, not as an exception or an altered body.
TEST(RelayBodies, ReportWhatCannotBeWritten) {
    PetEvent event = sampleEvent("a");
    event.payload.quality = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(encodeRelayBody(BodyEvents{makeWireEvents({event})}).has_value());
    EXPECT_FALSE(encodeRelayBody(BodyHoldIntent{"hold", "\xff\xfe"}).has_value());
}

struct DateCase {
    double seconds;
    const char* written;
};

class RelayDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(RelayDates, WriteWholeMillisecondsHalvesAwayFromZero) {
    BodyKeepToken b{PetDeviceKind::mac, "n", PresenceDate::fromSeconds(GetParam().seconds), 0, false};
    const json written = json::parse(body(encodeRelayBody(b)));
    // dump() gives the number's own text, so a floating-point 2.0 in place of the integer 2 would
    // fail.
    EXPECT_EQ(written["lastActiveAt"].dump(), GetParam().written);
}

// 0.0015 s is 1.5 ms and rounds to 2; its negative rounds to -2, so dates before 1970 keep their
// sign here. Infinity is written as 0, and a huge finite date stops at a ceiling.
INSTANTIATE_TEST_SUITE_P(Table, RelayDates,
                         ::testing::Values(DateCase{0.0015, "2"}, DateCase{-0.0015, "-2"},
                                           DateCase{std::numeric_limits<double>::infinity(), "0"},
                                           DateCase{1e300, "1152921504606846976"}));

// This conversion differs from the one used in bodies: 1.9999 s is 1999.9 ms and gives 1999, where
// rounding would give 2000. Negative dates and NaN become 0, and a huge date stops at
// kPresenceMillisLimit, so the result stays between 0 and that limit.
TEST(RelayMillis, DropTheFractionAndStartAt1970) {
    EXPECT_EQ(relayMillisInteger(PresenceDate::fromSeconds(1.9999)), 1999);
    EXPECT_EQ(relayMillisInteger(PresenceDate::fromSeconds(-5)), 0);
    EXPECT_EQ(relayMillisInteger(PresenceDate::fromSeconds(std::nan(""))), 0);
    EXPECT_EQ(relayMillisInteger(PresenceDate::fromSeconds(1e300)), kPresenceMillisLimit);
}

// ---------------------------------------------------------------- shared
// reminders

struct SettingsCase {
    const char* name;
    std::int64_t sedentaryMinutes;
    // Start and end in minutes of the day; the start may be the larger one, as in 1380 to 420,
    // when the window runs past midnight.
    ReminderSettings::DayWindow sleep;
    std::int64_t modifiedAt;
    SyncedReminderPreferences expected;
};

class SharedReminders : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SharedReminders, AreMadeFromTheSettings) {
    const auto& c = GetParam();
    ReminderSettings settings;
    // The two flags get opposite values so that swapping them in the conversion would be noticed.
    settings.sedentaryEnabled = false;
    settings.strictMode = true;
    settings.sedentaryMinutes = c.sedentaryMinutes;
    settings.sleepHours = c.sleep;
    settings.modifiedAt = c.modifiedAt;
    EXPECT_EQ(SyncedReminderPreferences::fromSettings(settings), c.expected) << c.name;
}

// Sedentary minutes are held to 15 through 240, so 10 becomes 15 and 300 becomes 240. A window
// whose start equals its end counts as unset and becomes 1320 to 480, that is 22:00 to 08:00.
// Other minutes are clamped to 0 through 1439, so -5 and 2000 become 0 and 1439. A negative stamp
// becomes 0.
const SettingsCase kSettingsCases[] = {
    {"in range", 45, {1380, 420}, 77, {false, 45, 1380, 420, true, 77}},
    {"short sedentary", 10, {1380, 420}, 77, {false, 15, 1380, 420, true, 77}},
    {"long sedentary", 300, {1380, 420}, 77, {false, 240, 1380, 420, true, 77}},
    {"unset window", 45, {1380, 1380}, 77, {false, 45, 1320, 480, true, 77}},
    {"window out of the day", 45, {-5, 2000}, 77, {false, 45, 0, 1439, true, 77}},
    {"stamp before 1970", 45, {1380, 420}, -1, {false, 45, 1380, 420, true, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, SharedReminders, ::testing::ValuesIn(kSettingsCases));

constexpr std::int64_t kNow = 1'765'000'000'000;
// Five years of 365 days in milliseconds, 157,680,000,000. The LL suffix matters, since the
// product does not fit in a 32-bit int.
constexpr std::int64_t kYears = 5 * 365 * 86'400'000LL;

TEST(SharedReminders, OnlyANewerCopyReplacesTheSharedFields) {
    ReminderSettings local;
    local.modifiedAt = 1000;
    // Fields the shared copy does not carry; they must come through the merge untouched.
    local.drinkGoal = 11;
    local.useCalendar = true;
    local.activeHours = {500, 1200};

    // The stamp equals the local one, and a tie keeps the local settings. One millisecond more, as
    // in the next step, is enough to replace them.
    SyncedReminderPreferences received{false, 5, 2000, -30, true, 1000};
    EXPECT_EQ(applyingRemote(local, received, kNow), std::nullopt);

    received.modifiedAt = 1001;
    const auto applied = applyingRemote(local, received, kNow);
    ASSERT_TRUE(applied.has_value());
    // Starting from a copy of the local settings means the final comparison also catches a change
    // to a field that should have been left alone.
    ReminderSettings expected = local;
    expected.sedentaryEnabled = false;
    // The received 5 is raised to 15, the same lower bound fromSettings uses, so out-of-range
    // values from another device are corrected on arrival too.
    expected.sedentaryMinutes = 15;
    // Minutes outside the day are brought into it, so the sleep window keeps
    // working.
    expected.sleepHours = {1439, 0};
    expected.strictMode = true;
    expected.modifiedAt = 1001;
    EXPECT_EQ(*applied, expected);

    // Settings never saved (stamped before 1970) take any copy stamped after it.
    local.modifiedAt = ReminderSettings{}.modifiedAt;
    // A stamp of 0 does not beat settings that were never saved; 1 is the smallest that does.
    received.modifiedAt = 0;
    EXPECT_EQ(applyingRemote(local, received, kNow), std::nullopt);
    received.modifiedAt = 1;
    EXPECT_TRUE(applyingRemote(local, received, kNow).has_value());
}

// A copy stamped ahead of this computer's clock (a device whose clock runs fast, or a
// relay) counts as stamped at most 300 s from now, on either side of the comparison.
struct FutureStampCase {
    const char* name;
    std::int64_t localStamp;
    std::int64_t receivedStamp;
    std::optional<std::int64_t> appliedStamp;  // none: the local copy stays
};

class SharedReminderStamps : public ::testing::TestWithParam<FutureStampCase> {};

TEST_P(SharedReminderStamps, AreCappedAtNowPlus300Seconds) {
    const FutureStampCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ReminderSettings local;
    local.modifiedAt = c.localStamp;
    const SyncedReminderPreferences received{false, 45, 1380, 420, true, c.receivedStamp};
    const auto applied = applyingRemote(local, received, kNow);
    // Has to stop the test on a mismatch, because the next line reads both optionals.
    ASSERT_EQ(applied.has_value(), c.appliedStamp.has_value());
    if (applied) EXPECT_EQ(applied->modifiedAt, *c.appliedStamp);
}

// The cap is kNow + 300,000 ms. A stamp five years ahead is stored as the cap, while kNow +
// 299,999 lies under it and is stored unchanged. In the last row the received stamp is cut down to
// the value the local copy already has, which makes a tie, and the local copy stays.
const FutureStampCase kFutureStampCases[] = {
    {"years ahead lands at the cap", kNow - 60'000, kNow + kYears, kNow + 300'000},
    {"just inside the cap is kept", kNow - 60'000, kNow + 299'999, kNow + 299'999},
    {"the limit itself lands at the cap", kNow - 60'000, kPresenceMillisLimit, kNow + 300'000},
    {"a capped copy does not beat a local one at the cap", kNow + 300'000, kNow + kYears, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, SharedReminderStamps, ::testing::ValuesIn(kFutureStampCases));

TEST(SharedReminders, ALaterEditBeatsACopyOnceStampedYearsAhead) {
    // A fast clock's copy arrives and is taken; its stamp stays within reach of now.
    ReminderSettings local;
    local.modifiedAt = kNow - 60'000;
    SyncedReminderPreferences fast{false, 45, 1380, 420, true, kNow + kYears};
    const auto taken = applyingRemote(local, fast, kNow);
    ASSERT_TRUE(taken.has_value());
    // Had the raw stamp been stored, edits made on devices with a right clock would lose for the
    // next five years.
    EXPECT_EQ(taken->modifiedAt, kNow + 300'000);

    // Ten minutes on, the user's edit on another device (a right clock) comes in and wins.
    const std::int64_t later = kNow + 600'000;
    const SyncedReminderPreferences edit{true, 90, 1320, 480, false, later};
    // The current time moves on with the edit, so its stamp is not capped. It is 300,000 ms newer
    // than the stored one, kNow + 600,000 against kNow + 300,000, and wins.
    const auto edited = applyingRemote(*taken, edit, later);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->sedentaryMinutes, 90);
    EXPECT_EQ(edited->modifiedAt, later);
}

// ---------------------------------------------------------------- answers

template <class T>
void expectRoundTrip(const T& value) {
    const auto written = encodeRelayValue(value);
    ASSERT_TRUE(written.has_value());
    const auto read = decodeRelayBody<T>(*written);
    ASSERT_TRUE(read.has_value()) << read.error().description << " in " << *written;
    EXPECT_EQ(*read, value) << *written;
}

TEST(RelayAnswers, RoundTrip) {
    const auto reminders = SyncedReminderPreferences{true, 30, 1320, 480, false, 5};
    expectRoundTrip(reminders);
    // An answer with nothing set must survive as well as the filled one after it.
    expectRoundTrip(SyncedRemindersResponse{});
    expectRoundTrip(SyncedRemindersResponse{12, reminders});
    expectRoundTrip(
        PetSyncSnapshot{sampleState(), {sampleDevice("a"), sampleDevice("b")}, std::nullopt, reminders});
    expectRoundTrip(PetPushResponse{sampleState(), true, false});
    expectRoundTrip(PetIntentResponse{sampleState(), false, "busy"});
    expectRoundTrip(PetEventsPushResponse{3, 1, 40});
    expectRoundTrip(PetEventsPage{{sampleEvent("a", 1), sampleEvent("b", 2)}, 2});
    expectRoundTrip(DeviceUpsertResponse{sampleDevice("mac-1"), sampleState()});
    expectRoundTrip(DeviceRemoveResponse{true, sampleState()});
}

TEST(RelayAnswers, ReadWhatTheRelaySends) {
    // A key the type does not have is ignored, and a null reason reads the same as no reason.
    const json unknownKey = {
        {"state", stateJson()}, {"applied", true}, {"reason", nullptr}, {"newer", {1, 2}}};
    const auto intent = decodeRelayBody<PetIntentResponse>(unknownKey.dump());
    ASSERT_TRUE(intent.has_value());
    EXPECT_EQ(*intent, (PetIntentResponse{sampleState(), true, std::nullopt}));

    // A page without events still carries its cursor, which must be kept.
    const auto empty = decodeRelayBody<PetEventsPage>(R"({"events":[],"next":17})");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, (PetEventsPage{{}, 17}));

    json fraction = {{"events", {eventJson("a", 1)}}, {"next", 1}};
    // Reading keeps part of a millisecond, 1.25 ms becoming 0.00125 s, although bodies are written
    // in whole milliseconds.
    fraction["events"][0]["at"] = 1.25;
    const auto page = decodeRelayBody<PetEventsPage>(fraction.dump());
    ASSERT_TRUE(page.has_value());
    EXPECT_DOUBLE_EQ(page->events.at(0).at.secondsSince1970, 0.00125);

    const auto pair = decodeRelayBody<PairLinkOut>(R"({"owner":"acct","deviceId":"mac-1","x":1})");
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->owner, "acct");
    EXPECT_EQ(pair->deviceId, "mac-1");
    // The fallback is a default value, so a failed decode shows up as a text mismatch instead of a
    // read of a missing result.
    EXPECT_EQ(decodeRelayBody<PairCodeOut>(R"({"sealed":"abc"})").value_or(PairCodeOut{}).sealed, "abc");
}

// A new kind of event from a newer relay must not wedge the feed: it is skipped
// and the page's cursor still moves on.
TEST(RelayAnswers, EventPagesSkipKindsThisBuildDoesNotKnow) {
    json page = {{"events", {eventJson("a", 1), eventJson("b", 2), eventJson("c", 3)}}, {"next", 3}};
    // The unknown kind sits in the middle, so the test shows that reading goes on past it. This
    // leniency is for event kinds; an unknown location or travel reason in a state fails the whole
    // answer.
    page["events"][1]["type"] = "teleported";
    const auto read = decodeRelayBody<PetEventsPage>(page.dump());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->events.size(), 2u);
    EXPECT_EQ(read->events[0].id, "a");
    EXPECT_EQ(read->events[1].id, "c");
    EXPECT_EQ(read->next, 3);
}

// One change to a good answer: the value at `pointer` replaced by `value`, or removed
// when `value` is empty.
struct BadAnswer {
    const char* name;
    const char* pointer;
    const char* value;
};

class BadPushAnswers : public ::testing::TestWithParam<BadAnswer> {};

json goodPush() { return {{"state", stateJson()}, {"applied", true}, {"conflict", false}}; }

TEST_P(BadPushAnswers, FailAsAWhole) {
    const auto& c = GetParam();
    json answer = goodPush();
    // Proves the unchanged answer is accepted, so the failure further down can come from nothing
    // but the one change.
    ASSERT_TRUE(decodeRelayBody<PetPushResponse>(answer.dump()).has_value());
    const json::json_pointer pointer(c.pointer);
    if (*c.value == '\0') {
        // A key is erased through the object that holds it: "/conflict" splits into the root and
        // "conflict". Assigning null instead would test a null value, not a missing key.
        answer[pointer.parent_pointer()].erase(pointer.back());
    } else {
        answer[pointer] = json::parse(c.value);
    }
    EXPECT_FALSE(decodeRelayBody<PetPushResponse>(answer.dump()).has_value()) << c.name;
}

// Values are not converted between types: the text "true" is no boolean. The date given as text is
// the very value the sample state holds, kT0 plus one second, so its type is the sole thing wrong.
// A fault deep inside the state sinks the whole answer.
const BadAnswer kBadPushAnswers[] = {
    {"no conflict", "/conflict", ""},
    {"null applied", "/applied", "null"},
    {"applied as text", "/applied", R"("true")"},
    {"date as text", "/state/updatedAt", R"("1700000001000")"},
    {"unknown location", "/state/location", R"("moon")"},
    {"unknown travel reason", "/state/travel/reason", R"("warp")"},
    {"state not an object", "/state", "[]"},
};

INSTANTIATE_TEST_SUITE_P(Table, BadPushAnswers, ::testing::ValuesIn(kBadPushAnswers));

// Each limit is tried at its exact value and one past it: 64 devices pass and 65 fail, 500 events
// pass and 501 fail. Too long a list is refused as a whole, not shortened.
TEST(RelayAnswers, KeepWithinTheirBounds) {
    json devices = json::array();
    for (int i = 0; i < 64; ++i) devices.push_back(deviceJson("d" + std::to_string(i)));
    json snapshot = {{"state", stateJson()}, {"devices", devices}};
    EXPECT_TRUE(decodeRelayBody<PetSyncSnapshot>(snapshot.dump()).has_value());
    snapshot["devices"].push_back(deviceJson("d64"));
    EXPECT_FALSE(decodeRelayBody<PetSyncSnapshot>(snapshot.dump()).has_value());

    json events = json::array();
    for (int i = 0; i < 500; ++i) events.push_back(eventJson("e" + std::to_string(i), i + 1));
    json page = {{"events", events}, {"next", 500}};
    EXPECT_TRUE(decodeRelayBody<PetEventsPage>(page.dump()).has_value());
    page["events"].push_back(eventJson("e500", 501));
    EXPECT_FALSE(decodeRelayBody<PetEventsPage>(page.dump()).has_value());

    const std::string small = R"({"accepted":1,"duplicates":0,"next":1})";
    // JSON allows spaces after the value, so the padding changes the size alone. The text is
    // exactly kRelayMaxMessageBytes long and passes; one more space makes it fail.
    std::string padded = small + std::string(kRelayMaxMessageBytes - small.size(), ' ');
    EXPECT_TRUE(decodeRelayBody<PetEventsPushResponse>(padded).has_value());
    padded.push_back(' ');
    EXPECT_FALSE(decodeRelayBody<PetEventsPushResponse>(padded).has_value());

    // Very deep nesting that is never closed has to end in an ordinary error result.
    EXPECT_FALSE(decodeRelayBody<PetEventsPushResponse>(std::string(100'000, '[')).has_value());
    // 1e30 is a valid JSON number but fits no 64-bit integer, so it is refused and not cut down to
    // fit.
    EXPECT_FALSE(decodeRelayBody<PetEventsPushResponse>(R"({"accepted":1e30,"duplicates":0,"next":1})"));
}

// The code is passed on when error is text. A number there, or a body that is not JSON, such as a
// gateway's HTML page, gives "unknown", so callers get a usable code without checking the body
// first.
TEST(RelayAnswers, ErrorCodes) {
    EXPECT_EQ(relayErrorCode(R"({"error":"clock_skew","detail":"x"})"), "clock_skew");
    EXPECT_EQ(relayErrorCode(R"({"error":5})"), "unknown");
    EXPECT_EQ(relayErrorCode("<html>502 Bad Gateway</html>"), "unknown");
    EXPECT_EQ(relayErrorCode(""), "unknown");
}

}  // namespace
}  // namespace nappaw
