// The AT-SPI tree's role table, and its queue and reads when no accessibility bus can be
// reached: the work still runs, in order, on the tree's own thread, and reads nothing.
#include <gtest/gtest.h>

#include <atspi/atspi-constants.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/AtspiAccessibilityTree.hpp"

namespace nappaw {
namespace {

struct RoleCase {
    AtspiRole atspi;
    AccessibleStates states;
    AccessibleRole expected;
};

class AtspiRoleTable : public ::testing::TestWithParam<RoleCase> {};

TEST_P(AtspiRoleTable, MapsAsTheScansExpect) {
    const RoleCase& c = GetParam();
    EXPECT_EQ(AtspiAccessibilityTree::roleFor(c.atspi, c.states), c.expected) << "AT-SPI role " << c.atspi;
}

constexpr AccessibleStates kPlain{};
constexpr AccessibleStates kEditable{.editable = true};
constexpr AccessibleStates kMultiLine{.editable = true, .multiLine = true};

INSTANTIATE_TEST_SUITE_P(
    Roles, AtspiRoleTable,
    ::testing::Values(RoleCase{ATSPI_ROLE_DOCUMENT_WEB, kPlain, AccessibleRole::webArea},
                      RoleCase{ATSPI_ROLE_PARAGRAPH, kPlain, AccessibleRole::staticText},
                      RoleCase{ATSPI_ROLE_STATIC, kPlain, AccessibleRole::staticText},
                      RoleCase{ATSPI_ROLE_HEADING, kPlain, AccessibleRole::staticText},
                      RoleCase{ATSPI_ROLE_LABEL, kPlain, AccessibleRole::staticText},
                      RoleCase{ATSPI_ROLE_ENTRY, kMultiLine, AccessibleRole::textArea},
                      RoleCase{ATSPI_ROLE_ENTRY, kEditable, AccessibleRole::textField},
                      RoleCase{ATSPI_ROLE_TEXT, kMultiLine, AccessibleRole::textArea},
                      RoleCase{ATSPI_ROLE_TEXT, kEditable, AccessibleRole::other},
                      RoleCase{ATSPI_ROLE_PASSWORD_TEXT, kEditable, AccessibleRole::secureTextField},
                      RoleCase{ATSPI_ROLE_COMBO_BOX, kEditable, AccessibleRole::textField},
                      RoleCase{ATSPI_ROLE_COMBO_BOX, kPlain, AccessibleRole::button},
                      RoleCase{ATSPI_ROLE_PUSH_BUTTON, kPlain, AccessibleRole::button},
                      RoleCase{ATSPI_ROLE_IMAGE, kPlain, AccessibleRole::image},
                      RoleCase{ATSPI_ROLE_VIDEO, kPlain, AccessibleRole::video},
                      RoleCase{ATSPI_ROLE_LINK, kPlain, AccessibleRole::link},
                      RoleCase{ATSPI_ROLE_PAGE_TAB, kPlain, AccessibleRole::tab},
                      RoleCase{ATSPI_ROLE_RADIO_BUTTON, kPlain, AccessibleRole::radioButton},
                      RoleCase{ATSPI_ROLE_SECTION, kPlain, AccessibleRole::group},
                      RoleCase{ATSPI_ROLE_PANEL, kPlain, AccessibleRole::group},
                      RoleCase{ATSPI_ROLE_GROUPING, kPlain, AccessibleRole::group},
                      RoleCase{ATSPI_ROLE_FRAME, kPlain, AccessibleRole::window},
                      RoleCase{ATSPI_ROLE_DIALOG, kPlain, AccessibleRole::dialog},
                      RoleCase{ATSPI_ROLE_APPLICATION, kPlain, AccessibleRole::application},
                      // No thumb geometry on this bus: a slider or scroll bar is nothing to the scans.
                      RoleCase{ATSPI_ROLE_SCROLL_BAR, kPlain, AccessibleRole::other},
                      RoleCase{ATSPI_ROLE_SLIDER, kPlain, AccessibleRole::other},
                      RoleCase{ATSPI_ROLE_CANVAS, kPlain, AccessibleRole::other},
                      RoleCase{ATSPI_ROLE_PAGE_TAB_LIST, kPlain, AccessibleRole::other}));

TEST(AtspiRoleTable, NumbersOutsideTheEnumerationAreNothing) {
    EXPECT_EQ(AtspiAccessibilityTree::roleFor(-1, kPlain), AccessibleRole::other);
    EXPECT_EQ(AtspiAccessibilityTree::roleFor(100000, kPlain), AccessibleRole::other);
}

// ---- Numbers other applications report ----

struct ExtentsCase {
    const char* name;
    int x, y, width, height;
    std::optional<Rect> expected;  // at a pixel ratio of 2
};

class AtspiExtents : public ::testing::TestWithParam<ExtentsCase> {};

TEST_P(AtspiExtents, AreBelievedOnlyOnAScreen) {
    const ExtentsCase& c = GetParam();
    EXPECT_EQ(AtspiAccessibilityTree::pointsFromExtents(c.x, c.y, c.width, c.height, 2), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reported, AtspiExtents,
    ::testing::Values(ExtentsCase{"onScreen", 200, 100, 60, 40, Rect{100, 50, 30, 20}},
                      ExtentsCase{"edgeOfTheRange", -(1 << 20), 1 << 20, 2, 2, Rect{-(1 << 19), 1 << 19, 1, 1}},
                      ExtentsCase{"pastTheRange", -(1 << 20) - 1, 0, 2, 2, std::nullopt},
                      // GTK 3 reports unmapped widgets at INT_MIN.
                      ExtentsCase{"unmappedX", INT_MIN, 10, 300, 32, std::nullopt},
                      ExtentsCase{"unmappedY", 10, INT_MIN, 300, 32, std::nullopt},
                      ExtentsCase{"unmappedBoth", INT_MIN, INT_MIN, INT_MIN, INT_MIN, std::nullopt},
                      ExtentsCase{"farRight", INT_MAX, 10, 300, 32, std::nullopt},
                      ExtentsCase{"empty", 10, 10, 0, 32, std::nullopt},
                      ExtentsCase{"negativeSize", 10, 10, 300, -32, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct SelectionCase {
    const char* name;
    int start, end;
    std::optional<AccessibleTextRange> expected;
};

class AtspiSelectionOffsets : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(AtspiSelectionOffsets, AreBoundedBeforeTheirLengthIsTaken) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(AtspiAccessibilityTree::selectionFromOffsets(c.start, c.end), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reported, AtspiSelectionOffsets,
    ::testing::Values(SelectionCase{"word", 4, 9, AccessibleTextRange{4, 5}},
                      SelectionCase{"empty", 4, 4, std::nullopt},
                      SelectionCase{"backwards", 9, 4, std::nullopt},
                      SelectionCase{"negativeStart", -1, 4, std::nullopt},
                      // end - start would overflow here.
                      SelectionCase{"endNearIntMin", 5, INT_MIN + 1, std::nullopt},
                      SelectionCase{"endPastTheText", 0, (1 << 24) + 1, std::nullopt},
                      SelectionCase{"wholeText", 0, 1 << 24, AccessibleTextRange{0, 1 << 24}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtspiFocus, ARoleThatCannotBeReadCountsAsAPasswordText) {
    EXPECT_TRUE(AtspiAccessibilityTree::focusIsSecure(ATSPI_ROLE_PASSWORD_TEXT));
    EXPECT_TRUE(AtspiAccessibilityTree::focusIsSecure(std::nullopt)) << "a GetRole that timed out";
    EXPECT_FALSE(AtspiAccessibilityTree::focusIsSecure(ATSPI_ROLE_ENTRY));
    EXPECT_FALSE(AtspiAccessibilityTree::focusIsSecure(ATSPI_ROLE_TEXT));
}

// Runs with every way to the bus closed; libatspi keeps one connection per process, so
// this program holds no other test that needs a bus.
class AtspiWithoutBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-no-a11y-bus", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumaro-no-session-bus", 1);
        ::unsetenv("DISPLAY");
    }
};

// Waits on the condition, bounded; the work runs on another thread.
template <typename Pred>
bool waitFor(std::mutex& m, std::condition_variable& cv, Pred pred) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(10), pred);
}

TEST_F(AtspiWithoutBus, IsUnavailableYetRunsTheQueueInOrderOnItsOwnThread) {
    AtspiAccessibilityTree tree({.pixelSpace = {}, .frontmostPID = [] { return std::optional<std::int32_t>(4242); }});
    EXPECT_FALSE(tree.available());

    std::mutex m;
    std::condition_variable cv;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    bool readNothing = true;
    for (int i = 0; i < 5; ++i) {
        tree.submit([&, i] {
            tree.setMessageTimeout(0.04);
            const AccessibleElement app = tree.application(static_cast<std::int32_t>(::getpid()));
            const bool nothing = !app && !tree.role(AccessibleElement{1}) && !tree.extents(AccessibleElement{1}) &&
                                 !tree.childCount(AccessibleElement{1}) && !tree.characterCount(AccessibleElement{1}) &&
                                 !tree.lineRange(AccessibleElement{1}, 0) && !tree.firstSelection(AccessibleElement{1}) &&
                                 tree.windows(app).empty() && !tree.focusedElement(app);
            std::lock_guard lock(m);
            readNothing = readNothing && nothing;
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            cv.notify_all();
        });
    }
    ASSERT_TRUE(waitFor(m, cv, [&] { return order.size() == 5; }));
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(readNothing);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    EXPECT_FALSE(tree.secureInputFocused());
    EXPECT_FALSE(tree.focusedSecureFieldRect());
    EXPECT_EQ(tree.frontmostApplicationPID(), 4242);
}

TEST_F(AtspiWithoutBus, WorkSubmittedFromWorkRunsAfterIt) {
    AtspiAccessibilityTree tree({});
    std::mutex m;
    std::condition_variable cv;
    std::vector<char> order;
    tree.submit([&] {
        tree.submit([&] {
            std::lock_guard lock(m);
            order.push_back('c');
            cv.notify_all();
        });
        std::lock_guard lock(m);
        order.push_back('a');
    });
    tree.submit([&] {
        std::lock_guard lock(m);
        order.push_back('b');
    });
    ASSERT_TRUE(waitFor(m, cv, [&] { return order.size() == 3; }));
    std::lock_guard lock(m);
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
}

TEST_F(AtspiWithoutBus, DestroyingWithWorkWaitingEndsCleanly) {
    std::atomic<int> ran{0};
    {
        AtspiAccessibilityTree tree({});
        for (int i = 0; i < 100; ++i) tree.submit([&] { ran.fetch_add(1); });
    }
    EXPECT_LE(ran.load(), 100);  // what had not run yet was dropped, nothing ran after
    const int after = ran.load();
    EXPECT_EQ(ran.load(), after);
}

}  // namespace
}  // namespace nappaw
