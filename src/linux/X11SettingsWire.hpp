#pragma once
// The XSETTINGS property value (the desktop's toolkit settings, published by a settings
// manager): a byte-order mark, a serial and a list of typed entries. Another client
// writes it, so every length is checked against the bytes really there.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace nappaw::x11 {

// A settings manager publishes a few dozen entries; more than this is not a real table.
inline constexpr std::uint32_t kMaxXSettingsEntries = 4096;

// The integer entries by name; nullopt when the value is not well formed (truncated,
// unknown byte order or entry type, a length past the end, a name given twice).
std::optional<std::map<std::string, std::int32_t>> parseXSettingsIntegers(std::span<const std::uint8_t> bytes);

}  // namespace nappaw::x11
