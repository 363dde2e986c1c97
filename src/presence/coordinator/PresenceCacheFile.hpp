#pragma once
// The presence cache file's bytes: one JSON object of the whole presence with millisecond
// dates. The file is outside input (another build, a damaged disk, a hand edit): reading
// never throws and refuses what it cannot use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "presence/PetPresence.hpp"

namespace nappaw {

// A cache holds at most 10 devices and 500 events, well under 1 MiB; anything far larger
// is not ours and is not read into memory.
inline constexpr std::uintmax_t kMaxPresenceCacheBytes = 8u * 1024u * 1024u;

// The file's bytes; none when missing, unreadable or over the bound.
std::optional<std::string> readPresenceCacheBytes(const std::filesystem::path& path);
// None when the bytes are not a presence cache.
std::optional<PetPresence> decodePresenceCache(std::string_view bytes) noexcept;
// Compact JSON; none when the presence cannot be encoded.
std::optional<std::string> encodePresenceCache(const PetPresence& presence) noexcept;

}  // namespace nappaw
