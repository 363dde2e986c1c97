/*
 * Turns bump messages into JSON text and back, and holds the small rules attached to their values.
 * Encoding picks the overload for the variant's current case and wraps its result under the case
 * name and "_0" inside the envelope. Decoding walks the same shape through Reader, which checks
 * presence, type and size of each member it reads; the first failure is thrown as DecodeFailure
 * and becomes the error result in decodeBumpEnvelope. The name tables serve both directions.
 * Decoding does not judge the version or the sender: that is left to bumpEnvelopeIsForReceiver, to
 * be asked afterwards.
 */
#include "bump/BumpProtocol.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "base/Text.hpp"

namespace nappaw {

namespace {

using json = nlohmann::json;

// In each of these tables a name's position is the numeric value of its enumerator, as fromRaw and
// toRaw cast between the two. Reordering a table or its enum on one side only would change the
// meaning of messages without a compile error.
constexpr std::array<std::string_view, 2> kSpecies{"cat", "dog"};
constexpr std::array<std::string_view, 4> kEdges{"left", "right", "top", "bottom"};
constexpr std::array<std::string_view, 2> kLinkStates{"linked", "unlinked"};
constexpr std::array<std::string_view, 2> kCrossStyles{"walk", "jump"};
constexpr std::array<std::string_view, 4> kBeatKinds{"noseboop", "recall", "friendRequest", "friendAccept"};
constexpr std::array<std::string_view, 2> kByeReasons{"userClosed", "separated"};
// Wire order of the message cases, the variant's order.
constexpr std::array<std::string_view, 6> kMessageCases{"hello", "link", "handoff", "ack", "beat", "bye"};

// The match is exact and case-sensitive: in kCrossStyles "jump" is found at index 1 and becomes
// the enumerator with value 1, while "Jump" gives nullopt.
template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<std::string_view, N>& names, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == raw) return static_cast<Enum>(i);
    }
    return std::nullopt;
}

template <class Enum, std::size_t N>
std::string_view toRaw(const std::array<std::string_view, N>& names, Enum value) {
    // at() throws std::out_of_range for a value beyond the table instead of reading past its end.
    return names.at(static_cast<std::size_t>(value));
}

// ---- Encoding ----

json encoded(const BumpPetSnapshot& pet) {
    // Each inner pair begins with a string, which makes nlohmann build an object from the braces
    // and not an array.
    return json{{"petId", pet.petId},       {"homeSessionId", pet.homeSessionId}, {"ownerNickname", pet.ownerNickname},
                {"petName", pet.petName},   {"skinId", pet.skinId},               {"species", rawValue(pet.species)}};
}

json encoded(const BumpHelloPayload& hello) {
    json j{{"sessionId", hello.sessionId}, {"pet", encoded(hello.pet)}, {"supportsUWB", hello.supportsUWB}};
    // An absent optional is left out, not written as null; the decoder reads both forms as
    // nullopt.
    if (hello.friendIdentityId) j["friendIdentityId"] = *hello.friendIdentityId;
    return j;
}

json encoded(const BumpLinkPayload& link) {
    return json{{"senderEdge", rawValue(link.senderEdge)}, {"state", rawValue(link.state)}};
}

json encoded(const BumpHandoffPayload& handoff) {
    return json{{"handoffId", handoff.handoffId},
                {"pet", encoded(handoff.pet)},
                {"entryEdge", rawValue(handoff.entryEdge)},
                {"entryY", handoff.entryY},
                {"style", rawValue(handoff.style)}};
}

json encoded(const BumpAckPayload& ack) { return json{{"handoffId", ack.handoffId}}; }

json encoded(const BumpBeatPayload& beat) {
    json j{{"beatId", beat.beatId}, {"kind", rawValue(beat.kind)}};
    if (beat.petId) j["petId"] = *beat.petId;
    if (beat.inviteCode) j["inviteCode"] = *beat.inviteCode;
    return j;
}

json encoded(const BumpByePayload& bye) { return json{{"reason", rawValue(bye.reason)}}; }

// ---- Decoding ----

struct DecodeFailure {
    BumpDecodeError error;
};

// Being noreturn lets callers use the checked value straight after the call, with no return of
// their own on the failing branch.
[[noreturn]] void fail(BumpDecodeError::Kind kind, std::string path, std::string description) {
    throw DecodeFailure{BumpDecodeError{kind, std::move(path), std::move(description)}};
}

std::string joined(std::string_view path, std::string_view key) {
    // An empty path stands for the envelope itself, so its members are named "v" and not ".v".
    // Deeper ones read like "message.handoff._0.pet.species".
    if (path.empty()) return std::string(key);
    std::string out(path);
    out += '.';
    out += key;
    return out;
}

// One JSON object read member by member; every failure names the member's path.
class Reader {
public:
    Reader(const json& value, std::string path) : path_(std::move(path)) {
        if (!value.is_object()) fail(BumpDecodeError::Kind::typeMismatch, path_, "expected an object");
        // Only a pointer is kept, so the JSON value must outlive the Reader and any reference that
        // required returns. In decodeBumpEnvelope the parsed document lives until the whole
        // envelope is read.
        object_ = &value;
    }

    const std::string& path() const { return path_; }

    // Present and not null.
    const json& required(std::string_view key) const {
        auto it = object_->find(key);
        if (it == object_->end()) fail(BumpDecodeError::Kind::keyNotFound, joined(path_, key), "missing");
        if (it->is_null()) fail(BumpDecodeError::Kind::valueNotFound, joined(path_, key), "null");
        return *it;
    }

    // Nullptr when missing or null.
    const json* optional(std::string_view key) const {
        auto it = object_->find(key);
        if (it == object_->end() || it->is_null()) return nullptr;
        return &*it;
    }

    std::string text(std::string_view key) const { return textValue(required(key), joined(path_, key)); }

    // Only absence and null are forgiven: a value of another type or an overlong string still
    // fails, as for a required text.
    std::optional<std::string> optText(std::string_view key) const {
        const json* value = optional(key);
        if (value == nullptr) return std::nullopt;
        return textValue(*value, joined(path_, key));
    }

    std::int64_t integer(std::string_view key) const {
        const json& value = required(key);
        // A value that is no number at all is a type mismatch; a number that jsonIntegralValue
        // cannot give as a 64-bit integer is reported as corrupted data.
        if (!value.is_number()) fail(BumpDecodeError::Kind::typeMismatch, joined(path_, key), "expected an integer");
        auto whole = jsonIntegralValue(value);
        if (!whole) fail(BumpDecodeError::Kind::dataCorrupted, joined(path_, key), "not a 64-bit integer");
        return *whole;
    }

    double number(std::string_view key) const {
        const json& value = required(key);
        if (!value.is_number()) fail(BumpDecodeError::Kind::typeMismatch, joined(path_, key), "expected a number");
        auto finite = jsonFiniteNumber(value);
        if (!finite) fail(BumpDecodeError::Kind::dataCorrupted, joined(path_, key), "not a finite number");
        return *finite;
    }

    bool boolean(std::string_view key) const {
        const json& value = required(key);
        if (!value.is_boolean()) fail(BumpDecodeError::Kind::typeMismatch, joined(path_, key), "expected a boolean");
        return value.get<bool>();
    }

    template <class Enum, std::size_t N>
    Enum enumeration(std::string_view key, const std::array<std::string_view, N>& names) const {
        // Goes through text first, so a missing, null, non-string or overlong value fails with its
        // own kind, and only a well-formed string outside the table is reported as unknown.
        std::string raw = text(key);
        auto value = fromRaw<Enum>(names, raw);
        if (!value) fail(BumpDecodeError::Kind::dataCorrupted, joined(path_, key), "unknown value \"" + raw + "\"");
        return *value;
    }

private:
    static std::string textValue(const json& value, const std::string& path) {
        if (!value.is_string()) fail(BumpDecodeError::Kind::typeMismatch, path, "expected a string");
        const auto& text = value.get_ref<const std::string&>();
        // size() counts bytes, not characters, so a text of three-byte characters reaches the
        // limit after about a third as many. An empty string passes.
        if (text.size() > BumpVisitProtocol::maxTextBytes) {
            fail(BumpDecodeError::Kind::textTooLong, path, "longer than 1024 bytes");
        }
        return text;
    }

    const json* object_ = nullptr;
    std::string path_;
};

// The path is passed along because a pet occurs inside both hello and handoff, and its errors must
// name which one. Members are read in order, so with several bad ones the first is reported.
BumpPetSnapshot decodePet(const json& value, const std::string& path) {
    Reader r(value, path);
    BumpPetSnapshot pet;
    pet.petId = r.text("petId");
    pet.homeSessionId = r.text("homeSessionId");
    pet.ownerNickname = r.text("ownerNickname");
    pet.petName = r.text("petName");
    pet.skinId = r.text("skinId");
    // Never derived on decoding: the key is required.
    pet.species = r.enumeration<BumpSpecies>("species", kSpecies);
    return pet;
}

// caseIndex is a position in kMessageCases, and the case labels here must follow that order. A
// case added to the table needs its own label, or it would fall to the default and be read as a
// bye.
BumpMessage decodePayload(std::size_t caseIndex, const json& value, const std::string& path) {
    Reader r(value, path);
    switch (caseIndex) {
    case 0: {
        BumpHelloPayload hello;
        hello.sessionId = r.text("sessionId");
        // required rejects a missing or null pet under the path "message.hello._0.pet"; decodePet
        // then rejects anything that is not an object under the same path.
        hello.pet = decodePet(r.required("pet"), joined(path, "pet"));
        hello.friendIdentityId = r.optText("friendIdentityId");
        hello.supportsUWB = r.boolean("supportsUWB");
        return hello;
    }
    case 1: {
        BumpLinkPayload link;
        link.senderEdge = r.enumeration<BumpEdge>("senderEdge", kEdges);
        link.state = r.enumeration<BumpLinkState>("state", kLinkStates);
        return link;
    }
    case 2: {
        BumpHandoffPayload handoff;
        handoff.handoffId = r.text("handoffId");
        handoff.pet = decodePet(r.required("pet"), joined(path, "pet"));
        handoff.entryEdge = r.enumeration<BumpEdge>("entryEdge", kEdges);
        // As sent: only the payload's constructor clamps.
        handoff.entryY = r.number("entryY");
        handoff.style = r.enumeration<BumpCrossStyle>("style", kCrossStyles);
        return handoff;
    }
    case 3:
        return BumpAckPayload{r.text("handoffId")};
    case 4: {
        BumpBeatPayload beat;
        beat.beatId = r.text("beatId");
        beat.kind = r.enumeration<BumpBeatKind>("kind", kBeatKinds);
        beat.petId = r.optText("petId");
        beat.inviteCode = r.optText("inviteCode");
        return beat;
    }
    default:
        return BumpByePayload{r.enumeration<BumpByeReason>("reason", kByeReasons)};
    }
}

BumpMessage decodeMessage(const json& value) {
    Reader r(value, "message");
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < kMessageCases.size(); ++i) {
        // contains is also true for a null member, so a null "hello" beside a "bye" counts as two
        // cases and fails. A null "hello" alone is found here and rejected by required below. Keys
        // outside the table are skipped.
        if (!value.contains(kMessageCases[i])) continue;
        if (found) fail(BumpDecodeError::Kind::typeMismatch, "message", std::string(kBumpMessageCaseCountError));
        found = i;
    }
    if (!found) fail(BumpDecodeError::Kind::typeMismatch, "message", std::string(kBumpMessageCaseCountError));
    const std::string casePath = joined("message", kMessageCases[*found]);
    // The payload sits one level further down, as in {"ack":{"_0":{"handoffId":"h1"}}}. Both
    // levels must be objects, and encodeBumpEnvelope writes the same nesting.
    Reader caseObject(r.required(kMessageCases[*found]), casePath);
    return decodePayload(*found, caseObject.required("_0"), joined(casePath, "_0"));
}

}  // namespace

std::string_view rawValue(BumpSpecies value) { return toRaw(kSpecies, value); }
std::string_view rawValue(BumpEdge value) { return toRaw(kEdges, value); }
std::string_view rawValue(BumpLinkState value) { return toRaw(kLinkStates, value); }
std::string_view rawValue(BumpCrossStyle value) { return toRaw(kCrossStyles, value); }
std::string_view rawValue(BumpBeatKind value) { return toRaw(kBeatKinds, value); }
std::string_view rawValue(BumpByeReason value) { return toRaw(kByeReasons, value); }

std::optional<BumpSpecies> bumpSpeciesFromRaw(std::string_view raw) { return fromRaw<BumpSpecies>(kSpecies, raw); }
std::optional<BumpEdge> bumpEdgeFromRaw(std::string_view raw) { return fromRaw<BumpEdge>(kEdges, raw); }
std::optional<BumpLinkState> bumpLinkStateFromRaw(std::string_view raw) {
    return fromRaw<BumpLinkState>(kLinkStates, raw);
}
std::optional<BumpCrossStyle> bumpCrossStyleFromRaw(std::string_view raw) {
    return fromRaw<BumpCrossStyle>(kCrossStyles, raw);
}
std::optional<BumpBeatKind> bumpBeatKindFromRaw(std::string_view raw) { return fromRaw<BumpBeatKind>(kBeatKinds, raw); }
std::optional<BumpByeReason> bumpByeReasonFromRaw(std::string_view raw) {
    return fromRaw<BumpByeReason>(kByeReasons, raw);
}

BumpSpecies bumpSpeciesFromSkinId(std::string_view skinId) {
    // ASCII lower-casing is enough: no other character lower-cases to these four letters.
    std::string lowered(skinId);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // The match may be anywhere in the id: "Skin_ZoDu2" is lowered to "skin_zodu2" and gives dog.
    // An id without those letters, the empty one included, gives cat.
    return lowered.find("zodu") != std::string::npos ? BumpSpecies::dog : BumpSpecies::cat;
}

BumpEdge opposite(BumpEdge edge) {
    switch (edge) {
    case BumpEdge::left: return BumpEdge::right;
    case BumpEdge::right: return BumpEdge::left;
    case BumpEdge::top: return BumpEdge::bottom;
    case BumpEdge::bottom: return BumpEdge::top;
    }
    // Reached only by a value outside the four enumerators, which comes back unchanged.
    return edge;
}

// The species is derived from this->skinId because the parameter of the same name has already been
// moved from. A species passed in wins over the derived one.
BumpPetSnapshot::BumpPetSnapshot(std::string petId, std::string homeSessionId, std::string ownerNickname,
                                 std::string petName, std::string skinId, std::optional<BumpSpecies> species)
    : petId(std::move(petId)),
      homeSessionId(std::move(homeSessionId)),
      ownerNickname(std::move(ownerNickname)),
      petName(std::move(petName)),
      skinId(std::move(skinId)),
      species(species.value_or(bumpSpeciesFromSkinId(this->skinId))) {}

std::string BumpPetSnapshot::nameStripText() const {
    // The trimmed nickname is used for the test and for the text, so a nickname of blanks shows
    // the pet's name alone. The pet's name is not trimmed.
    const std::string nickname = trimWhitespace(ownerNickname);
    if (nickname.empty()) return petName;
    // The values fill the slots as they are; a "%@" in a name is not read as format text.
    return fillFormat(localized("%@家的 %@", "客宠名字条：主人昵称+宠物名"), {nickname, petName});
}

double BumpHandoffPayload::clampedEntryY(double y) {
    // NaN has to be caught first: it compares false with both bounds, so std::clamp would hand it
    // back unchanged. Infinities need no such care and end at the nearer bound.
    if (std::isnan(y)) return minEntryY;
    return std::clamp(y, minEntryY, maxEntryY);
}

BumpHandoffPayload::BumpHandoffPayload(std::string handoffId, BumpPetSnapshot pet, BumpEdge entryEdge, double entryY,
                                       BumpCrossStyle style)
    : handoffId(std::move(handoffId)),
      pet(std::move(pet)),
      entryEdge(entryEdge),
      entryY(clampedEntryY(entryY)),
      style(style) {}

// index() is the position of the held type in the variant, so the table and the variant's type
// list must change together.
std::string_view bumpMessageCaseName(const BumpMessage& message) { return kMessageCases.at(message.index()); }

std::string encodeBumpEnvelope(const BumpEnvelope& envelope) {
    // The overload of encoded is chosen by the payload's type, so a type added to the variant
    // without one fails to compile.
    json payload = std::visit([](const auto& p) { return encoded(p); }, envelope.message);
    json message = json::object();
    message[std::string(bumpMessageCaseName(envelope.message))] = json{{"_0", std::move(payload)}};
    json j{{"v", envelope.v},
           {"seq", envelope.seq},
           {"senderSessionId", envelope.senderSessionId},
           {"message", std::move(message)}};
    // -1 writes compact text on one line. With the replace handler, bytes that are not valid
    // UTF-8, say in a nickname, become U+FFFD; the default handler would throw.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::expected<BumpEnvelope, BumpDecodeError> decodeBumpEnvelope(std::string_view text) noexcept {
    try {
        // Checked before parsing, so an oversized text costs no parsing work.
        if (text.size() > BumpVisitProtocol::maxEnvelopeBytes) {
            return std::unexpected(
                BumpDecodeError{BumpDecodeError::Kind::tooLarge, "", "envelope larger than 16 KiB"});
        }
        auto parsed = parseJsonChecked(text);
        if (!parsed) {
            return std::unexpected(
                BumpDecodeError{BumpDecodeError::Kind::notJson, "", std::string(describe(parsed.error()))});
        }
        // The document itself must be an object: a bare array or number parses but fails here as a
        // type mismatch with an empty path.
        Reader r(*parsed, "");
        BumpEnvelope envelope;
        envelope.v = r.integer("v");
        envelope.seq = r.integer("seq");
        envelope.senderSessionId = r.text("senderSessionId");
        envelope.message = decodeMessage(r.required("message"));
        return envelope;
    } catch (const DecodeFailure& failure) {
        // DecodeFailure does not derive from std::exception, so it needs its own handler. As the
        // function is noexcept, an exception that escaped both handlers would end the program.
        return std::unexpected(failure.error);
    } catch (const std::exception&) {
        return std::unexpected(BumpDecodeError{BumpDecodeError::Kind::notJson, "", "unreadable"});
    }
}

bool bumpEnvelopeIsForReceiver(const BumpEnvelope& envelope, std::string_view localSessionId) {
    // The version must match exactly, so newer and older ones are both turned down. The sender
    // check drops a device's own envelopes should they come back to it.
    return envelope.v == BumpVisitProtocol::version && envelope.senderSessionId != localSessionId;
}

}  // namespace nappaw
