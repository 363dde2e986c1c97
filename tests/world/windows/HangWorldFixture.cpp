/*
 * Builds the world the hang tests run in and lets them move, hide or remove its one window.
 * buildWorld must run first, because it makes the world that the other calls act on. The window
 * exists only in the fake list, so the setters edit that list and the world reacts when it next
 * reads it, as it does during a frame.
 */
#include "HangWorldFixture.hpp"
#include "world/clips/FlowClips.hpp"

#include <filesystem>
#include <vector>

namespace nappaw::hangtest {

namespace {

MacFlowClipCatalog::Clip hangFlowClip(std::string id, double seconds) {
    MacFlowClipCatalog::Clip clip;
    clip.id = std::move(id);
    clip.name = clip.id;
    clip.file = clip.id;
    clip.fps = 24;
    // The cast drops any part frame: 2.5 s gives 60 frames, 0.25 s gives 6.
    clip.frames = static_cast<std::int64_t>(seconds * 24);
    clip.durationSeconds = seconds;
    clip.width = 320;
    clip.height = 400;
    clip.barTopYInCrop = 96;
    clip.petReferenceHeight = 254;
    clip.footYInCrop = 350;
    return clip;
}

}  // namespace

void HangWorldTest::buildWorld(StageHangClips stage) {
    addClip("sit.idle");
    if (stage == StageHangClips::available) {
        addGraphClips();  // so the conductor routes to and from the hang hub
        addClip("hang.loop", 40);
        manifest.clipsByID["hang.loop"].isLoopClip = true;
        addClip("hang.climb", 45);
        pendingReview.setPendingReviewClipsEnabled(true);
    }
    build();
    w().setScreenFrames(Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 900));
    w().setCanvasSize(Size{1440, 900});
    DesktopWindow window;
    window.id = kWindowID;
    window.ownerPID = 777;
    window.bounds = Rect(300, 400, 600, 300);
    windows.stack = {window};
    w().attachWindowList(windows, {}, kOwnPID);
}

void HangWorldTest::installFlowClips(double climbSeconds, bool withHangMovie) {
    std::vector<MacFlowClipCatalog::Clip> clips{hangFlowClip("32-window-hang", 2), hangFlowClip("31-ledge-hang-kick", 2.5),
                                                hangFlowClip("33-window-climb-up", climbSeconds)};
    // Entries match the clips by position, so a missing hang movie is an empty entry rather than a
    // shorter list.
    std::vector<std::optional<std::filesystem::path>> movies{
        withHangMovie ? std::optional<std::filesystem::path>("/bundle/32-window-hang.mov") : std::nullopt,
        "/bundle/31-ledge-hang-kick.mov", "/bundle/33-window-climb-up.mov"};
    w().flowClipsFamily().installFlowClips(
        std::make_shared<const MacFlowClipCatalog>(MacFlowClipCatalog::withClips(clips, movies)));
}

// These need a window in the list, so none but removeWindow may be called once it is empty.
Rect HangWorldTest::windowRect() const { return windows.stack.front().bounds; }
void HangWorldTest::setWindowRect(Rect r) { windows.stack.front().bounds = r; }
void HangWorldTest::setWindowOnScreen(bool onScreen) { windows.stack.front().isOnscreen = onScreen; }
void HangWorldTest::removeWindow() { windows.stack.clear(); }

// Reads the window's present left edge, so at the starting x of 300 the pet belongs at 500.
WindowPerchAnchor HangWorldTest::anchor() const {
    return WindowPerchAnchor{kWindowID, windowRect(), 200, WindowRestPosture::sitting};
}

void HangWorldTest::frame(const std::function<void()>& before) {
    // An empty function would throw if called. Running it before the advance lets this same frame
    // see the change.
    if (before) before();
    loop.advance(kFrame);
}

bool HangWorldTest::framesUntil(const std::function<bool()>& done, double seconds) {
    return runUntil(done, seconds);
}

}  // namespace nappaw::hangtest
