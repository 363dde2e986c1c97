// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr): the cat watches the
// pointer, and a pointer that stays far on the side it does not face turns it round, its
// picture mirrored, within a second. Seen through screenshots; every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/RootShot.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

using Clock = std::chrono::steady_clock;

// The turn: the pointer must hold its side 0.6 s. The rest leaves room for sampling and
// drawing in a sanitizer build on a busy two-core machine, where a frame can come a few
// tenths late; a hold much longer than 0.6 s still fails.
constexpr double kTurnSeconds = 1.5;
// The private desktop's width (PrivateDesktop's Xvfb screen).
constexpr int kScreenWidth = 1280;
// A mirrored picture matches the mirror of the old one well, and clearly better than the
// old one (the cat's outline overlaps its own mirror by about a quarter).
constexpr double kMirroredMatch = 0.5;
constexpr double kMirrorMargin = 0.1;

// The cat's fur inside its bounding box, row by row.
struct FurMask {
    int width = 0;
    int height = 0;
    std::vector<bool> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[y * width + x]; }
};

FurMask furMask(const QImage& shot, const QRect& bounds) {
    FurMask mask{bounds.width(), bounds.height(), std::vector<bool>(bounds.width() * bounds.height())};
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.bits[y * mask.width + x] = isCatOrange(shot.pixel(bounds.left() + x, bounds.top() + y));
    return mask;
}

// Intersection over union of two masks laid on each other by their top-left corners, the
// second one mirrored within its box when asked.
double overlap(const FurMask& a, const FurMask& b, bool mirrorB) {
    int both = 0, either = 0;
    const int width = std::max(a.width, b.width), height = std::max(a.height, b.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inA = a.at(x, y);
            const bool inB = b.at(mirrorB ? b.width - 1 - x : x, y);
            both += inA && inB;
            either += inA || inB;
        }
    return either == 0 ? 0 : static_cast<double>(both) / either;
}

class LumaroGaze : public ::testing::Test {
protected:
    void SetUp() override {
        startDesktopSession({}, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        ASSERT_TRUE(until([&] { return pet().has_value(); }, kStartSeconds)) << "no cat on screen\n" << lumaro->log();
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    // Polls pred with the desktop's events handled in between, until it holds or the time is up.
    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    std::optional<QImage> shot() { return camera->shot(); }

    std::optional<ColourBlob> pet() {
        auto s = shot();
        return s ? findPet(*s) : std::nullopt;
    }

    // The pointer warped by xdotool, as a person's mouse would put it there.
    void movePointer(QPoint to) {
        ASSERT_GT(desktop->spawn({"xdotool", "mousemove", std::to_string(to.x()), std::to_string(to.y())}), 0);
    }

    // The cat's fur in a fresh screenshot, or none.
    std::optional<FurMask> catMask() {
        auto s = shot();
        if (!s) return std::nullopt;
        const auto cat = findPet(*s);
        if (!cat) return std::nullopt;
        lastShot = *s;
        return furMask(*s, cat->bounds);
    }

    std::string saved(const QImage& image) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        image.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    QImage lastShot;
};

TEST_F(LumaroGaze, APointerFarOnTheSideTheCatDoesNotFaceTurnsItSoonAfterItHolds) {
    // The cat sits on its tree at the right and faces left. The pointer goes far to its
    // left first, at its height, so it watches a pointer on the side it faces.
    const auto cat = pet();
    ASSERT_TRUE(cat);
    const int catY = cat->bounds.center().y();
    movePointer({std::max(20, cat->bounds.left() - 600), catY});
    if (HasFatalFailure()) return;

    // Two shots in a row that agree: the picture has settled on the gaze to the left.
    std::optional<FurMask> before;
    ASSERT_TRUE(until([&] {
        auto first = catMask();
        auto second = catMask();
        if (!first || !second) return false;
        before = second;
        return overlap(*second, *first, false) > 0.9;
    }, kActSeconds)) << "the cat never sat still";
    // The cat's outline is not its own mirror, or a turn could not be seen.
    ASSERT_LT(overlap(*before, *before, true), 0.9 - kMirrorMargin) << saved(lastShot);

    // Far to its right, the side it does not face: once the side has held, it turns round.
    const QPoint right(std::min(cat->bounds.right() + 150, kScreenWidth - 5), catY);
    const auto movedAt = Clock::now();
    movePointer(right);
    if (HasFatalFailure()) return;
    double same = 0, mirrored = 0;
    // A screenshot shows the screen as it was when it was taken, and one shot takes a while
    // in a sanitizer build on a busy machine: the turn came after the start of the last shot
    // without it and by the start of the first shot with it. It was late only if a shot
    // begun after the second still showed the cat unturned.
    auto shotAt = movedAt;
    auto lastUnturnedAt = movedAt;
    const bool turned = until([&] {
        shotAt = Clock::now();
        const auto now = catMask();
        if (!now) return false;
        same = overlap(*now, *before, false);
        mirrored = overlap(*now, *before, true);
        const bool isTurned = mirrored > kMirroredMatch && mirrored > same + kMirrorMargin;
        if (!isTurned) lastUnturnedAt = shotAt;
        return isTurned;
    }, kActSeconds);
    const double unturned = std::chrono::duration<double>(lastUnturnedAt - movedAt).count();
    const double seen = std::chrono::duration<double>(shotAt - movedAt).count();
    ASSERT_TRUE(turned) << "the cat never turned (overlap " << same << ", mirrored " << mirrored << "); "
                        << saved(lastShot) << "\n" << lumaro->log();
    EXPECT_LT(unturned, kTurnSeconds) << "still unturned " << unturned << " s after the move (turned by " << seen
                                      << " s)";

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

}  // namespace
