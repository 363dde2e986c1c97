#pragma once
// What both devices of a bump visit must work out alike from their two session ids: the
// two-digit pair code the user compares between screens, and which side coordinates.
#include <cstdint>
#include <string>
#include <string_view>

namespace nappaw::BumpPeerNegotiation {

// True when a sorts strictly before b: by the code points of their composed (NFC) forms,
// which for ASCII ids is byte order (capitals before small letters).
bool sessionIdSortsBefore(std::string_view a, std::string_view b);

// The ids joined as "<first>|<second>" in that order (equal ids: b, then a), hashed with
// 64-bit FNV-1a, taken modulo 100 and written as two digits ("00" to "99"). The same on
// both devices, whichever id each passes first.
std::string bumpPairCode(std::string_view a, std::string_view b);

// The own side coordinates when its id sorts strictly before the peer's; with equal ids
// neither side does.
bool isCoordinator(std::string_view ownSessionId, std::string_view peerSessionId);

// With two or more nearby devices the user confirms that both screens show the same code.
bool needsPairCodeConfirmation(std::int64_t discoveredPeerCount);

}  // namespace nappaw::BumpPeerNegotiation
