// The language picker offscreen: the menu's items with the tick on the current choice, the restart
// button shown only while a restart is due, and the row's live explanation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "menubar/language/MacLanguageManager.hpp"
#include "menubar/language/view/MacLanguagePickerControl.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/fake/FakeAppRelauncher.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {
namespace {

// Members are declared in dependency order: the defaults, loop and relauncher exist before the
// manager that is handed them, and since members are destroyed in reverse, the manager goes first
// while they are still alive.
struct PickerRig {
    explicit PickerRig(std::optional<std::string> launched = std::nullopt) {
        // Written before the manager is built, so that it starts up with this choice already
        // stored: PickerRig("ja") leaves the one-element array ["ja"]. With no argument the key
        // stays absent, which the picker shows as 跟随系统.
        if (launched) standard.set(MacLanguageManager::kAppleLanguagesKey, nlohmann::json::array({*launched}));
        manager = std::make_unique<MacLanguageManager>(
            MacLanguageManager::Services{.standard = standard, .runLoop = loop, .relauncher = &relauncher});
    }
    MemoryDefaults standard;
    ManualRunLoop loop;
    FakeAppRelauncher relauncher;
    std::unique_ptr<MacLanguageManager> manager;
};

// Separators come out as a dash instead of being skipped, so an index in the list is also the
// position in the menu.
QStringList itemTitles(QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions()) titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// A tick is an icon on the action, not Qt's checked state, so any action with a non-null icon
// counts as ticked.
QStringList tickedItems(QMenu& menu) {
    QStringList ticked;
    for (QAction* action : menu.actions())
        if (!action->icon().isNull()) ticked << action->text();
    return ticked;
}

// Matches the exact title and returns the first hit, or nullptr when there is none. Callers
// trigger the result directly, so the title has to be one the menu holds.
QAction* item(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    return nullptr;
}

// The rig stores no launch language, so following the system is both the current choice and the
// one no restart is needed for.
TEST(LanguagePicker, MenuListsSystemThenTheFourteenAndTicksTheCurrentChoice) {
    PickerRig rig;
    MacLanguagePickerControl picker(*rig.manager, {&rig.loop, nullptr, nullptr, nullptr});
    picker.show();
    QApplication::processEvents();

    const QStringList titles = itemTitles(picker.menu());
    // 16 is the system entry, one separator and 14 languages, which puts the languages at indexes
    // 2 to 15. It is an ASSERT because the lookups below would run past the end of a shorter list.
    ASSERT_EQ(titles.size(), 16);
    EXPECT_EQ(titles[0], QStringLiteral("跟随系统"));
    EXPECT_EQ(titles[1], QStringLiteral("—"));
    EXPECT_EQ(titles[2], QStringLiteral("简体中文"));
    EXPECT_EQ(titles[5], QStringLiteral("English"));
    EXPECT_EQ(titles[11], QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(titles[15], QStringLiteral("العربية"));
    EXPECT_EQ(tickedItems(picker.menu()), QStringList{QStringLiteral("跟随系统")});
    EXPECT_EQ(picker.menuButton().text(), QStringLiteral("跟随系统"));
    EXPECT_FALSE(picker.relaunchButton().isVisible());

    // Triggering the action takes the same path as a user's pick without opening the menu. No
    // events are processed before the checks, so the manager, tick, button text and restart button
    // must all change synchronously.
    item(picker.menu(), QStringLiteral("English"))->trigger();
    EXPECT_EQ(rig.manager->selectedCode().value(), std::optional<std::string>("en"));
    EXPECT_EQ(tickedItems(picker.menu()), QStringList{QStringLiteral("English")});
    EXPECT_EQ(picker.menuButton().text(), QStringLiteral("English"));
    EXPECT_TRUE(picker.relaunchButton().isVisible());
    EXPECT_EQ(picker.relaunchButton().title(), "立即重启");

    // The button opens the menu as a popup of its own.
    clickMiddle(picker.menuButton());
    EXPECT_TRUE(picker.menu().isVisible());
    picker.menu().hide();
}

// A restart is due by comparison with the language at launch, not with the previous choice: ja to
// system shows the button, and system back to ja hides it again.
TEST(LanguagePicker, ChoosingTheLaunchLanguageHidesTheRestartButton) {
    PickerRig rig("ja");
    MacLanguagePickerControl picker(*rig.manager, {&rig.loop, nullptr, nullptr, nullptr});
    picker.show();
    QApplication::processEvents();
    EXPECT_EQ(tickedItems(picker.menu()), QStringList{QStringLiteral("日本語")});
    EXPECT_FALSE(picker.relaunchButton().isVisible());

    item(picker.menu(), QStringLiteral("跟随系统"))->trigger();
    EXPECT_TRUE(picker.relaunchButton().isVisible());
    // Following the system removes the key altogether; it does not store an empty list.
    EXPECT_FALSE(rig.standard.contains(MacLanguageManager::kAppleLanguagesKey));

    item(picker.menu(), QStringLiteral("日本語"))->trigger();
    EXPECT_FALSE(picker.relaunchButton().isVisible());
}

TEST(LanguagePicker, RestartButtonStartsOneRelaunchAndIsDisabledWhileItRuns) {
    PickerRig rig;
    MacLanguagePickerControl picker(*rig.manager, {&rig.loop, nullptr, nullptr, nullptr});
    picker.show();
    // Chosen through the manager and not the menu, so the picker has to follow changes it did not
    // make itself. "de" differs from the launch state, which brings up the button to click.
    rig.manager->select("de");
    QApplication::processEvents();
    clickMiddle(picker.relaunchButton());
    // The first click has already disabled the button, so this one must not reach the relauncher:
    // starts() stays at 1.
    clickMiddle(picker.relaunchButton());
    EXPECT_EQ(rig.relauncher.starts(), 1);
    EXPECT_FALSE(picker.relaunchButton().isEnabled());
    EXPECT_LT(strongestAlpha(picker.relaunchButton()), 128);  // greyed while it runs

    // Reports a failed start. The loop is then run before checking, and the button must be usable
    // again for another try; it stays visible because "de" is still waiting for a restart.
    rig.relauncher.finish(false);
    rig.loop.runPending();
    EXPECT_TRUE(picker.relaunchButton().isEnabled());
    EXPECT_GT(strongestAlpha(picker.relaunchButton()), 240);
    EXPECT_TRUE(picker.relaunchButton().isVisible());
}

TEST(LanguageRowView, ExplanationFollowsTheManager) {
    PickerRig rig;
    // The test owns the row. Declared after the rig, it is destroyed before the manager it
    // watches.
    std::unique_ptr<MacCalmRow> row(makeLanguageRow(*rig.manager, {&rig.loop, nullptr, nullptr, nullptr}));
    row->resize(560, row->sizeHint().height());
    row->show();
    QApplication::processEvents();
    EXPECT_EQ(row->icon(), "globe");
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("显示语言"));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("支持 14 种语言，切换后重启 Lumaro 生效。"));
    EXPECT_NE(dynamic_cast<MacLanguagePickerControl*>(row->trailing()), nullptr);

    // The label is read straight after each selection, with no event processing between, so the
    // row must update its text within select(). Going back to nullopt matches the launch state and
    // restores the first text.
    rig.manager->select("ru");
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("已保存语言设置，重新打开 Lumaro 后生效。"));
    rig.manager->select(std::nullopt);
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("支持 14 种语言，切换后重启 Lumaro 生效。"));
}

}  // namespace
}  // namespace nappaw::test
