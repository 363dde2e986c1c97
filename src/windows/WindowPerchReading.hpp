#pragma once
// The window list turned into perch geometry. Stateless: every call reads the list fresh
// and returns values, so it may run on any thread with a window list of that thread.
#include <cstdint>
#include <vector>

#include "base/Geometry.hpp"
#include "platform/WindowList.hpp"
#include "windows/PerchWindowCandidate.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"

namespace nappaw {

// Spans narrower than this leave the pet no room to stand.
inline constexpr double kMinPerchSpanWidthPt = 18;

// What the candidate reading needs beyond the list.
struct PerchCandidateInputs {
    PlaygroundQuartzSpace space;
    std::int32_t excludingPID = 0;  // always this process's own
    Size canvasSize;
    double petSizePt = 0;  // "petSizePt" scaled by the skin's size factor
    Rect furnitureRect;    // playground coordinates; empty when there is none
};

// coversScreen: a maximised or full-screen window (root coordinates); NaN compares false.
bool coversScreen(const Rect& window, const Rect& screen);

// perchCandidates(in:excludingPID:): the on-screen windows of other processes whose top the
// pet may sit on, frontmost first; empty when the list is unavailable.
std::vector<PerchWindowCandidate> perchCandidates(WindowList& windows, const PerchCandidateInputs& inputs);
// The same over entries already read, front to back.
std::vector<PerchWindowCandidate> perchCandidates(const std::vector<DesktopWindow>& frontToBack,
                                                  const PerchCandidateInputs& inputs);

// parseWindow: one entry of the list judged as a perch.
PerchWindowSnapshot parseWindow(const DesktopWindow& entry, const PlaygroundQuartzSpace& space);

// windowSnapshot(windowID:): one window read by its number; closedOrHidden when it is not
// listed or the list is unavailable.
PerchWindowSnapshot windowSnapshot(WindowList& windows, DesktopWindowId windowID, const PlaygroundQuartzSpace& space);

}  // namespace nappaw
