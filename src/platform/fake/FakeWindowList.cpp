/*
 * Answers window queries from a vector ordered bottom to top, so "below" is the part before the
 * reference and "above" the part after it. Each query is counted, even one that fails, then
 * filtered by the options and stripped of its text if asked.
 */
#include "platform/fake/FakeWindowList.hpp"

#include <algorithm>

namespace nappaw {

namespace {
// Works on a copy, so skipping the text leaves the names in the test's stack untouched.
DesktopWindow withText(DesktopWindow w, WindowText text) {
    switch (text) {
        case WindowText::read: break;
        case WindowText::skip:
            w.ownerName.clear();
            w.windowName.clear();
            break;
    }
    return w;
}

std::vector<DesktopWindow> admitted(std::vector<DesktopWindow>::const_iterator first,
                                    std::vector<DesktopWindow>::const_iterator last, const WindowListOptions& options) {
    std::vector<DesktopWindow> out;
    for (auto it = first; it != last; ++it)
        if (options.admits(*it)) out.push_back(withText(*it, options.text));
    return out;
}
}  // namespace

std::optional<std::vector<DesktopWindow>> FakeWindowList::windows(const WindowListOptions& options) {
    ++queries;
    if (!isAvailable || failReads) return std::nullopt;
    return admitted(stack.begin(), stack.end(), options);
}

std::optional<std::vector<DesktopWindow>> FakeWindowList::windowsBelow(DesktopWindowId reference,
                                                                       const WindowListOptions& options) {
    ++queries;
    if (!isAvailable || failReads) return std::nullopt;
    const auto it = std::ranges::find(stack, reference, &DesktopWindow::id);
    // An unknown reference gives nullopt, unlike the bottom window, which gives an empty list.
    if (it == stack.end()) return std::nullopt;
    // The end is exclusive: in a stack of 1, 2, 3, below 2 gives only 1, and above 2 gives only 3.
    return admitted(stack.begin(), it, options);
}

std::optional<std::vector<DesktopWindow>> FakeWindowList::windowsAbove(DesktopWindowId reference,
                                                                       const WindowListOptions& options) {
    ++queries;
    if (!isAvailable || failReads) return std::nullopt;
    const auto it = std::ranges::find(stack, reference, &DesktopWindow::id);
    if (it == stack.end()) return std::nullopt;
    // The step past the reference is valid because it was found; for the top window it yields an
    // empty range.
    return admitted(it + 1, stack.end(), options);
}

std::optional<DesktopWindow> FakeWindowList::window(DesktopWindowId id, WindowText text) {
    ++queries;
    if (!isAvailable || failReads) return std::nullopt;
    const auto it = std::ranges::find(stack, id, &DesktopWindow::id);
    if (it == stack.end()) return std::nullopt;
    return withText(*it, text);
}

Subscription FakeWindowList::observeSpaceChanges(std::function<void()> onChange) {
    // The published number only signals a change, so observers are called without it.
    return spaceChanges_->subscribe([fn = std::move(onChange)](const std::uint64_t&) { fn(); });
}

}  // namespace nappaw
