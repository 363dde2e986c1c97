#pragma once
// A second view of the clip stage: its own player layers show the stage's movie players,
// copied into place 30 times a second. The typing layers and the enclosure mask are not
// mirrored; the copy takes the slot layers' geometry in the host view's coordinates, so a
// mirror lines up with the pet when it has the host view's size. Main thread only.
#include <memory>

#include "base/RunLoop.hpp"
#include "stage/view/LayerHostWidget.hpp"

namespace nappaw {

class Diz77ClipStage;

class Diz77ClipMirrorHostView final : public LayerHostWidget {
public:
    static constexpr double kRefreshIntervalSeconds = 1.0 / 30.0;

    explicit Diz77ClipMirrorHostView(RunLoop& runLoop, QWidget* parent = nullptr);
    ~Diz77ClipMirrorHostView() override;

    // Held weakly: the world owns the stage.
    std::weak_ptr<Diz77ClipStage> stage;

    // Copies the stage's slot layers now (registering with the stage on first use).
    void sync();
    // Stops the refresh and gives the stage its mirror layers back. Also done on destruction.
    void takeDown();
    bool isRefreshing() const { return tick_.active(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TimerHandle tick_;
};

// Builds the mirror view for the root view when the playground itself is a mirror.
struct Diz77ClipMirrorView {
    std::shared_ptr<Diz77ClipStage> stage;

    Diz77ClipMirrorHostView* makeView(RunLoop& runLoop, QWidget* parent) const;
    void updateView(Diz77ClipMirrorHostView& view) const;
    // The caller deletes the view afterwards.
    static void dismantleView(Diz77ClipMirrorHostView& view);
};

}  // namespace nappaw
