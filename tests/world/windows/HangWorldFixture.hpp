#pragma once
// A world on a 1440 x 900 screen (playground = desktop coordinates) holding on to one window of
// another process in the fake window list; time runs in 1/60 s frames of the world's own
// motion loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "world/WorldFixture.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "windows/MacFlowClipCatalog.hpp"

namespace nappaw::hangtest {

using K = PlaygroundActivity::Kind;

// Whether the pet's own hang clips ("hang.loop", "hang.climb") may play.
enum class StageHangClips : std::uint8_t { none, available };

class HangWorldTest : public test::WorldTest {
protected:
    static constexpr std::uint32_t kWindowID = 7;
    static constexpr std::int32_t kOwnPID = 4242;
    static constexpr double kFrame = 1.0 / 60;

    void buildWorld(StageHangClips stage = StageHangClips::none);
    // The recorded window clips, each with a movie; the climb lasts climbSeconds.
    void installFlowClips(double climbSeconds = 2, bool withHangMovie = true);

    Rect windowRect() const;
    void setWindowRect(Rect r);
    void setWindowOnScreen(bool onScreen);
    void removeWindow();
    WindowPerchAnchor anchor() const;

    // One frame of virtual time; `before` runs first (a move of the window, say).
    void frame(const std::function<void()>& before = {});
    // Frames until done() holds, at most `seconds`.
    bool framesUntil(const std::function<bool()>& done, double seconds = 5);
    K kind() const { return w().activity().value().kind; }
    const PlaygroundWorld& w() const { return *world; }
    using WorldTest::w;

    FakeWindowList windows;
};

}  // namespace nappaw::hangtest
