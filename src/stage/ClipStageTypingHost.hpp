#pragma once
// What the typing overlay reaches of the clip stage that owns it: the catalog and the
// host's geometry it lays its layers out in, the stage's published state and stamp, the
// movie slot last shown (the scrub of the mouse clip seeks it), and the hand-over of the
// stage to the overlay and back. The stage implements it and hands the overlay a
// reference; the overlay never sees the stage's own state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "stage/MacClipStageDriver.hpp"

namespace nappaw {

class Diz77ClipCatalog;
class Layer;
class MoviePlayer;
enum class SeamlessInterruptPriority : std::uint8_t;  // motion/SeamlessMotionDirector.hpp
struct Diz77ClipCanvas;
struct Diz77ClipInfo;
struct Diz77ClipPlan;

class ClipStageTypingHost {
public:
    // The movie slot the stage shows or last showed, with the token its pending work runs
    // under.
    struct SlotMovie {
        std::shared_ptr<MoviePlayer> player;
        std::uint64_t token = 0;
        std::shared_ptr<const Diz77ClipInfo> clip;  // keeps its catalog alive
    };

    // ---- model and geometry ----
    virtual const std::shared_ptr<const Diz77ClipCatalog>& catalog() const = 0;
    // The catalog's record of a clip, kept alive with the catalog; none when it has no such clip.
    virtual std::shared_ptr<const Diz77ClipInfo> clipRecord(std::string_view id) const = 0;
    virtual std::shared_ptr<Layer> hostLayer() const = 0;
    virtual Rect hostBounds() const = 0;
    virtual double petSize() const = 0;
    virtual double pixelsPerPoint() const = 0;
    virtual const Diz77ClipCanvas& canvas() const = 0;

    // ---- published state and playback ----
    virtual const Published<Diz77ClipStagePhase>& phase() const = 0;
    virtual const Published<bool>& isVideoVisible() const = 0;
    virtual const Published<bool>& isTypingFrameLayerActive() const = 0;
    virtual std::uint64_t generation() const = 0;
    virtual std::optional<SlotMovie> visibleSlotMovie() const = 0;
    virtual bool startPlan(const Diz77ClipPlan& plan, std::optional<SeamlessInterruptPriority> priority) = 0;
    virtual void updateHitMaskIndex() = 0;

    // ---- the stage handed to the overlay and back ----
    // Stops the movies' pending work so nothing brings a slot back over the overlay.
    virtual void takeStageOverForTyping() = 0;
    // The overlay's layers are filled: the slots go dark and the stage plays the overlay.
    virtual void finishTypingTakeOver(const std::string& shownClipID) = 0;
    // The overlay lets go of the stage: no plan, idle, nothing on screen.
    virtual void endTypingTakeOver() = 0;

    // The stage, weakly: the overlay's timers and decodes do nothing once it is gone.
    virtual std::weak_ptr<const void> lifetime() const = 0;

protected:
    ClipStageTypingHost() = default;
    ~ClipStageTypingHost() = default;
    ClipStageTypingHost(const ClipStageTypingHost&) = delete;
    ClipStageTypingHost& operator=(const ClipStageTypingHost&) = delete;
};

}  // namespace nappaw
