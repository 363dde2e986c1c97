/*
 * Converts the friends records, the inbox records and their enums to and from JSON. Enum texts
 * come from constant tables that serve both directions, through lookup when reading and nameOf
 * when writing. The readers check types and required keys with the wirejson helpers and report bad
 * input by throwing, so an error in a nested record fails the record around it unless that one
 * catches it. Most record readers fill a local object and move it into the target last, which
 * leaves the target as it was when a field throws.
 */
#include "server/FriendsModels.hpp"

#include <array>
#include <utility>

#include "base/Text.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {

using nlohmann::json;
using namespace wirejson;

namespace {

template <class E, std::size_t N>
using Table = std::array<std::pair<E, std::string_view>, N>;

template <class E, std::size_t N>
std::optional<E> lookup(const Table<E, N>& table, std::string_view raw) {
    for (const auto& [value, text] : table)
        if (text == raw) return value;
    return std::nullopt;
}

// A value without a row gives an empty view rather than an error, so an enumerator missing from
// its table would be written to JSON as an empty string.
template <class E, std::size_t N>
std::string_view nameOf(const Table<E, N>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value) return text;
    return {};
}

// A new InboxKind needs a row here and a higher count. Too many rows do not compile, but too few
// do: the array fills up with rows that pair the enumerator of value zero with an empty text, and
// lookup would then accept an empty string as pokeStand.
constexpr Table<InboxKind, 12> kInboxKinds{{
    {InboxKind::pokeStand, "poke.stand"},
    {InboxKind::pokeDrink, "poke.drink"},
    {InboxKind::pokeHi, "poke.hi"},
    {InboxKind::pinch, "pinch"},
    {InboxKind::tease, "tease"},
    {InboxKind::visitStart, "visit.start"},
    {InboxKind::visitAction, "visit.action"},
    {InboxKind::visitEnd, "visit.end"},
    {InboxKind::gift, "gift"},
    {InboxKind::challengeInvite, "challenge.invite"},
    {InboxKind::challengeDone, "challenge.done"},
    {InboxKind::uwbToken, "uwb.token"},
}};

constexpr Table<TeaseMove, 5> kTeaseMoves{{
    {TeaseMove::bump, "bump"}, {TeaseMove::snowball, "snowball"}, {TeaseMove::tickle, "tickle"},
    {TeaseMove::blow, "blow"}, {TeaseMove::hug, "hug"},
}};

// "hug" is also a tease move. The two do not clash because each JSON key is read with its own
// table: "move" with kTeaseMoves and "action" with this one.
constexpr Table<VisitAction, 5> kVisitActions{{
    {VisitAction::pat, "pat"}, {VisitAction::hug, "hug"}, {VisitAction::snack, "snack"},
    {VisitAction::jump, "jump"}, {VisitAction::bye, "bye"},
}};

constexpr Table<CatVisitMove, 8> kCatVisitMoves{{
    {CatVisitMove::sniff, "sniff"}, {CatVisitMove::noseboop, "noseboop"}, {CatVisitMove::headbutt, "headbutt"},
    {CatVisitMove::cheekrub, "cheekrub"}, {CatVisitMove::groom, "groom"}, {CatVisitMove::paw, "paw"},
    {CatVisitMove::leftover, "leftover"}, {CatVisitMove::sendOff, "sendOff"},
}};

// Separates a field that is not there, which gives nullopt, from one with an unknown text, which
// throws. An "action" of "wave" therefore fails the whole payload instead of passing as a message
// without an action.
template <class E, std::size_t N>
std::optional<E> optionalEnum(const json& object, std::string_view key, const Table<E, N>& table) {
    const auto raw = optionalString(object, key);
    if (!raw) return std::nullopt;
    const auto value = lookup(table, *raw);
    if (!value) throw WireDecodeError("Cannot initialize " + std::string(key) + " from invalid String value " + *raw);
    return value;
}

// An empty optional leaves its key out instead of writing null. The target must already be an
// object holding the other fields, as this only adds to it.
template <class T>
void putOptional(json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

template <class E, std::size_t N>
void putOptionalEnum(json& j, const char* key, const std::optional<E>& value, const Table<E, N>& table) {
    if (value) j[key] = std::string(nameOf(table, *value));
}

// Only the record as a whole is optional: once the key yields a value, get<T>() runs that type's
// from_json, and its errors pass on to the caller.
template <class T>
std::optional<T> optionalRecord(const json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    return value->get<T>();
}

// Changes only A to Z, whatever the locale, and leaves bytes of multi-byte characters alone. 'R'
// is 82, and 82 - 65 + 97 gives 114, which is 'r'.
std::string asciiLower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// Has no table behind it: a third state would come out as "capped" until it is given a case here.
std::string_view rawValue(FriendInviteRewardState state) {
    return state == FriendInviteRewardState::rewarded ? "rewarded" : "capped";
}
std::string_view rawValue(InboxKind kind) { return nameOf(kInboxKinds, kind); }
std::optional<InboxKind> inboxKind(std::string_view raw) { return lookup(kInboxKinds, raw); }
std::string_view rawValue(TeaseMove move) { return nameOf(kTeaseMoves, move); }
std::string_view rawValue(VisitAction action) { return nameOf(kVisitActions, action); }
std::string_view rawValue(CatVisitMove move) { return nameOf(kCatVisitMoves, move); }

// The JSON library turns a braced list into an object when each element is a pair starting with a
// string, so these lists become keyed records and not arrays.
void to_json(json& j, const FriendCompletion& v) { j = json{{"done", v.done}, {"total", v.total}, {"busy", v.busy}}; }

// All three keys are required. A "stand" without "busy" throws, and through optionalRecord that
// fails the status and the profile holding it.
void from_json(const json& j, FriendCompletion& v) {
    requireObject(j, "completion");
    v.done = requireInt(j, "done");
    v.total = requireInt(j, "total");
    v.busy = requireBool(j, "busy");
}

void to_json(json& j, const FriendStatus& v) {
    j = json::object();
    j["day"] = v.day;
    putOptional(j, "formID", v.formID);
    putOptional(j, "skin", v.skin);
    putOptional(j, "mood", v.mood);
    putOptional(j, "stand", v.stand);
    putOptional(j, "drink", v.drink);
    putOptional(j, "stretched", v.stretched);
    putOptional(j, "paused", v.paused);
}

// Only "day" is required; the other fields stay empty when they are not sent, so a caller can tell
// an unreported "paused" from false.
void from_json(const json& j, FriendStatus& v) {
    requireObject(j, "status");
    FriendStatus out;
    out.day = requireString(j, "day");
    out.formID = optionalString(j, "formID");
    out.skin = optionalString(j, "skin");
    out.mood = optionalString(j, "mood");
    out.stand = optionalRecord<FriendCompletion>(j, "stand");
    out.drink = optionalRecord<FriendCompletion>(j, "drink");
    out.stretched = optionalBool(j, "stretched");
    out.paused = optionalBool(j, "paused");
    v = std::move(out);
}

void to_json(json& j, const FriendInviteRewardState& v) { j = std::string(rawValue(v)); }

// Accepts two forms: text, trimmed and lower-cased first, so " Rewarded " counts as rewarded, and
// the boolean true. There is no boolean for capped, so false throws like a number or an object
// does. The message for bad text quotes it as received, before trimming.
void from_json(const json& j, FriendInviteRewardState& v) {
    if (j.is_string()) {
        const auto& raw = j.get_ref<const std::string&>();
        const std::string word = asciiLower(trimWhitespace(raw));
        if (word == "rewarded") {
            v = FriendInviteRewardState::rewarded;
            return;
        }
        if (word == "capped") {
            v = FriendInviteRewardState::capped;
            return;
        }
        throw WireDecodeError("Unsupported inviteRewarded value: " + raw);
    }
    if (j.is_boolean() && j.get<bool>()) {
        v = FriendInviteRewardState::rewarded;
        return;
    }
    throw WireDecodeError("Unsupported inviteRewarded value");
}

// A name of blanks only counts as no name: "  Milo " gives "Milo", while "   " falls through to
// the default.
std::string FriendProfile::displayPetName() const {
    if (petName) {
        std::string trimmed = trimWhitespace(*petName);
        if (!trimmed.empty()) return trimmed;
    }
    return "77";
}

void to_json(json& j, const FriendProfile& v) {
    j = json::object();
    j["id"] = v.id;
    j["nickname"] = v.nickname;
    j["skin"] = v.skin;
    j["boxKey"] = v.boxKey;
    putOptional(j, "status", v.status);
    putOptional(j, "statusAt", v.statusAt);
    j["muted"] = v.muted;
    putOptional(j, "petName", v.petName);
    putOptional(j, "meetCount", v.meetCount);
    putOptional(j, "lastMetAt", v.lastMetAt);
    putOptional(j, "inviteRewarded", v.inviteRewarded);
}

void from_json(const json& j, FriendProfile& v) {
    requireObject(j, "friend");
    FriendProfile out;
    out.id = requireString(j, "id");
    out.nickname = requireString(j, "nickname");
    out.skin = requireString(j, "skin");
    out.boxKey = requireString(j, "boxKey");
    out.status = optionalRecord<FriendStatus>(j, "status");
    out.statusAt = optionalInt(j, "statusAt");
    // The one optional field here with a default: a friend sent without "muted" is not muted, and
    // to_json writes the key in either case.
    out.muted = optionalBool(j, "muted").value_or(false);
    out.petName = optionalString(j, "petName");
    out.meetCount = optionalInt(j, "meetCount");
    out.lastMetAt = optionalInt(j, "lastMetAt");
    // A value the client does not know must not break the friend list.
    if (const auto* reward = member(j, "inviteRewarded")) {
        try {
            // Only this field is shielded by a catch. An unreadable "status" still throws out of
            // this function and fails the friend.
            out.inviteRewarded = reward->get<FriendInviteRewardState>();
        } catch (const std::exception&) {
            out.inviteRewarded.reset();
        }
    }
    v = std::move(out);
}

void to_json(json& j, const MyProfile& v) {
    j = json::object();
    j["id"] = v.id;
    j["nickname"] = v.nickname;
    j["skin"] = v.skin;
    j["boxKey"] = v.boxKey;
    j["quietUntil"] = v.quietUntil;
    j["hasPhoneToken"] = v.hasPhoneToken;
    j["hasWatchToken"] = v.hasWatchToken;
    putOptional(j, "petName", v.petName);
}

void from_json(const json& j, MyProfile& v) {
    requireObject(j, "profile");
    MyProfile out;
    out.id = requireString(j, "id");
    out.nickname = requireString(j, "nickname");
    out.skin = requireString(j, "skin");
    out.boxKey = requireString(j, "boxKey");
    out.quietUntil = requireInt(j, "quietUntil");
    out.hasPhoneToken = requireBool(j, "hasPhoneToken");
    out.hasWatchToken = requireBool(j, "hasWatchToken");
    out.petName = optionalString(j, "petName");
    v = std::move(out);
}

void to_json(json& j, const InboxMessage& v) {
    j = json{{"seq", v.seq}, {"from", v.from}, {"kind", v.kind}, {"id", v.id}, {"sealed", v.sealed}, {"at", v.at}};
}

void from_json(const json& j, InboxMessage& v) {
    requireObject(j, "message");
    InboxMessage out;
    out.seq = requireInt(j, "seq");
    out.from = requireString(j, "from");
    // Kept as text instead of InboxKind, so a message of an unknown kind still decodes and does
    // not fail the page around it.
    out.kind = requireString(j, "kind");
    out.id = requireString(j, "id");
    out.sealed = requireString(j, "sealed");
    out.at = requireInt(j, "at");
    v = std::move(out);
}

void to_json(json& j, const InboxPage& v) { j = json{{"messages", v.messages}, {"next", v.next}}; }

void from_json(const json& j, InboxPage& v) {
    requireObject(j, "inbox page");
    const auto& messages = require(j, "messages");
    if (!messages.is_array()) throw WireDecodeError("messages: expected array");
    InboxPage out;
    out.messages.reserve(messages.size());
    // One malformed message throws and fails the whole page; since v is assigned last, no partly
    // filled page is handed over.
    for (const auto& message : messages) out.messages.push_back(message.get<InboxMessage>());
    out.next = requireInt(j, "next");
    v = std::move(out);
}

void to_json(json& j, const InboxKind& v) { j = std::string(rawValue(v)); }

// Stricter than InboxMessage, which keeps any text: a kind without a row in the table throws. This
// is the conversion used when an outbox item is read.
void from_json(const json& j, InboxKind& v) {
    const auto kind = inboxKind(asString(j, "kind"));
    if (!kind) throw WireDecodeError("Cannot initialize InboxKind from invalid String value " + j.get<std::string>());
    v = *kind;
}

void to_json(json& j, const InboxPayload& v) {
    j = json::object();
    j["v"] = v.v;
    putOptional(j, "note", v.note);
    putOptional(j, "frames", v.frames);
    putOptionalEnum(j, "move", v.move, kTeaseMoves);
    putOptional(j, "reply", v.reply);
    putOptional(j, "visit", v.visit);
    putOptionalEnum(j, "action", v.action, kVisitActions);
    putOptional(j, "item", v.item);
    putOptional(j, "token", v.token);
    putOptionalEnum(j, "catMove", v.catMove, kCatVisitMoves);
    putOptional(j, "petName", v.petName);
    putOptional(j, "pairCode", v.pairCode);
}

// "v" must be present even though the struct defaults it to 1; the default serves payloads built
// in code. Everything else may be missing, and no check ties the fields present to a message kind.
void from_json(const json& j, InboxPayload& v) {
    requireObject(j, "payload");
    InboxPayload out;
    out.v = requireInt(j, "v");
    out.note = optionalString(j, "note");
    out.frames = optionalString(j, "frames");
    out.move = optionalEnum(j, "move", kTeaseMoves);
    out.reply = optionalString(j, "reply");
    out.visit = optionalString(j, "visit");
    out.action = optionalEnum(j, "action", kVisitActions);
    out.item = optionalString(j, "item");
    out.token = optionalString(j, "token");
    out.catMove = optionalEnum(j, "catMove", kCatVisitMoves);
    out.petName = optionalString(j, "petName");
    out.pairCode = optionalString(j, "pairCode");
    v = std::move(out);
}

}  // namespace nappaw
