#pragma once
// Whether the pet stands on something (and may start typing) or is in the air, from the clip
// it shows and the world's support facts; the label goes into log lines.
#include <string_view>

namespace nappaw::MacTypingFootSupport {

inline constexpr std::string_view kGrounded = "grounded";
inline constexpr std::string_view kAirborne = "airborne";

// Clips that show the pet in the air: ids beginning "jump.", "fall." or "hang.", and a few
// named ones. Never the empty id.
bool isAirborneClip(std::string_view clipID);

// The things the pet may stand on; any one of them grounds it.
struct Supports {
    bool floor = false;
    bool treeOrBed = false;
    bool prop = false;
    bool windowPerch = false;
    bool textRow = false;
};

struct Footing {
    bool grounded = false;
    std::string_view label = kAirborne;  // kGrounded or kAirborne
    friend bool operator==(const Footing&, const Footing&) = default;
};

// inMotion: a leap, arc, climb or hop is under way; airborneByActivity: the activity (or a
// pending fall landing) puts the pet in the air. Either, or an airborne clip, means airborne;
// otherwise any support grounds the pet.
Footing footSupport(bool inMotion, bool airborneByActivity, std::string_view clipID, const Supports& supports);

}  // namespace nappaw::MacTypingFootSupport
