/*
 * Drives the care section as a user would, clicking its widgets and then reading back both what
 * the rows show and what was stored. A rig supplies the settings model, memory suites,
 * notification fake and hand-run loop, and a small holder puts a visible section on top of it. In
 * most tests a click goes through the section into the model and the suites, and the row is read
 * afterwards to see that it redrew from the stored value. Two tests leave that path: one makes the
 * save fail, the other lets the section own its model and then destroys it. The rig has to be
 * built before a view is made over its model, and has to outlive that view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "DenCareFixture.hpp"
#include "den/settings/care/view/MacCareControls.hpp"
#include "den/settings/care/view/MacDenCareSection.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Compares red, green and blue one by one and ignores alpha. With the default tolerance a channel
// of 200 matches 208 but not 209, which leaves room for antialiasing and rounding in a grabbed
// image.
bool careNear(QColor a, QColor b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Keeps the order of the chips, so comparing the result with a list checks their order and number
// as well as their words.
QStringList careTexts(const std::vector<MacMinutesChip*>& chips) {
    QStringList out;
    for (const auto* chip : chips) out << chip->text();
    return out;
}

// Returns a list rather than one text, so that no selection and two chips selected at once both
// show up as a mismatch.
QStringList careSelected(const std::vector<MacMinutesChip*>& chips) {
    QStringList out;
    for (const auto* chip : chips)
        if (chip->isSelected()) out << chip->text();
    return out;
}

// Holds the section by value over references into the rig. Declare the rig first in a test: locals
// are destroyed in reverse order, so the section then goes before the model and loop it points to.
struct CareView {
    explicit CareView(CareRig& rig) : section(*rig.care, {&rig.loop, nullptr, nullptr, nullptr}) {
        section.resize(640, 720);
        // Without show() isVisible() would be false for every child, and the tests of strips and
        // buttons could not tell a hidden one from a shown one.
        section.show();
        QApplication::processEvents();
    }
    // Fits the height to the current content. adjustSize() may change the width too, so the width
    // is set back to 640 before the pending layout events are run.
    void relayout() {
        section.adjustSize();
        section.resize(640, section.sizeHint().height());
        QApplication::processEvents();
    }
    MacDenCareSection section;
};

TEST(DenCareView, DefaultsShowEveryRowInOrderWithItsFigures) {
    CareRig rig;
    // Set before build(), so the section starts out with the permission question still open.
    rig.notifications.status = NotificationAuthorization::notDetermined;
    rig.build();
    CareView view(rig);
    MacDenCareSection& s = view.section;

    const std::vector<QWidget*> rows{s.sedentaryRow(), s.waterGoalRow(), s.drinkRow(), s.sleepRow(),
                                     s.notificationRow()};
    // Starts at -1 so that a first row at y 0 passes. The comparison is strict, so two rows at the
    // same height fail.
    int lastY = -1;
    for (QWidget* row : rows) {
        // Mapped into the section because y() alone is relative to the row's own parent, and rows
        // in different parents could not be compared.
        const int y = row->mapTo(&s, QPoint(0, 0)).y();
        EXPECT_GT(y, lastY);
        lastY = y;
    }
    EXPECT_EQ(s.sedentaryRow()->titleLabel()->text(), "久坐提醒");
    EXPECT_EQ(s.waterGoalRow()->titleLabel()->text(), "每日喝水目标");
    EXPECT_EQ(s.drinkRow()->titleLabel()->text(), "喝水提醒");
    EXPECT_EQ(s.sleepRow()->titleLabel()->text(), "睡眠免打扰");
    EXPECT_EQ(s.sleepRow()->subtitleLabel()->text(), "该时段内不催久坐也不弹喝水提醒，与手机和其他电脑双向同步。");
    EXPECT_EQ(s.notificationRow()->titleLabel()->text(), "系统通知");

    EXPECT_TRUE(s.sedentarySwitch()->isOn());
    EXPECT_TRUE(s.drinkSwitch()->isOn());
    EXPECT_TRUE(s.sedentaryStrip()->isVisible());
    EXPECT_TRUE(s.drinkStrip()->isVisible());
    EXPECT_EQ(careTexts(s.sedentaryChips()), (QStringList{"30 分", "45 分", "50 分", "60 分"}));
    // The default of 50 minutes appears twice, as the selected chip and as the stepper's value,
    // and both have to agree.
    EXPECT_EQ(careSelected(s.sedentaryChips()), QStringList{"50 分"});
    EXPECT_EQ(s.sedentaryStepper()->valueText(), "50 分");
    EXPECT_EQ(careTexts(s.drinkChips()), (QStringList{"60 分", "90 分", "120 分"}));
    EXPECT_EQ(careSelected(s.drinkChips()), QStringList{"90 分"});
    EXPECT_EQ(s.goalStepper()->valueText(), "2000 ml");
    EXPECT_TRUE(s.unitChips()->chip(WaterUnit::ml)->isSelected());
    EXPECT_FALSE(s.unitChips()->chip(WaterUnit::oz)->isSelected());
    // The default sleep window runs past midnight, so its start is later in the day than its end.
    EXPECT_EQ(s.sleepStartStepper()->valueText(), "22:00");
    EXPECT_EQ(s.sleepEndStepper()->valueText(), "08:00");
    // The word between the two steppers is looked up among the row's child labels, so its position
    // in the row is not checked.
    const auto sleepLabels = s.sleepRow()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(sleepLabels.begin(), sleepLabels.end(), [](const QLabel* l) { return l->text() == "至"; }));
    // Not asked yet: the button asks.
    EXPECT_EQ(s.notificationRow()->subtitleLabel()->text(),
              "全屏或藏起 77 时用右上角通知提醒你，桌面看得见 ta 时不重复打扰。");
    EXPECT_TRUE(s.notificationButton()->isVisible());
    EXPECT_EQ(s.notificationButton()->text(), "开启通知");

    // Spoken by their visible texts.
    EXPECT_EQ(s.sedentarySwitch()->control().accessibleName(), "久坐提醒");
    EXPECT_EQ(s.drinkSwitch()->control().accessibleName(), "喝水提醒");
    EXPECT_EQ(s.unitChips()->chip(WaterUnit::ml)->accessibleName(), "ml");
    EXPECT_EQ(s.unitChips()->chip(WaterUnit::oz)->accessibleName(), "oz");
    EXPECT_EQ(s.sedentaryChips()[1]->accessibleName(), "45 分");
    EXPECT_EQ(s.goalStepper()->plusButton()->accessibleName(), "+");
    // The visible sign is U+2212, the true minus, not the hyphen on the keyboard. A comparison
    // with "-" would fail.
    EXPECT_EQ(s.goalStepper()->minusButton()->accessibleName(), QString::fromUtf8("\u2212"));
    EXPECT_EQ(s.notificationButton()->accessibleName(), "开启通知");
}

TEST(DenCareView, TheSwitchHidesItsStripAndTheStoreFollows) {
    CareRig rig;
    rig.build();
    CareView view(rig);
    MacDenCareSection& s = view.section;
    clickMiddle(s.sedentarySwitch()->control());
    EXPECT_FALSE(s.sedentarySwitch()->isOn());
    EXPECT_FALSE(s.sedentaryStrip()->isVisible());
    // Read from the shared and the standard suite separately, since a save that reached just one
    // of them would still look right in the section.
    EXPECT_FALSE(CareRig::storedIn(rig.shared())->sedentaryEnabled);
    EXPECT_FALSE(CareRig::storedIn(rig.standard)->sedentaryEnabled);
    clickMiddle(s.sedentarySwitch()->control());
    EXPECT_TRUE(s.sedentaryStrip()->isVisible());
    EXPECT_TRUE(CareRig::storedIn(rig.shared())->sedentaryEnabled);
}

TEST(DenCareView, ChipsAndSteppersChangeTheStoreAndTheRowsRedraw) {
    CareRig rig;
    rig.build();
    CareView view(rig);
    MacDenCareSection& s = view.section;

    clickMiddle(*s.sedentaryChips()[1]);  // 45
    EXPECT_EQ(careSelected(s.sedentaryChips()), QStringList{"45 分"});
    // The stepper moves by 5 minutes and shares its value with the chips. From 45, two clicks pass
    // the 50 chip and stop at 55, between the 50 and 60 chips, so the selection becomes empty
    // instead of staying on the nearest chip.
    clickMiddle(*s.sedentaryStepper()->plusButton());  // 50
    clickMiddle(*s.sedentaryStepper()->plusButton());  // 55: no chip
    EXPECT_EQ(s.sedentaryStepper()->valueText(), "55 分");
    EXPECT_TRUE(careSelected(s.sedentaryChips()).isEmpty());
    clickMiddle(*s.drinkChips()[2]);
    EXPECT_EQ(careSelected(s.drinkChips()), QStringList{"120 分"});
    EXPECT_EQ(CareRig::storedIn(rig.shared())->macDrinkReminderIntervalMinutes, 120);

    // One step in ml is 250, from 2000 to 2250.
    clickMiddle(*s.goalStepper()->plusButton());
    EXPECT_EQ(s.goalStepper()->valueText(), "2250 ml");
    // Changing the unit converts the figure shown: 2250 ml divided by about 29.57 ml per US fluid
    // ounce is 76.08, shown as 76.
    clickMiddle(*s.unitChips()->chip(WaterUnit::oz));
    EXPECT_EQ(s.goalStepper()->valueText(), "76 oz");
    EXPECT_TRUE(s.unitChips()->chip(WaterUnit::oz)->isSelected());
    // The unit has a key of its own, apart from the reminder settings record, and is written to
    // both suites.
    EXPECT_EQ(rig.standard.boolValue(kWaterUnitOzKey), true);
    EXPECT_EQ(rig.shared().boolValue(kWaterUnitOzKey), true);

    // The sleep steppers move by whole hours: 22:00 goes back to 21:00 and 08:00 goes on to 09:00.
    clickMiddle(*s.sleepStartStepper()->minusButton());
    clickMiddle(*s.sleepEndStepper()->plusButton());
    EXPECT_EQ(s.sleepStartStepper()->valueText(), "21:00");
    EXPECT_EQ(s.sleepEndStepper()->valueText(), "09:00");
    // The window is stored in minutes after midnight: 21 × 60 = 1260 and 9 × 60 = 540. A start
    // greater than the end stands for a window that crosses midnight.
    EXPECT_EQ(CareRig::storedIn(rig.shared())->sleepHours, (ReminderSettings::DayWindow{1260, 540}));
}

TEST(DenCareView, TheNotificationRowFollowsTheStatusAndShowsNoButtonOnceSettled) {
    CareRig rig;
    rig.notifications.status = NotificationAuthorization::notDetermined;
    // What the fake will answer once the button asks. The status itself stays undetermined until
    // then.
    rig.notifications.answerToRequest = NotificationAuthorization::authorized;
    rig.build();
    CareView view(rig);
    MacDenCareSection& s = view.section;
    clickMiddle(*s.notificationButton());
    // Runs what the click left on the loop, so the answer has arrived before the row is read.
    rig.loop.runPending();
    EXPECT_EQ(rig.notifications.authorizationRequests(), 1);
    EXPECT_EQ(s.notificationRow()->subtitleLabel()->text(),
              "已开启：77 在桌面可见时只在桌面提醒，全屏或隐藏时弹右上角通知。");
    // No notification settings page here: no button.
    EXPECT_FALSE(s.notificationButton()->isVisible());

    rig.notifications.status = NotificationAuthorization::denied;  // the server went away
    // Changing the fake's status tells nobody. The manager has to read it again before the row can
    // follow.
    rig.manager.refreshAuthorizationStatus();
    EXPECT_EQ(s.notificationRow()->subtitleLabel()->text(),
              "系统通知已关闭，全屏或藏起 77 时将收不到久坐与喝水提醒。");
    EXPECT_FALSE(s.notificationButton()->isVisible());
}

TEST(DenCareView, ASwitchWhoseSaveFailedShowsTheStoredValueAgain) {
    // The process id in the name keeps test processes running side by side out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dencare-view-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left. A missing folder is not an error
    // for remove_all().
    std::filesystem::remove_all(folder);
    // A directory takes the name of the temporary file, so opening that path for writing fails and
    // the save with it. Unlike a read-only folder, this also stops a process running as root.
    std::filesystem::create_directories(folder / "group.json.tmp");
    {
        // The rig lives in an inner scope, so the file-backed suite is gone before its folder is
        // removed.
        CareRig rig(true, std::make_unique<FileDefaults>(folder / "group.json"));
        rig.build();
        CareView view(rig);
        clickMiddle(view.section.drinkSwitch()->control());
        // The click has already flipped the control itself, so the section must set it back. Drink
        // reminders start on: the click asks for off, the save fails, and the control, the strip
        // and the model must all read on.
        EXPECT_TRUE(view.section.drinkSwitch()->control().isChecked());
        EXPECT_TRUE(view.section.drinkStrip()->isVisible());
        EXPECT_TRUE(rig.care->reminderSettings()->drinkEnabled);
    }
    std::filesystem::remove_all(folder);
}

// Uses the constructor that takes the tab's state and services instead of a finished model. The
// rig is not built here, because the section makes the model itself.
TEST(DenCareView, ASectionBuiltOverTheDensStateOwnsItsModel) {
    CareRig rig;
    MacDenViewState state(MacDenViewState::Inputs{rig.suites, rig.loop.epochMillis(), false});
    std::vector<ReminderSettings> pushed;
    // Kept in a pointer so the section can be destroyed in the middle of the test, while the state
    // and the suites live on.
    auto section = std::make_unique<MacDenCareSection>(
        state,
        MacDenCareSettings::Services{rig.widgets, rig.loop, rig.manager,
                                     [&pushed](const ReminderSettings& s) { pushed.push_back(s); }, false},
        PaperEnvironment{&rig.loop, nullptr, nullptr, nullptr});
    clickMiddle(*section->drinkChips()[0]);
    EXPECT_EQ(state.reminderSettings->macDrinkReminderIntervalMinutes, 60);
    // One click gives exactly one push. This also rules out a push made merely by building the
    // section.
    ASSERT_EQ(pushed.size(), 1u);
    section.reset();
    // Nothing listens any more once the section (and its model) are gone.
    rig.standard.setBool(kWaterUnitOzKey, true);
    // Together with the unit key above, this changes both things the model could have listened to,
    // a suite and the published settings. A connection left behind would call into a destroyed
    // object; there is nothing further to compare.
    state.reminderSettings.set(ReminderSettings{});
}

TEST(DenCareView, ChipsAndStripsAreDrawnInThePapersColours) {
    CareRig rig;
    rig.build();
    CareView view(rig);
    // Gives the section its full height before the grab, so the chips and the strip have their
    // final places in the image.
    view.relayout();
    const QImage image = view.section.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Samples 4 pixels from the left edge at half height, where the fill shows rather than the
    // chip's text. Widget coordinates serve directly as image pixels, which holds at a device
    // pixel ratio of 1.
    const auto centreOf = [&](QWidget* w) { return image.pixelColor(w->mapTo(&view.section, QPoint(4, w->height() / 2))); };
    EXPECT_TRUE(careNear(centreOf(view.section.sedentaryChips()[2]), paperColor(PaperInk::brown)));  // 50 selected
    EXPECT_TRUE(careNear(centreOf(view.section.sedentaryChips()[0]), paperColor(PaperInk::cream)));
    MacOptionStrip* strip = view.section.sedentaryStrip();
    // The card is only part of the strip widget, so the point is taken from the card's own
    // rectangle, moved inwards from its corner, and then mapped into the section.
    const QPoint inCard = strip->mapTo(&view.section, strip->cardRect().topLeft() + QPoint(20, 4));
    EXPECT_TRUE(careNear(image.pixelColor(inCard), paperColor(PaperInk::paper)));
    // The card's left edge lies at least 42 pixels inside the strip, which keeps it indented under
    // its row.
    EXPECT_GE(strip->cardRect().left(), 42);
}

}  // namespace
}  // namespace nappaw::test
