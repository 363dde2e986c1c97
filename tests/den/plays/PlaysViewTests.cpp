// The chip pickers, the desktop plays card and the desktop settings window, offscreen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "paper/PaperViewFixture.hpp"
#include "PlaysWindowRig.hpp"
#include "base/Defaults.hpp"
#include "server/Metrics.hpp"
#include "den/plays/MacDirectPlaysCardModel.hpp"
#include "den/plays/view/MacDirectDesktopPlayCard.hpp"
#include "den/plays/view/MacHapticStrengthChips.hpp"
#include "den/plays/view/MacModifierKeyChips.hpp"
#include "den/plays/view/MacSettingsWindowView.hpp"
#include "den/plays/view/PlaysChip.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/PaperStyle.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "menubar/language/view/MacLanguagePickerControl.hpp"
#include "platform/fake/FakeAccessibilityPermission.hpp"

namespace nappaw::test {
namespace {

using nappaw::testing::paperClick;
using nappaw::testing::PaperViewTest;
using nappaw::testing::RecordingPaperFeedback;

// A click at a point of `widget`, in the coordinates of `space`.
void clickAt(QWidget& space, QPoint at) {
    // childAt gives the visible child that the layout puts under the point, or null over bare
    // space, and then the container itself takes the press. Either way target is space or a
    // descendant of it, which mapFrom needs to convert the point.
    QWidget* target = space.childAt(at);
    if (!target) target = &space;
    paperClick(*target, target->mapFrom(&space, at));
}

// MARK: wand key chips

TEST_F(PaperViewTest, ModifierChipsLayOutByTheirCirclesWhileEachTakesA44PointSquare) {
    // Both picked and the chips start on option, so a later value of shift proves that the
    // callback ran.
    WandModifierKey picked = WandModifierKey::option;
    MacModifierKeyChips chips(
        WandModifierKey::option, [&](WandModifierKey key) { picked = key; }, environment());
    chips.show();
    // Width adds up to 6 + 128 + 18 + 6 = 158: four 32-wide circles, three gaps of 6 and a margin
    // of 6 at both ends. Height is 44, one full press square.
    EXPECT_EQ(chips.size(), QSize(6 + 4 * 32 + 3 * 6 + 6, 44));
    const QStringList spoken{"Alt", "Ctrl", "Super", "Shift"};
    // Circles repeat every 32 + 6 = 38, but the squares are 44 wide, so neighbours overlap by 6.
    // The last one starts at 114 and ends at 158, so the press at x 157 below falls on its last
    // pixel. The names in spoken must follow the order of kAllWandModifierKeys.
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* chip = chips.chip(kAllWandModifierKeys[i]);
        EXPECT_EQ(chip->geometry(), QRect(i * 38, 0, 44, 44)) << i;
        EXPECT_EQ(chip->accessibleName(), spoken[i]);
    }
    // The corner of Shift's square, well outside its circle, still picks Shift.
    clickAt(chips, QPoint(157, 43));
    EXPECT_EQ(picked, WandModifierKey::shift);
    EXPECT_TRUE(chips.chip(WandModifierKey::shift)->isChecked());
    EXPECT_FALSE(chips.chip(WandModifierKey::option)->isChecked());
    // The press asked for the press feedback.
    EXPECT_EQ(feedback.alignments, 1);
    // chip() hands out a plain QAbstractButton. The static_cast to read the colours is unchecked,
    // so it holds only as long as the chips really are PlaysChip objects.
    auto* chosen = static_cast<PlaysChip*>(chips.chip(WandModifierKey::shift));
    auto* other = static_cast<PlaysChip*>(chips.chip(WandModifierKey::option));
    EXPECT_EQ(chosen->fillColour(), paperColor(PaperInk::brown));
    EXPECT_EQ(chosen->textColour(), paperColor(PaperInk::onBrown));
    EXPECT_EQ(other->fillColour(), paperColor(PaperInk::inkHairline));
    // The painted circle sits in the middle of its square: 6 + 32 + 6 = 44 both ways. Layout goes
    // by this shape, pressing by the square.
    EXPECT_EQ(other->shapeRect(), QRectF(6, 6, 32, 32));
}

TEST_F(PaperViewTest, BoundModifierChipsStoreThePickAndFollowChangesMadeElsewhere) {
    // Nothing is stored yet, so the first check shows option as the starting key. The chips are
    // declared after the monitor they are bound to and so are destroyed before it.
    MemoryDefaults defaults;
    WandInputMonitor monitor(loop, nullptr, &defaults);
    MacModifierKeyChips chips(monitor, environment());
    chips.show();
    EXPECT_TRUE(chips.chip(WandModifierKey::option)->isChecked());
    paperClick(*chips.chip(WandModifierKey::command), QPointF(22, 22));
    EXPECT_EQ(monitor.modifierKey().value(), WandModifierKey::command);
    // The stored text is the enum's own word, "command", not the "Super" that the chip speaks.
    // Changing the word would orphan choices already stored.
    EXPECT_EQ(defaults.string(WandInputMonitor::kModifierDefaultsKey), "command");
    // This change goes through the monitor and not through a chip. The chips have to move their
    // check mark by themselves, and the chip picked before must lose its mark.
    monitor.setModifierKey(WandModifierKey::control);
    EXPECT_EQ(chips.selection(), WandModifierKey::control);
    EXPECT_TRUE(chips.chip(WandModifierKey::control)->isChecked());
    EXPECT_FALSE(chips.chip(WandModifierKey::command)->isChecked());
}

// MARK: haptic strength chips

TEST_F(PaperViewTest, HapticChipsLeaveTheSelectionToTheCallerAndGiveNoPressFeedback) {
    std::vector<MacHapticStrength> picks;
    MacHapticStrengthChips chips(
        MacHapticStrength::gentle, [&](MacHapticStrength s) { picks.push_back(s); }, environment());
    chips.show();
    // Lets the pending show and layout work run first, because the checks below read real widths
    // and heights.
    QApplication::processEvents();
    QAbstractButton* distinct = chips.chip(MacHapticStrength::distinct);
    EXPECT_EQ(distinct->accessibleName(), "明显");
    EXPECT_GE(distinct->height(), 30);
    // These chips are as wide as their label needs, so the middle is worked out from the actual
    // size instead of a fixed point.
    paperClick(*distinct, QPointF(distinct->width() / 2.0, distinct->height() / 2.0));
    EXPECT_EQ(picks, (std::vector<MacHapticStrength>{MacHapticStrength::distinct}));
    // Not chosen until the caller says so.
    EXPECT_TRUE(chips.chip(MacHapticStrength::gentle)->isChecked());
    // The callback here merely records the pick. A chip that checked itself on a press would show
    // a strength that the caller may not have accepted.
    EXPECT_FALSE(distinct->isChecked());
    EXPECT_EQ(feedback.alignments, 0);
    // The capsule is the hit shape: its corner is outside.
    paperClick(*distinct, QPointF(0.5, 0.5));
    // Still one pick, so the press at the corner did not reach the callback.
    EXPECT_EQ(picks.size(), 1u);
    // The label is never cut short.
    const QFontMetricsF metrics(distinct->font());
    // Measured with the chip's own font, so the check holds whatever font the machine supplies:
    // the text's full advance plus 18 must fit.
    EXPECT_GE(distinct->width(), metrics.horizontalAdvance(distinct->text()) + 18);
}

TEST_F(PaperViewTest, BoundHapticChipsStoreTheStrengthAndPreviewAllButOff) {
    // Declared in the order they depend on one another: the player uses the defaults and the pads,
    // the preferences use the player, the chips use the preferences. Destruction then runs the
    // other way round.
    MemoryDefaults defaults;
    FakeTrackpadHaptics pads(&loop);
    MacHapticPlayer player(loop, &defaults, reduceMotion, pads);
    MacHapticPreferences preferences(&defaults, player);
    MacHapticStrengthChips chips(preferences, environment());
    chips.show();
    QApplication::processEvents();
    EXPECT_TRUE(chips.chip(MacHapticStrength::gentle)->isChecked());

    QAbstractButton* off = chips.chip(MacHapticStrength::off);
    paperClick(*off, QPointF(off->width() / 2.0, off->height() / 2.0));
    // Taps are played in virtual time, so the loop has to move before the record is read. Without
    // this step the empty list for off would prove nothing.
    loop.advance(1);
    EXPECT_EQ(preferences.strength().value(), MacHapticStrength::off);
    EXPECT_TRUE(off->isChecked());
    EXPECT_EQ(defaults.string(MacHapticPreferences::kStrengthKey), "off");
    EXPECT_TRUE(pads.taps.empty());

    // Coming from off, the record is still empty, so whatever taps it holds after this pick belong
    // to the preview of the new strength.
    QAbstractButton* distinct = chips.chip(MacHapticStrength::distinct);
    paperClick(*distinct, QPointF(distinct->width() / 2.0, distinct->height() / 2.0));
    loop.advance(1);
    EXPECT_EQ(defaults.string(MacHapticPreferences::kStrengthKey), "distinct");
    EXPECT_FALSE(pads.taps.empty());
    EXPECT_EQ(feedback.alignments, 0);
}

// MARK: the plays card

struct PlaysCardTest : PaperViewTest {
    // The capabilities take pointers to the defaults and the permission, so both must be declared
    // before them. Both permissions start out refused.
    MemoryDefaults defaults;
    FakeAccessibilityPermission permission{false, false};
    MacDirectCapabilities capabilities{&defaults, &permission, &loop};
};

TEST_F(PlaysCardTest, BothPermissionsMissingOfferTheGrantAndAGrantTurnsTheRow) {
    MacDirectDesktopPlayCard card(
        capabilities, [] { return true; }, environment());
    card.resize(560, card.sizeHint().height());
    card.show();
    QApplication::processEvents();
    for (const DirectPermission permissionRow : kAllDirectPermissions) {
        EXPECT_EQ(card.permissionStatus(permissionRow)->text(), "未授权");
        EXPECT_TRUE(card.grantButton(permissionRow)->isVisible());
    }
    // Showing the card may look at the permissions but must not ask for them. The request count
    // stays 0 until a grant button is pressed, while the polling starts with the show.
    EXPECT_EQ(permission.requestCount(), 0);
    EXPECT_TRUE(capabilities.isSettingsPolling());

    paperClick(*card.grantButton(DirectPermission::accessibility), QPointF(10, 10));
    EXPECT_EQ(permission.requestCount(), 1);
    // The loop is not advanced after the press, so the row has to turn as part of handling it and
    // not at a later poll. The other permission keeps its button.
    EXPECT_EQ(card.permissionStatus(DirectPermission::accessibility)->text(), "已授权");
    EXPECT_FALSE(card.grantButton(DirectPermission::accessibility)->isVisible());
    EXPECT_TRUE(card.grantButton(DirectPermission::screenRecording)->isVisible());

    // The polling is tied to the card being visible. One that went on behind a hidden card would
    // work for nobody.
    card.hide();
    EXPECT_FALSE(capabilities.isSettingsPolling());
    // Shown again: the poll restarts and reads the permissions at once.
    permission.setScreenCaptureAllowed(true);
    // Neither the loop nor the event queue is run between this show and the checks, so the new
    // permission can only have been read during the show itself.
    card.show();
    EXPECT_TRUE(capabilities.isSettingsPolling());
    EXPECT_EQ(card.permissionStatus(DirectPermission::screenRecording)->text(), "已授权");
    EXPECT_FALSE(card.grantButton(DirectPermission::screenRecording)->isVisible());
}

TEST_F(PlaysCardTest, RowsShowTheStoredSwitchesAndTheAudioGate) {
    // The key is written before a second capabilities object is made over the same defaults, so
    // the switch is on because of what was stored and not because of a setter call.
    defaults.setBool(MacDirectCapabilities::kAudioReactEnabledKey, true);
    MacDirectCapabilities stored(&defaults, &permission, &loop);
    // The callback answers false here and closes the audio gate, whereas the test above passes
    // true.
    MacDirectDesktopPlayCard card(
        stored, [] { return false; }, environment());
    card.show();
    QApplication::processEvents();
    const QStringList titles{"陪你打字", "万物皆可跳", "桌面图标互动", "进度条盯梢", "听系统声音反应", "任务栏红点巡逻"};
    // Titles are matched by position, so a new or moved play in kAllDirectPlays needs the same
    // change in this list.
    for (std::size_t i = 0; i < std::size(kAllDirectPlays); ++i) {
        const DirectPlay play = kAllDirectPlays[i];
        EXPECT_EQ(card.playRow(play)->titleLabel()->text(), titles[static_cast<int>(i)]);
        // Both permissions are refused here, yet the closed audio gate is the one thing that greys
        // a switch out: audioReact is disabled and the other plays stay usable.
        EXPECT_EQ(card.playSwitch(play)->isEnabled(), play != DirectPlay::audioReact) << i;
    }
    // A greyed switch still shows the stored choice. The gate limits its use and does not reset
    // it.
    EXPECT_TRUE(card.playSwitch(DirectPlay::audioReact)->isOn());
    EXPECT_EQ(card.playRow(DirectPlay::audioReact)->subtitleLabel()->text(),
              "放音乐时轻晃打节拍，突发巨响会竖起飞机耳。只读系统输出音量，不录音、不碰麦克风。");
    // A flip made elsewhere shows at once.
    stored.setDockPatrolEnabled(true);
    EXPECT_TRUE(card.playSwitch(DirectPlay::dockPatrol)->isOn());
}

// MARK: the window

class PlaysWindowViewTest : public PlaysWindowTest {
protected:
    // Built from the fixture's own loop and reduceMotion, so the view runs in the same virtual
    // time as the world behind it. It holds pointers into the fixture and must not outlive it.
    PaperEnvironment environment() { return {&loop, &reduceMotion, &feedback, nullptr}; }
    RecordingPaperFeedback feedback;
};

TEST_F(PlaysWindowViewTest, WindowShowsItsRowsAndFollowsTheirOwners) {
    int pickers = 0;
    // The view calls this factory for the language row's control and passes the parent, which then
    // owns the label. The count shows that it is called just once, even after show and layout.
    MacSettingsWindowView view(services(), environment(), [&](QWidget* parent) {
        ++pickers;
        return new QLabel("picker", parent);
    });
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.size(), QSize(440, 520));
    EXPECT_EQ(pickers, 1);
    // Compared as a vector, so the order counts too. The followYou and watch rows are absent
    // because no other device is registered yet.
    EXPECT_EQ(view.shownRows(),
              (std::vector<SettingsWindowRow>{SettingsWindowRow::wandKey, SettingsWindowRow::haptics,
                                              SettingsWindowRow::language, SettingsWindowRow::autoHide,
                                              SettingsWindowRow::passThrough, SettingsWindowRow::hide,
                                              SettingsWindowRow::pairing, SettingsWindowRow::statistics}));
    EXPECT_EQ(view.row(SettingsWindowRow::wandKey)->titleLabel()->text(), "逗猫棒按键");
    EXPECT_EQ(view.footnote()->text(), "只看键鼠空了几秒，不记按键，不要辅助功能权限。");

    // Picking Super in row 1 stores it and renames the pass-through key in row 6 at once.
    paperClick(*view.modifierChips()->chip(WandModifierKey::command), QPointF(22, 22));
    EXPECT_EQ(defaults.string(WandInputMonitor::kModifierDefaultsKey), "command");
    EXPECT_EQ(view.row(SettingsWindowRow::passThrough)->subtitleLabel()->text(),
              "开启后背后有窗口时鼠标移过即变淡穿透；平时直接可摸猫，按住 Ctrl 也能临时穿透。");

    // One change of facts touches four rows: followYou and watch appear, the pairing title
    // changes, and the hide switch greys out because the pet is on the phone and was not hidden
    // before.
    devices.setFacts({.location = MacPetLocation::iphone,
                      .isCloudPaired = true,
                      .registeredWatchCount = 1,
                      .hasOtherRegisteredDevice = true});
    EXPECT_FALSE(view.row(SettingsWindowRow::followYou)->isHidden());
    EXPECT_FALSE(view.row(SettingsWindowRow::watch)->isHidden());
    EXPECT_EQ(view.row(SettingsWindowRow::pairing)->titleLabel()->text(), "已连上手机小窝");
    EXPECT_FALSE(view.rowSwitch(SettingsWindowRow::hide)->isEnabled());

    // The flag is an observed value, so setting it is enough to change the button's text and
    // disable it. No events are run in between.
    awaitingStretch.set(true);
    EXPECT_EQ(view.stretchButton()->text(), "正在赶过来…");
    EXPECT_FALSE(view.stretchButton()->isEnabled());
}

TEST_F(PlaysWindowViewTest, StatisticsSwitchIsReadAgainWhenTheWindowShows) {
    MacSettingsWindowView view(services(), environment());
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(view.rowSwitch(SettingsWindowRow::statistics)->isOn());
    view.hide();
    // Written straight to the defaults while the view is hidden, as the den could do. The switch
    // is expected to catch up when the window shows again.
    MetricsPreferences::setEnabled(defaults, false, nullptr);
    view.show();
    QApplication::processEvents();
    EXPECT_FALSE(view.rowSwitch(SettingsWindowRow::statistics)->isOn());
}

TEST_F(PlaysWindowViewTest, ClipboardButtonShowsTheClaimAndItsOutcome) {
    MacSettingsWindowView view(services(), environment());
    view.show();
    QApplication::processEvents();
    // The claim stays open until answerClaim below, which gives the test time to see the button
    // waiting. The empty braces there stand for success.
    clipboard.setPlainText("pelko-pair://v1/abc#key");
    paperClick(*view.pairingButton(), QPointF(5, view.pairingButton()->height() / 2.0));
    EXPECT_EQ(view.pairingButton()->text(), "连接中…");
    EXPECT_FALSE(view.pairingButton()->isEnabled());
    devices.answerClaim({});
    EXPECT_EQ(view.pairingButton()->text(), "从剪贴板配对");
    EXPECT_EQ(view.row(SettingsWindowRow::pairing)->subtitleLabel()->text(), "已连上同一只 77。");
}

TEST_F(PlaysWindowViewTest, MadeWindowIsTitledFixedAndClosesFromItsHeader) {
    // The QPointer turns null when the window is deleted, which is how the last check sees it go.
    // The window deletes itself on closing, so the test must not delete it as well.
    QPointer<QWidget> window = makeMacSettingsWindow(services(), environment(), {});
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(window->windowTitle(), "桌面设置");
    EXPECT_EQ(window->size(), QSize(440, 520));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    auto* view = window->findChild<MacSettingsWindowView*>();
    // A plain EXPECT would let the test run on and dereference null.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->closeButton()->accessibleName(), "关闭");
    paperClick(*view->closeButton(), QPointF(22, 22));
    // processEvents does not carry out deferred deletes posted at this level, so they are flushed
    // by name. Without this the pointer would still be set.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(PlaysWindowViewTest, LanguageRowHostsTheManagersPickerAndFollowsItsChoice) {
    MacLanguageManager language({defaults, loop, nullptr});
    QPointer<QWidget> window = makeMacSettingsWindow(services(), environment(), language);
    window->show();
    QApplication::processEvents();
    auto* view = window->findChild<MacSettingsWindowView*>();
    ASSERT_NE(view, nullptr);
    MacCalmRow* row = view->row(SettingsWindowRow::language);
    EXPECT_NE(dynamic_cast<MacLanguagePickerControl*>(row->trailing()), nullptr);
    EXPECT_EQ(row->subtitleLabel()->text(), "支持 14 种语言，切换后重启 Lumaro 生效。");
    language.select("ja");
    // The rig's own needsRelaunch stays false throughout, so this sentence has to come from the
    // language manager handed to the window.
    EXPECT_EQ(row->subtitleLabel()->text(), "已保存语言设置，重新打开 Lumaro 后生效。");
    // Nothing closes this window, so it is deleted by hand, and before the language manager it
    // listens to goes out of scope. Had it gone already, the QPointer would be null and the delete
    // would do nothing.
    delete window.data();
}

}  // namespace
}  // namespace nappaw::test
