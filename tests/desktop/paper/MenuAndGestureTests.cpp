// The pet's and the props' menus in each state, and the presses and drags on the pet, the
// tree and the props turned into calls on a real world, with the stuck-drag watchdog.
#include <gtest/gtest.h>

#include <QString>

#include "desktop/view/PlaygroundContextMenus.hpp"
#include "desktop/view/PlaygroundPointerGestures.hpp"
#include "desktop/paper/RecordingNeighbours.hpp"
#include "world/WorldFixture.hpp"
#include "world/props/TreeBall.hpp"
#include "world/touch/Touch.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/HitTesting.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

// The shared pet with follow-you on and another device paired: the phone is offered.
class PairedPresence final : public PlaygroundPresence {
public:
    // Returns the fixture's own published value, so a test can move the pet after the world is
    // built by setting location_.
    const Published<MacPetLocation>& location() const override { return location_; }
    std::string petName() const override { return "77"; }
    bool autoHideInFullscreen() const override { return false; }
    int snacksCount() const override { return 0; }
    bool skinSupportsWalking(std::string_view) const override { return true; }
    bool isIncomingToThisDevice() const override { return false; }
    bool isLeavingThisDevice() const override { return false; }
    bool followYouEnabled() const override { return follow; }
    bool hasOtherDevice() const override { return true; }
    // Counts the request and leaves the location alone. A test that needs the pet to be gone must
    // set location_ itself.
    void sendPetToPhone() override { ++phoneSends; }

    // The defaults meet every condition for offering the phone, so each test can switch off
    // exactly one and see the entry go.
    bool follow = true;
    int phoneSends = 0;
    Published<MacPetLocation> location_{MacPetLocation::mac};
};

// Dividers become "|", which lets a single comparison check the texts, their order and the
// grouping.
std::vector<std::string> texts(const std::vector<PlaygroundMenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.isDivider() ? "|" : e.text.toStdString());
    return out;
}

// Returns a reference into the given list. When the list is a temporary, as in
// entryNamed(entries(), …).action(), it lives only to the end of that statement, so the result
// must be used there and not kept.
const PlaygroundMenuEntry& entryNamed(const std::vector<PlaygroundMenuEntry>& entries, const char* text) {
    for (const auto& e : entries)
        if (e.text == QString::fromUtf8(text)) return e;
    // A missing text throws instead of returning something empty, so a test cannot go on and call
    // the action of an entry that was never offered.
    throw std::runtime_error(std::string("no entry ") + text);
}

class PetMenuTest : public WorldTest {
protected:
    RecordingNeighbours neighbours;
    // Builds a new list on each call, so the entries show the world's state at that moment. To
    // test an outdated menu, keep the returned list.
    std::vector<PlaygroundMenuEntry> entries() { return PlaygroundContextMenus::petEntries(w(), neighbours); }
};

TEST_F(PetMenuTest, ThePetsMenuOffersPlayFoodStretchDenAndHiding) {
    build();
    EXPECT_EQ(texts(entries()),
              (std::vector<std::string>{"逗 ta 10 秒", "喂点零食", "一起拉伸", "|", "打扮和家具…", "|", "在桌面隐藏"}));
    EXPECT_EQ(PlaygroundContextMenus::describe(entries()), "逗 ta 10 秒 喂点零食 一起拉伸 | 打扮和家具… | 在桌面隐藏");
}

TEST_F(PetMenuTest, WhileTheTenSecondWandRunsTheFirstEntryStopsIt) {
    build();
    // The list is fetched again before every choice because the first entry changes its text and
    // action with the wand's state; a kept list would still hold the old one.
    entryNamed(entries(), "逗 ta 10 秒").action();
    ASSERT_TRUE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(texts(entries()).front(), "停止 (Esc)");
    entryNamed(entries(), "停止 (Esc)").action();
    EXPECT_FALSE(w().commandsFamily().isManualWandActive());
    EXPECT_EQ(texts(entries()).front(), "逗 ta 10 秒");
    // After it runs out the next opening offers it again.
    entryNamed(entries(), "逗 ta 10 秒").action();
    // Half a second past the ten, so the wand has ended by its own timer and not through the stop
    // entry.
    loop.advance(10.5);
    EXPECT_EQ(texts(entries()).front(), "逗 ta 10 秒");
}

TEST_F(PetMenuTest, ThePhoneIsOfferedOnlyWithFollowYouAnotherDeviceAndThePetHere) {
    PairedPresence paired;
    // Must be set before build(), which creates the world that the menus then ask about the pet.
    customPresence = &paired;
    build();
    EXPECT_EQ(texts(entries()).back(), "去手机小窝");
    entryNamed(entries(), "去手机小窝").action();
    EXPECT_EQ(paired.phoneSends, 1);

    // The two conditions are tested apart: first follow-you off with the pet still here, then
    // follow-you on again with the pet on the phone. Either one alone removes the entry.
    paired.follow = false;
    EXPECT_EQ(texts(entries()).back(), "在桌面隐藏");
    paired.follow = true;
    paired.location_.set(MacPetLocation::iphone);
    EXPECT_EQ(texts(entries()).back(), "在桌面隐藏");
}

TEST_F(PetMenuTest, ChoosingThePhoneAfterThePetLeftChangesNothing) {
    PairedPresence paired;
    customPresence = &paired;
    build();
    // The list is kept from before the pet leaves, like a menu that is still open. Its action has
    // to look at the location again when chosen, since the entry was correct when it was made.
    const auto menu = entries();
    paired.location_.set(MacPetLocation::iphone);
    entryNamed(menu, "去手机小窝").action();
    EXPECT_EQ(paired.phoneSends, 0);
}

TEST_F(PetMenuTest, EntriesForwardToTheWorldAndTheWindows) {
    build();
    entryNamed(entries(), "一起拉伸").action();
    EXPECT_EQ(neighbours.stretches, 1);
    entryNamed(entries(), "打扮和家具…").action();
    EXPECT_EQ(neighbours.dens, (std::vector<MacDenCategory>{MacDenCategory::pets}));
    entryNamed(entries(), "喂点零食").action();
    EXPECT_TRUE(w().commandsFamily().lastSnackFedAt().has_value());
    entryNamed(entries(), "在桌面隐藏").action();
    EXPECT_TRUE(w().isManuallyHidden().value());
}

// A bench world gives empty lists for the pet and the props, and an empty list gives no menu. Code
// that opens a menu must therefore expect a null pointer.
TEST_F(PetMenuTest, ABenchWorldsMenusAreEmpty) {
    build(PlaygroundWorldMode::bench);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(PlaygroundContextMenus::propEntries(w(), neighbours, MacPropPlacement{.id = "mat2", .isMat = true}).empty());
    EXPECT_EQ(PlaygroundContextMenus::makeMenu({}, nullptr), nullptr);
}

// Both kinds of prop get the same two texts but different actions. The style entry opens the den
// at mats or at accessories, and putting away goes through equipping for a mat and through
// toggling for an accessory.
TEST_F(PetMenuTest, APropsMenuChangesItsStyleOrPutsItAway) {
    build();
    const MacPropPlacement mat{.id = "mat2", .assetName = "Mat2", .isMat = true};
    const MacPropPlacement toy{.id = "acc.ball", .assetName = "Ball"};
    const auto matMenu = PlaygroundContextMenus::propEntries(w(), neighbours, mat);
    EXPECT_EQ(texts(matMenu), (std::vector<std::string>{"换一个款式…", "收起来"}));
    entryNamed(matMenu, "换一个款式…").action();
    entryNamed(matMenu, "收起来").action();
    const auto toyMenu = PlaygroundContextMenus::propEntries(w(), neighbours, toy);
    entryNamed(toyMenu, "换一个款式…").action();
    entryNamed(toyMenu, "收起来").action();
    EXPECT_EQ(neighbours.dens, (std::vector<MacDenCategory>{MacDenCategory::mats, MacDenCategory::accessories}));
    // A mat empties the mat slot; an accessory goes alone.
    EXPECT_EQ(neighbours.equipped, (std::vector<std::optional<std::string>>{std::nullopt}));
    // One entry in each record: the mat was not toggled as well, and the accessory did not also
    // clear the mat slot.
    EXPECT_EQ(neighbours.toggled, (std::vector<std::string>{"acc.ball"}));
}

// ---- gestures ----

class GestureTest : public WorldTest {
protected:
    void SetUp() override {
        build();
        w().setCanvasSize(Size{1440, 860});
        // The gestures keep references to the world, the neighbours, the loop and the buttons.
        // They are made last, once the world exists and has its canvas size.
        gestures = std::make_unique<PlaygroundPointerGestures>(
            PlaygroundPointerGestures::Services{w(), neighbours, loop, &buttons});
    }
    // The gestures refer to the world, so they go first; the base class may take the world down
    // only after that.
    void TearDown() override {
        gestures.reset();
        WorldTest::TearDown();
    }
    // Plays a whole press: a first change without movement, a second one at the release point,
    // then the end. Passing the same point twice gives a tap that does not move.
    void treeTap(Point at, Point releaseAt) {
        gestures->treeChanged(at, at);
        gestures->treeChanged(at, releaseAt);
        gestures->treeEnded(releaseAt);
    }
    Point onTree() const { return world->catTreeRect().center(); }

    RecordingNeighbours neighbours;
    // The watchdog's view of the buttons (the world's own drag net reads `pointer`).
    FakePointerState buttons;
    std::unique_ptr<PlaygroundPointerGestures> gestures;
};

TEST_F(GestureTest, APressOnAPetThatTakesNoPressesDoesNothingToTheEnd) {
    // Waiting for an incoming pet makes it refuse presses, which the next line confirms before the
    // gesture begins.
    w().setWaitingIncomingBeat(true);
    ASSERT_FALSE(w().hitTestingFamily().isPetHittable());
    const Point p = w().petPos().value();
    gestures->petChanged(p, p);
    gestures->petChanged(p, {p.x + 40, p.y});
    EXPECT_FALSE(gestures->isDragging());
    EXPECT_FALSE(w().isPetPointerDown());
    // The pet accepts presses again before the release. The refusal must still hold for this whole
    // press, so the end may not be passed on to a pet that never got a beginning.
    w().setWaitingIncomingBeat(false);
    gestures->petEnded({p.x + 40, p.y});
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_EQ(w().activity().value().kind, K::perchedTop);
}

TEST_F(GestureTest, APressOnThePetBeginsOnceAndEndsAsTheUsersRelease) {
    const Point p = w().petPos().value();
    gestures->petChanged(p, p);
    EXPECT_TRUE(gestures->isDragging());
    EXPECT_TRUE(w().isPetPointerDown());
    // A second change in the same press only moves it on and must not begin another one. A single
    // release then clears both the gesture's flag and the world's.
    gestures->petChanged(p, {p.x + 1, p.y});
    gestures->petEnded({p.x + 1, p.y});
    EXPECT_FALSE(gestures->isDragging());
    EXPECT_FALSE(w().isPetPointerDown());
}

// Four points stay inside the 5 point limit, so the press is a tap and no drag is reported. The
// second tap finds the card open and closes it.
TEST_F(GestureTest, ATreePressThatMovesFourPointsIsATapThatOpensAndClosesTheCard) {
    treeTap(onTree(), {onTree().x + 4, onTree().y});
    EXPECT_TRUE(w().isShowingTreeCard().value());
    EXPECT_TRUE(neighbours.treeDrags.empty());
    treeTap(onTree(), onTree());
    EXPECT_FALSE(w().isShowingTreeCard().value());
}

TEST_F(GestureTest, APressStartingOnTheBallIsTheBallsAndOpensNoCard) {
    neighbours.pressLandsOnBall = true;
    treeTap(onTree(), onTree());
    // treeTap sends two changes, yet the ball is told once, at the point of the press. The end of
    // that press then opens no card.
    EXPECT_EQ(neighbours.brushes, (std::vector<Point>{onTree()}));
    EXPECT_FALSE(w().isShowingTreeCard().value());
}

TEST_F(GestureTest, DraggingTheTreeSixPointsAndBackStaysADrag) {
    const Point start = onTree();
    gestures->treeChanged(start, start);
    // Six points pass the limit, and the translation is reported in full as 6, not as the part
    // beyond 5. The return to 3 is within the limit: it reports nothing, but the drag flag stays,
    // so the release ends a drag and does not count as a tap.
    gestures->treeChanged(start, {start.x + 6, start.y});
    gestures->treeChanged(start, {start.x + 3, start.y});
    EXPECT_TRUE(gestures->didDragFurniture());
    // Changes within 5 pt of the press move nothing.
    EXPECT_EQ(neighbours.treeDrags, (std::vector<Size>{Size{6, 0}}));
    gestures->treeEnded({start.x + 3, start.y});
    EXPECT_EQ(neighbours.treeDragEnds, (std::vector<bool>{true}));
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_FALSE(gestures->activeFurnitureDragStart());
}

TEST_F(GestureTest, WithThePlaygroundHiddenATapOnTheTreeDoesNothing) {
    w().setManuallyHidden(true);
    const double sinkBefore = w().treeBallFamily().treeRecoilSinkY().value();
    treeTap(onTree(), onTree());
    // Gives a recoil time to show in the sink value, so the comparison below would notice one
    // started by the tap.
    loop.advance(0.2);
    EXPECT_FALSE(w().isShowingTreeCard().value());
    EXPECT_EQ(w().treeBallFamily().treeRecoilSinkY().value(), sinkBefore);
}

TEST_F(GestureTest, APropDragReportsItsTranslationAndTheUsersRelease) {
    gestures->propChanged("mat2", Size{5, 0});
    EXPECT_TRUE(gestures->didDragProp());
    gestures->propEnded();
    EXPECT_FALSE(gestures->didDragProp());
    EXPECT_EQ(neighbours.propDrags.size(), 1u);
    EXPECT_EQ(neighbours.propDrags[0].first, "mat2");
    EXPECT_EQ(neighbours.propDragEnds, (std::vector<bool>{true}));
}

TEST_F(GestureTest, TheWatchdogClearsAFlagLeftAfterTheButtonWentUp) {
    // Pressed before the drag, so the watchdog starts with the button down, as it would in a real
    // drag.
    buttons.press(pointer::kLeftButton);
    gestures->propChanged("mat2", Size{5, 0});
    ASSERT_TRUE(gestures->isWatchdogRunning());
    // Longer than two of the watchdog's 0.12 second intervals. It has looked more than once and
    // must leave the flag alone while the button is down.
    loop.advance(0.3);
    EXPECT_TRUE(gestures->didDragProp());
    // The release went to another window: caught within 0.12 s.
    buttons.release(pointer::kLeftButton);
    // Just over one interval, so a single look after the release has to be enough.
    loop.advance(0.121);
    EXPECT_FALSE(gestures->didDragProp());
    EXPECT_GE(neighbours.endDragCalls, 1);
    // With no flag left the watchdog stops itself; it does not keep running between drags.
    EXPECT_FALSE(gestures->isWatchdogRunning());
}

TEST_F(GestureTest, TheWatchdogKeepsTheFlagsWhileThePetIsStillHeld) {
    // The world still holds the press (its own net sees the button down).
    pointer.press(pointer::kLeftButton);
    // `buttons` is never pressed in this test, so the watchdog sees the button up from the start.
    // The flag survives only because the world still reports an active drag through `pointer`.
    const Point p = w().petPos().value();
    gestures->petChanged(p, p);
    ASSERT_TRUE(w().isActivelyDragging());
    loop.advance(0.13);
    EXPECT_TRUE(gestures->isDragging());
    // Once the world lets go the next look clears them.
    w().touchFamily().petDragEnded(p, false);
    loop.advance(0.13);
    EXPECT_FALSE(gestures->isDragging());
}

// The ball's flag has to outlive a reset so that the rest of the same press still belongs to the
// ball. The drag flags and the drag's start point are all cleared.
TEST_F(GestureTest, AResetEndsEveryDragButKeepsTheBallFlick) {
    neighbours.pressLandsOnBall = true;
    gestures->treeChanged(onTree(), {onTree().x + 10, onTree().y});
    gestures->propChanged("mat2", Size{5, 0});
    gestures->reset();
    EXPECT_FALSE(gestures->didDragFurniture());
    EXPECT_FALSE(gestures->didDragProp());
    EXPECT_FALSE(gestures->activeFurnitureDragStart());
    EXPECT_TRUE(gestures->didFlickBallOnPress());
}

}  // namespace
}  // namespace nappaw::test
