// What the sections show: tiles, peek window, status line, bottom bar, cards, update strip,
// and the springs the view draws with.
#include <gtest/gtest.h>

#include <algorithm>

#include "menubar/popover/TrayPopoverTexts.hpp"
#include "menubar/popover/MacTrayPopover.hpp"
#include "paper/PaperSpring.hpp"

namespace nappaw {
namespace {

// Starting point that the tests alter field by field. Its figures feed the expected texts below:
// 750 of 2000 ml drunk, 5 of 12 hours stood, 20 minutes sat against a threshold of 45. A change
// here shifts strings in several tests at once. The tests also count on the untouched fields
// meaning that the pet is on this computer, visible and not paused.
TrayPopoverSnapshot baseSnapshot() {
    TrayPopoverSnapshot s;
    s.petName = "咪咪";
    s.todayTally.stretch = 3;
    s.todayTally.stand = 5;
    s.todayTally.waterML = 750;
    s.drinkGoalML = 2000;
    s.standGoalHours = 12;
    s.sedentaryMinutes = 20;
    s.sedentaryThresholdMinutes = 45;
    s.nextReminderText = "25 分钟后";
    return s;
}

// --- tiles ---

struct TileCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // characters googletest accepts in names.
    const char* name;
    TrayTile tile;
    // Written over the base snapshot in all rows, even where the tile under test shows something
    // else.
    std::int64_t sedentary;
    std::int64_t waterML;
    WaterUnit unit;
    bool flash;
    // With no language the stretch tile reads as it does for "en": the title stays Chinese and the
    // counter word is dropped.
    std::optional<std::string_view> language;
    // Compared as a whole: title, figure, unit, the joined text and the colour. The joined text is
    // not a plain concatenation, since "750 ml" has a space and "3次" has none.
    TrayTileStat expected;
};

struct Tiles : ::testing::TestWithParam<TileCase> {};

TEST_P(Tiles, ShowTheirFigures) {
    const auto& c = GetParam();
    auto s = baseSnapshot();
    s.sedentaryMinutes = c.sedentary;
    s.todayTally.waterML = c.waterML;
    EXPECT_EQ(trayTileStat(c.tile, s, c.unit, c.flash, c.language), c.expected);
}

// The rows sit on the edges. 44 ml is about 1.49 oz and shows as 1, while 0 ml stays 0. 44 minutes
// sat still shows the hours stood, and 45, equal to the threshold, turns the same tile into the
// sitting one with another title and colour. The drink flash changes the colour and leaves the
// texts alone.
INSTANTIATE_TEST_SUITE_P(
    Table, Tiles,
    ::testing::Values(
        TileCase{"stretchZh", TrayTile::stretch, 20, 750, WaterUnit::ml, false, "zh-Hans", {"拉伸", "3", "次", "3次", TrayColor::pink}},
        TileCase{"stretchEn", TrayTile::stretch, 20, 750, WaterUnit::ml, false, "en", {"拉伸", "3", "", "3", TrayColor::pink}},
        TileCase{"stretchNone", TrayTile::stretch, 20, 750, WaterUnit::ml, false, std::nullopt, {"拉伸", "3", "", "3", TrayColor::pink}},
        TileCase{"water", TrayTile::water, 20, 750, WaterUnit::ml, false, "zh", {"喝水", "750", "ml", "750 ml", TrayColor::skyBlue}},
        TileCase{"waterFlash", TrayTile::water, 20, 750, WaterUnit::ml, true, "zh", {"喝水", "750", "ml", "750 ml", TrayColor::green}},
        TileCase{"waterOzSmall", TrayTile::water, 20, 44, WaterUnit::oz, false, "zh", {"喝水", "1", "oz", "1 oz", TrayColor::skyBlue}},
        TileCase{"waterOzZero", TrayTile::water, 20, 0, WaterUnit::oz, false, "zh", {"喝水", "0", "oz", "0 oz", TrayColor::skyBlue}},
        TileCase{"stand", TrayTile::stand, 44, 0, WaterUnit::ml, false, "zh", {"站立", "5", "/12", "5/12", TrayColor::amber}},
        TileCase{"sitting", TrayTile::stand, 45, 0, WaterUnit::ml, false, "zh", {"静坐", "45", "分", "45分", TrayColor::lavender}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- peek window ---

struct PeekCase {
    const char* name;
    bool onMac;
    bool hidden;
    std::int64_t waterML;
    std::int64_t sedentary;
    WaterUnit unit;
    // A line the pet said lately. When present it is returned word for word and beats the other
    // rules.
    std::optional<std::string> recent;
    std::string line;
};

struct PeekLines : ::testing::TestWithParam<PeekCase> {};

// Rows leave lower rules true on purpose of order: "recent" is also away, hidden, short of water
// and 90 minutes seated, "away" is also hidden, and "missing" has sat 90 minutes too. Reordering
// the rules in trayPeekLine therefore fails a row. The order is recent line, away, hidden, water
// missing, long sitting, and last the furniture hint.
TEST_P(PeekLines, FirstRuleThatAppliesGivesTheLine) {
    const auto& c = GetParam();
    auto s = baseSnapshot();
    s.isOnMac = c.onMac;
    s.isPlaygroundHidden = c.hidden;
    s.todayTally.waterML = c.waterML;
    s.sedentaryMinutes = c.sedentary;
    EXPECT_EQ(trayPeekLine(s, c.recent, c.unit), c.line);
}

// The goal is 2000 ml, so 750 leaves 1250. At 1999 the missing 1 ml is about 0.03 oz, yet the line
// says 1 oz and not 0. 2600 counts as met, with no negative remainder. Sitting is mentioned from
// 30 minutes on (29 gives the furniture hint), which is not the snapshot's reminder threshold of
// 45.
INSTANTIATE_TEST_SUITE_P(
    Table, PeekLines,
    ::testing::Values(
        PeekCase{"recent", false, true, 0, 90, WaterUnit::ml, "走够了。键盘还你。", "走够了。键盘还你。"},
        PeekCase{"away", false, true, 0, 90, WaterUnit::ml, std::nullopt, "叫我一声，我就走过来陪你。"},
        PeekCase{"hidden", true, true, 0, 90, WaterUnit::ml, std::nullopt, "我先躲起来了。忙完再叫我出来。"},
        PeekCase{"missing", true, false, 750, 90, WaterUnit::ml, std::nullopt, "还差 1250 ml。我盯着水碗呢。"},
        PeekCase{"missingOzTiny", true, false, 1999, 90, WaterUnit::oz, std::nullopt, "还差 1 oz。我盯着水碗呢。"},
        PeekCase{"metFresh", true, false, 2000, 29, WaterUnit::ml, std::nullopt, "水喝够了。点下面还能换家具。"},
        PeekCase{"exceededSitting", true, false, 2600, 30, WaterUnit::ml, std::nullopt, "坐了 30 分钟了。起来晃一晃。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayPeek, PlaceAndSittingTime) {
    auto s = baseSnapshot();
    EXPECT_EQ(trayPeekPlaceText(s), "在这台电脑");
    EXPECT_EQ(trayPeekSittingText(s), "· 坐了 20 分");
    // Hiding the pet is enough to drop the sitting text, even on this computer.
    s.isPlaygroundHidden = true;
    EXPECT_EQ(trayPeekSittingText(s), std::nullopt);
    s.isOnMac = false;
    // Made visible again, so the missing sitting text below can come only from the pet being away.
    s.isPlaygroundHidden = false;
    // A label without a leading "在" gets one put in front.
    s.awayPlaceLabel = "串门";
    EXPECT_EQ(trayPeekPlaceText(s), "在串门");
    EXPECT_EQ(trayPeekSittingText(s), std::nullopt);
    // The phone's place mark carries its own "在".
    s.awayPlaceLabel = "在家";
    EXPECT_EQ(trayPeekPlaceText(s), "在家");
}

// In the pet's placement the first flag moves it into view: the fourth number goes from 76 to 14
// and the last from 0 to 1. The second flag changes just the first two numbers, from 1 and 1 to
// 1.06 and 0.9. The view tests use the same 4 and 14 to find the pet's pixels, so new values here
// move those points too.
TEST(TrayPeek, PoseAndPetPlacement) {
    EXPECT_EQ(trayPeekPose("builtin.77art"), TrayPeekPose::idle);
    EXPECT_EQ(trayPeekPose("custom.abc"), TrayPeekPose::happy);
    EXPECT_EQ(trayPetPose(false, false), (TrayPetPose{0.94, 1.06, -4, 76, 0}));
    EXPECT_EQ(trayPetPose(true, false), (TrayPetPose{1, 1, -4, 14, 1}));
    EXPECT_EQ(trayPetPose(true, true), (TrayPetPose{1.06, 0.9, -4, 14, 1}));
}

// --- status line and bottom bar ---

TEST(TrayStatusLine, FishPillNumbersOrPaused) {
    auto s = baseSnapshot();
    TrayFishState fish{42, 6, 20, false};
    EXPECT_EQ(trayFishPillText(s, fish), "42 · 6/20");
    fish.isPaused = true;  // the store already paused, the snapshot not yet rebuilt
    EXPECT_EQ(trayFishPillText(s, fish), "小鱼干暂停");
    fish.isPaused = false;
    // With the store's flag cleared, the snapshot's flag alone must also pause the pill. Either
    // source is enough.
    s.fishPaused = true;
    EXPECT_EQ(trayFishPillText(s, fish), "小鱼干暂停");
    // The reminder text is appended as it comes, so a state such as "reminders are off" fits where
    // a time normally stands.
    s.nextReminderText = "提醒关着";
    EXPECT_EQ(trayReminderText(s), "下次提醒 · 提醒关着");
}

TEST(TrayBottomBar, ShowHideOnlyHereAndPassThroughTitles) {
    auto s = baseSnapshot();
    auto bar = trayBottomBar(s);
    // Stops the test before the optional is dereferenced.
    ASSERT_TRUE(bar.showHide);
    EXPECT_EQ(bar.showHide->title, "在桌面隐藏");
    EXPECT_EQ(bar.passThroughTitle, "防挡穿透");
    EXPECT_EQ(bar.passThroughColor, TrayColor::mutedBrown);
    EXPECT_EQ(bar.quitTitle, "退出");
    // Searches for the shortcut only, so the tooltip's wording may change as long as the keys stay
    // named.
    EXPECT_NE(bar.passThroughTooltip.find("Ctrl+Alt+X"), std::string::npos);
    s.isPlaygroundHidden = true;
    s.isPassThroughModeEnabled = true;
    bar = trayBottomBar(s);
    EXPECT_EQ(bar.showHide->title, "在桌面显示");
    EXPECT_TRUE(bar.showHide->showsPet);
    EXPECT_EQ(bar.passThroughTitle, "防挡穿透 · 开");
    EXPECT_EQ(bar.passThroughColor, TrayColor::buttonBrown);
    // Being away removes the button altogether, whatever the hidden flag left set above says.
    s.isOnMac = false;
    EXPECT_FALSE(trayBottomBar(s).showHide);
}

// --- cards ---

TEST(TrayCards, StandCardBelowAndAtTheThreshold) {
    auto s = baseSnapshot();
    // One minute under the threshold of 45: the card counts hours stood, and the minutes sat move
    // to the progress line.
    s.sedentaryMinutes = 44;
    auto card = trayStandCard(s);
    EXPECT_FALSE(card.pastThreshold);
    EXPECT_EQ(card.subtitle, "站立进度 · 目标 12 小时");
    EXPECT_EQ(card.figure, "5");
    EXPECT_EQ(card.figureUnit, "/12 小时站过了");
    EXPECT_EQ(card.progressLine, "本轮已坐 44 分 · 下次提醒 25 分钟后");
    s.sedentaryMinutes = 45;  // exactly the threshold: the actions
    card = trayStandCard(s);
    EXPECT_TRUE(card.pastThreshold);
    EXPECT_EQ(card.subtitle, "连续没动 · 今日已站 5/12");
    EXPECT_EQ(card.figure, "45");
    EXPECT_EQ(card.figureUnit, "分钟没动了");
    // The minutes are now the main figure, so there is no progress line to repeat them.
    EXPECT_EQ(card.progressLine, std::nullopt);
    EXPECT_EQ(card.stoodUpTitle, "站起来了，别吵");
    EXPECT_EQ(card.pauseTitle, "暂停 1 小时");
}

struct WaterCardCase {
    DrinkSource source;
    // In millilitres whatever the unit. With ounces only the text is converted: 250 / 29.57 is
    // about 8.45, shown as 8 oz.
    std::int64_t amount;
    WaterUnit unit;
    std::string amountText;
    std::string confirm;
};

struct WaterCards : ::testing::TestWithParam<WaterCardCase> {};

// The amount text keeps what was poured, while the button names what will count towards the goal.
TEST_P(WaterCards, ConfirmLabelCountsTheWaterEquivalent) {
    const auto& c = GetParam();
    const auto card = trayWaterCard(baseSnapshot(), c.source, c.amount, c.unit);
    EXPECT_EQ(card.amountText, c.amountText);
    EXPECT_EQ(card.confirmLabel, c.confirm);
}

// Electrolyte counts 1.1 times (500 gives 550) and coffee 0.8 times (300 gives 240). For water the
// equivalent equals the amount, so the label leaves out the "折" part.
INSTANTIATE_TEST_SUITE_P(Table, WaterCards,
                         ::testing::Values(WaterCardCase{DrinkSource::water, 250, WaterUnit::ml, "250 ml", "记入 250 ml"},
                                           WaterCardCase{DrinkSource::electrolyte, 500, WaterUnit::ml, "500 ml", "记入 · 折 550 ml"},
                                           WaterCardCase{DrinkSource::coffee, 300, WaterUnit::ml, "300 ml", "记入 · 折 240 ml"},
                                           WaterCardCase{DrinkSource::water, 250, WaterUnit::oz, "8 oz", "记入 8 oz"}));

TEST(TrayCards, WaterCardHeadingAndPicker) {
    const auto card = trayWaterCard(baseSnapshot(), DrinkSource::tea, 250, WaterUnit::ml);
    EXPECT_EQ(card.title, "今日喝水");
    EXPECT_EQ(card.amounts, "750/2000");
    EXPECT_EQ(card.unit, "ml");
    // An assertion, because the checks below index up to chip 4.
    ASSERT_EQ(card.chips.size(), 5u);  // no milk
    EXPECT_EQ(card.chips[0].title, "水");
    EXPECT_EQ(card.chips[4].source, DrinkSource::electrolyte);
    // Chip 3 is tea, the source passed in. The selection follows the argument and not a default.
    EXPECT_TRUE(card.chips[3].selected);
    EXPECT_FALSE(card.chips[0].selected);
    EXPECT_EQ(drinkDefaultAmountML(DrinkSource::protein), 350);
    EXPECT_EQ(drinkDefaultAmountML(DrinkSource::electrolyte), 500);
}

TEST(TrayCards, StretchCardWhileThePetIsOnItsWay) {
    auto card = trayStretchCard(baseSnapshot(), false);
    // No headphone motion reaches this desktop: the set is done watching the pet.
    EXPECT_EQ(card.subtitle, "8 个颈肩动作 · 看着 ta 做");
    EXPECT_EQ(card.count, "3");
    EXPECT_EQ(card.countUnit, "组今天一起拉伸");
    EXPECT_EQ(card.buttonTitle, "一起拉伸");
    EXPECT_TRUE(card.buttonEnabled);
    // The second argument says the pet is already coming: the button changes its title and is
    // disabled, so the set cannot be started twice from it.
    card = trayStretchCard(baseSnapshot(), true);
    EXPECT_EQ(card.buttonTitle, "正在赶过来…");
    EXPECT_FALSE(card.buttonEnabled);
}

// --- update strip ---

struct StripCase {
    const char* name;
    TrayUpdateState::Phase phase;
    // False once the strip was dismissed. That hides the available and ready strips, but a running
    // download is shown regardless.
    bool badge;
    // A forced update still shows its strip but offers no dismiss control.
    bool forced;
    std::optional<std::string> summary;
    // When false, no strip may exist, and the colour, title and dismiss values of the row are
    // fillers that are not compared.
    bool shown;
    TrayColor color;
    std::string title;
    bool dismiss;
};

struct Strips : ::testing::TestWithParam<StripCase> {};

TEST_P(Strips, ByPhase) {
    const auto& c = GetParam();
    TrayUpdateState u;
    u.phase = c.phase;
    u.hasUpdateBadge = c.badge;
    u.forceUpdate = c.forced;
    u.summary = c.summary;
    // Version and percentage are set for all phases, though only the downloading title uses the
    // 37.
    u.latestVersion = "2.1";
    u.progressPercent = 37;
    const auto strip = trayUpdateStrip(u);
    ASSERT_EQ(strip.has_value(), c.shown);
    // Rows that expect no strip end here, since the optional is empty.
    if (!strip) return;
    EXPECT_EQ(strip->color, c.color);
    EXPECT_EQ(strip->title, c.title);
    EXPECT_EQ(strip->showsDismiss, c.dismiss);
    if (c.phase == TrayUpdateState::Phase::available) {
        // An absent summary must stay absent and not turn into an empty text.
        EXPECT_EQ(strip->subtitle, c.summary);
    }
}

using P = TrayUpdateState::Phase;
// The phase is decisive before the badge: "error" has its badge set and still shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Strips,
    ::testing::Values(StripCase{"available", P::available, true, false, "修了点小毛病", true, TrayColor::amber, "有新版本 v2.1", true},
                      StripCase{"availableNoSummary", P::available, true, false, std::nullopt, true, TrayColor::amber, "有新版本 v2.1", true},
                      StripCase{"forced", P::available, true, true, std::nullopt, true, TrayColor::amber, "有新版本 v2.1", false},
                      StripCase{"dismissed", P::available, false, false, std::nullopt, false, TrayColor::amber, "", false},
                      StripCase{"downloadingDismissed", P::downloading, false, false, std::nullopt, true, TrayColor::lightPaper, "正在下载 v2.1 · 37%", false},
                      StripCase{"ready", P::readyToInstall, true, false, std::nullopt, true, TrayColor::green, "v2.1 安装包已就绪", false},
                      StripCase{"readyDismissed", P::readyToInstall, false, false, std::nullopt, false, TrayColor::green, "", false},
                      StripCase{"idle", P::idle, false, false, std::nullopt, false, TrayColor::amber, "", false},
                      StripCase{"checking", P::checking, false, false, std::nullopt, false, TrayColor::amber, "", false},
                      StripCase{"upToDate", P::upToDate, false, false, std::nullopt, false, TrayColor::amber, "", false},
                      StripCase{"error", P::error, true, false, std::nullopt, false, TrayColor::amber, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The version is outside text and must be inserted literally. Used as part of a format string,
// "%@%lld" would be read as placeholders for arguments that do not exist.
TEST(TrayStrip, AVersionWithFormatCharactersIsShownAsItIs) {
    TrayUpdateState u;
    u.phase = P::available;
    u.hasUpdateBadge = true;
    u.latestVersion = "%@%lld";
    EXPECT_EQ(trayUpdateStrip(u)->title, "有新版本 v%@%lld");
}

// --- springs ---

TEST(TraySprings, PopOvershootsTheTileMorphBarelyBothSettle) {
    PaperSpringValue pop(MacTrayPopover::kPopSpring, 0);
    PaperSpringValue tile(MacTrayPopover::kTileSpring, 0);
    // Both springs leave 0 for 1 at time 0. The values are read by time, so no clock has to run.
    pop.setTarget(1, 0);
    tile.setTarget(1, 0);
    EXPECT_EQ(pop.value(0), 0);
    double popPeak = 0;
    double tilePeak = 0;
    // Sampling every 5 ms up to 1.5 s is fine enough to catch the peak between two samples
    // closely.
    for (double t = 0; t < 1.5; t += 0.005) {
        popPeak = std::max(popPeak, pop.value(t));
        tilePeak = std::max(tilePeak, tile.value(t));
    }
    // The pop must pass its target by more than a tenth, the tile by something above zero but
    // under 3 percent, or frames would visibly swing past their places.
    EXPECT_GT(popPeak, 1.1);
    EXPECT_GT(tilePeak, 1.0);
    EXPECT_LT(tilePeak, 1.03);
    // Asks about 0.2 s after sampling up to 1.5 s, so a reading must not depend on those before
    // it.
    EXPECT_TRUE(pop.isMoving(0.2));
    EXPECT_FALSE(pop.isMoving(1.5));
    EXPECT_FALSE(tile.isMoving(1.5));
    // Exact equality: a settled spring reports its target itself and not a value creeping towards
    // it.
    EXPECT_EQ(tile.value(1.5), 1);
}

}  // namespace
}  // namespace nappaw
