/*
 * Checks how a host view masks its layer to a prop's opening, how such a view lends its layer to a
 * clip stage, and how a mirror view copies the stage's slot layers. The mask tests set
 * enclosureClip and enclosureSyncKey on a view, call applyEnclosureClip and read back the path or
 * the pixels. The stage tests go through the builders' makeView, updateView and dismantleView,
 * with a hand-driven run loop supplying the time. Layouts and window changes can wait in Qt's
 * event queue, so the tests run processEvents before they look at the outcome.
 */
#include "stage/view/Diz77ClipHostView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "platform/fake/FakeMovieService.hpp"
#include "stage/view/Diz77ClipMirrorHostView.hpp"
#include "stage/view/LayerRender.hpp"
#include "stage/view/QtTestApplication.hpp"
#include "stage/view/StageFixture.hpp"

namespace nappaw {
namespace {

using testing::kPetSize;

// Registered during static initialisation, so the environment is set up before the first test
// makes a QWidget, which needs an application object. GoogleTest owns the pointer and deletes it;
// the variable only gives the call a place to run.
const auto* const kClipHostQtEnvironment = ::testing::AddGlobalTestEnvironment(new testing::QtApplicationEnvironment);

// The occluder is given in fractions of the prop, so on this 100 × 80 box it spans x 20 to 80 and
// y 40 to 80. With boxAt(50, 60) its top-right corner is therefore at (130, 100) in the window.
MacPropEnclosureClip boxAt(double x, double y) {
    MacPropEnclosureClip clip;
    clip.propID = "box";
    clip.propRect = {x, y, 100, 80};
    clip.normalizedOccluder = {0.2, 0.5, 0.6, 0.5};
    return clip;
}

// Counts every change reported by a layer tree.
struct ChangeCounter {
    // The callback captures this, so a counter must stay where it was built. count is declared
    // before subscription and so already holds 0 when the callback is registered.
    explicit ChangeCounter(Layer& layer) : subscription(layer.observeChanges([this] { ++count; })) {}
    int count = 0;
    Subscription subscription;
};

// A window with a host view placed inside it, shown on the offscreen platform.
class HostViewTest : public ::testing::Test {
protected:
    // The window owns the host as its child and deletes it, so the fixture keeps a plain pointer.
    // Events are run once here so that showing and the first layout are over before a test sets a
    // clip.
    HostViewTest() {
        window.resize(400, 300);
        host = new Diz77ClipHostView(&window);
        host->setGeometry(20, 30, 124, 108);
        window.show();
        QCoreApplication::processEvents();
    }
    // Gives an empty path when there is no mask or the mask is not a shape, so check the size
    // before indexing. The reference points into the mask held by the layer and is good only until
    // that mask or its path is replaced.
    const std::vector<Point>& maskPath() const {
        static const std::vector<Point> none;
        auto shape = std::dynamic_pointer_cast<ShapeLayer>(host->layer()->mask());
        return shape ? shape->path() : none;
    }

    QWidget window;
    Diz77ClipHostView* host = nullptr;
};

// propRect is in window coordinates and the mask path in the view's, so each expected value
// subtracts the view's place: the corner comes out at (110, 70) and the band's left edge at -770.
TEST_F(HostViewTest, MaskIsThePropOutlineInTheViewsCoordinates) {
    host->enclosureClip = boxAt(50, 60);
    host->applyEnclosureClip();
    const auto& path = maskPath();
    ASSERT_EQ(path.size(), 8u);
    // The occluder's top-right corner (80, 40) of the prop, less the view's place (20, 30).
    EXPECT_DOUBLE_EQ(path[3].x, 50 + 80 - 20);
    EXPECT_DOUBLE_EQ(path[3].y, 60 + 40 - 30);
    // The band reaches the window's larger side plus 400 beyond the prop.
    EXPECT_DOUBLE_EQ(path[0].x, 50 - 800 - 20);
    EXPECT_EQ(host->lastAppliedEnclosureClip(), host->enclosureClip);

    // Moving the view inside the window, same size, applies the mask again.
    host->move(40, 30);
    QCoreApplication::processEvents();
    // The prop has not moved in the window, so in the view the corner goes from 110 to 90.
    EXPECT_DOUBLE_EQ(maskPath()[3].x, 50 + 80 - 40);
}

TEST_F(HostViewTest, SyncKeyForcesApplyingAgainOtherwiseNothingHappens) {
    host->enclosureClip = boxAt(50, 60);
    host->applyEnclosureClip();
    ASSERT_TRUE(host->layer()->mask());

    // Nothing it depends on changed: the mask is not touched (taken away here to tell).
    host->layer()->setMask(nullptr);
    host->applyEnclosureClip();
    EXPECT_FALSE(host->layer()->mask());

    // Clip, window and view are as before, so it is the new key alone that brings the mask back.
    host->enclosureSyncKey += 1;
    host->applyEnclosureClip();
    EXPECT_TRUE(host->layer()->mask());
    EXPECT_EQ(host->lastAppliedSyncKey(), std::optional<std::int64_t>(1));
}

TEST_F(HostViewTest, NoClipRemovesTheMaskAndLeavesAnUnmaskedLayerAlone) {
    host->enclosureClip = boxAt(50, 60);
    host->applyEnclosureClip();
    ASSERT_TRUE(host->layer()->mask());
    host->enclosureClip.reset();
    host->applyEnclosureClip();
    EXPECT_FALSE(host->layer()->mask());
    EXPECT_FALSE(host->lastAppliedEnclosureClip());

    // Counting starts once the mask is gone, so a count of 0 means that applying "no clip" again
    // leaves the layer untouched. The new key is recorded all the same, which shows the call was
    // not simply skipped.
    ChangeCounter changes(*host->layer());
    host->enclosureSyncKey += 1;
    host->applyEnclosureClip();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(host->lastAppliedSyncKey(), std::optional<std::int64_t>(1));
}

// With a window only 10 wide, applying gives up before it changes anything. The recorded clip and
// root bounds stay those of the last mask really applied, so they go on describing the mask in
// place.
TEST_F(HostViewTest, TinyWindowKeepsThePreviousMaskAndRecordsNothing) {
    host->enclosureClip = boxAt(50, 60);
    host->applyEnclosureClip();
    // A copy, because a reference could end up being compared with itself.
    const auto before = maskPath();
    window.resize(10, 300);
    QCoreApplication::processEvents();
    host->enclosureClip = boxAt(70, 60);
    host->applyEnclosureClip();
    EXPECT_EQ(maskPath(), before);
    EXPECT_EQ(host->lastAppliedEnclosureClip(), boxAt(50, 60));
    EXPECT_EQ(host->lastAppliedRootBounds(), Rect(0, 0, 400, 300));
}

// No applyEnclosureClip call follows the change of parent: the view has to notice its new window
// by itself. At (0, 0) there is nothing to subtract, so the corner is at 130.
TEST_F(HostViewTest, MovingToAnotherWindowAppliesTheMaskAgain) {
    host->enclosureClip = boxAt(50, 60);
    host->applyEnclosureClip();
    QWidget other;
    other.resize(300, 300);
    host->setParent(&other);
    host->move(0, 0);
    other.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(host->lastAppliedRootBounds(), Rect(0, 0, 300, 300));
    EXPECT_DOUBLE_EQ(maskPath()[3].x, 50 + 80);
    host->setParent(&window);  // back to its owner before `other` goes
}

TEST_F(HostViewTest, MaskHidesThePetOutsideTheOpening) {
    // The pet fills the whole view, so a clear pixel inside it can only come from the mask.
    auto pet = Layer::make();
    pet->setContents(LayerImage::filled(2, 2, testing::kRed));
    pet->setFrame({0, 0, 124, 108});
    host->layer()->addSublayer(pet);
    // Prop at the view's own origin: occluder top edge at y 40, sides at x 20 and 80.
    host->enclosureClip = boxAt(20, 30);
    host->applyEnclosureClip();
    const QImage image = testing::renderWidget(*host);
    EXPECT_EQ(testing::toneAt(image, 5, 20), testing::Tone::red);     // above the rim
    EXPECT_EQ(testing::toneAt(image, 50, 60), testing::Tone::red);    // inside the opening
    EXPECT_EQ(testing::toneAt(image, 5, 60), testing::Tone::clear);   // behind the prop's side
    EXPECT_EQ(testing::toneAt(image, 100, 60), testing::Tone::clear);

    // The same inside the whole window, where the view sits at (20, 30).
    const QImage whole = testing::renderWidget(window);
    // Each point is one of the samples above plus (20, 30): (5, 20) becomes (25, 50), and (50, 60)
    // becomes (70, 90).
    EXPECT_EQ(testing::toneAt(whole, 25, 50), testing::Tone::red);
    EXPECT_EQ(testing::toneAt(whole, 70, 90), testing::Tone::red);
    EXPECT_EQ(testing::toneAt(whole, 25, 90), testing::Tone::clear);
    EXPECT_EQ(testing::toneAt(whole, 120, 90), testing::Tone::clear);
}

// childAt skips widgets that are transparent to the mouse, so nullptr at a point inside a view
// means the click goes to the window. It skips hidden widgets too, hence the show() on the mirror.
// (60, 60) lies in the host and (250, 60) in the mirror.
TEST_F(HostViewTest, ClicksFallThroughToTheWindow) {
    EXPECT_EQ(window.childAt(60, 60), nullptr);
    ManualRunLoop runLoop;
    Diz77ClipMirrorHostView mirror(runLoop, &window);
    mirror.setGeometry(200, 30, 124, 108);
    mirror.show();
    EXPECT_EQ(window.childAt(250, 60), nullptr);
}

// The views together with a real stage over made-up movies.
class HostViewStageTest : public HostViewTest {
protected:
    HostViewStageTest() {
        movies.addMovie(resources.movie("pose.r"), testing::kClipFrames, testing::kClipFps, {40, 40});
        movies.addMovie(resources.movie("pose.l"), testing::kClipFrames, testing::kClipFps, {40, 40});
        stage = Diz77ClipStage::make({runLoop, movies, params, nullptr}, testing::makeCatalog(resources));
    }
    // Drives the run loop until the stage leaves the preparing phase, for at most 200 steps of
    // 0.016 s, which is 3.2 s of simulated time. Running out of steps is not reported here, so a
    // test that relies on the outcome checks the phase itself.
    void settle() {
        for (int i = 0; i < 200 && stage->phase().value() == Diz77ClipStage::Phase::preparing; ++i) {
            runLoop.runPending();
            runLoop.advance(0.016);
        }
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, so the stage member goes before the run loop, movies and params it was made from.
    testing::ScratchResources resources;
    ManualRunLoop runLoop;
    FakeMovieService movies{runLoop};
    MacMotionParamsStore params;
    std::shared_ptr<Diz77ClipStage> stage;
};

TEST_F(HostViewStageTest, LayoutLendsTheLayerAndDismantlingStopsTheStage) {
    Diz77ClipStageView builder{stage, kPetSize, std::nullopt, 0};
    // This pointer is destroyed before the fixture's window. A deleted QWidget leaves its parent's
    // list of children, so the window does not delete it a second time.
    std::unique_ptr<Diz77ClipHostView> view(builder.makeView(&window));
    view->setGeometry(0, 0, 124, 108);
    view->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(stage->hostLayer(), view->layer());
    EXPECT_EQ(stage->hostBounds(), Rect(0, 0, 124, 108));
    EXPECT_DOUBLE_EQ(stage->petSize(), kPetSize);
    // Slot layers first, then the typing tail, frame and head layers on top.
    const auto& subs = view->layer()->sublayers();
    ASSERT_EQ(subs.size(), 5u);
    EXPECT_EQ(subs[0], stage->slot(0).layer);
    EXPECT_EQ(subs[1], stage->slot(1).layer);
    EXPECT_EQ(subs[4], stage->typingOverlay().typingHeadLayer());

    ASSERT_TRUE(stage->startPlan(testing::onePlan("pose.r", 0, std::nullopt, true)));
    settle();
    ASSERT_EQ(stage->phase().value(), Diz77ClipStage::Phase::playing);

    // Dismantling ends the loan: the layers come out of the view, the stage goes idle, and both
    // callbacks are cleared so that a later layout of this view cannot reach the stage through
    // them.
    Diz77ClipStageView::dismantleView(*view);
    EXPECT_EQ(stage->hostLayer(), nullptr);
    EXPECT_TRUE(view->layer()->sublayers().empty());
    EXPECT_EQ(stage->phase().value(), Diz77ClipStage::Phase::idle);
    EXPECT_FALSE(view->onDismantle);
    EXPECT_FALSE(view->onLayout);
}

// Laying out the second view moves the loan to its layer while the first still exists. Dismantling
// the first must then neither stop playback nor take the five layers out of the second.
TEST_F(HostViewStageTest, TakingDownAnOlderHostViewLeavesTheStageToTheNewer) {
    Diz77ClipStageView builder{stage, kPetSize, std::nullopt, 0};
    std::unique_ptr<Diz77ClipHostView> first(builder.makeView(&window));
    first->setGeometry(0, 0, 124, 108);
    first->show();
    QCoreApplication::processEvents();
    std::unique_ptr<Diz77ClipHostView> second(builder.makeView(&window));
    second->setGeometry(0, 0, 124, 108);
    second->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(stage->hostLayer(), second->layer());
    ASSERT_TRUE(stage->startPlan(testing::onePlan("pose.r", 0, std::nullopt, true)));
    settle();

    Diz77ClipStageView::dismantleView(*first);
    EXPECT_EQ(stage->hostLayer(), second->layer());
    EXPECT_EQ(stage->phase().value(), Diz77ClipStage::Phase::playing);
    EXPECT_EQ(second->layer()->sublayers().size(), 5u);
}

TEST_F(HostViewStageTest, UpdateAttachesOnlyWhenSizeOrPetSizeChanged) {
    Diz77ClipStageView builder{stage, kPetSize, std::nullopt, 0};
    std::unique_ptr<Diz77ClipHostView> view(builder.makeView(&window));
    view->setGeometry(0, 0, 124, 108);
    view->show();
    QCoreApplication::processEvents();
    builder.updateView(*view);
    EXPECT_DOUBLE_EQ(view->lastAttachedPetSize(), kPetSize);

    builder.petSize = kPetSize + 0.005;
    builder.updateView(*view);
    EXPECT_DOUBLE_EQ(stage->petSize(), kPetSize);  // within the tolerance: no attach
    view->layoutNow();                              // but a layout places with the new size
    EXPECT_DOUBLE_EQ(stage->petSize(), kPetSize + 0.005);

    builder.petSize = 120;
    builder.updateView(*view);
    EXPECT_DOUBLE_EQ(stage->petSize(), 120);
}

TEST_F(HostViewStageTest, ChangedEnclosureIsAppliedAgainAfterPlacement) {
    Diz77ClipStageView builder{stage, kPetSize, std::nullopt, 0};
    std::unique_ptr<Diz77ClipHostView> view(builder.makeView(&window));
    view->setGeometry(0, 0, 124, 108);
    builder.enclosureClip = boxAt(10, 10);
    builder.enclosureSyncKey = 1;
    builder.updateView(*view);
    ASSERT_TRUE(view->layer()->mask());
    // The root view places the view after updating it (no move event reaches a hidden
    // view); the layout the update asked for applies the mask where the view ended up.
    view->move(30, 0);
    QCoreApplication::processEvents();
    auto shape = std::dynamic_pointer_cast<ShapeLayer>(view->layer()->mask());
    ASSERT_TRUE(shape);
    // This gives 60; a mask left over from before the move would still give 90.
    EXPECT_DOUBLE_EQ(shape->path()[3].x, 10 + 80 - 30);
}

TEST_F(HostViewStageTest, MirrorCopiesTheSlotLayersEveryThirtiethOfASecond) {
    Diz77ClipStageView builder{stage, kPetSize, std::nullopt, 0};
    std::unique_ptr<Diz77ClipHostView> view(builder.makeView(&window));
    view->setGeometry(0, 0, 124, 108);
    view->show();
    QCoreApplication::processEvents();

    auto mirror = std::unique_ptr<Diz77ClipMirrorHostView>(Diz77ClipMirrorView{stage}.makeView(runLoop, &window));
    mirror->setGeometry(200, 0, 124, 108);
    mirror->show();
    QCoreApplication::processEvents();
    // A reference into the mirror's layer, so it must not be read after mirror.reset() below.
    const auto& copies = mirror->layer()->sublayers();
    ASSERT_EQ(copies.size(), 2u);  // one per slot, no typing layers

    ASSERT_TRUE(stage->startPlan(testing::onePlan("pose.l", 0, std::nullopt, true)));
    settle();
    ASSERT_TRUE(stage->visibleIndex());
    // Settling can end between two refreshes, so the loop runs one whole interval more to have the
    // copies taken after playback began.
    runLoop.advance(Diz77ClipMirrorHostView::kRefreshIntervalSeconds);
    for (int i = 0; i < 2; ++i) {
        const Layer& source = *stage->slot(i).layer;
        EXPECT_EQ(copies[static_cast<std::size_t>(i)]->bounds(), source.bounds()) << i;
        EXPECT_EQ(copies[static_cast<std::size_t>(i)]->position(), source.position()) << i;
        EXPECT_EQ(copies[static_cast<std::size_t>(i)]->transform(), source.transform()) << i;
        EXPECT_EQ(copies[static_cast<std::size_t>(i)]->opacity(), source.opacity()) << i;
    }
    EXPECT_EQ(copies[static_cast<std::size_t>(*stage->visibleIndex())]->opacity(), 1.0);

    const std::size_t timers = runLoop.pendingTimers();
    mirror.reset();  // taken down: its timer stops and the stage forgets its copies
    EXPECT_EQ(runLoop.pendingTimers(), timers - 1);
}

// Once the stage is reset, the refresh timer keeps running and has to cope with nothing to copy.
// isRefreshing staying true shows that losing the stage does not stop the timer, whereas
// dismantleView does.
TEST_F(HostViewStageTest, MirrorWithoutItsStageDoesNothingUntilTakenDown) {
    auto mirror = std::unique_ptr<Diz77ClipMirrorHostView>(Diz77ClipMirrorView{stage}.makeView(runLoop, &window));
    mirror->resize(124, 108);
    mirror->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(mirror->layer()->sublayers().size(), 2u);
    stage.reset();
    runLoop.advance(0.2);
    EXPECT_TRUE(mirror->isRefreshing());
    Diz77ClipMirrorView::dismantleView(*mirror);
    EXPECT_FALSE(mirror->isRefreshing());
}

}  // namespace
}  // namespace nappaw
