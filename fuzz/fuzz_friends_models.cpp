// The friends server's models and the stored friends state (profiles, inbox pages and
// payloads, outbox items, seen messages, download tickets, metrics events): each decodes
// without throwing, and what decodes encodes to bytes that decode equal.
#include <algorithm>
#include <cstdint>
#include <set>

#include "fuzz/FuzzCheck.hpp"
#include "fuzz/WireRoundTrip.hpp"
#include "server/AvatarDownloadTicket.hpp"
#include "server/FriendsModels.hpp"
#include "server/FriendsOutbox.hpp"
#include "server/FriendsSeenMessages.hpp"
#include "server/Metrics.hpp"

using namespace nappaw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto bytes = fuzz::text(data, size);
    // A kind read from a message maps back to the same text.
    if (const auto kind = inboxKind(bytes)) FUZZ_CHECK(rawValue(*kind) == bytes);

    const auto parsed = wirejson::parse(bytes);
    if (!parsed) return 0;
    // The bytes decode as the parsed value does.
    FUZZ_CHECK(decodeJson<InboxPayload>(bytes).has_value() == decodeJsonValue<InboxPayload>(*parsed).has_value());

    fuzz::wireRoundTrip<FriendCompletion>(*parsed);
    fuzz::wireRoundTrip<FriendStatus>(*parsed);
    fuzz::wireRoundTrip<FriendInviteRewardState>(*parsed);
    fuzz::wireRoundTrip<FriendProfile>(*parsed);
    fuzz::wireRoundTrip<MyProfile>(*parsed);
    fuzz::wireRoundTrip<InboxMessage>(*parsed);
    fuzz::wireRoundTrip<InboxPage>(*parsed);
    fuzz::wireRoundTrip<InboxKind>(*parsed);
    fuzz::wireRoundTrip<InboxPayload>(*parsed);
    fuzz::wireRoundTrip<FriendsOutbox::Item>(*parsed);
    fuzz::wireRoundTrip<FriendsSeenMessages>(*parsed);
    fuzz::wireRoundTrip<AvatarDownloadTicket>(*parsed);
    fuzz::wireRoundTrip<MetricsValue>(*parsed);
    fuzz::wireRoundTrip<MetricsEvent>(*parsed);

    // Seen messages: each id once, the set is the list, never more than the capacity.
    if (const auto seen = decodeJsonValue<FriendsSeenMessages>(*parsed)) {
        const std::set<std::string> unique(seen->order.begin(), seen->order.end());
        FUZZ_CHECK(unique.size() == seen->order.size());
        FUZZ_CHECK(seen->set.size() == seen->order.size());
        for (const auto& id : seen->order) FUZZ_CHECK(seen->contains(id));
        FUZZ_CHECK(static_cast<std::int64_t>(seen->order.size()) <= std::max<std::int64_t>(seen->capacity, 0));
    }
    return 0;
}
