/*
 * Turns a snapshot of the day's figures into the texts, colours and button actions of the today
 * page. The small helpers at the top convert settings and readings into goals and minutes. The
 * card builders then read a DenTodayFigures without changing it, so the same snapshot yields
 * matching numbers on summary cards, chips and focus cards. Whether sitting is due, reminders are
 * paused or the flash is running arrives as a flag in that snapshot; the builders only choose
 * wording and colours from it.
 */
#include "den/today/DenTodayFigures.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/Text.hpp"

namespace nappaw {

namespace {

constexpr std::int64_t kTodayFiguresMinutesPerDay = 1440;

// C++ remainders take the sign of the dividend, so -60 % 1440 is -60; adding the modulus gives
// 1380. The result lies in 0 to modulus - 1 for a positive modulus.
std::int64_t todayFiguresFloorMod(std::int64_t value, std::int64_t modulus) {
    const std::int64_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

// The values are views, often of temporary strings. Those temporaries last until the end of the
// calling expression, and the result is an owned string, so callers may pass
// todayFiguresNumber(...) inline.
std::string todayFiguresFormat(std::string_view format, std::string_view comment,
                               std::initializer_list<std::string_view> values) {
    return fillFormat(localized(format, comment), values);
}

std::string todayFiguresNumber(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::string_view rawValue(TodayFocus focus) {
    switch (focus) {
        case TodayFocus::stretch: return "stretch";
        case TodayFocus::water: return "water";
        case TodayFocus::stand: return "stand";
    }
    // Reached only by a value outside the three enumerators; it is treated as stretch, as in
    // todayFocusOrder.
    return "stretch";
}

// Searches with rawValue itself, so the two directions cannot drift apart. The match is exact and
// case-sensitive: "Water" or an empty string gives nullopt.
std::optional<TodayFocus> todayFocusFromRaw(std::string_view raw) {
    for (const TodayFocus focus : kAllTodayFocus) {
        if (rawValue(focus) == raw) return focus;
    }
    return std::nullopt;
}

int todayFocusOrder(TodayFocus focus) {
    switch (focus) {
        case TodayFocus::stretch: return 1;
        case TodayFocus::water: return 2;
        case TodayFocus::stand: return 3;
    }
    return 1;
}

std::string todayCardGeometryID(TodayFocus focus) { return "todayCard-" + std::string(rawValue(focus)); }

// With water focused, the result is stretch, then stand.
std::vector<TodayFocus> todayStripKinds(TodayFocus focused) {
    std::vector<TodayFocus> kinds;
    for (const TodayFocus kind : kAllTodayFocus) {
        if (kind != focused) kinds.push_back(kind);
    }
    return kinds;
}

// --- Figures ---

std::int64_t todayStandGoalHours(const ReminderSettings::DayWindow& activeHours) {
    // The outer modulo handles windows that cross midnight: 22:00 to 06:00 is 360 - 1320 = -960,
    // which becomes 480 minutes, or 8 hours. Equal start and end give 0 and so a goal of 1, not
    // 24. Part hours are dropped: 119 minutes also gives 1. The goal is therefore never 0.
    const std::int64_t length =
        todayFiguresFloorMod(todayFiguresFloorMod(activeHours.endMinute, kTodayFiguresMinutesPerDay) -
                                 todayFiguresFloorMod(activeHours.startMinute, kTodayFiguresMinutesPerDay),
                             kTodayFiguresMinutesPerDay);
    return length > 59 ? length / 60 : 1;
}

std::int64_t todayWaterGoalML(const ReminderSettings& settings) { return settings.drinkGoalMLForReminders(); }

std::int64_t todaySittingMinutes(double sedentarySeconds) {
    // Written as a negated test because every comparison with NaN is false, so NaN returns 0 here
    // along with zero and negative readings.
    if (!(sedentarySeconds > 0)) return 0;
    const double minutes = std::trunc(sedentarySeconds / 60.0);
    // A reading past any real sitting time stays a finite whole number.
    return minutes >= 9.0e15 ? static_cast<std::int64_t>(9.0e15) : static_cast<std::int64_t>(minutes);
}

std::int64_t todaySedentaryThresholdMinutes(const ReminderSettings& settings) {
    // A stored 5 becomes 15, while 50 stays 50.
    return std::max<std::int64_t>(settings.sedentaryMinutes, kTodayMinSedentaryMinutes);
}

double todayHeroSize(double scaledSize) { return std::min(scaledSize, kTodayMaxHeroSize); }

std::string todayAmountLabel(WaterUnit unit, std::int64_t ml) {
    return waterAmountText(unit, ml) + " " + std::string(waterUnitLabel(unit));
}

// --- The page's cards ---

TodayCardTexts todayCardTexts(TodayFocus kind, const DenTodayFigures& f) {
    TodayCardTexts t;
    // Each case fills both the summary card and the chip, so a new kind needs all eight fields.
    switch (kind) {
        case TodayFocus::stretch:
            t.title = localized("拉伸", "今日记录三等分卡：拉伸");
            t.value = todayFiguresNumber(f.tally.stretch);
            t.unit = localized("组", "今日记录拉伸单位");
            // No headphone motion reaches this desktop: the set is done watching the pet.
            t.subtitle = localized("看着 ta 做", "今日记录拉伸副标");
            t.chipLabel = localized("拉伸", "今日记录顶条：拉伸");
            t.chipValue = todayFiguresFormat("%lld 组", "今日记录顶条拉伸数值", {todayFiguresNumber(f.tally.stretch)});
            t.colour = PaperInk::pink;
            t.chipColour = PaperInk::pink;
            break;
        case TodayFocus::water: {
            const std::string water = waterAmountText(f.unit, f.tally.waterML);
            const std::string goal = todayAmountLabel(f.unit, f.waterGoalML);
            t.title = localized("喝水", "今日记录三等分卡：喝水");
            t.value = water;
            t.unit = "/" + goal;
            t.subtitle = localized("点一下选饮品", "今日记录喝水副标");
            t.chipLabel = localized("喝水", "今日记录顶条：喝水");
            t.chipValue = water + "/" + goal;
            // Only the water card reacts to the flash here; its chip stays sky. The focus card
            // tint differs, turning mint for whichever kind is open.
            t.colour = f.flashTodayDone ? PaperInk::mint : PaperInk::sky;
            t.chipColour = PaperInk::sky;
            break;
        }
        case TodayFocus::stand:
            // One kind has two faces: minutes sat when a break is due, otherwise hours stood
            // against the goal. Title, number, unit and chip switch together, so minutes are never
            // paired with the hours unit.
            if (f.isSedentaryDue) {
                t.title = localized("已静坐", "今日记录三等分卡：已静坐");
                t.value = todayFiguresNumber(f.sittingMinutes);
                t.unit = localized("分", "今日记录久坐分钟单位");
                t.subtitle = localized("起身走两步吧", "今日记录久坐副标");
                t.chipLabel = localized("已静坐", "今日记录顶条：已静坐");
                t.chipValue =
                    todayFiguresFormat("%lld 分", "今日记录顶条静坐分钟", {todayFiguresNumber(f.sittingMinutes)});
                t.colour = PaperInk::lavender;
            } else {
                t.title = localized("站立", "今日记录三等分卡：站立");
                t.value = todayFiguresNumber(f.tally.stand);
                t.unit = todayFiguresFormat("/%lld 时", "今日记录站立目标后缀", {todayFiguresNumber(f.standGoalHours)});
                t.subtitle = localized("与手机手表同步", "今日记录站立副标");
                t.chipLabel = localized("站立", "今日记录顶条：站立");
                // Values are listed in placeholder order, hours stood before the goal; with 3 of
                // 14 the chip reads "3/14 时".
                t.chipValue = todayFiguresFormat("%lld/%lld 时", "今日记录顶条站立数值",
                                                 {todayFiguresNumber(f.tally.stand), todayFiguresNumber(f.standGoalHours)});
                t.colour = PaperInk::honey;
            }
            // Set after both branches, so the chip follows the lavender or honey choice.
            t.chipColour = t.colour;
            break;
    }
    return t;
}

PaperColor todayFocusTint(TodayFocus kind, bool isSedentaryDue, bool flashTodayDone) {
    // Tested before the kind, so the flash also hides the lavender of a due stand card.
    if (flashTodayDone) return PaperInk::mint;
    switch (kind) {
        case TodayFocus::stretch: return PaperInk::pink;
        case TodayFocus::water: return PaperInk::sky;
        case TodayFocus::stand: return isSedentaryDue ? PaperInk::lavender : PaperInk::honey;
    }
    return PaperInk::pink;
}

std::string todayCollapseTitle() { return localized("收起", "今日记录展开卡收起按钮"); }

std::string todayBottomLine(const DenTodayFigures& f) {
    return todayFiguresFormat("下次提醒：%@ · 今天已拿 %lld / %lld 颗小鱼干（站立、喝水、拉伸会自动攒）。", "Mac 今日记录底行",
                              {f.reminderStatusLine, todayFiguresNumber(f.fishTodayAwarded),
                               todayFiguresNumber(f.fishTodayCap)});
}

// --- The water card ---

std::int64_t todayDrinkOptionAmountML(DrinkSource source) {
    // The page's own table wins; a source missing from it, such as milk, falls back to the drink's
    // general default.
    for (const TodayDrinkOption& option : kTodayDrinkOptions) {
        if (option.source == source) return option.amountML;
    }
    return drinkDefaultAmountML(source);
}

std::string todayConfirmTitle(DrinkSource source, std::int64_t amountML, WaterUnit unit) {
    // Compared in millilitres before any unit formatting, so the choice of wording does not depend
    // on the display unit. If 300 ml of a drink is credited as 240, the title names 240, not the
    // amount poured.
    const std::int64_t credited = drinkHydrationML(source, amountML);
    if (credited == amountML) {
        return todayFiguresFormat("记入 %@", "今日记录喝水设计 1 确认按钮", {todayAmountLabel(unit, amountML)});
    }
    return todayFiguresFormat("记入 · 折合 %@", "今日记录喝水设计 1 折算确认按钮", {todayAmountLabel(unit, credited)});
}

// The chosen source and amount are arguments because they are not part of the day's figures.
// waterText shows the tally as it stands, without adding the pending drink.
TodayWaterCard todayWaterCard(const DenTodayFigures& f, DrinkSource source, std::int64_t amountML) {
    TodayWaterCard card;
    card.title = localized("今日喝水", "今日记录喝水聚焦卡标题");
    card.waterText = waterAmountText(f.unit, f.tally.waterML);
    card.goalText = "/" + todayAmountLabel(f.unit, f.waterGoalML);
    card.note = localized("按饮品折算补水率入账", "今日记录喝水折算提示");
    card.amountText = todayAmountLabel(f.unit, amountML);
    card.confirmTitle = todayConfirmTitle(source, amountML, f.unit);
    // Same call and arguments as in todayConfirmTitle, so the number to credit agrees with the one
    // the button announces.
    card.creditedML = drinkHydrationML(source, amountML);
    return card;
}

// --- The stand card ---

TodayStandCard todayStandCard(const DenTodayFigures& f) {
    TodayStandCard card;
    // Formatted once, since both faces use all three numbers in different places.
    const std::string minutes = todayFiguresNumber(f.sittingMinutes);
    const std::string stood = todayFiguresNumber(f.tally.stand);
    const std::string goal = todayFiguresNumber(f.standGoalHours);
    if (f.isSedentaryDue) {
        card.face = TodayStandFace::sitting;
        card.title = localized("连续静坐提醒", "今日记录久坐聚焦卡标题");
        card.number = minutes;
        card.unit = localized("分", "今日记录久坐分钟单位");
        card.message = todayFiguresFormat("已连续静坐 %lld 分钟（今日已站 %lld/%lld 小时），起身走两步吧。",
                                          "今日记录久坐聚焦卡说明", {minutes, stood, goal});
        card.primary = {localized("站起来了，别吵", "今日记录久坐主按钮"), TodayStandAction::confirmStoodUp};
        // Both labels carry the same toggle action, so whoever handles it must look at the pause
        // state to know the direction. The other face uses separate pause and resume actions.
        card.secondary = f.isReminderPaused
                             ? TodayStandButton{localized("恢复提醒", "今日记录恢复提醒次按钮"),
                                                TodayStandAction::toggleReminderPause}
                             : TodayStandButton{localized("暂停 1 小时", "今日记录暂停1小时次按钮"),
                                                TodayStandAction::toggleReminderPause};
        return card;
    }
    card.face = TodayStandFace::stand;
    card.title = localized("今日站立", "今日记录站立聚焦卡标题");
    card.number = stood;
    card.unit = todayFiguresFormat("/%lld 时", "今日记录站立目标后缀", {goal});
    card.message = todayFiguresFormat("本轮已坐 %lld 分 · 下次提醒：%@", "今日记录站立聚焦卡说明",
                                      {minutes, f.reminderStatusLine});
    // While paused, resuming is the only choice and secondary stays empty; otherwise there are two
    // pause lengths. Code showing the card must check secondary before reading it.
    if (f.isReminderPaused) {
        card.primary = {localized("恢复提醒", "今日记录恢复提醒主按钮"), TodayStandAction::resumeReminders};
    } else {
        card.primary = {localized("暂停提醒 1 小时", "今日记录暂停1小时主按钮"), TodayStandAction::pauseOneHour};
        card.secondary = TodayStandButton{localized("暂停到明天", "今日记录暂停到明天次按钮"),
                                          TodayStandAction::pauseUntilTomorrow};
    }
    return card;
}

// --- The stretch card ---

TodayStretchCard todayStretchCard(const DenTodayFigures& f) {
    TodayStretchCard card;
    card.title = localized("一起拉伸", "今日记录拉伸聚焦卡标题");
    card.number = todayFiguresNumber(f.tally.stretch);
    card.unit = localized("组", "今日记录拉伸单位");
    // No headphone head tracking on this desktop: the pet leads and the user follows.
    card.line = localized("这台电脑不支持耳机跟头，看着 77 一起伸展就好。", "今日记录拉伸聚焦卡说明");
    // While the pet is on its way the button is disabled and dimmed to 0.72, so a set cannot be
    // started from it. The other branch sets only the title and relies on the struct's defaults,
    // enabled and fully opaque.
    if (f.isAwaitingArrivalForStretch) {
        card.buttonTitle = localized("正在赶过来…", "今日记录拉伸聚焦卡主按钮：跨端召回赶来中");
        card.buttonEnabled = false;
        card.buttonOpacity = kTodayStretchWaitingOpacity;
    } else {
        card.buttonTitle = localized("开始一起拉伸", "今日记录拉伸聚焦卡主按钮");
    }
    return card;
}

}  // namespace nappaw
