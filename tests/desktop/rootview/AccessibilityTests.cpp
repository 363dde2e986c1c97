// What a screen reader is told of the playground, asked the way AT-SPI asks: through Qt's
// accessible interface of the offscreen root view (its children, their names, roles,
// rectangles and presses) in each state of the pet, its slips, its note and its card.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <string>
#include <vector>

#include "desktop/rootview/PaperRootFixture.hpp"
#include "desktop/view/PlaygroundAccessibility.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/commands/Commands.hpp"
#include "world/hit/HitTesting.hpp"
#include "world/hit/PaperRects.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

class PlaygroundAccessibleTest : public PaperRootTest {
protected:
    // Qt caches and owns the interface, so callers must not delete it.
    QAccessibleInterface* root() const { return QAccessible::queryAccessibleInterface(view.get()); }
    static std::string name(QAccessibleInterface* i) { return i->text(QAccessible::Name).toStdString(); }
    // Names come in child index order, which the tests treat as part of what is promised.
    std::vector<std::string> childNames(QAccessibleInterface* parent) const {
        std::vector<std::string> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(name(parent->child(i)));
        return out;
    }
    std::vector<QAccessible::Role> childRoles(QAccessibleInterface* parent) const {
        std::vector<QAccessible::Role> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i)->role());
        return out;
    }
    // A playground rectangle where the screen reader is told it is.
    QRect onScreen(const QRectF& r) const {
        // Accessible rectangles are in screen coordinates, so the view's global origin is added.
        // toAlignedRect then rounds outwards to whole pixels: edges at 10.4 and 20.2 become 10 and
        // 21.
        return r.translated(QPointF(view->mapToGlobal(QPoint(0, 0)))).toAlignedRect();
    }
    QRect onScreen(const Rect& r) const { return onScreen(QRectF(r.minX(), r.minY(), r.width(), r.height())); }
};

TEST_F(PlaygroundAccessibleTest, AtHomeTheTreeAndThePetAreTold) {
    buildPaper();
    QAccessibleInterface* r = root();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->object(), view.get());
    ASSERT_EQ(r->childCount(), 2);
    QAccessibleInterface* tree = r->child(0);
    QAccessibleInterface* pet = r->child(1);
    EXPECT_EQ(name(tree), "猫爬架");
    EXPECT_EQ(tree->role(), QAccessible::Graphic);
    EXPECT_EQ(tree->rect(), onScreen(world->catTreeRect()));
    EXPECT_EQ(name(pet), world->accessibilityDescription());
    // rfind with start position 0 can match only at the front, so this checks that the description
    // begins with the pet's name.
    EXPECT_EQ(name(pet).rfind("77", 0), 0u);
    EXPECT_EQ(pet->role(), QAccessible::Graphic);
    EXPECT_EQ(pet->rect(), onScreen(world->hitTestingFamily().petHitRect()));
    EXPECT_EQ(pet->parent(), r);
    EXPECT_EQ(r->indexOfChild(pet), 1);
    // The pet lies over the tree: a point of both finds the pet.
    EXPECT_EQ(r->childAt(pet->rect().center().x(), pet->rect().center().y()), pet);
    // Asked again: the same interfaces.
    EXPECT_EQ(r->child(1), pet);
}

TEST_F(PlaygroundAccessibleTest, ASpeechLineIsReadAsWhoSaidWhat) {
    buildPaper();
    world->presenceFamily().showPetSpeech("摸到了。");
    QAccessibleInterface* r = root();
    ASSERT_EQ(r->childCount(), 3);
    QAccessibleInterface* slip = r->child(2);
    EXPECT_EQ(name(slip), "77 说：摸到了。");
    EXPECT_EQ(slip->role(), QAccessible::StaticText);
    EXPECT_EQ(slip->childCount(), 0);
    // Compared with the frame the overlay really drew, so the spoken and the visible slip cannot
    // drift apart unnoticed.
    EXPECT_EQ(slip->rect(), onScreen(view->paperOverlay().slipFrame));
    loop.advance(4.2);
    EXPECT_EQ(r->childCount(), 2);
    // An interface kept from before now says it is gone.
    EXPECT_FALSE(slip->isValid());
}

TEST_F(PlaygroundAccessibleTest, TheTutorialSlipOffersItsCloseButtonWhichHidesIt) {
    buildPaper();
    world->tutorialFamily().showWandTutorial();
    QAccessibleInterface* slip = root()->child(2);
    ASSERT_NE(slip, nullptr);
    EXPECT_EQ(name(slip), "77 说：按住 Alt 动鼠标，陪我玩。");
    ASSERT_EQ(slip->childCount(), 1);
    QAccessibleInterface* close = slip->child(0);
    EXPECT_EQ(name(close), "收起提示");
    EXPECT_EQ(close->role(), QAccessible::Button);
    EXPECT_EQ(close->parent(), slip);
    // The expected place comes from the same function that gives the close button its area for
    // mouse clicks, so both ways of pressing share one rectangle.
    EXPECT_EQ(close->rect(), onScreen(*paperSlipCloseHitRect(*view->paperOverlay().slipView, view->paperOverlay().slipFrame)));
    QAccessibleActionInterface* action = close->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing through the interface closes the tutorial at once: the state and the child count
    // are checked without advancing the loop.
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(world->tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(root()->childCount(), 2);
}

TEST_F(PlaygroundAccessibleTest, AwayTheEmptyTreeAndTheNoteAreTold) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    loop.advance(0.1);
    QAccessibleInterface* r = root();
    // The pet has no child of its own while it is away, so the note moves up to index 1, right
    // behind the tree.
    ASSERT_EQ(r->childCount(), 2);
    EXPECT_EQ(name(r->child(0)), "猫爬架（空着，顶盘软垫上有压痕，点一下查看位置或叫 ta 过来）");
    QAccessibleInterface* note = r->child(1);
    const std::string text = world->paperRectsFamily().awaySummary().paperNoteText;
    EXPECT_EQ(name(note), "纸条：" + text + "，叫 ta 过来");
    EXPECT_EQ(note->text(QAccessible::Description).toStdString(), "点一下直接叫 ta 过来，右键打开桌面小窝菜单");
    EXPECT_EQ(note->role(), QAccessible::Button);
    EXPECT_FALSE(note->state().disabled);
    EXPECT_EQ(note->rect(), onScreen(view->paperOverlay().noteFrame));
    // While the pet runs back the note only says so: read, but not pressable.
    world->setWaitingIncomingBeat(true);
    loop.advance(0.1);
    // Read through the interface fetched before the change: the note is the same element, now with
    // other words, and needs no new lookup.
    EXPECT_EQ(name(note), "纸条：" + world->paperRectsFamily().awaySummary().paperNoteText + "，正往这儿跑…");
    EXPECT_TRUE(note->state().disabled);
    // Either form is accepted, no action interface or one with an empty list; both leave a reader
    // nothing to press.
    EXPECT_TRUE(note->actionInterface() == nullptr || note->actionInterface()->actionNames().isEmpty());
}

TEST_F(PlaygroundAccessibleTest, TheCardReadsItsPlaceAndControlsInEachState) {
    buildPaper();
    world->commandsFamily().openTreeCard();
    loop.advance(0.05);
    QAccessibleInterface* r = root();
    ASSERT_EQ(r->childCount(), 3);
    QAccessibleInterface* card = r->child(2);
    EXPECT_EQ(card->role(), QAccessible::Grouping);
    EXPECT_EQ(card->rect(), onScreen(view->paperOverlay().cardFrame));
    // On the tree: where, and the den row only.
    const auto& drawn = *view->paperOverlay().card;
    EXPECT_EQ(childNames(card), (std::vector<std::string>{drawn.placeMark().accessibilityLabel().toStdString(),
                                                          "在顶盘", "打开桌面小窝"}));
    EXPECT_EQ(childRoles(card), (std::vector<QAccessible::Role>{QAccessible::StaticText, QAccessible::StaticText,
                                                                QAccessible::Button}));
    EXPECT_EQ(card->child(2)->rect(), onScreen(view->paperOverlay().cardControlRects().at("swap")));
    // On the floor: the summon button, which sends the pet home when pressed.
    world->commandsFamily().closeTreeCard();
    world->setActivity(K::groundPaused);
    world->setPetPos({300, world->floorY()});
    world->commandsFamily().openTreeCard();
    loop.advance(0.05);
    card = root()->child(2);
    // The place, the status, the summon button and the den row: one more than on the tree, with
    // the summon button put in before the last.
    ASSERT_EQ(card->childCount(), 4);
    QAccessibleInterface* summon = card->child(2);
    EXPECT_EQ(name(summon), "叫 ta 回爬架");
    EXPECT_EQ(summon->role(), QAccessible::Button);
    EXPECT_EQ(summon->rect(), onScreen(view->paperOverlay().cardControlRects().at("summon")));
    EXPECT_EQ(name(card->child(1)), "在地上");
    summon->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(world->isShowingTreeCard().value());
    EXPECT_EQ(world->activity().value().kind, K::returningToTree);
    // Pressing summon closes the card as well, which leaves the tree and the pet.
    EXPECT_EQ(root()->childCount(), 2);
}

TEST_F(PlaygroundAccessibleTest, TheCardOfAnAwayPetCallsItOrSaysItIsComing) {
    buildPaper();
    presence.setLocation(MacPetLocation::iphone);
    world->commandsFamily().openTreeCard();
    loop.advance(0.1);
    QAccessibleInterface* r = root();
    // The tree and the card (the note waits while the card is open).
    ASSERT_EQ(r->childCount(), 2);
    QAccessibleInterface* card = r->child(1);
    ASSERT_GE(card->childCount(), 3);
    // The den row comes last and the main control just before it. Counting from the end keeps the
    // test independent of how many lines of text stand above them.
    QAccessibleInterface* main = card->child(card->childCount() - 2);
    EXPECT_EQ(name(main), "叫 ta 过来");
    EXPECT_EQ(main->role(), QAccessible::Button);
    world->setWaitingIncomingBeat(true);
    loop.advance(0.1);
    // Looked up again, because the control turns from a button into plain text and need not keep
    // its interface.
    main = card->child(card->childCount() - 2);
    EXPECT_EQ(name(main), "正往这儿跑…");
    EXPECT_EQ(main->role(), QAccessible::StaticText);
    // Unlike the note, which stays a button and is marked disabled, the card's control becomes
    // static text with no action interface at all.
    EXPECT_EQ(main->actionInterface(), nullptr);
}

TEST_F(PlaygroundAccessibleTest, AHiddenPlaygroundTellsNothing) {
    buildPaper();
    world->setManuallyHidden(true);
    loop.advance(0.05);
    EXPECT_EQ(root()->childCount(), 0);
    // With no children, index 0 is out of range and must give null, not an interface left over
    // from before hiding.
    EXPECT_EQ(root()->child(0), nullptr);
}


// What is told between two readings, whatever path the reading takes: moves and a new order
// of the same things tell nothing; a new name, a new or gone thing (a child's too) is told.
TEST(PlaygroundAccessibilityChanges, TellNamesAndThingsThatComeOrGoNotPlaces) {
    using E = PlaygroundAccessibleElement;
    using C = PlaygroundAccessibilityChange;
    const E tree{.key = "tree", .name = "猫爬架", .rect = QRectF(10, 10, 80, 120)};
    const E pet{.key = "pet", .name = "小猫在坐着", .rect = QRectF(30, 0, 60, 60)};
    const E card{.key = "card",
                 .role = QAccessible::Grouping,
                 .children = {E{.key = "card/place", .name = "家"}, E{.key = "card/status", .name = "在家"}}};
    // Differs from pet in its rectangle alone, 40 points to the right, so any change told for it
    // would come from its place.
    E movedPet = pet;
    movedPet.rect.translate(40, 0);
    E renamedPet = pet;
    renamedPet.name = "小猫在走";
    E restatedCard = card;
    // The child's name changes and the card's own fields do not, so the change must carry the
    // child's key and leave the card unmentioned.
    restatedCard.children[1].name = "出门了";
    E slip{.key = "slip", .role = QAccessible::StaticText, .name = "小猫：你好"};
    slip.children.push_back(E{.key = "slip/close", .role = QAccessible::Button, .name = "关闭"});
    // The empty key stands for the root, whose list of children has changed. Renames alone do not
    // produce this change.
    const C reorder{"", QAccessible::ObjectReorder};
    // One row of the table: the two readings and the exact changes expected between them. The
    // lists are compared in order: things gone come first, then things created with a parent ahead
    // of its children, and one reorder closes the list.
    struct Case {
        const char* what;
        std::vector<E> before, now;
        std::vector<C> told;
    };
    const std::vector<Case> cases{
        {"the pet moved", {tree, pet, card}, {tree, movedPet, card}, {}},
        {"the same things in another order", {tree, pet}, {pet, tree}, {}},
        {"the pet renamed", {tree, pet}, {tree, renamedPet}, {{"pet", QAccessible::NameChanged}}},
        {"a child renamed", {tree, card}, {tree, restatedCard}, {{"card/status", QAccessible::NameChanged}}},
        {"a slip with its button came",
         {tree, pet},
         {tree, pet, slip},
         {{"slip", QAccessible::ObjectCreated}, {"slip/close", QAccessible::ObjectCreated}, reorder}},
        {"the pet went and the card came",
         {tree, pet},
         {tree, card},
         {{"pet", QAccessible::ObjectDestroyed},
          {"card", QAccessible::ObjectCreated},
          {"card/place", QAccessible::ObjectCreated},
          {"card/status", QAccessible::ObjectCreated},
          reorder}},
    };
    // The row's description is printed on a failure, and the loop goes on to the remaining rows.
    for (const Case& c : cases) EXPECT_EQ(playgroundAccessibilityChanges(c.before, c.now), c.told) << c.what;
}

}  // namespace
}  // namespace nappaw::test
