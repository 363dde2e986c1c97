#include "webplay/scan/MacScreenSliceCapturer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nappaw {

namespace {

bool finiteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Whether the pixels to be read show any of the focused password field. The field is put
// in device pixels by the screen it lies on (rounded outward, as a read is), so a pixel it
// only partly covers counts. A field whose place is unknown (not finite) is everywhere.
bool meetsPasswordField(const MacScreenSliceCapturer::Providers& providers, const std::vector<SliceDisplay>& displays,
                        std::size_t readDisplay, const PixelRect& read) {
    if (!providers.focusedPasswordRect) return false;
    const std::optional<Rect> field = providers.focusedPasswordRect();
    if (!field) return false;
    if (!finiteRect(*field)) return true;
    const std::optional<std::size_t> own = MacScreenSliceCapturer::bestDisplay(displays, *field);
    const std::size_t index = own ? *own : readDisplay;
    if (index >= displays.size()) return true;
    const PixelRect pixels = MacScreenSliceCapturer::toPixels(displays[index], *field);
    // A field too far off to place in pixels cannot be told apart from the read: refused.
    if (pixels.isEmpty()) return !field->isEmpty();
    return pixels.meets(read);
}

// Whole pixels, a half away from zero.
int roundedPixels(double value, int low, int high) {
    return static_cast<int>(std::clamp<long>(std::lround(value), low, high));
}

}  // namespace

struct MacScreenSliceCapturer::Shared {
    Providers providers;
};

MacScreenSliceCapturer::MacScreenSliceCapturer(RunLoop& mainLoop, ScreenSliceSource& source, Providers providers)
    : mainLoop_(mainLoop), source_(source), shared_(std::make_shared<Shared>(Shared{std::move(providers)})) {}

MacScreenSliceCapturer::~MacScreenSliceCapturer() = default;

bool MacScreenSliceCapturer::isCapturableRect(const Rect& rect) {
    if (!finiteRect(rect)) return false;
    return rect.width() >= kMinWidthPt && rect.width() <= kMaxWidthPt && rect.height() >= kMinHeightPt &&
           rect.height() <= kMaxHeightPt;
}

std::optional<std::size_t> MacScreenSliceCapturer::bestDisplay(const std::vector<SliceDisplay>& displays,
                                                               const Rect& rect) {
    std::optional<std::size_t> best;
    double bestArea = 0;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        if (!finiteRect(displays[i].frame)) continue;
        const Rect overlap = displays[i].frame.intersection(rect);
        if (overlap.isEmpty()) continue;
        const double area = overlap.width() * overlap.height();
        if (!best || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

double MacScreenSliceCapturer::pixelScale(const SliceDisplay& display) {
    const double ratio = display.pixelsPerPoint;
    return std::isfinite(ratio) && ratio >= 1 && ratio <= 4 ? ratio : kFallbackScale;
}

PixelRect MacScreenSliceCapturer::toPixels(const SliceDisplay& display, const Rect& rect) {
    // The device's own ratio places the region; an unknown one is read as 1 (the usual X
    // screen), and the picture is scaled to its planned size afterwards.
    const double ratio =
        std::isfinite(display.pixelsPerPoint) && display.pixelsPerPoint > 0 ? display.pixelsPerPoint : 1.0;
    // Outward, forgiving the last bits of floating-point noise.
    constexpr double kSlack = 1e-6;
    const double x0 = std::floor(display.pixelOrigin.x + (rect.minX() - display.frame.minX()) * ratio + kSlack);
    const double y0 = std::floor(display.pixelOrigin.y + (rect.minY() - display.frame.minY()) * ratio + kSlack);
    const double x1 = std::ceil(display.pixelOrigin.x + (rect.maxX() - display.frame.minX()) * ratio - kSlack);
    const double y1 = std::ceil(display.pixelOrigin.y + (rect.maxY() - display.frame.minY()) * ratio - kSlack);
    // Far outside any screen: an empty region, which every source refuses.
    constexpr double kLimit = 1 << 24;
    if (!(std::fabs(x0) < kLimit && std::fabs(y0) < kLimit && std::fabs(x1) < kLimit && std::fabs(y1) < kLimit))
        return {};
    return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

std::optional<MacScreenSliceCapturer::Plan> MacScreenSliceCapturer::plan(const std::vector<SliceDisplay>& displays,
                                                                         const Rect& rect) {
    if (!isCapturableRect(rect)) return std::nullopt;
    const std::optional<std::size_t> index = bestDisplay(displays, rect);
    if (!index) return std::nullopt;
    const SliceDisplay& display = displays[*index];
    const Rect clipped = display.frame.intersection(rect);
    if (clipped.isEmpty() || clipped.width() < kMinWidthPt || clipped.height() < kMinHeightPt) return std::nullopt;
    Plan p;
    p.display = *index;
    p.scale = pixelScale(display);
    p.pictureWidth = roundedPixels(p.scale * clipped.width(), kMinPictureWidth, kMaxPictureWidth);
    p.pictureHeight = roundedPixels(p.scale * clipped.height(), kMinPictureHeight, kMaxPictureHeight);
    p.region = toPixels(display, clipped);
    if (p.region.isEmpty()) return std::nullopt;
    return p;
}

LayerImage MacScreenSliceCapturer::scaledToFit(const LayerImage& picture, int width, int height) {
    if (picture.empty() || width <= 0 || height <= 0) return {};
    if (picture.width() == width && picture.height() == height) return picture;
    const int sw = picture.width();
    const int sh = picture.height();
    // Source span of each output column and row: every source pixel the box touches.
    auto spans = [](int source, int target) {
        std::vector<std::pair<int, int>> out(static_cast<std::size_t>(target));
        for (int i = 0; i < target; ++i) {
            const int first = static_cast<int>(static_cast<long long>(i) * source / target);
            int end = static_cast<int>((static_cast<long long>(i + 1) * source + target - 1) / target);
            end = std::clamp(end, first + 1, source);
            out[static_cast<std::size_t>(i)] = {first, end};
        }
        return out;
    };
    const auto columns = spans(sw, width);
    const auto rows = spans(sh, height);
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bytes(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = columns[static_cast<std::size_t>(x)];
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p = picture.row(sy) + static_cast<std::size_t>(x0) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4)
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            const auto count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            std::uint8_t* out = bytes.data() + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 4;
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return LayerImage::fromPixels(width, height, rowBytes, std::move(bytes));
}

void MacScreenSliceCapturer::captureSlice(Rect quartzRect, std::vector<std::uint32_t> excludingWindowIDs,
                                          Completion completion) {
    std::weak_ptr<Shared> weak = shared_;
    auto refuse = [&] {
        mainLoop_.post([weak, completion = std::move(completion)] {
            if (weak.lock()) completion(std::nullopt);
        });
    };
    // Every refusal before the read is decided here, so a refused rectangle is never read.
    if (!source_.available() || !isCapturableRect(quartzRect)) return refuse();
    const std::vector<SliceDisplay> displays =
        shared_->providers.displays ? shared_->providers.displays() : std::vector<SliceDisplay>{};
    const std::optional<Plan> p = plan(displays, quartzRect);
    if (!p) return refuse();
    if (meetsPasswordField(shared_->providers, displays, p->display, p->region)) return refuse();

    ScreenSliceRequest request;
    request.region = p->region;
    request.excludedWindows = std::move(excludingWindowIDs);
    if (shared_->providers.ownPaintedRects) {
        for (const Rect& painted : shared_->providers.ownPaintedRects()) {
            // A painted rectangle whose place is unknown is taken to cover the screen.
            const PixelRect pixels = finiteRect(painted) ? toPixels(displays[p->display], painted)
                                                         : PixelRect{-(1 << 24), -(1 << 24), 1 << 25, 1 << 25};
            if (!pixels.isEmpty()) request.ownPaintedRects.push_back(pixels);
        }
    }
    source_.capture(std::move(request), [weak, plan = *p, displays, completion = std::move(completion)](
                                            std::expected<LayerImage, ScreenSliceError> result) {
        const auto shared = weak.lock();
        if (!shared) return;
        // The password field may have taken the focus while the read was under way.
        if (!result || result->empty() || meetsPasswordField(shared->providers, displays, plan.display, plan.region))
            return completion(std::nullopt);
        completion(scaledToFit(*result, plan.pictureWidth, plan.pictureHeight));
    });
}

}  // namespace nappaw
