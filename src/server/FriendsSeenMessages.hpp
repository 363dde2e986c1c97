#pragma once
// What the inbox polling already handled: a bounded, persisted set of message ids, and
// the small inbox helpers that need no network.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "server/FriendsModels.hpp"

namespace nappaw {

class Defaults;

struct FriendsSeenMessages {
    static constexpr std::int64_t defaultCapacity = 500;

    std::vector<std::string> order;  // oldest first, each once
    std::unordered_set<std::string> set;
    std::int64_t capacity = defaultCapacity;

    bool contains(std::string_view messageID) const { return set.contains(std::string(messageID)); }
    // True when the id was new; the oldest ids go once there are more than `capacity`.
    bool insert(std::string_view messageID);

    // Never fails: missing or unreadable data is an empty set of capacity 500.
    static FriendsSeenMessages load(std::string_view key, const Defaults& defaults);
    void save(std::string_view key, Defaults& defaults) const;

    friend bool operator==(const FriendsSeenMessages&, const FriendsSeenMessages&) = default;
};

void to_json(nlohmann::json& j, const FriendsSeenMessages& v);
void from_json(const nlohmann::json& j, FriendsSeenMessages& v);

// How many messages at the head of a page are at least `windowSeconds` old.
std::int64_t indexAfterCutoff(const std::vector<InboxMessage>& messages, double nowSeconds, double windowSeconds);

// The friend name and note text of a leftover-note presence event: the name trimmed and
// cut to 24 characters ("好友" when nothing is left), the note "friend.leftover.v1|"
// followed by the first 45 characters of the text.
struct LeftoverNote {
    std::string friendName;
    std::string note;
    friend bool operator==(const LeftoverNote&, const LeftoverNote&) = default;
};
LeftoverNote leftoverNote(std::string_view friendName, std::string_view text);

}  // namespace nappaw
