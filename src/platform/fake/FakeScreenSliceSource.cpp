/*
 * Serves screen reads by cropping a picture held in memory. capture settles the result at once
 * from the current settings, records the request, and then posts the reply or queues it for
 * releaseHeld, so later changes to the picture do not alter a held reply.
 */
#include "platform/fake/FakeScreenSliceSource.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace nappaw {

std::optional<LayerImage> FakeScreenSliceSource::crop(const PixelRect& region) const {
    // The region must lie wholly inside the picture, with no clipping: on a screen 8 wide, x 4
    // with width 4 fits, but x 6 with width 4 reaches 10 and gives none.
    if (region.isEmpty() || screen.empty() || region.x < 0 || region.y < 0 ||
        region.x + region.width > screen.width() || region.y + region.height > screen.height())
        return std::nullopt;
    const auto rowBytes = static_cast<std::size_t>(region.width) * 4;
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(region.height));
    for (int y = 0; y < region.height; ++y)
        std::memcpy(bytes.data() + static_cast<std::size_t>(y) * rowBytes,
                    screen.row(region.y + y) + static_cast<std::size_t>(region.x) * 4, rowBytes);
    return LayerImage::fromPixels(region.width, region.height, rowBytes, std::move(bytes));
}

void FakeScreenSliceSource::capture(ScreenSliceRequest request, Completion completion) {
    std::expected<LayerImage, ScreenSliceError> result = std::unexpected(ScreenSliceError::readFailed);
    // The order decides which error wins: unavailable, then failWith, then own pixels. A region
    // outside the screen keeps the initial readFailed.
    if (!isAvailable) {
        result = std::unexpected(ScreenSliceError::unavailable);
    } else if (failWith) {
        result = std::unexpected(*failWith);
    } else if (refuseOwnPixels && std::ranges::any_of(request.ownPaintedRects, [&](const PixelRect& r) {
                   return r.meets(request.region);
               })) {
        result = std::unexpected(ScreenSliceError::ownPixels);
    } else if (auto picture = crop(request.region)) {
        result = std::move(*picture);
    }
    // Moved only now, because the checks above still read the request; refused requests are
    // recorded too.
    requests.push_back(std::move(request));
    // Mutable because the result is moved out to the completion, so a reply can run only once.
    auto reply = [completion = std::move(completion), result = std::move(result)]() mutable {
        completion(std::move(result));
    };
    if (holdReplies)
        held_.push_back(std::move(reply));
    else
        mainLoop_.post(std::move(reply));
}

void FakeScreenSliceSource::releaseHeld() {
    while (!held_.empty()) {
        mainLoop_.post(std::move(held_.front()));
        held_.pop_front();
    }
}

}  // namespace nappaw
