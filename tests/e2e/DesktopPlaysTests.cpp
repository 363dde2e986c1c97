// The desktop plays end to end: the real lumaro on a private desktop (Xvfb, openbox, a
// session bus and the accessibility bus with assistive technologies on) beside helper
// windows (lumaro_test_window) that publish progress bars, interface widgets or desktop
// icons over the bus. lumaro starts with the play's switch on in the user's defaults and
// tuning that keeps the cat awake and quick; what it does is seen through screenshots (the
// cat's orange fur against the rectangles the helper windows report) and the app's log
// ("clip: " lines). Every wait is on a condition, with a bounded deadline.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <QImage>
#include <QRect>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/PlaysDesktop.hpp"
#include "e2e/ResourceCopy.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"
#include "support/ScopedEnvironment.hpp"

namespace nappaw::e2e::desktopplays {
namespace {

using Clock = std::chrono::steady_clock;

// The screen of the private desktop and the ground line the pet walks on (canvas height − 14).
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kGroundLine = kScreenHeight - 14;
// Standing on the floor: the fur's lowest row this close above the ground line.
constexpr int kOnFloorPixels = 40;
// The cat's fur shows at least this many pixels alike between two pictures: it keeps still.
constexpr int kStillPixels = 2;
// Back home: at rest this close to where it sat at the start.
constexpr int kHomePixels = 40;
// A cat that was left alone keeps within this much of where it sat.
constexpr int kStayedPixels = 40;

// The progress bar's fill, and what the watch needs before it starts: the app's ambient
// scan comes every 6 s at most and a bar is taken up once two readings saw it rise.
constexpr int kFillSeconds = 30;
constexpr double kWatchStartSeconds = 30;
// The filling bar keeps to the cat's pace: until the cat has pawed at it, and whenever the cat
// has not been seen under its edge for a while, it fills this slowly, so that the edge stays
// within reach while the cat hops down and walks there, however long that takes on a loaded
// desktop. The slow pace still shows a rise at every ambient scan and to every paw.
constexpr int kSlowFillSeconds = 150;
constexpr double kKeepUpSeconds = 3;
// The cat's place under the bar: the tracker aims a third of a body ahead of the filling
// edge and lets the pet be within half a body of that; the bar's reading is a little old.
constexpr double kLeadBodies = 0.35;
constexpr int kNearEdgePixels = 130;
// The cat followed the edge: it was seen under it at fills this far apart.
constexpr double kFollowedFill = 0.15;
// How long a window with still bars is given to be (wrongly) watched: three ambient scans.
constexpr double kStillBarsSeconds = 20;
// After the last step of the fill, the celebration comes within this.
constexpr double kCelebrateSeconds = 10;

const std::vector<std::string> kPawClips = {"act.pat", "wp", "pat"};
const std::vector<std::string> kCelebrateClips = {"idle.sit.a", "slowblink"};

bool isOneOf(const std::string& id, const std::vector<std::string>& ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Awake throughout (a sleeping cat watches nothing) and long rests between idle shifts, so
// that the cat stays where it is unless a play takes it somewhere.
nlohmann::json quietAwakeTuning() {
    nlohmann::json tuning = nlohmann::json::object();
    tuning["sleepTreeQuietMinSeconds"] = 1e12;
    tuning["sleepTreeQuietMaxSeconds"] = 1e12;
    tuning["sleepDirectChance"] = 0.0;
    tuning["dwellJitterMinFactor"] = 1000.0;
    tuning["dwellJitterMaxFactor"] = 1000.0;
    tuning["uiHopNearbyChance"] = 0.0;
    return tuning;
}

// The app's defaults: the wand tutorial seen, and the named play switches on.
nlohmann::json switchesOn(const std::vector<std::string>& keys) {
    nlohmann::json defaults = nlohmann::json::object();
    defaults["mac.wand.tutorialCompleted.v1"] = true;
    for (const auto& key : keys) defaults[key] = true;
    return defaults;
}

constexpr const char* kProgressWatchKey = "mac.direct.play.progressWatch.enabled.v1";

std::unique_ptr<ResourceCopy> playsResources(const std::filesystem::path& original, const nlohmann::json& tuning) {
    auto copy = std::make_unique<ResourceCopy>(original, std::vector<std::string>{"params.json"});
    std::ifstream in(original / "params.json");
    nlohmann::json params = nlohmann::json::parse(in, nullptr, false);
    if (params.is_discarded() || !params.is_object()) params = nlohmann::json::object();
    for (const auto& [key, value] : tuning.items()) params[key] = value;
    std::ofstream(copy->dir() / "params.json") << params.dump(2);
    return copy;
}

// Sets an environment variable for the scope (the app started inside inherits it).
using nappaw::testing::ScopedEnvironment;

QString helperProgram() {
    if (const char* path = std::getenv("LUMARO_TEST_WINDOW"); path && *path) return QString::fromUtf8(path);
    return QString::fromStdString(testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE));
}

QString rectArgument(QRect r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool onFloor(const ColourBlob& cat) { return cat.bounds.bottom() >= kGroundLine - kOnFloorPixels; }

class LumaroDesktopPlays : public ::testing::Test {
protected:
    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
        lumaro.reset();
        x_ = nullptr;
        camera_.reset();
        desktop.stop();
    }

    // The desktop, then lumaro on it with this tuning and these defaults, waited for until
    // the cat sits still (its place: `home`).
    void start(const nlohmann::json& tuning, const nlohmann::json& defaults) {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_regular_file(original / "params.json")) << original;
        resources = playsResources(original, tuning);
        if (!desktop.start()) {
            if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
            FAIL() << desktop.failure();
        }
        camera_ = std::make_unique<RootCamera>(desktop.display());
        ASSERT_TRUE(camera_->connected()) << "no connection to the display " << desktop.display();
        x_ = camera_->connection();
        root_ = camera_->root();

        lumaro = std::make_unique<LumaroProcess>(desktop.display());
        std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json") << defaults.dump();
        {
            ScopedEnvironment resourcesEnv("LUMARO_RESOURCES", resources->dir().string());
            ScopedEnvironment sessionEnv("DBUS_SESSION_BUS_ADDRESS", desktop.sessionBus());
            ScopedEnvironment a11yEnv("AT_SPI_BUS_ADDRESS", desktop.accessibilityBus());
            // The whole of each window the scenario lays out, however loaded the machine.
            ScopedEnvironment scanTimeEnv("LUMARO_SCAN_TIME", "wide");
            ASSERT_TRUE(lumaro->start());
        }
        const auto cat = stillPet(kStartSeconds);
        ASSERT_TRUE(cat) << "the cat never sat still; " << saved("start") << "\n" << lumaro->log();
        home = *cat;
    }

    // A helper window with these arguments, once it reported ready.
    PlaysWindow* open(const QStringList& arguments) {
        PlaysWindow* w = desktop.openWindow(helperProgram(), arguments);
        if (!w) ADD_FAILURE() << desktop.failure();
        return w;
    }

    bool until(const std::function<bool()>& pred, double seconds) { return playsWaitFor(pred, seconds); }

    std::optional<ColourBlob> pet() {
        auto s = camera_->shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findPet(*s);
    }

    std::optional<ColourBlob> stillPet(double seconds, const std::function<bool(const ColourBlob&)>& also = {}) {
        std::optional<ColourBlob> previous, still;
        until([&] {
            const auto now = pet();
            if (now && previous && sameSpotAndShape(*now, *previous, kStillPixels) && (!also || also(*now))) still = now;
            previous = now;
            return still.has_value();
        }, seconds);
        return still;
    }

    std::size_t logMark() const { return lumaro->log().size(); }

    // The clips the app started after the log's offset `from`, in order.
    std::vector<std::string> clipsAfter(std::size_t from) const {
        std::vector<std::string> clips;
        const std::string text = lumaro->log();
        for (std::size_t at = text.find("clip: ", from); at != std::string::npos; at = text.find("clip: ", at + 1)) {
            const std::size_t eol = text.find('\n', at);
            if (eol == std::string::npos) break;
            std::istringstream ids(text.substr(at + 6, eol - at - 6));
            for (std::string id; ids >> id;) clips.push_back(id);
        }
        return clips;
    }

    // Whether the app wrote a line starting with `prefix` after the log's offset `from`.
    bool logged(std::size_t from, const std::string& prefix) const {
        const std::string text = lumaro->log();
        for (std::size_t at = text.find(prefix, from); at != std::string::npos; at = text.find(prefix, at + 1))
            if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ') return true;
        return false;
    }

    bool clipAfter(std::size_t from, const std::vector<std::string>& ids) const {
        const auto clips = clipsAfter(from);
        return std::any_of(clips.begin(), clips.end(), [&](const std::string& id) { return isOneOf(id, ids); });
    }

    // The latest screenshot, kept under the temporary folder with the test's name.
    std::string saved(const std::string& what) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                           "-" + what + ".png");
        lastShot.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    std::string describe(const ColourBlob* cat = nullptr) {
        std::ostringstream out;
        out << "home " << home.bounds.x() << "," << home.bounds.y() << " " << home.bounds.width() << "x"
            << home.bounds.height();
        if (cat)
            out << "; cat " << cat->bounds.x() << "," << cat->bounds.y() << " " << cat->bounds.width() << "x"
                << cat->bounds.height();
        out << "\n" << saved("last") << "\n" << lumaro->log();
        return out.str();
    }

    // A window whose client area is `width` × `height` with its left edge placed so that
    // `fraction` of its width lies left of the cat's middle, kept on the screen, its top at `top`.
    QRect besideCat(int width, int height, int top, double fraction) const {
        const int left = std::clamp(home.bounds.center().x() - static_cast<int>(fraction * width), 10,
                                    kScreenWidth - width - 10);
        return QRect(left, top, width, height);
    }

    // A window of that size on the other side of the screen from the cat's home (its tree),
    // kept on the screen, its top at `top`.
    QRect awayFromHome(int width, int height, int top) const {
        const bool homeLeft = home.bounds.center().x() < kScreenWidth / 2;
        const int left = homeLeft ? std::min(home.bounds.right() + 200, kScreenWidth - width - 10)
                                  : std::max(home.bounds.left() - 200 - width, 10);
        return QRect(left, top, width, height);
    }

    PlaysDesktop desktop;
    std::unique_ptr<ResourceCopy> resources;
    std::unique_ptr<LumaroProcess> lumaro;
    ColourBlob home;
    QImage lastShot;
    // The test's connection to the desktop (its screenshots go through it too) and its root.
    std::unique_ptr<RootCamera> camera_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
};

// MARK: - Progress bars

// The filling bar's value now: from the time since it appeared (or since `pace` changed its
// rate, from the value the window reported then), kept within the window's last report
// (whole tens) and the next.
class FillClock {
public:
    FillClock(PlaysWindow& window, int seconds) : window_(window), seconds_(seconds), since_(Clock::now()) {}

    double value() {
        int reported = 0;
        if (const auto line = window_.lastLine("progress ")) {
            if (line->find("done") != std::string::npos) return 1.0;
            reported = std::atoi(line->c_str() + 9);
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - since_).count() / seconds_;
        return std::clamp(from_ + elapsed, reported / 100.0, std::min(1.0, (reported + 10) / 100.0));
    }

    bool pace(int seconds) {
        const auto line = window_.command("pace " + std::to_string(seconds), "paced ");
        if (!line) return false;
        from_ = std::atoi(line->c_str() + 6) / 100.0;
        seconds_ = seconds;
        since_ = Clock::now();
        return true;
    }

private:
    PlaysWindow& window_;
    int seconds_;
    Clock::time_point since_;
    double from_ = 0;
};

// Where the tracker wants the cat for a fill: a third of a body ahead of the filling edge,
// never past the bar's end.
double leadX(QRect bar, double fill, double body) {
    const double edge = bar.left() + fill * bar.width();
    return std::clamp(edge + kLeadBodies * body, static_cast<double>(bar.left()), static_cast<double>(bar.right()));
}

// The client area of a window with one short bar, ending a little past the cat's home: by the
// time the cat is down on the floor beside its tree, the filling edge is close by.
QRect barNearTree(const ColourBlob& home) {
    constexpr int kWidth = 640;
    return QRect(std::clamp(home.bounds.center().x() + 120 - kWidth, 10, kScreenWidth - kWidth - 10), 300, kWidth, 80);
}

// A filling bar: the app sees it rise, the cat comes down to the floor under the bar, paws at
// its edge, keeps up with it (seen there at fills well apart) and celebrates once the bar is
// full. The bar fills in half a minute while the cat keeps up with it, slowly otherwise.
TEST_F(LumaroDesktopPlays, AFillingBarBringsTheCatUnderItsEdgeAndItCelebratesAtTheEnd) {
    start(quietAwakeTuning(), switchesOn({kProgressWatchKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    PlaysWindow* window = open({QStringLiteral("--test-rect"), rectArgument(barNearTree(home))});
    ASSERT_TRUE(window);
    const std::size_t mark = logMark();
    ASSERT_TRUE(window->command("progressonly " + std::to_string(kSlowFillSeconds), "widgets done"))
        << window->transcript();
    const auto bar = window->widget("filling");
    ASSERT_TRUE(bar) << window->transcript();
    FillClock fill(*window, kSlowFillSeconds);
    const double body = home.bounds.height();

    std::vector<double> underEdgeAt;
    std::optional<Clock::time_point> fullAt, lastUnderEdge;
    int pace = kSlowFillSeconds;
    bool pawed = false;
    bool celebrated = false;
    until([&] {
        const double v = fill.value();
        if (!fullAt && window->saw("progress done")) fullAt = Clock::now();
        const auto cat = pet();
        if (!cat) return false;
        if (!fullAt && onFloor(*cat) && std::abs(cat->bounds.center().x() - leadX(*bar, v, body)) <= kNearEdgePixels) {
            if (underEdgeAt.empty()) saved("under-edge");
            underEdgeAt.push_back(v);
            lastUnderEdge = Clock::now();
        }
        pawed = pawed || clipAfter(mark, kPawClips);
        const bool keepsUp =
            pawed && lastUnderEdge &&
            std::chrono::duration<double>(Clock::now() - *lastUnderEdge).count() < kKeepUpSeconds;
        if (const int wanted = keepsUp ? kFillSeconds : kSlowFillSeconds; !fullAt && wanted != pace) {
            pace = wanted;
            if (!fill.pace(pace)) ADD_FAILURE() << "the window did not change its pace\n" << window->transcript();
        }
        // The app celebrates once it reads the bar full, which may come just before the
        // window's own "done".
        if (fullAt && clipAfter(mark, kCelebrateClips) && onFloor(*cat) &&
            std::abs(cat->bounds.center().x() - bar->right()) <= kNearEdgePixels + body) {
            saved("celebrating");
            celebrated = true;
        }
        return celebrated ||
               (fullAt && std::chrono::duration<double>(Clock::now() - *fullAt).count() > kCelebrateSeconds);
    }, kSlowFillSeconds + kCelebrateSeconds);

    ASSERT_FALSE(underEdgeAt.empty()) << "the cat never stood under the filling edge; bar " << bar->x() << ","
                                      << bar->y() << " " << bar->width() << "\n" << window->transcript() << describe();
    EXPECT_GE(*std::max_element(underEdgeAt.begin(), underEdgeAt.end()) -
                  *std::min_element(underEdgeAt.begin(), underEdgeAt.end()),
              kFollowedFill)
        << "the cat did not keep up with the edge\n" << describe();
    EXPECT_TRUE(logged(mark, "progress watch: start")) << describe();
    EXPECT_TRUE(clipAfter(mark, kPawClips)) << "the cat never pawed at the bar\n" << describe();
    EXPECT_TRUE(fullAt) << "the bar never filled\n" << window->transcript();
    EXPECT_TRUE(celebrated) << "no celebration under the full bar\n" << describe();
    EXPECT_TRUE(until([&] { return logged(mark, "progress watch: end celebrated"); }, kCelebrateSeconds)) << describe();
}

// Two bars that stand still at 30 % and 80 % in one window are not a bar seen rising: the
// cat is left where it sits and nothing is pawed, over three of the app's scans.
TEST_F(LumaroDesktopPlays, TwoStillBarsInOneWindowAreNeverWatched) {
    start(quietAwakeTuning(), switchesOn({kProgressWatchKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    PlaysWindow* window = open({QStringLiteral("--test-rect"), rectArgument(besideCat(1040, 120, 300, 0.45))});
    ASSERT_TRUE(window);
    const std::size_t mark = logMark();
    ASSERT_TRUE(window->command("progress", "widgets done")) << window->transcript();
    ASSERT_TRUE(window->widget("static30") && window->widget("static80")) << window->transcript();

    std::optional<ColourBlob> moved;
    until([&] {
        const auto cat = pet();
        if (cat && (cat->bounds.center() - home.bounds.center()).manhattanLength() > kStayedPixels) moved = cat;
        return moved.has_value() || clipAfter(mark, kPawClips) || logged(mark, "progress watch: start");
    }, kStillBarsSeconds);
    EXPECT_FALSE(logged(mark, "progress watch: start")) << "a still bar was watched\n" << describe();
    EXPECT_FALSE(moved) << "the cat left its place beside two still bars\n" << describe(moved ? &*moved : nullptr);
    EXPECT_FALSE(clipAfter(mark, kPawClips)) << "the cat pawed at a still bar\n" << describe();
}

// Closing the window while the cat watches its bar ends the watch: the cat goes home.
TEST_F(LumaroDesktopPlays, ClosingTheWindowMidWatchSendsTheCatHome) {
    start(quietAwakeTuning(), switchesOn({kProgressWatchKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    // A slow bar: the watch takes the cat down from its tree to the floor under the edge.
    constexpr int kSlowFillSeconds = 90;
    PlaysWindow* window = open({QStringLiteral("--test-rect"), rectArgument(barNearTree(home))});
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->command("progressonly " + std::to_string(kSlowFillSeconds), "widgets done"))
        << window->transcript();
    const auto bar = window->widget("filling");
    ASSERT_TRUE(bar) << window->transcript();
    FillClock fill(*window, kSlowFillSeconds);
    const double body = home.bounds.height();

    std::optional<ColourBlob> watching;
    until([&] {
        const auto cat = pet();
        if (cat && onFloor(*cat) && std::abs(cat->bounds.center().x() - leadX(*bar, fill.value(), body)) <= kNearEdgePixels &&
            (cat->bounds.center() - home.bounds.center()).manhattanLength() > 2 * kHomePixels)
            watching = cat;
        return watching.has_value();
    }, kWatchStartSeconds + 10);
    ASSERT_TRUE(watching) << "the cat never came under the bar\n" << window->transcript() << describe();

    const std::size_t closedMark = logMark();
    ASSERT_TRUE(window->command("close", "closed")) << window->transcript();
    EXPECT_TRUE(until([&] { return logged(closedMark, "progress watch: end lost"); }, kWatchStartSeconds)) << describe();
    const auto back = stillPet(kWatchStartSeconds, [&](const ColourBlob& c) {
        return (c.bounds.center() - home.bounds.center()).manhattanLength() <= kHomePixels;
    });
    ASSERT_TRUE(back) << "the cat did not go home after the window closed\n" << describe();
}

// MARK: - Climbing onto a window and stepping down

constexpr const char* kUiSteppingKey = "mac.direct.play.uiStepping.enabled.v1";
// A climb or a descent: this many leaps at least (one leap is the ordinary jump).
constexpr int kStairLeaps = 2;
// With the desktop plays made certain (LUMARO_DESKTOP_PLAYS=always), the first idle shift
// after the cat settled again from being lifted starts the play, and the first one on a window top
// leaves it; the shifts come after rests of a second or two.
constexpr double kPlayStartSeconds = 30;
// A climb or a descent once started: down from the tree, along the floor, leap by leap.
constexpr double kClimbSeconds = 60;
constexpr double kLeaveSeconds = 30;
// How far the cat is lifted by the scruff before it is let go onto its spot again, and in how
// many moves of the pointer; how often a press that did not take it is tried again.
constexpr int kLiftPixels = 80;
constexpr int kLiftSteps = 5;
constexpr int kLiftAttempts = 3;
// The window manager's title bar above the client area is at most this tall.
constexpr int kFrameTopPixels = 40;

bool isLeapClip(const std::string& id) { return id.rfind("jump.", 0) == 0; }

// Idle shifts after a rest of a second or two (long enough to be seen keeping still on a
// window top before it leaves); no nearby hop (only the climb takes the cat onto the widgets);
// a staircase never stops half way and always comes down over the widgets; awake and never
// asleep on the window.
nlohmann::json climbTuning() {
    nlohmann::json tuning = quietAwakeTuning();
    tuning["dwellJitterMinFactor"] = 0.05;
    tuning["dwellJitterMaxFactor"] = 0.05;
    tuning["uiHopNearbyChance"] = 0.0;
    tuning["uiHopStopChance"] = 0.0;
    tuning["uiHopDownChance"] = 1.0;
    tuning["uiHopRestDozeChance"] = 0.0;
    tuning["uiHopRestMinSeconds"] = 1.0;
    tuning["uiHopRestMaxSeconds"] = 1.0;
    tuning["uiHopRowWalkChance"] = 0.0;
    tuning["sleepWindowAfterSeconds"] = 1e12;
    // The step down's hops drop a little farther: from the text's first rows the floor is a
    // hop away (under load the window's scan may end after a few of them).
    tuning["uiHopDownMaxRiseBodies"] = 3.0;
    return tuning;
}

// Where the log's first line starting with `prefix` at or after `from` begins.
std::optional<std::size_t> lineAt(const std::string& log, const std::string& prefix, std::size_t from) {
    for (std::size_t at = log.find(prefix, from); at != std::string::npos; at = log.find(prefix, at + 1))
        if (at == 0 || log[at - 1] == '\n' || log[at - 1] == ' ') return at;
    return std::nullopt;
}

// The plays that step over widgets and icons: until the app has started one (or left the
// window top), the scenarios wait on its log line, which costs less than pictures of the
// screen; the pictures show what the cat does then.
class LumaroSteppingPlays : public LumaroDesktopPlays {
protected:
    // The app started here makes every idle shift that may start one of these plays start it,
    // and leaves a window top at the first shift there.
    ScopedEnvironment certainPlays_{"LUMARO_DESKTOP_PLAYS", "always"};

    // Where the app's line starting with `prefix` after the log's offset `from` begins, once
    // it came within `seconds`.
    std::optional<std::size_t> waitForLog(const std::string& prefix, std::size_t from, double seconds) {
        std::optional<std::size_t> at;
        until([&] { return (at = lineAt(lumaro->log(), prefix, from)).has_value(); }, seconds);
        return at;
    }

    // The cat at home picked up by the scruff and let go a little higher, the pointer then out
    // of its way: it falls back onto its spot and settles there anew, so its next idle shift
    // comes after the tuning's short rest, not the long first wait after launch. (Before its
    // first settle a cat nobody touched may doze off on its tree at an idle shift and sleep on,
    // as no idle shift comes to a sleeping cat; from the settle on, the tuning keeps it awake.)
    // A press that did not take the cat is let go and tried again.
    void liftAndLetGo() {
        ColourBlob from = home;
        for (int attempt = 0; attempt < kLiftAttempts; ++attempt) {
            if (attempt > 0) {
                const auto again = stillPet(kActSeconds);
                ASSERT_TRUE(again) << "the cat never sat still again\n" << describe();
                from = *again;
            }
            const QPoint grip(from.bounds.center().x(), from.bounds.top() + from.bounds.height() / 3);
            ASSERT_TRUE(pointerTo(grip.x(), grip.y()));
            // The app lets clicks through but where the pointer is over the cat.
            ASSERT_TRUE(until([&] { return takesClickAt(x_, root_, windowOfProcess(x_, root_, lumaro->pid()), grip); },
                              kActSeconds))
                << "the cat never took a click\n" << describe();
            ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
            for (int step = 1; step <= kLiftSteps; ++step)
                ASSERT_TRUE(pointerTo(grip.x(), grip.y() - kLiftPixels * step / kLiftSteps));
            // Let go from a hand at rest: the cat takes the speed of the hand's last move, and a
            // quick one would throw it. Once it hangs still, one more pixel, slowly.
            const bool lifted = stillPet(kActSeconds, [&](const ColourBlob& c) {
                return c.bounds.top() <= from.bounds.top() - kLiftPixels / 2;
            }).has_value();
            ASSERT_TRUE(pointerTo(grip.x(), grip.y() - kLiftPixels + 1));
            ASSERT_TRUE(desktop.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
            if (lifted) {
                ASSERT_TRUE(pointerTo(0, 0));
                return;
            }
        }
        FAIL() << "the cat was never lifted\n" << describe();
    }

    bool pointerTo(int x, int y) {
        return desktop.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    }

    // The cat in a new picture; still when its fur shows alike in this picture and the one before.
    struct Sighting {
        std::optional<ColourBlob> cat;
        bool still = false;
    };
    Sighting look() {
        Sighting now{pet()};
        now.still = now.cat && previous_ && sameSpotAndShape(*now.cat, *previous_, kStillPixels);
        previous_ = now.cat;
        return now;
    }
    // The cat when it keeps still.
    std::optional<ColourBlob> stillNow() {
        Sighting now = look();
        return now.still ? now.cat : std::nullopt;
    }

private:
    std::optional<ColourBlob> previous_;
};

// Where the window of the climb stands, for the idle picker's ordinary way onto a window
// (which it may choose instead of the climb) to give up at once: its near edge this far
// beside the cat at home, farther than the cat walks to sit under a window too high for it
// and wait to be lifted (a long wait, then the way home); its client area's top this far
// above the cat's feet on the tree top (and the title bar, about 20 more), higher than one
// leap from there with a grab at the ledge.
constexpr int kWindowFromHome = 750;
constexpr int kWindowTopAboveHome = 260;

// With a window of widgets away from the cat's tree, its top too high for one leap from the
// floor or the tree: the climb takes the cat there leap by leap over the widgets, and from
// its perch on the top the cat comes down the same way, element by element, to the floor.
class LumaroClimb : public LumaroSteppingPlays {
protected:
    // Whether the still cat stands on an element of the window: over it, between its top and the floor.
    bool onAnElement(const ColourBlob& cat) const {
        const int feet = cat.bounds.bottom();
        return overWindow(cat) && feet > shown_.top() + 10 && feet < kGroundLine - kOnFloorPixels;
    }
    bool overWindow(const ColourBlob& cat) const {
        return cat.bounds.center().x() >= shown_.left() && cat.bounds.center().x() <= shown_.right();
    }

    QRect shown_;
};

TEST_F(LumaroClimb, TheCatClimbsAWindowOverItsWidgetsAndStepsDownTheSameWay) {
    start(climbTuning(), switchesOn({kUiSteppingKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    // The window just tall enough for all its widgets: the rows of its multi-line text, at its
    // bottom, are the first steps up from the floor and the last ones down. Its elements lie
    // all over its width (the picture at the right of a wider window is none), so that
    // wherever the cat sits on the top one is within a hop down: the buttons and tabs lie
    // less than the shortest drop below the title bar.
    constexpr int kWidth = 480, kHeight = 410;
    const bool homeLeft = home.bounds.center().x() < kScreenWidth / 2;
    const int windowLeft = homeLeft ? std::min(home.bounds.right() + kWindowFromHome, kScreenWidth - kWidth - 10)
                                    : std::max(home.bounds.left() - kWindowFromHome - kWidth, 10);
    const QRect client(windowLeft, home.bounds.bottom() - kWindowTopAboveHome, kWidth, kHeight);
    PlaysWindow* window = open({QStringLiteral("--test-rect"), rectArgument(client)});
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->command("widgets", "widgets done")) << window->transcript();
    shown_ = window->client();
    const std::size_t mark = logMark();
    liftAndLetGo();
    if (HasFatalFailure()) return;

    const auto started = waitForLog("climb: start", mark, kPlayStartSeconds);
    ASSERT_TRUE(started) << "the climb never started\n" << window->transcript() << describe();

    // Up: standing on the window's top (its frame) after at least two leaps, seen on an
    // element between the floor and the top on the way.
    bool between = false;
    std::optional<ColourBlob> onTop;
    until([&] {
        const auto cat = stillNow();
        if (!cat) return false;
        if (onAnElement(*cat)) between = true;
        const int feet = cat->bounds.bottom();
        if (overWindow(*cat) && feet <= shown_.top() + 4 && feet >= shown_.top() - kFrameTopPixels - 20) onTop = cat;
        return onTop.has_value();
    }, kClimbSeconds);
    ASSERT_TRUE(onTop) << "the cat never stood on the window's top\n" << window->transcript() << describe();
    saved("on-top");
    const auto upClips = clipsAfter(*started);
    EXPECT_GE(std::count_if(upClips.begin(), upClips.end(), isLeapClip), kStairLeaps)
        << "one leap, not a climb\n" << describe(&*onTop);
    EXPECT_TRUE(between) << "never seen on an element on the way up\n" << describe(&*onTop);

    // Down: the cat leaves the top over the widgets (not by the ordinary jump), is seen on an
    // element on the way and stands on the floor again after at least two leaps.
    const auto left = waitForLog("step down: ", *started, kLeaveSeconds);
    ASSERT_TRUE(left) << "the cat never stepped down from the window's top\n" << describe();
    ASSERT_TRUE(lineAt(lumaro->log(), "step down: start", *left) == left)
        << "the step down found no way over the widgets\n" << describe();
    between = false;
    std::optional<ColourBlob> down;
    until([&] {
        const auto cat = stillNow();
        if (!cat) return false;
        if (onAnElement(*cat)) between = true;
        if (onFloor(*cat)) down = cat;
        return down.has_value();
    }, kClimbSeconds);
    ASSERT_TRUE(down) << "the cat never came down to the floor\n" << describe();
    const auto downClips = clipsAfter(*left);
    EXPECT_GE(std::count_if(downClips.begin(), downClips.end(), isLeapClip), kStairLeaps)
        << "one jump down, not a descent\n" << describe(&*down);
    EXPECT_TRUE(between) << "never seen on an element on the way down\n" << describe(&*down);
}

// MARK: - Desktop icons

constexpr const char* kDesktopIconPlayKey = "mac.direct.play.desktopIconPlay.enabled.v1";
constexpr int kIconSide = 64;
// A staircase of icons: each this far beside and above the one before.
constexpr int kIconStepX = 110;
constexpr int kIconStepY = 90;
// The lowest icon's bottom this far above the ground line.
constexpr int kIconLift = 16;
constexpr int kIconCount = 4;
// The lowest icon this far beside the cat at home, clear of its tree.
constexpr int kIconsFromHome = 200;
// Standing on an icon: the fur's lowest row this close to the icon's top.
constexpr int kOnIconPixels = 16;
// The icon play once started: down from the tree, a short walk, the icons, and down again.
constexpr double kIconPlaySeconds = 60;

// The icons' top-left corners: a staircase whose lowest icon's left edge is at `low`,
// rising toward `direction` (+1 right, −1 left).
std::vector<QPoint> iconStairs(int low, int direction) {
    std::vector<QPoint> spots;
    for (int i = 0; i < kIconCount; ++i)
        spots.emplace_back(low + direction * i * kIconStepX, kGroundLine - kIconLift - kIconSide - i * kIconStepY);
    return spots;
}

QString iconsArgument(const std::vector<QPoint>& spots) {
    QStringList pairs;
    for (const QPoint& p : spots) pairs << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    return pairs.join(QLatin1Char(';'));
}

// The icon the cat stands on, if any (its index).
std::optional<int> iconUnderFeet(const ColourBlob& cat, const std::vector<QRect>& icons) {
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QRect& r = icons[i];
        if (std::abs(cat.bounds.bottom() - r.top()) <= kOnIconPixels && cat.bounds.center().x() >= r.left() - 20 &&
            cat.bounds.center().x() <= r.right() + 20)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

class LumaroDesktopIcons : public LumaroSteppingPlays {
protected:
    // The desktop (a desktop-type helper window over the whole screen) with its icons as a
    // staircase that starts beside the cat's tree and rises toward the middle of the screen
    // (a short walk from home to the first leap); false when it did not come.
    bool openDesktop() {
        const int rising = home.bounds.center().x() < kScreenWidth / 2 ? 1 : -1;
        const int low = rising < 0 ? home.bounds.left() - kIconsFromHome - kIconSide : home.bounds.right() + kIconsFromHome;
        desktopWindow = open({QStringLiteral("--test-desktop"), QStringLiteral("--test-colour"), QStringLiteral("405060"),
                              QStringLiteral("--test-icons"), iconsArgument(iconStairs(low, rising))});
        if (!desktopWindow || !desktopWindow->waitForLine("widgets done", 10000)) return false;
        for (int i = 0; i < kIconCount; ++i) {
            const auto r = desktopWindow->widget("icon" + std::to_string(i));
            if (!r) return false;
            icons.push_back(*r);
        }
        return true;
    }

    PlaysWindow* desktopWindow = nullptr;
    std::vector<QRect> icons;
};

// With accessible icons on the desktop, the icon play takes the cat up the icons (seen
// standing on at least two of them, never more than four) and back down to the floor.
TEST_F(LumaroDesktopIcons, TheCatClimbsTheDesktopIconsAndComesDown) {
    start(climbTuning(), switchesOn({kDesktopIconPlayKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(openDesktop()) << (desktopWindow ? desktopWindow->transcript() : desktop.failure());
    const std::size_t mark = logMark();
    liftAndLetGo();
    if (HasFatalFailure()) return;
    const auto started = waitForLog("icon stepping: start", mark, kPlayStartSeconds);
    ASSERT_TRUE(started) << "the icon play never started\n" << describe();

    std::set<int> stoodOn;
    std::optional<std::size_t> ended;
    std::optional<ColourBlob> down;
    until([&] {
        const auto cat = pet();
        if (!cat) return false;
        // The pause on an icon is half a second: a sighting there is enough.
        if (const auto i = iconUnderFeet(*cat, icons)) {
            if (stoodOn.empty()) saved("on-icon");
            stoodOn.insert(*i);
        }
        // The play's end comes on its last icon or on the floor; then the cat is seen there.
        if (!ended) ended = lineAt(lumaro->log(), "icon stepping: end", *started);
        if (ended && !stoodOn.empty() && onFloor(*cat)) down = cat;
        return down.has_value();
    }, kIconPlaySeconds);
    ASSERT_GE(stoodOn.size(), 2u) << "the cat did not climb the icons\n" << desktopWindow->transcript() << describe();
    EXPECT_LE(stoodOn.size(), 4u);
    EXPECT_TRUE(down) << "the cat did not come down from the icons\n" << describe();
}

// With a window of widgets above the highest icon, its lowest text rows a hop above the cat
// standing there, the cat goes on from the icons onto the window's top without touching the
// floor in between. The window opens once the icon play has started: before, the idle
// picker's window leap and climb (asked ahead of the icon play) would take the cat onto it
// straight from the floor.
TEST_F(LumaroDesktopIcons, FromTheIconsTheCatBridgesToAWindowTop) {
    start(climbTuning(), switchesOn({kDesktopIconPlayKey, kUiSteppingKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(openDesktop()) << (desktopWindow ? desktopWindow->transcript() : desktop.failure());
    const std::size_t mark = logMark();
    liftAndLetGo();
    if (HasFatalFailure()) return;
    const auto started = waitForLog("icon stepping: start", mark, kPlayStartSeconds);
    ASSERT_TRUE(started) << "the icon play never started\n" << describe();
    // The cat's feet on the highest icon are at its top; the window's bottom a little higher,
    // the cat under the window's left part, where its text rows, fields and button are: the
    // first hop from the icon is a short one onto a text row.
    const QRect top = icons.back();
    constexpr int kWidth = 480, kHeight = 300, kAboveFeet = 30, kLeftOfCat = 80;
    const QRect client(top.center().x() - kLeftOfCat, top.top() - kAboveFeet - kHeight, kWidth, kHeight);
    PlaysWindow* window = open({QStringLiteral("--test-rect"), rectArgument(client)});
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->command("widgets", "widgets done")) << window->transcript();
    const QRect shown = window->client();

    std::optional<int> lastIcon;
    std::optional<ColourBlob> bridged;
    until([&] {
        const auto [cat, still] = look();
        if (!cat) return false;
        // The pause on an icon is half a second: a sighting there is enough.
        if (const auto i = iconUnderFeet(*cat, icons)) lastIcon = i;
        if (still && onFloor(*cat)) lastIcon.reset();
        if (!still) return false;
        const bool overWindow = cat->bounds.center().x() >= shown.left() && cat->bounds.center().x() <= shown.right();
        if (lastIcon && overWindow && cat->bounds.bottom() <= shown.top() + 4 &&
            cat->bounds.bottom() >= shown.top() - kFrameTopPixels - 20)
            bridged = cat;
        return bridged.has_value();
    }, kIconPlaySeconds);
    ASSERT_TRUE(bridged) << "the cat never went from the icons onto the window\n" << window->transcript() << describe();
    saved("bridged");
    EXPECT_EQ(lastIcon, kIconCount - 1) << "the bridge starts on the highest icon\n" << describe(&*bridged);
    EXPECT_TRUE(logged(*started, "bridge: took over")) << describe(&*bridged);
}

// MARK: - Following the user: the window in use, the caret

constexpr const char* kTypingCompanionKey = "mac.direct.play.typingCompanion.enabled.v1";
// Keys this far apart (xdotool waits half its delay after each press and each release).
constexpr int kKeyDelayMillis = 250;
// The dwell in the window before the cat follows, and the pause after typing before it
// comes to watch: shortened by tuning.
constexpr double kFollowDwellSeconds = 3;
constexpr double kWritingPauseSeconds = 1.5;
// Long enough for the dwell, the app's window scan and the leaps.
constexpr double kFollowSeconds = 60;
// Beside the caret: the cat's middle within this many bodies of it, sideways and up or down.
constexpr double kBesideCaretBodies = 2.0;
// Nothing happens: the cat keeps its place this long after the pause.
constexpr double kNothingSeconds = 12;
// The typing climb: down from the tree, over the widgets to the window top, and the
// companion's come-over there. A leap up names its clip once or twice in the log: more names
// than that are more than one leap.
constexpr double kTypingClimbSeconds = 60;
constexpr int kTypingClimbLeapClips = 3;
// The companion's keyboard and mouse beside the cat (the typing clip's frames are shown
// without a clip line of their own): their warm greys, which the cat, the window and the
// desktop show in a few shading pixels at most.
constexpr int kTypingPropsPixels = 120;

// The defaults of the following scenarios: interface stepping on (the plays climb over the
// window's widgets), the typing companion off (it would take the cat to the keyboard).
nlohmann::json followDefaults() {
    nlohmann::json defaults = switchesOn({kUiSteppingKey});
    defaults[kTypingCompanionKey] = false;
    return defaults;
}

// `follow`: the cat follows the window in use after a short dwell (else never); `watch`:
// it comes to watch the writing after a short pause (else never).
nlohmann::json followTuning(bool follow, bool watch) {
    nlohmann::json tuning = quietAwakeTuning();
    tuning["followWindowDwellSeconds"] = follow ? kFollowDwellSeconds : 1e12;
    tuning["followWindowCooldownSeconds"] = 1e12;
    tuning["watchWritingPauseSeconds"] = watch ? kWritingPauseSeconds : 1e12;
    tuning["watchWritingCooldownSeconds"] = 1e12;
    tuning["uiHopStopChance"] = 0.0;
    return tuning;
}

class LumaroFollowing : public LumaroDesktopPlays {
protected:
    // The widgets' window in front of the cat's tree, its line edit's caret a little below
    // and beside the cat, its top a leap above it; the keyboard in the named field (clicked,
    // as a user does, so the window manager gives the window the keyboard).
    void openWidgets(const std::string& field) {
        const int left = std::clamp(home.bounds.center().x() - kWidgetsCaretSpotPixels, 10,
                                    kScreenWidth - kWidgetsWidth - 10);
        window = open({QStringLiteral("--test-rect"), rectArgument(QRect(left, kWidgetsTop, kWidgetsWidth, 430))});
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->command("widgets", "widgets done")) << window->transcript();
        const auto r = window->widget(field);
        ASSERT_TRUE(r) << window->transcript();
        ASSERT_TRUE(desktop.xdotool({QStringLiteral("mousemove"), QString::number(r->right() - 4),
                                     QString::number(r->center().y()), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(window->command("focus " + field));
        if (const auto c = window->lastLine("cursor ")) {
            std::istringstream in(c->substr(7));
            int x = 0, y = 0, w = 0, h = 0;
            if (in >> x >> y >> w >> h) caret = QRect(x, y, w, h);
        }
    }

    // Keys into the focused field, one every kKeyDelayMillis, for about `seconds`.
    void typeFor(double seconds) {
        const int keys = std::max(1, static_cast<int>(seconds * 1000 / kKeyDelayMillis));
        ASSERT_TRUE(desktop.startXdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                          QString::number(kKeyDelayMillis), QString(keys, QLatin1Char('a'))}));
        typedKeys += keys;
    }

    bool onWindowTop(const ColourBlob& cat) const {
        const QRect shown = window->client();
        return cat.bounds.center().x() >= shown.left() && cat.bounds.center().x() <= shown.right() &&
               cat.bounds.bottom() <= shown.top() + 4 && cat.bounds.bottom() >= shown.top() - kFrameTopPixels - 20;
    }

    // The widgets' window: its width and its client area's top (root pixels); the line edit's
    // caret, once typed into, stands about this far right of the window's left, and the spot
    // beside it a little further.
    static constexpr int kWidgetsWidth = 640;
    static constexpr int kWidgetsTop = 600;
    static constexpr int kWidgetsCaretSpotPixels = 260;

    PlaysWindow* window = nullptr;
    QRect caret;
    int typedKeys = 0;
};

// Steady typing in a window for a few seconds: the cat follows the user onto its top.
TEST_F(LumaroFollowing, SteadyInputInAWindowBringsTheCatOntoItsTop) {
    start(followTuning(true, false), followDefaults());
    if (IsSkipped() || HasFatalFailure()) return;
    openWidgets("lineedit");
    if (HasFatalFailure()) return;
    const std::size_t mark = logMark();
    typeFor(kFollowSeconds);
    if (HasFatalFailure()) return;
    std::optional<ColourBlob> on;
    until([&] {
        const auto cat = stillPet(1);
        if (cat && onWindowTop(*cat)) on = cat;
        return on.has_value();
    }, kFollowSeconds);
    ASSERT_TRUE(window->saw("typed lineedit ")) << "the keys never reached the line edit\n" << window->transcript();
    ASSERT_TRUE(on) << "the cat did not follow onto the window\n" << window->transcript() << describe();
    EXPECT_TRUE(logged(mark, "follow window: ")) << describe();
    saved("followed");
}

// Typing, then a pause: the cat comes to the caret and settles beside it.
TEST_F(LumaroFollowing, TypingThenPausingBringsTheCatBesideTheCaret) {
    start(followTuning(false, true), followDefaults());
    if (IsSkipped() || HasFatalFailure()) return;
    openWidgets("lineedit");
    if (HasFatalFailure()) return;
    ASSERT_FALSE(caret.isNull()) << window->transcript();
    const std::size_t mark = logMark();
    typeFor(2);
    if (HasFatalFailure()) return;
    const double body = home.bounds.height();
    std::optional<ColourBlob> beside;
    until([&] {
        const auto cat = stillPet(1);
        if (cat && (cat->bounds.center() - home.bounds.center()).manhattanLength() > kHomePixels &&
            std::abs(cat->bounds.center().x() - caret.center().x()) <= kBesideCaretBodies * body + typedKeys * 10 &&
            std::abs(cat->bounds.bottom() - caret.bottom()) <= kBesideCaretBodies * body)
            beside = cat;
        return beside.has_value();
    }, kFollowSeconds);
    ASSERT_TRUE(beside) << "the cat did not come beside the caret at " << caret.x() << "," << caret.y() << "\n"
                        << window->transcript() << describe();
    saved("beside-caret");
    // Facing the caret: towards the side of the cat it is on.
    ASSERT_TRUE(logged(mark, "watch writing: start")) << describe();
    const char* facing = caret.center().x() < beside->bounds.center().x() ? "facing=left" : "facing=right";
    EXPECT_NE(lumaro->log().find(facing, mark), std::string::npos) << facing << "\n" << describe(&*beside);
}

// The same with the password field focused: the caret of a password is never read, the
// watch is refused for it, and the cat stays where it is.
TEST_F(LumaroFollowing, WithThePasswordFieldFocusedNothingHappens) {
    start(followTuning(false, true), followDefaults());
    if (IsSkipped() || HasFatalFailure()) return;
    openWidgets("password");
    if (HasFatalFailure()) return;
    const std::size_t mark = logMark();
    typeFor(2);
    if (HasFatalFailure()) return;
    std::optional<ColourBlob> moved;
    until([&] {
        const auto cat = pet();
        if (cat && (cat->bounds.center() - home.bounds.center()).manhattanLength() > kStayedPixels) moved = cat;
        return moved.has_value() || logged(mark, "watch writing: ");
    }, 2 + kWritingPauseSeconds + kNothingSeconds);
    EXPECT_TRUE(logged(mark, "watch writing: refused")) << describe();
    EXPECT_NE(lumaro->log().find("reason=noCaret", mark), std::string::npos) << describe();
    EXPECT_FALSE(logged(mark, "watch writing: start")) << describe();
    // Still in its place after the refusal.
    const auto still = stillPet(2);
    EXPECT_FALSE(moved) << "the cat moved while a password was typed\n" << describe(moved ? &*moved : nullptr);
    ASSERT_TRUE(still) << describe();
    EXPECT_LE((still->bounds.center() - home.bounds.center()).manhattanLength(), kStayedPixels) << describe(&*still);
}

// With interface stepping on, a streak of keys in the front window brings the cat up the
// window's widgets to its top instead of to a keyboard on the floor, and once it has landed
// there the typing companion takes it over where it stands.
TEST_F(LumaroFollowing, WithSteppingOnATypingStreakClimbsTheWindowAndTheCompanionTakesOverOnTop) {
    // Every come-over climbs (otherwise half of them do, at random).
    ScopedEnvironment climbAlways("LUMARO_TYPING_CLIMB", "always");
    start(followTuning(false, false), switchesOn({kUiSteppingKey, kTypingCompanionKey}));
    if (IsSkipped() || HasFatalFailure()) return;
    openWidgets("lineedit");
    if (HasFatalFailure()) return;
    const std::size_t mark = logMark();
    // Keys all along: the companion that takes the cat over stays with it.
    typeFor(kTypingClimbSeconds);
    if (HasFatalFailure()) return;
    // On the window top with its keyboard and mouse beside it.
    std::optional<ColourBlob> on;
    int props = 0;
    until([&] {
        if (!logged(mark, "typing: comeOver (from=windowPerched")) return false;
        const auto cat = stillPet(1);
        if (!cat || !onWindowTop(*cat)) return false;
        props = propsPixels(lastShot, besidePet(cat->bounds));
        if (props >= kTypingPropsPixels) on = cat;
        return on.has_value();
    }, kTypingClimbSeconds);
    ASSERT_TRUE(logged(mark, "typing climb: start")) << "no climb for the streak\n" << describe();
    const auto clips = clipsAfter(mark);
    const auto leapsUp = std::count_if(clips.begin(), clips.end(),
                                       [](const std::string& id) { return id.rfind("jump.up", 0) == 0; });
    EXPECT_GE(leapsUp, kTypingClimbLeapClips) << "the cat did not climb the widgets\n" << describe();
    ASSERT_TRUE(logged(mark, "typing: comeOver (from=windowPerched"))
        << "the companion did not take the cat on the window top\n" << describe();
    ASSERT_TRUE(on) << "the cat is not at its keyboard on the window top (props pixels " << props << ")\n"
                    << window->transcript() << describe();
    saved("typing-on-top");
}

}  // namespace
}  // namespace nappaw::e2e::desktopplays
