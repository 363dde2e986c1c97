/*
 * Turns a clip id, or failing that the pet's pose hints, into a posture hub, and picks which
 * sit-down clip to use for a facing. The hub choice keeps no state: it scans constant id tables
 * and reads the hints only for facing or when no table names the clip. The sit-down choice reads
 * the ids stored in the struct and accepts one only if the lookup passed in finds it.
 */
#include "clips/Diz77PostureClips.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "clips/Diz77ClipLookup.hpp"

namespace nappaw {

namespace {

// Resolved in this order; the first list naming the clip decides.
enum class HubRow { curl, loaf, crouch, hang, fallAir, standing };

struct HubList {
    HubRow row;
    std::span<const std::string_view> ids;
};

constexpr std::array<std::string_view, 4> kCurl = {"loaftocurl", "curl", "tr.loafToCurl", "idle.curl"};
// The web play's pounce lands in a loaf and its peek over an edge is done lying.
constexpr std::array<std::string_view, 7> kLoaf = {"sittoloaf", "loafidle", "loaftwitch", "tr.sitToLoaf", "idle.loaf",
                                                   "wpounce",   "wpeek"};
constexpr std::array<std::string_view, 3> kCrouch = {"tr.sitToCrouch", "tr.standRToCrouch", "tr.standLToCrouch"};
constexpr std::array<std::string_view, 2> kHang = {"wh", "hang.loop"};
constexpr std::array<std::string_view, 3> kFallAir = {"fallair", "fall.air", "hang.drop"};
constexpr std::array<std::string_view, 12> kStanding = {"sittostand", "tr.sitToStandR", "walk",      "run",
                                                        "w1",         "wl",             "w2",        "loco.walkR",
                                                        "loco.trotR", "standidle",      "idle.stand", "tr.turnR2L"};

constexpr std::array<HubList, 6> kHubLists = {{
    {HubRow::curl, kCurl},
    {HubRow::loaf, kLoaf},
    {HubRow::crouch, kCrouch},
    {HubRow::hang, kHang},
    {HubRow::fallAir, kFallAir},
    {HubRow::standing, kStanding},
}};

MotionHub standingHub(bool facingLeft) { return facingLeft ? MotionHub::standL : MotionHub::standR; }

}  // namespace

std::optional<Diz77PostureClips::SitDownClip> Diz77PostureClips::sitDownClip(bool facingLeft,
                                                                          const Diz77ClipLookup& lookup) const {
    // A dedicated id that the lookup can't find falls through to sitDown, so setting it never
    // blocks the plain clip.
    if (!facingLeft && sitDownRight)
        if (const auto* clip = lookup.clip(*sitDownRight)) return SitDownClip{clip, true};
    if (sitDown)
        if (const auto* clip = lookup.clip(*sitDown)) return SitDownClip{clip, false};
    return std::nullopt;
}

MotionHub Diz77PostureClips::hubForClip(std::optional<std::string_view> clipID, PoseHints hints) {
    if (clipID) {
        for (const auto& list : kHubLists) {
            if (std::find(list.ids.begin(), list.ids.end(), *clipID) == list.ids.end()) continue;
            // There is no default: a new row without a case here would match its ids and then go
            // on scanning as if unknown.
            switch (list.row) {
                case HubRow::curl: return MotionHub::curl;
                case HubRow::loaf: return MotionHub::loaf;
                case HubRow::crouch: return MotionHub::crouch;
                case HubRow::hang: return MotionHub::hang;
                case HubRow::fallAir: return MotionHub::fallAir;
                case HubRow::standing: return standingHub(hints.facingLeft);
            }
        }
    }
    // Reached without an id or with an unlisted one. Resting wins over standing: dozing and
    // standing together give curl, while a listed "walk" stays a standing hub even when dozing.
    if (hints.dozing || hints.lying) return MotionHub::curl;
    return hints.standing ? standingHub(hints.facingLeft) : MotionHub::sit;
}

}  // namespace nappaw
