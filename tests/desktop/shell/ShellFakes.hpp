/*
 * Test doubles that answer queries from public fields and record commands in counters and vectors.
 * A test sets the fields, hands the doubles to the code under test through the port interfaces,
 * then reads back both the tallies and the state the commands changed. Several commands also
 * update the field that the matching query reads, so a caller that closes the tree card or moves
 * the panel sees its own effect on the next query. Nothing happens unprompted: no timers run, and
 * a stored callback fires only when a test invokes it, apart from the panel's notice of
 * mouse-ignoring writes.
 */
#pragma once
// Doubles of what the playground coordinator drives: the world as it sees it, the panel,
// the toolkit that makes panels, and the cursor. Each records what it was asked.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/shell/PlaygroundPanelPort.hpp"
#include "desktop/shell/PlaygroundShellWorld.hpp"

namespace nappaw::test {

class FakeShellWorld final : public PlaygroundShellWorld {
public:
    // ---- state the test sets ----
    bool hidden = false;
    bool asleep = false;
    bool locked = false;
    bool dragging = false;
    bool furnitureDrag = false;
    bool hitPolling = false;
    bool passThroughMode = false;
    bool wandActive = false;
    bool manualWand = false;
    bool treeCard = false;
    bool wandTutorial = false;
    bool petHere = true;
    bool nearPerchedTop = false;
    PlaygroundHoverCursor cursor = PlaygroundHoverCursor::openHand;
    std::vector<Rect> interactive;
    std::vector<Rect> overlays;
    std::vector<ArrivalHitShape> petShapes;
    // Stage points that hit the drawn pixels (default: anywhere inside `interactive`).
    std::function<bool(Point)> pixels;
    bool secondaryPressIsWorlds = false;
    WandPollState wand;

    // ---- what it was asked ----
    std::map<std::string, int> calls;
    std::vector<Point> mouseDowns;
    double lastPointerActivityAt = 0;
    Size canvas{0, 0};
    Rect visible, full;
    // Holds whatever the code under test registered, so a test plays the world's part by calling
    // it. Until something is registered it is an empty std::function, and calling that throws
    // std::bad_function_call.
    std::function<void()> onPowerStateChanged;
    std::function<void()> onHitGeometryChanged;

    // Uses find rather than operator[] because the method is const and a query must not add
    // entries. A name that was never recorded gives 0, and so does a misspelt one, so an
    // expectation of 0 is only as good as the spelling of its key.
    int count(const std::string& name) const {
        auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }

    void start() override { ++calls["start"]; }
    void stop() override { ++calls["stop"]; }
    void restartMotionDriver() override { ++calls["restartMotionDriver"]; }
    Size canvasSize() const override { return canvas; }
    void setCanvasSize(Size size) override {
        ++calls["setCanvasSize"];
        canvas = size;
    }
    Rect screenVisibleFrame() const override { return visible; }
    Rect screenFullFrame() const override { return full; }
    void setScreenFrames(Rect v, Rect f) override {
        ++calls["setScreenFrames"];
        visible = v;
        full = f;
    }
    void setOnPowerStateChanged(std::function<void()> callback) override { onPowerStateChanged = std::move(callback); }
    void setOnHitGeometryChanged(std::function<void()> callback) override { onHitGeometryChanged = std::move(callback); }

    bool isPlaygroundHidden() const override { return hidden; }
    bool isScreenAsleep() const override { return asleep; }
    bool isScreenLocked() const override { return locked; }
    // A furniture drag counts as a drag too: furnitureDrag alone makes both this and
    // isFurnitureDragActive() true, while dragging alone makes only this one true.
    bool isDragUnderway() const override { return dragging || furnitureDrag; }
    bool isFurnitureDragActive() const override { return furnitureDrag; }
    bool needsHitPolling() const override { return hitPolling; }
    bool isPassThroughModeEnabled() const override { return passThroughMode; }
    bool isWandActive() const override { return wandActive; }
    bool isManualWandActive() const override { return manualWand; }
    bool isShowingTreeCard() const override { return treeCard; }
    bool isShowingWandTutorial() const override { return wandTutorial; }
    bool isPetOnThisComputer() const override { return petHere; }
    PlaygroundHoverCursor hoveredCursor() const override { return cursor; }
    void setHoveredCursor(PlaygroundHoverCursor c) override { cursor = c; }
    void setLastPointerActivityAt(double uptime) override { lastPointerActivityAt = uptime; }

    // Hiding empties this list without touching the field, so a test can show the playground again
    // and get the same rectangles back. overlayRects() does not look at hidden.
    std::vector<Rect> interactiveRects() const override { return hidden ? std::vector<Rect>{} : interactive; }
    std::vector<Rect> overlayRects() const override { return overlays; }
    // When pixels is set it replaces the rectangles rather than narrowing them. With one rectangle
    // of 10 by 10 at the origin and a predicate accepting x below 50, the point (30, 5) hits
    // although it lies outside the rectangle. petHitTest() gives the same answer, so here the pet
    // cannot be told from the rest of the interactive area.
    bool hitTest(Point p) const override {
        if (pixels) return pixels(p);
        return std::ranges::any_of(interactive, [&](const Rect& r) { return r.contains(p); });
    }
    bool petHitTest(Point p) const override { return hitTest(p); }
    bool awayNoteHitTest(Point) const override { return false; }
    bool hangTagHitTest(Point) const override { return false; }
    bool catTreeHitTest(Point) const override { return false; }
    bool isPointerNearPerchedWindowTop(Point, double) const override { return nearPerchedTop; }
    std::vector<ArrivalHitShape> petArrivalShapes() const override { return hidden ? std::vector<ArrivalHitShape>{} : petShapes; }

    WandPollState wandPollState() const override { return wand; }
    void pollWand(bool) override { ++calls["pollWand"]; }

    // Only counted: furnitureDrag stays as the test set it, so isDragUnderway() goes on answering
    // true until the test clears the field.
    void endFurnitureDrag() override { ++calls["endFurnitureDrag"]; }
    void resetHoverDetectors() override { ++calls["resetHoverDetectors"]; }
    void handleMouseMoved(Point) override { ++calls["handleMouseMoved"]; }
    // Presses are kept as points, in order, and not in calls; check mouseDowns, since
    // count("handleMouseDown") stays 0.
    void handleMouseDown(Point p) override { mouseDowns.push_back(p); }
    // The recorded key is shorter than the method's name: ask for count("showPassThroughHint").
    void showPassThroughHintIfNeeded() override { ++calls["showPassThroughHint"]; }
    void closeTreeCard() override {
        ++calls["closeTreeCard"];
        treeCard = false;
    }
    void cancelHeadPurr() override { ++calls["cancelHeadPurr"]; }
    void fireImmediateScruffRelease() override { ++calls["fireImmediateScruffRelease"]; }
    // One answer for every point, independent of hitTest(), so a test decides directly whether the
    // world claims the press.
    bool isInteractiveHit(Point) override { return secondaryPressIsWorlds; }
    // Clears manualWand only. wandActive is a separate field, so a test that wants the whole wand
    // gone must reset that as well.
    void stopManualWand() override {
        ++calls["stopManualWand"];
        manualWand = false;
    }
};

class FakePanel final : public PlaygroundPanelPort {
public:
    FakePanel(Rect frame, PlaygroundHitProviders hitProviders) : providers(std::move(hitProviders)), frame_(frame) {}

    PlaygroundHitProviders providers;
    bool visible = false;
    double alphaValue = 1.0;
    double lastAlphaSeconds = 0;
    // Starts out letting clicks through, so the first switch to taking them is a real change of
    // state.
    bool ignores = true;
    int frameWrites = 0;
    int ignoreWrites = 0;
    int captureRefreshes = 0;
    int elsewhereSets = 0;
    int orderFronts = 0;
    std::optional<DesktopWindowId> number = 42;
    // Told of every change of whether clicks pass through, as it is made.
    std::function<void(bool ignores)> onIgnoresChanged;

    Rect frame() const override { return frame_; }
    void setFrame(Rect f) override {
        ++frameWrites;
        frame_ = f;
    }
    Size containerSize() const override { return frame_.size; }
    Size hostingSize() const override { return frame_.size; }
    bool isVisible() const override { return visible; }
    void orderFront() override {
        ++orderFronts;
        visible = true;
    }
    void orderOut() override { visible = false; }
    double alpha() const override { return alphaValue; }
    void setAlpha(double a, double seconds) override {
        alphaValue = a;
        lastAlphaSeconds = seconds;
    }
    bool ignoresMouseEvents() const override { return ignores; }
    // Counts and reports each call, even one that repeats the current value, so ignoreWrites shows
    // redundant writes as well as changes. The field is updated before the callback runs, which
    // lets the callback query the panel and see the new state.
    void setIgnoresMouseEvents(bool i) override {
        ++ignoreWrites;
        ignores = i;
        if (onIgnoresChanged) onIgnoresChanged(i);
    }
    void refreshCaptureRegion() override { ++captureRefreshes; }
    // Asks the provider afresh on each call, so the result follows the world's present rectangles
    // and not those at the panel's creation. They come back unscaled, and an absent provider gives
    // an empty list.
    std::vector<Rect> captureRegionPixels() const override {
        return providers.hitRects ? providers.hitRects() : std::vector<Rect>{};
    }
    // Changes ignores directly, without adding to ignoreWrites or calling onIgnoresChanged;
    // elsewhereSets is the record of this route.
    void captureRegionSetElsewhere() override {
        ++elsewhereSets;
        ignores = false;
    }
    std::optional<DesktopWindowId> windowNumber() const override { return number; }

private:
    Rect frame_;
};

class FakePanelHost final : public PlaygroundPanelHost {
public:
    std::unique_ptr<PlaygroundPanelPort> makePanel(Rect frame, PlaygroundHitProviders providers) override {
        ++made;
        auto panel = std::make_unique<FakePanel>(frame, std::move(providers));
        // Taken before the return hands ownership to the caller. last therefore owns nothing and
        // dangles once the caller destroys the panel; with several panels it points to the newest.
        last = panel.get();
        return panel;
    }
    int made = 0;
    FakePanel* last = nullptr;
};

class FakeCursor final : public PlaygroundCursorPort {
public:
    // Public and optional, so a test can assign another cursor, or none, between calls without
    // leaving an entry in sets.
    std::optional<PlaygroundHoverCursor> shown = PlaygroundHoverCursor::arrow;
    std::vector<PlaygroundHoverCursor> sets;
    std::optional<PlaygroundHoverCursor> current() const override { return shown; }
    void set(PlaygroundHoverCursor c) override {
        // Repeats are kept, so the length of sets shows whether a caller set a cursor that was
        // already showing.
        sets.push_back(c);
        shown = c;
    }
};

}  // namespace nappaw::test
