/*
 * Converts download tickets to and from JSON and checks the strings that are to enter a request
 * path.
 */
#include "server/AvatarDownloadTicket.hpp"

#include "fish/wire/StrictJson.hpp"

namespace nappaw {

namespace {
constexpr std::size_t kMaxPackIDLength = 32;
// Tickets are short tokens; anything longer is not one of ours.
constexpr std::size_t kMaxTicketLength = 4096;
}  // namespace

void to_json(nlohmann::json& j, const AvatarDownloadTicket& v) {
    j = nlohmann::json{{"ticket", v.ticket}, {"expiresAt", v.expiresAt}, {"bytes", v.bytes}, {"sha256", v.sha256}};
}

void from_json(const nlohmann::json& j, AvatarDownloadTicket& v) {
    wirejson::requireObject(j, "ticket");
    // Filled apart from v and moved over last, so a field that throws leaves the caller's ticket
    // as it was.
    AvatarDownloadTicket out;
    out.ticket = wirejson::requireString(j, "ticket");
    out.expiresAt = wirejson::requireNumber(j, "expiresAt");
    out.bytes = wirejson::requireInt(j, "bytes");
    out.sha256 = wirejson::requireString(j, "sha256");
    v = std::move(out);
}

bool isValidAvatarPackID(std::string_view packID) {
    if (packID.empty() || packID.size() > kMaxPackIDLength) return false;
    for (char c : packID) {
        // The ranges are written out because isalnum depends on the locale. A slash, dot or
        // percent sign fails.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

bool isUsableDownloadTicket(std::string_view ticket) {
    // Percent-encoding leaves dots as they are, so "." and ".." would still be read as path steps
    // when the URL is resolved.
    return !ticket.empty() && ticket.size() <= kMaxTicketLength && ticket != "." && ticket != "..";
}

}  // namespace nappaw
