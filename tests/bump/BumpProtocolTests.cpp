// The bump wire protocol: the literal JSON form, round trips of every message, the
// receiver's version and echo rules, and hostile envelopes refused as a whole.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bump/BumpProtocol.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

// The skin makes this pet a dog, which is where the species in the expected JSON comes from, as no
// species is passed.
BumpPetSnapshot protocolPet() { return BumpPetSnapshot("pet-1", "session-a", "小林", "团子", "builtin.zodu"); }

// Sender and version are fixed, so tests vary only the message and, where it matters, the sequence
// number.
BumpEnvelope envelopeWith(BumpMessage message, std::int64_t seq = 1) {
    return BumpEnvelope{BumpVisitProtocol::version, seq, "session-a", std::move(message)};
}

// Parsing the encoded text again makes comparisons independent of member order and spacing.
json encodedJson(const BumpEnvelope& envelope) { return json::parse(encodeBumpEnvelope(envelope)); }

// A valid handoff envelope as a peer would write it, for the hostile cases to spoil.
json validHandoffJson() {
    // The entry height 0.95 lies above the 0.85 the payload constructor allows, so a decoder that
    // clamped it would be noticed. The sender is session-b, which makes session-a the natural
    // receiver.
    return json::parse(R"({
      "v": 1, "seq": 7, "senderSessionId": "session-b",
      "message": {"handoff": {"_0": {
        "handoffId": "h-1",
        "pet": {"petId": "p", "homeSessionId": "session-b", "ownerNickname": "n", "petName": "m",
                "skinId": "builtin.77art", "species": "cat"},
        "entryEdge": "left", "entryY": 0.95, "style": "jump"}}}
    })");
}

TEST(BumpProtocolTest, EncodesTheNestedCaseFormWithRawValues) {
    const json bye = encodedJson(envelopeWith(BumpByePayload{BumpByeReason::separated}, 3));
    // A message is an object with one member named after its case, and the payload sits under "_0"
    // inside it. Peers read exactly this form, so renaming a case or a field breaks the exchange
    // with them.
    EXPECT_EQ(bye, json::parse(R"({"v":1,"seq":3,"senderSessionId":"session-a",
                                   "message":{"bye":{"_0":{"reason":"separated"}}}})"));

    const json handoff =
        encodedJson(envelopeWith(BumpHandoffPayload("h-1", protocolPet(), BumpEdge::right, 0.5, BumpCrossStyle::jump)));
    const json& payload = handoff.at("message").at("handoff").at("_0");
    // Enums travel as their names, not as numbers, so their order in the code may change but their
    // spelling may not.
    EXPECT_EQ(payload.at("entryEdge"), "right");
    EXPECT_EQ(payload.at("style"), "jump");
    EXPECT_EQ(payload.at("entryY"), 0.5);
    EXPECT_EQ(payload.at("pet"), json::parse(R"({"petId":"pet-1","homeSessionId":"session-a","ownerNickname":"小林",
                                                 "petName":"团子","skinId":"builtin.zodu","species":"dog"})"));
}

TEST(BumpProtocolTest, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
    // Both empty optionals vanish from the payload; they are not written as null.
    const json beat = encodedJson(envelopeWith(BumpBeatPayload{"b-1", BumpBeatKind::noseboop, {}, {}}));
    EXPECT_EQ(beat.at("message").at("beat").at("_0"), json::parse(R"({"beatId":"b-1","kind":"noseboop"})"));

    const json hello = encodedJson(envelopeWith(BumpHelloPayload{"session-a", protocolPet(), std::nullopt, true}));
    EXPECT_FALSE(hello.at("message").at("hello").at("_0").contains("friendIdentityId"));

    json withNull = hello;
    // A peer may write the absent member as null instead. Both forms must decode to an empty
    // optional, unlike a required member, where null is an error.
    withNull["message"]["hello"]["_0"]["friendIdentityId"] = nullptr;
    for (const json& document : {hello, withNull}) {
        auto decoded = decodeBumpEnvelope(document.dump());
        // The text after the assertion is evaluated only when it fails, so error() is not called
        // on a successful result.
        ASSERT_TRUE(decoded.has_value()) << decoded.error().description;
        EXPECT_EQ(std::get<BumpHelloPayload>(decoded->message).friendIdentityId, std::nullopt);
    }
}

TEST(BumpProtocolTest, EveryMessageSurvivesARoundTrip) {
    // The payloads fill their optional fields and use values such as unlinked and friendRequest
    // that the literal JSON tests do not cover.
    const BumpMessage messages[] = {
        BumpHelloPayload{"session-a", protocolPet(), "friend-9", false},
        BumpLinkPayload{BumpEdge::top, BumpLinkState::unlinked},
        BumpHandoffPayload("h-2", protocolPet(), BumpEdge::bottom, 0.61, BumpCrossStyle::walk),
        BumpAckPayload{"h-2"},
        BumpBeatPayload{"b-2", BumpBeatKind::friendRequest, "pet-1", "INVITE-42"},
        BumpByePayload{BumpByeReason::userClosed},
    };
    std::int64_t seq = 0;
    for (const BumpMessage& message : messages) {
        // The sequence number rises with each message, so the comparison of whole envelopes would
        // also notice one that was lost or fixed.
        const BumpEnvelope sent = envelopeWith(message, ++seq);
        auto received = decodeBumpEnvelope(encodeBumpEnvelope(sent));
        ASSERT_TRUE(received.has_value()) << bumpMessageCaseName(message) << ": " << received.error().description;
        EXPECT_EQ(*received, sent) << bumpMessageCaseName(message);
    }
}

TEST(BumpProtocolTest, DecodingKeepsEntryYAsSentAndTheConstructorClampsIt) {
    auto decoded = decodeBumpEnvelope(validHandoffJson().dump());
    ASSERT_TRUE(decoded.has_value());
    // Decoding fills the field directly and keeps 0.95 as sent. Code that places the pet can
    // therefore not rely on the constructor's range for a decoded payload.
    EXPECT_EQ(std::get<BumpHandoffPayload>(decoded->message).entryY, 0.95);

    struct Case {
        double given;
        double kept;
    };
    // Heights are held between 0.2 and 0.85. NaN compares false with everything and needs its own
    // answer, which is the lower limit.
    for (const Case& c : {Case{0.1, 0.2}, Case{0.9, 0.85}, Case{0.5, 0.5},
                          Case{std::numeric_limits<double>::quiet_NaN(), 0.2}}) {
        EXPECT_EQ(BumpHandoffPayload("h", protocolPet(), BumpEdge::left, c.given, BumpCrossStyle::walk).entryY, c.kept)
            << c.given;
    }
}

TEST(BumpProtocolTest, SpeciesComesFromTheSkinOnlyWhenNotGiven) {
    EXPECT_EQ(BumpPetSnapshot("p", "s", "n", "m", "builtin.zodu").species, BumpSpecies::dog);
    // The skin id is searched for the name anywhere in it and without regard to case, so
    // custom.ZODU.v2 is a dog as well.
    EXPECT_EQ(BumpPetSnapshot("p", "s", "n", "m", "custom.ZODU.v2").species, BumpSpecies::dog);
    EXPECT_EQ(BumpPetSnapshot("p", "s", "n", "m", "builtin.77art").species, BumpSpecies::cat);
    // A species passed in wins over the one the skin suggests.
    EXPECT_EQ(BumpPetSnapshot("p", "s", "n", "m", "builtin.zodu", BumpSpecies::cat).species, BumpSpecies::cat);
}

TEST(BumpProtocolTest, ReceiverIgnoresOtherVersionsAndItsOwnEcho) {
    json v2 = validHandoffJson();
    v2["v"] = 2;
    auto decoded = decodeBumpEnvelope(v2.dump());
    // Another version is no decoding error: the envelope is read and only then turned down.
    // Session-a would accept it otherwise, so the version alone decides.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(bumpEnvelopeIsForReceiver(*decoded, "session-a"));

    auto echo = decodeBumpEnvelope(validHandoffJson().dump());
    ASSERT_TRUE(echo.has_value());
    // The envelope comes from session-b, so session-b sees its own echo and ignores it, while
    // session-a takes the same envelope.
    EXPECT_FALSE(bumpEnvelopeIsForReceiver(*echo, "session-b"));
    EXPECT_TRUE(bumpEnvelopeIsForReceiver(*echo, "session-a"));
}

TEST(BumpProtocolTest, UnknownMembersAndAnExtraNonCaseMemberAreIgnored) {
    json document = validHandoffJson();
    document["extra"] = {1, 2};
    // Case names are matched exactly, so "Hello" is just an unknown member and does not count as a
    // second case beside "handoff".
    document["message"]["Hello"] = "not a case";
    document["message"]["handoff"]["_0"]["pet"]["colour"] = "orange";
    // Inside the case object only "_0" is read; a member next to it does no harm.
    document["message"]["handoff"]["note"] = true;
    auto decoded = decodeBumpEnvelope(document.dump());
    ASSERT_TRUE(decoded.has_value()) << decoded.error().description;
    EXPECT_EQ(std::get<BumpHandoffPayload>(decoded->message).handoffId, "h-1");
}

// A document that must be refused, with the kind of error and the dotted path to the member at
// fault. The path is empty when the document as a whole is refused.
struct HostileEnvelope {
    const char* name;
    std::string document;
    BumpDecodeError::Kind kind;
    const char* path;
};

// Each case starts from a fresh valid envelope, so the one change made by the callback is the only
// reason for the refusal.
json spoiled(const std::function<void(json&)>& spoil) {
    json document = validHandoffJson();
    spoil(document);
    return document;
}

std::vector<HostileEnvelope> hostileEnvelopes() {
    using K = BumpDecodeError::Kind;
    json padded = validHandoffJson();
    // The padding alone is as long as the limit, so the whole document exceeds it. As unknown
    // members are ignored, size is the only thing wrong.
    padded["padding"] = std::string(BumpVisitProtocol::maxEnvelopeBytes, 'x');
    // The kinds differ by what went wrong: a missing member is keyNotFound, null in a required one
    // valueNotFound, a wrong JSON type typeMismatch. A right type with an unusable value, such as
    // 1.5 for seq or "Left" for an edge, is dataCorrupted. A wrong number of known cases is
    // reported as typeMismatch at "message".
    return {
        {"oversize", padded.dump(), K::tooLarge, ""},
        {"not json", "{\"v\": 1,", K::notJson, ""},
        {"array", "[1, 2]", K::typeMismatch, ""},
        {"two cases", spoiled([](json& j) { j["message"]["bye"] = {{"_0", {{"reason", "separated"}}}}; }).dump(),
         K::typeMismatch, "message"},
        {"no case", json::parse(R"({"v":1,"seq":1,"senderSessionId":"s","message":{}})").dump(), K::typeMismatch,
         "message"},
        {"capitalised case",
         spoiled([](json& j) { j["message"] = {{"Handoff", j["message"]["handoff"]}}; }).dump(), K::typeMismatch,
         "message"},
        {"null required member", spoiled([](json& j) { j["message"]["handoff"]["_0"]["handoffId"] = nullptr; }).dump(),
         K::valueNotFound, "message.handoff._0.handoffId"},
        {"missing species", spoiled([](json& j) { j["message"]["handoff"]["_0"]["pet"].erase("species"); }).dump(),
         K::keyNotFound, "message.handoff._0.pet.species"},
        {"case without _0", spoiled([](json& j) { j["message"]["handoff"] = {{"_1", j["message"]["handoff"]["_0"]}}; })
                                .dump(),
         K::keyNotFound, "message.handoff._0"},
        {"v as text", spoiled([](json& j) { j["v"] = "1"; }).dump(), K::typeMismatch, "v"},
        {"seq as fraction", spoiled([](json& j) { j["seq"] = 1.5; }).dump(), K::dataCorrupted, "seq"},
        {"message not an object", spoiled([](json& j) { j["message"] = "handoff"; }).dump(), K::typeMismatch,
         "message"},
        {"capitalised edge", spoiled([](json& j) { j["message"]["handoff"]["_0"]["entryEdge"] = "Left"; }).dump(),
         K::dataCorrupted, "message.handoff._0.entryEdge"},
        {"unknown style", spoiled([](json& j) { j["message"]["handoff"]["_0"]["style"] = "run"; }).dump(),
         K::dataCorrupted, "message.handoff._0.style"},
        {"entryY as text", spoiled([](json& j) { j["message"]["handoff"]["_0"]["entryY"] = "0.5"; }).dump(),
         K::typeMismatch, "message.handoff._0.entryY"},
        {"supportsUWB as 1",
         json::parse(R"({"v":1,"seq":1,"senderSessionId":"s","message":{"hello":{"_0":{"sessionId":"s",
            "pet":{"petId":"p","homeSessionId":"s","ownerNickname":"","petName":"","skinId":"","species":"cat"},
            "supportsUWB":1}}}})")
             .dump(),
         K::typeMismatch, "message.hello._0.supportsUWB"},
        {"text over 1 KiB",
         spoiled([](json& j) { j["message"]["handoff"]["_0"]["pet"]["petName"] = std::string(1025, 'n'); }).dump(),
         K::textTooLong, "message.handoff._0.pet.petName"},
    };
}

TEST(BumpProtocolTest, HostileEnvelopesFailAsAWhole) {
    for (const HostileEnvelope& c : hostileEnvelopes()) {
        auto decoded = decodeBumpEnvelope(c.document);
        // The error may be read only from a failed result, so a document that decodes by mistake
        // ends the test here.
        ASSERT_FALSE(decoded.has_value()) << c.name;
        EXPECT_EQ(decoded.error().kind, c.kind) << c.name << ": " << decoded.error().description;
        EXPECT_EQ(decoded.error().path, c.path) << c.name;
    }
}

TEST(BumpProtocolTest, MessageCaseCountErrorNamesItsRule) {
    // The empty hello payload would fail on its own for its missing members. The error names the
    // number of keys instead, so the cases are counted before a payload is decoded.
    auto decoded = decodeBumpEnvelope(
        R"({"v":1,"seq":1,"senderSessionId":"s","message":{"hello":{"_0":{}},"bye":{"_0":{"reason":"separated"}}}})");
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error().description, "Invalid number of keys found, expected one.");
}

TEST(BumpProtocolTest, LimitsAreExactAtTheirEdges) {
    json longest = validHandoffJson();
    // A text of exactly the maximum length is accepted; the hostile case with 1025 bytes covers
    // the other side.
    longest["message"]["handoff"]["_0"]["pet"]["petName"] = std::string(BumpVisitProtocol::maxTextBytes, 'n');
    EXPECT_TRUE(decodeBumpEnvelope(longest.dump()).has_value());

    json padded = validHandoffJson();
    const std::size_t base = padded.dump().size();
    padded["pad"] = "";
    // The empty member costs a fixed 9 bytes: comma, quoted name, colon and two quotes. Each x
    // then adds one byte without escaping, so filling the rest reaches the limit exactly.
    const std::size_t overhead = padded.dump().size() - base;
    padded["pad"] = std::string(BumpVisitProtocol::maxEnvelopeBytes - base - overhead, 'x');
    // If the sum were off, the next check would pass without testing the limit, so the size is
    // confirmed first.
    ASSERT_EQ(padded.dump().size(), BumpVisitProtocol::maxEnvelopeBytes);
    EXPECT_TRUE(decodeBumpEnvelope(padded.dump()).has_value());
}

}  // namespace
}  // namespace nappaw
