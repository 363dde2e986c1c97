/*
 * Extends the stepping world so that caret reads wait as the scans do: the installed function
 * queues each one in `carets` until deliverCaret() answers it.
 */
#include "FollowWatchFixture.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"

namespace nappaw::test {

void FollowWatchTest::buildFollowWatch(double petX) {
    buildStepping(petX);
    // Attached again after buildStepping(), which had attached the plain list, so that the hub's
    // reads pass through the hook.
    w().directPlayHubFamily().attachDirectPlayDesktop(hooked, probes, nullptr);
    w().attachWindowList(windows, {}, probes.pid);
    w().followWindowFamily().registerFollowWindowFamily();
    w().watchWritingFamily().registerWatchWritingFamily();
    w().watchWritingFamily().setCaretScan([this](std::int32_t pid, PlaygroundQuartzSpace,
                            std::function<void(std::optional<MacDirectCaretRect>)> done) {
        carets.push_back({pid, std::move(done)});
    });
}

void FollowWatchTest::deliverCaret(std::size_t i, std::optional<MacDirectCaretRect> caret) {
    ASSERT_LT(i, carets.size());
    // Moved out first, since answering may ask for another caret and grow the vector.
    auto done = std::move(carets[i].done);
    ASSERT_TRUE(done);
    done(std::move(caret));
}

DirectPlayWindowTarget FollowWatchTest::target(std::uint32_t id) const {
    for (const DesktopWindow& window : windows.stack) {
        if (window.id != id) continue;
        return {.ownerPID = window.ownerPID, .windowID = id, .screenRect = window.bounds, .playgroundRect = window.bounds};
    }
    return {};
}

}  // namespace nappaw::test
