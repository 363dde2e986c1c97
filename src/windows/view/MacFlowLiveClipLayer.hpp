#pragma once
// The flow clip layer: while the pet hangs from or climbs a window (and a flow clip matches),
// the clip's movie is drawn over the desktop at the pet's scale, with the movie's edge line
// laid on the window's top edge, centred on the pet, the hang swinging with the pet's tilt.
// Each shown clip has its own player; when one window clip hands over to another, the older
// one stays drawn under the newer until the newer is on screen.
//
// The players report when their movie is really on display; the layer passes that to the
// world (flowOverlayReadyClipID), which then draws the pet nearly transparent.
//
// The root view calls update() with every change of the world and paints it right above the
// pet. Main thread only.
#include <QPointF>
#include <QRectF>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "windows/MacFlowClipCatalog.hpp"

class QPainter;

namespace nappaw {

class FlowLoopPlayer;
class MovieService;
class PlaygroundWorld;
class RunLoop;

class MacFlowLiveClipLayer {
public:
    // The movie is drawn a little smaller than the pet's box, as the pet's own art is.
    static constexpr double kPetHeightShare = 0.98;

    // One clip as drawn: its movie's frame in playground points (before the tilt) and the
    // tilt (degrees, clockwise) about the pivot, the middle of the edge line.
    struct ClipView {
        MacFlowClipCatalog::Clip clip;
        std::filesystem::path movie;
        QRectF frame;
        QPointF pivot;
        double tiltDegrees = 0;
    };

    MacFlowLiveClipLayer(std::shared_ptr<PlaygroundWorld> world, RunLoop& runLoop, MovieService& movies);
    ~MacFlowLiveClipLayer();
    MacFlowLiveClipLayer(const MacFlowLiveClipLayer&) = delete;
    MacFlowLiveClipLayer& operator=(const MacFlowLiveClipLayer&) = delete;

    // Something drawn changed (a clip came, went or moved, a movie showed a new frame):
    // repaint what area() covers now and what it covered before.
    std::function<void()> onChanged;

    // Reads the world again: which clips show, where, and their players.
    void update();
    // The shown clips' movies, older under newer, each at its layer's opacity.
    void paint(QPainter& painter) const;
    // What the shown clips cover (tilt included), playground points; empty when none shows.
    QRectF area() const;

    const std::vector<ClipView>& displayed() const { return displayed_; }
    // The clip that last reported its movie on display; cleared when no clip matches.
    const std::optional<MacFlowClipCatalog::Clip>& activeReadyClip() const { return activeReadyClip_; }
    // The player of a shown clip (none when that clip is not shown).
    const FlowLoopPlayer* player(std::string_view clipID) const;

    // Where a clip is drawn for a window rect, a pet of petSize at x petX, tilted by
    // tiltDegrees about the edge line's middle.
    static ClipView place(const MacFlowClipCatalog::Clip& clip, std::filesystem::path movie, Rect windowRect,
                          double petSize, double petX, double tiltDegrees);

private:
    std::function<void(bool)> readyNotice(const MacFlowClipCatalog::Clip& clip);

    std::weak_ptr<PlaygroundWorld> world_;
    RunLoop& runLoop_;
    MovieService& movies_;
    struct Shown {
        std::shared_ptr<FlowLoopPlayer> player;
        Subscription frames;  // the player's new frames repaint
    };
    std::map<std::string, Shown, std::less<>> players_;
    std::vector<ClipView> displayed_;
    std::optional<MacFlowClipCatalog::Clip> activeReadyClip_;
    // Notices posted by players check the layer still exists.
    std::shared_ptr<MacFlowLiveClipLayer*> self_;
};

}  // namespace nappaw
