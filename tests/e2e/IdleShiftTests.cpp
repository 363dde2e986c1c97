// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr) with a test copy of its
// tuning file that shortens the rest between idle shifts: left alone, the cat soon leaves
// the top of its tree for another spot of the tree, or yawns and curls up there. Seen
// through screenshots; every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/ResourceCopy.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

using Clock = std::chrono::steady_clock;

// The first shift comes 26 s after the world is built; with rests of 3 to 6 s after it, two
// minutes hold many shifts even in a sanitizer build on a slow machine. At each one the cat
// leaves the top or, quiet for longer than it needs to doze there, curls up, with
// probability 4/5. The wait ends at the first.
constexpr double kShiftWindowSeconds = 120;
constexpr double kRestJitterFactor = 0.15;
// The quiet a doze on the tree needs (else 45 to 90 s, longer than the first rest), and the
// pause after the yawn before the curl (short: the next shift comes 3 s after the yawn's
// start at the soonest, and a shift in between yawns anew).
constexpr double kDozeQuietSeconds = 1;
constexpr double kYawnToCurlSeconds = 0.25;
// The little idle clips in place (a blink, a tail flick, every 8 to 20 s) put off a shift that
// falls due while one plays: none in the test's two minutes.
constexpr double kMicroIdleSeconds = 600;
// The cat rests when its outline stays this still this long.
constexpr int kStillPixels = 6;
constexpr double kStillSeconds = 0.8;
// The middle perch lies about 130 px below the top and the scratching post on the floor;
// a loaf in place moves the centre far less.
constexpr int kOtherSpotDropPixels = 80;
// Curled up the cat is about 0.68 of its sitting height, lying in a loaf about 0.79; held
// this long, so a crouch before a hop does not count.
constexpr double kCurledHeightShare = 0.74;
constexpr double kCurledSeconds = 2.0;
constexpr int kInPlacePixels = 60;

// The application's resources with a tuning file of the test's own: the shorter rests, a doze
// on the tree that a short quiet allows, and no little idle clips.
std::unique_ptr<ResourceCopy> shortRestResources(const std::filesystem::path& original) {
    auto copy = std::make_unique<ResourceCopy>(original, std::vector<std::string>{"params.json"});
    std::ifstream in(original / "params.json");
    nlohmann::json params = nlohmann::json::parse(in, nullptr, false);
    if (params.is_discarded() || !params.is_object()) params = nlohmann::json::object();
    params["dwellJitterMinFactor"] = kRestJitterFactor;
    params["dwellJitterMaxFactor"] = kRestJitterFactor;
    params["sleepTreeQuietMinSeconds"] = kDozeQuietSeconds;
    params["sleepTreeQuietMaxSeconds"] = kDozeQuietSeconds;
    params["sleepYawnToCurlSeconds"] = kYawnToCurlSeconds;
    params["idleMicroMinSeconds"] = kMicroIdleSeconds;
    params["idleMicroMaxSeconds"] = kMicroIdleSeconds;
    std::ofstream(copy->dir() / "params.json") << params.dump(2);
    return copy;
}

class LumaroIdleShift : public ::testing::Test {
protected:
    void SetUp() override {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_regular_file(original / "params.json")) << original;
        resources = shortRestResources(original);
        DesktopSessionPlan plan;
        plan.pointer = DesktopSessionPlan::Pointer::none;
        plan.environment = {{"LUMARO_RESOURCES", resources->dir().string()}};
        startDesktopSession(plan, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();
        ASSERT_TRUE(until([&] { return pet().has_value(); }, kStartSeconds)) << "no cat on screen\n" << lumaro->log();
        appearedAt = Clock::now();
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    std::optional<QImage> shot() { return camera->shot(); }

    std::optional<ColourBlob> pet() {
        auto s = shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findPet(*s);
    }

    std::string saved(const QImage& image) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        image.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    std::unique_ptr<ResourceCopy> resources;
    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    Clock::time_point appearedAt;
    QImage lastShot;
};

bool near(QPoint a, QPoint b, int pixels) {
    return std::abs(a.x() - b.x()) <= pixels && std::abs(a.y() - b.y()) <= pixels;
}

TEST_F(LumaroIdleShift, WithShortRestsTheCatSoonLeavesTheTreeTopOrCurlsUpThere) {
    // The cat sitting on the top of its tree, still for a moment: where it starts and how tall it sits.
    std::optional<ColourBlob> start;
    std::optional<ColourBlob> previous;
    ASSERT_TRUE(until([&] {
        const auto now = pet();
        const bool still = now && previous && near(now->bounds.center(), previous->bounds.center(), 2) &&
                           std::abs(now->bounds.height() - previous->bounds.height()) <= 3;
        previous = now;
        if (still) start = now;
        return still;
    }, kActSeconds)) << "the cat never sat still; " << saved(lastShot);
    const auto tree = findTree(lastShot);
    ASSERT_TRUE(tree);
    const QPoint home = start->bounds.center();
    const int sittingHeight = start->bounds.height();

    // Then, left alone: a rest at another spot of the tree, or a curl held at the top.
    std::optional<QPoint> restCentre;
    Clock::time_point restSince;
    std::optional<Clock::time_point> curledSince;
    enum class Seen { nothing, otherSpot, curledUp } seen = Seen::nothing;
    const double left = kShiftWindowSeconds - std::chrono::duration<double>(Clock::now() - appearedAt).count();
    until([&] {
        const auto now = pet();
        if (!now) {
            restCentre.reset();
            curledSince.reset();
            return false;
        }
        const QPoint centre = now->bounds.center();
        const auto t = Clock::now();
        if (!restCentre || !near(centre, *restCentre, kStillPixels)) {
            restCentre = centre;
            restSince = t;
        }
        const bool resting = std::chrono::duration<double>(t - restSince).count() >= kStillSeconds;
        const bool onTree = centre.x() >= tree->bounds.left() - sittingHeight &&
                            centre.x() <= tree->bounds.right() + sittingHeight;
        if (resting && onTree && centre.y() >= home.y() + kOtherSpotDropPixels) {
            seen = Seen::otherSpot;
            return true;
        }
        const bool low =
            now->bounds.height() <= kCurledHeightShare * sittingHeight && near(centre, home, kInPlacePixels);
        if (!low) {
            curledSince.reset();
            return false;
        }
        if (!curledSince) curledSince = t;
        if (std::chrono::duration<double>(t - *curledSince).count() >= kCurledSeconds) {
            seen = Seen::curledUp;
            return true;
        }
        return false;
    }, std::max(left, 0.0));
    EXPECT_NE(seen, Seen::nothing) << "the cat stayed on the top of its tree, awake; " << saved(lastShot) << "\n"
                                   << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

}  // namespace
