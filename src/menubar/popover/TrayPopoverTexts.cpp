/*
 * Turns plain snapshots of the tray's state into the texts, colours, button commands and card
 * contents that a view can draw directly. The functions keep no state of their own: what they
 * return follows from their arguments, the constants and the localized wording. Most of them pick
 * a case by a fixed priority of flags, then fill a localized format with numbers already converted
 * to text. Small shared helpers decide the sitting threshold, the fish pause and the update
 * strip's visibility, so the places that depend on them switch together.
 */
#include "menubar/popover/TrayPopoverTexts.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "base/Text.hpp"
#include "presence/PresenceTexts.hpp"

namespace nappaw {

namespace {

// Looks up the localized format first and fills the placeholders afterwards, so a translation can
// word the whole sentence. The values are views: temporaries written inside the braces of a call
// live until that call's full expression ends, which covers the formatting.
std::string trayTextsFormat(std::string_view format, std::string_view comment,
                            std::initializer_list<std::string_view> values) {
    return fillFormat(localized(format, comment), values);
}

// Placeholders such as %lld receive text here, not integers, so each number passes through this
// first. The digits are not grouped: 1500 becomes "1500".
std::string trayTextsNumber(std::int64_t n) { return std::to_string(n); }
}  // namespace

std::string_view rawValue(TrayTile tile) {
    switch (tile) {
        case TrayTile::stretch: return "stretch";
        case TrayTile::water: return "water";
        case TrayTile::stand: return "stand";
    }
    // Reached only by a value outside the enumerators; the switch has no default label, so a
    // compiler's switch warning can point out a tile added later.
    return "stretch";
}

TrayRgb trayRgb(TrayColor color) {
    switch (color) {
        case TrayColor::cream: return {255, 244, 224};
        case TrayColor::ink: return {28, 23, 20};
        case TrayColor::mutedBrown: return {92, 74, 58};
        case TrayColor::buttonBrown: return {110, 79, 56};
        case TrayColor::paperShade: return {221, 205, 193};
        case TrayColor::amber: return {255, 213, 140};
        case TrayColor::lightPaper: return {244, 236, 223};
        case TrayColor::green: return {168, 224, 192};
        case TrayColor::skyBlue: return {180, 224, 247};
        case TrayColor::pink: return {255, 201, 211};
        case TrayColor::lavender: return {218, 205, 247};
        case TrayColor::systemRed: return {255, 59, 48};
    }
    // Black stands in for a value outside the enumerators.
    return {0, 0, 0};
}

// The amount arrives in millilitres whatever the unit; the unit only decides how it is written.
// Callers therefore do their arithmetic in millilitres and convert last.
std::string trayAmountWithUnit(WaterUnit unit, std::int64_t ml) {
    std::string text = waterAmountText(unit, ml);
    text += ' ';
    text += waterUnitLabel(unit);
    return text;
}

// --- tiles ---

std::string trayStretchCountUnit(std::optional<std::string_view> firstPreferredLanguage) {
    // Besides a missing language this covers tags shorter than two characters, which the indexing
    // below could not read.
    if (!firstPreferredLanguage || firstPreferredLanguage->size() < 2) return {};
    // The cast to unsigned char is required: std::tolower is undefined for negative values other
    // than EOF, and a plain char may be negative.
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Only the first two letters count, in either case: "zh-Hans" and "ZH" go on to the unit,
    // while "en-US" gets an empty one.
    if (lower((*firstPreferredLanguage)[0]) != 'z' || lower((*firstPreferredLanguage)[1]) != 'h') return {};
    return localized("次", "轻吊牌拉伸次数单位");
}

bool trayIsPastSedentaryThreshold(const TrayPopoverSnapshot& snapshot) {
    // The threshold minute itself counts as past: with a threshold of 15, 14 minutes is below and
    // 15 is past. The stand tile and the stand card both ask here, so they change over at the same
    // minute.
    return snapshot.sedentaryMinutes >= snapshot.sedentaryThresholdMinutes;
}

// Builds one tile's figure in two forms: value and unit apart, and a single compact text. The
// flash flag affects only the water tile's tint, and the language only the stretch tile's unit.
TrayTileStat trayTileStat(TrayTile tile, const TrayPopoverSnapshot& snapshot, WaterUnit unit, bool flashWaterDone,
                          std::optional<std::string_view> firstPreferredLanguage) {
    TrayTileStat stat;
    switch (tile) {
        case TrayTile::stretch:
            stat.title = localized("拉伸", "轻吊牌数字卡标题：今日拉伸");
            stat.value = trayTextsNumber(snapshot.todayTally.stretch);
            stat.unit = trayStretchCountUnit(firstPreferredLanguage);
            // No space is added, and the unit may be empty: a count of 3 reads "3次" with the
            // Chinese unit and "3" without one.
            stat.compactText = stat.value + stat.unit;
            stat.tint = TrayColor::pink;
            break;
        case TrayTile::water:
            stat.title = localized("喝水", "轻吊牌数字卡标题：今日喝水");
            stat.value = waterAmountText(unit, snapshot.todayTally.waterML);
            stat.unit = std::string(waterUnitLabel(unit));
            stat.compactText = stat.value + " " + stat.unit;
            stat.tint = flashWaterDone ? TrayColor::green : TrayColor::skyBlue;
            break;
        case TrayTile::stand:
            if (!trayIsPastSedentaryThreshold(snapshot)) {
                stat.title = localized("站立", "轻吊牌数字卡标题：今日站立");
                stat.value = trayTextsNumber(snapshot.todayTally.stand);
                // The goal travels in the unit with its slash, so 5 stands towards a goal of 12
                // give the value "5", the unit "/12" and the compact text "5/12".
                stat.unit = "/" + trayTextsNumber(snapshot.standGoalHours);
                stat.compactText = stat.value + stat.unit;
                stat.tint = TrayColor::amber;
            } else {
                // Past the threshold the same tile changes its meaning from stands today to
                // minutes sat, so title, value, unit and tint must all switch together.
                stat.title = localized("静坐", "轻吊牌久坐态数字卡标题");
                stat.value = trayTextsNumber(snapshot.sedentaryMinutes);
                stat.unit = localized("分", "分钟单位");
                stat.compactText = trayTextsFormat("%lld分", "轻吊牌紧凑静坐分钟", {stat.value});
                stat.tint = TrayColor::lavender;
            }
            break;
    }
    return stat;
}

// The remaining tiles keep the order of kAllTrayTiles whichever one is open.
std::vector<TrayTile> trayCompactTiles(TrayTile open) {
    std::vector<TrayTile> tiles;
    for (const TrayTile tile : kAllTrayTiles)
        if (tile != open) tiles.push_back(tile);
    return tiles;
}

// --- peek window ---

TrayPeekPose trayPeekPose(std::string_view effectiveSkinID) {
    // Only the builtin skin's exact ID gives the idle pose; any other ID, an empty one too, gives
    // the happy pose unless it equals that constant.
    return effectiveSkinID == kTrayBuiltinSkinID ? TrayPeekPose::idle : TrayPeekPose::happy;
}

std::string trayPeekPlaceText(const TrayPopoverSnapshot& snapshot) {
    if (snapshot.isOnMac) return localized("在这台电脑", "探头纸窗位置记号：宠物在本机电脑上");
    return trayTextsFormat("在%@", "探头纸窗位置记号：宠物在另一台设备上",
                           {std::string(presencePlaceAfterAt(snapshot.awayPlaceLabel))});
}

std::optional<std::string> trayPeekSittingText(const TrayPopoverSnapshot& snapshot) {
    // The sitting time is left out while the pet is away or hidden, so callers must handle an
    // absent text.
    if (!snapshot.isOnMac || snapshot.isPlaygroundHidden) return std::nullopt;
    return trayTextsFormat("· 坐了 %lld 分", "探头纸窗顶部：本轮连续用电脑分钟数",
                           {trayTextsNumber(snapshot.sedentaryMinutes)});
}

// The first matching case wins: a recent drink line, then the pet being away, then hidden, then
// water still missing, and last the sitting time. Moving a check changes which line shows when
// several hold; a pet that is both away and hidden gets the away line.
std::string trayPeekLine(const TrayPopoverSnapshot& snapshot, const std::optional<std::string>& recentDrinkLine,
                         WaterUnit unit) {
    if (recentDrinkLine) return *recentDrinkLine;
    if (!snapshot.isOnMac) return localized("叫我一声，我就走过来陪你。", "探头纸窗 77 台词：不在本机时");
    if (snapshot.isPlaygroundHidden)
        return localized("我先躲起来了。忙完再叫我出来。", "探头纸窗 77 台词：游乐场隐藏时");
    // Stored totals are bounded by the day's record; a negative remainder means the goal is met.
    const std::int64_t remaining = snapshot.todayTally.waterML >= snapshot.drinkGoalML
                                       ? 0
                                       : snapshot.drinkGoalML - snapshot.todayTally.waterML;
    // With a goal of 2000 ml and 1500 ml drunk, 500 ml remain and are named in the line. At 2000
    // or 2300 ml the remainder is 0 and the sitting time decides.
    if (remaining > 0)
        return trayTextsFormat("还差 %@。我盯着水碗呢。", "探头纸窗 77 台词：今日还差多少水",
                               {trayAmountWithUnit(unit, remaining)});
    // This limit is fixed and independent of the snapshot's sedentary threshold: 29 minutes still
    // gives the water line, 30 gives the sitting line.
    if (snapshot.sedentaryMinutes < 30)
        return localized("水喝够了。点下面还能换家具。", "探头纸窗 77 台词：今日喝水已达标");
    return trayTextsFormat("坐了 %lld 分钟了。起来晃一晃。", "探头纸窗 77 台词：连续坐了超过 30 分钟",
                           {trayTextsNumber(snapshot.sedentaryMinutes)});
}

TrayPetPose trayPetPose(bool peekedIn, bool happyBounce) {
    TrayPetPose pose;
    // The bounce overrides only the scale, making the pet wider and flatter. Offset and opacity
    // below still follow peekedIn, so a bounce while the pet is not peeked in stays at opacity 0.
    if (happyBounce) {
        pose.scaleX = 1.06;
        pose.scaleY = 0.9;
    } else if (peekedIn) {
        pose.scaleX = 1;
        pose.scaleY = 1;
    } else {
        pose.scaleX = 0.94;
        pose.scaleY = 1.06;
    }
    pose.offsetX = -4;
    // Peeking in moves the vertical offset from 76 to 14, a travel of 62, while the opacity goes
    // from 0 to 1.
    pose.offsetY = peekedIn ? 14 : 76;
    pose.opacity = peekedIn ? 1 : 0;
    return pose;
}

// --- quick actions ---

std::array<TrayQuickButton, 4> trayQuickButtons(const TrayPopoverSnapshot& snapshot, bool awaitingStretch,
                                                WaterUnit unit) {
    const TrayTint amber{TrayColor::amber, 1};
    const TrayTint shade{TrayColor::paperShade, 0.42};
    TrayQuickButton drink;
    drink.slot = TrayQuickSlot::drink;
    // The title names the default amount for water, converted to the chosen unit.
    drink.title = trayTextsFormat("喝了 %@", "轻吊牌快捷按钮：记录喝一杯水",
                                  {trayAmountWithUnit(unit, drinkDefaultAmountML(DrinkSource::water))});
    drink.tint = {TrayColor::skyBlue, 1};
    drink.command = TrayQuickCommand::logWater;

    TrayQuickButton pet;
    pet.slot = TrayQuickSlot::pet;
    pet.tint = amber;
    pet.closesPopover = true;
    // Order matters here: being away comes before being hidden, and hidden before an active wand.
    // A hidden pet whose wand is still active therefore offers to show the pet, not to stop the
    // wand.
    if (!snapshot.isOnMac) {
        pet.title = localized("叫 ta 过来", "轻吊牌快捷按钮：把宠物叫到这台电脑");
        pet.command = TrayQuickCommand::callPetOver;
    } else if (snapshot.isPlaygroundHidden) {
        pet.title = localized("在桌面显示", "轻吊牌快捷按钮：恢复显示桌面宠物");
        pet.command = TrayQuickCommand::showPetOnDesktop;
    } else if (snapshot.isManualWandActive) {
        pet.title = localized("停止 (Esc)", "轻吊牌快捷按钮：提前结束 10 秒逗猫棒");
        pet.command = TrayQuickCommand::stopWand;
    } else {
        pet.title = localized("逗 ta 10 秒", "轻吊牌快捷按钮：开启 10 秒逗猫棒");
        pet.command = TrayQuickCommand::startWand;
    }

    TrayQuickButton stretch;
    stretch.slot = TrayQuickSlot::stretch;
    stretch.tint = shade;
    // While the pet is on its way the button is both disabled and given no command, so neither
    // path can ask for a second stretch. Only the other branch marks the popover to close.
    if (awaitingStretch) {
        stretch.title = localized("正在赶过来…", "轻吊牌快捷按钮：正在赶来一起拉伸");
        stretch.dimmed = true;
        stretch.enabled = false;
        stretch.opacity = 0.55;
        stretch.command = TrayQuickCommand::none;
    } else {
        stretch.title = localized("一起拉伸", "轻吊牌快捷按钮：铺垫子一起拉伸");
        stretch.command = TrayQuickCommand::openStretch;
        stretch.closesPopover = true;
    }

    TrayQuickButton reminders;
    reminders.slot = TrayQuickSlot::reminders;
    reminders.tint = shade;
    if (snapshot.isReminderPaused) {
        reminders.title = localized("恢复提醒", "轻吊牌快捷按钮：恢复久坐提醒");
        reminders.command = TrayQuickCommand::resumeReminders;
    } else {
        reminders.title = localized("暂停 1 小时", "轻吊牌快捷按钮：暂停久坐提醒 1 小时");
        reminders.command = TrayQuickCommand::pauseReminders;
    }
    // The array order is fixed, and each button also carries its slot, so a caller can identify it
    // without relying on the index.
    return {drink, pet, stretch, reminders};
}

// --- status line and bottom bar ---

bool trayFishIsPaused(const TrayPopoverSnapshot& snapshot, const TrayFishState& fish) {
    // Either source is enough to pause: the menu snapshot or the fish wallet.
    return snapshot.fishPaused || fish.isPaused;
}

std::string trayFishPillText(const TrayPopoverSnapshot& snapshot, const TrayFishState& fish) {
    if (trayFishIsPaused(snapshot, fish)) return localized("小鱼干暂停", "轻吊牌状态行：小鱼干暂停使用");
    // The three numbers fill the format in order: balance, awarded today, daily cap. A balance of
    // 25 with 3 of 8 awarded reads "25 · 3/8"; while paused no numbers show at all.
    return trayTextsFormat("%lld · %lld/%lld", "轻吊牌状态行：小鱼干余额与今日进度紧凑文案",
                           {trayTextsNumber(fish.displayBalance), trayTextsNumber(fish.todayAwarded),
                            trayTextsNumber(fish.todayCap)});
}

std::string trayReminderText(const TrayPopoverSnapshot& snapshot) {
    return trayTextsFormat("下次提醒 · %@", "轻吊牌状态行：下一次久坐提醒倒计时", {snapshot.nextReminderText});
}

TrayBottomBar trayBottomBar(const TrayPopoverSnapshot& snapshot) {
    TrayBottomBar bar;
    // The show or hide choice is filled in only when the pet is on this computer. Its flag goes
    // with the title: true for showing the pet, false for hiding it.
    if (snapshot.isOnMac) {
        if (snapshot.isPlaygroundHidden)
            bar.showHide = TrayBottomBar::ShowHide{localized("在桌面显示", "轻吊牌底部按钮：恢复显示桌面宠物"), true};
        else
            bar.showHide = TrayBottomBar::ShowHide{localized("在桌面隐藏", "轻吊牌底部按钮：临时隐藏桌面宠物"), false};
    }
    if (snapshot.isPassThroughModeEnabled) {
        bar.passThroughTitle = localized("防挡穿透 · 开", "轻吊牌底部开关：专注防挡穿透已开启");
        bar.passThroughColor = TrayColor::buttonBrown;
    } else {
        bar.passThroughTitle = localized("防挡穿透", "轻吊牌底部开关：专注防挡穿透未开启");
        bar.passThroughColor = TrayColor::mutedBrown;
    }
    bar.passThroughTooltip = localized("开启后，背后有窗口时鼠标移过会自动极低透明穿透（快捷键 Ctrl+Alt+X）",
                                       "防挡穿透按钮悬停提示");
    bar.quitTitle = localized("退出", "轻吊牌底部按钮：退出应用");
    return bar;
}

// --- opened cards ---

std::string trayCollapseTitle() { return localized("收起", "Mac 展开卡收起按钮"); }

// One card with two faces. Below the threshold the large figure is today's stands; past it, the
// figure is the minutes sat and the stands move into the subtitle. With a threshold of 15, 20
// minutes sat and 3 of 12 stands, the figure is "20" and the subtitle carries 3/12.
TrayStandCard trayStandCard(const TrayPopoverSnapshot& snapshot) {
    TrayStandCard card;
    const std::string goal = trayTextsNumber(snapshot.standGoalHours);
    const std::string stands = trayTextsNumber(snapshot.todayTally.stand);
    const std::string minutes = trayTextsNumber(snapshot.sedentaryMinutes);
    card.pastThreshold = trayIsPastSedentaryThreshold(snapshot);
    if (!card.pastThreshold) {
        card.subtitle = trayTextsFormat("站立进度 · 目标 %lld 小时", "Mac 站立展开卡副标题", {goal});
        card.figure = stands;
        card.figureUnit = trayTextsFormat("/%lld 小时站过了", "Mac 站立展开卡单位", {goal});
        card.progressLine = trayTextsFormat("本轮已坐 %lld 分 · 下次提醒 %@", "Mac 站立展开卡说明",
                                            {minutes, snapshot.nextReminderText});
    } else {
        // The format takes stands first and goal second, the order the fraction is read in. The
        // progress line is left unset on this face.
        card.subtitle = trayTextsFormat("连续没动 · 今日已站 %lld/%lld", "Mac 久坐展开卡副标题", {stands, goal});
        card.figure = minutes;
        card.figureUnit = localized("分钟没动了", "Mac 久坐展开卡单位");
    }
    // Both button titles are filled on either face; pastThreshold tells the view which face it
    // has.
    card.stoodUpTitle = localized("站起来了，别吵", "Mac 久坐展开卡主按钮");
    card.pauseTitle = localized("暂停 1 小时", "Mac 久坐展开卡推迟按钮");
    return card;
}

TrayWaterCard trayWaterCard(const TrayPopoverSnapshot& snapshot, DrinkSource selected, std::int64_t amountML,
                            WaterUnit unit) {
    TrayWaterCard card;
    card.title = localized("今日喝水", "Mac 喝水展开卡标题");
    // Both amounts are written without a unit, which goes separately into the card, so they must
    // use the same one.
    card.amounts = waterAmountText(unit, snapshot.todayTally.waterML) + "/" + waterAmountText(unit, snapshot.drinkGoalML);
    card.unit = std::string(waterUnitLabel(unit));
    // Chips follow the order of kTrayPickerDrinkSources. If the selected kind is not in that list,
    // no chip is marked.
    for (const DrinkSource source : kTrayPickerDrinkSources)
        card.chips.push_back({source, drinkDisplayName(source), source == selected});
    card.amountText = trayAmountWithUnit(unit, amountML);
    // The comparison is made in millilitres, before any rounding for display. If a 300 ml drink
    // counted as 240 ml, the button would name the 240; when both are equal it names the amount
    // itself.
    const std::int64_t hydration = drinkHydrationML(selected, amountML);
    if (hydration == amountML)
        card.confirmLabel = trayTextsFormat("记入 %@", "Mac 喝水设计 1 确认按钮", {card.amountText});
    else
        card.confirmLabel = trayTextsFormat("记入 · 折 %@", "Mac 喝水设计 1 折算确认按钮",
                                            {trayAmountWithUnit(unit, hydration)});
    return card;
}

TrayStretchCard trayStretchCard(const TrayPopoverSnapshot& snapshot, bool awaitingStretch) {
    TrayStretchCard card;
    // No headphone motion reaches this desktop, so the set is always done watching the pet.
    card.subtitle = localized("8 个颈肩动作 · 看着 ta 做", "Mac 拉伸展开卡副标题");
    card.count = trayTextsNumber(snapshot.todayTally.stretch);
    card.countUnit = localized("组今天一起拉伸", "Mac 拉伸展开卡单位");
    card.buttonTitle = awaitingStretch ? localized("正在赶过来…", "Mac 拉伸展开卡主按钮：正在赶来")
                                       : localized("一起拉伸", "Mac 拉伸展开卡主按钮");
    // Tied to the same flag as the title, so the waiting text never appears on a button that can
    // be pressed.
    card.buttonEnabled = !awaitingStretch;
    return card;
}

// --- update strip and den entry ---

bool trayShowsUpdateStrip(const TrayUpdateState& update) {
    switch (update.phase) {
        case TrayUpdateState::Phase::downloading: return true;
        case TrayUpdateState::Phase::available:
        case TrayUpdateState::Phase::readyToInstall: return update.hasUpdateBadge;
        case TrayUpdateState::Phase::idle:
        case TrayUpdateState::Phase::checking:
        case TrayUpdateState::Phase::upToDate:
        case TrayUpdateState::Phase::error: return false;
    }
    return false;
}

std::optional<TrayUpdateStrip> trayUpdateStrip(const TrayUpdateState& update) {
    // This gate decides visibility, so an available or ready release without its badge ends here
    // and the switch below only chooses the contents.
    if (!trayShowsUpdateStrip(update)) return std::nullopt;
    TrayUpdateStrip strip;
    switch (update.phase) {
        case TrayUpdateState::Phase::available:
            strip.color = TrayColor::amber;
            strip.redDot = true;
            strip.title = trayTextsFormat("有新版本 v%@", "Mac 官网版托盘更新薄条标题", {update.latestVersion});
            // The summary is optional, so an available release may have a strip with no subtitle.
            strip.subtitle = update.summary;
            strip.trailing = TrayUpdateStrip::Trailing::downloadPill;
            strip.trailingText = localized("下载更新", "Mac 官网版托盘更新薄条按钮");
            // A forced release cannot be dismissed. The help text is filled in regardless, so the
            // flag is what decides whether the control appears.
            strip.showsDismiss = !update.forceUpdate;
            strip.dismissHelp = localized("此版本不再提示红点", "隐藏当前版本红点提示");
            break;
        case TrayUpdateState::Phase::downloading:
            strip.color = TrayColor::lightPaper;
            // The percentage is clamped before it is written: 130 reads as 100 and -5 as 0. This
            // case sets neither the red dot nor the dismiss control.
            strip.title = trayTextsFormat("正在下载 v%@ · %lld%%", "Mac 官网版托盘下载进度标题",
                                          {update.latestVersion,
                                           trayTextsNumber(std::clamp(update.progressPercent, 0, 100))});
            strip.subtitle = localized("下载完成后在文件夹里显示安装包", "Mac 官网版托盘下载副说明");
            strip.trailing = TrayUpdateStrip::Trailing::downloadingTag;
            strip.trailingText = localized("下载中…", "下载中标签");
            break;
        case TrayUpdateState::Phase::readyToInstall:
            strip.color = TrayColor::green;
            strip.redDot = true;
            strip.title = trayTextsFormat("v%@ 安装包已就绪", "Mac 官网版安装包就绪标题", {update.latestVersion});
            strip.subtitle = localized("点一下显示安装包安装", "Mac 官网版安装包就绪副说明");
            strip.trailing = TrayUpdateStrip::Trailing::openPill;
            strip.trailingText = localized("显示安装包", "打开下载好的安装包按钮");
            break;
        // The gate above already returns for these phases; naming them keeps the switch complete
        // without a default label.
        case TrayUpdateState::Phase::idle:
        case TrayUpdateState::Phase::checking:
        case TrayUpdateState::Phase::upToDate:
        case TrayUpdateState::Phase::error: return std::nullopt;
    }
    return strip;
}

std::string trayDenButtonTitle() { return localized("打开桌面小窝", "菜单栏轻吊牌主按钮：打开可视化桌面小窝与货架"); }
// Same wording as the button title plus a trailing arrow, with its own translation note, so the
// two are localized separately.
std::string trayDenLinkTitle() { return localized("打开桌面小窝 ›", "展开分类态底部打开桌面小窝文字入口"); }

}  // namespace nappaw
