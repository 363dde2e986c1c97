/*
 * Keeps a bounded memory of handled message ids and persists it as JSON in Defaults. The vector
 * gives the age order and the set gives fast lookup, so both insert and the JSON reader must leave
 * them with the same ids. load and save pass through the JSON conversions below and turn decoding
 * or encoding failures into an empty result or no write. The two free functions at the end work on
 * their arguments alone.
 */
#include "server/FriendsSeenMessages.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "fish/wire/StrictJson.hpp"

namespace nappaw {

namespace {
constexpr std::string_view kLeftoverMarker = "friend.leftover.v1|";
constexpr std::size_t kNoteLength = 64;
constexpr std::size_t kFriendNameLength = 24;
}  // namespace

bool FriendsSeenMessages::insert(std::string_view messageID) {
    std::string id(messageID);
    if (set.contains(id)) return false;
    set.insert(id);
    order.push_back(std::move(id));
    // A negative capacity acts as 0: the new id is dropped again at once, yet the call still
    // returns true. With capacity 2 and [a, b], inserting c gives an excess of 1, so a goes and
    // [b, c] stays.
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(capacity, 0));
    if (order.size() > limit) {
        const std::size_t excess = order.size() - limit;
        // The set is trimmed first because the ids to forget are read from the front of the list.
        for (std::size_t i = 0; i < excess; ++i) set.erase(order[i]);
        order.erase(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(excess));
    }
    return true;
}

void to_json(nlohmann::json& j, const FriendsSeenMessages& v) {
    // The set is not written, since from_json rebuilds it from the list.
    j = nlohmann::json{{"order", v.order}, {"capacity", v.capacity}};
}

void from_json(const nlohmann::json& j, FriendsSeenMessages& v) {
    wirejson::requireObject(j, "seen messages");
    FriendsSeenMessages out;
    out.capacity = wirejson::optionalInt(j, "capacity").value_or(FriendsSeenMessages::defaultCapacity);
    auto listed = wirejson::asStringList(wirejson::require(j, "order"), "order");
    // An id stored twice keeps its newest place: the set and the list must hold the same
    // ids, or dropping the oldest would forget an id the list still holds.
    std::vector<std::string> order;
    std::unordered_set<std::string> placed;
    // Walking from the newest end makes the last copy win: [a, b, a] is collected as a, b and
    // reversed to [b, a]. The insert copies the string before it is moved out.
    for (auto it = listed.rbegin(); it != listed.rend(); ++it)
        if (placed.insert(*it).second) order.push_back(std::move(*it));
    std::reverse(order.begin(), order.end());
    // A negative stored capacity keeps nothing.
    const auto keep = static_cast<std::size_t>(std::max<std::int64_t>(out.capacity, 0));
    if (order.size() > keep) order.erase(order.begin(), order.end() - static_cast<std::ptrdiff_t>(keep));
    out.order = std::move(order);
    out.set.insert(out.order.begin(), out.order.end());
    // Assigned last, so a decode that throws leaves the target as it was.
    v = std::move(out);
}

FriendsSeenMessages FriendsSeenMessages::load(std::string_view key, const Defaults& defaults) {
    const auto stored = defaults.value(key);
    if (!stored) return {};
    auto decoded = decodeJsonValue<FriendsSeenMessages>(*stored);
    if (!decoded) return {};
    return std::move(*decoded);
}

void FriendsSeenMessages::save(std::string_view key, Defaults& defaults) const {
    try {
        defaults.set(key, nlohmann::json(*this));
    } catch (const std::exception&) {
        // An id that cannot be encoded: nothing is stored, as for any encoding failure.
    }
}

std::int64_t indexAfterCutoff(const std::vector<InboxMessage>& messages, double nowSeconds, double windowSeconds) {
    const double cutoffMillis = std::trunc((nowSeconds - windowSeconds) * 1000.0);
    std::int64_t count = 0;
    for (const auto& message : messages) {
        // Stops at the first newer message, so the page must run oldest first. With now 100 s and
        // a window of 10 s the cutoff is 90000 ms, and times 80000, 90000, 95000 give 2; a message
        // exactly at the cutoff counts.
        if (static_cast<double>(message.at) > cutoffMillis) break;
        ++count;
    }
    return count;
}

LeftoverNote leftoverNote(std::string_view friendName, std::string_view text) {
    std::string name = truncateGraphemes(trimWhitespace(friendName), kFriendNameLength);
    if (name.empty()) name = localized("好友", "默认好友昵称");
    std::string note(kLeftoverMarker);
    note += truncateGraphemes(text, kNoteLength - kLeftoverMarker.size());
    return {std::move(name), std::move(note)};
}

}  // namespace nappaw
