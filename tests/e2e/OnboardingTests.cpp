// The first-run welcome end to end: the real lumaro with a panel's tray on the accessibility
// desktop (Xvfb, openbox), a fresh home, its controls found by accessible name and driven
// with xdotool. The first start shows the welcome where it belongs on the work area; the box
// shaken open plays its clip; "跳过" closes the window, the pet comes to the desktop and the
// welcome is marked done. The login switch of the sit-reminder act writes the autostart
// entry and, where the folder cannot be written, stays off with the failure line. A replay
// from the den, taken through every act by its gestures, ends with the pet on its tree.
// Every wait is on a condition.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DenDesktop.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"
#include "e2e/TrayDesktop.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

constexpr const char* kWelcomeTitle = "Lumaro";
constexpr const char* kDoneKey = "lumaro.mac.onboardingCompleted.v1";
// The top bar.
constexpr const char* kSkip = "跳过";
// The acts' pictures (accessible names) and the lines and buttons that show the way on.
constexpr const char* kBox = "有孔纸箱";
constexpr const char* kBoxOpenedLine = "呼，终于出来了！你刚才把我晃晕了。";
constexpr const char* kBoxOpenNext = "下一步";
constexpr const char* kPet = "77";
constexpr const char* kPetPassed = "看看你的新地盘";
constexpr const char* kMiniWindow = "迷你窗口";
constexpr const char* kMiniPerchedHint = "现在按住迷你窗口左右拖！";
constexpr const char* kMiniHangLine = "喂！别晃！我爪子快抓不住了！";
constexpr const char* kMiniDone = "算了不晃你了";
constexpr const char* kTypingField = "在这儿随便打几个字";
constexpr const char* kTypingNext = "接着看";
constexpr const char* kSedentaryNext = "还有彩蛋？看看";
constexpr const char* kToDesktop = "放 ta 去桌面";
constexpr const char* kSimulatePassThrough = "点此模拟 Super 穿透";
constexpr const char* kPassThroughOn = "已透明穿透";
constexpr const char* kLoginSwitch = "开机自动叫醒 77";
constexpr const char* kLoginFailed = "没改成功，可在桌面环境的「自动启动」设置里手动开启。";
// The den.
constexpr const char* kSettingsRow = "桌面设置";
constexpr const char* kMoreTab = "关于与更多";
constexpr const char* kReplay = "重播开箱引导";
constexpr int kDenWidth = 1000, kDenHeight = 940;
// The welcome's size table and placement rule.
constexpr int kMargin = 16;
constexpr double kCentreDown = 0.54;
// The mini window's centre below the hang scene's centre.
constexpr int kMiniWindowBelowCentre = 84;
// The shake: half a swing in pixels, and how many swings at most (820 px of travel opens it).
constexpr int kHalfSwing = 70;
constexpr int kMostSwings = 40;
constexpr int kSwingMs = 3000;
// Pixels of the clip that must change between two moments while it plays.
constexpr int kChangedPixels = 400;

// The work area openbox announces (_NET_WORKAREA of the first desktop), else the screen.
QRect workArea(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t atom = internAtom(c, "_NET_WORKAREA");
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QRect area;
    if (reply && xcb_get_property_value_length(reply) >= 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        area = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
    }
    std::free(reply);
    if (area.isEmpty()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        area = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    return area;
}

// The welcome's frame on a work area: 64 less than the area each way within 620×560 to
// 780×680; centred across, its centre 54 % of the height below the top, 16 inside the edges.
QRect expectedWelcome(const QRect& area) {
    const int width = std::clamp(area.width() - 64, 620, 780);
    const int height = std::clamp(area.height() - 64, 560, 680);
    const double x = area.x() + (area.width() - width) / 2.0;
    double y = area.y() + kCentreDown * area.height() - height / 2.0;
    if (height + 2 * kMargin <= area.height())
        y = std::clamp(y, double(area.y() + kMargin), double(area.y() + area.height() - kMargin - height));
    return QRect(int(std::lround(x)), int(std::lround(y)), width, height);
}

int changedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 30)
                ++changed;
        }
    }
    return changed;
}

std::filesystem::path autostartFolder(const std::filesystem::path& home) { return home / "config" / "autostart"; }

bool autostartEntryThere(const std::filesystem::path& home) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(autostartFolder(home), ignored)) {
        if (entry.path().extension() == ".desktop") return true;
    }
    return false;
}

class Welcome : public DenWithHost {
protected:
    // A first start: the welcome is left to the app.
    bool beforeAppStarts() override {
        lumaro->setWelcome(LumaroProcess::Welcome::pending);
        return true;
    }
    nlohmann::json initialDefaults() const override {
        return {{"mac.den.window.width.v2", kDenWidth}, {"mac.den.window.height.v2", kDenHeight}};
    }

    // The welcome window now: the app's managed window titled "Lumaro" of the table's size.
    std::optional<XWindowInfo> welcome() {
        const QSize size = expectedWelcome(workArea(x_, root_)).size();
        for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid()))) {
            if (!w.overrideRedirect && w.title == kWelcomeTitle && w.frame.size() == size) return w;
        }
        return std::nullopt;
    }

    std::optional<QImage> shot() { return camera_->shot(); }
    // For review: the screen now, kept in $LUMARO_TEST_SHOTS when it is set.
    void keepShot(const char* name) {
        const char* folder = std::getenv("LUMARO_TEST_SHOTS");
        if (!folder) return;
        if (const auto s = shot()) s->save(QString::fromUtf8(folder) + QStringLiteral("/") + QString::fromUtf8(name));
    }

    bool shows(const char* name) { return showingControl(lumaro->pid(), named(name)).has_value(); }
    std::optional<Control> waitFor(const char* name, int timeoutMs = kActMs) {
        std::optional<Control> found;
        until([&] { return (found = showingControl(lumaro->pid(), named(name))).has_value(); }, timeoutMs);
        EXPECT_TRUE(found) << "no " << name << context();
        return found;
    }
    bool pressNamed(const char* name) {
        const auto c = waitFor(name);
        return c && press(*c);
    }

    bool xdo(const QStringList& arguments) { return desktop.xdotool(arguments); }
    bool moveTo(QPoint at) {
        return xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }

    // Presses on the sealed box and swings it left and right until it opens.
    bool shakeBoxOpen() {
        const auto box = waitFor(kBox);
        if (!box) return false;
        // The box fills the picture's top; its progress chip sits below.
        const QPoint at(box->extents.center().x(), box->extents.top() + (box->extents.height() - 50) / 2);
        if (!moveTo(at) || !xdo({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
        // Each swing waits until the box is drawn where the pointer took it: a busy app folds
        // moves it has not read yet into one, and travel folded away is lost.
        const auto boxPixels = [&] {
            const auto s = shot();
            return s ? s->copy(box->extents) : QImage();
        };
        QImage last = boxPixels();
        bool opened = false;
        for (int swing = 0; swing < kMostSwings && !opened; ++swing) {
            for (const int dx : {-kHalfSwing, kHalfSwing}) {
                if (!moveTo(at + QPoint(dx, 0))) break;
                until([&] {
                    QImage now = boxPixels();
                    if (changedPixels(last, now) < kChangedPixels) return false;
                    last = std::move(now);
                    return true;
                }, kSwingMs);
            }
            opened = shows(kBoxOpenedLine);
        }
        EXPECT_TRUE(xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        EXPECT_TRUE(opened || until([&] { return shows(kBoxOpenedLine); })) << "the box stayed shut" << context();
        return opened || shows(kBoxOpenedLine);
    }

    // From the opened box's clip (a click on it) to the sit-reminder act, each by its gesture.
    bool throughToSedentary() {
        // The clip clicked (unless it already played to its end): the pet test.
        if (const auto clip = showingControl(lumaro->pid(), named(kBox)); clip && !press(*clip)) return false;
        // One tap on the pet's head passes.
        const auto pet = waitFor(kPet);
        if (!pet) return false;
        keepShot("welcome-2-pet-test.png");
        const QPoint head(pet->extents.center().x(), pet->extents.top() + (pet->extents.height() - 10) / 3);
        if (!pressAt(head)) return false;
        if (!pressNamed(kPetPassed)) return false;
        // The mini window: a click on it makes the cat jump up; a drag there makes it hang
        // and climb back.
        const auto scene = waitFor(kMiniWindow);
        if (!scene) return false;
        keepShot("welcome-3-window-hang.png");
        const QPoint window(scene->extents.left() + (scene->extents.width() + 1) / 2,
                            scene->extents.top() + (scene->extents.height() + 1) / 2 + kMiniWindowBelowCentre);
        if (!pressAt(window)) return false;
        if (!waitFor(kMiniPerchedHint)) return false;
        if (!moveTo(window) || !xdo({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
        // Held aside until the cat hangs (the server may fold quick moves into one), then back.
        if (!moveTo(window + QPoint(20, 0)) || !moveTo(window + QPoint(45, 0))) return false;
        EXPECT_TRUE(waitFor(kMiniHangLine));
        if (!moveTo(window + QPoint(-45, 0)) || !xdo({QStringLiteral("mouseup"), QStringLiteral("1")})) return false;
        if (!pressNamed(kMiniDone)) return false;
        // Five keystrokes in the typing field.
        if (!pressNamed(kTypingField)) return false;
        if (!xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("hello")}))
            return false;
        keepShot("welcome-4-typing.png");
        if (!pressNamed(kTypingNext)) return false;
        const bool sedentary = waitFor(kLoginSwitch).has_value();
        keepShot("welcome-5-sedentary.png");
        return sedentary;
    }

    // Whether a showing switch named `name` is on; none when none shows.
    std::optional<bool> switchOn(const char* name) {
        const auto found = showingControls(lumaro->pid(), named(name));
        if (found.empty()) return std::nullopt;
        return std::ranges::any_of(found, [](const Control& c) { return c.checked; });
    }
};

// The replay: the welcome done before, taken again from the den.
class Replay : public Welcome {
protected:
    bool beforeAppStarts() override { return true; }

    // The replay button of the den's more tab, scrolled into the den with the wheel.
    std::optional<Control> replayButton(const XWindowInfo& den) {
        std::optional<Control> found;
        for (int notch = 0; notch < 40; ++notch) {
            if (!until([&] { return (found = showingControl(lumaro->pid(), named(kReplay))).has_value(); }))
                return std::nullopt;
            if (den.frame.adjusted(0, 0, 0, -8).contains(found->extents.center())) return found;
            const bool below = found->extents.center().y() > den.frame.center().y();
            const QRect was = found->extents;
            if (!xdo({QStringLiteral("mousemove"), QString::number(den.frame.center().x()),
                      QString::number(den.frame.center().y()), QStringLiteral("click"),
                      below ? QStringLiteral("5") : QStringLiteral("4")}))
                return std::nullopt;
            until([&] {
                const auto now = showingControl(lumaro->pid(), named(kReplay));
                return now && now->extents != was;
            }, 1500);
        }
        return std::nullopt;
    }
};

TEST_F(Welcome, TheFirstStartPlacesTheWelcomeTheBoxShakesOpenAndSkipLeavesThePetOnTheDesktop) {
    if (IsSkipped() || HasFatalFailure()) return;
    const QRect expected = expectedWelcome(workArea(x_, root_));
    std::optional<XWindowInfo> window;
    ASSERT_TRUE(until([&] { return (window = welcome()).has_value(); }, kStartMs))
        << "no welcome window of " << expected.width() << "x" << expected.height() << context();
    EXPECT_LE(std::abs(window->frame.x() - expected.x()), kPlaceSlack) << window->frame.x() << " vs " << expected.x();
    EXPECT_LE(std::abs(window->frame.y() - expected.y()), kPlaceSlack) << window->frame.y() << " vs " << expected.y();

    ASSERT_TRUE(shakeBoxOpen());
    // The clip plays: its pixels change between two moments.
    const auto clip = waitFor(kBox);
    ASSERT_TRUE(clip);
    const auto first = shot();
    ASSERT_TRUE(first);
    const QImage before = first->copy(clip->extents);
    int changed = 0;
    EXPECT_TRUE(until([&] {
        const auto now = shot();
        if (!now) return false;
        changed = changedPixels(before, now->copy(clip->extents));
        return changed >= kChangedPixels;
    })) << "the clip's pixels stayed (" << changed << " changed)" << context();

    ASSERT_TRUE(pressNamed(kSkip));
    EXPECT_TRUE(until([&] { return !welcome(); })) << "the welcome stayed" << context();
    EXPECT_TRUE(until([&] {
        const auto standard = standardDefaults(lumaro->home());
        return standard.is_object() && standard.value(kDoneKey, false) == true;
    })) << standardDefaults(lumaro->home()).dump();
    EXPECT_TRUE(until([&] {
        const auto s = shot();
        return s && findPet(*s).has_value();
    }, kStartMs)) << "no pet on the desktop" << context();
}

TEST_F(Welcome, TheLoginSwitchWritesTheAutostartEntryAndFallsBackWithTheLineWhereItCannot) {
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return welcome().has_value(); }, kStartMs)) << context();
    ASSERT_TRUE(shakeBoxOpen());
    ASSERT_TRUE(throughToSedentary());

    // On: the autostart entry is written; off: it goes.
    ASSERT_TRUE(pressNamed(kLoginSwitch));
    EXPECT_TRUE(until([&] { return autostartEntryThere(lumaro->home()); })) << autostartFolder(lumaro->home());
    EXPECT_TRUE(until([&] { return switchOn(kLoginSwitch) == std::optional<bool>(true); })) << context();
    ASSERT_TRUE(pressNamed(kLoginSwitch));
    EXPECT_TRUE(until([&] { return !autostartEntryThere(lumaro->home()); })) << autostartFolder(lumaro->home());
    EXPECT_TRUE(until([&] { return switchOn(kLoginSwitch) == std::optional<bool>(false); })) << context();

    // A folder that cannot be written: read-only, and, since this user may write anywhere,
    // a plain file in its place. The switch returns to off and the line says so.
    const auto folder = autostartFolder(lumaro->home());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::ofstream(folder) << "not a folder\n";
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
                                 ignored);
    ASSERT_TRUE(pressNamed(kLoginSwitch));
    EXPECT_TRUE(waitFor(kLoginFailed)) << "no " << kLoginFailed;
    EXPECT_TRUE(until([&] { return switchOn(kLoginSwitch) == std::optional<bool>(false); })) << context();
    EXPECT_FALSE(autostartEntryThere(lumaro->home()));
}

TEST_F(Replay, AReplayFromTheDenTakenThroughEveryActEndsWithThePetOnItsTree) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    EXPECT_FALSE(welcome()) << "the welcome showed though it was done";
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    ASSERT_TRUE(xdo({QStringLiteral("windowmove"), QString::number(window->window), QStringLiteral("0"),
                     QStringLiteral("40")}));
    ASSERT_TRUE(until([&] { return (window = den()) && window->frame.left() <= kPlaceSlack; })) << "the den did not move";
    ASSERT_TRUE(pressInDen(*window, kSettingsRow));
    ASSERT_TRUE(pressInDen(*window, kMoreTab));
    const auto replay = replayButton(*window);
    ASSERT_TRUE(replay) << "no replay button in the den" << context();
    ASSERT_TRUE(press(*replay));
    ASSERT_TRUE(until([&] { return welcome().has_value(); })) << "the replay did not show the welcome" << context();

    // Four clicks on the box open it; the rest by each act's gesture.
    const auto box = waitFor(kBox);
    ASSERT_TRUE(box);
    keepShot("welcome-1-unbox.png");
    const QPoint onBox(box->extents.center().x(), box->extents.top() + (box->extents.height() - 50) / 2);
    for (int click = 0; click < 4 && !shows(kBoxOpenedLine); ++click) ASSERT_TRUE(pressAt(onBox));
    ASSERT_TRUE(until([&] { return shows(kBoxOpenedLine); })) << "four clicks left the box shut" << context();
    // Open, the card stops asking for a shake.
    EXPECT_TRUE(until([&] { return shows(kBoxOpenNext); })) << "the card still asks to shake the box" << context();
    keepShot("welcome-1-unbox-opened.png");
    ASSERT_TRUE(throughToSedentary());
    ASSERT_TRUE(pressNamed(kSedentaryNext));
    ASSERT_TRUE(waitFor(kToDesktop));
    keepShot("welcome-6-future.png");
    ASSERT_TRUE(pressNamed(kToDesktop));
    // The last act: the cat sits on the finish button until Super lets the pointer through.
    ASSERT_TRUE(waitFor(kSimulatePassThrough));
    keepShot("welcome-7-sit-on-button.png");
    ASSERT_TRUE(pressNamed(kSimulatePassThrough));
    ASSERT_TRUE(waitFor(kPassThroughOn));
    ASSERT_TRUE(pressNamed(kToDesktop));
    EXPECT_TRUE(until([&] { return !welcome(); })) << "the welcome stayed" << context();

    // The pet on top of its tree, on the desktop beside the den (whose preview shows a cat
    // and a tree of its own).
    std::optional<QImage> seen;
    const bool onTree = until([&] {
        seen = shot();
        if (!seen) return false;
        const int left = window->frame.right() + 10;
        seen = seen->copy(QRect(left, 0, seen->width() - left, seen->height()));
        const auto cat = findPet(*seen);
        const auto tree = findTree(*seen);
        if (!cat || !tree) return false;
        const QRect underTheCat(cat->bounds.left() - 20, cat->bounds.bottom() - 10, cat->bounds.width() + 40, 50);
        return findColour(*seen, isTreeBrown, 200, underTheCat).has_value() &&
               tree->bounds.bottom() > cat->bounds.bottom() + 100;
    }, kStartMs);
    if (!onTree && seen) seen->save(QString::fromStdString((std::filesystem::temp_directory_path() / "onboarding-replay-end.png").string()));
    EXPECT_TRUE(onTree) << "the pet is not on its tree (last screenshot: "
                        << (std::filesystem::temp_directory_path() / "onboarding-replay-end.png") << ")" << context();
}

}  // namespace
