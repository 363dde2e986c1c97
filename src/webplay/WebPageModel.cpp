#include "webplay/WebPageModel.hpp"

#include <algorithm>
#include <cmath>

namespace nappaw {

namespace {

constexpr std::array<std::string_view, kAllWebElementKinds.size()> kElementKindNames = {
    "textLine", "image", "video", "tab", "activeTab", "button", "link", "inputBox", "scrollbarThumb",
    "paragraphGap",
};

// Tops closer than this count as one row when ordering for reading.
constexpr double kReadingRowTolerance = 2;

std::optional<double> webModelBrightness(std::optional<double> brightness) {
    if (!brightness || !std::isfinite(*brightness)) return std::nullopt;
    return std::clamp(*brightness, 0.0, 1.0);
}

// At least 0; NaN becomes 0.
double webModelDurationOrZero(double value) { return value > 0 ? value : 0; }

std::size_t mixWebModelHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashWebModelCoordinate(double value) {
    // 0 and -0 are equal, so they must hash alike.
    return std::hash<double>{}(value == 0 ? 0.0 : value);
}

}  // namespace

std::string_view rawValue(WebElementKind kind) { return kElementKindNames[static_cast<std::size_t>(kind)]; }

std::optional<WebElementKind> webElementKindFromRawValue(std::string_view text) {
    for (WebElementKind kind : kAllWebElementKinds) {
        if (rawValue(kind) == text) return kind;
    }
    return std::nullopt;
}

double WebGeoPoint::distance(const WebGeoPoint& to) const { return std::hypot(to.x - x, to.y - y); }

WebElementRect::WebElementRect(double left, double top, double right, double bottom, WebElementKind kind,
                               std::optional<double> brightnessHint, bool isAnimatingHint)
    : left(left), top(top), right(right), bottom(bottom), kind(kind),
      brightnessHint(webModelBrightness(brightnessHint)), isAnimatingHint(isAnimatingHint) {}

WebElementRect::WebElementRect(const Rect& rect, WebElementKind kind, std::optional<double> brightnessHint,
                               bool isAnimatingHint)
    : WebElementRect(std::min(rect.minX(), rect.maxX()), std::min(rect.minY(), rect.maxY()),
                     std::max(rect.minX(), rect.maxX()), std::max(rect.minY(), rect.maxY()), kind,
                     brightnessHint, isAnimatingHint) {}

bool WebElementRect::isValid() const {
    return std::isfinite(left) && std::isfinite(top) && std::isfinite(right) && std::isfinite(bottom) &&
           left < right && top < bottom;
}

bool precedesInReadingOrder(const WebElementRect& a, const WebElementRect& b) {
    if (std::abs(a.top - b.top) > kReadingRowTolerance) return a.top < b.top;
    return a.left < b.left;
}

void sortInReadingOrder(std::vector<WebElementRect>& elements) {
    std::stable_sort(elements.begin(), elements.end(), precedesInReadingOrder);
}

void sortLeftToRight(std::vector<WebElementRect>& elements) {
    std::stable_sort(elements.begin(), elements.end(),
                     [](const WebElementRect& a, const WebElementRect& b) { return a.left < b.left; });
}

WebPageSnapshot::WebPageSnapshot(WebPageSnapshotFields fields) : WebPageSnapshotFields(std::move(fields)) {
    if (!std::isfinite(petSize)) petSize = kDefaultPetSize;
    petSize = std::max(petSize, kLeastPetSize);
    selectionStableSeconds = webModelDurationOrZero(selectionStableSeconds);
    secondsSinceLastClick = webModelDurationOrZero(secondsSinceLastClick);
    secondsSinceUserInput = webModelDurationOrZero(secondsSinceUserInput);
    secondsSinceTyping = webModelDurationOrZero(secondsSinceTyping);
    scrollOnlyReadingSeconds = webModelDurationOrZero(scrollOnlyReadingSeconds);
    if (!std::isfinite(recentScrollDeltaY)) recentScrollDeltaY = 0;
}

}  // namespace nappaw

std::size_t std::hash<nappaw::WebGeoPoint>::operator()(const nappaw::WebGeoPoint& p) const noexcept {
    return nappaw::mixWebModelHash(nappaw::hashWebModelCoordinate(p.x), nappaw::hashWebModelCoordinate(p.y));
}

std::size_t std::hash<nappaw::WebElementRect>::operator()(const nappaw::WebElementRect& r) const noexcept {
    using nappaw::hashWebModelCoordinate;
    using nappaw::mixWebModelHash;
    std::size_t h = hashWebModelCoordinate(r.left);
    h = mixWebModelHash(h, hashWebModelCoordinate(r.top));
    h = mixWebModelHash(h, hashWebModelCoordinate(r.right));
    h = mixWebModelHash(h, hashWebModelCoordinate(r.bottom));
    h = mixWebModelHash(h, static_cast<std::size_t>(r.kind));
    h = mixWebModelHash(h, r.brightnessHint ? hashWebModelCoordinate(*r.brightnessHint) + 1 : 0);
    return mixWebModelHash(h, r.isAnimatingHint ? 1 : 0);
}
