// The About window and its controller, the how-to-play window and the scene
// registry's Qt windows, offscreen, over the real Dock activation coordinator
// and a steered world.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>

#include "den/MacDockActivationCoordinator.hpp"
#include "den/windows/view/HowToPlayWindowView.hpp"
#include "den/windows/view/MacAboutWindowController.hpp"
#include "den/windows/view/MacAboutWindowView.hpp"
#include "den/windows/view/MacSceneWindows.hpp"
#include "den/windows/WindowsFakes.hpp"
#include "paper/view/MacCalmRow.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/fake/FakeAppPresence.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

// Gives the label's text as UTF-8, so it can be compared directly with the Chinese literals.
std::string text(const QLabel* label) { return label->text().toStdString(); }

// Windows closed with delete-on-close go on the next turn of the event loop.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Holds what the About page reads, and the real coordinator in place of a recording dock, so the
// tests see whether a window is truly registered. The coordinator is declared after the loop and
// the fakes it refers to.
class WindowsViewTest : public ::testing::Test {
protected:
    // The inputs refer back to the fixture, so a view built from them must not outlive it. The
    // location is passed as a published value the view can follow.
    MacAboutWindowView::Inputs aboutInputs() {
        return {location,
                [this] {
                    // Read anew on each call, so a changed location or pet name shows up the next
                    // time the view asks.
                    return MacAboutPresenceFacts{location.value(), "手机", petName};
                },
                version,
                addresses,
                std::nullopt,
                PaperEnvironment{},
                [this](const std::string& url) { opened.push_back(url); },
                {}};
    }
    bool dockHas(std::string_view id) const { return dock.openWindowIDs().contains(id); }

    ManualRunLoop loop;
    FakeAppPresence app;
    FakeAppWindowList appWindows;
    MacDockActivationCoordinator dock{{.runLoop = loop, .app = app, .windows = appWindows, .applyDockIcon = {}}};
    Published<MacPetLocation> location{MacPetLocation::mac};
    std::string petName = "团子";
    // Both values are empty, so the page has to show the fallback line v1.0 (1).
    DenAppVersion version{"", ""};
    // A site address without a terms address gives a privacy link that works and a terms link that
    // does not, which covers both states in one page.
    DenWebAddresses addresses = DenWebAddresses::fromSettings("https://lumaro.example", "");
    std::vector<std::string> opened;
};

TEST_F(WindowsViewTest, AboutPageWithMissingVersionKeysAndLinks) {
    MacAboutWindowView view(aboutInputs());
    view.show();
    EXPECT_EQ(view.size(), QSize(380, 320));
    EXPECT_EQ(text(view.titleLabel()), "关于 Lumaro");
    EXPECT_EQ(text(view.versionLabel()), "v1.0 (1)");
    EXPECT_TRUE(view.versionLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(view.placeMark()->mark().place, "电脑");
    EXPECT_EQ(view.placeMark()->mark().presence, PlaceMark::Presence::here);
    EXPECT_EQ(text(view.sentenceLabel()), "同一只 团子，在桌面陪你站立、喝水与拉伸。");
    // The sentence wraps beside the photo and keeps every line.
    QApplication::processEvents();
    const QLabel& sentence = *view.sentenceLabel();
    // heightForWidth gives the height the wrapped text needs at the label's present width. A
    // smaller height would cut off the last line, and a smaller minimum would let the layout
    // squeeze it later.
    EXPECT_GE(sentence.height(), sentence.heightForWidth(sentence.width()));
    EXPECT_GE(sentence.minimumHeight(), sentence.heightForWidth(sentence.width()));
    // More than one and a half line heights means at least two lines. Without this, a sentence
    // that fitted on one line would pass the checks above without testing the wrapping.
    EXPECT_GT(sentence.heightForWidth(sentence.width()), sentence.fontMetrics().height() * 3 / 2);

    // No terms address in this build: that link does nothing; privacy opens the
    // site's page.
    EXPECT_EQ(view.termsLink()->title(), "使用条款（EULA）");
    EXPECT_FALSE(view.termsLink()->isEnabled());
    // The click on the disabled link must leave no trace: the list compared below holds the
    // privacy address alone.
    test::clickMiddle(*view.termsLink());
    test::clickMiddle(*view.privacyLink());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://lumaro.example/privacy/"}));

    // The pet goes to the phone: the away form with the store's words.
    location.set(MacPetLocation::iphone);
    // No event processing lies between the change and this check, so the view has to update within
    // the set() call itself.
    EXPECT_EQ(view.placeMark()->mark().presence, PlaceMark::Presence::away);
    EXPECT_EQ(view.placeMark()->mark().place, "手机");
}

TEST_F(WindowsViewTest, OneAboutWindowPerProcess) {
    MacAboutWindowController about(dock, [this] { return aboutInputs(); });
    EXPECT_EQ(about.window(), nullptr);

    about.show();
    QWidget* first = about.window();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle().toStdString(), "关于 Lumaro");
    EXPECT_EQ(first->size(), QSize(380, 320));
    // Equal minimum and maximum sizes are how a Qt window is kept at a fixed size.
    EXPECT_EQ(first->minimumSize(), first->maximumSize()) << "not resizable";
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(first->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dockHas("mac-about"));

    // The second press fronts the same window.
    about.show();
    EXPECT_EQ(about.window(), first);
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);

    // The title bar's close button.
    first->close();
    // The controller forgets the window as soon as it closes, before the widget is deleted, so a
    // show in between would not front a dying window.
    EXPECT_EQ(about.window(), nullptr);
    EXPECT_FALSE(dockHas("mac-about"));
    flushDeletes();

    // The next show builds a fresh window; the page's own close button ends it
    // the same way.
    about.show();
    ASSERT_NE(about.window(), nullptr);
    EXPECT_TRUE(dockHas("mac-about"));
    ASSERT_NE(about.view(), nullptr);
    test::clickMiddle(*about.view()->closeButton());
    EXPECT_EQ(about.window(), nullptr);
    EXPECT_FALSE(dockHas("mac-about"));
    // Carries out the pending delete while the controller and the fixture that the page's inputs
    // refer to are still alive.
    flushDeletes();
}

TEST_F(WindowsViewTest, HowToPlayFollowsTheWandKeyAndItsActionsClose) {
    FakeHowToPlayWorld world;
    world.name = "团子";
    // The unique_ptr deletes the window if an ASSERT ends the test early. Ownership is given up
    // further down, once the window has closed.
    std::unique_ptr<QWidget> owner(HowToPlayWindowView::makeWindow(world, PaperEnvironment{}));
    auto* view = owner->findChild<HowToPlayWindowView*>();
    ASSERT_NE(view, nullptr);
    owner->show();
    EXPECT_EQ(owner->windowTitle().toStdString(), "怎么玩");
    EXPECT_EQ(view->size(), QSize(420, 470));
    ASSERT_EQ(view->rows().size(), 5u);
    EXPECT_EQ(text(view->rows()[0]->titleLabel()), "按住 Alt 动鼠标");
    EXPECT_EQ(text(view->rows()[3]->titleLabel()), "挡住字了？按住 Super 移过去");

    // The labels are read again from the same view, so the open window must replace its texts when
    // the key changes.
    world.key.set(WandModifierKey::command);
    EXPECT_EQ(text(view->rows()[0]->titleLabel()), "按住 Super 动鼠标");
    EXPECT_EQ(text(view->rows()[3]->titleLabel()), "挡住字了？按住 Ctrl 移过去");

    EXPECT_EQ(view->wandButton()->title(), "逗 ta 10 秒");
    EXPECT_EQ(view->replayButton()->title(), "重播开场开箱引导");
    EXPECT_EQ(view->tutorialButton()->title(), "在桌面上再看一次教程提示");
    // The button sits in a scroll area, so it is brought into view before the click on its middle.
    view->scrollArea()->ensureWidgetVisible(view->wandButton());
    test::clickMiddle(*view->wandButton());
    // No dismiss entry appears here, because this window closes itself and does not go through the
    // test's callback.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"start 10"}));
    EXPECT_FALSE(owner->isVisible()) << "the action closes the window";
    // The closed window already has its delete pending, so leaving it to the unique_ptr as well
    // would delete it twice.
    owner.release();  // deleted on close
    flushDeletes();
}

TEST_F(WindowsViewTest, TheRegistryOpensEachScene) {
    FakeHowToPlayWorld world;
    MacSceneRegistry registry(dock);
    // The title goes in twice: the registry keeps one for title lookups, and the scene maker puts
    // the other on the window.
    registry.registerScene(MacSceneRegistry::kHowToPlaySceneID,
                           MacSceneRegistry::defaultTitle(MacSceneRegistry::kHowToPlaySceneID),
                           qtSceneMaker(MacSceneRegistry::defaultTitle(MacSceneRegistry::kHowToPlaySceneID),
                                        [&] { return HowToPlayWindowView::makeWindow(world, PaperEnvironment{}); }));
    // A bare QWidget is enough here, since this test looks at opening, title and closing and not
    // at the settings page.
    registry.registerScene(
        MacSceneRegistry::kSettingsSceneID, MacSceneRegistry::defaultTitle(MacSceneRegistry::kSettingsSceneID),
        qtSceneMaker(MacSceneRegistry::defaultTitle(MacSceneRegistry::kSettingsSceneID), [] { return new QWidget; }));
    registry.registerScene(MacSceneRegistry::kAboutSceneID,
                           MacSceneRegistry::defaultTitle(MacSceneRegistry::kAboutSceneID),
                           qtSceneMaker(MacSceneRegistry::defaultTitle(MacSceneRegistry::kAboutSceneID),
                                        [this] { return MacAboutWindowController::makeWindow(aboutInputs()); }));

    // Each id passes through the same round, and the trace names it when a check fails.
    for (const char* id : {"mac-how-to-play", "mac-settings", "mac-about"}) {
        SCOPED_TRACE(id);
        // The registry does not hand out its widgets, so the new window is found by comparing the
        // top-level widgets before and after the open.
        const QWidgetList before = QApplication::topLevelWidgets();
        ASSERT_TRUE(registry.open(id));
        EXPECT_TRUE(dockHas(id));
        QWidget* made = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!before.contains(widget)) made = widget;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(made->windowTitle().toStdString(), MacSceneRegistry::defaultTitle(id));
        // Opening again keeps one window.
        ASSERT_TRUE(registry.open(id));
        // Exactly one more than before: the second open fronted the existing window and made no
        // other.
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before.size() + 1);

        // Closing the Qt window has to reach the registry, which in turn tells the dock.
        made->close();
        // The deletion has to be finished before the next round, or the old window would still be
        // among the top-level widgets when they are counted again.
        flushDeletes();
        EXPECT_FALSE(registry.isOpen(id));
        EXPECT_FALSE(dockHas(id));
    }
}

}  // namespace
}  // namespace nappaw
