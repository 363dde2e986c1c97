#pragma once
// The settings page's care tab: the sedentary reminder block, the daily water goal with
// its unit, the drink reminder block, the sleep hours and the system notification row,
// divided by hairlines. Every row draws from the care model and redraws when the den's
// copy of the reminder settings, the water unit or the notification status change; every
// control hands its change to the model.
#include <memory>
#include <vector>

#include <QWidget>

#include "base/Published.hpp"
#include "den/settings/care/MacDenCareSettings.hpp"
#include "paper/view/PaperEnvironment.hpp"

class QAbstractButton;
class QLabel;

namespace nappaw {

class MacCalmRow;
class MacMinutesChip;
class MacOptionStrip;
class MacRoundStepper;
class MacSettingsSwitch;
class MacTextButton;
class MacUnitChips;

class MacDenCareSection final : public QWidget {
public:
    // The care model outlives the section.
    MacDenCareSection(MacDenCareSettings& care, PaperEnvironment environment, QWidget* parent = nullptr);
    // Builds its own care model over the den's state (which outlives the section).
    MacDenCareSection(MacDenViewState& state, MacDenCareSettings::Services services, PaperEnvironment environment,
                      QWidget* parent = nullptr);
    ~MacDenCareSection() override;

    MacDenCareSettings& care() const { return care_; }

    // The parts, for tests and the page.
    MacCalmRow* sedentaryRow() const { return sedentaryRow_; }
    MacCalmRow* waterGoalRow() const { return waterGoalRow_; }
    MacCalmRow* drinkRow() const { return drinkRow_; }
    MacCalmRow* sleepRow() const { return sleepRow_; }
    MacCalmRow* notificationRow() const { return notificationRow_; }
    MacSettingsSwitch* sedentarySwitch() const { return sedentarySwitch_; }
    MacSettingsSwitch* drinkSwitch() const { return drinkSwitch_; }
    MacOptionStrip* sedentaryStrip() const { return sedentaryStrip_; }
    MacOptionStrip* drinkStrip() const { return drinkStrip_; }
    const std::vector<MacMinutesChip*>& sedentaryChips() const { return sedentaryChips_; }
    const std::vector<MacMinutesChip*>& drinkChips() const { return drinkChips_; }
    MacRoundStepper* sedentaryStepper() const { return sedentaryStepper_; }
    MacRoundStepper* goalStepper() const { return goalStepper_; }
    MacUnitChips* unitChips() const { return unitChips_; }
    MacRoundStepper* sleepStartStepper() const { return sleepStartStepper_; }
    MacRoundStepper* sleepEndStepper() const { return sleepEndStepper_; }
    // The notification row's button; hidden when the state offers none.
    MacTextButton* notificationButton() const { return notificationButton_; }

private:
    void build();
    void refreshSettings();
    void refreshUnit();
    void refreshNotifications();

    std::unique_ptr<MacDenCareSettings> ownedCare_;
    MacDenCareSettings& care_;
    PaperEnvironment environment_;
    MacCalmRow* sedentaryRow_ = nullptr;
    MacCalmRow* waterGoalRow_ = nullptr;
    MacCalmRow* drinkRow_ = nullptr;
    MacCalmRow* sleepRow_ = nullptr;
    MacCalmRow* notificationRow_ = nullptr;
    MacSettingsSwitch* sedentarySwitch_ = nullptr;
    MacSettingsSwitch* drinkSwitch_ = nullptr;
    MacOptionStrip* sedentaryStrip_ = nullptr;
    MacOptionStrip* drinkStrip_ = nullptr;
    std::vector<MacMinutesChip*> sedentaryChips_;
    std::vector<MacMinutesChip*> drinkChips_;
    MacRoundStepper* sedentaryStepper_ = nullptr;
    MacRoundStepper* goalStepper_ = nullptr;
    MacUnitChips* unitChips_ = nullptr;
    MacRoundStepper* sleepStartStepper_ = nullptr;
    MacRoundStepper* sleepEndStepper_ = nullptr;
    MacTextButton* notificationButton_ = nullptr;
    Subscription settingsSub_;
    Subscription unitSub_;
    Subscription statusSub_;
};

}  // namespace nappaw
