#pragma once
// A download ticket for one file of an avatar pack, and the pack id rule that keeps
// server-given ids safe to put into a request path.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct AvatarDownloadTicket {
    std::string ticket;     // opaque; the last path segment of the download URL
    double expiresAt = 0;   // as the server states it; not interpreted here
    std::int64_t bytes = 0;  // the file's size
    std::string sha256;     // the file's digest, 64 lower-case hex digits
    friend bool operator==(const AvatarDownloadTicket&, const AvatarDownloadTicket&) = default;
};

void to_json(nlohmann::json& j, const AvatarDownloadTicket& v);
void from_json(const nlohmann::json& j, AvatarDownloadTicket& v);

// 1 to 32 characters, each an ASCII letter, digit, "_" or "-".
bool isValidAvatarPackID(std::string_view packID);

// A ticket fit to become one path segment: not empty, at most 4096 bytes, not "." or "..".
// It is percent-encoded when it is used.
bool isUsableDownloadTicket(std::string_view ticket);

}  // namespace nappaw
