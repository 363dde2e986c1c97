#pragma once
// The fifteen plays the pet knows on a web page, the variants each is performed in with
// the clips they play, the picker that avoids repeating a kind's last variant, and the
// plan a builder fills and the runtime carries out.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "webplay/WebPageModel.hpp"

namespace nappaw {

class RandomSource;

enum class WebPlayKind : std::uint8_t {
    push,         // pushes the last word of a text line off its end
    swat,         // swats a word of a text line
    imagenap,     // naps on a picture
    watch,        // watches a video
    pounce,       // pounces on the text selection
    tabs,         // hops along the tab bar to the active tab
    gapnap,       // naps in the gap between paragraphs
    startle,      // is startled by a click next to it
    blankwait,    // waits in the middle of an almost empty page
    inputwatch,   // sits on a text field
    surf,         // rides a text line while the page scrolls
    cornerrub,    // rubs its cheek on a picture's corner
    linktease,    // teases a link or button
    scrolltrack,  // watches the scroll bar thumb
    imagesniff,   // sniffs at a picture
};

inline constexpr std::size_t kWebPlayKindCount = 15;
inline constexpr std::array<WebPlayKind, kWebPlayKindCount> kAllWebPlayKinds = {
    WebPlayKind::push,      WebPlayKind::swat,       WebPlayKind::imagenap,  WebPlayKind::watch,
    WebPlayKind::pounce,    WebPlayKind::tabs,       WebPlayKind::gapnap,    WebPlayKind::startle,
    WebPlayKind::blankwait, WebPlayKind::inputwatch, WebPlayKind::surf,      WebPlayKind::cornerrub,
    WebPlayKind::linktease, WebPlayKind::scrolltrack, WebPlayKind::imagesniff,
};

// "webplay." + the case name: the behaviour id ("webplay.push").
std::string_view rawValue(WebPlayKind kind);
std::optional<WebPlayKind> webPlayKindFromRawValue(std::string_view text);
// The case name alone ("push"), for tuning keys and logs.
std::string_view caseName(WebPlayKind kind);
// Built-in weight and cooldown (seconds); the tuning keys' defaults.
double defaultWeight(WebPlayKind kind);
double defaultCooldownSeconds(WebPlayKind kind);

enum class WebPlayVariant : std::uint8_t {
    pushGlanceFirst,
    pushHesitateThenPush,
    swatSingle,
    swatCombo,
    swatThenSniff,
    imageNapCozy,
    imageNapPeekEdge,
    watchTrackAndSquint,
    watchTapScreen,
    pounceHitLoaf,
    pounceMissGroom,
    tabsHopToActive,
    tabsHopAndLook,
    gapNapCurl,
    gapNapLoafBreathe,
    startleRecoil,
    startleGlanceBack,
    blankWaitAlert,
    blankWaitYawn,
    inputWatchSit,
    inputWatchPeek,
    surfRideAndHop,
    surfSteadyBalance,
    cornerRubCheek,
    cornerRubDouble,
    linkTeaseTap,
    linkTeaseStare,
    scrollTrackWatch,
    scrollTrackSwatStop,
    imageSniffAndSit,
    imageSniffAndRub,
};

inline constexpr std::size_t kWebPlayVariantCount = 31;
extern const std::array<WebPlayVariant, kWebPlayVariantCount> kAllWebPlayVariants;

// The case name ("swatCombo").
std::string_view rawValue(WebPlayVariant variant);
std::optional<WebPlayVariant> webPlayVariantFromRawValue(std::string_view text);
// The kind a variant performs.
WebPlayKind webPlayKind(WebPlayVariant variant);
// A kind's variants in declaration order (two, three for swat).
std::span<const WebPlayVariant> variantsFor(WebPlayKind kind);
// The clip of the perform step, and the one played when the catalog lacks the primary.
std::string_view primaryClipID(WebPlayVariant variant);
std::string_view fallbackClipID(WebPlayVariant variant);

// Chooses a kind's variant without repeating the one chosen last for that kind. A value:
// copies evolve independently.
struct WebPlayVariantPicker {
    std::map<WebPlayKind, WebPlayVariant> lastVariantByKind;

    // Draws from `random` in this order: for swat with the combo available one unit draw
    // (combo when p > u, p = 0.78 after 30 s without input, else 0.4), then one integer
    // draw among the other candidates; every other case one integer draw.
    WebPlayVariant pick(WebPlayKind kind, double secondsSinceUserInput, RandomSource& random);

    friend bool operator==(const WebPlayVariantPicker&, const WebPlayVariantPicker&) = default;
};

// A plan's fields as a builder fills them; unused ones keep these defaults.
struct WebPlayPlanFields {
    WebPlayKind kind = WebPlayKind::push;
    WebPlayVariant variant = WebPlayVariant::pushGlanceFirst;
    // The element, or a rectangle derived from it (a word of a line, a gap, a spot).
    WebElementRect targetRect{};
    // Where the pet's feet go for the play.
    WebGeoPoint perchFoot{};
    bool facingLeft = false;
    double stareSeconds = 0;
    bool glanceAtUserAfter = false;
    double holdSeconds = 0;  // 0: no hold
    // The line a pushed word lands on, or the line a surfing pet moves to.
    std::optional<WebElementRect> secondaryRect{};
    std::vector<WebElementRect> hopWaypoints{};  // tabs to hop across, in order
    int swatCount = 1;
    double wordRestoreDelaySeconds = 3.0;

    friend bool operator==(const WebPlayPlanFields&, const WebPlayPlanFields&) = default;
};

struct WebPlayPlan : WebPlayPlanFields {
    WebPlayPlan() = default;
    // A swat count below 1 is stored as 1.
    explicit WebPlayPlan(WebPlayPlanFields fields);

    friend bool operator==(const WebPlayPlan&, const WebPlayPlan&) = default;
};

}  // namespace nappaw
