#include "world/MacHapticCue.hpp"

namespace nappaw {

namespace {

using P = MacHapticPattern;

constexpr MacHapticStep kHeadPat[] = {{0, P::generic}, {0.014, P::generic}};
constexpr MacHapticStep kHeadPurr[] = {{0, P::generic}, {0.016, P::generic}};
constexpr MacHapticStep kBodyTap[] = {{0, P::generic}, {0.014, P::generic}};
constexpr MacHapticStep kBallFlick[] = {{0, P::generic}, {0.014, P::alignment}};
constexpr MacHapticStep kScruffGrab[] = {{0, P::generic}, {0.022, P::alignment}, {0.048, P::generic}};
constexpr MacHapticStep kScruffSway[] = {{0, P::generic}, {0.016, P::generic}};
constexpr MacHapticStep kPerchHover[] = {{0, P::alignment}, {0.016, P::generic}};
constexpr MacHapticStep kPerchSnap[] = {{0, P::alignment}, {0.022, P::generic}, {0.048, P::generic}};
constexpr MacHapticStep kScruffRelease[] = {{0, P::generic}, {0.016, P::alignment}};
constexpr MacHapticStep kWandPounce[] = {{0, P::generic}, {0.022, P::generic}, {0.048, P::alignment}};
constexpr MacHapticStep kFurnitureDrop[] = {{0, P::generic}, {0.024, P::generic}, {0.052, P::alignment}};
constexpr MacHapticStep kDrinkLogged[] = {{0, P::generic}, {0.024, P::alignment}, {0.115, P::generic}, {0.139, P::generic}};
constexpr MacHapticStep kPetCalled[] = {{0, P::generic}, {0.014, P::generic}};

}  // namespace

std::string_view rawValue(MacHapticCue cue) {
    switch (cue) {
        case MacHapticCue::headPat: return "headPat";
        case MacHapticCue::headPurr: return "headPurr";
        case MacHapticCue::bodyTap: return "bodyTap";
        case MacHapticCue::ballFlick: return "ballFlick";
        case MacHapticCue::scruffGrab: return "scruffGrab";
        case MacHapticCue::scruffSway: return "scruffSway";
        case MacHapticCue::perchHover: return "perchHover";
        case MacHapticCue::perchSnap: return "perchSnap";
        case MacHapticCue::scruffRelease: return "scruffRelease";
        case MacHapticCue::wandPounce: return "wandPounce";
        case MacHapticCue::furnitureDrop: return "furnitureDrop";
        case MacHapticCue::drinkLogged: return "drinkLogged";
        case MacHapticCue::petCalled: return "petCalled";
    }
    return "headPat";
}

std::optional<MacHapticCue> macHapticCueFromRaw(std::string_view raw) {
    for (const MacHapticCue cue : kAllMacHapticCues) {
        if (rawValue(cue) == raw) return cue;
    }
    return std::nullopt;
}

namespace MacHapticCues {

std::span<const MacHapticStep> steps(MacHapticCue cue) {
    switch (cue) {
        case MacHapticCue::headPat: return kHeadPat;
        case MacHapticCue::headPurr: return kHeadPurr;
        case MacHapticCue::bodyTap: return kBodyTap;
        case MacHapticCue::ballFlick: return kBallFlick;
        case MacHapticCue::scruffGrab: return kScruffGrab;
        case MacHapticCue::scruffSway: return kScruffSway;
        case MacHapticCue::perchHover: return kPerchHover;
        case MacHapticCue::perchSnap: return kPerchSnap;
        case MacHapticCue::scruffRelease: return kScruffRelease;
        case MacHapticCue::wandPounce: return kWandPounce;
        case MacHapticCue::furnitureDrop: return kFurnitureDrop;
        case MacHapticCue::drinkLogged: return kDrinkLogged;
        case MacHapticCue::petCalled: return kPetCalled;
    }
    return kHeadPat;
}

MacHapticPattern gentlePattern(MacHapticCue cue) {
    switch (cue) {
        case MacHapticCue::headPat:
        case MacHapticCue::headPurr:
        case MacHapticCue::bodyTap:
        case MacHapticCue::ballFlick:
        case MacHapticCue::scruffSway:
        case MacHapticCue::perchHover:
        case MacHapticCue::scruffRelease:
        case MacHapticCue::petCalled: return MacHapticPattern::levelChange;
        case MacHapticCue::scruffGrab:
        case MacHapticCue::perchSnap:
        case MacHapticCue::wandPounce:
        case MacHapticCue::furnitureDrop:
        case MacHapticCue::drinkLogged: return MacHapticPattern::alignment;
    }
    return MacHapticPattern::levelChange;
}

std::vector<MacHapticStep> stepsToPlay(MacHapticCue cue, MacHapticStrength strength, bool reduceMotion) {
    switch (strength) {
        case MacHapticStrength::off: return {};
        case MacHapticStrength::gentle: return {{0, gentlePattern(cue)}};
        case MacHapticStrength::distinct: {
            const auto table = steps(cue);
            if (reduceMotion) return {{0, table.front().pattern}};
            return {table.begin(), table.end()};
        }
    }
    return {};
}

}  // namespace MacHapticCues

}  // namespace nappaw
