// The status item's binding: icon and tool tip follow the menu state and the scheme, and
// activations open and close the popover.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "menubar/icon/MacMenuBarExtra.hpp"
#include "menubar/icon/MenuBarSnapshotLabel.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/FakeStatusItem.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Drives the tray icon's controller against fakes and checks what reaches the status item, the
// renderer and the popover. A state passed to show, or a change of scheme, leads to a variant for
// the renderer, whose picture is then set on the item. An activation goes from the item through
// the controller to the popover. The renderer here logs the variants it is given and the clock is
// advanced by hand, so redraws and delays can be stated exactly.
class RecordingRenderer final : public MenuBarIconRenderer {
public:
    StatusItemIcon render(const MenuBarIconVariant& variant) override {
        drawn.push_back(variant);
        StatusItemIcon icon;
        // One pixel whose value is the number of renders so far, 1 for the first and 2 for the
        // second, so two renders do not give equal icons.
        icon.pixmaps.push_back({1, {static_cast<std::uint32_t>(drawn.size())}});
        return icon;
    }
    std::vector<MenuBarIconVariant> drawn;
};

class FakePopover final : public MenuBarPopover {
public:
    bool isShown() const override { return shown; }
    void show(const StatusItemActivation& where) override {
        shown = true;
        shownAt.push_back(where);
    }
    // Changes the flag and nothing more: the controller is told of a close separately, by a test
    // calling popoverDidClose.
    void close() override { shown = false; }
    bool shown = false;
    std::vector<StatusItemActivation> shownAt;
};

class MenuBarExtraTest : public ::testing::Test {
protected:
    FakeStatusItem item;
    RecordingRenderer renderer;
    FakeColorScheme scheme;
    FakePopover popover;
    ManualRunLoop clock;
    // Declared last because it is built over the members above, which C++ initialises in
    // declaration order and destroys in reverse.
    MacMenuBarExtra extra{item, renderer, scheme, popover, clock};
};

TEST_F(MenuBarExtraTest, FirstStateShowsTheHeadAndTitle) {
    EXPECT_FALSE(item.visible());
    extra.show({"● 团子", true, false});
    EXPECT_TRUE(item.visible());
    EXPECT_EQ(item.toolTip(), "● 团子");
    ASSERT_EQ(renderer.drawn.size(), 1u);
    EXPECT_EQ(renderer.drawn[0], (MenuBarIconVariant{MenuBarHeadShape::filled, false, MenuBarHeadInk::black}));
}

TEST_F(MenuBarExtraTest, TakesTitlePresenceAndBadgeFromTheMenuState) {
    MacMenuModel::Snapshot snapshot;
    snapshot.title = "○ 团子";
    snapshot.isOnMac = false;
    snapshot.hasUpdateBadge = true;
    extra.show(menuBarLabel(snapshot));
    EXPECT_EQ(item.toolTip(), "○ 团子");
    EXPECT_EQ(renderer.drawn.back(), (MenuBarIconVariant{MenuBarHeadShape::outline, true, MenuBarHeadInk::black}));
}

TEST_F(MenuBarExtraTest, StateChangesRedrawOnlyWhatChanged) {
    extra.show({"● 团子", true, false});
    extra.show({"● 团子", true, false});
    EXPECT_EQ(item.iconSetCount(), 1);
    extra.show({"○ 团子", false, false});
    EXPECT_EQ(item.toolTip(), "○ 团子");
    EXPECT_EQ(item.iconSetCount(), 2);
    EXPECT_EQ(renderer.drawn.back().shape, MenuBarHeadShape::outline);
    extra.show({"● 团子", true, false});  // the pet came back: the cached plain head again
    EXPECT_EQ(renderer.drawn.back().shape, MenuBarHeadShape::filled);
    extra.show({"● 团子", true, true});
    EXPECT_TRUE(renderer.drawn.back().badged);
}

TEST_F(MenuBarExtraTest, DarkSchemeTurnsTheHeadWhite) {
    extra.show({"● 团子", true, false});
    scheme.set(ColorSchemePreference::preferDark);
    EXPECT_EQ(renderer.drawn.back().ink, MenuBarHeadInk::white);
    scheme.set(ColorSchemePreference::preferLight);
    EXPECT_EQ(renderer.drawn.back().ink, MenuBarHeadInk::black);
    // One icon for the first state and one for each of the two scheme changes, with no further
    // call to show.
    EXPECT_EQ(item.iconSetCount(), 3);
}

// Where the tray tells the panel's colour, the head takes the colour that stands out on
// it, whatever the desktop's scheme says (a dark top bar in a light theme); where it does
// not, the scheme decides.
TEST_F(MenuBarExtraTest, ThePanelsOwnColourWinsOverTheScheme) {
    // The first two rows set panel and scheme against each other; the last two leave the panel
    // unknown, so the scheme has to decide.
    const struct {
        std::optional<bool> panelIsDark;
        ColorSchemePreference scheme;
        MenuBarHeadInk ink;
    } cases[] = {
        {true, ColorSchemePreference::preferLight, MenuBarHeadInk::white},
        {false, ColorSchemePreference::preferDark, MenuBarHeadInk::black},
        {std::nullopt, ColorSchemePreference::preferDark, MenuBarHeadInk::white},
        {std::nullopt, ColorSchemePreference::preferLight, MenuBarHeadInk::black},
    };
    for (const auto& c : cases) {
        FakeStatusItem tray;
        tray.setPanelIsDark(c.panelIsDark);
        FakeColorScheme desktop;
        desktop.set(c.scheme);
        RecordingRenderer drawn;
        MacMenuBarExtra shown{tray, drawn, desktop, popover, clock};
        shown.show({"● 团子", true, false});
        ASSERT_FALSE(drawn.drawn.empty());
        EXPECT_EQ(drawn.drawn.back().ink, c.ink) << (c.panelIsDark ? (*c.panelIsDark ? "dark" : "light") : "unknown");
    }
}

TEST_F(MenuBarExtraTest, EveryActivationToggles) {
    extra.show({"● 团子", true, false});
    item.activate(Rect{1800, 0, 22, 22});
    ASSERT_TRUE(popover.shown);
    ASSERT_EQ(popover.shownAt.size(), 1u);
    EXPECT_EQ(popover.shownAt[0].iconGeometry, Rect(1800, 0, 22, 22));
    item.activate();
    EXPECT_FALSE(popover.shown);
    // Opens at once although the clock has not moved: a close by the toggle does not block the
    // next activation as an outside press does.
    item.activate();
    EXPECT_TRUE(popover.shown);
    EXPECT_FALSE(popover.shownAt.back().iconGeometry.has_value()) << "no geometry: the popover goes to the pointer";
}

// A press on the icon while the popover is open can close it as an outside press and then arrive
// as an activation too. secondsLater is the gap between the two, and opens is what that activation
// should do.
struct ReopenCase {
    const char* name;
    PopoverCloseCause cause;
    double secondsLater;
    bool opens;
};

class MenuBarExtraReopen : public MenuBarExtraTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(MenuBarExtraReopen, PressThatClosedThePopoverDoesNotReopenIt) {
    const auto& c = GetParam();
    extra.show({"● 团子", true, false});
    item.activate();
    ASSERT_TRUE(popover.shown);
    popover.shown = false;  // the popup closed itself
    extra.popoverDidClose(c.cause);
    clock.advance(c.secondsLater);
    item.activate();
    EXPECT_EQ(popover.shown, c.opens) << c.name;
    if (!c.opens) {
        // The clock has not moved since the refusal, so one activation uses the refusal up; it is
        // not held for a stretch of time.
        item.activate();  // the next click opens it again
        EXPECT_TRUE(popover.shown);
    }
}

// For an outside press the limit lies somewhere between 0.05 and 2 seconds. The last row has the
// same 0.05 but another cause, so time alone does not block.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuBarExtraReopen,
    ::testing::Values(ReopenCase{"press on the icon", PopoverCloseCause::outsidePress, 0.05, false},
                      ReopenCase{"click long after an outside press", PopoverCloseCause::outsidePress, 2.0, true},
                      ReopenCase{"closed by a button", PopoverCloseCause::other, 0.05, true}));

TEST(MenuBarExtraUnavailable, TrayWithoutHostStaysHidden) {
    // With false the fake tray has no host, so show is accepted but nothing becomes visible.
    FakeStatusItem item(false);
    RecordingRenderer renderer;
    FakeColorScheme scheme;
    FakePopover popover;
    ManualRunLoop clock;
    MacMenuBarExtra extra(item, renderer, scheme, popover, clock);
    extra.show({"● 团子", true, false});
    EXPECT_FALSE(extra.available());
    EXPECT_FALSE(item.visible());
}

}  // namespace
}  // namespace nappaw
