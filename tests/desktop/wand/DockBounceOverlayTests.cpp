// The Dock-bounce overlay's logic over a fake window: when it is made, moved, shown and
// hidden, and what it draws; the drawing itself offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "desktop/shell/PlaygroundDockBounceOverlay.hpp"
#include "desktop/view/PlaygroundDockBounceOverlayWindow.hpp"
#include "desktop/shell/ShellFakes.hpp"

namespace nappaw::test {
namespace {

// Stands in for the real window: it stores the frame and counts calls, so a test can tell a call
// that changed nothing from no call at all.
class FakeOverlay final : public DockBounceOverlayPort {
public:
    explicit FakeOverlay(Rect frame) : frame_(frame) {}
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame) override {
        // The frame given to the constructor is not counted, so moves stays 0 until an existing
        // overlay is placed again, even at the same frame.
        frame_ = frame;
        ++moves;
    }
    bool isVisible() const override { return visible_; }
    void orderFront() override {
        visible_ = true;
        ++raises;
    }
    void orderOut() override {
        // Hiding an already hidden overlay counts too; hides == 1 therefore proves there was no
        // second call.
        visible_ = false;
        ++hides;
    }
    int moves = 0;
    int raises = 0;
    int hides = 0;

private:
    Rect frame_;
    bool visible_ = false;
};

class FakeOverlayHost final : public DockBounceOverlayHost {
public:
    // Ownership goes to the caller, and the fake ignores the effects state.
    std::unique_ptr<DockBounceOverlayPort> makeOverlay(Rect frame, const MacDirectVisualEffectsState&) override {
        auto overlay = std::make_unique<FakeOverlay>(frame);
        made.push_back(overlay.get());
        return overlay;
    }
    // Non-owning pointers, valid only while the returned overlays live. The tests read just the
    // size, to learn how many windows were made.
    std::vector<FakeOverlay*> made;
};

// The fill's bytes run blue, green, red, alpha, so this is opaque red. The defaults let a test
// vary only the rectangle.
DirectDockBounceOverlaySnapshot icon(Rect rect, double maxBounce = 10.2, double phase = 0.25) {
    return {.quartzRect = rect, .image = LayerImage::filled(4, 4, {0, 0, 255, 255}), .phase = phase,
            .maxBounce = maxBounce};
}

class DockBounceOverlayTest : public ::testing::Test {
protected:
    FakeShellWorld world;
    FakeOverlayHost host;
    // Built from world and host, so it must stay declared after them: members are constructed in
    // declaration order and destroyed in reverse.
    PlaygroundDockBounceOverlay overlay{world, host};
    // The downcast holds because FakeOverlayHost makes nothing but FakeOverlay. The result is null
    // until a first accepted snapshot, so tests update before using it.
    FakeOverlay* panel() const { return static_cast<FakeOverlay*>(overlay.panel()); }
};

TEST_F(DockBounceOverlayTest, NothingExistsBeforeTheFirstBounce) {
    EXPECT_EQ(overlay.panel(), nullptr);
    EXPECT_EQ(overlay.state(), nullptr);
    overlay.update(std::nullopt);
    EXPECT_TRUE(host.made.empty());
}

TEST_F(DockBounceOverlayTest, TheOverlayHoldsTheIconAndItsBounceRoom) {
    // An icon at the bottom of the screen, bouncing up to 10.2 pt: room 15 above and below.
    overlay.update(icon({600, 1020, 48, 52}));
    ASSERT_EQ(host.made.size(), 1u);
    // Sideways the margin is 2: 600 - 2 = 598 and 48 + 2 * 2 = 52. Vertically it is 15: 1020 - 15
    // = 1005 and 52 + 2 * 15 = 82.
    EXPECT_EQ(panel()->frame(), Rect(598, 1005, 52, 82));
    EXPECT_TRUE(panel()->isVisible());
    ASSERT_TRUE(overlay.state());
    const auto& effect = overlay.state()->dockBounce().value();
    ASSERT_TRUE(effect);
    // The effect is in the overlay's own coordinates: 600 - 598 = 2 and 1020 - 1005 = 15, with the
    // icon's size unchanged.
    EXPECT_EQ(effect->playgroundRect, Rect(2, 15, 48, 52));
    EXPECT_EQ(effect->phase, 0.25);
    EXPECT_EQ(effect->maxBounce, 10.2);
    EXPECT_TRUE(effect->image);
}

TEST_F(DockBounceOverlayTest, TooSmallAnIconChangesNothing) {
    overlay.update(icon({600, 1020, 7, 52}));
    EXPECT_TRUE(host.made.empty());
    overlay.update(icon({600, 1020, 48, 52}, 10.2, 0.3));
    // A copy, not a reference, so the comparisons below are against the state before the refused
    // snapshots.
    const auto shown = overlay.state()->dockBounce().value();
    // A narrow width, a low height and a NaN width. NaN compares false with everything, so a plain
    // "less than the minimum" check would let it through.
    for (const Rect bad : {Rect(600, 1020, 7, 52), Rect(600, 1020, 48, 7.9), Rect(600, 1020, std::nan(""), 52)}) {
        // Bounce and phase differ from the shown ones as well, so taking over any part of a
        // refused snapshot would be noticed.
        overlay.update(icon(bad, 3, 0.9));
        EXPECT_EQ(overlay.state()->dockBounce().value(), shown);
        EXPECT_EQ(panel()->frame(), Rect(598, 1005, 52, 82));
    }
    EXPECT_EQ(host.made.size(), 1u);
}

struct MoveCase {
    double shiftPt;
    bool moves;
};

class DockBounceOverlayMoves : public DockBounceOverlayTest, public ::testing::WithParamInterface<MoveCase> {};

// The limit is strict: 0.5 stays, 0.6 moves, and the sign does not matter.
TEST_P(DockBounceOverlayMoves, OnlyAChangeOverHalfAPointMovesIt) {
    const MoveCase c = GetParam();
    overlay.update(icon({600, 1020, 48, 52}));
    overlay.update(icon({600, 1020, 48, 52}));
    EXPECT_EQ(panel()->moves, 0);
    overlay.update(icon({600 + c.shiftPt, 1020, 48, 52}));
    EXPECT_EQ(panel()->moves, c.moves ? 1 : 0);
    // With a shift of 0.6, x goes back from 600.6 to 600 while y goes to 1019.4, which is still
    // one move. The next update restores y and widens the icon, making three.
    overlay.update(icon({600, 1020 - c.shiftPt, 48, 52}));
    overlay.update(icon({600, 1020, 48 + c.shiftPt, 52}));
    EXPECT_EQ(panel()->moves, c.moves ? 3 : 0);
    EXPECT_EQ(host.made.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, DockBounceOverlayMoves,
                         ::testing::Values(MoveCase{0.4, false}, MoveCase{0.5, false}, MoveCase{0.6, true},
                                           MoveCase{-0.6, true}, MoveCase{12, true}));

TEST_F(DockBounceOverlayTest, NoSnapshotClearsAndHidesItAndTheNextShowsTheSameWindow) {
    overlay.update(icon({600, 1020, 48, 52}));
    int published = 0;
    // Subscribed after the first bounce is out; the count of 1 below is then the clearing alone,
    // with no call made on subscribing.
    auto watch = overlay.state()->dockBounce().subscribe([&](const auto&) { ++published; });
    overlay.update(std::nullopt);
    EXPECT_FALSE(overlay.state()->dockBounce().value());
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(published, 1);
    // Ending an ended bounce publishes nothing more and hides nothing more.
    overlay.update(std::nullopt);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(panel()->hides, 1);
    overlay.update(icon({700, 1020, 48, 52}));
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(host.made.size(), 1u);
}

TEST_F(DockBounceOverlayTest, EveryFrameOfTheBounceRaisesItAboveTheDocks) {
    overlay.update(icon({600, 1020, 48, 52}, 10, 0.1));
    // Same rectangle, new phase: the raise must not depend on the frame having changed.
    overlay.update(icon({600, 1020, 48, 52}, 10, 0.2));
    EXPECT_EQ(panel()->raises, 2);
}

struct HiddenCase {
    bool hidden, asleep, locked;
};

class DockBounceOverlayHidden : public DockBounceOverlayTest, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(DockBounceOverlayHidden, AHiddenOrDarkPlaygroundOnlyClearsTheBounce) {
    const HiddenCase c = GetParam();
    overlay.update(icon({600, 1020, 48, 52}));
    world.hidden = c.hidden;
    world.asleep = c.asleep;
    world.locked = c.locked;
    // A rectangle 300 pt away would normally move the window; moves staying 0 shows the snapshot
    // is dropped before any placing.
    overlay.update(icon({900, 1020, 48, 52}));
    EXPECT_FALSE(overlay.state()->dockBounce().value());
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(panel()->moves, 0);
    // The shell's visibility pass does the same on its own.
    world.hidden = world.asleep = world.locked = false;
    // The bounce has to be showing again, or the visibility pass would have nothing to clear and
    // the checks below would prove nothing.
    overlay.update(icon({600, 1020, 48, 52}));
    ASSERT_TRUE(panel()->isVisible());
    world.hidden = c.hidden;
    world.asleep = c.asleep;
    world.locked = c.locked;
    overlay.syncVisibility();
    EXPECT_FALSE(overlay.state()->dockBounce().value());
    EXPECT_FALSE(panel()->isVisible());
}

// One flag per case, so each must be enough by itself.
INSTANTIATE_TEST_SUITE_P(Table, DockBounceOverlayHidden,
                         ::testing::Values(HiddenCase{true, false, false}, HiddenCase{false, true, false},
                                           HiddenCase{false, false, true}));

TEST_F(DockBounceOverlayTest, TheVisibilityPassLeavesAShownBounceAlone) {
    overlay.update(icon({600, 1020, 48, 52}));
    overlay.syncVisibility();
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_TRUE(overlay.state()->dockBounce().value());
}

// ---- drawing ----

QImage paintBounce(const MacDirectDockBounceEffect& effect) {
    QImage image(60, 90, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill the alpha checks would read
    // garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PlaygroundDockBounceOverlayWindow::paintEffect(painter, effect);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The topmost row holding red.
int topRedRow(const QImage& image) {
    // The thresholds pass over the faint shadow and half-covered edge rows. With no red at all the
    // result is -1, which fails each row check.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) > 200 && qAlpha(image.pixel(x, y)) > 200) return y;
    return -1;
}

TEST(DockBounceDrawing, TheIconDipsThenSpringsUpAndSettles) {
    const LayerImage red = LayerImage::filled(8, 8, {0, 0, 255, 255});
    auto at = [&](double phase) {
        return topRedRow(paintBounce({.image = red, .playgroundRect = Rect(2, 15, 48, 52), .phase = phase, .maxBounce = 10}));
    };
    EXPECT_EQ(at(0), 15);
    // Positive offsets go down: 0.45 * 10 = 4.5 puts the icon's top at 15 + 4.5 = 19.5.
    EXPECT_GE(at(0.17), 19);  // down first, by about 0.45 of the bounce
    EXPECT_LT(PlaygroundDockBounceOverlayWindow::bounceOffset(0.6, 10), 0);  // then up a little
    EXPECT_EQ(at(1), 15);
    for (double p = 0; p <= 1; p += 0.05) {
        // At most 4.7 either way, well inside the room the overlay leaves around the icon.
        EXPECT_LE(std::abs(PlaygroundDockBounceOverlayWindow::bounceOffset(p, 10)), 10 * 0.47) << p;
    }
    EXPECT_EQ(PlaygroundDockBounceOverlayWindow::bounceOffset(std::nan(""), 10), 0);
}

TEST(DockBounceDrawing, WithoutAPictureOnlyAFaintShadowAndNothingForATinyIcon) {
    const QImage shadow = paintBounce({.playgroundRect = Rect(2, 15, 48, 52), .phase = 0, .maxBounce = 10});
    // Column 26 is the icon's middle (2 + 48 / 2) and row 15 its top; the expected alpha is about
    // 28 of 255.
    EXPECT_NEAR(qAlpha(shadow.pixel(26, 15)), 0.11 * 255, 3);
    const QImage late = paintBounce({.playgroundRect = Rect(2, 15, 48, 52), .phase = 1, .maxBounce = 10});
    const QImage tiny = paintBounce({.image = LayerImage::filled(8, 8, {0, 0, 255, 255}),
                                     .playgroundRect = Rect(2, 15, 7, 52), .phase = 0.3, .maxBounce = 10});
    // By phase 1 the shadow has faded out entirely, and a 7 wide icon gets neither picture nor
    // shadow. ASSERT ends the test at the first stray pixel instead of reporting thousands.
    for (const QImage* image : {&late, &tiny})
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) ASSERT_EQ(qAlpha(image->pixel(x, y)), 0) << x << "," << y;
}

}  // namespace
}  // namespace nappaw::test
