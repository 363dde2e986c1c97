#pragma once
// Small reads of the screen over X11 (GetImage of the region only), on a worker thread
// with a connection of its own. X11 cannot leave a window out of a read, so the pet is
// kept out like this: the topmost window under the region that is not ours is read on its
// own through the Composite extension's window pixmap when a compositing manager has
// redirected it and it covers the whole region; otherwise the root window is read, but
// only when none of our painted rectangles meet the region; otherwise nothing is read.
#include <memory>
#include <string>

#include "base/RunLoop.hpp"
#include "platform/ScreenSliceSource.hpp"

namespace nappaw {

class X11ScreenSliceSource final : public ScreenSliceSource {
public:
    // Main actor. displayName empty: $DISPLAY. ownPid: the process whose windows an empty
    // exclusion list leaves out (0: this process).
    explicit X11ScreenSliceSource(RunLoop& mainLoop, const std::string& displayName = {}, int ownPid = 0);
    // Reads not yet started are answered `cancelled`; a read under way finishes first.
    ~X11ScreenSliceSource() override;
    X11ScreenSliceSource(const X11ScreenSliceSource&) = delete;
    X11ScreenSliceSource& operator=(const X11ScreenSliceSource&) = delete;

    bool available() const override;
    void capture(ScreenSliceRequest request, Completion completion) override;

private:
    struct Worker;
    RunLoop& mainLoop_;
    std::unique_ptr<Worker> worker_;
};

}  // namespace nappaw
