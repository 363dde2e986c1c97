#pragma once
// The plain description of the frontmost web page that the web play planner works on:
// the visible content area, the page elements the pet can play with, the selection, where
// the pet and the pointer are, and a few timings and flags. Everything is in playground
// points with y growing downward (a rectangle's top is its smaller y). Pure values: the
// scanner builds one per scan and planning never changes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Geometry.hpp"

namespace nappaw {

enum class WebElementKind : std::uint8_t {
    textLine,        // a line (or line fragment) of text
    image,           // a picture
    video,           // a video or other moving picture
    tab,             // an inactive tab of a tab bar
    activeTab,       // the selected tab
    button,
    link,
    inputBox,        // a text input field
    scrollbarThumb,  // the thumb of a scroll bar
    paragraphGap,    // the empty band between two paragraphs
};

inline constexpr std::array<WebElementKind, 10> kAllWebElementKinds = {
    WebElementKind::textLine, WebElementKind::image,     WebElementKind::video,
    WebElementKind::tab,      WebElementKind::activeTab, WebElementKind::button,
    WebElementKind::link,     WebElementKind::inputBox,  WebElementKind::scrollbarThumb,
    WebElementKind::paragraphGap,
};

// The case name ("textLine", ...).
std::string_view rawValue(WebElementKind kind);
std::optional<WebElementKind> webElementKindFromRawValue(std::string_view text);

struct WebGeoPoint {
    double x = 0;
    double y = 0;

    double distance(const WebGeoPoint& to) const;
    friend bool operator==(const WebGeoPoint&, const WebGeoPoint&) = default;
};

struct WebElementRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    WebElementKind kind = WebElementKind::textLine;
    // Mean brightness of the element's pixels, 0 (dark) to 1 (bright); absent: not measured.
    std::optional<double> brightnessHint{};
    // The element's pixels changed between two samples.
    bool isAnimatingHint = false;

    WebElementRect() = default;
    // Edges are kept as given; a brightness that is absent or not finite is stored as
    // absent, any other is clamped to 0...1.
    WebElementRect(double left, double top, double right, double bottom, WebElementKind kind,
                   std::optional<double> brightnessHint = std::nullopt, bool isAnimatingHint = false);
    // From a rectangle's min and max edges (a negative width or height is normalised).
    WebElementRect(const Rect& rect, WebElementKind kind, std::optional<double> brightnessHint = std::nullopt,
                   bool isAnimatingHint = false);

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    double centerX() const { return left + (width() > 0 ? width() : 0) / 2; }
    double centerY() const { return top + (height() > 0 ? height() : 0) / 2; }
    // All four edges finite, left < right and top < bottom.
    bool isValid() const;
    Rect rect() const { return {left, top, right - left, bottom - top}; }

    friend bool operator==(const WebElementRect&, const WebElementRect&) = default;
};

// Reading order: tops more than 2 pt apart order by top, otherwise by left. Stable sorts.
bool precedesInReadingOrder(const WebElementRect& a, const WebElementRect& b);
void sortInReadingOrder(std::vector<WebElementRect>& elements);
// Left-to-right order: left edges only. Stable.
void sortLeftToRight(std::vector<WebElementRect>& elements);

// The fields of a snapshot as the scanner gathers them; `WebPageSnapshot` stores them
// sanitised. Defaults describe an empty page with nothing going on.
struct WebPageSnapshotFields {
    double viewportLeft = 0;
    double viewportTop = 0;
    double viewportRight = 0;
    double viewportBottom = 0;
    std::vector<WebElementRect> elements{};        // in scan order; text as merged lines
    std::optional<WebElementRect> selectionRect{};  // bounds of the current text selection
    double selectionStableSeconds = 0;            // how long the selection stayed unchanged
    WebGeoPoint petFoot{};
    double petSize = 104;                         // one body, points
    std::optional<WebGeoPoint> cursorPoint{};
    std::optional<WebGeoPoint> lastClickPoint{};
    double secondsSinceLastClick = 0;
    double secondsSinceUserInput = 0;
    double secondsSinceTyping = 0;
    double scrollOnlyReadingSeconds = 0;
    // Page content at y is expected at y - recentScrollDeltaY afterwards.
    double recentScrollDeltaY = 0;
    std::optional<WebElementRect> perchedOnTextLine{};
    bool isBlockedByPrivacyOrFocus = false;
    bool isSecureInputFocused = false;
    bool bodyTypingWatchActive = false;
    bool hasVisualSlicePermission = false;

    friend bool operator==(const WebPageSnapshotFields&, const WebPageSnapshotFields&) = default;
};

struct WebPageSnapshot : WebPageSnapshotFields {
    static constexpr double kDefaultPetSize = 104;
    static constexpr double kLeastPetSize = 40;

    WebPageSnapshot() = default;
    // Stores the fields sanitised: a non-finite pet size becomes 104 and any size is at
    // least 40; the five durations are at least 0 (NaN: 0); a non-finite scroll delta is 0.
    explicit WebPageSnapshot(WebPageSnapshotFields fields);

    friend bool operator==(const WebPageSnapshot&, const WebPageSnapshot&) = default;
};

}  // namespace nappaw

template <>
struct std::hash<nappaw::WebGeoPoint> {
    std::size_t operator()(const nappaw::WebGeoPoint& p) const noexcept;
};

template <>
struct std::hash<nappaw::WebElementRect> {
    std::size_t operator()(const nappaw::WebElementRect& r) const noexcept;
};
