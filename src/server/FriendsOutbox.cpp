/*
 * Maps one outbox item to and from JSON, leaving kind and payload to the conversions declared for
 * InboxKind and InboxPayload.
 */
#include "server/FriendsOutbox.hpp"

#include "fish/wire/StrictJson.hpp"

namespace nappaw {

void to_json(nlohmann::json& j, const FriendsOutbox::Item& v) {
    j = nlohmann::json{{"messageID", v.messageID},
                       {"kind", v.kind},
                       {"payload", v.payload},
                       {"friendID", v.friendID},
                       {"createdAt", v.createdAt}};
}

void from_json(const nlohmann::json& j, FriendsOutbox::Item& v) {
    wirejson::requireObject(j, "outbox item");
    FriendsOutbox::Item out;
    out.messageID = wirejson::requireString(j, "messageID");
    // An unknown kind throws here and fails the whole item; v keeps its old value because it is
    // assigned last.
    out.kind = wirejson::require(j, "kind").get<InboxKind>();
    out.payload = wirejson::require(j, "payload").get<InboxPayload>();
    out.friendID = wirejson::requireString(j, "friendID");
    out.createdAt = wirejson::requireInt(j, "createdAt");
    v = std::move(out);
}

}  // namespace nappaw
