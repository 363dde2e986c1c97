#pragma once
// A stack of windows set by the test (bottom-to-top), answering like the real list.
#include <vector>

#include "platform/WindowList.hpp"

namespace nappaw {

class FakeWindowList final : public WindowList {
public:
    bool isAvailable = true;
    bool failReads = false;  // every list answers nullopt, as without a window manager
    std::vector<DesktopWindow> stack;
    int queries = 0;

    bool available() const override { return isAvailable; }
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
};

}  // namespace nappaw
