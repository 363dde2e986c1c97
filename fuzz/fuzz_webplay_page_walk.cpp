// The walk of another application's page over a tree built from the bytes: roles, states,
// extents (also not finite or empty), claimed child counts, text lines with their ranges
// and boxes, selections, elements that went away, the focus, and reads that cost time.
// Promises: the walk ends; it keeps at most its element bound of page elements and at
// most four video candidates; every rectangle it gives is finite, ordered and inside the
// window it was asked about; a selection is at least 16 × 8; and a focused password field
// means nothing else leaves the walk.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "fuzz/FuzzCheck.hpp"
#include "platform/fake/FakeAccessibilityTree.hpp"
#include "webplay/scan/MacWebPageWalk.hpp"

namespace {

using namespace nappaw;

constexpr std::int32_t kPagePID = 4242;
constexpr std::size_t kMostNodes = 700;
constexpr std::size_t kMostLinesPerNode = 48;
constexpr int kRoleCount = static_cast<int>(AccessibleRole::group) + 1;

// The bytes as a stream of small values; zeros once they run out.
class PageWalkBytes {
public:
    PageWalkBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int16_t signed16() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }
    // Mostly coordinates of a 1920 × 1080 desktop, sometimes far off or not a number.
    double coordinate() {
        switch (byte() % 16) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return -std::numeric_limits<double>::infinity();
            case 3: return static_cast<double>(signed16()) * 1e6;
            default: return static_cast<double>(signed16() % 2400) + byte() / 256.0;
        }
    }
    Rect rect() { return Rect{coordinate(), coordinate(), coordinate(), coordinate()}; }
    std::optional<Rect> maybeRect() {
        if (byte() % 5 == 0) return std::nullopt;
        return rect();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool pageWalkFinite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// `inner` lies inside `outer`, allowing for rounding.
bool pageWalkInside(const Rect& outer, const Rect& inner) {
    constexpr double kSlack = 1e-6;
    const double slack = kSlack * (1 + std::abs(outer.maxX()) + std::abs(outer.maxY()));
    return inner.minX() >= outer.minX() - slack && inner.minY() >= outer.minY() - slack &&
           inner.maxX() <= outer.maxX() + slack && inner.maxY() <= outer.maxY() + slack;
}

bool pageWalkOrdered(const WebElementRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom) &&
           r.left <= r.right && r.top <= r.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PageWalkBytes in(data, size);
    FakeAccessibilityTree tree;
    tree.secondsPerRead = (in.byte() % 4) * 0.002;

    // The desktop, the window asked about (already on the screen, as the scanner gives it),
    // and the pet's size.
    PlaygroundQuartzSpace space;
    space.quartzFullFrame = Rect{0, 0, 1920, 1080};
    space.quartzVisibleFrame = Rect{static_cast<double>(in.byte() % 64), static_cast<double>(in.byte() % 64), 1856, 1016};
    const Rect window{static_cast<double>(in.byte() * 4), static_cast<double>(in.byte() * 2),
                      static_cast<double>(1 + in.byte() * 6), static_cast<double>(1 + in.byte() * 4)};
    const double petSize = 20 + in.byte();

    const AccessibleElement application = tree.addApplication(kPagePID);
    std::vector<AccessibleElement> nodes;
    const int windowCount = 1 + in.byte() % 3;
    for (int i = 0; i < windowCount; ++i) {
        FakeAccessibilityTree::Node w;
        w.role = in.byte() % 4 == 0 ? AccessibleRole::dialog : AccessibleRole::window;
        w.extents = in.byte() % 2 ? std::optional<Rect>(window) : in.maybeRect();
        w.states.active = in.byte() % 2 == 0;
        nodes.push_back(tree.add(application, std::move(w)));
    }

    while (in.more() && nodes.size() < kMostNodes) {
        FakeAccessibilityTree::Node n;
        const std::uint8_t flags = in.byte();
        n.role = static_cast<AccessibleRole>(in.byte() % kRoleCount);
        n.states.focused = flags & 0x01;
        n.states.selected = flags & 0x02;
        n.states.multiLine = flags & 0x04;
        n.gone = (flags & 0x78) == 0x78;
        n.extents = in.maybeRect();
        if (flags & 0x80) n.claimedChildCount = static_cast<int>(in.signed16()) * (in.byte() % 2 ? 1 : 1000);
        const std::uint8_t text = in.byte();
        if (text & 0x01) {
            n.characterCount = static_cast<int>(in.signed16());
            const std::size_t lines = in.byte() % kMostLinesPerNode;
            for (std::size_t i = 0; i < lines; ++i) {
                const AccessibleTextRange range{static_cast<int>(in.signed16()), static_cast<int>(in.signed16())};
                n.lines.emplace_back(range, in.maybeRect());
            }
        }
        if (text & 0x02) {
            n.selection = AccessibleTextRange{static_cast<int>(in.signed16()), static_cast<int>(in.signed16())};
            n.selectionBounds = in.maybeRect();
        }
        // Parents are earlier nodes only, so the tree has no cycles and every node hangs
        // from a window.
        const AccessibleElement parent = nodes[in.byte() % nodes.size()];
        const AccessibleElement added = tree.add(parent, std::move(n));
        nodes.push_back(added);
        if (text & 0x04) tree.focus(added);
    }

    const FakeAccessibilityTree& view = tree;
    std::optional<AccessibleElement> focused;
    tree.submit([&] { focused = tree.focusedElement(application); });

    AXScanOutput out;
    tree.submit([&] { out = walkWebWindow(tree, kPagePID, space, window, petSize); });

    // A focused password field: nothing of the page leaves the walk.
    if (focused && *focused && view.node(*focused).role == AccessibleRole::secureTextField)
        FUZZ_CHECK(out.secureInput);
    if (out.secureInput) {
        FUZZ_CHECK(out.elements.empty());
        FUZZ_CHECK(out.videoCandidates.empty());
        FUZZ_CHECK(!out.selection);
        return 0;
    }

    // Bounded: one element per visited node at most, and the lines merged from at most
    // that many text elements' lines.
    std::size_t pageElements = 0;
    for (const AxScanElement& e : out.elements) {
        FUZZ_CHECK(pageWalkFinite(e.quartz));
        FUZZ_CHECK(e.quartz.width() >= 0 && e.quartz.height() >= 0);
        FUZZ_CHECK(pageWalkInside(window, e.quartz));
        FUZZ_CHECK(pageWalkOrdered(e.rect));
        if (e.rect.kind != WebElementKind::textLine) ++pageElements;
    }
    FUZZ_CHECK(pageElements <= static_cast<std::size_t>(web_page_walk::kMaxElements));
    FUZZ_CHECK(out.elements.size() <=
               static_cast<std::size_t>(web_page_walk::kMaxElements) * (1 + web_page_walk::kMaxLinesPerElement));

    FUZZ_CHECK(out.videoCandidates.size() <= web_page_walk::kMaxVideoCandidates);
    for (const AxVideoCandidate& c : out.videoCandidates) {
        FUZZ_CHECK(c.rect.kind == WebElementKind::video);
        FUZZ_CHECK(pageWalkFinite(c.quartz));
        FUZZ_CHECK(pageWalkInside(window, c.quartz));
        FUZZ_CHECK(pageWalkOrdered(c.rect));
    }

    if (out.selection) {
        FUZZ_CHECK(pageWalkFinite(out.selection->quartz));
        FUZZ_CHECK(pageWalkInside(window, out.selection->quartz));
        FUZZ_CHECK(out.selection->quartz.width() >= 16 && out.selection->quartz.height() >= 8);
        FUZZ_CHECK(pageWalkOrdered(out.selection->rect));
    }
    return 0;
}
