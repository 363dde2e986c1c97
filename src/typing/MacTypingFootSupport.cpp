/*
 * Footing is settled by ruling out the air first; supports count only when motion, activity and
 * clip all leave the pet down.
 */
#include "typing/MacTypingFootSupport.hpp"

#include <algorithm>
#include <array>

namespace nappaw::MacTypingFootSupport {

namespace {

constexpr std::array<std::string_view, 3> kAirbornePrefixes = {"jump.", "fall.", "hang."};
constexpr std::array<std::string_view, 18> kAirborneIDs = {
    "j0a", "j0b", "j0h",  "j0m",  "j1",      "j2",       "j3", "j02", "j04",
    "j05", "j06", "j06f", "j02l", "fallair", "fallland", "wh", "wc",  "31-ledge-hang-kick"};

}  // namespace

bool isAirborneClip(std::string_view clipID) {
    if (clipID.empty()) return false;
    // Prefixes keep their dot, so "jump.up" matches but "jumpy" does not; the named ids must match
    // whole, so "j1" does not catch "j10".
    return std::ranges::any_of(kAirbornePrefixes, [&](std::string_view p) { return clipID.starts_with(p); }) ||
           std::ranges::find(kAirborneIDs, clipID) != kAirborneIDs.end();
}

Footing footSupport(bool inMotion, bool airborneByActivity, std::string_view clipID, const Supports& supports) {
    // Returns before reading any support, so a leap that starts with floor still true is airborne.
    if (inMotion || airborneByActivity || isAirborneClip(clipID)) return {false, kAirborne};
    const bool grounded =
        supports.floor || supports.treeOrBed || supports.prop || supports.windowPerch || supports.textRow;
    return {grounded, grounded ? kGrounded : kAirborne};
}

}  // namespace nappaw::MacTypingFootSupport
