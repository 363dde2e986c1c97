// The desktop scanner over the real accessibility bus, reading another program's Qt
// widgets: their kinds at their rectangles, the password field kept out, the caret of the
// line edit, and a row probe that follows a scroll. Also the backend's finer role table.
#include <gtest/gtest.h>

#include <atspi/atspi-constants.h>
#include <dbus/dbus.h>

#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/widgetsdesktop/WidgetsDesktop.hpp"
#include "base/Published.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"

namespace nappaw {
namespace {

using testing::runEventLoopUntil;

// ---- the finer role table (no bus needed) ----

struct UiRoleCase {
    AtspiRole atspi;
    AccessibleStates states;
    AccessibleUiRole expected;
};

class AtspiUiRoleTable : public ::testing::TestWithParam<UiRoleCase> {};

TEST_P(AtspiUiRoleTable, MapsAsTheWindowScanExpects) {
    const UiRoleCase& c = GetParam();
    EXPECT_EQ(AtspiAccessibilityTree::uiRoleFor(c.atspi, c.states), c.expected) << "AT-SPI role " << c.atspi;
}

constexpr AccessibleStates kPlain{};
constexpr AccessibleStates kEditable{.editable = true};
constexpr AccessibleStates kMultiLine{.editable = true, .multiLine = true};

INSTANTIATE_TEST_SUITE_P(
    Roles, AtspiUiRoleTable,
    ::testing::Values(UiRoleCase{ATSPI_ROLE_PAGE_TAB, kPlain, AccessibleUiRole::pageTab},
                      UiRoleCase{ATSPI_ROLE_PAGE_TAB_LIST, kPlain, AccessibleUiRole::pageTabList},
                      UiRoleCase{ATSPI_ROLE_PUSH_BUTTON_MENU, kPlain, AccessibleUiRole::menuButton},
                      UiRoleCase{ATSPI_ROLE_COMBO_BOX, kPlain, AccessibleUiRole::comboBox},
                      UiRoleCase{ATSPI_ROLE_COMBO_BOX, kEditable, AccessibleUiRole::editableComboBox},
                      UiRoleCase{ATSPI_ROLE_ENTRY, kEditable, AccessibleUiRole::entry},
                      UiRoleCase{ATSPI_ROLE_ENTRY, kMultiLine, AccessibleUiRole::multiLineText},
                      UiRoleCase{ATSPI_ROLE_TEXT, kEditable, AccessibleUiRole::entry},
                      UiRoleCase{ATSPI_ROLE_TEXT, kMultiLine, AccessibleUiRole::multiLineText},
                      UiRoleCase{ATSPI_ROLE_TEXT, kPlain, AccessibleUiRole::other},
                      UiRoleCase{ATSPI_ROLE_PASSWORD_TEXT, kEditable, AccessibleUiRole::passwordText},
                      UiRoleCase{ATSPI_ROLE_TOOL_BAR, kPlain, AccessibleUiRole::toolBar},
                      UiRoleCase{ATSPI_ROLE_TABLE_CELL, kPlain, AccessibleUiRole::tableCell},
                      UiRoleCase{ATSPI_ROLE_DESKTOP_ICON, kPlain, AccessibleUiRole::desktopIcon},
                      UiRoleCase{ATSPI_ROLE_DOCUMENT_WEB, kPlain, AccessibleUiRole::documentWeb},
                      UiRoleCase{ATSPI_ROLE_SCROLL_BAR, kPlain, AccessibleUiRole::other},
                      UiRoleCase{static_cast<AtspiRole>(-1), kPlain, AccessibleUiRole::other}));

// ---- the real bus ----

const Rect kClient{200, 150, 800, 600};
const PlaygroundQuartzSpace kSpace{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}};
constexpr int kWaitMs = 20000;

std::string testWindowProgram() {
    if (const char* path = std::getenv("LUMARO_TEST_WINDOW"); path && *path) return path;
    return testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE);
}

// Within a couple of points on every edge (toolkits round their boxes).
bool near(const Rect& a, const Rect& b, double slack = 2) {
    return std::abs(a.minX() - b.minX()) <= slack && std::abs(a.minY() - b.minY()) <= slack &&
           std::abs(a.maxX() - b.maxX()) <= slack && std::abs(a.maxY() - b.maxY()) <= slack;
}

struct Rig {
    testing::WidgetsDesktop desktop;
    std::unique_ptr<QtRunLoop> loop;
    // Pixels are points unless a test says otherwise (one tree per process: libatspi is).
    std::shared_ptr<SharedDesktopPixelSpace> pixelSpace = std::make_shared<SharedDesktopPixelSpace>();
    std::unique_ptr<AtspiAccessibilityTree> tree;
    Published<bool> granted{true};
    std::unique_ptr<MacAXDesktopScanner> scanner;
    std::string problem;
    bool skip = false;

    Rig() {
        if (!desktop.start(testWindowProgram(), kClient)) {
            problem = desktop.failure();
            skip = desktop.missingProgram();
            return;
        }
        desktop.useFromThisProcess();
        loop = std::make_unique<QtRunLoop>();
        tree = std::make_unique<AtspiAccessibilityTree>(AtspiAccessibilityTree::Options{
            .pixelSpace = pixelSpace, .frontmostPID = {}, .desktopWindow = {}});
        if (!tree->waitForConnection(kWaitMs / 1000.0)) problem = "no accessibility bus";
        // Wider time budgets: the walks' own limits are tested over fake trees, and a
        // sanitizer build on a busy machine reads this window too slowly for them.
        scanner = std::make_unique<MacAXDesktopScanner>(
            *loop, *tree, granted, MacAXDesktopScanner::TimeBudgets{.desktopIconsSeconds = 2, .windowSurfacesSeconds = 2});
    }
    ~Rig() {
        scanner.reset();
        tree.reset();
        loop.reset();
    }

    // Waits (Qt event loop) for one scan's completion.
    template <typename T, typename Start>
    std::optional<T> await(Start start) {
        std::optional<T> out;
        start([&](T value) { out = std::move(value); });
        QTimer tick;
        tick.start(10);
        runEventLoopUntil([&] { return out.has_value(); }, kWaitMs);
        return out;
    }
    MacDirectWindowUiScan scanWindow() {
        return await<MacDirectWindowUiScan>([&](auto done) {
                   scanner->scanWindowUiSurfaces(desktop.windowPid(), desktop.clientRect(), kSpace, done);
               })
            .value_or(MacDirectWindowUiScan{});
    }
    // Scans again until `accept` takes a scan (Qt publishes its widgets a little after they
    // show), bounded.
    std::optional<MacDirectWindowUiScan> scanUntil(const std::function<bool(const MacDirectWindowUiScan&)>& accept) {
        std::optional<MacDirectWindowUiScan> found;
        QTimer tick;
        tick.start(50);
        runEventLoopUntil(
            [&] {
                MacDirectWindowUiScan scan = scanWindow();
                if (accept(scan)) found = std::move(scan);
                return found.has_value();
            },
            kWaitMs);
        return found;
    }
    std::optional<MacDirectCaretRect> caret() {
        return await<std::optional<MacDirectCaretRect>>([&](auto done) {
                   scanner->scanFocusedCaretRect(desktop.windowPid(), kSpace, done);
               })
            .value_or(std::nullopt);
    }
};

Rig* rig = nullptr;

class AtspiWidgets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!rig) rig = new Rig();
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    void SetUp() override {
        if (rig->skip) GTEST_SKIP() << rig->problem;
        ASSERT_TRUE(rig->problem.empty()) << rig->problem;
    }
    // A surface of the kind at the widget's rectangle; with `within`, anywhere inside it (a
    // check box publishes the box of its indicator and label, not the whole widget).
    static bool hasKindAt(const MacDirectWindowUiScan& scan, const std::string& kind, const Rect& at,
                          bool within = false) {
        return std::ranges::any_of(scan.surfaces, [&](const MacDirectUiSurface& s) {
            if (s.kind != kind) return false;
            if (!within) return near(s.quartzRect, at);
            return at.insetBy(-2, -2).intersection(s.quartzRect) == s.quartzRect;
        });
    }
    static std::vector<Rect> textRowsIn(const MacDirectWindowUiScan& scan, const Rect& area) {
        std::vector<Rect> rows;
        for (const auto& s : scan.surfaces) {
            if (s.kind == "textLine" && area.intersection(s.quartzRect) == s.quartzRect) rows.push_back(s.quartzRect);
        }
        std::ranges::sort(rows, [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
        return rows;
    }
};

TEST_F(AtspiWidgets, WidgetsComeBackWithTheirKindsAtTheirRectangles) {
    struct Expect {
        const char* widget;
        const char* kind;
        bool within = false;
    };
    const Expect expected[] = {{"button", "button"},         {"tab0", "tab"},        {"tab1", "tab"},
                               {"checkbox", "button", true}, {"lineedit", "inputBox"}, {"image", "mediaFrame"}};
    const auto scan = rig->scanUntil([&](const MacDirectWindowUiScan& s) {
        return std::ranges::all_of(expected, [&](const Expect& e) {
            const auto at = rig->desktop.widget(e.widget);
            return at && hasKindAt(s, e.kind, *at, e.within);
        });
    });
    const MacDirectWindowUiScan last = scan.value_or(rig->scanWindow());
    std::string seen;  // what the last scan found, for a failure's message
    for (const auto& s : last.surfaces) {
        seen += s.kind + "@" + std::to_string(static_cast<int>(s.quartzRect.minX())) + "," +
                std::to_string(static_cast<int>(s.quartzRect.minY())) + " ";
    }
    for (const Expect& e : expected) {
        const auto at = rig->desktop.widget(e.widget);
        ASSERT_TRUE(at) << e.widget;
        EXPECT_TRUE(hasKindAt(last, e.kind, *at, e.within)) << e.widget << " as " << e.kind << "; found " << seen;
    }
    const auto text = rig->desktop.widget("text");
    ASSERT_TRUE(text);
    const auto rows = textRowsIn(last, *text);
    EXPECT_GE(rows.size(), 6u) << "the visible rows of the multi-line text";
    EXPECT_LE(rows.size(), 14u) << "only the rows inside the text's frame";
    for (const Rect& row : rows) EXPECT_GE(row.height(), 8);
}

TEST_F(AtspiWidgets, ThePasswordFieldGivesNoSurfaceAndIsReported) {
    const auto password = rig->desktop.widget("password");
    ASSERT_TRUE(password);
    const auto scan = rig->scanUntil([&](const MacDirectWindowUiScan& s) { return !s.secureTexts.empty(); });
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->secureTexts.size(), 1u);
    EXPECT_TRUE(near(scan->secureTexts[0].quartzRect, *password));
    for (const auto& s : scan->surfaces) EXPECT_FALSE(near(s.quartzRect, *password)) << s.kind;
}

TEST_F(AtspiWidgets, TheCaretMatchesTheLineEditsCursor) {
    const auto field = rig->desktop.widget("lineedit");
    ASSERT_TRUE(field);
    ASSERT_TRUE(rig->desktop.click(field->maxX() - 4, field->midY()));  // the window gets the keyboard
    const auto reply = rig->desktop.command("focus lineedit", "cursor");
    ASSERT_TRUE(reply);
    const auto cursor = rig->desktop.cursor();
    ASSERT_TRUE(cursor);
    std::optional<MacDirectCaretRect> caret;
    QTimer tick;
    tick.start(50);
    runEventLoopUntil([&] { return (caret = rig->caret()).has_value(); }, kWaitMs);
    ASSERT_TRUE(caret) << "no caret for the focused line edit";
    // Qt answers the box of the character before the caret from the field's top edge and
    // without the text's inner margin: the caret stands within a few points of the cursor,
    // inside the field.
    EXPECT_NEAR(caret->quartzRect.minX(), cursor->minX() + cursor->width() / 2, 6);
    EXPECT_EQ(field->intersection(caret->quartzRect), caret->quartzRect);
    EXPECT_GE(caret->quartzRect.width(), 2);
    EXPECT_GE(caret->quartzRect.height(), 6);
}

TEST_F(AtspiWidgets, NoCaretInThePasswordField) {
    const auto password = rig->desktop.widget("password");
    ASSERT_TRUE(password);
    ASSERT_TRUE(rig->desktop.click(password->midX(), password->midY()));
    // The focus event reaches the tree's thread first.
    QTimer tick;
    tick.start(20);
    ASSERT_TRUE(runEventLoopUntil([&] { return rig->tree->secureInputFocused(); }, kWaitMs));
    EXPECT_TRUE(rig->scanner->secureTextFocused());
    EXPECT_FALSE(rig->caret());
    ASSERT_TRUE(rig->desktop.command("focus lineedit", "cursor"));
}

TEST_F(AtspiWidgets, AProbeFollowsAScroll) {
    const auto text = rig->desktop.widget("text");
    ASSERT_TRUE(text);
    const auto scan = rig->scanUntil([&](const MacDirectWindowUiScan& s) { return textRowsIn(s, *text).size() >= 6; });
    ASSERT_TRUE(scan);
    const auto rows = textRowsIn(*scan, *text);
    const auto probe = rig->await<std::optional<MacDirectRowLiveProbe>>([&](auto done) {
                               rig->scanner->captureRowLiveProbe(rig->desktop.windowPid(), rows[3], done);
                           })
                           .value_or(std::nullopt);
    ASSERT_TRUE(probe);
    ASSERT_TRUE(probe->lineRange()) << "a text row is probed by its line";
    EXPECT_NEAR(probe->capturedTopQuartz(), rows[3].minY(), 2);

    const auto scrolled = rig->desktop.command("scrolltext 2", "scrolled");
    ASSERT_TRUE(scrolled);
    const double movedBy = std::stod(scrolled->substr(9));
    ASSERT_GT(movedBy, 8);
    std::optional<double> top;
    QTimer tick;
    tick.start(20);
    runEventLoopUntil(
        [&] {
            const MacDirectRowTopReading now = probe->currentTopQuartz();
            if (now.kind == MacDirectRowTopReading::Kind::top) top = now.topQuartz;
            return top && std::abs(*top - (probe->capturedTopQuartz() - movedBy)) <= 2;
        },
        kWaitMs);
    ASSERT_TRUE(top);
    EXPECT_NEAR(*top, probe->capturedTopQuartz() - movedBy, 2);
}

// The method calls the bus carries, by member and object path, as a monitoring connection
// of the bus sees them: what the test window is asked, not what the tree says it asked.
class BusCalls {
public:
    BusCalls(const char* address, const std::vector<std::string>& members) {
        DBusError error;
        dbus_error_init(&error);
        // Each step only after the one before worked: a failed step leaves its error set.
        monitor_ = dbus_connection_open_private(address, &error);
        if (monitor_) sender_ = dbus_connection_open_private(address, &error);
        if (!monitor_ || !sender_ || !dbus_bus_register(monitor_, &error) || !dbus_bus_register(sender_, &error)) {
            problem_ = error.message ? error.message : "no connection";
            dbus_error_free(&error);
            return;
        }
        DBusMessage* become = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                           "org.freedesktop.DBus.Monitoring", "BecomeMonitor");
        std::vector<std::string> rules;
        for (const std::string& member : members) rules.push_back("type='method_call',member='" + member + "'");
        rules.push_back("type='method_call',member='" + std::string(kMark) + "'");
        std::vector<const char*> texts;
        for (const std::string& rule : rules) texts.push_back(rule.c_str());
        const char** first = texts.data();
        const dbus_uint32_t flags = 0;
        dbus_message_append_args(become, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &first, static_cast<int>(texts.size()),
                                 DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(monitor_, become, 5000, &error);
        dbus_message_unref(become);
        if (!reply) {
            problem_ = error.message ? error.message : "not a monitor";
            dbus_error_free(&error);
            return;
        }
        dbus_message_unref(reply);
        dbus_connection_add_filter(monitor_, &BusCalls::seen, this, nullptr);
    }
    ~BusCalls() {
        for (DBusConnection* c : {monitor_, sender_}) {
            if (!c) continue;
            dbus_connection_close(c);
            dbus_connection_unref(c);
        }
    }
    const std::string& problem() const { return problem_; }
    // Reads what the monitor was sent until a call made after everything before it comes in
    // (the bus hands monitors the calls in the order it routes them).
    bool settle() {
        ++marks_;
        DBusMessage* mark = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, "nappaw.Test", kMark);
        dbus_message_set_no_reply(mark, TRUE);
        dbus_connection_send(sender_, mark, nullptr);
        dbus_message_unref(mark);
        dbus_connection_flush(sender_);
        for (int turn = 0; turn < 1000 && marksSeen_ < marks_; ++turn) {
            if (!dbus_connection_read_write_dispatch(monitor_, kWaitMs)) return false;
        }
        return marksSeen_ == marks_;
    }
    void reset() { calls_.clear(); }
    // How often `member` was called on each object path (a range's box: on each path and
    // range).
    std::map<std::string, int> byPath(const std::string& member) const {
        const auto it = calls_.find(member);
        return it == calls_.end() ? std::map<std::string, int>{} : it->second;
    }
    static int total(const std::map<std::string, int>& counts) {
        int n = 0;
        for (const auto& [path, count] : counts) n += count;
        return n;
    }
    static int most(const std::map<std::string, int>& counts) {
        int n = 0;
        for (const auto& [path, count] : counts) n = std::max(n, count);
        return n;
    }

private:
    static constexpr const char* kMark = "CountedUpToHere";
    static DBusHandlerResult seen(DBusConnection*, DBusMessage* message, void* self) {
        auto& calls = *static_cast<BusCalls*>(self);
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            const char* member = dbus_message_get_member(message);
            const char* path = dbus_message_get_path(message);
            if (member && std::string_view(member) == kMark) {
                ++calls.marksSeen_;
            } else if (member) {
                std::string key = path ? path : "";
                // A range's box is told apart by its range: the object and the offsets.
                dbus_int32_t start = 0;
                dbus_int32_t end = 0;
                if (std::string_view(member) == "GetRangeExtents" &&
                    dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                                          DBUS_TYPE_INVALID)) {
                    key += " " + std::to_string(start) + "-" + std::to_string(end);
                }
                ++calls.calls_[member][key];
            }
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusConnection* monitor_ = nullptr;
    DBusConnection* sender_ = nullptr;
    std::string problem_;
    std::map<std::string, std::map<std::string, int>> calls_;
    int marks_ = 0;
    int marksSeen_ = 0;
};

// A scan asks each element's role once, though every read of a text's lines asks it again
// to keep password texts out; a text that answers only the older line call (Qt's) is asked
// the newer one once, not once a line; and each of its lines is asked once.
TEST_F(AtspiWidgets, AScanAsksEachRoleOnceAndALinesCallOnlyAsTheTextAnswers) {
    const auto text = rig->desktop.widget("text");
    ASSERT_TRUE(text);
    ASSERT_TRUE(rig->scanUntil([&](const MacDirectWindowUiScan& s) { return textRowsIn(s, *text).size() >= 6; }));
    BusCalls calls(std::getenv("AT_SPI_BUS_ADDRESS"), {"GetRole", "GetStringAtOffset", "GetTextAtOffset", "GetRangeExtents"});
    ASSERT_TRUE(calls.problem().empty()) << calls.problem();
    ASSERT_TRUE(calls.settle());
    calls.reset();
    const MacDirectWindowUiScan scan = rig->scanWindow();
    ASSERT_TRUE(calls.settle());
    const std::size_t rows = textRowsIn(scan, *text).size();
    ASSERT_GE(rows, 6u);

    const auto roles = calls.byPath("GetRole");
    EXPECT_GE(roles.size(), 8u) << "the window's elements";
    EXPECT_EQ(BusCalls::most(roles), 1) << "an element's role asked more than once in one scan";
    const auto lines = calls.byPath("GetTextAtOffset");
    EXPECT_GE(BusCalls::total(lines), static_cast<int>(rows)) << "the text's lines, read by the call Qt answers";
    // Qt leaves each line's break out of the line: its offset answers with the line before.
    // That is asked once, not at every line's break: each line's box is asked once, and the
    // lines asked for are those boxes and one more.
    const auto boxes = calls.byPath("GetRangeExtents");
    EXPECT_EQ(BusCalls::most(boxes), 1) << "a line's box asked again at its break";
    EXPECT_LE(BusCalls::total(lines), BusCalls::total(boxes) + 1) << "a line read again at its break";
    const auto newer = calls.byPath("GetStringAtOffset");
    EXPECT_EQ(BusCalls::most(newer), 1) << "the call Qt does not answer, asked again for each line";

    // The next scan reads afresh: a role is asked again, once.
    calls.reset();
    rig->scanWindow();
    ASSERT_TRUE(calls.settle());
    EXPECT_EQ(calls.byPath("GetRole").size(), roles.size());
    EXPECT_EQ(BusCalls::most(calls.byPath("GetRole")), 1);
}

// The bus gives root pixels; a tree told the screens' ratio hands out points, and the
// window scan (its window and screens in points too) finds the widgets at their points.
TEST_F(AtspiWidgets, RectanglesComeBackInPointsOfTheScreensRatio) {
    for (const double ratio : {1.25, 2.0}) {
        SCOPED_TRACE(ratio);
        rig->pixelSpace->set(DesktopPixelSpace({PixelScreen{Rect(0, 0, 1920, 1080), ratio}}));
        struct Reset {
            ~Reset() { rig->pixelSpace->set(DesktopPixelSpace{}); }
        } reset;
        const DesktopPixelSpace points = rig->pixelSpace->current();
        const Rect screen = points.toPoints(Rect(0, 0, 1920, 1080));
        const PlaygroundQuartzSpace scaled{screen, screen};
        const auto button = rig->desktop.widget("button");
        const auto password = rig->desktop.widget("password");
        ASSERT_TRUE(button && password);
        const Rect buttonPoints = points.toPoints(*button);
        const Rect passwordPoints = points.toPoints(*password);
        std::optional<MacDirectWindowUiScan> last;
        QTimer tick;
        tick.start(50);
        runEventLoopUntil(
            [&] {
                last = rig->await<MacDirectWindowUiScan>([&](auto done) {
                    rig->scanner->scanWindowUiSurfaces(rig->desktop.windowPid(),
                                                       points.toPoints(rig->desktop.clientRect()),
                                                       scaled, done);
                });
                return last && hasKindAt(*last, "button", buttonPoints) && !last->secureTexts.empty();
            },
            kWaitMs);
        ASSERT_TRUE(last);
        EXPECT_TRUE(hasKindAt(*last, "button", buttonPoints));
        ASSERT_EQ(last->secureTexts.size(), 1u);
        EXPECT_TRUE(near(last->secureTexts[0].quartzRect, passwordPoints, 2 / ratio + 0.5));
    }
}

}  // namespace
}  // namespace nappaw
