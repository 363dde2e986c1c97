// The in-place redeem strip: what it shows for an item and the wallet's state, when the host
// shows nothing, every answer of a spend (feedback, closing, the ownership counter), a tap
// while a redeem runs, an answer after the user moved on or the den went away, and what a
// redeem puts to use (the companion's look, the furniture, the pet's line).
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "den/shelves/ShelfWorldFixture.hpp"
#include "FakeRedeemWallet.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/shelves/MacInlineRedeem.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw::test {
namespace {

constexpr const char* kPlacedLine = "换好了，已经摆到桌面上。";
constexpr const char* kLimitLine = "摆件只能放两个，先收掉一个再搬新的。";
constexpr const char* kPausedLine = "有一笔退款，暂时不能用小鱼干换东西。";

class InlineRedeem : public ShelfWorldTest {
protected:
    // Called by the tests and not by SetUp, so that they choose the accessories already out. The
    // state comes before the redeem object, which keeps a reference to it.
    void start(const Ids& accessories = {}) {
        buildWith(accessories, 4);
        state = std::make_unique<MacDenViewState>(MacDenViewState::Inputs{.suites = suites});
        redeem = std::make_unique<MacInlineRedeem>(MacInlineRedeem::Services{
            .fish = wallet,
            .router = router,
            .state = *state,
            .world = w(),
            .pickSkin = [this](std::string_view id) { picked.emplace_back(id); },
            .skinSupportsWalking = [this](std::string_view id) { return walkingSkins.contains(std::string(id)); }});
    }
    void TearDown() override {
        // Taken down against the order of building: the redeem object refers to the state and to
        // the world, and the world goes in the base TearDown.
        redeem.reset();
        state.reset();
        ShelfWorldTest::TearDown();
    }
    // The user picks the locked item, its strip shows, the button is tapped.
    void tapRedeem(const FishCatalogItem& item) {
        wallet.catalog.push_back(item);
        // The answer is compared with this id later on. Without it a success would count as one
        // the user had moved away from, and nothing would be put out.
        router.inlineLockedItemID.set(item.id);
        redeem->redeemInline(item);
    }

    MemoryDefaults standard;
    AppGroupSuite suites{standard, nullptr};
    FakeRedeemWallet wallet;
    MacDenRouter router;
    std::unique_ptr<MacDenViewState> state;
    std::unique_ptr<MacInlineRedeem> redeem;
    // Read through the callback at the moment of asking, so a test may fill it after start().
    std::set<std::string> walkingSkins;
    std::vector<std::string> picked;
};

// ---- what the strip shows ----

struct StripCase {
    // The first fields set the scene and those from pill on are expected. An empty pill means that
    // no price is shown. The label, enabled and opacity columns count just for rows with a button.
    const char* what;
    std::int64_t price;
    bool available;
    bool paused;
    bool offline;
    std::int64_t balance;
    bool redeemingThis;
    bool redeemingOther;
    std::optional<std::int64_t> pill;
    const char* description;
    bool button;
    const char* label;
    bool enabled;
    double opacity;
    // gtest prints parameters with this operator, so a failure names the row instead of dumping
    // bytes.
    friend std::ostream& operator<<(std::ostream& out, const StripCase& c) { return out << c.what; }
};

class InlineRedeemStrip : public InlineRedeem, public ::testing::WithParamInterface<StripCase> {};

TEST_P(InlineRedeemStrip, ShowsTheItemAsTheWalletStands) {
    const StripCase& c = GetParam();
    start();
    wallet.catalog.push_back(redeemItem("furn.mac.tree2", c.price, c.available, "原木小树"));
    wallet.paused = c.paused;
    wallet.offline = c.offline;
    wallet.balance = c.balance;
    // The running redeem is faked by setting the shared state, with no spend behind it. The second
    // id belongs to another item, so the strip has to tell its own redeem from someone else's.
    if (c.redeemingThis || c.redeemingOther) {
        state->isRedeemingInline.set(true);
        state->redeemingItemID.set(c.redeemingThis ? "furn.mac.tree2" : "furn.mac.mat1");
    }
    const auto strip = redeem->strip("furn.mac.tree2");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->title, "原木小树 · 未解锁");
    EXPECT_EQ(strip->priceAmount, c.pill);
    EXPECT_EQ(strip->description, c.description);
    EXPECT_EQ(strip->showsButton, c.button);
    if (c.button) {
        EXPECT_EQ(strip->buttonLabel, c.label);
        EXPECT_EQ(strip->buttonEnabled, c.enabled);
        EXPECT_DOUBLE_EQ(strip->buttonOpacity, c.opacity);
    }
}

// The button works when the wallet is online and not paused, no redeem runs and the balance covers
// the price: 30 for 30 will do, 29 will not. Most blocked rows have 99 fish, so the balance cannot
// be the reason. A price of 0 or below shows neither pill nor button, and an unavailable item
// keeps its pill but loses the button.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineRedeemStrip,
    ::testing::Values(
        StripCase{"affordable", 30, true, false, false, 30, false, false, 30, "花 30 颗小鱼干就能永久留下它。", true,
                  "用 30 颗换", true, 1.0},
        StripCase{"balanceShort", 30, true, false, false, 29, false, false, 30, "花 30 颗小鱼干就能永久留下它。", true,
                  "用 30 颗换", false, 0.45},
        StripCase{"offline", 30, true, false, true, 99, false, false, 30, "花 30 颗小鱼干就能永久留下它。", true,
                  "用 30 颗换", false, 0.45},
        StripCase{"pausedBeatsThePriceSentence", 30, true, true, false, 99, false, false, 30, kPausedLine, true,
                  "用 30 颗换", false, 0.45},
        StripCase{"unavailable", 30, false, false, false, 99, false, false, 30, "这项内容还在准备中，暂未开放兑换。",
                  false, "", false, 1.0},
        StripCase{"free", 0, true, false, false, 99, false, false, std::nullopt, "花 0 颗小鱼干就能永久留下它。", false,
                  "", false, 1.0},
        StripCase{"negativePriceUnavailable", -3, false, false, false, 99, false, false, std::nullopt,
                  "这项内容还在准备中，暂未开放兑换。", false, "", false, 1.0},
        StripCase{"redeemingThis", 30, true, false, false, 99, true, false, 30, "花 30 颗小鱼干就能永久留下它。", true,
                  "兑换中…", false, 0.45},
        StripCase{"anotherStripRedeeming", 30, true, false, false, 99, false, true, 30,
                  "花 30 颗小鱼干就能永久留下它。", true, "用 30 颗换", false, 0.45}));

TEST_F(InlineRedeem, TheHostShowsNothingForUnknownOwnedOrUnreadyCompanions) {
    start();
    wallet.catalog = {redeemItem("furn.mac.box", 10), redeemItem("char.zodu", 50, true, std::nullopt, "character"),
                      redeemItem("char.11", 50, true, std::nullopt, "character"),
                      redeemItem("char.other", 50, true, std::nullopt, "character"),
                      redeemItem("odd.one", 50, true, std::nullopt, "character")};
    // An id that the catalog does not know gives no strip at all. The box shows one until it is
    // owned.
    EXPECT_FALSE(redeem->strip("furn.mac.nope"));
    EXPECT_TRUE(redeem->strip("furn.mac.box"));
    wallet.owned.insert("furn.mac.box");
    EXPECT_FALSE(redeem->strip("furn.mac.box"));
    // Companions: only Zodu and 11, and only once their clips can walk here.
    EXPECT_FALSE(redeem->strip("char.zodu"));
    // The item id char.zodu is looked up as the skin builtin.zodu. builtin.other can walk too, yet
    // char.other still gets no strip, so walking alone does not open one.
    walkingSkins = {"builtin.zodu", "builtin.11", "builtin.other"};
    EXPECT_TRUE(redeem->strip("char.zodu"));
    EXPECT_TRUE(redeem->strip("char.11"));
    EXPECT_FALSE(redeem->strip("char.other"));
    EXPECT_FALSE(redeem->strip("odd.one"));  // kind "character" without the prefix
}

TEST_F(InlineRedeem, TheNameFallsBackToTheDisplayNameAndTheFeedbackShows) {
    start();
    wallet.catalog = {redeemItem("furn.mac.yarn", 10)};
    state->inlineFeedback.set("没连上网，连上后再换。");
    const auto strip = redeem->strip("furn.mac.yarn");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->title, FishCatalogItem::displayName("furn.mac.yarn") + " · 未解锁");
    EXPECT_EQ(strip->feedback, "没连上网，连上后再换。");
}

// ---- the answers of a spend ----

struct OutcomeCase {
    // closes stands for several results at once: the strip closes, the ownership counter rises,
    // and the tree is put out with its line. In the other rows none of this may happen.
    const char* what;
    FishSpendOutcome outcome;
    std::int64_t balanceAfter;
    std::optional<std::string> feedback;
    bool closes;
    friend std::ostream& operator<<(std::ostream& out, const OutcomeCase& c) { return out << c.what; }
};

class InlineRedeemOutcome : public InlineRedeem, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(InlineRedeemOutcome, EndsAsTheAnswerSays) {
    const OutcomeCase& c = GetParam();
    start();
    wallet.balance = 40;
    // A leftover line is planted so that the test can see the tap remove it.
    state->inlineFeedback.set("上一次的反馈");
    tapRedeem(redeemItem("furn.mac.tree2", 30, true, "原木小树"));
    // Running: one redeem for the whole den, the old line gone.
    EXPECT_TRUE(state->isRedeemingInline.value());
    EXPECT_EQ(state->redeemingItemID.value(), "furn.mac.tree2");
    EXPECT_EQ(state->inlineFeedback.value(), std::nullopt);
    ASSERT_EQ(wallet.spent.size(), 1u);
    EXPECT_EQ(wallet.spent[0].price, 30);

    // Changed before the answer, because the shortage is worked out from the balance at that
    // moment: a price of 30 with 12 left gives 18.
    wallet.balance = c.balanceAfter;
    wallet.answer(c.outcome);
    EXPECT_FALSE(state->isRedeemingInline.value());
    EXPECT_EQ(state->redeemingItemID.value(), std::nullopt);
    EXPECT_EQ(state->inlineFeedback.value(), c.feedback);
    EXPECT_EQ(router.inlineLockedItemID.value(), c.closes ? std::nullopt : std::optional<std::string>("furn.mac.tree2"));
    EXPECT_EQ(state->ownershipRevision.value(), c.closes ? 1 : 0);
    EXPECT_EQ(state->previewLine.value(), c.closes ? std::optional<std::string>(kPlacedLine) : std::nullopt);
    EXPECT_EQ(props().treeID, c.closes ? "tree2" : "tree1");
}

// An item already owned ends exactly like a success. The shortage is the price less the balance,
// but at least 1: 30 - 12 = 18, while 30 - 40 and 30 - 30 both become 1. A failure shows its text
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineRedeemOutcome,
    ::testing::Values(
        OutcomeCase{"succeeded", FishSpendOutcome::succeeded({}), 10, std::nullopt, true},
        OutcomeCase{"alreadyOwned", FishSpendOutcome::alreadyOwned(), 40, std::nullopt, true},
        OutcomeCase{"priceChangedWithPrice", FishSpendOutcome::priceChanged(45), 40,
                    "小鱼干价格刚更新为 45 颗，请再试一次。", false},
        OutcomeCase{"priceChangedWithoutPrice", FishSpendOutcome::priceChanged(std::nullopt), 40,
                    "小鱼干价格刚有更新，请再试一次。", false},
        OutcomeCase{"failed", FishSpendOutcome::failed("server_busy"), 40, "server_busy", false},
        OutcomeCase{"insufficient", FishSpendOutcome::insufficient(), 12,
                    "小鱼干还差 18 颗。平时站起来、喝水、拉伸会自动攒。", false},
        // The server says fish are missing while the balance shown covers the price: at least one.
        OutcomeCase{"insufficientWhileTheShownBalanceCovers", FishSpendOutcome::insufficient(), 40,
                    "小鱼干还差 1 颗。平时站起来、喝水、拉伸会自动攒。", false},
        OutcomeCase{"insufficientAtExactlyThePrice", FishSpendOutcome::insufficient(), 30,
                    "小鱼干还差 1 颗。平时站起来、喝水、拉伸会自动攒。", false},
        OutcomeCase{"paused", FishSpendOutcome::paused(), 40, kPausedLine, false},
        OutcomeCase{"unavailable", FishSpendOutcome::unavailable(), 40, "这项内容暂未开放兑换。", false},
        OutcomeCase{"offline", FishSpendOutcome::offline(), 40, "没连上网，连上后再换。", false}));

TEST_F(InlineRedeem, ATapWhileARedeemRunsDoesNothing) {
    start();
    wallet.balance = 100;
    tapRedeem(redeemItem("furn.mac.tree2", 30));
    // Both the same item and a different one are turned away, since one redeem runs for the whole
    // den. If they got through, the user could pay twice.
    redeem->redeemInline(redeemItem("furn.mac.tree2", 30));
    redeem->redeemInline(redeemItem("furn.mac.mat1", 20));
    EXPECT_EQ(wallet.spent.size(), 1u);
    EXPECT_EQ(state->redeemingItemID.value(), "furn.mac.tree2");
    wallet.answer(FishSpendOutcome::offline());
    // The answer gave the den free again, so the same item can be tried once more and a second
    // spend goes out.
    redeem->redeemInline(redeemItem("furn.mac.tree2", 30));
    EXPECT_EQ(wallet.spent.size(), 2u);
}

TEST_F(InlineRedeem, AnAnswerAfterTheUserMovedOnSaysNothing) {
    start();
    wallet.balance = 100;
    tapRedeem(redeemItem("furn.mac.tree2", 30));
    // The user opens another item's strip before the answer comes. A shortage worked out for tree2
    // would be wrong under mat1, so no feedback is set, but the running flags must still be
    // cleared or the den would stay locked.
    router.inlineLockedItemID.set("furn.mac.mat1");
    wallet.answer(FishSpendOutcome::insufficient());
    EXPECT_EQ(state->inlineFeedback.value(), std::nullopt);
    EXPECT_EQ(router.inlineLockedItemID.value(), "furn.mac.mat1");
    EXPECT_FALSE(state->isRedeemingInline.value());
    EXPECT_EQ(state->redeemingItemID.value(), std::nullopt);

    // A success still counts as owned, but neither closes the other strip nor puts anything out.
    tapRedeem(redeemItem("furn.mac.tree3", 30));
    // This time the strip is simply closed. The counter ends at 1, which also shows that the
    // refused spend before it was not counted.
    router.inlineLockedItemID.set(std::nullopt);
    wallet.answer(FishSpendOutcome::succeeded({}));
    EXPECT_EQ(state->ownershipRevision.value(), 1);
    EXPECT_EQ(state->previewLine.value(), std::nullopt);
    EXPECT_EQ(props().treeID, "tree1");
    EXPECT_FALSE(state->isRedeemingInline.value());
}

TEST_F(InlineRedeem, AnAnswerAfterTheDenWentAwayIsDropped) {
    start();
    wallet.balance = 100;
    tapRedeem(redeemItem("furn.mac.tree2", 30));
    // The wallet still holds the callback when its owner is gone. The answer below must notice
    // that and touch neither the redeem object nor the state, so the lock and the tree stay as
    // they were.
    redeem.reset();
    state.reset();
    wallet.answer(FishSpendOutcome::succeeded({}));
    EXPECT_EQ(router.inlineLockedItemID.value(), "furn.mac.tree2");
    EXPECT_EQ(props().treeID, "tree1");
}

TEST_F(InlineRedeem, AnAnswerAtOnceEndsTheRedeemBeforeTheTapReturns) {
    start();
    // The callback runs inside spend, so the running flags must be set before that call. Set
    // afterwards, they would stay on for good. The balance is 0 here and the spend still goes out:
    // the tap does not check it, the wallet's answer decides.
    wallet.answerAtOnce = FishSpendOutcome::offline();
    tapRedeem(redeemItem("furn.mac.tree2", 30));
    EXPECT_FALSE(state->isRedeemingInline.value());
    EXPECT_EQ(state->inlineFeedback.value(), "没连上网，连上后再换。");
}

// ---- what a redeem puts to use ----

TEST_F(InlineRedeem, ACompanionWhoseClipsWalkBecomesThePetsLook) {
    start();
    walkingSkins = {"builtin.zodu"};
    tapRedeem(redeemItem("char.zodu", 50, true, std::nullopt, "character"));
    wallet.answer(FishSpendOutcome::succeeded({}));
    // The item id is turned into the skin id, and the look is picked exactly once.
    EXPECT_EQ(picked, (std::vector<std::string>{"builtin.zodu"}));
    EXPECT_EQ(state->previewLine.value(), "换到了，马上出来见你。");
    EXPECT_EQ(router.inlineLockedItemID.value(), std::nullopt);
}

TEST_F(InlineRedeem, ACompanionWithoutItsClipsKeepsTheLookAndSaysWhere) {
    // walkingSkins is left empty, so the companion is owned but cannot be shown here. The look
    // stays, and the line sends the user to the phone instead of promising an entrance.
    start();
    tapRedeem(redeemItem("char.11", 50, true, std::nullopt, "character"));
    wallet.answer(FishSpendOutcome::alreadyOwned());
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(state->previewLine.value(), "换好了，" + FishCatalogItem::displayName("char.11") +
                                              " 已记到你的账号。电脑上的 ta 还在路上，可以先在 iPhone 上陪你。");
}

// An empty line means that nothing was said. accessoriesOut is what stands there before the redeem
// and accessoriesAfter what must stand there when it is done.
struct PlaceCase {
    const char* what;
    const char* itemID;
    std::vector<std::string> accessoriesOut;
    std::optional<std::string> line;
    std::vector<std::string> accessoriesAfter;
    friend std::ostream& operator<<(std::ostream& out, const PlaceCase& c) { return out << c.what; }
};

class InlineRedeemPlacing : public InlineRedeem, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(InlineRedeemPlacing, PutsTheFurnitureOutAndSaysOnlyWhatHappened) {
    const PlaceCase& c = GetParam();
    start(c.accessoriesOut);
    tapRedeem(redeemItem(c.itemID, 20));
    wallet.answer(FishSpendOutcome::succeeded({}));
    EXPECT_EQ(state->previewLine.value(), c.line);
    EXPECT_EQ(props().accessoryIDs, c.accessoriesAfter);
    // Owning and placing are separate: the counter rises even in the rows where nothing could be
    // put out.
    EXPECT_EQ(state->ownershipRevision.value(), 1);
}

// Two accessories fit. With the box out there is room for the yarn; with box and bowl out the yarn
// is refused, while redeeming the box again needs no room because it stands there already. All
// rows have the kind furniture by default, so the last two are passed over because of their ids.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineRedeemPlacing,
    ::testing::Values(
        PlaceCase{"accessoryWithRoom", "furn.mac.yarn", {"box"}, kPlacedLine, {"box", "yarn"}},
        PlaceCase{"accessoryAlreadyOut", "furn.mac.box", {"box", "bowl"}, kPlacedLine, {"box", "bowl"}},
        // Two out: nothing placed, and the line says why rather than claiming it stands there.
        PlaceCase{"accessoryWithTwoOut", "furn.mac.yarn", {"box", "bowl"}, kLimitLine, {"box", "bowl"}},
        // A prop this build does not know: nothing placed, no line.
        PlaceCase{"unknownProp", "furn.mac.hammock", {}, std::nullopt, {}},
        PlaceCase{"packIsNotFurniture", "pack.mac.furniture", {}, std::nullopt, {}},
        PlaceCase{"otherCompanion", "char.someone", {}, std::nullopt, {}}));

TEST_F(InlineRedeem, TreesBedsAndWandsAreTakenIntoUse) {
    start();
    for (const auto& [id, propID] : {std::pair{"furn.mac.tree3", "tree3"}, std::pair{"furn.mac.mat3", "mat3"},
                                     std::pair{"furn.mac.wand1", "wand1"}}) {
        // All three rounds expect the same sentence, so the old one is cleared first. Otherwise a
        // round that said nothing would pass on the line of the one before.
        state->previewLine.set(std::nullopt);
        tapRedeem(redeemItem(id, 20));
        wallet.answer(FishSpendOutcome::succeeded({}));
        EXPECT_EQ(state->previewLine.value(), kPlacedLine) << id;
    }
    // Checked after the loop, so it also shows that tree, mat and wand have places of their own
    // and that a later one does not push out an earlier one.
    EXPECT_EQ(props().treeID, "tree3");
    EXPECT_EQ(props().matID, "mat3");
    EXPECT_EQ(props().wandID, "wand1");
    EXPECT_EQ(state->ownershipRevision.value(), 3);
}

}  // namespace
}  // namespace nappaw::test
