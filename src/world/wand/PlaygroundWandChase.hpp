#pragma once
// The wand chase's values: the surface the pet stands on (a window top, the floor, a level
// of its cat tree), what it does there, the session of one chase, the geometry of a surface,
// the perch a high wand sends it hunting for, when the pointer counts as a wand at all, and
// which wand art is drawn. Plain values and pure rules; the world runs the chase.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "props/MacPropStyle.hpp"
#include "windows/WindowPerchAnchor.hpp"

namespace nappaw {

struct PlaygroundWandSurface {
    enum class Kind : std::uint8_t { window, floor, treeTop, treeMid };

    Kind kind = Kind::floor;
    WindowPerchAnchor anchor{};  // window only

    static PlaygroundWandSurface window(WindowPerchAnchor a) { return {Kind::window, a}; }
    static PlaygroundWandSurface floor() { return {Kind::floor, {}}; }
    static PlaygroundWandSurface treeTop() { return {Kind::treeTop, {}}; }
    static PlaygroundWandSurface treeMid() { return {Kind::treeMid, {}}; }
    bool isTreeLevel() const { return kind == Kind::treeTop || kind == Kind::treeMid; }

    // Same case; windows also the same anchor.
    friend bool operator==(const PlaygroundWandSurface& a, const PlaygroundWandSurface& b) {
        return a.kind == b.kind && (a.kind != Kind::window || a.anchor == b.anchor);
    }
};

struct PlaygroundWandAction {
    enum class Kind : std::uint8_t { walking, playingReaction, approachingPerch, leaping, idleGaze };

    Kind kind = Kind::idleGaze;
    bool leftward = false;  // walking
    float rate = 1;         // walking
    std::string clipID;     // playingReaction
    double startedAt = 0;   // playingReaction, uptime
    double endsAt = 0;      // playingReaction, uptime
    PlaygroundWandSurface target{};  // approachingPerch, leaping
    double takeoffX = 0;             // approachingPerch

    static PlaygroundWandAction walking(bool leftward, float rate) {
        PlaygroundWandAction a;
        a.kind = Kind::walking;
        a.leftward = leftward;
        a.rate = rate;
        return a;
    }
    static PlaygroundWandAction playingReaction(std::string clipID, double startedAt, double endsAt) {
        PlaygroundWandAction a;
        a.kind = Kind::playingReaction;
        a.clipID = std::move(clipID);
        a.startedAt = startedAt;
        a.endsAt = endsAt;
        return a;
    }
    static PlaygroundWandAction approachingPerch(PlaygroundWandSurface target, double takeoffX) {
        PlaygroundWandAction a;
        a.kind = Kind::approachingPerch;
        a.target = std::move(target);
        a.takeoffX = takeoffX;
        return a;
    }
    static PlaygroundWandAction leaping(PlaygroundWandSurface target) {
        PlaygroundWandAction a;
        a.kind = Kind::leaping;
        a.target = std::move(target);
        return a;
    }
    static PlaygroundWandAction idleGaze() { return {}; }

    // Same case and equal payloads, numbers compared exactly.
    friend bool operator==(const PlaygroundWandAction& a, const PlaygroundWandAction& b) {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case Kind::walking: return a.leftward == b.leftward && a.rate == b.rate;
            case Kind::playingReaction:
                return a.clipID == b.clipID && a.startedAt == b.startedAt && a.endsAt == b.endsAt;
            case Kind::approachingPerch: return a.target == b.target && a.takeoffX == b.takeoffX;
            case Kind::leaping: return a.target == b.target;
            case Kind::idleGaze: return true;
        }
        return false;
    }
};

// One chase. Times are uptime seconds; 0 means "not yet".
struct PlaygroundWandChaseSession {
    PlaygroundWandSurface surface{};
    PlaygroundWandAction action{};
    double nextSkyReachAt = 0;
    double lastPerchScanAt = 0;
    std::vector<WindowPerchAnchor> cachedWindowAnchors;
    double lastRateUpdateAt = 0;
    float activeWalkRate = 1;
    bool preferPatNext = false;  // the next walkable-surface pat plays "pat", else "po"
    double standGraceUntil = 0;

    // A new session on a surface: watching the wand, nothing scheduled.
    static PlaygroundWandChaseSession fresh(PlaygroundWandSurface surface) {
        PlaygroundWandChaseSession s;
        s.surface = std::move(surface);
        return s;
    }
    friend bool operator==(const PlaygroundWandChaseSession&, const PlaygroundWandChaseSession&) = default;
};

// Where the pet stands on a surface (canvas points).
struct WandSurfaceFrame {
    double standY = 0;  // petPos.y on the surface
    double lineY = 0;   // the surface line itself
    double minX = 0;
    double maxX = 0;
    bool canWalk = false;  // false: the pet keeps the single point minX
    friend bool operator==(const WandSurfaceFrame&, const WandSurfaceFrame&) = default;
};

// A perch worth leaping to, and the floor x the leap starts from.
struct WandPerchChoice {
    PlaygroundWandSurface surface{};
    double takeoffX = 0;
    friend bool operator==(const WandPerchChoice&, const WandPerchChoice&) = default;
};

// ---- when the pointer is a wand ----

struct WandActivityFacts {
    bool petOnThisComputer = true;
    bool playgroundHidden = false;
    bool screenAsleepOrLocked = false;
    bool payloadOrStretchPrep = false;  // an arrival, a departure, a failed climb, the stretch prep
    bool scruffHeld = false;
    bool manualWandRunning = false;
    bool modifierHeld = false;
    bool chasing = false;  // wandChasing or wandPouncePrep
    int screenCount = 1;
    bool pointerOnPetScreen = false;  // within the pet's screen frame grown by kWandScreenSlackPt
};
// The pointer may stray this far off the pet's screen and still wake the wand (points).
inline constexpr double kWandScreenSlackPt = 4;
// The ten rules in their order; the first that decides wins.
bool decideWandActive(const WandActivityFacts& facts);

// ---- wand art ----

inline constexpr std::string_view kDefaultWandStyleID = "wand3";
inline constexpr std::string_view kLilyStageKey = "easterEgg.whiteLily.stage.v1";
// The style id to draw for the selected wand: the cat grass only once the lily egg is claimed
// (stage 4; missing counts as 0), everything else as it is.
std::string wandToyStyleID(std::string_view selectedWandID, std::optional<std::int64_t> lilyStage);
// The selected style among the catalog's, else "wand3", else the first; none without styles.
std::optional<MacWandStyle> pickWandStyle(const std::vector<MacWandStyle>& styles, std::string_view id);

// ---- surface geometry ----

struct WandGeometryInputs {
    Size canvas;
    double body = 104;  // S
    Point homeSpot;
    Point midPerch;
};
WandSurfaceFrame wandSurfaceFrame(const PlaygroundWandSurface& surface, const WandGeometryInputs& in);

// Window tops (how the perching family treats an anchor).
// Keeps the offset on the window top: margin 0.6 S + 92 on the left, 48 on the right.
void clampAnchorOffset(WindowPerchAnchor& anchor, double petSizePt);
bool isAnchorUsable(const WindowPerchAnchor& anchor, double petSizePt, double spaceWidth, double spaceHeight);
// Where the pet stands on the anchor, 0.46 S clear of the window's edges.
Point anchorStandPoint(const WindowPerchAnchor& anchor, double petSizePt);

// ---- perch scores ----

// A perch qualifies with the wand -0.25 S … 2.35 S above its line and at most 1.45 S aside.
bool wandPerchQualifies(double heightAbove, double dx, double body);
// Lower is better: the wand about 0.9 S above the line, near it, a short walk to take off.
double wandPerchScore(double heightAbove, double dx, double takeoffX, double petX, double body);

}  // namespace nappaw
