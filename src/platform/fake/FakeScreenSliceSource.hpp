#pragma once
// A screen set by the test: reads crop its picture, and are refused the way the real
// source refuses a read of the whole screen (our painted pixels in the region).
// Completions are posted to the run loop, or held until the test releases them.
#include <deque>
#include <optional>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/ScreenSliceSource.hpp"

namespace nappaw {

class FakeScreenSliceSource final : public ScreenSliceSource {
public:
    explicit FakeScreenSliceSource(RunLoop& mainLoop) : mainLoop_(mainLoop) {}

    bool isAvailable = true;
    // The whole desktop in device pixels, origin at pixel (0, 0). Empty: every read fails.
    LayerImage screen;
    // Set: every read answers this error.
    std::optional<ScreenSliceError> failWith;
    // True: refuse a region that meets one of the request's painted rectangles (as the
    // real source does when no window under the region can be read on its own).
    bool refuseOwnPixels = true;
    // True: completions wait for releaseHeld() instead of being posted at once.
    bool holdReplies = false;

    // Every request, in order.
    std::vector<ScreenSliceRequest> requests;

    bool available() const override { return isAvailable; }
    void capture(ScreenSliceRequest request, Completion completion) override;

    // Posts the held completions, oldest first.
    void releaseHeld();
    std::size_t heldCount() const { return held_.size(); }

    // The crop of screen for region, or none when it does not lie inside it.
    std::optional<LayerImage> crop(const PixelRect& region) const;

private:
    RunLoop& mainLoop_;
    std::deque<std::function<void()>> held_;
};

}  // namespace nappaw
