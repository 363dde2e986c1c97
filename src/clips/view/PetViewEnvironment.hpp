#pragma once
// Drawing settings that the hosting views (the desktop root view, the tray popover, the main
// window) hand down to whatever skin draws the pet.
#include <optional>
#include <string>

namespace nappaw {

struct PetViewEnvironment {
    // Blink picture laid over the sit art (hosts name the "Diz77V4ArtSitBlink…" pictures;
    // the 77 art derives the other poses' blink from it). None: eyes as drawn.
    std::optional<std::string> eyeOverlay;
    // The landing placement table, and the drawing may reach above its box.
    bool landingLayout = false;
    // In the landing layout, draw the sit poses with the newer sit art.
    bool useV5SitArt = false;
    // Held by the scruff: the scruff art and no shadow.
    bool heldPose = false;
    // The host draws the pet's contact shadow itself, so the skin draws none.
    bool externalContactShadow = false;

    friend bool operator==(const PetViewEnvironment&, const PetViewEnvironment&) = default;
};

}  // namespace nappaw
