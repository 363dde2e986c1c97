#include "platform/fake/FakeWindowList.hpp"

#include <algorithm>

namespace nappaw {

namespace {
std::vector<DesktopWindow> admitted(std::vector<DesktopWindow>::const_iterator first,
                                    std::vector<DesktopWindow>::const_iterator last, const WindowListOptions& options) {
    std::vector<DesktopWindow> out;
    std::copy_if(first, last, std::back_inserter(out), [&](const DesktopWindow& w) { return options.admits(w); });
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
    if (it == stack.end()) return std::nullopt;
    return admitted(stack.begin(), it, options);
}

std::optional<std::vector<DesktopWindow>> FakeWindowList::windowsAbove(DesktopWindowId reference,
                                                                       const WindowListOptions& options) {
    ++queries;
    if (!isAvailable || failReads) return std::nullopt;
    const auto it = std::ranges::find(stack, reference, &DesktopWindow::id);
    if (it == stack.end()) return std::nullopt;
    return admitted(it + 1, stack.end(), options);
}

}  // namespace nappaw
