/*
 * Builds the care tab's column of setting rows and keeps it in step with MacDenCareSettings. A
 * control calls the settings object, which publishes its new state, and the observers registered
 * at the end of build then refresh the widgets from it. Because the display comes from published
 * values, a refused save or a change made elsewhere is shown in the same way as a click. Both
 * constructors end in build, which must create the widgets before it subscribes, as the refresh
 * methods use them without null checks.
 */
#include "den/settings/care/view/MacDenCareSection.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "den/settings/care/MacDenCareFigures.hpp"
#include "den/settings/care/MacDenCareSettings.hpp"
#include "den/settings/care/view/MacCareControls.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "paper/MacType.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

namespace F = MacDenCareFigures;

// A reminder row over its option strip, without spacing.
QWidget* careSectionBlock(MacCalmRow* row, MacOptionStrip* strip, QWidget* parent) {
    // Row and strip share one block without spacing, so hiding the strip closes its space and
    // leaves the row in place.
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(row);
    column->addWidget(strip);
    return block;
}

// Trailing controls of a row laid side by side, vertically centred.
QWidget* careSectionTrailing(std::vector<QWidget*> items, int spacing, QWidget* parent) {
    // Wraps several controls in one widget, because a row is given a single trailing widget. The
    // fixed size policy keeps the box from being stretched.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* item : items) row->addWidget(item, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

}  // namespace

// The settings object is borrowed here and must outlive this section, whose click handlers and
// refresh methods keep using it.
MacDenCareSection::MacDenCareSection(MacDenCareSettings& care, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), care_(care), environment_(environment) {
    build();
}

// This form owns its settings object. care_ binds to what ownedCare_ has just created, and members
// are initialised in declaration order, so ownedCare_ must stay declared ahead of care_.
MacDenCareSection::MacDenCareSection(MacDenViewState& state, MacDenCareSettings::Services services,
                                     PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      ownedCare_(std::make_unique<MacDenCareSettings>(state, std::move(services))),
      care_(*ownedCare_),
      environment_(environment) {
    build();
}

void MacDenCareSection::build() {
    // The click handlers below capture a reference to the settings object and not this section;
    // only the observers at the end capture this.
    MacDenCareSettings& care = care_;
    const PaperEnvironment environment = environment_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. Sedentary reminder.
    sedentarySwitch_ = new MacSettingsSwitch([&care = care_] { return care.reminderSettings()->sedentaryEnabled; },
                                             [&care = care_](bool on) { care.setSedentaryEnabled(on); }, environment);
    const std::string sedentaryTitle = localized("久坐提醒", "主窗口设置行：久坐提醒开关");
    // The switch shows no text of its own, so it is spoken by the title of its row.
    sedentarySwitch_->setSpokenName(sedentaryTitle);
    sedentaryRow_ = new MacCalmRow(
        "clock", sedentaryTitle,
        localized("连续坐满设定时长后，ta 会提醒你起身活动。", "主窗口设置行说明：久坐提醒开关"), false,
        sedentarySwitch_, environment);
    // Two lists with different uses: this one fills the strip and also takes the stepper, while
    // sedentaryChips_ holds just the chips for later refreshes.
    std::vector<QWidget*> sedentaryControls;
    for (const std::int64_t preset : F::kSedentaryPresetMinutes) {
        // The preset is captured by value, so each chip keeps its own minutes after the loop has
        // moved on.
        auto* chip = new MacMinutesChip(
            F::sedentaryChipText(preset), PaperInk::cream, false, [&care = care_, preset] { care.chooseSedentaryMinutes(preset); },
            environment);
        // Added in preset order, which refreshSettings relies on when it pairs chip i with preset
        // i.
        sedentaryChips_.push_back(chip);
        sedentaryControls.push_back(chip);
    }
    const std::string sedentaryLabel = localized("久坐时长", "主窗口设置子条：久坐时长");
    // Paper discs on a cream capsule, because the strip's card is itself paper. The steppers
    // placed directly in a row use the two colours the other way round.
    sedentaryStepper_ = new MacRoundStepper([&care = care_] { care.stepSedentaryMinutes(CareStep::minus); },
                                            [&care = care_] { care.stepSedentaryMinutes(CareStep::plus); }, PaperInk::paper,
                                            PaperInk::cream, sedentaryLabel);
    sedentaryControls.push_back(sedentaryStepper_);
    sedentaryStrip_ = new MacOptionStrip(sedentaryLabel, sedentaryControls);
    column->addWidget(careSectionBlock(sedentaryRow_, sedentaryStrip_, this));
    column->addWidget(new MacCalmDivider(this));

    // 3. Daily water goal and its unit.
    const std::string goalTitle = localized("每日喝水目标", "主窗口设置行：每日喝水目标");
    goalStepper_ = new MacRoundStepper([&care = care_] { care.stepWaterGoal(CareStep::minus); },
                                       [&care = care_] { care.stepWaterGoal(CareStep::plus); }, PaperInk::cream,
                                       PaperInk::paper, goalTitle);
    // Choosing a unit does not touch the chips directly: chooseUnit sets unitOz, and its observer
    // calls refreshUnit, which moves the selection and rewrites the goal.
    unitChips_ = new MacUnitChips([&care = care_](WaterUnit unit) { care.chooseUnit(unit); }, environment);
    waterGoalRow_ = new MacCalmRow(
        "drop", goalTitle,
        localized("用于托盘轻吊牌与今日记录的补水进度展示，支持 ml / oz 切换。", "主窗口设置行说明：每日喝水目标合并单位"),
        false, careSectionTrailing({goalStepper_, unitChips_}, 8, this), environment);
    column->addWidget(waterGoalRow_);
    column->addWidget(new MacCalmDivider(this));

    // 5. Drink reminder.
    drinkSwitch_ = new MacSettingsSwitch([&care = care_] { return care.reminderSettings()->drinkEnabled; },
                                         [&care = care_](bool on) { care.setDrinkEnabled(on); }, environment);
    const std::string drinkTitle = localized("喝水提醒", "主窗口设置行：喝水提醒开关");
    drinkSwitch_->setSpokenName(drinkTitle);
    drinkRow_ = new MacCalmRow(
        "drop.fill", drinkTitle,
        localized("未喝够目标且非睡眠时段按间隔提醒，记水后自动顺延。", "主窗口设置行说明：喝水提醒开关"), false,
        drinkSwitch_, environment);
    // Built like the sedentary strip but without a stepper, so an interval can be chosen here only
    // from the presets.
    std::vector<QWidget*> drinkControls;
    for (const std::int64_t preset : F::kDrinkIntervalPresetMinutes) {
        auto* chip = new MacMinutesChip(
            F::drinkIntervalChipText(preset), PaperInk::cream, false, [&care = care_, preset] { care.chooseDrinkInterval(preset); },
            environment);
        // The order must match kDrinkIntervalPresetMinutes, as refreshSettings looks the preset up
        // by the chip's index.
        drinkChips_.push_back(chip);
        drinkControls.push_back(chip);
    }
    drinkStrip_ = new MacOptionStrip(localized("提醒间隔", "主窗口设置子条：喝水提醒间隔"), drinkControls);
    column->addWidget(careSectionBlock(drinkRow_, drinkStrip_, this));
    column->addWidget(new MacCalmDivider(this));

    // 7. Sleep hours.
    const std::string sleepTitle = localized("睡眠免打扰", "主窗口设置行：睡眠免打扰时段");
    sleepStartStepper_ = new MacRoundStepper([&care = care_] { care.stepSleepStart(CareStep::minus); },
                                             [&care = care_] { care.stepSleepStart(CareStep::plus); }, PaperInk::cream,
                                             PaperInk::paper, sleepTitle);
    auto* to = new QLabel(paperText(localized("至", "时段连接词：至")));
    // A copy of the caption style, so making it bold here does not affect other captions.
    PaperFontSpec toFont = MacType::caption;
    toFont.weight = PaperFontWeight::bold;
    to->setFont(paperQFont(toFont));
    QPalette toPalette = to->palette();
    toPalette.setColor(QPalette::WindowText, paperColor(PaperInk::inkSoft));
    to->setPalette(toPalette);
    sleepEndStepper_ = new MacRoundStepper([&care = care_] { care.stepSleepEnd(CareStep::minus); },
                                           [&care = care_] { care.stepSleepEnd(CareStep::plus); }, PaperInk::cream,
                                           PaperInk::paper, sleepTitle);
    sleepRow_ = new MacCalmRow(
        "moon.fill", sleepTitle,
        localized("该时段内不催久坐也不弹喝水提醒，与手机和其他电脑双向同步。", "主窗口设置行说明：睡眠免打扰时段"),
        false, careSectionTrailing({sleepStartStepper_, to, sleepEndStepper_}, 6, this), environment);
    column->addWidget(sleepRow_);
    column->addWidget(new MacCalmDivider(this));

    // 9. System notifications.
    const auto row = care.notificationRow();
    // The button is created even when the current status offers no action, with an empty title in
    // that case. A later status change can then bring it into view without rebuilding the row.
    notificationButton_ = new MacTextButton(row.buttonTitle.value_or(std::string()), false,
                                            [&care = care_] { care.notificationRowAction(); }, environment);
    notificationRow_ = new MacCalmRow("bell", F::notificationRowTitle(), row.subtitle, false, notificationButton_,
                                      environment);
    column->addWidget(notificationRow_);
    column->addStretch(1);

    // Subscribed last, when the widgets used by the three refresh methods exist. The goal text
    // depends on two sources, the settings and the unit, so both of the first two observers lead
    // to refreshUnit.
    settingsSub_ = care.reminderSettings().observe([this](const ReminderSettings&) { refreshSettings(); });
    unitSub_ = care.unitOz().observe([this](bool) { refreshUnit(); });
    statusSub_ = care.authorizationStatus().observe([this](NotificationAuthorization) { refreshNotifications(); });
}

MacDenCareSection::~MacDenCareSection() = default;

// Copies the published settings into the widgets and writes nothing back, so it can run any number
// of times without causing a save.
void MacDenCareSection::refreshSettings() {
    const ReminderSettings& s = care_.reminderSettings().value();
    // The switches take no value here; they read it again through the getter lambdas they were
    // built with.
    sedentarySwitch_->refresh();
    drinkSwitch_->refresh();
    // Turning a reminder off only hides its options. The chosen minutes stay in the settings and
    // appear again when it is turned back on.
    sedentaryStrip_->setVisible(s.sedentaryEnabled);
    drinkStrip_->setVisible(s.drinkEnabled);
    // Each chip is judged on its own, so none is highlighted when the stepper has reached a value
    // that matches no preset.
    for (std::size_t i = 0; i < sedentaryChips_.size(); ++i)
        sedentaryChips_[i]->setSelected(F::sedentaryChipSelected(F::kSedentaryPresetMinutes[i], s));
    for (std::size_t i = 0; i < drinkChips_.size(); ++i)
        drinkChips_[i]->setSelected(F::drinkIntervalChipSelected(F::kDrinkIntervalPresetMinutes[i], s));
    sedentaryStepper_->setValueText(F::sedentaryStepperText(s.sedentaryMinutes));
    // Uses the same shownSleepHour conversion as stepSleepStart and stepSleepEnd, so a press
    // starts from the hour displayed here.
    sleepStartStepper_->setValueText(F::sleepHourText(F::shownSleepHour(s.sleepHours.startMinute)));
    sleepEndStepper_->setValueText(F::sleepHourText(F::shownSleepHour(s.sleepHours.endMinute)));
    // The goal may have changed with the settings even though the unit did not.
    refreshUnit();
}

void MacDenCareSection::refreshUnit() {
    const bool oz = care_.unitOz().value();
    // The goal is handed over in ml together with the unit flag, so switching units changes the
    // text but not the stored goal.
    goalStepper_->setValueText(F::waterGoalValueText(F::effectiveWaterGoalML(care_.reminderSettings().value()), oz));
    unitChips_->setUnit(oz ? WaterUnit::oz : WaterUnit::ml);
}

// Subtitle, title and visibility come from one row model, so they describe the same status.
void MacDenCareSection::refreshNotifications() {
    const auto row = care_.notificationRow();
    notificationRow_->setSubtitle(row.subtitle);
    notificationButton_->setTitle(row.buttonTitle.value_or(std::string()));
    // Visible exactly when there is a title, the same condition under which notificationRowAction
    // does something. The empty title set above is therefore not seen.
    notificationButton_->setVisible(row.buttonTitle.has_value());
}

}  // namespace nappaw
