#pragma once
// The day's record as the den's today page shows it: the figures read afresh on every
// drawing (tally, sitting minutes, goals, the reminder line, the fish of the day), the
// three kinds of card with their texts and colours, and the contents of the water, stand
// and stretch focus cards. Pure values and functions; the page (DenTodayPage) gathers the
// inputs and acts. No Qt.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "den/MacDenViewState.hpp"
#include "paper/PaperInk.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/MacTodayTally.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

using TodayFocus = MacDenViewState::TodayFocus;

// The cards' order on the page and in the top strip.
inline constexpr std::array<TodayFocus, 3> kAllTodayFocus{TodayFocus::stretch, TodayFocus::water,
                                                          TodayFocus::stand};

// "stretch", "water", "stand".
std::string_view rawValue(TodayFocus focus);
std::optional<TodayFocus> todayFocusFromRaw(std::string_view raw);
// 1, 2, 3 in page order.
int todayFocusOrder(TodayFocus focus);
// The id a kind's summary card, chip and focus card share: "todayCard-" + the raw value.
std::string todayCardGeometryID(TodayFocus focus);
// The two chips beside a focused card, in page order without it.
std::vector<TodayFocus> todayStripKinds(TodayFocus focused);

// --- Figures ---
inline constexpr std::int64_t kTodayMinSedentaryMinutes = 15;
inline constexpr double kTodayMaxHeroSize = 55.2;

// Hours of the active window ((end − start) mod 1440 minutes, stored minutes taken modulo a
// day): the whole hours when longer than 59 minutes, otherwise 1.
std::int64_t todayStandGoalHours(const ReminderSettings::DayWindow& activeHours);
// drinkGoalML capped at 5000 when set and at least 500; else drinkGoal × 250, at least 500.
std::int64_t todayWaterGoalML(const ReminderSettings& settings);
// Whole minutes sat, truncated; a negative or not-a-number reading is 0.
std::int64_t todaySittingMinutes(double sedentarySeconds);
// sedentaryMinutes raised to at least 15.
std::int64_t todaySedentaryThresholdMinutes(const ReminderSettings& settings);
// The base size of the large numbers, never above 55.2.
double todayHeroSize(double scaledSize);
// An amount and its unit word: "250 ml", "8 oz" (not localized).
std::string todayAmountLabel(WaterUnit unit, std::int64_t ml);

// Everything one drawing of the page reads, gathered at once.
struct DenTodayFigures {
    MacTodayTally tally;
    std::int64_t sittingMinutes = 0;
    std::int64_t sedentaryThresholdMinutes = 50;
    bool isSedentaryDue = false;
    std::int64_t standGoalHours = 14;
    std::int64_t waterGoalML = 2000;
    WaterUnit unit = WaterUnit::ml;
    double heroSize = MacDenViewState::kDefaultTodayHeroSize;
    // The reminder pause lies ahead of now (a pause that ran out counts as none).
    bool isReminderPaused = false;
    // The text after "下次提醒：".
    std::string reminderStatusLine;
    std::int64_t fishTodayAwarded = 0;
    std::int64_t fishTodayCap = 0;
    std::optional<std::string> recentEarnedHint;
    bool isAwaitingArrivalForStretch = false;
    bool flashTodayDone = false;
};

// --- The page's cards ---
struct TodayCardTexts {
    std::string title;
    std::string value;
    std::string unit;
    std::string subtitle;
    std::string chipLabel;
    std::string chipValue;
    // The summary card's colour (the water card turns mint while the flash runs).
    PaperColor colour;
    // The chip's colour (chips never flash).
    PaperColor chipColour;
    friend bool operator==(const TodayCardTexts&, const TodayCardTexts&) = default;
};
TodayCardTexts todayCardTexts(TodayFocus kind, const DenTodayFigures& figures);
// The focus card's background: mint while the flash runs, else the kind's colour (stand:
// lavender while sitting is due, honey otherwise).
PaperColor todayFocusTint(TodayFocus kind, bool isSedentaryDue, bool flashTodayDone);
// "收起".
std::string todayCollapseTitle();
// The bottom line's first line; the second is figures.recentEarnedHint when set.
std::string todayBottomLine(const DenTodayFigures& figures);

// --- The water card ---
struct TodayDrinkOption {
    DrinkSource source;
    std::int64_t amountML;
};
// The kinds offered (milk is not), in chip order, with the amount choosing one sets.
inline constexpr std::array<TodayDrinkOption, 5> kTodayDrinkOptions{{{DrinkSource::water, 250},
                                                                     {DrinkSource::coffee, 300},
                                                                     {DrinkSource::protein, 350},
                                                                     {DrinkSource::tea, 250},
                                                                     {DrinkSource::electrolyte, 500}}};
std::int64_t todayDrinkOptionAmountML(DrinkSource source);

struct TodayWaterCard {
    std::string title;       // "今日喝水"
    std::string waterText;   // today's water, digits only
    std::string goalText;    // "/" + the goal's amount label
    std::string note;        // "按饮品折算补水率入账"
    std::string amountText;  // the chosen amount's label
    std::string confirmTitle;
    std::int64_t creditedML = 0;
};
// "记入 250 ml", or "记入 · 折合 240 ml" when the credited amount differs.
std::string todayConfirmTitle(DrinkSource source, std::int64_t amountML, WaterUnit unit);
TodayWaterCard todayWaterCard(const DenTodayFigures& figures, DrinkSource source, std::int64_t amountML);

// --- The stand card ---
enum class TodayStandFace : std::uint8_t { sitting, stand };
enum class TodayStandAction : std::uint8_t {
    confirmStoodUp,
    toggleReminderPause,
    pauseOneHour,
    pauseUntilTomorrow,
    resumeReminders,
};
struct TodayStandButton {
    std::string title;
    TodayStandAction action = TodayStandAction::confirmStoodUp;
    friend bool operator==(const TodayStandButton&, const TodayStandButton&) = default;
};
struct TodayStandCard {
    TodayStandFace face = TodayStandFace::stand;
    std::string title;
    std::string number;
    std::string unit;
    std::string message;
    TodayStandButton primary;
    std::optional<TodayStandButton> secondary;
};
TodayStandCard todayStandCard(const DenTodayFigures& figures);

// --- The stretch card ---
struct TodayStretchCard {
    std::string title;  // "一起拉伸"
    std::string number;
    std::string unit;  // "组"
    std::string line;
    std::string buttonTitle;
    bool buttonEnabled = true;
    double buttonOpacity = 1;
};
inline constexpr double kTodayStretchWaitingOpacity = 0.72;
TodayStretchCard todayStretchCard(const DenTodayFigures& figures);

}  // namespace nappaw
