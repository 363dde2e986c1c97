#pragma once
// A stack of windows set by the test (bottom-to-top), answering like the real list.
#include <cstdint>
#include <memory>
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
    // Any window of the stack, on screen or not.
    std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) override;
    Subscription observeSpaceChanges(std::function<void()> onChange) override;

    // The test switches the current desktop: every observer is told once.
    void fireSpaceChanged() { spaceChanges_->set(spaceChanges_->value() + 1); }
    std::size_t spaceObserverCount() const { return spaceChanges_->observerCount(); }

private:
    // Shared by copies, so the fake stays copyable like the value it stands in for.
    std::shared_ptr<Published<std::uint64_t>> spaceChanges_ = std::make_shared<Published<std::uint64_t>>(0);
};

}  // namespace nappaw
