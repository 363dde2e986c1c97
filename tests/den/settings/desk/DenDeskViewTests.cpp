// The desk tab offscreen: every row's texts per state, the Dock icon chips, the wand key
// chips and the pass-through line, the name editor, the switches and their owners.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "DenDeskFixture.hpp"
#include "den/plays/view/MacHapticStrengthChips.hpp"
#include "den/plays/view/MacModifierKeyChips.hpp"
#include "den/settings/care/view/MacSettingsSwitch.hpp"
#include "den/settings/desk/view/MacDenDeskSection.hpp"
#include "den/settings/desk/view/MacDockIconChip.hpp"
#include "menubar/icon/view/QtDockIconArtist.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Checks the desk settings section as a user meets it: the widgets are really shown, clicked and
// typed into, and the results are read back from the rig's owners, defaults and shared state. A
// test first sets up a DeskRig, then builds this view over it, so the section starts from whatever
// the rig held at that moment. Clicks travel from widget to owner; changes made directly on an
// owner must travel back to the widget with no further event processing. The rig has to be
// declared before the view, because the section refers to the rig's objects and must be destroyed
// first.
struct DeskView {
    explicit DeskView(DeskRig& rig) : section(*rig.desk, services(rig)) {
        section.resize(760, 900);
        section.show();
        // Lets the pending show and layout events run, so that positions, sizes and click targets
        // are settled before a test uses them.
        QApplication::processEvents();
    }
    static MacDenDeskSection::Services services(DeskRig& rig) {
        MacDenDeskSection::Services out;
        // The rig's loop moves only when a test advances it, so nothing here has to wait for real
        // time.
        out.environment.runLoop = &rig.loop;
        return out;
    }
    MacDenDeskSection section;
};

std::string deskText(const QLabel* label) { return label->text().toStdString(); }

void deskType(QWidget& widget, const QString& text) {
    // Sends one press per UTF-16 unit with key code 0, because the line edit inserts the event's
    // text and characters such as 年 have no key code of their own. A character outside the basic
    // plane would be split over two presses. Going through key events also makes the field emit
    // textEdited, which setText() does not.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
}

void deskReturn(QWidget& widget) {
    // The press alone is enough: QLineEdit emits returnPressed on the press, and sendEvent
    // delivers it before returning, so the caller can check the outcome on its next line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
}

TEST(DenDeskView, TheEightRowsStandInOrderWithTheirTexts) {
    DeskRig rig;
    DeskView view(rig);
    MacDenDeskSection& s = view.section;
    const std::vector<std::pair<MacCalmRow*, MacDeskRowText>> rows{
        {s.dockIconRow(), {"dock.rectangle", "任务栏图标", "窗口打开出现在任务栏时显示哪一张。"}},
        {s.petNameRow(), {"tag", "宠物名字", "显示在系统托盘、桌面与系统通知标题里，留空默认 77。"}},
        {s.wandKeyRow(), {"command", "逗猫棒按键", "按住这个键动鼠标，才出逗猫棒。"}},
        {s.hapticsRow(), {"hand.tap", "触控板触感", "轻摸、划吊球和拎起时的触控板震动，默认轻柔。"}},
        {s.passThroughRow(),
         {"eye.slash", "专注防挡穿透（Ctrl+Alt+X）",
          "开启后背后有窗口时鼠标移过自动极淡穿透；平时随时可摸猫，按住 Super 移过去也能临时穿透。"}},
        {s.hideRow(),
         {"rectangle.slash", "在桌面隐藏",
          "录屏或共享窗口时可临时收起桌面显示；不影响久坐提醒，也不会把 ta 送去其他设备。"}},
        {s.fullscreenRow(),
         {"rectangle.inset.filled", "全屏时自动藏起桌面伙伴与家具",
          "看视频、演示时把 ta 连同猫爬架和摆件一起收起，提醒改走系统通知。"}},
        {s.launchAtLoginRow(), {"power", "开机自启", "登录电脑后自动出现在系统托盘和桌面。"}},
    };
    // Starts below zero so that a first row placed at y = 0 still passes the strict comparison.
    int lastY = -1;
    for (const auto& [row, text] : rows) {
        EXPECT_EQ(row->icon(), text.icon);
        EXPECT_EQ(deskText(row->titleLabel()), text.title);
        EXPECT_EQ(deskText(row->subtitleLabel()), text.subtitle);
        EXPECT_FALSE(row->isDestructive());
        // Strictly greater, so two rows laid on top of each other fail as well as two in the wrong
        // order.
        EXPECT_GT(row->y(), lastY) << text.title;
        lastY = row->y();
    }
    // Without capabilities there is no plays card.
    EXPECT_EQ(s.playsCard(), nullptr);
    EXPECT_EQ(s.petNameField()->width(), MacDenDeskSection::kPetNameFieldWidth);
    EXPECT_EQ(s.petNameField()->placeholderText(), "77");
    EXPECT_EQ(s.petNameSaveButton()->text(), "保存");
}

struct WandCase {
    WandModifierKey key;
    const char* stored;
    // The key named in the pass-through line while `key` is the wand key: Ctrl for command, Super
    // for the other three.
    const char* temporary;
};

class DenDeskViewWandTest : public ::testing::TestWithParam<WandCase> {};

// The view is opened before the click, so the pass-through subtitle has to be rewritten when the
// wand key changes, not just composed once at construction.
TEST_P(DenDeskViewWandTest, AChipStoresItsKeyAndThePassThroughLineNamesTheOtherKey) {
    DeskRig rig;
    DeskView view(rig);
    clickMiddle(*view.section.wandKeyChips()->chip(GetParam().key));
    EXPECT_EQ(rig.wand.modifierKey().value(), GetParam().key);
    // For option only the published key is checked, and nothing is claimed about what the defaults
    // then hold.
    if (GetParam().key != WandModifierKey::option) {
        EXPECT_EQ(rig.standard.string(WandInputMonitor::kModifierDefaultsKey), GetParam().stored);
    }
    EXPECT_EQ(deskText(view.section.passThroughRow()->subtitleLabel()),
              std::string("开启后背后有窗口时鼠标移过自动极淡穿透；平时随时可摸猫，按住 ") + GetParam().temporary +
                  " 移过去也能临时穿透。");
}

INSTANTIATE_TEST_SUITE_P(Keys, DenDeskViewWandTest,
                         ::testing::Values(WandCase{WandModifierKey::command, "command", "Ctrl"},
                                           WandCase{WandModifierKey::control, "control", "Super"},
                                           WandCase{WandModifierKey::shift, "shift", "Super"},
                                           WandCase{WandModifierKey::option, "option", "Super"}));

TEST(DenDeskView, TheDockChipsFollowTheManagerAndShowThePawTileWithoutAPreview) {
    DeskRig rig;
    DeskView view(rig);
    const auto& chips = view.section.dockIconChips();
    // An assertion rather than an expectation, because the lines below index the chips without
    // checking.
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->text(), "爪子触碰");
    EXPECT_EQ(chips[1]->text(), "靠近我");
    EXPECT_EQ(chips[2]->text(), "当前伙伴");
    EXPECT_TRUE(chips[0]->isSelected());
    EXPECT_EQ(chips[0]->fillColour(), paperColor(PaperInk::brown));
    EXPECT_EQ(chips[1]->textColour(), paperColor(PaperInk::ink));

    clickMiddle(*chips[1]);
    // The click has to reach both places: the stored style and the selection, which moves from the
    // first chip to the second instead of being added to it.
    EXPECT_EQ(rig.standard.string(MacDockIconManager::kStyleKey), "near");
    EXPECT_TRUE(chips[1]->isSelected());
    EXPECT_FALSE(chips[0]->isSelected());
    // The recording artist's pictures are not drawable: every chip shows the paw tile.
    EXPECT_TRUE(chips[2]->showsFallbackTile());

    // A change made elsewhere shows at once.
    rig.dockIcons.setStyle(MacDockIconStyle::activePet);
    // Nothing was clicked here and no events are processed in between, so the chips must follow
    // the manager's change synchronously.
    EXPECT_TRUE(chips[2]->isSelected());
    EXPECT_FALSE(chips[1]->isSelected());
}

TEST(DenDeskView, TheDockChipsShowTheManagersPreviewsAndRedrawForTheAppearance) {
    DeskRig rig;
    // Set before the view exists, so the first previews already come from it. Green for one name
    // and blue for the others lets a single pixel tell whether a chip shows its own picture.
    rig.artist.make = [](const std::string& name) -> DockPictureRef {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(name == "MacDockIconNear" ? Qt::green : Qt::blue);
        return std::make_shared<QtDockPicture>(image);
    };
    DeskView view(rig);
    const auto& chips = view.section.dockIconChips();
    for (const MacDockIconChip* chip : chips) EXPECT_FALSE(chip->showsFallbackTile()) << chip->text().toStdString();
    const QImage shot = chips[1]->grab().toImage();
    // The middle of the preview square, in widget coordinates. They match the grabbed image's
    // pixels only at a device pixel ratio of 1.
    const int previewCentre = MacDockIconChip::kPadLeading + MacDockIconChip::kPreviewSide / 2;
    EXPECT_EQ(shot.pixelColor(previewCentre, chips[1]->height() / 2), QColor(Qt::green));

    // Without pictures the paw tile takes the appearance's colour.
    rig.artist.assets.clear();
    rig.scheme.set(ColorSchemePreference::preferDark);
    rig.dockIcons.applicationDidBecomeActive();
    // Confirms that the manager really went dark; otherwise the colour read below would say
    // nothing about the dark tile.
    ASSERT_TRUE(rig.dockIcons.isDarkAppearance().value());
    EXPECT_TRUE(chips[0]->showsFallbackTile());
    const QImage dark = chips[0]->grab().toImage();
    // Reads two pixels inside the preview's left edge rather than its centre, to hit the tile's
    // ground.
    EXPECT_EQ(dark.pixelColor(MacDockIconChip::kPadLeading + 2, chips[0]->height() / 2), paperColor(PaperInk::brown));
}

TEST(DenDeskView, TypingANameAndReturnSavesItAndTheConfirmationGoesAfterThreeSeconds) {
    DeskRig rig;
    DeskView view(rig);
    QLineEdit& field = *view.section.petNameField();
    deskType(field, QStringLiteral("  年糕  "));
    // The draft keeps the spaces as typed. Trimming happens on saving, after which the field
    // itself shows the trimmed name.
    EXPECT_EQ(rig.state->petNameDraft.value(), "  年糕  ");
    deskReturn(field);
    EXPECT_EQ(rig.owners.name, "年糕");
    EXPECT_EQ(field.text(), "年糕");
    EXPECT_EQ(deskText(view.section.petNameRow()->subtitleLabel()), "名字已保存。");
    EXPECT_EQ(rig.state->previewLine.value(), "好，以后我就叫 年糕。");
    // Just past the three seconds, after which the usual subtitle must be back.
    rig.loop.advance(3.01);
    EXPECT_EQ(deskText(view.section.petNameRow()->subtitleLabel()),
              "显示在系统托盘、桌面与系统通知标题里，留空默认 77。");

    // The button saves the same way; an empty field keeps "77".
    field.clear();
    // The blank is typed after clear(), so the field reports an edit by the user; once trimmed it
    // leaves an empty name, which is saved as 77.
    deskType(field, QStringLiteral(" "));
    clickMiddle(*view.section.petNameSaveButton());
    EXPECT_EQ(field.text(), "77");
    EXPECT_EQ(rig.state->previewLine.value(), "好，以后我就叫 77。");
}

TEST(DenDeskView, AFailedLaunchAtLoginLeavesTheSwitchAtTheRealStateWithTheFailureLine) {
    DeskRig rig;
    DeskView view(rig);
    MacSettingsSwitch& launch = *view.section.launchAtLoginSwitch();
    // Only the next request fails, so the second click further down can succeed.
    rig.loginItem.failNext = "cannot write";
    clickMiddle(launch.control());
    EXPECT_FALSE(launch.isOn());
    // Both the wrapper and the control inside it are checked, since the click toggled the control
    // and it has to be put back.
    EXPECT_FALSE(launch.control().isChecked());
    EXPECT_EQ(deskText(view.section.launchAtLoginRow()->subtitleLabel()), "没改成功，可在桌面环境的「自动启动」设置里手动开启。");
    // The switch going back to off asks nothing more of the session.
    EXPECT_EQ(rig.loginItem.registerCalls, 1);
    EXPECT_EQ(rig.loginItem.unregisterCalls, 0);

    // The next change clears the line.
    clickMiddle(launch.control());
    EXPECT_TRUE(launch.isOn());
    EXPECT_EQ(deskText(view.section.launchAtLoginRow()->subtitleLabel()), "登录电脑后自动出现在系统托盘和桌面。");
}

// The hide switch is enabled while the pet is on this computer or while hiding is already on. So
// away and not hidden is disabled, but away and hidden stays enabled to let the user bring the pet
// back; switching it off there disables it at once.
TEST(DenDeskView, TheSwitchesFollowTheirOwnersAndTheHideSwitchItsRule) {
    DeskRig rig;
    DeskView view(rig);
    MacDenDeskSection& s = view.section;

    clickMiddle(s.passThroughSwitch()->control());
    EXPECT_TRUE(rig.owners.passThrough.value());
    // The hot key turns it back: the switch follows.
    rig.owners.passThrough.set(false);
    EXPECT_FALSE(s.passThroughSwitch()->isOn());

    EXPECT_TRUE(s.fullscreenSwitch()->isOn());
    clickMiddle(s.fullscreenSwitch()->control());
    EXPECT_FALSE(rig.owners.autoHide.value());

    rig.owners.where.set(MacPetLocation::iphone);
    EXPECT_FALSE(s.hideSwitch()->isEnabled());
    // Alpha runs from 0 to 255: under 128 means even the strongest pixel is less than half opaque,
    // while the enabled switch must come above 240.
    EXPECT_LT(strongestAlpha(s.hideSwitch()->control()), 128);  // greyed out while away
    rig.owners.where.set(MacPetLocation::mac);
    EXPECT_TRUE(s.hideSwitch()->isEnabled());
    EXPECT_GT(strongestAlpha(s.hideSwitch()->control()), 240);
    clickMiddle(s.hideSwitch()->control());
    EXPECT_TRUE(s.hideSwitch()->isOn());
    EXPECT_EQ(rig.owners.calls.back(), "interrupt");
    rig.owners.where.set(MacPetLocation::watch);
    EXPECT_TRUE(s.hideSwitch()->isEnabled());
    clickMiddle(s.hideSwitch()->control());
    EXPECT_FALSE(s.hideSwitch()->isOn());
    EXPECT_FALSE(s.hideSwitch()->isEnabled());
}

TEST(DenDeskView, TheHapticChipsShowAndSetTheStrength) {
    DeskRig rig;
    DeskView view(rig);
    MacHapticStrengthChips& chips = *view.section.hapticChips();
    EXPECT_EQ(chips.selection(), MacHapticStrength::gentle);
    clickMiddle(*chips.chip(MacHapticStrength::off));
    EXPECT_EQ(rig.haptics.strength().value(), MacHapticStrength::off);
    EXPECT_EQ(chips.selection(), MacHapticStrength::off);
    // Choosing off must not play a sample tap.
    EXPECT_TRUE(rig.trackpad.taps.empty());
}

TEST(DenDeskView, WithoutTrackpadFeedbackTheHapticRowSaysSoAndItsChipsAreOff) {
    DeskRig rig;
    // Set before the view is built, so the section finds no feedback from the start.
    rig.trackpad.isAvailable = false;
    DeskView view(rig);
    MacHapticStrengthChips& chips = *view.section.hapticChips();
    EXPECT_EQ(deskText(view.section.hapticsRow()->subtitleLabel()), "这台电脑的桌面不提供触控板震动，暂不支持。");
    // The stored strength still shows, greyed, and a click changes nothing.
    EXPECT_EQ(chips.selection(), MacHapticStrength::gentle);
    EXPECT_FALSE(chips.isEnabled());
    EXPECT_LT(strongestAlpha(*chips.chip(MacHapticStrength::gentle)), 128);
    clickMiddle(*chips.chip(MacHapticStrength::off));
    EXPECT_EQ(rig.haptics.strength().value(), MacHapticStrength::gentle);
}

}  // namespace
}  // namespace nappaw::test
