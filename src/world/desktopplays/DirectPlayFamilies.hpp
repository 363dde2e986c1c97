#pragma once
// The desktop plays the desktop-play hub (DirectPlayHub) starts and stops, one small
// interface per play family. A family implements what it has of start, cancel, activity
// left and clear effects and registers itself with the hub; a family that is not registered
// makes the hub's step for it do nothing.
//
// Generations: the hub keeps one counter per family. A family that scans takes the counter
// it is given when the scan starts (`DirectPlayFamilies::nextGeneration`) and, when the
// result comes back on the main thread, starts its session only while `generation` still
// answers that value. Every cancel path of the hub advances the counters of the families it
// cancels before it calls them, so a late result never starts a session.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/Geometry.hpp"
#include "webplay/WebPlaySessionGuard.hpp"  // WebPlayInterruptReason

namespace nappaw {

enum class DirectPlayFamilyKind : std::uint8_t {
    uiStepping,     // interface stepping and its row perch
    watchWriting,   // sitting by the text the user writes
    followWindow,   // following the user to the window in front
    desktopIcons,   // the desktop-icon cache scan
    iconPush,       // stepping over desktop icons
    progressWatch,  // watching a progress bar
    dockPatrol,     // patrolling badged Dock items
    webPlay,        // playing with the page in front
};
inline constexpr std::size_t kDirectPlayFamilyCount = 8;

std::string_view caseName(DirectPlayFamilyKind kind);

// A window of another application a play goes to (owner pid, window number, its rectangle
// in global screen coordinates and in playground coordinates).
struct DirectPlayWindowTarget {
    std::int32_t ownerPID = 0;
    std::uint32_t windowID = 0;
    Rect screenRect;
    Rect playgroundRect;

    friend bool operator==(const DirectPlayWindowTarget&, const DirectPlayWindowTarget&) = default;
};

// The row-perch phases of an interface-stepping session.
enum class DirectRowPerchPhase : std::uint8_t { sitting, dozing, walking };

class DirectPlayFamily {
public:
    virtual ~DirectPlayFamily() = default;

    // Starts the play, or the scan that leads to it, at `now` (uptime seconds). The
    // follow-window family is given the window to follow; the others none. True: it started.
    virtual bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) { return false; }
    // A scan of this family is in flight (the hub starts no second one).
    virtual bool scanInFlight() const { return false; }
    // Cancels the family's scan; with `sessionToo` also forgets its running session. The hub
    // has advanced the family's generation already.
    virtual void cancel(bool /*sessionToo*/) {}
    // The world's activity left this family's activity: forget the session (the hub has
    // advanced the generation) and clear what the session drew.
    virtual void activityLeft() {}
    // Clears what the family draws over other applications; true when anything was cleared.
    virtual bool clearEffects() { return false; }
};

// The web play: its runtime advances on the hub's tick and owns event monitors of its own.
class WebPlayFamily : public DirectPlayFamily {
public:
    // A web play runs (its runtime is not idle).
    virtual bool isRunning() const { return false; }
    // The per-tick advance of the running play.
    virtual void advance(double /*now*/) {}
    // Installs (true) or removes (false) the web play's global monitors; they install only
    // when interface stepping is switched on and permitted.
    virtual void setMonitors(bool /*install*/) {}
    // Ends the running play, or clears what is left of one (nothing when neither); with
    // `keepActivity` the caller keeps control of the pet's activity. Clears the web overlays too.
    virtual void end(WebPlayInterruptReason /*reason*/, bool /*keepActivity*/) {}
};

// Interface stepping: the row perch is a resting place of its own.
class UiSteppingFamily : public DirectPlayFamily {
public:
    // The row-perch phase of the running session; none when no session perches on a row.
    virtual std::optional<DirectRowPerchPhase> rowPerchPhase() const { return std::nullopt; }
    // The window of the row the pet perches on.
    virtual std::optional<std::uint32_t> rowPerchWindowID() const { return std::nullopt; }
    // Stops the row perch's own watch timer.
    virtual void stopRowPerchWatch() {}
    // The idle picker's starters.
    virtual bool tryStartNearby() { return false; }
    virtual bool tryStartDesktopHop() { return false; }
    // The climb toward the typing companion's keyboard (asks the relaxed gate).
    virtual bool typingClimb() { return false; }
};

class DirectPlayFamilies {
public:
    // Registers the family of `kind` (replacing one registered before); none unregisters.
    // The web play and interface stepping register through their own calls.
    void set(DirectPlayFamilyKind kind, std::unique_ptr<DirectPlayFamily> family) {
        if (kind == DirectPlayFamilyKind::webPlay) webPlay_ = nullptr;
        if (kind == DirectPlayFamilyKind::uiStepping) uiStepping_ = nullptr;
        families_[index(kind)] = std::move(family);
    }
    void setWebPlay(std::unique_ptr<WebPlayFamily> family) {
        webPlay_ = family.get();
        families_[index(DirectPlayFamilyKind::webPlay)] = std::move(family);
    }
    void setUiStepping(std::unique_ptr<UiSteppingFamily> family) {
        uiStepping_ = family.get();
        families_[index(DirectPlayFamilyKind::uiStepping)] = std::move(family);
    }

    DirectPlayFamily* get(DirectPlayFamilyKind kind) const { return families_[index(kind)].get(); }
    WebPlayFamily* webPlay() const { return webPlay_; }
    UiSteppingFamily* uiStepping() const { return uiStepping_; }

    // The family's generation counter; only ever advanced, never reset.
    std::uint64_t generation(DirectPlayFamilyKind kind) const { return generations_[index(kind)]; }
    // Advances the counter and answers the new value (starters take it for their scan).
    std::uint64_t nextGeneration(DirectPlayFamilyKind kind) { return ++generations_[index(kind)]; }

    // The family's scan is in flight (false when none is registered).
    bool scanInFlight(DirectPlayFamilyKind kind) const {
        const DirectPlayFamily* family = get(kind);
        return family && family->scanInFlight();
    }

private:
    static constexpr std::size_t index(DirectPlayFamilyKind kind) { return static_cast<std::size_t>(kind); }
    std::array<std::unique_ptr<DirectPlayFamily>, kDirectPlayFamilyCount> families_;
    std::array<std::uint64_t, kDirectPlayFamilyCount> generations_{};
    WebPlayFamily* webPlay_ = nullptr;
    UiSteppingFamily* uiStepping_ = nullptr;
};

}  // namespace nappaw
