// The redeem strip as drawn, offscreen: its texts, pill and button (with accessible names),
// the disabled button's dimming, a click that spends and shows the answer, the interim fish
// store answering offline, and the den's host placing the strip under a shelf's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include <memory>

#include "den/shelves/ShelfWorldFixture.hpp"
#include "paper/PaperViewFixture.hpp"
#include "FakeRedeemWallet.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/shelves/view/MacFishStoreRedeemWallet.hpp"
#include "den/shelves/view/MacInlineRedeemStrip.hpp"
#include "den/view/MacDenSectionFactory.hpp"
#include "den/view/MacDenWindowView.hpp"
#include "fish/MacFishStore.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/PaperStyle.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw::test {
namespace {

// Draws one strip directly over a fake wallet, without a den around it. Each test sets the wallet
// first, then calls show(), and after that drives the strip through clickButton() or
// wallet.changed(). The den tests further down derive from this fixture and let the den build the
// strip instead.
class InlineRedeemView : public ShelfWorldTest {
protected:
    void SetUp() override {
        buildWith({}, 4);
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{.suites = suites});
        wallet.catalog = {redeemItem("furn.mac.tree2", 30, true, "原木小树")};
    }
    // The strip was built from *state, so it goes first, and both go before the base fixture's own
    // teardown. Left to the destructor, they would outlive that teardown, since members are
    // destroyed only after TearDown() has run.
    void TearDown() override {
        strip.reset();
        state.reset();
        ShelfWorldTest::TearDown();
    }
    // Dereferences state, so it can be called only between SetUp() and TearDown().
    MacInlineRedeem::Services services() {
        return {.fish = wallet, .router = router, .state = *state, .world = w(), .pickSkin = {}, .skinSupportsWalking = {}};
    }
    PaperEnvironment environment() { return {&loop, &reduceMotion, nullptr, nullptr}; }
    // The router names the item before the strip is built, so the strip starts out as the one
    // selected. No layout sizes it here, hence the explicit height for a width of 560. The
    // returned reference holds until the next show() or TearDown().
    MacInlineRedeemStrip& show(const std::string& itemID) {
        router.inlineLockedItemID.set(itemID);
        strip = std::make_unique<MacInlineRedeemStrip>(services(), itemID, environment());
        strip->resize(560, strip->heightForWidth(560));
        strip->show();
        return *strip;
    }
    // Needs a strip from show(). The click lands on the middle of the button as it is sized now.
    void clickButton() {
        MacInlineRedeemButton* button = strip->redeemButton();
        nappaw::testing::paperClick(*button, QPointF(button->width() / 2.0, button->height() / 2.0));
    }

    // Declared before suites, which is constructed from it: members are initialised in declaration
    // order.
    MemoryDefaults standard;
    AppGroupSuite suites{standard, nullptr};
    FakeRedeemWallet wallet;
    MacDenRouter router;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<MacInlineRedeemStrip> strip;
};

// The balance equals the price, 30 against 30, which is the lowest balance that still enables the
// button.
TEST_F(InlineRedeemView, ShowsTheItemItsPriceAndTheButton) {
    wallet.balance = 30;
    auto& s = show("furn.mac.tree2");
    EXPECT_EQ(s.titleLabel()->text(), QStringLiteral("原木小树 · 未解锁"));
    EXPECT_EQ(s.descriptionLabel()->text(), QStringLiteral("花 30 颗小鱼干就能永久留下它。"));
    ASSERT_TRUE(s.pricePill()->isVisible());
    EXPECT_EQ(s.pricePill()->value().amount, 30);
    ASSERT_TRUE(s.redeemButton()->isVisible());
    EXPECT_TRUE(s.redeemButton()->isEnabled());
    EXPECT_EQ(s.redeemButton()->accessibleName(), QStringLiteral("用 30 颗换"));
    EXPECT_FALSE(s.feedbackLabel()->isVisible());
    // The button is a brown capsule at full strength.
    const QImage image = nappaw::testing::renderPaperWidget(*s.redeemButton());
    EXPECT_GT(nappaw::testing::paperCountPixels(image, paperColor(PaperInk::brown), 3), 50);
}

// 10 is below the price of 30, so the button starts disabled. The balance then goes to 40 and
// changed() announces it; the same strip has to follow without being rebuilt.
TEST_F(InlineRedeemView, ABalanceShortOfThePriceDimsTheButtonAndAWalletChangeLiftsIt) {
    wallet.balance = 10;
    auto& s = show("furn.mac.tree2");
    EXPECT_FALSE(s.redeemButton()->isEnabled());
    const QImage dim = nappaw::testing::renderPaperWidget(*s.redeemButton());
    // The enabled button shows more than 50 pixels of this brown, the disabled one not a single
    // one, so dimming has to reach the whole capsule.
    EXPECT_EQ(nappaw::testing::paperCountPixels(dim, paperColor(PaperInk::brown), 3), 0);
    wallet.balance = 40;
    wallet.changed();
    EXPECT_TRUE(s.redeemButton()->isEnabled());
}

// The fake wallet holds its answer back until answer() is called, which leaves the strip in its
// waiting state between the two clicks. The second click must not reach the wallet, or the price
// would be spent twice.
TEST_F(InlineRedeemView, AClickSpendsThePriceShownAndTheAnswerShowsUnderTheRow) {
    wallet.balance = 30;
    auto& s = show("furn.mac.tree2");
    clickButton();
    ASSERT_EQ(wallet.spent.size(), 1u);
    EXPECT_EQ(wallet.spent[0].price, 30);
    EXPECT_EQ(s.redeemButton()->accessibleName(), QStringLiteral("兑换中…"));
    EXPECT_FALSE(s.redeemButton()->isEnabled());
    clickButton();
    EXPECT_EQ(wallet.spent.size(), 1u);
    // The wallet still reads 30 against a price of 30, so the plain difference is 0. The line
    // expected below says 1 short, because a refusal never reports a shortfall of nothing.
    wallet.answer(FishSpendOutcome::insufficient());
    EXPECT_TRUE(s.feedbackLabel()->isVisibleTo(&s));
    EXPECT_EQ(s.feedbackLabel()->text(), QStringLiteral("小鱼干还差 1 颗。平时站起来、喝水、拉伸会自动攒。"));
    EXPECT_EQ(s.redeemButton()->accessibleName(), QStringLiteral("用 30 颗换"));
}

// The third argument of redeemItem() makes the item unavailable, which replaces the button with an
// explanation. Once the item is owned, the model is empty and the texts hide, but the widget
// itself lives on, so s stays valid.
TEST_F(InlineRedeemView, TheUnavailableItemHasNoButtonAndNoStripForAnOwnedOne) {
    wallet.catalog.push_back(redeemItem("furn.mac.mat3", 20, false));
    auto& s = show("furn.mac.mat3");
    EXPECT_FALSE(s.redeemButton()->isVisibleTo(&s));
    EXPECT_EQ(s.descriptionLabel()->text(), QStringLiteral("这项内容还在准备中，暂未开放兑换。"));
    wallet.owned.insert("furn.mac.mat3");
    wallet.changed();
    EXPECT_FALSE(s.model());
    EXPECT_FALSE(s.titleLabel()->isVisibleTo(&s));
}

TEST_F(InlineRedeemView, TheStoresWalletKnowsOnlyCatalogItemsAndAnswersOnceWithoutAServer) {
    MacFishStore store{MacFishStore::Services{.runLoop = loop, .suites = suites}};
    MacFishStoreRedeemWallet fish(store);
    // The store's own lookup answers a placeholder for an unknown id; the wallet answers none.
    EXPECT_FALSE(fish.catalogItem("furn.mac.nothing-like-it"));
    const auto tree = fish.catalogItem("furn.mac.tree2");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->id, "furn.mac.tree2");
    EXPECT_FALSE(fish.owns("furn.mac.tree2"));
    // A vector rather than a single slot, so that a second answer would show up in the size check.
    // The kind of failure is left open; only success is ruled out.
    std::vector<FishSpendOutcome> answers;
    fish.spend(*tree, [&answers](FishSpendOutcome o) { answers.push_back(o); });
    loop.runPending();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(answers[0].kind, FishSpendOutcome::Case::succeeded);
}

// ---- the den's host ----

class InlineRedeemHost : public InlineRedeemView {
protected:
    // The den makes its own view state from the same suites, so these tests read den->state() and
    // not the fixture's state. The strip gets the den's router and state but the fixture's wallet.
    // The view refers to fixture members, so it is kept as a local that dies before them.
    std::unique_ptr<MacDenWindowView> makeDen() {
        auto view = std::make_unique<MacDenWindowView>(
            MacDenWindowView::Services{
                .router = router,
                .sections = sections,
                .onAppear = {},
                .onClose = {},
                .makeInlineRedeemStrip =
                    [this](const MacDenSectionContext& den, const std::string& itemID, QWidget* parent) -> QWidget* {
                    ++made;
                    // A raw pointer is enough here: the parent widget owns the strip.
                    return new MacInlineRedeemStrip(
                        MacInlineRedeem::Services{.fish = wallet, .router = den.router, .state = den.state,
                                                  .world = w(), .pickSkin = {}, .skinSupportsWalking = {}},
                        itemID, environment(), parent);
                }},
            MacDenViewState::Inputs{.suites = suites});
        view->resize(1000, 700);
        view->show();
        return view;
    }
    MacDenBlankSections sections;
    int made = 0;
};

// Only the router is touched after the den is built; the host has to open, close and lay out the
// strip by following it. The page's geometry without a strip is kept as the measure for the rest.
TEST_F(InlineRedeemHost, TheStripStandsUnderAShelfPageWhileTheRouterNamesAnItem) {
    router.category.set(MacDenCategory::trees);
    auto den = makeDen();
    EXPECT_EQ(den->inlineRedeemStripArea(), nullptr);
    const QRect fullPage = den->contentArea()->geometry();

    router.inlineLockedItemID.set("furn.mac.tree2");
    QWidget* area = den->inlineRedeemStripArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(area->geometry().left(), fullPage.left());
    EXPECT_EQ(area->geometry().width(), fullPage.width());
    // QRect::bottom() is top + height - 1, the last row inside. A page whose bottom() is 499
    // therefore meets a strip whose top is 500, which is why the next check adds 1.
    EXPECT_EQ(area->geometry().bottom(), fullPage.bottom());
    // The shelf page gives up exactly the strip's height.
    EXPECT_EQ(den->contentArea()->geometry().bottom() + 1, area->geometry().top());
    EXPECT_GT(area->height(), 2 * MacInlineRedeemStrip::kPaddingPt);

    // Another page of the den closes it: back on a shelf no strip stands until an item is
    // picked there.
    router.category.set(MacDenCategory::today);
    EXPECT_EQ(den->inlineRedeemStripArea(), nullptr);
    // The selection itself is cleared, not just the strip hidden; otherwise the strip would be
    // back as soon as a shelf is shown again.
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
    router.category.set(MacDenCategory::mats);
    EXPECT_EQ(den->inlineRedeemStripArea(), nullptr);
    // A tree opens its strip on the mats shelf too: the host goes by the router's item and does
    // not match it to the shelf.
    router.inlineLockedItemID.set("furn.mac.tree2");
    EXPECT_NE(den->inlineRedeemStripArea(), nullptr);

    router.inlineLockedItemID.set(std::nullopt);
    EXPECT_EQ(den->inlineRedeemStripArea(), nullptr);
    EXPECT_EQ(den->contentArea()->geometry(), fullPage);
}

// The wallet answers offline within the click, so the feedback line appears while the den is
// already laid out around the shorter strip.
TEST_F(InlineRedeemHost, TheStripGrowsByItsFeedbackLine) {
    wallet.balance = 30;
    wallet.answerAtOnce = FishSpendOutcome::offline();
    router.category.set(MacDenCategory::trees);
    auto den = makeDen();
    router.inlineLockedItemID.set("furn.mac.tree2");
    auto* stripView = dynamic_cast<MacInlineRedeemStrip*>(den->inlineRedeemStripArea());
    ASSERT_NE(stripView, nullptr);
    const int before = stripView->height();
    MacInlineRedeemButton* button = stripView->redeemButton();
    nappaw::testing::paperClick(*button, QPointF(button->width() / 2.0, button->height() / 2.0));
    EXPECT_EQ(stripView->feedbackLabel()->text(), QStringLiteral("没连上网，连上后再换。"));
    // Qt posts layout requests instead of laying out at once, and no event loop runs here. Without
    // this call the height would still be the old one.
    QApplication::sendPostedEvents(den.get(), QEvent::LayoutRequest);
    EXPECT_GT(stripView->height(), before);
    EXPECT_EQ(den->contentArea()->geometry().bottom() + 1, stripView->geometry().top());
}

// Success clears the router's item, and with it the strip, while the button's click is still being
// handled. Neither stripView nor button may be used after the click.
TEST_F(InlineRedeemHost, ARedeemThatGoesThroughClosesTheStripItWasTappedIn) {
    wallet.balance = 30;
    wallet.answerAtOnce = FishSpendOutcome::succeeded({});
    router.category.set(MacDenCategory::trees);
    auto den = makeDen();
    router.inlineLockedItemID.set("furn.mac.tree2");
    auto* stripView = dynamic_cast<MacInlineRedeemStrip*>(den->inlineRedeemStripArea());
    ASSERT_NE(stripView, nullptr);
    MacInlineRedeemButton* button = stripView->redeemButton();
    // The answer arrives inside the click: the strip goes away after its handler returns.
    nappaw::testing::paperClick(*button, QPointF(button->width() / 2.0, button->height() / 2.0));
    EXPECT_EQ(den->inlineRedeemStripArea(), nullptr);
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
    EXPECT_EQ(den->state().previewLine.value(), "换好了，已经摆到桌面上。");
    EXPECT_EQ(den->state().ownershipRevision.value(), 1);
    // A deferred delete also waits for the event loop, so it is flushed here, while the den is
    // still alive. The redeemed furn.mac.tree2 then stands in the props under its short id, tree2.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(props().treeID, "tree2");
}

}  // namespace
}  // namespace nappaw::test
