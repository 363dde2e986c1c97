// The fish views below their widgets: the pill's label, sizes and tip timing, the
// how-to-earn rows, and the profile page's rules and redeem flow over a wallet double.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fish/view/FishHowToEarnRows.hpp"
#include "fish/view/FishPriceModel.hpp"
#include "fish/view/FishProfileModel.hpp"
#include "fish/view/FishProfileSource.hpp"
#include "fish/view/FishUseFurniture.hpp"
#include "props/MacPropCatalog.hpp"
#include "fish/wire/FishCatalogItem.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "fish/view/FishProfileDoubles.hpp"

namespace nappaw::test {
namespace {

// MARK: price pill

TEST(FishPrice, SpokenLabelFollowsCustomTextAmountAndSuffix) {
    // The label is what a screen reader gets, and differs from the shown text: the prefix is left
    // out, and the suffix follows the noun after a space.
    struct Case {
        std::optional<std::int64_t> amount;
        std::optional<std::string> suffix;
        std::optional<std::string> customText;
        std::optional<std::string> prefix;
        std::string label;
    };
    // Custom text wins over the amount even when it is empty, so {12, "起", ""} gives an empty
    // label and -3 with "3/8" gives just "3/8". An empty suffix adds no trailing space, and
    // without an amount the noun stands alone.
    const std::vector<Case> cases = {
        {12, std::nullopt, std::nullopt, std::nullopt, "12 颗小鱼干"},
        {12, "起", std::nullopt, "现有", "12 颗小鱼干 起"},
        {12, "", std::nullopt, std::nullopt, "12 颗小鱼干"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "小鱼干"},
        {12, "起", "", std::nullopt, ""},
        {-3, std::nullopt, "3/8", std::nullopt, "3/8"},
    };
    for (const auto& c : cases) {
        FishPrice pill;
        pill.amount = c.amount;
        pill.suffix = c.suffix;
        pill.customText = c.customText;
        pill.prefix = c.prefix;
        EXPECT_EQ(pill.accessibilityLabel(), c.label) << c.label;
    }
}

// Parts are joined with no space of their own: an empty prefix, 12 and " 条" give "12 条", where the
// space belongs to the suffix.
TEST(FishPrice, ShownTextSkipsEmptyPartsAndCustomTextReplacesTheNumber) {
    FishPrice pill;
    EXPECT_EQ(pill.text(), "");
    EXPECT_FALSE(pill.numberText().has_value());
    pill.amount = 12;
    pill.prefix = "";
    pill.suffix = " 条";
    EXPECT_EQ(pill.text(), "12 条");
    // An empty string is still a value here. It replaces the 12, so numberText() holds "" and is
    // not nullopt as it was at the start.
    pill.customText = "";
    EXPECT_EQ(pill.numberText(), std::optional<std::string>(""));
    EXPECT_FALSE(pill.isButton());
    // An interactive tip is enough to make the pill a button.
    pill.interactiveTip = true;
    EXPECT_TRUE(pill.isButton());
}

// Pins the numbers per size in the order glyph width, glyph height, spacing, horizontal and
// vertical padding. Exact comparison works because halves such as 8.5 have an exact binary form.
// The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
TEST(FishPrice, SizeTable) {
    const auto compact = FishPriceMetrics::of(FishPrice::Size::compact);
    const auto regular = FishPriceMetrics::of(FishPrice::Size::regular);
    const auto prominent = FishPriceMetrics::of(FishPrice::Size::prominent);
    EXPECT_EQ((std::vector<double>{compact.glyphWidth, compact.glyphHeight, compact.spacing, compact.horizontalPadding,
                                   compact.verticalPadding}),
              (std::vector<double>{12, 8.5, 4, 7, 3.5}));
    EXPECT_EQ((std::vector<double>{regular.glyphWidth, regular.glyphHeight, regular.spacing, regular.horizontalPadding,
                                   regular.verticalPadding}),
              (std::vector<double>{14, 10, 5, 10, 5}));
    EXPECT_EQ((std::vector<double>{prominent.glyphWidth, prominent.glyphHeight, prominent.spacing,
                                   prominent.horizontalPadding, prominent.verticalPadding}),
              (std::vector<double>{16, 11.5, 5, 12, 6}));
    EXPECT_EQ(compact.textFont, paperFont(PaperTextStyle::caption2, PaperFontWeight::bold));
    EXPECT_EQ(regular.textFont, paperFont(PaperTextStyle::footnote, PaperFontWeight::bold));
    EXPECT_EQ(prominent.textFont, paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold));
    // The lock does not simply follow the text: compact uses caption2 for both, while prominent
    // pairs subheadline text with a caption lock.
    EXPECT_EQ(compact.lockFont, paperFont(PaperTextStyle::caption2, PaperFontWeight::bold));
    EXPECT_EQ(prominent.lockFont, paperFont(PaperTextStyle::caption, PaperFontWeight::bold));
}

// Brackets the delays from both sides. The plain tip is closed at 0.27 s and open at 0.29 s; the
// interactive one is closed at 0.13 s and open at 0.15 s. The advances add up, so the second one
// is the width of the bracket.
TEST(FishPriceTip, OpensAfterTheHoverDelayOfItsKind) {
    ManualRunLoop loop;
    FishPriceTip plain(&loop, true, false);
    plain.pillHover(true);
    loop.advance(0.27);
    EXPECT_FALSE(plain.showTip().value());
    loop.advance(0.02);
    EXPECT_TRUE(plain.showTip().value());

    FishPriceTip interactive(&loop, true, true);
    interactive.pillHover(true);
    loop.advance(0.13);
    EXPECT_FALSE(interactive.showTip().value());
    loop.advance(0.02);
    EXPECT_TRUE(interactive.showTip().value());
}

// The gap between pill and tip must be crossable, so leaving either one starts a delayed close
// that entering the other cancels. The one-second waits after entering are longer than both
// delays, which shows the close was dropped and not merely put off.
TEST(FishPriceTip, PointerMayTravelIntoTheTipAndBack) {
    ManualRunLoop loop;
    FishPriceTip tip(&loop, true, false);
    tip.pillHover(true);
    loop.advance(0.3);
    ASSERT_TRUE(tip.showTip().value());
    tip.pillHover(false);
    loop.advance(0.2);
    tip.tipHover(true);  // within 0.22 s
    loop.advance(1);
    EXPECT_TRUE(tip.showTip().value());
    tip.tipHover(false);
    loop.advance(0.1);
    tip.pillHover(true);  // back within 0.18 s
    loop.advance(1);
    EXPECT_TRUE(tip.showTip().value());
    // This time nothing is entered afterwards. The tip is still open 0.21 s after leaving the pill
    // and closed at 0.23 s.
    tip.pillHover(false);
    loop.advance(0.21);
    EXPECT_TRUE(tip.showTip().value());
    loop.advance(0.02);
    EXPECT_FALSE(tip.showTip().value());
}

// Leaving at 0.1 s must cancel the scheduled opening itself: hasPendingShow() is checked as well
// as the tip's state, so a timer that fires to no effect would not pass.
TEST(FishPriceTip, LeavingBeforeTheDelayNeverOpens) {
    ManualRunLoop loop;
    FishPriceTip tip(&loop, true, false);
    tip.pillHover(true);
    loop.advance(0.1);
    tip.pillHover(false);
    loop.advance(1);
    EXPECT_FALSE(tip.showTip().value());
    EXPECT_FALSE(tip.hasPendingShow());
}

// The second constructor argument turns off opening by hover, not the hover tracking. A tip opened
// by toggle() still closes after the pointer has entered and left it, between 0.17 s and 0.19 s
// later.
TEST(FishPriceTip, WithoutHoverTipOnlyTapsOpenButLeavingTheTipCloses) {
    ManualRunLoop loop;
    FishPriceTip tip(&loop, false, true);
    tip.pillHover(true);
    loop.advance(1);
    EXPECT_FALSE(tip.showTip().value());
    tip.toggle();
    EXPECT_TRUE(tip.showTip().value());
    tip.tipHover(true);
    tip.tipHover(false);
    loop.advance(0.17);
    EXPECT_TRUE(tip.showTip().value());
    loop.advance(0.02);
    EXPECT_FALSE(tip.showTip().value());
    // From closed, two toggles open and close again, with no delay involved.
    tip.toggle();
    tip.toggle();
    EXPECT_FALSE(tip.showTip().value());
}

// Vanishing from the screen clears the hover state together with the pending opening, so the pill
// does not go on believing the pointer is over it.
TEST(FishPriceTip, DisappearingDropsWhatIsPending) {
    ManualRunLoop loop;
    FishPriceTip tip(&loop, true, true);
    tip.pillHover(true);
    tip.disappeared();
    loop.advance(1);
    EXPECT_FALSE(tip.showTip().value());
    EXPECT_FALSE(tip.isHoveringPill());
}

// MARK: how-to-earn rows

TEST(FishHowToEarnRows, RowsPerDevice) {
    struct Case {
        FishFactDevice device;
        std::vector<std::string> lines;  // "title value"
    };
    // A device lists the ways to earn that it offers: Windows has one row, the iPhone four. The
    // first row's title also varies, with sitting breaks on the computers and hourly standing on
    // the watch and iPhone.
    const std::vector<Case> cases = {
        {FishFactDevice::mac,
         {"久坐后起来走走 +1 · 每天最多 4 次", "一起拉伸完成一组 +2 · 每天最多 2 组", "喝够今日喝水目标 +2 · 每天 1 次"}},
        {FishFactDevice::windows, {"久坐后起来走走 +1 · 每天最多 4 次"}},
        {FishFactDevice::watch, {"每小时起身站立 +1 · 每天最多 4 次", "一起拉伸完成一组 +2 · 每天最多 2 组"}},
        {FishFactDevice::iphone,
         {"每小时起身站立 +1 · 每天最多 4 次", "一起拉伸完成一组 +2 · 每天最多 2 组", "喝够今日喝水目标 +2 · 每天 1 次",
          "好友串门碰鼻子 +1 · 每天 1 次"}},
    };
    // Whole lists are compared, so an extra, missing or reordered row fails, and the index-based
    // symbol checks below can rely on the order.
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& row : fishHowToEarnRows(c.device)) got.push_back(row.title + " " + row.value);
        EXPECT_EQ(got, c.lines);
    }
    const auto mac = fishHowToEarnRows(FishFactDevice::mac);
    EXPECT_EQ(mac[0].symbol, "figure.stand");
    EXPECT_EQ(mac[1].symbol, "figure.flexibility");
    EXPECT_EQ(mac[2].symbol, "drop.fill");
    EXPECT_EQ(fishHowToEarnRows(FishFactDevice::iphone)[3].symbol, "pawprint.fill");
    EXPECT_EQ(fishHowToEarnTitle(), "怎么攒小鱼干");
    // The daily limit cannot be read off the rows. On the Mac they add up to 4 * 1 + 2 * 2 + 1 * 2
    // = 10, more than the 8 named here.
    EXPECT_EQ(fishHowToEarnFooter(), "每天最多 8 颗。迎新、每周肉垫印和节日活动也能拿。");
}

// MARK: profile page

TEST(FishProfileModel, DerivedValuesAndThePetsLine) {
    // An id gives either a skin or a furniture id, or neither: char.zodu becomes builtin.zodu,
    // furn.mac.mat1 becomes mat1, and extra.lamp matches no prefix and gets generic text.
    struct Case {
        std::string id;
        std::optional<std::string> skin;
        std::optional<std::string> furniture;
        std::string line;
        FishProfilePicture picture;
    };
    // The spoken line can differ where the pose does not: mat1 has its own line, mat2 shares one
    // with the blanket, and the three are shown with the loaf pose. The yarn falls back to a
    // symbol, as Effects::images lists no picture for it.
    const std::vector<Case> cases = {
        {"char.zodu", "builtin.zodu", std::nullopt, "叫 ta 也搬来你桌上玩？", FishProfilePicture::character},
        {"char.11", "builtin.11", std::nullopt, "叫 ta 也搬来你桌上玩？", FishProfilePicture::character},
        {"furn.mac.mat1", std::nullopt, "mat1", "这个一粒一粒的，踩着舒服。", FishProfilePicture::propWithLoaf},
        {"furn.mac.mat2", std::nullopt, "mat2", "窝在里面正好。", FishProfilePicture::propWithLoaf},
        {"furn.mac.blanket", std::nullopt, "blanket", "窝在里面正好。", FishProfilePicture::propWithLoaf},
        {"furn.mac.tree3", std::nullopt, "tree3", "爬到最顶上，刚好能看你干活。", FishProfilePicture::propWithSit},
        {"furn.mac.wand1", std::nullopt, "wand1", "你晃这个，我肯定追。", FishProfilePicture::propWithSit},
        {"furn.mac.yarn", std::nullopt, "yarn", "摆在你桌边吧，我顺路就能玩。", FishProfilePicture::symbol},
        {"extra.lamp", std::nullopt, std::nullopt, "摆在你桌边吧，我顺路就能玩。", FishProfilePicture::symbol},
    };
    FakeProfileSource fish;
    Effects effects;
    for (const auto& c : cases) {
        FishProfileModel model(c.id, fish, effects.operations());
        EXPECT_EQ(model.macSkinID(), c.skin) << c.id;
        EXPECT_EQ(model.furnitureID(), c.furniture) << c.id;
        EXPECT_EQ(model.stageLine(), c.line) << c.id;
        EXPECT_EQ(model.picture(), c.picture) << c.id;
    }
}

TEST(FishProfileModel, UnknownIdStillShowsAPageNamedByTheId) {
    FakeProfileSource fish;
    Effects effects;
    // The double invents an item with price 0 that is not available. A balance of 0 would cover
    // that price, so the missing button and the hint come from availability, not from the balance.
    FishProfileModel model("extra.lamp", fish, effects.operations());
    EXPECT_EQ(model.name(), "extra.lamp");
    EXPECT_EQ(model.pictureSymbol(), "sofa.fill");
    EXPECT_EQ(model.worksOnText(), "iPhone、Apple Watch 与电脑通用");
    EXPECT_EQ(model.state(), FishProfileState::priceBlock);
    EXPECT_TRUE(model.showsNotOpenNotice());
    EXPECT_FALSE(model.showsRedeemButton());
    EXPECT_EQ(model.redeemHint(), "暂未开放兑换");
}

// The layout switches exactly at 660. Below it the stage takes the full width; from there on it
// takes 41 percent, so 660 * 0.41 = 270.6, and it stops at 350 where 1000 * 0.41 would give 410.
TEST(FishProfileModel, WideFromSixHundredSixtyPoints) {
    EXPECT_FALSE(FishProfileModel::isWide(659));
    EXPECT_EQ(FishProfileModel::stageHeight(659), 250);
    EXPECT_EQ(FishProfileModel::stageWidth(659), 659);
    EXPECT_TRUE(FishProfileModel::isWide(660));
    EXPECT_EQ(FishProfileModel::stageHeight(660), 390);
    EXPECT_NEAR(FishProfileModel::stageWidth(660), 270.6, 1e-9);
    EXPECT_EQ(FishProfileModel::stageWidth(1000), 350);
    EXPECT_EQ(FishProfileModel::characterSize(250), 140);
    // Not in proportion to the height: 140 of 250 would make about 218 of 390, but the size stays
    // at 184.
    EXPECT_EQ(FishProfileModel::characterSize(390), 184);
}

TEST(FishProfileModel, CompanionWithAWalkingSkin) {
    FakeProfileSource fish;
    Effects effects;
    FishProfileModel model("char.zodu", fish, effects.operations());
    EXPECT_FALSE(model.isComingSoon());
    EXPECT_FALSE(model.showsStageToggle());
    EXPECT_EQ(model.worksOnText(), "iPhone、Apple Watch 与电脑通用");
    // The model exists before the item is owned, so this shows that its state follows the source
    // and is not fixed at construction.
    fish.owned.insert("char.zodu");
    fish.announce();
    EXPECT_EQ(model.state(), FishProfileState::owned);
    EXPECT_EQ(model.ownedText(), "已经永久拥有 Zodu，随时可以切换。");
    EXPECT_EQ(model.ownedActionTitle(), std::optional<std::string>("现在换成 Zodu"));
    int closes = 0;
    // Using a companion picks its skin by the builtin id, and the callback lets the window close,
    // once.
    model.useOwned([&] { ++closes; });
    EXPECT_EQ(effects.picked, std::vector<std::string>{"builtin.zodu"});
    EXPECT_EQ(closes, 1);
}

// Coming soon outranks the other states: the item is owned and the wallet paused, yet neither the
// owned card nor the paused notice appears. What decides is that the skin cannot walk.
TEST(FishProfileModel, CompanionThatCannotWalkIsComingSoonEvenWhenOwned) {
    FakeProfileSource fish;
    fish.owned.insert("char.11");
    fish.paused = true;
    Effects effects;
    effects.walks = false;
    FishProfileModel model("char.11", fish, effects.operations());
    EXPECT_EQ(model.state(), FishProfileState::comingSoon);
    EXPECT_EQ(model.comingSoonPrice(), std::optional<std::int64_t>(300));
    EXPECT_EQ(model.comingSoonText(), "11还在准备动作，上线后就能领回家。");
    EXPECT_FALSE(model.showsPausedNotice());
    EXPECT_FALSE(model.festivalSection().has_value());

    // The price is optional in this state; a companion without one shows the same page and simply
    // has no number.
    FishProfileModel other("char.mochi", fish, effects.operations());
    EXPECT_EQ(other.state(), FishProfileState::comingSoon);
    EXPECT_FALSE(other.comingSoonPrice().has_value());
}

// Follows the same route as a companion, but through the furniture operation, which gets the short
// id blanket. The callback again runs once.
TEST(FishProfileModel, OwnedFurnitureIsPlacedAndClosesTheWindow) {
    FakeProfileSource fish;
    fish.owned.insert("furn.mac.blanket");
    Effects effects;
    FishProfileModel model("furn.mac.blanket", fish, effects.operations());
    EXPECT_EQ(model.state(), FishProfileState::owned);
    EXPECT_EQ(model.ownedText(), "已经永久拥有这件道具，现在就能摆在桌面上。");
    EXPECT_EQ(model.worksOnText(), "电脑摆件 · 在电脑上用");
    EXPECT_EQ(model.ownedActionTitle(), std::optional<std::string>("现在摆上"));
    int closes = 0;
    model.useOwned([&] { ++closes; });
    EXPECT_EQ(effects.placed, std::vector<std::string>{"blanket"});
    EXPECT_EQ(closes, 1);
}

// The button's title names what a press will do, not what is on show: it offers the furniture
// alone while the cat is visible, and the cat afterwards.
TEST(FishProfileModel, StageToggleFlipsBetweenTheCatAndTheFurnitureAlone) {
    FakeProfileSource fish;
    Effects effects;
    FishProfileModel model("furn.mac.blanket", fish, effects.operations());
    ASSERT_TRUE(model.showsStageToggle());
    EXPECT_EQ(model.stageToggleTitle(), "单看道具");
    // The revision has to rise with the toggle, since it is the signal that the page's contents
    // changed.
    const auto before = model.revision().value();
    model.toggleStage();
    EXPECT_GT(model.revision().value(), before);
    EXPECT_EQ(model.stageToggleTitle(), "看 77 试玩");
    EXPECT_EQ(model.picture(), FishProfilePicture::propAlone);
    // Pictures are looked up again on each query. Without them there is nothing to toggle between,
    // and even the furniture-alone view falls back to a symbol.
    effects.images.clear();
    EXPECT_FALSE(model.showsStageToggle());
    EXPECT_EQ(model.picture(), FishProfilePicture::symbol);
    EXPECT_EQ(model.pictureSymbol(), "shippingbox.fill");
}

TEST(FishProfileModel, RedeemHintAndButton) {
    struct Case {
        std::int64_t balance;
        std::int64_t price;
        bool available;
        bool offline;
        bool paused;
        std::string hint;
        bool button;
    };
    // A balance equal to the price is enough. The days are the missing amount divided by 8 a day
    // and rounded up, so 30 missing gives 3.75 and thus 4. When several obstacles meet, an
    // unavailable item outranks being offline, and a paused wallet hides the button although 90
    // covers 60.
    const std::vector<Case> cases = {
        {30, 60, true, false, false, "还差 30 颗 · 站立喝水约 4 天就能攒够", false},
        {59, 60, true, false, false, "还差 1 颗 · 站立喝水约 1 天就能攒够", false},
        {60, 60, true, false, false, "已经攒够，现在就能换", true},
        {90, 60, true, true, false, "连上网再换", false},
        {90, 60, false, true, false, "暂未开放兑换", false},
        {90, 60, true, false, true, "暂时不能用小鱼干换", false},
    };
    for (const auto& c : cases) {
        FakeProfileSource fish;
        fish.balance = c.balance;
        fish.offline = c.offline;
        fish.paused = c.paused;
        fish.setItem({"furn.mac.tree3", "furniture", c.price, c.available, "mac", std::nullopt});
        Effects effects;
        FishProfileModel model("furn.mac.tree3", fish, effects.operations());
        EXPECT_EQ(model.redeemHint(), c.hint);
        EXPECT_EQ(model.showsRedeemButton(), c.button) << c.hint;
        EXPECT_EQ(model.showsPausedNotice(), c.paused);
    }
    // The result does not drop below one day, even when the balance already covers the price; 17
    // missing at 8 a day is 2.125 and so 3.
    EXPECT_EQ(fishDaysToSave(60, 30), 4);
    EXPECT_EQ(fishDaysToSave(60, 100), 1);
    EXPECT_EQ(fishDaysToSave(17, 0), 3);
}

TEST(FishProfileModel, RedeemFeedbackPerOutcome) {
    struct Case {
        FishSpendOutcome outcome;
        std::string feedback;
    };
    // The reason inside a failed outcome is not shown to the user, so "boom <b>" turns into the
    // general message. A changed price may come without the new number, and then the text leaves
    // it out.
    const std::vector<Case> cases = {
        {FishSpendOutcome::priceChanged(std::nullopt), "价格刚更新，已刷新最新价格。"},
        {FishSpendOutcome::priceChanged(80), "价格刚更新为 80 颗，再点一次确认。"},
        {FishSpendOutcome::failed("boom <b>"), "没换成功，稍后再试。"},
        {FishSpendOutcome::insufficient(), "小鱼干还不够，再攒一点吧。"},
        {FishSpendOutcome::paused(), "有一笔退款，暂时不能用小鱼干换东西。"},
        {FishSpendOutcome::unavailable(), "这项内容暂未开放兑换。"},
        {FishSpendOutcome::offline(), "连上网再换。"},
        {FishSpendOutcome::succeeded({}), "换好了，现在就能摆在桌面上。"},
        {FishSpendOutcome::alreadyOwned(), "换好了，现在就能摆在桌面上。"},
    };
    for (const auto& c : cases) {
        FakeProfileSource fish;
        fish.balance = 100;
        Effects effects;
        FishProfileModel model("furn.mac.tree3", fish, effects.operations());
        model.redeem();
        // The double holds the answer back, so the busy state can be seen between the press and
        // answer().
        ASSERT_TRUE(model.isRedeeming());
        EXPECT_EQ(model.redeemButtonTitle(), "正在兑换");
        fish.answer(c.outcome);
        EXPECT_FALSE(model.isRedeeming());
        EXPECT_EQ(model.feedbackMessage(), std::optional<std::string>(c.feedback));
        // Both success and already owned put the furniture on the desktop, but the metric is sent
        // for success alone, since an item that was already owned was not redeemed by this press.
        const bool success = c.outcome.kind == FishSpendOutcome::Case::succeeded;
        const bool placed = success || c.outcome.kind == FishSpendOutcome::Case::alreadyOwned;
        EXPECT_EQ(effects.placed, placed ? std::vector<std::string>{"tree3"} : std::vector<std::string>{});
        // An assertion that stops the test, because the next lines index into the vector.
        ASSERT_EQ(effects.metrics.size(), success ? 1U : 0U) << c.feedback;
        if (success) {
            EXPECT_EQ(effects.metrics[0].first, "fish_redeem");
            EXPECT_EQ(effects.metrics[0].second,
                      (std::map<std::string, std::string>{
                          {"item_kind", "furniture"}, {"item_id", "furn.mac.tree3"}, {"source", "fish"}}));
        }
    }
}

// The same flow as for furniture, with three differences: a skin is picked, the message names the
// companion, and the metric's item_kind is character.
TEST(FishProfileModel, RedeemingACompanionPicksItsSkinAndNamesIt) {
    FakeProfileSource fish;
    fish.balance = 400;
    // Replaces the catalog entry so that price and availability are fixed by the test.
    fish.setItem({"char.zodu", "character", 300, true, "all", std::nullopt});
    Effects effects;
    FishProfileModel model("char.zodu", fish, effects.operations());
    EXPECT_EQ(model.redeemButtonTitle(), "用 300 颗小鱼干换");
    model.redeem();
    fish.answer(FishSpendOutcome::succeeded({}));
    EXPECT_EQ(effects.picked, std::vector<std::string>{"builtin.zodu"});
    EXPECT_EQ(model.feedbackMessage(), std::optional<std::string>("换好了，Zodu 已经永久归你了。"));
    ASSERT_EQ(effects.metrics.size(), 1U);
    EXPECT_EQ(effects.metrics[0].second.at("item_kind"), "character");
}

// Two guards on one pending spend. A second press must not reach the source, and the callback kept
// by the double outlives the page, so when it runs later it must not touch the destroyed model or
// its operations.
TEST(FishProfileModel, ASecondPressWhileRedeemingIsIgnoredAndALateAnswerAfterThePageIsDropped) {
    FakeProfileSource fish;
    fish.balance = 100;
    Effects effects;
    auto model = std::make_unique<FishProfileModel>("furn.mac.tree3", fish, effects.operations());
    model->redeem();
    model->redeem();
    EXPECT_EQ(fish.spends.size(), 1U);
    model.reset();
    fish.answer(FishSpendOutcome::succeeded({}));
    EXPECT_TRUE(effects.placed.empty());
    EXPECT_TRUE(effects.metrics.empty());
}

// The old message goes away at the press itself: the second spend is still unanswered when this is
// checked.
TEST(FishProfileModel, RedeemClearsTheLastFeedback) {
    FakeProfileSource fish;
    fish.balance = 100;
    Effects effects;
    FishProfileModel model("furn.mac.tree3", fish, effects.operations());
    model.redeem();
    fish.answer(FishSpendOutcome::offline());
    ASSERT_TRUE(model.feedbackMessage().has_value());
    model.redeem();
    EXPECT_FALSE(model.feedbackMessage().has_value());
}

TEST(FishProfileModel, FestivalSectionNotes) {
    struct Case {
        std::optional<std::string> kind;
        std::optional<std::int64_t> rewardFish;
        std::optional<std::int64_t> fallbackFish;
        std::optional<std::string> note;
    };
    // Which amount counts depends on the kind. A newbie event uses fallbackFish, a festival uses
    // rewardFish even if the fallback is 0, and a newbie event with just rewardFish has no note.
    // Without a kind there is no note either.
    const std::vector<Case> cases = {
        {"newbie", std::nullopt, 5, "达成时如果已经拥有，会改发 5 颗小鱼干。"},
        {"festival", 10, std::nullopt, "已拥有这件摆件时，达成后只发 10 颗小鱼干。"},
        {"festival", 10, 0, "已拥有这件摆件时，达成后只发 10 颗小鱼干。"},
        {"newbie", 10, std::nullopt, std::nullopt},
        {std::nullopt, 10, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        FishEventProgress event;
        event.id = "event.xmas2026";
        event.kind = c.kind;
        event.rewardItem = "furn.mac.tree3";
        event.rewardFish = c.rewardFish;
        event.fallbackFish = c.fallbackFish;
        EXPECT_EQ(fishFestivalSectionText(event).ownedNote, c.note);
    }
    // The title comes from the event id and the reward's name from the item id, as no display text
    // is set here. The 7 in "3 / 7" is not set either; the test supplies the 3 active days.
    FishEventProgress event;
    event.id = "event.xmas2026";
    event.rewardItem = "furn.mac.box";
    event.startDay = "2026-12-20";
    event.endDay = "2027-01-03";
    event.activeDays = 3;
    const auto text = fishFestivalSectionText(event);
    EXPECT_EQ(text.header, "活动免费领");
    EXPECT_EQ(text.title, "圣诞活动");
    EXPECT_EQ(text.status, "3 / 7 天");
    EXPECT_EQ(text.dateRange, std::optional<std::string>("2026-12-20 – 2027-01-03"));
    EXPECT_EQ(text.reward, std::optional<std::string>("奖励：纸箱"));

    // Absent dates and reward give absent lines, not empty ones.
    FishEventProgress bare;
    bare.id = "event.other";
    const auto plain = fishFestivalSectionText(bare);
    EXPECT_FALSE(plain.dateRange.has_value());
    EXPECT_FALSE(plain.reward.has_value());
}

// Owning the item ends the price block, and the free offer goes with it. No announce() is needed,
// because the model asks the source again on each call.
TEST(FishProfileModel, FestivalSectionOnlyWithThePriceBlock) {
    FakeProfileSource fish;
    FishEventProgress event;
    event.id = "event.xmas2026";
    event.rewardItem = "furn.mac.tree3";
    fish.rewards.push_back(event);
    Effects effects;
    FishProfileModel model("furn.mac.tree3", fish, effects.operations());
    EXPECT_TRUE(model.festivalSection().has_value());
    fish.owned.insert("furn.mac.tree3");
    EXPECT_FALSE(model.festivalSection().has_value());
}

// Ownership may be recorded under another id than the page's: tree3 is owned through
// furn.mac.tree3, and builtin.11 through char.11.
TEST(FishProfileModel, OwnedThroughTheCanonicalIdOrTheCharacterItem) {
    FakeProfileSource fish;
    fish.owned.insert("furn.mac.tree3");
    Effects effects;
    fish.items.push_back({"tree3", "furniture", 60, true, "mac", std::nullopt});
    EXPECT_TRUE(FishProfileModel("tree3", fish, effects.operations()).isOwned());
    fish.owned = {"char.11"};
    // Added explicitly because the double judges unknown ids by the "char." prefix and would call
    // builtin.11 furniture.
    fish.items.push_back({"builtin.11", "character", 300, true, "all", std::nullopt});
    EXPECT_TRUE(FishProfileModel("builtin.11", fish, effects.operations()).isOwned());
}

// A count of exactly one also shows that constructing the model does not settle the wallet.
TEST(FishProfileModel, AppearingSettlesTheWallet) {
    FakeProfileSource fish;
    Effects effects;
    FishProfileModel model("furn.mac.tree3", fish, effects.operations());
    model.appeared();
    EXPECT_EQ(fish.settles, 1);
}

TEST(FishUseFurniture, TheFirstCatalogListHoldingTheIdDecides) {
    const MacPropCatalog catalog;
    std::vector<std::string> calls;
    // Takes what by value and copies it into the lambda, which is called after record() has
    // returned.
    const auto record = [&calls](std::string what) {
        return [&calls, what](std::string_view id) { calls.push_back(what + ":" + std::string(id)); };
    };
    // The handlers are given in the order tree, wand, mat, accessory, and the prefixes recorded
    // below show which one was chosen.
    const auto use = makeFishUseFurniture(
        catalog, {record("tree"), record("wand"), record("mat"), record("accessory")});
    // Six ids lead to four calls: lamp is in no list, and Tree3 does not match because the
    // comparison respects case. Both are passed over without a call.
    for (const char* id : {"tree3", "wand1", "mat1", "blanket", "lamp", "Tree3"}) use(id);
    EXPECT_EQ(calls, (std::vector<std::string>{"tree:tree3", "wand:wand1", "mat:mat1", "accessory:blanket"}));
    EXPECT_EQ(fishFurnitureList(catalog, "catgrass"), std::optional<FishFurnitureList>(FishFurnitureList::accessory));
}

}  // namespace
}  // namespace nappaw::test
