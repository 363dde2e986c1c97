#pragma once
// The bump visit's wire protocol: the value types two devices exchange while their screens
// touch, and the JSON form of one envelope. Plain values, copied and compared field by
// field; the transport that carries the bytes is the host's business.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nappaw {

namespace BumpVisitProtocol {
// Names the protocol to a transport; the engine itself never reads it.
inline constexpr std::string_view protocolId = "pelko-bump";
// The only version; written into every envelope and required by every receiver.
inline constexpr std::int64_t version = 1;
// A real envelope is well under 8 KiB (six short texts at most); anything larger is refused
// before it is parsed.
inline constexpr std::size_t maxEnvelopeBytes = 16 * 1024;
// Ids, names and codes are short; a longer text from a peer is refused.
inline constexpr std::size_t maxTextBytes = 1024;
}  // namespace BumpVisitProtocol

enum class BumpSpecies { cat, dog };
enum class BumpEdge { left, right, top, bottom };
enum class BumpLinkState { linked, unlinked };
enum class BumpCrossStyle { walk, jump };
enum class BumpBeatKind { noseboop, recall, friendRequest, friendAccept };
enum class BumpByeReason { userClosed, separated };

// Raw values: exactly the case names.
std::string_view rawValue(BumpSpecies value);
std::string_view rawValue(BumpEdge value);
std::string_view rawValue(BumpLinkState value);
std::string_view rawValue(BumpCrossStyle value);
std::string_view rawValue(BumpBeatKind value);
std::string_view rawValue(BumpByeReason value);

// Exact, case-sensitive matches of the raw values; none for anything else.
std::optional<BumpSpecies> bumpSpeciesFromRaw(std::string_view raw);
std::optional<BumpEdge> bumpEdgeFromRaw(std::string_view raw);
std::optional<BumpLinkState> bumpLinkStateFromRaw(std::string_view raw);
std::optional<BumpCrossStyle> bumpCrossStyleFromRaw(std::string_view raw);
std::optional<BumpBeatKind> bumpBeatKindFromRaw(std::string_view raw);
std::optional<BumpByeReason> bumpByeReasonFromRaw(std::string_view raw);

// Dog when the lower-cased skin id contains "zodu" anywhere, else cat.
BumpSpecies bumpSpeciesFromSkinId(std::string_view skinId);

// The edge facing this one: left and right, top and bottom.
BumpEdge opposite(BumpEdge edge);

// Everything the other device needs to show a pet.
struct BumpPetSnapshot {
    std::string petId;
    std::string homeSessionId;
    std::string ownerNickname;
    std::string petName;
    std::string skinId;
    BumpSpecies species = BumpSpecies::cat;

    BumpPetSnapshot() = default;
    // Without a species it is derived from the skin id; a given species stays.
    BumpPetSnapshot(std::string petId, std::string homeSessionId, std::string ownerNickname, std::string petName,
                    std::string skinId, std::optional<BumpSpecies> species = std::nullopt);

    // The text under a guest pet: the trimmed nickname, "家的 " and the name; the bare name
    // when the nickname is blank.
    std::string nameStripText() const;

    friend bool operator==(const BumpPetSnapshot&, const BumpPetSnapshot&) = default;
};

struct BumpHelloPayload {
    std::string sessionId;
    BumpPetSnapshot pet;
    std::optional<std::string> friendIdentityId;
    bool supportsUWB = false;

    friend bool operator==(const BumpHelloPayload&, const BumpHelloPayload&) = default;
};

struct BumpLinkPayload {
    BumpEdge senderEdge = BumpEdge::left;
    BumpLinkState state = BumpLinkState::linked;

    friend bool operator==(const BumpLinkPayload&, const BumpLinkPayload&) = default;
};

struct BumpHandoffPayload {
    // Entry heights a pet may be handed over at, as fractions of the stage height.
    static constexpr double minEntryY = 0.2;
    static constexpr double maxEntryY = 0.85;
    // Keeps y within [minEntryY, maxEntryY]; a y that is not a number becomes minEntryY.
    static double clampedEntryY(double y);

    std::string handoffId;
    BumpPetSnapshot pet;
    BumpEdge entryEdge = BumpEdge::left;
    // As sent: the decoder does not clamp a received value.
    double entryY = minEntryY;
    BumpCrossStyle style = BumpCrossStyle::walk;

    BumpHandoffPayload() = default;
    // Clamps entryY (clampedEntryY).
    BumpHandoffPayload(std::string handoffId, BumpPetSnapshot pet, BumpEdge entryEdge, double entryY,
                       BumpCrossStyle style);

    friend bool operator==(const BumpHandoffPayload&, const BumpHandoffPayload&) = default;
};

struct BumpAckPayload {
    std::string handoffId;

    friend bool operator==(const BumpAckPayload&, const BumpAckPayload&) = default;
};

struct BumpBeatPayload {
    std::string beatId;
    BumpBeatKind kind = BumpBeatKind::noseboop;
    std::optional<std::string> petId;
    std::optional<std::string> inviteCode;

    friend bool operator==(const BumpBeatPayload&, const BumpBeatPayload&) = default;
};

struct BumpByePayload {
    BumpByeReason reason = BumpByeReason::userClosed;

    friend bool operator==(const BumpByePayload&, const BumpByePayload&) = default;
};

// Exactly one of the six messages, in wire order: hello, link, handoff, ack, beat, bye.
using BumpMessage = std::variant<BumpHelloPayload, BumpLinkPayload, BumpHandoffPayload, BumpAckPayload,
                                 BumpBeatPayload, BumpByePayload>;

// The case name of a message on the wire ("hello", "link", ...).
std::string_view bumpMessageCaseName(const BumpMessage& message);

struct BumpEnvelope {
    std::int64_t v = BumpVisitProtocol::version;
    std::int64_t seq = 0;
    std::string senderSessionId;
    BumpMessage message;

    friend bool operator==(const BumpEnvelope&, const BumpEnvelope&) = default;
};

// Why an envelope from a peer was refused as a whole.
struct BumpDecodeError {
    enum class Kind {
        tooLarge,      // more than maxEnvelopeBytes, refused before parsing
        notJson,       // not JSON, or nested absurdly deep
        typeMismatch,  // a member of the wrong JSON type, or a message with no or several cases
        keyNotFound,   // a required member missing
        valueNotFound, // a required member null
        dataCorrupted, // an enumeration string outside its raw values, or a number out of range
        textTooLong,   // a text longer than maxTextBytes
    };
    Kind kind = Kind::notJson;
    // Dotted path of the member at fault ("message", "message.handoff._0.entryEdge").
    std::string path;
    std::string description;

    friend bool operator==(const BumpDecodeError&, const BumpDecodeError&) = default;
};

// The description of a message object with no case name or with several.
inline constexpr std::string_view kBumpMessageCaseCountError = "Invalid number of keys found, expected one.";

// One compact JSON object: "v", "seq", "senderSessionId" and "message", the message as
// {"<case>": {"_0": payload}}, absent optional members left out. Invalid UTF-8 in a text is
// replaced, never thrown.
std::string encodeBumpEnvelope(const BumpEnvelope& envelope);

// One JSON document into an envelope, or an error for the whole of it; never throws. Any
// integer is accepted in "v" and "seq": the receiver applies the version and echo rules.
std::expected<BumpEnvelope, BumpDecodeError> decodeBumpEnvelope(std::string_view json) noexcept;

// What a receiver does with a decoded envelope before dispatching it: another version, or
// its own session id (an echo), is ignored silently.
bool bumpEnvelopeIsForReceiver(const BumpEnvelope& envelope, std::string_view localSessionId);

}  // namespace nappaw
