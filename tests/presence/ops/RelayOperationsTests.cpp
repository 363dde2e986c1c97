// Each relay operation over the recording transport: its method, path and body, the
// signature over the path as sent, the answer it decodes and the failures it hands back.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Log.hpp"
#include "crypto/Base64.hpp"
#include "crypto/Sha256.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/transport/RelayRequest.hpp"

namespace nappaw {
namespace {

using json = nlohmann::json;

// Epoch milliseconds that the sample times are built from. The fixture's clock stands 123 ms
// later, so a signing time is never mistaken for a time carried in the data.
constexpr std::int64_t kT0 = 1'765'000'000'000;
// The id of the device the tests play. It sits in the device key, in the travel's destination and
// in the intent bodies, so these must keep agreeing.
constexpr const char* kHere = "mac-1";

// The key is generated per call, so no signature can be compared with a fixed string. signedOver
// verifies with the public half instead.
FriendsIdentity makeIdentity() {
    auto identity = FriendsIdentity::generate();
    EXPECT_TRUE(identity.has_value());
    return std::move(*identity);
}

PelkoDeviceKey makeDeviceKey() {
    auto key = Ed25519::PrivateKey::generate();
    EXPECT_TRUE(key.has_value());
    return PelkoDeviceKey{std::move(*key), kHere, std::string("owner-1")};
}

// The signature checked independently: domain, method, path with query, timestamp and the
// body's digest, one per line.
::testing::AssertionResult signedOver(const HttpRequest& request, std::string_view path,
                                      const Ed25519::PublicKey& key) {
    const auto header = request.header("Authorization");
    if (!header) return ::testing::AssertionFailure() << "no Authorization header";
    // Extraction splits on whitespace into five fields, and a missing field or a timestamp that is
    // not a number fails the chain. Scheme, version and key id are only read to get to the later
    // fields and are not compared here.
    std::istringstream in(*header);
    std::string scheme, version, keyID, signature;
    std::int64_t timestamp = 0;
    if (!(in >> scheme >> version >> keyID >> timestamp >> signature))
        return ::testing::AssertionFailure() << "unreadable Authorization header";
    // The timestamp comes from the header, so the check holds for whatever time the client signed
    // at. A fetchPet is signed over "pelko-friends-v1", "GET", "/v1/me/pet", "1765000000123" and
    // the digest, with no newline after the last. A request without a body uses the digest of the
    // empty string.
    const std::string message = "pelko-friends-v1\n" + request.method + "\n" + std::string(path) + "\n" +
                                std::to_string(timestamp) + "\n" +
                                Base64::encodeUrl(Sha256::hash(bytesOf(request.body.value_or(""))));
    const auto raw = Base64::decodeUrl(signature);
    if (!raw || !key.verify(*raw, bytesOf(message)))
        return ::testing::AssertionFailure() << "signature does not verify over " << path;
    return ::testing::AssertionSuccess();
}

// With no header the first extraction fails and the later ones leave timestamp untouched, so the
// result is -1, which matches none of the expected times.
std::int64_t headerTimestamp(const HttpRequest& request) {
    std::istringstream in(request.header("Authorization").value_or(""));
    std::string scheme, version, keyID;
    std::int64_t timestamp = -1;
    in >> scheme >> version >> keyID >> timestamp;
    return timestamp;
}

// A missing body gives null. The false argument turns exceptions off, so a malformed body gives a
// discarded value and the comparison in the test fails instead of the parse throwing.
json bodyJson(const HttpRequest& request) {
    return request.body ? json::parse(*request.body, nullptr, false) : json();
}

// The baseline state: the phone holds the pet and also made the last skin and follow changes. The
// device key tests need it so, because a push of this state must find nothing that belongs to
// kHere.
PetState sampleState() {
    PetState s;
    s.activeSkinId = "builtin.cat";
    s.skinUpdatedAt = PresenceDate::fromMillis(kT0 - 5000);
    s.skinUpdatedBy = "iphone-1";
    s.followYouEnabled = true;
    s.followUpdatedAt = PresenceDate::fromMillis(kT0 - 5000);
    s.followUpdatedBy = "iphone-1";
    s.location = PetLocation::iphone;
    s.holderDeviceId = "iphone-1";
    s.version = 4;
    s.updatedBy = "iphone-1";
    s.updatedAt = PresenceDate::fromMillis(kT0);
    return s;
}

// The pet on its way from the phone to this device because it follows the user.
PetState followingHere() {
    PetState s = sampleState();
    s.location = PetLocation::traveling;
    // The base state names the phone as holder. On the way nobody holds the pet, so the id is
    // cleared and the two devices appear in the travel alone.
    s.holderDeviceId.reset();
    PetTravel travel;
    travel.from = PetDeviceKind::iphone;
    travel.fromDeviceId = "iphone-1";
    travel.to = PetDeviceKind::mac;
    // The destination and the follow reason are what DeviceKeyPushRestatesTheTravelHereAsACall
    // sees again in the request, as a call from kHere with the reason "follow".
    travel.toDeviceId = kHere;
    travel.reason = PetTravelReason::follow;
    travel.startedAt = PresenceDate::fromMillis(kT0);
    s.travel = travel;
    return s;
}

RegisteredDevice sampleDevice(std::string id, std::optional<std::string> token = std::nullopt) {
    RegisteredDevice d;
    d.deviceId = std::move(id);
    d.kind = PetDeviceKind::mac;
    d.name = "Desk";
    d.pushToken = std::move(token);
    // Derived from the stored token, not from the moved-from argument, so flag and token cannot
    // disagree: "tok-1" gives true, no token gives false.
    d.hasPushToken = d.pushToken.has_value();
    d.lastActiveAt = PresenceDate::fromMillis(kT0);
    d.activeScore = 3;
    return d;
}

// The sequence number is optional so that a list can mix numbered events with unnumbered ones. The
// upload tests use that to show that neither kind sends a "seq".
PetEvent sampleEvent(std::string id, std::optional<std::int64_t> seq) {
    PetEvent e;
    e.seq = seq;
    e.id = std::move(id);
    e.type = PetEventType::skinChanged;
    e.deviceId = kHere;
    e.at = PresenceDate::fromMillis(kT0);
    e.payload.skinId = "cat";
    return e;
}

template <class T>
std::string answerOf(const T& value) {
    // Relay answers are written with the encoder of the code under test, and decoded answers are
    // encoded again the same way. Equal text at both ends therefore means that the value survived
    // the decoding.
    auto encoded = encodeRelayValue(value);
    EXPECT_TRUE(encoded.has_value());
    return encoded.value_or("");
}

// What an operation ended with, reduced to something a table can hold.
struct Ending {
    // Empty when the answer decoded. When it is set, decoded stays an empty string, so a test
    // looks here first.
    std::optional<ServerCallError> error;
    std::string decoded;  // the answer re-encoded, when it decoded
};

// The completion keeps a reference to the vector, which must outlive the run loop pass that calls
// it. Endings are appended in the order the completions run, and the tests index them by that
// order.
template <class T>
RelayCompletion<T> endingInto(std::vector<Ending>& endings) {
    return [&endings](RelayResult<T> result) {
        if (result) {
            endings.push_back({std::nullopt, answerOf(*result)});
        } else {
            endings.push_back({result.error(), {}});
        }
    };
}

// Wires a client to the recording transport and a hand-driven loop. A test starts an operation,
// looks at the recorded request, supplies an answer through transport and calls
// runLoop.runPending() before it reads the result.
class RelayOperationsTest : public ::testing::Test {
protected:
    // The default base ends in "/api/" on purpose. Requests are expected under the server root, so
    // a client that merely appended its path to the base would fail the URL checks. Passing
    // std::nullopt gives a configuration with no server.
    PresenceRelayClient client(PelkoAuthSigner signer,
                               std::optional<std::string> base = "https://relay.example.test/api/") {
        FriendsConfig config{base ? ServerURL::parse(*base) : std::nullopt, "production"};
        // The lambda reads the member at each call instead of copying the time, so a test can move
        // clock forward after the client was made.
        return PresenceRelayClient(std::move(config), std::move(signer), PresenceHTTPTransport(transport),
                                   [this] { return clock; }, runLoop);
    }
    PresenceRelayClient accountClient(std::optional<std::string> base = "https://relay.example.test/api/") {
        return client(PelkoAuthSigner::account(identity), std::move(base));
    }
    // The signer decides more than the key. Under the device key a registration leaves the push
    // token out, and pushState becomes an intent or a plain read instead of a PUT of the state.
    PresenceRelayClient deviceClient() { return client(PelkoAuthSigner::device(deviceKey)); }
    Ed25519::PublicKey devicePublicKey() const {
        auto key = Ed25519::PublicKey::fromRaw(deviceKey.signing.rawPublicKey());
        EXPECT_TRUE(key.has_value());
        return *key;
    }

    // Must stay above transport, which is constructed from it: members are initialized in the
    // order of their declaration.
    ManualRunLoop runLoop;
    FakeHttpTransport transport{runLoop};
    FriendsIdentity identity = makeIdentity();
    PelkoDeviceKey deviceKey = makeDeviceKey();
    PresenceDate clock = PresenceDate::fromMillis(kT0 + 123);
};

// ---------------------------------------------------------------- every operation

struct OperationCase {
    // Becomes part of the generated test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts there.
    const char* name;
    // Starts the operation on the given client and sends its ending to the vector. Because the
    // callable takes both, one table serves the success test and the failure test.
    std::function<void(const PresenceRelayClient&, std::vector<Ending>&)> start;
    const char* method;
    std::string path;  // signed exactly so, and resolved against the server root
    json body;         // null: no body at all
    // Used twice: as the body the transport answers with and as the text expected after decoding
    // and encoding again. It therefore has to come from answerOf, not from hand-written JSON with
    // other spacing or key order.
    std::string answer;
};

// The callables capture their samples by value because they run long after this function has
// returned and its locals are gone.
std::vector<OperationCase> operationCases() {
    const PetState state = sampleState();
    // The id holds a space and a slash. Unencoded, the slash would split it into two path
    // segments, so the expected path is "mac%20a%2Fb".
    const RegisteredDevice device = sampleDevice("mac a/b", "tok-1");
    PetSyncSnapshot snapshot{state, {sampleDevice("mac-1"), sampleDevice("iphone-1")}, 5, std::nullopt};
    SyncedReminderPreferences prefs;
    prefs.sedentaryMinutes = 45;
    prefs.modifiedAt = kT0;
    // Out of id order and with only the first one numbered, so the expected body also fixes the
    // order and the missing sequence numbers.
    const std::vector<PetEvent> events{sampleEvent("e-2", 9), sampleEvent("e-1", std::nullopt)};

    return {
        {"registerDevice",
         [device](const auto& c, auto& e) {
             // The last flag puts "rejoin": true in the body. When it is false the key is left
             // out, which RegistrationTokenTest checks.
             c.registerDevice(device, false, true, endingInto<DeviceUpsertResponse>(e));
         },
         "PUT", "/v1/me/devices/mac%20a%2Fb",
         json{{"kind", "mac"},
              {"name", "Desk"},
              {"pushToken", "tok-1"},
              {"lastActiveAt", kT0},
              {"activeScore", 3},
              {"rejoin", true}},
         answerOf(DeviceUpsertResponse{sampleDevice("mac a/b"), state})},
        {"removeDevice",
         [](const auto& c, auto& e) { c.removeDevice("mac a/b", endingInto<DeviceRemoveResponse>(e)); }, "DELETE",
         "/v1/me/devices/mac%20a%2Fb", json(), answerOf(DeviceRemoveResponse{true, state})},
        {"fetchPet", [](const auto& c, auto& e) { c.fetchPet(endingInto<PetSyncSnapshot>(e)); }, "GET",
         "/v1/me/pet", json(), answerOf(snapshot)},
        {"pushStateAccountIgnoresIntent",
         [state](const auto& c, auto& e) {
             // An intent is passed along although the client signs with the account key. The
             // expected request is still the PUT of the whole state, with no trace of the intent.
             c.pushState(state, kHere, true, PetIntent::arrive(), endingInto<PetPushResponse>(e));
         },
         "PUT", "/v1/me/pet",
         json::parse(*encodeRelayBody(BodyPetState{state, kHere, true})),
         answerOf(PetPushResponse{state, true, true})},
        {"sendIntent",
         [](const auto& c, auto& e) {
             // The answer holds false and "busy" under status 200. That is a normal answer which
             // must decode, not an error.
             c.sendIntent(PetIntent::call(PetTravelReason::call), kHere, endingInto<PetIntentResponse>(e));
         },
         "POST", "/v1/me/pet/intents", json{{"intent", "call"}, {"deviceId", kHere}, {"reason", "call"}},
         answerOf(PetIntentResponse{state, false, std::string("busy")})},
        {"sendTravelIntent",
         [](const auto& c, auto& e) {
             c.sendTravelIntent(PresenceTravelIntent::depart, kHere, endingInto<PetIntentResponse>(e));
         },
         "POST", "/v1/me/pet/intents", json{{"intent", "depart"}, {"deviceId", kHere}},
         answerOf(PetIntentResponse{state, true, std::nullopt})},
        {"pushEvents",
         [events](const auto& c, auto& e) { c.pushEvents(events, endingInto<PetEventsPushResponse>(e)); }, "POST",
         "/v1/me/pet/events", json::parse(*encodeRelayBody(BodyEvents{makeWireEvents(events)})),
         answerOf(PetEventsPushResponse{1, 1, 10})},
        {"pushEventsEmpty",
         [](const auto& c, auto& e) { c.pushEvents({}, endingInto<PetEventsPushResponse>(e)); }, "POST",
         "/v1/me/pet/events", json{{"events", json::array()}}, answerOf(PetEventsPushResponse{0, 0, 3})},
        {"fetchEvents", [](const auto& c, auto& e) { c.fetchEvents(42, endingInto<PetEventsPage>(e)); }, "GET",
         "/v1/me/pet/events?after=42", json(),
         answerOf(PetEventsPage{{sampleEvent("e-1", 43), sampleEvent("e-2", 44)}, 44})},
        {"pushReminders",
         [prefs](const auto& c, auto& e) { c.pushReminders(kT0, prefs, endingInto<SyncedRemindersResponse>(e)); },
         "PUT", "/v1/me/reminders", json{{"quietUntil", kT0}, {"reminders", json::parse(answerOf(prefs))}},
         answerOf(SyncedRemindersResponse{kT0, prefs})},
        {"pushRemindersNothing",
         [](const auto& c, auto& e) {
             // With neither value given the body is an empty object, not a missing body: the row
             // expects json::object(), while rows that send no body use a null json().
             c.pushReminders(std::nullopt, std::nullopt, endingInto<SyncedRemindersResponse>(e));
         },
         "PUT", "/v1/me/reminders", json::object(), answerOf(SyncedRemindersResponse{0, std::nullopt})},
    };
}

class OperationTest : public RelayOperationsTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, SendsItsRequestAndDecodesItsAnswer) {
    const auto& c = GetParam();
    auto relay = accountClient();
    std::vector<Ending> endings;
    c.start(relay, endings);
    ASSERT_EQ(transport.requestCount(), 1u);
    const HttpRequest& request = transport.lastRequest();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.url, "https://relay.example.test" + c.path);
    EXPECT_EQ(request.timeoutSeconds, 15);
    // c.path serves both the URL check and this one, so a path that is encoded for the URL but
    // signed in its raw form fails here.
    EXPECT_TRUE(signedOver(request, c.path, identity.signing.publicKey()));
    if (c.body.is_null()) {
        EXPECT_FALSE(request.body.has_value());
    } else {
        ASSERT_TRUE(request.body.has_value());
        EXPECT_EQ(bodyJson(request), c.body) << *request.body;
    }
    // The index counts the requests recorded by this test's transport, starting at 0. The ending
    // is read only after the loop has run.
    transport.respond(0, 200, c.answer);
    runLoop.runPending();
    ASSERT_EQ(endings.size(), 1u);
    EXPECT_FALSE(endings[0].error.has_value());
    EXPECT_EQ(endings[0].decoded, c.answer);
}

// Every operation fails alike: the relay's status and code, a transport failure, an answer
// that does not decode, and no usable server before anything is sent.
TEST_P(OperationTest, FailsAsTheClientSays) {
    const auto& c = GetParam();
    auto relay = accountClient();
    std::vector<Ending> endings;
    // The same operation three times, so that requests 0, 1 and 2 can each fail in their own way.
    // Endings are expected in the same order.
    for (int i = 0; i < 3; ++i) c.start(relay, endings);
    ASSERT_EQ(transport.requestCount(), 3u);
    transport.respond(0, 503, R"({"error":"busy"})");
    transport.fail(1, HttpFailure{HttpFailure::Kind::timedOut, "slow"});
    // Valid JSON of the wrong shape: the answers in the table are objects, so an array gets
    // through the parser and fails in the decoding.
    transport.respond(2, 200, "[]");
    runLoop.runPending();
    ASSERT_EQ(endings.size(), 3u);
    EXPECT_EQ(endings[0].error, ServerCallError{FriendsError::server(503, "busy")});
    // The kind and text of the transport failure are not kept. A timeout here and a refused
    // connection in the device key test end in the same error.
    EXPECT_EQ(endings[1].error, ServerCallError{FriendsError::transport()});
    ASSERT_TRUE(endings[2].error.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(*endings[2].error));

    // Plain http to a host that is not this machine counts as no usable server. The completion
    // still runs and reports it, while the request count stays at 3.
    auto unconfigured = accountClient("http://relay.example.test");
    c.start(unconfigured, endings);
    runLoop.runPending();
    EXPECT_EQ(transport.requestCount(), 3u);
    ASSERT_EQ(endings.size(), 4u);
    EXPECT_EQ(endings[3].error, ServerCallError{FriendsError::notConfigured()});
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationTest, ::testing::ValuesIn(operationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- ids in paths

struct IDCase {
    const char* id;
    const char* encoded;
};

class PercentEncodedIDTest : public ::testing::TestWithParam<IDCase> {};

TEST_P(PercentEncodedIDTest, KeepsOnlyTheSafeSet) {
    EXPECT_EQ(percentEncodedID(GetParam().id), GetParam().encoded);
}

// Among the characters tried, letters, digits and "-", ".", "_", ":" stay, but "~" is encoded. The
// percent sign becomes "%25", so an id that looks encoded is not read back as something else. Only
// an id that is exactly "." or ".." has its dots encoded, since "..." and "a.." are no dot
// segments in a URL. Text outside ASCII goes byte by byte, as "%C3%A9" shows.
INSTANTIATE_TEST_SUITE_P(Ids, PercentEncodedIDTest,
                         ::testing::Values(IDCase{"Mac-01.a_b:c", "Mac-01.a_b:c"}, IDCase{"a b", "a%20b"},
                                           IDCase{"a/b", "a%2Fb"}, IDCase{"a~b", "a%7Eb"},
                                           IDCase{"x?y=1&z#", "x%3Fy%3D1%26z%23"}, IDCase{"50%", "50%25"},
                                           IDCase{"..", "%2E%2E"}, IDCase{".", "%2E"},
                                           IDCase{"...", "..."}, IDCase{"a..", "a.."}, IDCase{"\xc3\xa9", "%C3%A9"}, IDCase{"", ""}));

TEST_F(RelayOperationsTest, DotSegmentIdStaysInsideTheDevicePath) {
    // Left as is, ".." would resolve the removal to "/v1/me/".
    auto relay = accountClient();
    std::vector<Ending> endings;
    relay.removeDevice("..", endingInto<DeviceRemoveResponse>(endings));
    relay.registerDevice(sampleDevice("."), false, false, endingInto<DeviceUpsertResponse>(endings));
    ASSERT_EQ(transport.requestCount(), 2u);
    EXPECT_EQ(transport.request(0).url, "https://relay.example.test/v1/me/devices/%2E%2E");
    // The signature covers the encoded form. Were the raw ".." signed, it would not match the path
    // in the URL.
    EXPECT_TRUE(signedOver(transport.request(0), "/v1/me/devices/%2E%2E", identity.signing.publicKey()));
    EXPECT_EQ(transport.request(1).url, "https://relay.example.test/v1/me/devices/%2E");
}

// ---------------------------------------------------------------- registration bodies

struct TokenCase {
    const char* name;
    bool deviceSigner;
    std::optional<std::string> token;
    bool clearPushToken;
    json expected;  // the "pushToken" value; discarded: no key at all
};

class RegistrationTokenTest : public RelayOperationsTest, public ::testing::WithParamInterface<TokenCase> {};

// Under the device key "pushToken" never appears, whatever the token and the clear flag say. Under
// the account key it carries the token, is null when clearing, and is absent when there is neither
// a token nor a request to clear.
TEST_P(RegistrationTokenTest, TokenFollowsTheSigner) {
    const auto& c = GetParam();
    auto relay = c.deviceSigner ? deviceClient() : accountClient();
    std::vector<Ending> endings;
    relay.registerDevice(sampleDevice(kHere, c.token), c.clearPushToken, false,
                         endingInto<DeviceUpsertResponse>(endings));
    ASSERT_EQ(transport.requestCount(), 1u);
    const json body = bodyJson(transport.lastRequest());
    // The flag was passed as false, and that must leave the key out instead of writing false.
    EXPECT_FALSE(body.contains("rejoin"));
    // Absence needs a marker other than null because null is itself an expected value:
    // accountClearing must send "pushToken": null.
    if (c.expected.is_discarded()) {
        EXPECT_FALSE(body.contains("pushToken")) << body.dump();
    } else {
        ASSERT_TRUE(body.contains("pushToken")) << body.dump();
        EXPECT_EQ(body["pushToken"], c.expected);
    }
    if (c.deviceSigner) {
        EXPECT_TRUE(signedOver(transport.lastRequest(), "/v1/me/devices/mac-1", devicePublicKey()));
    }
}

// Clearing wins over a token that is still set: "tok" with the clear flag gives null, the same as
// no token with the flag.
INSTANTIATE_TEST_SUITE_P(
    Tokens, RegistrationTokenTest,
    ::testing::Values(TokenCase{"deviceWithToken", true, "tok", false, json(json::value_t::discarded)},
                      TokenCase{"deviceClearing", true, "tok", true, json(json::value_t::discarded)},
                      TokenCase{"accountWithToken", false, "tok", false, json("tok")},
                      TokenCase{"accountNoToken", false, std::nullopt, false, json(json::value_t::discarded)},
                      TokenCase{"accountClearing", false, "tok", true, json(nullptr)},
                      TokenCase{"accountClearingNoToken", false, std::nullopt, true, json(nullptr)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- intents

struct IntentBodyCase {
    const char* name;
    PetIntent intent;
    json expected;
};

class IntentBodyTest : public ::testing::TestWithParam<IntentBodyCase> {};

// Checks the body without a client or signature. The comparison is of the whole object, so a key
// that belongs to another kind of intent fails the case.
TEST_P(IntentBodyTest, CarriesOnlyItsCasePayload) {
    const auto& c = GetParam();
    auto encoded = encodeRelayBody(makeIntentBody(c.intent, kHere));
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(json::parse(*encoded), c.expected);
}

// A call without a reason leaves the key out, not null. A false for following is still written as
// "enabled": false, since dropping it would lose the very thing the intent asks for.
INSTANTIATE_TEST_SUITE_P(
    Intents, IntentBodyTest,
    ::testing::Values(
        IntentBodyCase{"callFollow", PetIntent::call(PetTravelReason::follow),
                       json{{"intent", "call"}, {"deviceId", kHere}, {"reason", "follow"}}},
        IntentBodyCase{"callNoReason", PetIntent::call(std::nullopt), json{{"intent", "call"}, {"deviceId", kHere}}},
        IntentBodyCase{"leaveBedtime", PetIntent::leave(PetTravelReason::bedtime),
                       json{{"intent", "leave"}, {"deviceId", kHere}, {"reason", "bedtime"}}},
        IntentBodyCase{"leaveDeviceAway", PetIntent::leave(PetTravelReason::deviceAway),
                       json{{"intent", "leave"}, {"deviceId", kHere}, {"reason", "deviceAway"}}},
        IntentBodyCase{"followOff", PetIntent::setFollow(false),
                       json{{"intent", "setFollow"}, {"deviceId", kHere}, {"enabled", false}}},
        IntentBodyCase{"skin", PetIntent::setSkin("builtin.fox"),
                       json{{"intent", "setSkin"}, {"deviceId", kHere}, {"skinId", "builtin.fox"}}},
        IntentBodyCase{"arrive", PetIntent::arrive(), json{{"intent", "arrive"}, {"deviceId", kHere}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayOperationsTest, TravelIntentsUseTheirWireNames) {
    auto relay = accountClient();
    std::vector<Ending> endings;
    // Three sends before any answer, so the requests can be compared by index with the names
    // below. Keep both lists in the same order.
    for (auto intent : {PresenceTravelIntent::hold, PresenceTravelIntent::depart, PresenceTravelIntent::cancel})
        relay.sendTravelIntent(intent, kHere, endingInto<PetIntentResponse>(endings));
    ASSERT_EQ(transport.requestCount(), 3u);
    const char* names[] = {"hold", "depart", "cancel"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(bodyJson(transport.request(i)), (json{{"intent", names[i]}, {"deviceId", kHere}}));
}

// ---------------------------------------------------------------- pushState, device key

TEST_F(RelayOperationsTest, DeviceKeyPushRestatesTheTravelHereAsACall) {
    // The device key does not upload the state. The client finds a travel to kHere in it and asks
    // for the same thing as an intent: call, from "mac-1", with the reason "follow".
    auto relay = deviceClient();
    std::vector<PetPushResponse> pushed;
    relay.pushState(followingHere(), kHere, true, std::nullopt, [&](RelayResult<PetPushResponse> r) {
        // A failed ASSERT leaves only this lambda. The test itself then stops at the size check
        // further down, because nothing was pushed.
        ASSERT_TRUE(r.has_value());
        pushed.push_back(*r);
    });
    ASSERT_EQ(transport.requestCount(), 1u);
    const HttpRequest& request = transport.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://relay.example.test/v1/me/pet/intents");
    EXPECT_EQ(bodyJson(request), (json{{"intent", "call"}, {"deviceId", kHere}, {"reason", "follow"}}));
    EXPECT_TRUE(signedOver(request, "/v1/me/pet/intents", devicePublicKey()));

    // The version differs from the 4 that was pushed, so the check can tell the relay's state from
    // an echo of the caller's own.
    PetState relayState = sampleState();
    relayState.version = 11;
    transport.respond(0, 200, answerOf(PetIntentResponse{relayState, false, std::string("stale")}));
    runLoop.runPending();
    ASSERT_EQ(pushed.size(), 1u);
    // State and verdict are taken over from the intent's answer, here version 11 and false. The
    // reason "stale" has no place in a push response.
    EXPECT_EQ(pushed[0], (PetPushResponse{relayState, false, false}));
    // A refusal is final for this push: no second request follows it.
    EXPECT_EQ(transport.requestCount(), 1u);
}

// The state is the same travel to kHere as before, but an intent given by the caller replaces the
// one derived from it. Only setSkin goes out, not a call as well.
TEST_F(RelayOperationsTest, DeviceKeyPushSendsTheGivenIntent) {
    auto relay = deviceClient();
    std::vector<PetPushResponse> pushed;
    relay.pushState(followingHere(), kHere, false, PetIntent::setSkin("builtin.fox"),
                    [&](RelayResult<PetPushResponse> r) { pushed.push_back(r.value_or(PetPushResponse{})); });
    ASSERT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(bodyJson(transport.lastRequest()),
              (json{{"intent", "setSkin"}, {"deviceId", kHere}, {"skinId", "builtin.fox"}}));
    transport.respond(0, 200, answerOf(PetIntentResponse{sampleState(), true, std::nullopt}));
    runLoop.runPending();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0], (PetPushResponse{sampleState(), true, false}));
}

TEST_F(RelayOperationsTest, DeviceKeyPushWithNothingToAskReadsThePetBack) {
    // Held by the phone, follow-you and skin changed by the phone: nothing of this device's
    // to restate.
    auto relay = deviceClient();
    // Whole results are kept here, since the later part of the test reads errors as well as
    // values.
    std::vector<RelayResult<PetPushResponse>> pushed;
    relay.pushState(sampleState(), kHere, true, std::nullopt,
                    [&](RelayResult<PetPushResponse> r) { pushed.push_back(std::move(r)); });
    ASSERT_EQ(transport.requestCount(), 1u);
    EXPECT_EQ(transport.lastRequest().method, "GET");
    EXPECT_EQ(transport.lastRequest().url, "https://relay.example.test/v1/me/pet");
    EXPECT_FALSE(transport.lastRequest().body.has_value());
    EXPECT_TRUE(signedOver(transport.lastRequest(), "/v1/me/pet", devicePublicKey()));

    PetState relayState = sampleState();
    relayState.version = 12;
    // The snapshot is turned into a push response: its state with version 12, then true and false.
    // The caller gets the relay's view although nothing was changed.
    transport.respond(0, 200, answerOf(PetSyncSnapshot{relayState, {}, std::nullopt, std::nullopt}));
    runLoop.runPending();
    ASSERT_EQ(pushed.size(), 1u);
    ASSERT_TRUE(pushed[0].has_value());
    EXPECT_EQ(*pushed[0], (PetPushResponse{relayState, true, false}));

    // The one request's failure is the push's.
    relay.pushState(sampleState(), kHere, true, std::nullopt,
                    [&](RelayResult<PetPushResponse> r) { pushed.push_back(std::move(r)); });
    // The second push takes the intent route while the one before it reads the pet, so both routes
    // are made to fail. Request 0 is already answered, which is why the failures go to 1 and 2.
    relay.pushState(followingHere(), kHere, true, std::nullopt,
                    [&](RelayResult<PetPushResponse> r) { pushed.push_back(std::move(r)); });
    transport.respond(1, 403, R"({"error":"device_removed"})");
    transport.fail(2, HttpFailure{HttpFailure::Kind::connectionFailed, "refused"});
    runLoop.runPending();
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[1].error(), ServerCallError{FriendsError::server(403, "device_removed")});
    EXPECT_EQ(pushed[2].error(), ServerCallError{FriendsError::transport()});
    // One request from the first push and one from each failed push: neither failure leads to a
    // retry or to the other route.
    EXPECT_EQ(transport.requestCount(), 3u);
}

// ---------------------------------------------------------------- events and bounds

TEST_F(RelayOperationsTest, EventCursorIsPlainDecimal) {
    auto relay = accountClient();
    std::vector<Ending> endings;
    // Zero is still written out, a negative cursor goes through unclamped, and the largest 64-bit
    // value keeps its 19 digits, which a detour through a double would not.
    for (std::int64_t after : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{9'223'372'036'854'775'807}})
        relay.fetchEvents(after, endingInto<PetEventsPage>(endings));
    ASSERT_EQ(transport.requestCount(), 3u);
    EXPECT_EQ(transport.request(0).url, "https://relay.example.test/v1/me/pet/events?after=0");
    EXPECT_EQ(transport.request(1).url, "https://relay.example.test/v1/me/pet/events?after=-1");
    EXPECT_EQ(transport.request(2).url, "https://relay.example.test/v1/me/pet/events?after=9223372036854775807");
    EXPECT_TRUE(signedOver(transport.request(1), "/v1/me/pet/events?after=-1", identity.signing.publicKey()));
}

TEST_F(RelayOperationsTest, UploadedEventsKeepOrderAndLeaveTheirSequenceOut) {
    auto relay = accountClient();
    std::vector<Ending> endings;
    // The order b, a, c is sorted neither by id nor by sequence number, so a sort on either would
    // show.
    relay.pushEvents({sampleEvent("b", 7), sampleEvent("a", std::nullopt), sampleEvent("c", 2)},
                     endingInto<PetEventsPushResponse>(endings));
    const json events = bodyJson(transport.lastRequest())["events"];
    ASSERT_EQ(events.size(), 3u);
    const char* ids[] = {"b", "a", "c"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]["id"], ids[i]);
        // Holds for "b" and "c" too, which were given the numbers 7 and 2: the field is dropped,
        // not just skipped when it is empty.
        EXPECT_FALSE(events[i].contains("seq"));
        EXPECT_EQ(events[i]["type"], "skinChanged");
        EXPECT_EQ(events[i]["deviceId"], kHere);
    }
}

// The limits are inclusive: 500 events and 64 devices decode, while 501 and 65 fail. One entry too
// many rejects the whole answer; the list is not cut to size.
TEST_F(RelayOperationsTest, OversizedListsFailTheAnswer) {
    auto relay = accountClient();
    std::vector<Ending> endings;
    // Two requests of each kind go out first, one for an answer at the limit and one for an answer
    // just past it. They are answered by index, 0 to 3.
    relay.fetchEvents(0, endingInto<PetEventsPage>(endings));
    relay.fetchEvents(0, endingInto<PetEventsPage>(endings));
    relay.fetchPet(endingInto<PetSyncSnapshot>(endings));
    relay.fetchPet(endingInto<PetSyncSnapshot>(endings));

    PetEventsPage page;
    for (int i = 0; i < 500; ++i) page.events.push_back(sampleEvent("e" + std::to_string(i), i + 1));
    page.next = 500;
    transport.respond(0, 200, answerOf(page));
    // The same page grows by one entry instead of being built anew, so its length is what
    // separates the accepted answer from the refused one.
    page.events.push_back(sampleEvent("e500", 501));
    transport.respond(1, 200, answerOf(page));
    PetSyncSnapshot snapshot{sampleState(), {}, std::nullopt, std::nullopt};
    for (int i = 0; i < 64; ++i) snapshot.devices.push_back(sampleDevice("d" + std::to_string(i)));
    transport.respond(2, 200, answerOf(snapshot));
    snapshot.devices.push_back(sampleDevice("d64"));
    transport.respond(3, 200, answerOf(snapshot));
    runLoop.runPending();

    ASSERT_EQ(endings.size(), 4u);
    EXPECT_FALSE(endings[0].error.has_value());
    ASSERT_TRUE(endings[1].error.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(*endings[1].error));
    EXPECT_FALSE(endings[2].error.has_value());
    ASSERT_TRUE(endings[3].error.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonDecodeError>(*endings[3].error));
}

// ---------------------------------------------------------------- the live request

struct LiveCase {
    const char* name;
    const char* base;
    // No value and an empty string both leave the query out, as the tlsPort and loopback cases
    // show.
    std::optional<std::string> deviceId;
    const char* url;
    // What the signature covers: path and query as they stand in the URL, without scheme, host or
    // port.
    const char* signedPath;
};

class LiveRequestTest : public RelayOperationsTest, public ::testing::WithParamInterface<LiveCase> {};

// makeLiveRequest hands its result back directly, so neither an answer nor a loop pass is needed.
// It only prepares the request, and the transport must not have seen it.
TEST_P(LiveRequestTest, SignedSocketRequest) {
    const auto& c = GetParam();
    auto relay = accountClient(c.base);
    // The view points into the test parameter, which outlives the call, so the id needs no copy.
    const std::optional<std::string_view> id =
        c.deviceId ? std::optional<std::string_view>(*c.deviceId) : std::nullopt;
    auto request = relay.makeLiveRequest(id);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->url, c.url);
    EXPECT_FALSE(request->body.has_value());
    EXPECT_EQ(request->timeoutSeconds, 15);
    EXPECT_TRUE(signedOver(*request, c.signedPath, identity.signing.publicKey()));
    EXPECT_EQ(transport.requestCount(), 0u) << "built, never sent";
}

// https becomes wss, and http becomes ws for an address on this machine. A scheme in capitals is
// accepted, the port is kept, and the base's own path ("/api/", "/x/") is dropped. The id is
// encoded in the query just as it is in a path.
INSTANTIATE_TEST_SUITE_P(
    Live, LiveRequestTest,
    ::testing::Values(LiveCase{"tls", "https://relay.example.test/api/", std::string("mac-1"),
                               "wss://relay.example.test/v1/me/live?device=mac-1", "/v1/me/live?device=mac-1"},
                      LiveCase{"tlsPort", "HTTPS://relay.example.test:8443", std::nullopt,
                               "wss://relay.example.test:8443/v1/me/live", "/v1/me/live"},
                      LiveCase{"loopback", "http://127.0.0.1:4567", std::string(""), "ws://127.0.0.1:4567/v1/me/live",
                               "/v1/me/live"},
                      LiveCase{"encodedId", "http://localhost:9000/x/", std::string("mac a/b"),
                               "ws://localhost:9000/v1/me/live?device=mac%20a%2Fb",
                               "/v1/me/live?device=mac%20a%2Fb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayOperationsTest, LiveRequestNeedsAUsableServerAndIsFreshEachTime) {
    EXPECT_EQ(accountClient(std::nullopt).makeLiveRequest(kHere).error(),
              ServerCallError{FriendsError::notConfigured()});
    // A plain socket off this machine would carry the signature in the clear.
    EXPECT_EQ(accountClient("http://relay.example.test").makeLiveRequest(kHere).error(),
              ServerCallError{FriendsError::notConfigured()});

    auto relay = deviceClient();
    auto first = relay.makeLiveRequest(kHere);
    // The client already exists when the time moves. A timestamp fixed at construction, or a
    // cached first request, would fail the check on the second header.
    clock = clock.plusSeconds(30);
    auto second = relay.makeLiveRequest(kHere);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(headerTimestamp(*first), kT0 + 123);
    // 123 ms from the fixture plus 30 seconds: 123 + 30,000 = 30,123.
    EXPECT_EQ(headerTimestamp(*second), kT0 + 30'123);
    EXPECT_TRUE(signedOver(*second, "/v1/me/live?device=mac-1", devicePublicKey()));
}

// Push tokens, signatures and bodies never reach the log.
TEST_F(RelayOperationsTest, NothingReachesTheLog) {
    std::vector<std::string> lines;
    // The sink refers to the local vector, so it has to be replaced before lines goes out of
    // scope. No ASSERT stands between here and the reset, since a failing one would return early
    // and leave the sink in place.
    setLogSink([&lines](std::string_view, std::string_view line) { lines.emplace_back(line); });
    auto relay = accountClient();
    std::vector<Ending> endings;
    relay.registerDevice(sampleDevice(kHere, "secret-token"), false, false, endingInto<DeviceUpsertResponse>(endings));
    relay.pushState(sampleState(), kHere, false, std::nullopt, endingInto<PetPushResponse>(endings));
    (void)relay.makeLiveRequest(kHere);
    (void)deviceClient().makeLiveRequest(kHere);
    // A refused signature and an answer that is not JSON: two failures whose error text or body a
    // client might be tempted to log.
    transport.respond(0, 401, R"({"error":"bad_signature"})");
    transport.respond(1, 200, "not json");
    runLoop.runPending();
    setLogSink({});
    // Shows that both completions ran, so the empty log does not simply come from nothing having
    // happened.
    EXPECT_EQ(endings.size(), 2u);
    // Stricter than a search for the token: a single line of any content fails the test.
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace nappaw
