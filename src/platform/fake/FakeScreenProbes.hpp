#pragma once
// Screens, windows, mirroring and session signals set by the test.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ScreenProbes.hpp"

namespace nappaw {

class FakeScreenProbes final : public ScreenProbes {
public:
    std::vector<DesktopScreen> screenList;
    // Display bounds by display number; a display not listed here has none.
    std::vector<std::pair<std::uint32_t, Rect>> displays;
    double inset = 0;
    std::int32_t pid = 100;
    std::optional<std::int32_t> frontmost;
    std::optional<std::vector<ProbeWindow>> windows = std::vector<ProbeWindow>{};
    std::vector<std::uint32_t> mirrored;
    int windowListReads = 0;

    std::vector<DesktopScreen> screens() override { return screenList; }
    std::optional<Rect> displayBounds(std::uint32_t displayID) override;
    double topInset(const DesktopScreen&) override { return inset; }
    std::int32_t ownPID() const override { return pid; }
    std::optional<std::int32_t> frontmostPID() override { return frontmost; }
    std::optional<std::vector<ProbeWindow>> windowsFrontToBack() override;
    bool isDisplayMirrored(std::uint32_t displayID) override;
    Subscription observeSessionEvents(std::function<void(ScreenSessionEvent)> onEvent) override;

    // Delivers a session signal to every current observer, synchronously.
    void emit(ScreenSessionEvent event);
    std::size_t observerCount() const;

private:
    struct Observer {
        std::uint64_t id;
        std::function<void(ScreenSessionEvent)> fn;
    };
    std::shared_ptr<std::vector<Observer>> observers_ = std::make_shared<std::vector<Observer>>();
    std::uint64_t nextId_ = 1;
};

}  // namespace nappaw
