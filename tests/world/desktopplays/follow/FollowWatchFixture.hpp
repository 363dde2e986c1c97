#pragma once
// The follow-window and watch-writing plays in a headless world: the interface-stepping
// world of the folder above (fake window list on a 1440 x 900 screen, window scans the test
// answers), with the perch tracker reading the same list, both families registered, and
// caret reads that also wait for the test. The direct-play desktop reads the window list
// through a wrapper that can run a hook on a read, to change the world between two checks
// of one play.
#include <functional>
#include <optional>
#include <vector>

#include "../UiSteppingFixture.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/desktopplays/FollowWindow.hpp"
#include "world/desktopplays/WatchWriting.hpp"

namespace nappaw::test {

// Forwards to a fake list; `onRead` runs before every full-list read.
class HookedWindowList final : public WindowList {
public:
    explicit HookedWindowList(FakeWindowList& inner) : inner_(inner) {}
    std::function<void()> onRead;

    bool available() const override { return inner_.available(); }
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override {
        if (onRead) onRead();
        return inner_.windows(options);
    }
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override {
        return inner_.windowsBelow(reference, options);
    }
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override {
        return inner_.windowsAbove(reference, options);
    }
    std::optional<DesktopWindow> window(DesktopWindowId id, WindowText text) override { return inner_.window(id, text); }
    Subscription observeSpaceChanges(std::function<void()> onChange) override {
        return inner_.observeSpaceChanges(std::move(onChange));
    }

private:
    FakeWindowList& inner_;
};

class FollowWatchTest : public UiSteppingTest {
protected:
    struct PendingCaret {
        std::int32_t ownerPID = 0;
        std::function<void(std::optional<MacDirectCaretRect>)> done;
    };

    // The stepping world with the pet on the floor at x, awake, both families registered.
    void buildFollowWatch(double petX = 700);
    // Answers the i-th caret read.
    void deliverCaret(std::size_t i, std::optional<MacDirectCaretRect> caret);
    // A caret rectangle (the same in both coordinate spaces).
    static MacDirectCaretRect caretAt(Rect r) { return {.quartzRect = r, .playgroundRect = r}; }
    DirectPlayWindowTarget target(std::uint32_t id) const;
    bool followTo(std::uint32_t id) {
        const DirectPlayWindowTarget t = target(id);
        return w().followWindowFamily().tryStartFollowWindow(t.ownerPID, t.windowID, t.screenRect, t.playgroundRect);
    }
    const MacFollowWindowPlanner& follow() { return w().followWindowFamily().followWindowPlanner(); }
    const MacWatchWritingPlanner& watch() { return w().watchWritingFamily().watchWritingPlanner(); }
    double uptime() { return loop.uptimeSeconds(); }

    HookedWindowList hooked{windows};
    std::vector<PendingCaret> carets;
};

}  // namespace nappaw::test
