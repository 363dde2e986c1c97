// The festival decor end to end: the real lumaro joined through the loopback relay (in this
// program), which serves a Christmas festival event, on the tray's accessibility desktop with
// a compositing manager and another program's window. The app starts on a quiet desktop (no
// festival season from the date). The den's festival shelf shows the event's card; a tap
// turns the desktop preview on: snow falls over the desktop, the tree stands at the bottom
// left, and the front window wears a snow ledge on its top edge. A second tap clears it all.
// Every wait is on a condition: screenshots, the accessibility tree, the relay's records.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/LumaroTestWindow.hpp"
#include "e2e/PresenceDesktop.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackRelay.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

#define FESTIVAL_PREPARED()                                                   \
    do {                                                                      \
        if (IsSkipped() || HasFatalFailure()) return;                         \
        if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_; \
        ASSERT_TRUE(prepared_) << setupFailure_;                              \
    } while (false)

constexpr const char* kFestivalRow = "节日与限定";
constexpr const char* kXmasEventID = "event.xmas2026";
constexpr const char* kXmasCard = "圣诞活动";  // the card's built-in title for that event
constexpr std::uint32_t kFromPager = 2;

// The other program's window: right of the den's usual place, low enough for a ledge above it.
const QRect kTestWindow(1180, 420, 620, 380);
// The decor's spots on the 1920×1080 panel (no panel bar on this desktop): the tree's frame
// (96×132, its centre 92 pt from the left and 76 pt above the bottom) and the ledge's band on
// the top edge of the window's frame (26 pt high, centred 6 pt above it).
const QRect kTreeFrame(44, 1080 - 14 - 62 - 66, 96, 132);
QRect ledgeBand(const QRect& window) { return {window.left() + 8, window.top() - 19, window.width() - 16, 26}; }

// The festival pictures tools/artgen draws into the bundle beside the binary (a missing
// picture is drawn as nothing, so the tree and the ledge would silently go).
bool festivalPicturesInBundle() {
    const auto resources =
        std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
    return std::filesystem::exists(resources / "MacPropXmasTree.png") &&
           std::filesystem::exists(resources / "MacPropXmasSnowLedge.png");
}

int luminance(QRgb p) { return (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100; }

// A pixel that snow brightened: now whitish (little colour) and clearly lighter than before.
bool brightenedToWhite(QRgb before, QRgb now) {
    const int hi = std::max({qRed(now), qGreen(now), qBlue(now)});
    const int lo = std::min({qRed(now), qGreen(now), qBlue(now)});
    return hi - lo <= 28 && luminance(now) >= luminance(before) + 30;
}

// Pixels of `area` that differ clearly between the two shots.
int changedPixels(const QImage& before, const QImage& now, const QRect& area) {
    int count = 0;
    const QRect r = area.intersected(before.rect()).intersected(now.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb a = before.pixel(x, y), b = now.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60)
                ++count;
        }
    return count;
}

class FestivalPreview : public PresenceDen {
protected:
    // An account in the keyring: the wallet fetches the server's events at launch.
    Start start() const override { return {.joined = true, .petAtPhone = false, .phoneRegistered = false}; }

    ~FestivalPreview() override {
        window_.reset();
        if (compositor_.state() != QProcess::NotRunning) {
            compositor_.kill();
            compositor_.waitForFinished(5000);
        }
    }

    bool beforeAppStarts() override {
        const bool ok = PresenceDen::beforeAppStarts();
        if (relay_) {
            relay_->setFishEvents(nlohmann::json::array({{{"id", kXmasEventID},
                                                          {"kind", "festival"},
                                                          {"title", "Christmas"},
                                                          {"activeDays", 1},
                                                          {"targetDays", 7},
                                                          {"status", "active"},
                                                          {"claimed", false}}}));
        }
        return ok;
    }

    // Translucent snow is seen as it is only through a compositing manager.
    bool startCompositor() {
        if (std::system("command -v xcompmgr >/dev/null 2>&1") != 0) return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(desktop.displayName()));
        compositor_.setProcessEnvironment(env);
        compositor_.start(QStringLiteral("xcompmgr"), {});
        return compositor_.waitForStarted(5000) && until([&] { return compositorRunning(); });
    }

    bool compositorRunning() {
        auto* reply =
            xcb_get_selection_owner_reply(x_, xcb_get_selection_owner(x_, internAtom(x_, "_NET_WM_CM_S0")), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

    // The app asked the relay for the wallet, the catalog and the events.
    bool walletFetched() const {
        return std::ranges::any_of(relay_->requests(), [](const auto& request) {
            return request.method == "GET" && request.target.substr(0, request.target.find('?')) == "/v1/fish";
        });
    }

    // The window with the frame the manager drew around it, as the window list reports it.
    QRect framed(xcb_window_t window, const QRect& client) {
        auto* reply = xcb_get_property_reply(
            x_, xcb_get_property(x_, 0, window, internAtom(x_, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        QRect frame = client;
        if (reply && xcb_get_property_value_length(reply) == 16) {
            const auto* e = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            frame = client.adjusted(-static_cast<int>(e[0]), -static_cast<int>(e[2]), static_cast<int>(e[1]),
                                    static_cast<int>(e[3]));
        }
        std::free(reply);
        return frame;
    }

    std::optional<QImage> screen() {
        auto picture = camera_->shot();
        if (picture) *picture = picture->convertToFormat(QImage::Format_RGB32);
        return picture;
    }

    // Pixels that snow brightened since `before`, outside the den and the test window (each
    // with room for its shadow) and away from the cat.
    int snowSince(const QImage& before, const QImage& now) {
        std::vector<QRect> skip = {den_.adjusted(-40, -40, 40, 40), kTestWindow.adjusted(-40, -60, 40, 40)};
        if (const auto cat = findPet(now)) skip.push_back(cat->bounds.adjusted(-30, -30, 30, 30));
        if (const auto cat = findPet(before)) skip.push_back(cat->bounds.adjusted(-30, -30, 30, 30));
        int count = 0;
        for (int y = 0; y < now.height(); y += 2)
            for (int x = 0; x < now.width(); x += 2) {
                const QPoint p(x, y);
                if (std::ranges::any_of(skip, [&](const QRect& r) { return r.contains(p); })) continue;
                if (brightenedToWhite(before.pixel(p), now.pixel(p))) ++count;
            }
        return count;
    }

    // The card's preview, tapped in the den; the den brought to the front first.
    bool tapCard(const XWindowInfo& den) {
        sendToWindowManager(x_, root_, den.window, "_NET_ACTIVE_WINDOW", kFromPager, XCB_CURRENT_TIME, 0, 0);
        if (!until([&] { return stackedAbove(x_, root_, den.window, window_->window()); })) return false;
        const auto card = control(named(kXmasCard), den.frame);
        return card && press(*card);
    }

    QProcess compositor_;
    std::unique_ptr<LumaroTestWindow> window_;
    QRect den_;
};

TEST_F(FestivalPreview, TheEventCardPreviewsTheDecorOnTheDesktopAndASecondTapClearsIt) {
    FESTIVAL_PREPARED();
    ASSERT_TRUE(festivalPicturesInBundle()) << "the festival pictures are not in the bundle (tools/artgen)";
    if (!startCompositor()) GTEST_SKIP() << "xcompmgr is not installed or did not start";
    window_ = std::make_unique<LumaroTestWindow>(desktop.displayName(), kTestWindow);
    ASSERT_TRUE(window_->started());
    ASSERT_TRUE(until([&] { return window_->window() != 0 && window_->geometry().has_value(); }))
        << window_->transcript();

    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    ASSERT_TRUE(until([&] { return walletFetched(); }, kStartMs)) << relayLog() << context();
    auto den = openDenFromTray(*registered);
    ASSERT_TRUE(den);
    den_ = den->frame;
    const auto quiet = screen();
    ASSERT_TRUE(quiet);
    const auto row = control(startingWith(kFestivalRow), den->frame);
    ASSERT_TRUE(row) << "no festival row" << context();
    ASSERT_TRUE(press(*row));
    ASSERT_TRUE(control(named(kXmasCard), den->frame)) << "the festival shelf shows no Christmas card" << context();

    // A quiet desktop: the date brings no snow, whatever the season.
    const auto before = screen();
    ASSERT_TRUE(before);
    EXPECT_LT(snowSince(*quiet, *before), 20) << "snow fell before any preview" << keep(*before, "before-preview");

    // The preview: snow over the desktop, the tree at the bottom left.
    ASSERT_TRUE(tapCard(*den)) << context();
    std::optional<QImage> snowing;
    EXPECT_TRUE(until([&] {
        snowing = screen();
        return snowing && snowSince(*before, *snowing) >= 40;
    })) << "no snow after the tap" << (snowing ? keep(*snowing, "no-snow") : std::string()) << context();
    EXPECT_TRUE(until([&] {
        snowing = screen();
        return snowing && changedPixels(*before, *snowing, kTreeFrame) >= kTreeFrame.width() * kTreeFrame.height() / 4;
    })) << "no tree at the bottom left" << (snowing ? keep(*snowing, "no-tree") : std::string());

    // The other program's window in front: its top edge wears the ledge.
    sendToWindowManager(x_, root_, window_->window(), "_NET_ACTIVE_WINDOW", kFromPager, XCB_CURRENT_TIME, 0, 0);
    ASSERT_TRUE(until([&] { return stackedAbove(x_, root_, window_->window(), den->window); }))
        << "the test window stayed behind the den";
    const QRect frame = framed(window_->window(), window_->geometry().value_or(kTestWindow));
    const QRect band = ledgeBand(frame);
    EXPECT_TRUE(until([&] {
        snowing = screen();
        return snowing && changedPixels(*before, *snowing, band) >= band.width() * band.height() / 4;
    })) << "no ledge on the window's top edge" << (snowing ? keep(*snowing, "no-ledge") : std::string());

    // A second tap: the decor goes.
    ASSERT_TRUE(tapCard(*den)) << context();
    std::optional<QImage> cleared;
    EXPECT_TRUE(until([&] {
        cleared = screen();
        if (!cleared || snowSince(*before, *cleared) >= 20) return false;
        return changedPixels(*before, *cleared, kTreeFrame) < kTreeFrame.width() * kTreeFrame.height() / 20 &&
               changedPixels(*before, *cleared, ledgeBand(frame)) < ledgeBand(frame).width() * 26 / 20;
    })) << "the decor stayed after the second tap" << (cleared ? keep(*cleared, "not-cleared") : std::string());
}

}  // namespace
