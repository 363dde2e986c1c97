#include "windows/WindowPerchReading.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace nappaw {

namespace {
// Screen-covering test: how close a maximised window's edges come to the screen's, and how
// far below the screen top its top may sit (a title-less maximised window, a top panel).
constexpr double kCoverLeftSlackPt = 3;
constexpr double kCoverWidthSlackPt = 4;
constexpr double kCoverBottomSlackPt = 4;
constexpr double kCoverTopSlackPt = 42;

// First filter of the candidate list: windows too faint, too small or too far off screen.
constexpr double kCandidateMinAlpha = 0.12;
constexpr double kCandidateMinWidthPt = 80;
constexpr double kCandidateMinHeightPt = 54;
constexpr double kCandidateMinOnScreenWidthPt = 60;
constexpr double kCandidateMinOnScreenHeightPt = 40;

// Second stage: a canvas this small leaves no room to perch at all.
constexpr double kMinCanvasSidePt = 200;
// A top the pet may sit on must be this large, and its free centre range this wide.
constexpr double kPerchMinWidthPt = 300;
constexpr double kPerchMinHeightPt = 160;
constexpr double kPerchMinCentreRangePt = 20;
// How far the pet's centre keeps from the window's right end.
constexpr double kRightEndMarginPt = 48;
// Room kept clear beside the furniture and beside windows in front.
constexpr double kFurnitureClearancePt = 24;
constexpr double kFrontWindowClearancePt = 28;

// Reading one window: a fainter window counts as gone; a smaller one leaves no room.
constexpr double kSnapshotMinAlpha = 0.1;
constexpr double kSnapshotMinWidthPt = 180;
constexpr double kSnapshotMinHeightPt = 100;
constexpr double kSnapshotMinOnScreenWidthPt = 80;

bool isFiniteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() >= 0 && r.height() >= 0;
}

struct RawEntry {
    std::uint32_t windowID = 0;
    Rect quartzRect;
    Rect playgroundRect;
};

bool passesFirstFilter(const DesktopWindow& w, const PerchCandidateInputs& in) {
    if (w.ownerPID == 0 || w.ownerPID == in.excludingPID) return false;  // 0: the window names no process
    if (w.id == 0) return false;
    if (w.layer != window_layer::kNormal) return false;
    if (!isFiniteRect(w.bounds)) return false;
    if (!w.isOnscreen) return false;
    if (w.hasAlpha && !(w.alpha > kCandidateMinAlpha)) return false;
    if (w.bounds.width() < kCandidateMinWidthPt || w.bounds.height() < kCandidateMinHeightPt) return false;
    const Rect onScreen = w.bounds.intersection(in.space.quartzFullFrame);
    return !onScreen.isEmpty() && onScreen.width() >= kCandidateMinOnScreenWidthPt &&
           onScreen.height() >= kCandidateMinOnScreenHeightPt;
}

// Cuts [a, b] out of every span; the spans stay ordered.
void cutOut(std::vector<PerchSpan>& spans, double a, double b) {
    std::vector<PerchSpan> out;
    out.reserve(spans.size() + 1);
    for (const PerchSpan& s : spans) {
        if (b <= s.lower || a >= s.upper) {
            out.push_back(s);
            continue;
        }
        if (a > s.lower) out.push_back({s.lower, a});
        if (b < s.upper) out.push_back({b, s.upper});
    }
    spans = std::move(out);
}
}  // namespace

bool coversScreen(const Rect& window, const Rect& screen) {
    return std::abs(window.minX() - screen.minX()) <= kCoverLeftSlackPt &&
           std::abs(window.width() - screen.width()) <= kCoverWidthSlackPt &&
           std::abs(window.maxY() - screen.maxY()) <= kCoverBottomSlackPt &&
           window.minY() <= screen.minY() + kCoverTopSlackPt;
}

std::vector<PerchWindowCandidate> perchCandidates(const std::vector<DesktopWindow>& frontToBack,
                                                  const PerchCandidateInputs& in) {
    std::vector<RawEntry> records;
    records.reserve(frontToBack.size());
    for (const DesktopWindow& w : frontToBack)
        if (passesFirstFilter(w, in)) records.push_back({w.id, w.bounds, in.space.playgroundRect(w.bounds)});

    const double p = in.petSizePt;
    const double canvasW = in.canvasSize.width;
    const double canvasH = in.canvasSize.height;
    std::vector<PerchWindowCandidate> out;
    if (!(canvasW > kMinCanvasSidePt) || !(canvasH > kMinCanvasSidePt)) return out;

    const double leftMargin = 0.6 * p + 92;
    const double lowestTop = 0.86 * p;
    const double highestTop = canvasH - std::max(0.92 * p, 96.0);

    std::vector<Rect> inFront;
    inFront.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RawEntry& r = records[i];
        const Rect& pr = r.playgroundRect;
        const double lower = std::max(pr.minX() + leftMargin, 0.52 * p);
        const double upper = std::min(canvasW - 0.52 * p, pr.maxX() - kRightEndMarginPt);
        const bool perchable = !coversScreen(r.quartzRect, in.space.quartzFullFrame) &&
                               pr.width() >= kPerchMinWidthPt && pr.height() >= kPerchMinHeightPt &&
                               pr.minY() >= lowestTop && pr.minY() <= highestTop &&
                               upper - lower >= kPerchMinCentreRangePt;
        if (perchable) {
            const Rect headroom(0, pr.minY() - 0.9 * p, canvasW, 0.9 * p + 14);
            std::vector<PerchSpan> spans{{lower, upper}};
            if (in.furnitureRect.intersects(headroom))
                cutOut(spans, in.furnitureRect.minX() - kFurnitureClearancePt,
                       in.furnitureRect.maxX() + kFurnitureClearancePt);
            for (const Rect& front : inFront) {
                if (spans.empty()) break;
                if (front.intersects(headroom))
                    cutOut(spans, front.minX() - kFrontWindowClearancePt, front.maxX() + kFrontWindowClearancePt);
            }
            std::erase_if(spans, [](const PerchSpan& s) { return !(s.width() >= kMinPerchSpanWidthPt); });
            if (!spans.empty())
                out.push_back({.windowID = r.windowID,
                               .playgroundRect = pr,
                               .unoccludedCenterSpans = std::move(spans),
                               .zOrderRank = static_cast<int>(i)});
        }
        inFront.push_back(pr);
    }
    return out;
}

std::vector<PerchWindowCandidate> perchCandidates(WindowList& windows, const PerchCandidateInputs& in) {
    WindowListOptions options;
    options.onscreenOnly = true;
    options.excludeDesktopElements = true;
    options.text = WindowText::skip;
    auto list = windows.windows(options);
    if (!list) return {};
    std::ranges::reverse(*list);  // the list is bottom to top
    return perchCandidates(*list, in);
}

PerchWindowSnapshot parseWindow(const DesktopWindow& entry, const PlaygroundQuartzSpace& space) {
    const Rect& b = entry.bounds;
    if (entry.layer != window_layer::kNormal || !isFiniteRect(b)) return PerchWindowSnapshot::closedOrHidden();
    const bool onScreen = entry.isOnscreen;
    // X11 has no hidden application, so a window not on screen is judged by its alpha alone.
    const double alpha = entry.hasAlpha ? entry.alpha : 1.0;
    if (!(alpha > kSnapshotMinAlpha)) return PerchWindowSnapshot::closedOrHidden();
    if (b.width() < kSnapshotMinWidthPt || b.height() < kSnapshotMinHeightPt) return PerchWindowSnapshot::closedOrHidden();
    if (coversScreen(b, space.quartzFullFrame)) return PerchWindowSnapshot::closedOrHidden();
    const Rect visiblePart = b.intersection(space.quartzFullFrame);
    if (visiblePart.isEmpty() || visiblePart.width() < kSnapshotMinOnScreenWidthPt)
        return PerchWindowSnapshot::closedOrHidden();
    if (!onScreen) return PerchWindowSnapshot::minimized();
    return PerchWindowSnapshot::visible(space.playgroundRect(b));
}

PerchWindowSnapshot windowSnapshot(WindowList& windows, DesktopWindowId windowID, const PlaygroundQuartzSpace& space) {
    const auto entry = windows.window(windowID, WindowText::skip);
    if (!entry) return PerchWindowSnapshot::closedOrHidden();
    return parseWindow(*entry, space);
}

}  // namespace nappaw
