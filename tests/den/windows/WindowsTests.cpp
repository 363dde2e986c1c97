// The scene registry over a recording Dock registry, the About window's texts
// (version fallbacks, where the pet is, the links) and the how-to-play rows and
// actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "den/settings/general/DenWebAddresses.hpp"
#include "den/windows/MacAboutContent.hpp"
#include "den/windows/MacHowToPlay.hpp"
#include "den/windows/MacSceneRegistry.hpp"
#include "den/windows/WindowsFakes.hpp"
#include "platform/fake/FakeAppPresence.hpp"

namespace nappaw {
namespace {

using Strings = std::vector<std::string>;

// Runs the registry with one About scene whose windows write to a shared log. The log is held by
// shared_ptr, so its counts stay readable after a window is gone.
class SceneRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry.registerScene(MacSceneRegistry::kAboutSceneID, "关于 Lumaro",
                               [log = log] { return std::make_unique<FakeSceneWindow>(log); });
    }

    // The dock is declared before the registry and so outlives it, which is needed because a
    // registry reports its open windows as closed when it is destroyed.
    FakeAppWindowRegistry dock;
    std::shared_ptr<FakeSceneWindow::Log> log = std::make_shared<FakeSceneWindow::Log>();
    MacSceneRegistry registry{dock};
};

TEST_F(SceneRegistryTest, OpenCountsTheWindowUntilItCloses) {
    ASSERT_TRUE(registry.open("mac-about"));
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->presented, 1);
    EXPECT_EQ(dock.calls, (Strings{"open mac-about"}));

    // A second open fronts the same window.
    ASSERT_TRUE(registry.open("mac-about"));
    EXPECT_EQ(log->made, 1);
    EXPECT_EQ(log->fronted, 1);
    EXPECT_TRUE(registry.isOpen("mac-about"));

    // Calls the callback that the registry gave the window through setOnClosed, which is how a
    // real window would report its closing.
    log->closeLatest();
    EXPECT_FALSE(registry.isOpen("mac-about"));
    EXPECT_FALSE(dock.isOpen("mac-about"));
    EXPECT_EQ(dock.calls.back(), "close mac-about");

    // The next open builds a fresh window.
    ASSERT_TRUE(registry.open("mac-about"));
    EXPECT_EQ(log->made, 2);
}

TEST_F(SceneRegistryTest, UnknownOrEmptyScenesOpenNothing) {
    EXPECT_FALSE(registry.open("mac-unknown"));
    // This scene is registered but its maker yields no window. Opening must fail before the dock
    // is told, or the dock would count a window that can never close; the title is known all the
    // same.
    registry.registerScene(MacSceneRegistry::kSettingsSceneID, "桌面设置", [] { return nullptr; });
    EXPECT_FALSE(registry.open("mac-settings"));
    EXPECT_TRUE(dock.calls.empty());
    EXPECT_EQ(registry.title("mac-settings"), "桌面设置");
    EXPECT_EQ(registry.title("mac-unknown"), "");
}

TEST_F(SceneRegistryTest, ARegistryThatGoesReportsItsWindowsClosed) {
    std::function<void()> lateClose;
    {
        // A registry of its own in an inner scope, so that it can be destroyed while its window
        // still counts as open.
        MacSceneRegistry local(dock);
        local.registerScene("mac-how-to-play", "怎么玩",
                            [log = log] { return std::make_unique<FakeSceneWindow>(log); });
        ASSERT_TRUE(local.open("mac-how-to-play"));
        // Copied now, while the registry lives, so that the callback can be called after it has
        // gone.
        lateClose = log->closeLatest;
    }
    EXPECT_FALSE(dock.isOpen("mac-how-to-play"));
    lateClose();  // a window closing after the registry went reaches nothing
    // A single close entry: the destructor reported it, and the late callback did not report it a
    // second time.
    EXPECT_EQ(dock.calls, (Strings{"open mac-how-to-play", "close mac-how-to-play"}));
}

TEST(SceneTitlesTest, DeclaredTitles) {
    EXPECT_EQ(MacSceneRegistry::defaultTitle("mac-how-to-play"), "怎么玩");
    EXPECT_EQ(MacSceneRegistry::defaultTitle("mac-settings"), "桌面设置");
    EXPECT_EQ(MacSceneRegistry::defaultTitle("mac-about"), "关于 Lumaro");
}

// An empty version or build stands for a key that is not set.
struct VersionCase {
    const char* name;
    const char* version;
    const char* build;
    const char* line;
};

class AboutVersionTest : public ::testing::TestWithParam<VersionCase> {};

// The version falls back to 1.0 and the build to 1, independently of each other: 2.3 with no build
// gives v2.3 (1), and build 42 with no version gives v1.0 (42).
TEST_P(AboutVersionTest, MissingKeysFallBackSeparately) {
    const VersionCase& c = GetParam();
    const MacAboutContent content =
        makeMacAboutContent({}, DenAppVersion{c.version, c.build}, DenWebAddresses::fromSettings("", ""));
    EXPECT_EQ(content.versionLine, c.line);
}

// googletest accepts only letters, digits and underscores in these names, so the cases have plain
// one-word names.
INSTANTIATE_TEST_SUITE_P(Versions, AboutVersionTest,
                         ::testing::Values(VersionCase{"bothMissing", "", "", "v1.0 (1)"},
                                           VersionCase{"noBuild", "2.3", "", "v2.3 (1)"},
                                           VersionCase{"noVersion", "", "42", "v1.0 (42)"},
                                           VersionCase{"both", "0.4.1", "7", "v0.4.1 (7)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AboutContentTest, PlaceFollowsWhereThePetIs) {
    const DenAppVersion version{"1.2", "3"};
    const DenWebAddresses none = DenWebAddresses::fromSettings("", "");
    // On the mac the place is the page's own word for the computer, and the phone's word passed
    // beside it goes unused.
    const MacAboutContent here = makeMacAboutContent({MacPetLocation::mac, "手机", "团子"}, version, none);
    EXPECT_TRUE(here.petHere);
    EXPECT_EQ(here.place, "电脑");
    EXPECT_EQ(here.sentence, "同一只 团子，在桌面陪你站立、喝水与拉伸。");

    // With the pet on the phone, the passed word becomes the place. The pet name here looks like a
    // format specifier and has to come out unchanged.
    const MacAboutContent away = makeMacAboutContent({MacPetLocation::iphone, "手机", "%@"}, version, none);
    EXPECT_FALSE(away.petHere);
    EXPECT_EQ(away.place, "手机");
    // The name is a value, never format text.
    EXPECT_EQ(away.sentence, "同一只 %@，在桌面陪你站立、喝水与拉伸。");
}

TEST(AboutContentTest, LinksComeFromTheBuildSettings) {
    // Empty settings leave the links without an address, yet their titles remain, so the page can
    // still show them.
    const MacAboutContent none = makeMacAboutContent({}, {}, DenWebAddresses::fromSettings("", ""));
    EXPECT_EQ(none.terms.title, "使用条款（EULA）");
    EXPECT_EQ(none.privacy.title, "隐私政策");
    EXPECT_FALSE(none.terms.url);
    EXPECT_FALSE(none.privacy.url);

    const MacAboutContent set = makeMacAboutContent(
        {}, {}, DenWebAddresses::fromSettings("https://lumaro.example", "https://lumaro.example/terms"));
    // The privacy address is derived from the site address by adding /privacy/, while the terms
    // address is taken exactly as given.
    EXPECT_EQ(set.privacy.url, "https://lumaro.example/privacy/");
    EXPECT_EQ(set.terms.url, "https://lumaro.example/terms");
}

// One wand key with the titles expected for row 0, which names that key, and row 3, which names
// the key for passing through the pet.
struct KeyCase {
    const char* name;
    WandModifierKey key;
    const char* wandTitle;
    const char* throughTitle;
};

class HowToPlayRowsTest : public ::testing::TestWithParam<KeyCase> {};

// The two rows must never name the same key. The pass-through key is Super, except when the wand
// itself uses Super; then it becomes Ctrl.
TEST_P(HowToPlayRowsTest, RowsNameTheChosenKeys) {
    const KeyCase& c = GetParam();
    const std::vector<MacHowToPlayRow> rows = MacHowToPlay::rows(c.key, "团子");
    // An ASSERT, because the lines below index up to rows[4] and must not run on a shorter list.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].title, c.wandTitle);
    EXPECT_EQ(rows[0].subtitle, "鼠标变成逗猫棒，团子 满屏追着扑。松开就回爬架。");
    EXPECT_EQ(rows[3].title, c.throughTitle);
    EXPECT_EQ(rows[3].subtitle,
              "猫和爬架会变极淡并穿透，可直接点后面或选字复制；"
              "从外面拖选文字扫过也会自动让路。按 Ctrl+Alt+X "
              "可长开防挡穿透。");
    EXPECT_EQ(rows[1].title, "按住后颈拎起来");
    EXPECT_EQ(rows[2].title, "拖动猫爬架换位置");
    EXPECT_EQ(rows[4].title, "小鱼干与久坐提醒");
    EXPECT_EQ(rows[0].symbol, "wand.and.rays");
    EXPECT_EQ(rows[3].symbol, "eye.slash");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HowToPlayRowsTest,
    ::testing::Values(KeyCase{"option", WandModifierKey::option, "按住 Alt 动鼠标", "挡住字了？按住 Super 移过去"},
                      KeyCase{"control", WandModifierKey::control, "按住 Ctrl 动鼠标", "挡住字了？按住 Super 移过去"},
                      KeyCase{"command", WandModifierKey::command, "按住 Super 动鼠标", "挡住字了？按住 Ctrl 移过去"},
                      KeyCase{"shift", WandModifierKey::shift, "按住 Shift 动鼠标", "挡住字了？按住 Super 移过去"}),
    [](const auto& info) { return std::string(info.param.name); });

// The model's dismiss callback writes into the same list as the world's calls, so one comparison
// proves both what was called and in which order.
class HowToPlayActionsTest : public ::testing::Test {
protected:
    FakeHowToPlayWorld world;
    MacHowToPlay model{world, [this] { world.calls.push_back("dismiss"); }};
};

TEST_F(HowToPlayActionsTest, WandButtonStartsOrStopsThenCloses) {
    EXPECT_EQ(model.wandButtonTitle(), "逗 ta 10 秒");
    model.toggleManualWand();
    // The play starts before the window closes. The title then changes because the model reads the
    // wand's state from the world.
    EXPECT_EQ(world.calls, (Strings{"start 10", "dismiss"}));
    // Reopened while the play runs.
    EXPECT_EQ(model.wandButtonTitle(), "停止 (Esc)");
    world.calls.clear();
    model.toggleManualWand();
    EXPECT_EQ(world.calls, (Strings{"stop", "dismiss"}));
}

TEST_F(HowToPlayActionsTest, ReplayClosesFirstAndTutorialClosesAfter) {
    model.replayOnboarding();
    // Here the order is the reverse of the other actions: the window is gone before the onboarding
    // starts, so the two are not on screen together.
    EXPECT_EQ(world.calls, (Strings{"dismiss", "onboarding"}));
    world.calls.clear();
    model.showTutorialAgain();
    EXPECT_EQ(world.calls, (Strings{"tutorial", "dismiss"}));
}

TEST_F(HowToPlayActionsTest, RowsFollowTheWorld) {
    // The key and the name change after the model was built, so rows() has to read both from the
    // world at the time of the call.
    world.key.set(WandModifierKey::command);
    world.name = "豆豆";
    const std::vector<MacHowToPlayRow> rows = model.rows();
    EXPECT_EQ(rows[0].title, "按住 Super 动鼠标");
    EXPECT_EQ(rows[3].title, "挡住字了？按住 Ctrl 移过去");
    EXPECT_EQ(rows[0].subtitle, "鼠标变成逗猫棒，豆豆 满屏追着扑。松开就回爬架。");
}

}  // namespace
}  // namespace nappaw
