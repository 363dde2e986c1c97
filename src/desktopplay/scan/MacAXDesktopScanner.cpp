/*
 * Collects the desktop's icons by a breadth-first walk of the accessibility tree and posts them to
 * the main loop. A scan checks trust on the calling thread, queues the walk, checks again there,
 * finds the top-level element closest to the desktop window and searches below it within a limit
 * of elements and time. The queued work shares flags with the scanner instead of pointing to it,
 * so it may outlast the scanner. Two pure helpers hash rectangles for stable ids and read a count
 * out of a badge label.
 */
#include "desktopplay/scan/MacAXDesktopScanner.hpp"

#include <utf8proc.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>

#include "base/RunLoop.hpp"
#include "base/Text.hpp"

namespace nappaw {

namespace {

// Smallest icon (points), on the screen and in all.
constexpr double kAxIconMinSide = 16;
// Share of an icon a window in front may cover before the icon counts as hidden.
constexpr double kAxIconMaxCoveredShare = 0.2;
// Top-level elements of the desktop's application looked at for the desktop's frame.
constexpr int kAxDesktopMaxTopLevel = 64;

// Rounds to cells 4 points wide: 98 up to just under 102 all give 25, while 102 gives 26. A small
// jitter changes the word only when it crosses such an edge.
std::int64_t axGridWord(double v) {
    const double q = std::round(v / 4.0);  // halves away from zero
    // Coordinates come from other applications: anything beyond the integer range (or not
    // a number) hashes as the range's end rather than being undefined.
    if (std::isnan(q)) return 0;
    // 9.2e18 lies a little below 2^63 (about 9.223e18), so whatever passes both tests fits the
    // cast.
    if (q >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (q <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(q);
}

bool axIsUsableIconRole(AccessibleUiRole role) {
    return role == AccessibleUiRole::icon || role == AccessibleUiRole::desktopIcon ||
           role == AccessibleUiRole::listItem;
}

}  // namespace

// Mixes the seed and four grid words in this fixed order; another order would change the ids. Each
// step takes a whole 64-bit word, not single bytes, and the product wraps because it is unsigned.
// The result may be negative.
std::int64_t geometryHash(std::int64_t seed, const Rect& rect) {
    const std::int64_t words[] = {seed, axGridWord(rect.minX()), axGridWord(rect.minY()), axGridWord(rect.width()),
                                  axGridWord(rect.height())};
    std::uint64_t h = 14695981039346656037ull;
    for (const std::int64_t w : words) {
        h = (h ^ static_cast<std::uint64_t>(w)) * 1099511628211ull;
    }
    return std::bit_cast<std::int64_t>(h);
}

// Gathers the ASCII digits and skips everything between them, so "1,234" reads as 1234. "New", "0"
// and a label with digits of another script each give 1: there is a badge, but no usable count.
int dockBadgeCount(std::optional<std::string_view> statusLabel) {
    if (!statusLabel) return 0;
    const std::string trimmed = trimWhitespace(*statusLabel);
    if (trimmed.empty()) return 0;
    std::string digits;
    bool onlyAscii = true;
    bool anyNumber = false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(trimmed.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(trimmed.size());
    while (at < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &cp);
        // Without this one-byte step the loop would never get past an invalid byte.
        if (n <= 0) {  // an invalid byte is no figure
            ++at;
            continue;
        }
        at += n;
        const utf8proc_category_t category = utf8proc_category(cp);
        // Letter-like and other numerals pass as well, so a Roman numeral character or a
        // superscript two marks the label as numeric but not ASCII, which ends in 1.
        if (category != UTF8PROC_CATEGORY_ND && category != UTF8PROC_CATEGORY_NL && category != UTF8PROC_CATEGORY_NO) {
            continue;
        }
        anyNumber = true;
        if (cp >= '0' && cp <= '9') digits.push_back(static_cast<char>(cp));
        else onlyAscii = false;
    }
    if (!anyNumber || !onlyAscii) return 1;
    int value = 0;
    // A number too large for int sets the error and gives 1 instead of a wrapped count. digits is
    // not empty here, as at least one number was seen and all were ASCII.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (error != std::errc{} || end != digits.data() + digits.size() || value <= 0) return 1;
    return value;
}

AXScanBudget AXScanBudget::make(int maxElements, double seconds, double nowSeconds) {
    AXScanBudget b;
    b.maxElements = maxElements;
    // A non-finite duration counts as 0 and so gets the 0.005 s minimum.
    b.deadlineSeconds = nowSeconds + std::max(std::isfinite(seconds) ? seconds : 0.0, 0.005);
    return b;
}

MacAXDesktopScanner::MacAXDesktopScanner(RunLoop& mainLoop, AccessibilityTree& tree,
                                         const Published<bool>& accessibilityGranted)
    : MacAXDesktopScanner(mainLoop, tree, accessibilityGranted, TimeBudgets{}) {}

MacAXDesktopScanner::MacAXDesktopScanner(RunLoop& mainLoop, AccessibilityTree& tree,
                                         const Published<bool>& accessibilityGranted, TimeBudgets budgets)
    : mainLoop_(mainLoop),
      tree_(tree),
      granted_(std::make_shared<std::atomic<bool>>(accessibilityGranted.value())),
      budgets_(budgets) {
    // The callback holds the shared atomic, not the scanner, and lets the queue's thread read the
    // permission without touching the published value.
    grantedSubscription_ = accessibilityGranted.subscribe([granted = granted_](const bool& on) { granted->store(on); });
}

// Queued walks are not cancelled; only their completions are dropped. The flag can be a plain bool
// because it is written here and read in posted callbacks, all on the main actor.
MacAXDesktopScanner::~MacAXDesktopScanner() { *alive_ = false; }

bool MacAXDesktopScanner::trusted() const { return granted_->load() && tree_.available(); }

// For answers known at once: they too go through the loop and the alive check, like the results of
// a real walk.
void MacAXDesktopScanner::deliver(std::function<void()> fn) {
    mainLoop_.post([alive = alive_, fn = std::move(fn)] {
        if (*alive) fn();
    });
}

void MacAXDesktopScanner::scanDockBadgedIcons(PlaygroundQuartzSpace, bool,
                                              std::function<void(std::vector<MacDirectDockBadge>)> completion) {
    // No Dock on this desktop: nothing to read, and the queue is not touched.
    deliver([completion = std::move(completion)] { completion({}); });
}

void MacAXDesktopScanner::scanDesktopIcons(PlaygroundQuartzSpace space, std::vector<Rect> occludingRects,
                                           std::function<void(std::vector<MacDirectDesktopIcon>)> completion) {
    const std::optional<AccessibleDesktop> desktop = trusted() ? tree_.desktopWindow() : std::nullopt;
    if (!desktop || desktop->pid <= 0 || desktop->frame.isEmpty()) {
        deliver([completion = std::move(completion)] { completion({}); });
        return;
    }
    // Captures copies and shared flags but never this, since the scanner may be destroyed while
    // the work waits. The tree and the loop are held by reference and must outlive it.
    tree_.submit([&tree = tree_, &mainLoop = mainLoop_, alive = alive_, granted = granted_, desktop = *desktop, space,
                  seconds = budgets_.desktopIconsSeconds,
                  occluding = std::move(occludingRects), completion = std::move(completion)]() mutable {
        std::vector<MacDirectDesktopIcon> icons;
        // Moves the completion and the icons away, so it may run only once: each early exit
        // returns with it and the last call ends the work.
        auto finish = [&] {
            mainLoop.post([alive, completion = std::move(completion), icons = std::move(icons)]() mutable {
                if (*alive) completion(std::move(icons));
            });
        };
        if (!granted->load() || !tree.available()) return finish();
        AXScanBudget budget = AXScanBudget::make(kMaxElements, seconds, tree.uptimeSeconds());
        tree.setMessageTimeout(kApplicationTimeoutSeconds);
        tree.setWorkDeadline(budget.deadlineSeconds);
        const AccessibleElement app = tree.application(desktop.pid);
        if (!app) return finish();

        // The desktop's own frame: the top-level element that matches the desktop window.
        AccessibleElement frame;
        // The closest match within the score limit wins, and on a tie the earlier element stays.
        double bestScore = std::numeric_limits<double>::infinity();
        const int topLevel = std::min(tree.childCount(app).value_or(0), kAxDesktopMaxTopLevel);
        for (int i = 0; i < topLevel; ++i) {
            // These elements count against the same budget as the walk. Running out here gives an
            // empty result, because no frame has been settled yet.
            if (!budget.allowsAnother(tree.uptimeSeconds())) return finish();
            ++budget.visited;
            const AccessibleElement child = tree.childAt(app, i);
            const auto box = child ? tree.extents(child) : std::nullopt;
            if (!box) continue;
            const double score = frameDistance(*box, desktop.frame);
            if (score <= kDesktopFrameMaxScore && score < bestScore) {
                bestScore = score;
                frame = child;
            }
        }
        if (!frame) return finish();

        std::deque<AccessibleElement> queue{frame};
        while (!queue.empty()) {
            // Running out here still delivers the icons found so far.
            if (!budget.allowsAnother(tree.uptimeSeconds())) break;
            ++budget.visited;
            const AccessibleElement element = queue.front();
            queue.pop_front();
            const AccessibleUiRole role = tree.uiRole(element).value_or(AccessibleUiRole::other);
            if (role == AccessibleUiRole::passwordText) continue;
            // The frame is exempt: if its own role were one of the icon roles, it would be tested
            // as an icon and its children never queued.
            if (element != frame && axIsUsableIconRole(role)) {
                const auto box = tree.extents(element);
                if (!box || box->width() < kAxIconMinSide || box->height() < kAxIconMinSide) continue;
                if (!box->intersects(desktop.frame)) continue;
                // The part on the screen must meet the minimum too: an icon 64 wide with 10 points
                // showing is dropped.
                const Rect onScreen = box->intersection(space.quartzFullFrame);
                if (onScreen.isEmpty() || onScreen.width() < kAxIconMinSide || onScreen.height() < kAxIconMinSide) {
                    continue;
                }
                // Converted before the cover test because the occluding rectangles are in
                // playground coordinates.
                const Rect playground = space.playgroundRect(*box);
                if (!occluding.empty()) {
                    const double area = playground.width() * playground.height();
                    if (!(area > 0)) continue;
                    bool hidden = false;
                    for (const Rect& cover : occluding) {
                        const Rect overlap = cover.intersection(playground);
                        // Each cover is judged alone. A 50 x 50 icon has area 2500 and a limit of
                        // 500, so one overlap of 10 x 50 hides it, while two windows covering 15 %
                        // each do not.
                        if (overlap.width() * overlap.height() >= kAxIconMaxCoveredShare * area) {
                            hidden = true;
                            break;
                        }
                    }
                    if (hidden) continue;
                }
                // The tree names no file behind an icon, so none counts as a folder.
                const std::int64_t hash = geometryHash(kDesktopIconHashSeed, *box);
                icons.push_back({"icon:f:" + std::to_string(hash), *box, playground, false});
                continue;  // an icon's label is no icon of its own
            }
            // Bounds the waiting elements: with 470 queued and a limit of 480, an element with 50
            // children adds its first 10 and the rest are never visited.
            const int room = kMaxQueuedElements - static_cast<int>(queue.size());
            if (room <= 0) continue;
            const int n = std::min(tree.childCount(element).value_or(0), room);
            for (int i = 0; i < n; ++i) {
                // Fetching a child is not a visit, so only the clock is tested; the outer loop
                // then sees the same deadline and ends the walk.
                if (budget.expired(tree.uptimeSeconds())) break;  // one message per child
                if (const AccessibleElement child = tree.childAt(element, i)) queue.push_back(child);
            }
        }
        finish();
    });
}

}  // namespace nappaw
