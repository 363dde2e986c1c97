/*
 * Pins the JSON form of the presence values by comparing them with literal text in both
 * directions, so reader and writer cannot drift together unnoticed. The literals and the full
 * builders come in pairs with the same field values and must be changed together; larger documents
 * are put together from the same pieces. Failures are compared as an error kind plus a dotted path
 * to the key. The remaining tests cover defaults, events of unknown kinds in a log, and the follow
 * switch of a cached presence.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "presence/PresenceJson.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using Kind = PresenceDecodeError::Kind;

template <class T>
void expectBothWays(const char* text, const T& value) {
    // Parsed values are compared rather than text, so key order and spacing do not matter. An
    // extra key in the output does, for example a null written for an empty optional.
    const json fixture = json::parse(text);
    auto decoded = decodePresenceValue<T>(fixture);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next value.
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description() << " in " << text;
    EXPECT_EQ(*decoded, value) << text;
    auto encoded = encodePresenceValue(value);
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(*encoded, fixture) << encoded->dump();
}

template <class T>
T decodeOk(const char* text) {
    auto decoded = decodePresenceValue<T>(json::parse(text));
    // ASSERT macros need a function that returns void, so a failure is recorded with EXPECT and a
    // default T is returned. The caller can then continue without reading an empty result.
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().description()) << " in " << text;
    return decoded.value_or(T{});
}

const PresenceDate ms(std::int64_t millis) { return PresenceDate::fromMillis(millis); }

PetTravel fullTravel() {
    return PetTravel{PetDeviceKind::watch, "w-1", PetDeviceKind::mac, "m-1", ms(1000),
                     PetTravelReason::stretchDone, ms(4000)};
}

// Holder, travel, visit and note are set together so that their optional keys all get written. The
// follow switch is false because the reader's default is true, and a dropped key would otherwise
// go unnoticed.
PetState fullState() {
    PetState s;
    s.activeSkinId = "builtin.77art";
    s.skinUpdatedAt = ms(100);
    s.skinUpdatedBy = "m-1";
    s.followYouEnabled = false;
    s.followUpdatedAt = ms(200);
    s.followUpdatedBy = "p-1";
    s.location = PetLocation::traveling;
    s.holderDeviceId = "h-1";
    s.travel = fullTravel();
    s.visit = PetVisit{"f-1", "小明", PetDeviceKind::iphone, "p-1", ms(300), ms(900)};
    s.note = PetAwayNote{PetDeviceKind::mac, PetLocation::visiting, "小明", ms(400),
                         PetTravelReason::visitReturn};
    s.lastArrivedAt = ms(500);
    s.version = 12;
    s.updatedBy = "m-1";
    s.updatedAt = ms(600);
    return s;
}

constexpr const char* kTravelJson =
    R"({"from":"watch","fromDeviceId":"w-1","to":"mac","toDeviceId":"m-1","startedAt":1000,
        "reason":"stretchDone","departBy":4000})";

// Holds the values of fullState. It is also the base of the failure cases, which change or drop
// one key at a time, so it must stay valid on its own.
constexpr const char* kStateJson = R"({
  "activeSkinId":"builtin.77art","skinUpdatedAt":100,"skinUpdatedBy":"m-1",
  "followYouEnabled":false,"followUpdatedAt":200,"followUpdatedBy":"p-1",
  "location":"traveling","holderDeviceId":"h-1",
  "travel":{"from":"watch","fromDeviceId":"w-1","to":"mac","toDeviceId":"m-1","startedAt":1000,
            "reason":"stretchDone","departBy":4000},
  "visit":{"friendId":"f-1","friendName":"小明","from":"iphone","fromDeviceId":"p-1",
           "startedAt":300,"expiresAt":900},
  "note":{"from":"mac","to":"visiting","friendName":"小明","leftAt":400,"reason":"visitReturn"},
  "lastArrivedAt":500,"version":12,"updatedBy":"m-1","updatedAt":600})";

constexpr const char* kDeviceJson =
    R"({"deviceId":"m-1","kind":"mac","name":"书房","pushToken":"tok","hasPushToken":true,
        "lastActiveAt":7000,"activeScore":800,"seenAt":7100})";

RegisteredDevice fullDevice() {
    return RegisteredDevice{"m-1", PetDeviceKind::mac, "书房", "tok", true, ms(7000), 800, ms(7100)};
}

constexpr const char* kEventJson = R"({
  "seq":41,"id":"e-1","type":"drank","deviceId":"m-1","at":1234,
  "payload":{"from":"watch","to":"mac","reason":"call","skinId":"s","reps":8,"quality":0.75,
             "snack":"fish","toy":"wand","durationSec":60,"friendId":"f","friendName":"小明",
             "version":3,"note":"n","ml":250,"drinkSource":"cup"}})";

// The payload is filled by position, so these values must follow the order of its declaration.
// Distinct strings such as "fish" and "wand" make a swap of two text fields visible in the
// comparison.
PetEvent fullEvent() {
    PetEvent e;
    e.seq = 41;
    e.id = "e-1";
    e.type = PetEventType::drank;
    e.deviceId = "m-1";
    e.at = ms(1234);
    e.payload = PetEventPayload{PetDeviceKind::watch, PetLocation::mac, PetTravelReason::call, "s", 8,
                                0.75, "fish", "wand", 60, "f", "小明", 3, "n", 250, "cup"};
    return e;
}

TEST(PresenceModelJson, EveryValueMatchesItsLiteralFormBothWays) {
    expectBothWays(kTravelJson, fullTravel());
    // Empty optionals are left out of the output altogether, here both device ids and departBy.
    expectBothWays(R"({"from":"iphone","to":"watch","startedAt":-5,"reason":"remind"})",
                   PetTravel{PetDeviceKind::iphone, std::nullopt, PetDeviceKind::watch, std::nullopt,
                             ms(-5), PetTravelReason::remind, std::nullopt});
    expectBothWays(R"({"friendId":"f","friendName":"","from":"mac","startedAt":1})",
                   PetVisit{"f", "", PetDeviceKind::mac, std::nullopt, ms(1), std::nullopt});
    expectBothWays(R"({"from":"mac","to":"iphone","leftAt":2})",
                   PetAwayNote{PetDeviceKind::mac, PetLocation::iphone, std::nullopt, ms(2), std::nullopt});
    expectBothWays(kStateJson, fullState());
    expectBothWays(kDeviceJson, fullDevice());
    expectBothWays(R"({"deviceId":"p","kind":"iphone","name":"","hasPushToken":false,
                       "lastActiveAt":0,"activeScore":0})",
                   RegisteredDevice{"p", PetDeviceKind::iphone, "", std::nullopt, false, ms(0), 0,
                                    std::nullopt});
    expectBothWays((std::string(R"({"devices":[)") + kDeviceJson + "]}").c_str(),
                   DeviceRegistry{{fullDevice()}});
    expectBothWays(kEventJson, fullEvent());
    // A default event is written with its payload key even though the payload is empty; the reader
    // insists on that key.
    expectBothWays(R"({"id":"","type":"moved","deviceId":"","at":0,"payload":{}})", PetEvent{});
}

TEST(PresenceModelJson, LogPresenceAndSnapshotMatchTheirLiteralFormsBothWays) {
    PetEventLog log;
    log.events = {fullEvent()};
    log.pendingUploadIDs = {"a", "b"};
    log.lastSyncedSeq = 41;
    // The ids are listed as b, a on purpose: the reader fills a set, so their order is lost. JSON
    // arrays compare in order, which is why the written log is checked by size and by decoding it
    // again instead of through expectBothWays.
    const std::string logJson = std::string(R"({"events":[)") + kEventJson +
                                R"(],"pendingUploadIDs":["b","a"],"lastSyncedSeq":41})";
    auto decodedLog = decodePresenceValue<PetEventLog>(json::parse(logJson));
    ASSERT_TRUE(decodedLog.has_value());
    EXPECT_EQ(*decodedLog, log);
    auto encodedLog = encodePresenceValue(log);
    ASSERT_TRUE(encodedLog.has_value());
    EXPECT_EQ((*encodedLog)["pendingUploadIDs"].size(), 2u);
    EXPECT_EQ(decodePresenceValue<PetEventLog>(*encodedLog), log);

    PetPresence presence;
    presence.localDevice = fullDevice();
    presence.state = fullState();
    presence.registry.devices = {fullDevice()};
    presence.freshCallUntil = ms(9000);
    presence.retriedFreshCall = false;
    // The follow switch appears twice in this form, inside the state and at the top level. Both
    // must be written with the same value, false here.
    const std::string presenceJson = std::string(R"({"localDevice":)") + kDeviceJson +
                                     R"(,"state":)" + kStateJson + R"(,"registry":{"devices":[)" +
                                     kDeviceJson +
                                     R"(]},"eventLog":{"events":[],"pendingUploadIDs":[],"lastSyncedSeq":0},
                                        "followYouEnabled":false,"freshCallUntil":9000,
                                        "retriedFreshCall":false})";
    expectBothWays(presenceJson.c_str(), presence);

    PresenceWidgetSnapshot snapshot{false, "电脑", PetLocation::mac, "builtin.77art",
                                    "在电脑上玩。09:05 过去的。", PetDerivedMood::content, 3, ms(1500)};
    expectBothWays(R"({"isHere":false,"placeMarkLabel":"电脑","location":"mac",
                       "activeSkinId":"builtin.77art","awayNoteText":"在电脑上玩。09:05 过去的。",
                       "mood":"content","version":3,"updatedAt":1500})",
                   snapshot);
}

TEST(PresenceModelJson, StateDefaultsAndRoundingFollowTheForm) {
    // The three follow keys are absent and holderDeviceId is null, which reads the same as a
    // missing key.
    const auto state = decodeOk<PetState>(R"({"activeSkinId":"a","skinUpdatedAt":1,"skinUpdatedBy":"",
        "location":"mac","holderDeviceId":null,"version":0,"updatedBy":"","updatedAt":1.6})");
    EXPECT_TRUE(state.followYouEnabled);
    EXPECT_EQ(state.followUpdatedAt, ms(0));
    EXPECT_EQ(state.followUpdatedBy, "");
    EXPECT_FALSE(state.holderDeviceId.has_value());
    EXPECT_EQ(state.updatedAt, ms(2));  // the state's dates are whole milliseconds
    // Defaults filled in while reading are written out explicitly, whereas the empty holder is
    // dropped and not written as null.
    const json written = *encodePresenceValue(state);
    EXPECT_EQ(written["followYouEnabled"], true);
    EXPECT_EQ(written["followUpdatedAt"], 0);
    EXPECT_EQ(written["followUpdatedBy"], "");
    EXPECT_FALSE(written.contains("holderDeviceId"));

    // A travel keeps the fraction it was sent with.
    const auto travel = decodeOk<PetTravel>(
        R"({"from":"mac","to":"iphone","startedAt":1.6,"reason":"call","toDeviceId":null})");
    EXPECT_EQ(travel.startedAt, PresenceDate::fromSeconds(1.6 / 1000));

    // The two states differ in memory by 0.1 ms, but both are written as 1000, so they are equal
    // again once decoded.
    PetState a = state, b = state;
    a.updatedAt = PresenceDate::fromSeconds(1.0001);
    b.updatedAt = PresenceDate::fromSeconds(1.0002);
    EXPECT_NE(a, b);
    EXPECT_EQ((*encodePresenceValue(a))["updatedAt"], 1000);
    EXPECT_EQ(decodePresenceValue<PetState>(*encodePresenceValue(a)),
              decodePresenceValue<PetState>(*encodePresenceValue(b)));
}

TEST(PresenceModelJson, DeviceScoreAndPushTokenDefaults) {
    struct Case {
        const char* extra;
        std::int64_t score;
        bool hasPushToken;
    };
    // Scores are brought into 0 to 1000, so 5000 becomes 1000 and -3 becomes 0; null counts as 0.
    // Without an explicit hasPushToken the flag follows from the presence of a token, but a given
    // flag wins, even false next to a token.
    const Case cases[] = {
        {R"("activeScore":5000)", 1000, false},
        {R"("activeScore":-3)", 0, false},
        {R"("activeScore":null)", 0, false},
        {R"("pushToken":"t")", 0, true},
        {R"("pushToken":"t","hasPushToken":false)", 0, false},
        {R"("hasPushToken":true)", 0, true},
    };
    for (const auto& c : cases) {
        const std::string text =
            std::string(R"({"deviceId":"d","kind":"watch","name":"n","lastActiveAt":1,)") + c.extra + "}";
        const auto device = decodeOk<RegisteredDevice>(text.c_str());
        EXPECT_EQ(device.activeScore, c.score) << c.extra;
        EXPECT_EQ(device.hasPushToken, c.hasPushToken) << c.extra;
    }
}

struct FailureCase {
    const char* name;
    std::string text;
    Kind kind;
    // Keys joined by dots from the outermost value inwards; empty when the value itself is at
    // fault.
    const char* path;
};

// The value is JSON text, so a string needs its own quotes inside the argument, as in "moon"
// below. An existing key is overwritten.
std::string withKey(const char* base, const std::string& key, const std::string& value) {
    json j = json::parse(base);
    j[key] = json::parse(value);
    return j.dump();
}

std::string withoutKey(const char* base, const std::string& key) {
    json j = json::parse(base);
    j.erase(key);
    return j.dump();
}

TEST(PresenceModelJson, HostileOrBrokenStatesFailWithTheKeyAndProblem) {
    // A null in a required key counts as missing. For integers, 1.5 is a wrong type, while 1e300
    // and 18446744073709551615 are numbers that do not fit and so out of range. An error inside
    // note or travel carries the outer key in its path, as in note.reason.
    const FailureCase cases[] = {
        {"not an object", "[1,2]", Kind::wrongType, ""},
        {"missing location", withoutKey(kStateJson, "location"), Kind::missingKey, "location"},
        {"null version", withKey(kStateJson, "version", "null"), Kind::missingKey, "version"},
        {"fractional version", withKey(kStateJson, "version", "1.5"), Kind::wrongType, "version"},
        {"version beyond 64 bits", withKey(kStateJson, "version", "18446744073709551615"),
         Kind::outOfRange, "version"},
        {"huge float version", withKey(kStateJson, "version", "1e300"), Kind::outOfRange, "version"},
        {"string date", withKey(kStateJson, "updatedAt", R"("2024-01-01")"), Kind::wrongType, "updatedAt"},
        {"unknown location", withKey(kStateJson, "location", R"("moon")"), Kind::unknownEnumValue,
         "location"},
        {"unknown note reason",
         withKey(kStateJson, "note", R"({"from":"mac","to":"mac","leftAt":1,"reason":"teleport"})"),
         Kind::unknownEnumValue, "note.reason"},
        {"travel without startedAt",
         withKey(kStateJson, "travel", R"({"from":"mac","to":"mac","reason":"call"})"),
         Kind::missingKey, "travel.startedAt"},
        {"number as skin", withKey(kStateJson, "activeSkinId", "7"), Kind::wrongType, "activeSkinId"},
        {"string as follow flag", withKey(kStateJson, "followYouEnabled", R"("yes")"), Kind::wrongType,
         "followYouEnabled"},
    };
    for (const auto& c : cases) {
        const auto decoded = decodePresenceValue<PetState>(json::parse(c.text));
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded.error(), (PresenceDecodeError{c.kind, c.path})) << c.name;
    }
}

TEST(PresenceModelJson, EventNeedsItsPayloadAndAKnownKind) {
    // The payload key is required even for an event with nothing to say; the empty object in the
    // next check is enough.
    EXPECT_EQ(decodePresenceValue<PetEvent>(json::parse(R"({"id":"e","type":"fed","deviceId":"d","at":1})"))
                  .error(),
              (PresenceDecodeError{Kind::missingKey, "payload"}));
    const auto empty = decodeOk<PetEvent>(R"({"seq":null,"id":"e","type":"fed","deviceId":"d","at":1,"payload":{}})");
    EXPECT_EQ(empty.payload, PetEventPayload{});
    // Read on its own, an event of unknown kind is an error. Only the reading of a list skips it.
    EXPECT_EQ(decodePresenceValue<PetEvent>(
                  json::parse(R"({"id":"e","type":"zoomies","deviceId":"d","at":1,"payload":{}})"))
                  .error(),
              (PresenceDecodeError{Kind::unknownEnumValue, "type"}));
}

// A newer peer may log kinds this build does not know. Failing the whole log on one would
// stop every later sync and throw away the cached presence, so those events are skipped.
TEST(PresenceModelJson, LogReadingSkipsEventsOfUnknownKindAndKeepsTheRest) {
    const json events = json::parse(R"([
        {"id":"a","type":"fed","deviceId":"d","at":1,"payload":{}},
        {"id":"b","type":"zoomies","deviceId":"d","at":2,"payload":{"toy":"laser"}},
        {"id":"c","type":"stood","deviceId":"d","at":3,"payload":{}}])");
    const auto reading = decodePetEventList(events);
    ASSERT_TRUE(reading.has_value());
    ASSERT_EQ(reading->events.size(), 2u);
    EXPECT_EQ(reading->events[0].id, "a");
    EXPECT_EQ(reading->events[1].id, "c");
    // The count lets a caller tell a shortened list from a complete one.
    EXPECT_EQ(reading->skippedUnknownTypes, 1u);

    json cache = json::parse(std::string(R"({"localDevice":)") + kDeviceJson + R"(,"state":)" +
                             kStateJson + R"(,"registry":{"devices":[]},"eventLog":{"events":[],
                             "pendingUploadIDs":["a"],"lastSyncedSeq":9}})");
    // The same skipping must work when the list sits inside a cached presence, where a failure
    // would lose the state and registry along with the log.
    cache["eventLog"]["events"] = events;
    const auto presence = decodePresenceValue<PetPresence>(cache);
    ASSERT_TRUE(presence.has_value());
    EXPECT_EQ(presence->eventLog.events.size(), 2u);
    EXPECT_EQ(presence->eventLog.lastSyncedSeq, 9);

    // Only the kind is forgiven: any other fault of an event still fails the log.
    const struct {
        const char* event;
        Kind kind;
        const char* path;
    } faults[] = {
        {R"({"type":"zoomies","deviceId":"d","at":2,"payload":{}})", Kind::missingKey, "1.id"},
        {R"({"id":"b","type":7,"deviceId":"d","at":2,"payload":{}})", Kind::wrongType, "1.type"},
        {R"({"id":"b","type":"fed","deviceId":"d","at":2,"payload":{"reason":"teleport"}})",
         Kind::unknownEnumValue, "1.payload.reason"},
    };
    for (const auto& fault : faults) {
        json broken = events;
        // The faulty event replaces the middle one, hence the index 1 at the start of each path.
        broken[1] = json::parse(fault.event);
        const auto failed = decodePetEventList(broken);
        ASSERT_FALSE(failed.has_value()) << fault.event;
        EXPECT_EQ(failed.error(), (PresenceDecodeError{fault.kind, fault.path})) << fault.event;
    }
}

TEST(PresenceModelJson, LogAndPresenceRequireTheirKeys) {
    EXPECT_EQ(decodePresenceValue<PetEventLog>(json::parse(R"({"events":[],"lastSyncedSeq":0})")).error(),
              (PresenceDecodeError{Kind::missingKey, "pendingUploadIDs"}));
    // A bad array element is reported by its index, here 0, under the key of the array.
    EXPECT_EQ(decodePresenceValue<PetEventLog>(
                  json::parse(R"({"events":[],"pendingUploadIDs":[3],"lastSyncedSeq":0})"))
                  .error(),
              (PresenceDecodeError{Kind::wrongType, "pendingUploadIDs.0"}));
    const json withoutLog = json::parse(std::string(R"({"localDevice":)") + kDeviceJson +
                                        R"(,"state":)" + kStateJson + R"(,"registry":{"devices":[]}})");
    EXPECT_EQ(decodePresenceValue<PetPresence>(withoutLog).error(),
              (PresenceDecodeError{Kind::missingKey, "eventLog"}));
}

TEST(PresenceModelJson, CachedFollowSwitchRepairsOnlyStatesWithoutAFollowStamp) {
    json stateWithoutFollow = json::parse(kStateJson);
    // Without these keys the state decodes to a switch that is on, a zero time and an empty id,
    // which is what counts as having no follow stamp.
    for (const char* key : {"followYouEnabled", "followUpdatedAt", "followUpdatedBy"}) {
        stateWithoutFollow.erase(key);
    }
    const auto cacheWith = [&](const json& state, std::optional<json> topLevel) {
        json cache = json::parse(std::string(R"({"localDevice":)") + kDeviceJson +
                                 R"(,"registry":{"devices":[]},"eventLog":{"events":[],
                                 "pendingUploadIDs":[],"lastSyncedSeq":0},"freshCallUntil":null})");
        cache["state"] = state;
        // With std::nullopt the top-level key is left out entirely, which differs from passing a
        // JSON null.
        if (topLevel) cache["followYouEnabled"] = *topLevel;
        auto decoded = decodePresenceValue<PetPresence>(cache);
        EXPECT_TRUE(decoded.has_value());
        return decoded.value_or(PetPresence{});
    };

    auto off = cacheWith(stateWithoutFollow, json(false));
    EXPECT_FALSE(off.state.followYouEnabled);
    // The switch taken over from the top level gets a stamp of 1 ms, the smallest above zero. The
    // state then counts as stamped, yet an edit with a present-day time is still newer.
    EXPECT_EQ(off.state.followUpdatedAt, ms(1));
    EXPECT_EQ(off.state.followUpdatedBy, "m-1");
    EXPECT_FALSE(off.freshCallUntil.has_value());
    const json rewritten = *encodePresenceValue(off);
    // After the repair both places agree, so reading the rewritten cache has nothing left to
    // repair.
    EXPECT_EQ(rewritten["followYouEnabled"], false);
    EXPECT_EQ(rewritten["state"]["followUpdatedAt"], 1);
    EXPECT_EQ(rewritten["state"]["followUpdatedBy"], "m-1");
    EXPECT_FALSE(rewritten.contains("freshCallUntil"));
    EXPECT_FALSE(rewritten.contains("retriedFreshCall"));

    // The top-level value equals the default, so nothing is taken over and the state stays
    // unstamped.
    auto on = cacheWith(stateWithoutFollow, json(true));
    EXPECT_TRUE(on.state.followYouEnabled);
    EXPECT_EQ(on.state.followUpdatedAt, ms(0));
    EXPECT_EQ(on.state.followUpdatedBy, "");

    EXPECT_TRUE(cacheWith(stateWithoutFollow, std::nullopt).state.followYouEnabled);

    // Either half of a stamp is enough to make the state's own switch count: an id without a time
    // here, a time without an id below. The top-level false is then ignored and the default of
    // true remains.
    json stamped = stateWithoutFollow;
    stamped["followUpdatedBy"] = "p-9";
    EXPECT_TRUE(cacheWith(stamped, json(false)).state.followYouEnabled);
    json stampedTime = stateWithoutFollow;
    stampedTime["followUpdatedAt"] = 5;
    EXPECT_TRUE(cacheWith(stampedTime, json(false)).state.followYouEnabled);
}

TEST(PresenceModelJson, NonFiniteQualityFailsTheWriteOfTheWholeValue) {
    PetEventLog log;
    PetEvent event = fullEvent();
    event.payload.quality = std::numeric_limits<double>::quiet_NaN();
    // The first event is valid, so the path must point at index 1, and the valid part must not be
    // returned on its own.
    log.events = {fullEvent(), event};
    // nlohmann's dump would turn a NaN into null without complaint, so the failure has to be
    // reported here, before any text is made.
    const auto encoded = encodePresenceValue(log);
    ASSERT_FALSE(encoded.has_value());
    EXPECT_EQ(encoded.error().path, "events.1.payload.quality");

    // Dates never fail a write.
    PetTravel travel = fullTravel();
    // An infinite time is written as 0, the same value that epochMilliseconds gives for it.
    travel.startedAt = PresenceDate::fromSeconds(std::numeric_limits<double>::infinity());
    EXPECT_EQ((*encodePresenceValue(travel))["startedAt"], 0);
}

}  // namespace
}  // namespace nappaw
