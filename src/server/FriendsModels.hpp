/*
 * Declares plain value types for friends data and the functions that map them to JSON and to raw
 * text. A page holds messages whose kind stays text until inboxKind() maps it, while InboxPayload
 * is a separate record that carries the content. An optional field stands for a key that may be
 * missing. Equality is defaulted, so a new field joins the comparison by itself but has to be
 * added by hand to both to_json and from_json.
 */
#pragma once
// How the server describes friends, the own profile and the friends inbox, and the
// plaintext of an opened friend message. JSON through to_json / from_json.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct FriendCompletion {
    std::int64_t done = 0;
    std::int64_t total = 0;
    bool busy = false;
    friend bool operator==(const FriendCompletion&, const FriendCompletion&) = default;
};

// Optional fields compare unequal when one side is empty and the other is set, so a status without
// "paused" differs from one where it is false.
struct FriendStatus {
    std::string day;
    std::optional<std::string> formID;
    std::optional<std::string> skin;
    std::optional<std::string> mood;
    std::optional<FriendCompletion> stand;
    std::optional<FriendCompletion> drink;
    std::optional<bool> stretched;
    std::optional<bool> paused;
    friend bool operator==(const FriendStatus&, const FriendStatus&) = default;
};

// The order carries no meaning in JSON, where the states travel as words.
enum class FriendInviteRewardState { rewarded, capped };
std::string_view rawValue(FriendInviteRewardState state);

// inviteRewarded is empty both when the server sent nothing and when it sent a value the reader
// does not know; the two cannot be told apart afterwards.
struct FriendProfile {
    std::string id;
    std::string nickname;
    std::string skin;
    std::string boxKey;
    std::optional<FriendStatus> status;
    std::optional<std::int64_t> statusAt;
    bool muted = false;
    std::optional<std::string> petName;
    std::optional<std::int64_t> meetCount;
    std::optional<std::int64_t> lastMetAt;
    std::optional<FriendInviteRewardState> inviteRewarded;

    // The pet name trimmed, or "77" when there is none.
    std::string displayPetName() const;

    friend bool operator==(const FriendProfile&, const FriendProfile&) = default;
};

// Unlike FriendProfile, where a missing "muted" means false, the flags and quietUntil are required
// when reading. The defaults matter only for objects made in code.
struct MyProfile {
    std::string id;
    std::string nickname;
    std::string skin;
    std::string boxKey;
    std::int64_t quietUntil = 0;
    bool hasPhoneToken = false;
    bool hasWatchToken = false;
    std::optional<std::string> petName;
    friend bool operator==(const MyProfile&, const MyProfile&) = default;
};

struct InboxMessage {
    std::int64_t seq = 0;
    std::string from;
    std::string kind;  // raw text; map with inboxKind()
    std::string id;
    // Carried through as plain text; reading a message does not open or check it.
    std::string sealed;
    std::int64_t at = 0;  // epoch milliseconds
    friend bool operator==(const InboxMessage&, const InboxMessage&) = default;
};

struct InboxPage {
    std::vector<InboxMessage> messages;
    std::int64_t next = 0;
    friend bool operator==(const InboxPage&, const InboxPage&) = default;
};

// Each enumerator needs a row in the name table of the .cpp file, or it has no raw text and cannot
// be read back.
enum class InboxKind {
    pokeStand, pokeDrink, pokeHi, pinch, tease, visitStart, visitAction, visitEnd,
    gift, challengeInvite, challengeDone, uwbToken
};
std::string_view rawValue(InboxKind kind);
// Exact, case-sensitive match of the raw text.
std::optional<InboxKind> inboxKind(std::string_view raw);

enum class TeaseMove { bump, snowball, tickle, blow, hug };
enum class VisitAction { pat, hug, snack, jump, bye };
enum class CatVisitMove { sniff, noseboop, headbutt, cheekrub, groom, paw, leftover, sendOff };
std::string_view rawValue(TeaseMove move);
std::string_view rawValue(VisitAction action);
std::string_view rawValue(CatVisitMove move);

// One flat record shared by the inbox kinds, with the parts that do not apply left empty and out
// of the JSON.
struct InboxPayload {
    std::int64_t v = 1;
    std::optional<std::string> note;
    std::optional<std::string> frames;
    std::optional<TeaseMove> move;
    std::optional<std::string> reply;
    std::optional<std::string> visit;
    std::optional<VisitAction> action;
    std::optional<std::string> item;
    std::optional<std::string> token;
    std::optional<CatVisitMove> catMove;
    std::optional<std::string> petName;
    std::optional<std::string> pairCode;
    friend bool operator==(const InboxPayload&, const InboxPayload&) = default;
};

// These stand in the same namespace as the types because the JSON library finds them by
// argument-dependent lookup. The header only forward-declares json, so code that calls them must
// include the full library.
void to_json(nlohmann::json& j, const FriendCompletion& v);
void from_json(const nlohmann::json& j, FriendCompletion& v);
void to_json(nlohmann::json& j, const FriendStatus& v);
void from_json(const nlohmann::json& j, FriendStatus& v);
void to_json(nlohmann::json& j, const FriendInviteRewardState& v);
// Lenient words ("rewarded"/"capped" in any case and padding, or true); anything else
// fails with "Unsupported inviteRewarded value[: <text>]".
void from_json(const nlohmann::json& j, FriendInviteRewardState& v);
void to_json(nlohmann::json& j, const FriendProfile& v);
void from_json(const nlohmann::json& j, FriendProfile& v);
void to_json(nlohmann::json& j, const MyProfile& v);
void from_json(const nlohmann::json& j, MyProfile& v);
void to_json(nlohmann::json& j, const InboxMessage& v);
void from_json(const nlohmann::json& j, InboxMessage& v);
void to_json(nlohmann::json& j, const InboxPage& v);
void from_json(const nlohmann::json& j, InboxPage& v);
void to_json(nlohmann::json& j, const InboxKind& v);
void from_json(const nlohmann::json& j, InboxKind& v);
void to_json(nlohmann::json& j, const InboxPayload& v);
void from_json(const nlohmann::json& j, InboxPayload& v);

}  // namespace nappaw
