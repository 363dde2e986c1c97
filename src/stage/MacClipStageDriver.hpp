#pragma once
// The clip stage as the motion conductor's adapter sees it: its phase, whether video is on
// screen, and releasing a held last frame. Only Diz77ClipStage meets it; the adapter holds
// the stage weakly through it.
#include <cstdint>

#include "base/Published.hpp"

namespace nappaw {

enum class Diz77ClipStagePhase : std::uint8_t {
    idle,       // nothing plays, no plan is active (the typing overlay may still fade out)
    preparing,  // a plan started and its first slot is not on screen yet
    playing,    // a slot is on screen and its player runs (or is suspended); also the typing overlay
    holding,    // the last step of a plan ended and its last frame stays on screen
};

class MacClipStageDriver {
public:
    virtual ~MacClipStageDriver() = default;

    virtual const Published<Diz77ClipStagePhase>& phase() const = 0;
    virtual const Published<bool>& isVideoVisible() const = 0;
    // While holding: back to idle, keeping a pending transition-end shift; otherwise nothing.
    virtual void releaseHold() = 0;

protected:
    MacClipStageDriver() = default;
    MacClipStageDriver(const MacClipStageDriver&) = default;
    MacClipStageDriver& operator=(const MacClipStageDriver&) = default;
};

}  // namespace nappaw
