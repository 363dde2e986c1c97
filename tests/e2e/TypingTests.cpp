// The typing companion end to end: the real lumaro on a private desktop (Xvfb, openbox,
// xcompmgr) beside another program's window with a text field (lumaro_test_window). The cat
// comes to its keyboard only from where it may be called away (here: on its way home after a
// drop; resting on its tree it stays). Keys typed into the field with xdotool (through XTest,
// 0.2 s apart, as a person types) bring it to its keyboard and mouse where it stands; a long
// mouse run takes its paw to the mouse; without input for the (shortened) leave time the props
// fade and it goes on home. With the typing switch off it walks home through the keys. Asleep
// in its mat it is not called but rolled for, once a streak. Seen through screenshots and the
// app's "typing: " log lines (the marks stay inside the app); every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/ResourceCopy.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

using Clock = std::chrono::steady_clock;

// Carried in this many steps, like a hand; a press the cat did not take is tried this often,
// and a carried cat hangs this close to the pointer.
constexpr int kCarrySteps = 10;
constexpr int kCarryAttempts = 3;
constexpr int kCarrySlackPixels = 60;
// At most this many rounds of the text make one streak.
constexpr int kStreakRounds = 4;
// Rounds of the text that outlast the walk home.
constexpr int kHomeRounds = 20;
// A fall, its landing, a pause on the floor, the walk back and the leap home.
constexpr double kHomeSeconds = 90;
// The leave time, shortened from its half minute; the paws rest after the key gap (4 s) first.
constexpr double kLeaveAfterSeconds = 6;
// Keys 0.2 s apart (xdotool waits half its --delay after each press and each release): the
// streak (6 keys over 1.5 s) is ready after the eighth.
constexpr int kKeyDelayMillis = 400;
const std::string kStreakText = "the cat types along";
// Long enough for the streak, the settle and the fade-in of the props.
constexpr double kComeOverSeconds = 20;
// The mouse run: 14 steps of 12 px, 0.06 s apart (168 px over about 0.8 s, well past the
// 48 pt and the 0.45 s the switch needs; each step well past the 2 pt dead zone).
constexpr int kRunSteps = 14;
constexpr int kRunStepPixels = 12;
constexpr double kRunStepSeconds = 0.06;
// At the mouse the cat's fur reaches about a tenth of its width further right than at the keys.
constexpr int kMouseReachPixels = 5;
// The props beside the cat: the keyboard's case and the mouse in their warm greys, which the
// cat, its tree and the desktop show in a few shading pixels at most.
constexpr int kPropsMinimumPixels = 120;
// The cat sits still when its outline stays put between two screenshots.
constexpr int kStillPixels = 2;
// The cat is back at its spot when its centre is this close to where it sat before.
constexpr int kSameSpotPixels = 12;
// Sleeping in its mat. The tree at the right and left of it, within a short walk, the flat
// felt mat (150 pt wide), in which the cat lies down and sleeps at once; there, unlike on its
// tree, a streak of keys may wake it.
constexpr double kSleepTreeX = 0.75;
constexpr double kSleepMatX = 0.55;
constexpr double kSleepMatWidthPt = 150;
constexpr double kSleepPropInsetPt = 8;
// Rests of 1 to 2 s between idle shifts; at each shift from the tree the cat visits its mat
// with chance 1/4 (and never sleeps on the tree with this tuning), so the wait holds dozens of
// chances even in a sanitizer build.
constexpr double kShortRestFactor = 0.05;
constexpr double kToMatSeconds = 150;
// Lying in the mat: its centre this close to the mat's, below its sitting height, and still
// (it breathes) this long, longer than a pause at the end of a walk.
constexpr int kOnMatPixels = 36;
constexpr double kLyingHeightShare = 0.88;
constexpr int kLyingStillPixels = 4;
constexpr double kLyingStillSeconds = 1.5;
// A minute without input makes the next key a return from a pause, at which a cat resting in
// its mat wakes to stretch: while the test waits it nudges the pointer, far from the cat, this
// often.
constexpr double kNudgeSeconds = 15;
// The sleepy line's slip: this much new paper in the band above the sleeping cat.
constexpr int kSlipPaperPixels = 1000;

bool isSlipPaper(QRgb p) {
    return std::abs(qRed(p) - 244) <= 3 && std::abs(qGreen(p) - 236) <= 3 && std::abs(qBlue(p) - 223) <= 3;
}

// Paper in the band above the cat that was not there before.
int newSlipPaper(const QImage& now, const QImage& before, const QRect& pet) {
    const QRect band = QRect(pet.left() - 200, pet.top() - 100, pet.width() + 400, 102) & now.rect() & before.rect();
    int paper = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            paper += isSlipPaper(now.pixel(x, y)) && !isSlipPaper(before.pixel(x, y));
    return paper;
}

nlohmann::json floorPosition(double x) {
    return {{"normalizedX", x}, {"bottomOffsetPt", 0}, {"surfaceKind", "floor"}};
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The application's resources with the test's tuning over the shipped one.
std::unique_ptr<ResourceCopy> tunedResources(const std::filesystem::path& original, const nlohmann::json& tuning) {
    auto copy = std::make_unique<ResourceCopy>(original, std::vector<std::string>{"params.json"});
    std::ifstream in(original / "params.json");
    nlohmann::json params = nlohmann::json::parse(in, nullptr, false);
    if (params.is_discarded() || !params.is_object()) params = nlohmann::json::object();
    for (const auto& [key, value] : tuning.items()) params[key] = value;
    std::ofstream(copy->dir() / "params.json") << params.dump(2);
    return copy;
}

class LumaroTyping : public ::testing::Test {
protected:
    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    // Starts the app with the tuning and saved settings given, and the other program's
    // window with its text field focused, away from the cat on the right.
    void start(const nlohmann::json& tuning, const nlohmann::json& saved = nlohmann::json::object()) {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_regular_file(original / "params.json")) << original;
        resources = tunedResources(original, tuning);
        DesktopSessionPlan plan;
        plan.environment = {{"LUMARO_RESOURCES", resources->dir().string()}};
        plan.prepare = [saved](LumaroProcess& process) {
            const auto path = process.home() / "config" / "lumaro" / "standard.json";
            std::ifstream in(path);
            nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
            if (settings.is_discarded() || !settings.is_object()) settings = nlohmann::json::object();
            for (const auto& [key, value] : saved.items()) settings[key] = value;
            std::ofstream(path) << settings.dump(2);
        };
        startDesktopSession(plan, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        camera = std::make_unique<RootCamera>(desktop->display());
        ASSERT_TRUE(camera->connected()) << "no connection to the display " << desktop->display();

        window = std::make_unique<LumaroTestWindow>(desktop->display(), QRect(20, 20, 420, 100),
                                                    QColor(0x20, 0x40, 0xC0), "lumaro typing field");
        ASSERT_TRUE(window->started());
        ASSERT_TRUE(until([&] { return window->window() != 0; }, kStartSeconds)) << window->transcript();
        focusField();
    }

    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    std::optional<ColourBlob> pet() {
        auto s = camera->shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findPet(*s);
    }

    // Waits for two screenshots in a row with the cat in the same place and shape.
    std::optional<ColourBlob> stillPet(double seconds) {
        std::optional<ColourBlob> previous, still;
        until([&] {
            const auto now = pet();
            if (now && previous && sameSpotAndShape(*now, *previous, kStillPixels)) still = now;
            previous = now;
            return still.has_value();
        }, seconds);
        return still;
    }

    // The text typed by xdotool into the focused field: keys through XTest, as a keyboard gives them.
    void type(const std::string& text) {
        ASSERT_GT(desktop->spawn({"xdotool", "type", "--delay", std::to_string(kKeyDelayMillis), text}), 0);
        typed += static_cast<int>(text.size());
    }

    // One streak: the text again and again, each time as soon as the last one reached the
    // field (well inside the key gap), until pred holds or the rounds are used up.
    bool typeUntil(const std::function<bool()>& pred, int rounds = kStreakRounds) {
        focusField();
        for (int round = 0; round < rounds && !HasFatalFailure(); ++round) {
            type(kStreakText);
            if (until([&] { return pred() || fieldLength() == typed; }, kComeOverSeconds) && pred()) return true;
        }
        return !HasFatalFailure() && pred();
    }

    void focusField() {
        window->send("textfield");
        ASSERT_TRUE(until([&] {
            return desktop->cardinal(desktop->root(), "_NET_ACTIVE_WINDOW") == window->window();
        }, kActSeconds)) << "the text field's window never became active\n" << window->transcript();
    }

    // xdotool on this desktop, run to its end.
    void xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + desktop->display() + " xdotool " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        desktop->sync();
    }
    void moveTo(QPoint p) { xdotool("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y())); }

    // A one-pixel move of the pointer at the top of the screen when the last one is
    // kNudgeSeconds old: the user is still at the computer.
    void nudgePointer() {
        if (lastNudge && std::chrono::duration<double>(Clock::now() - *lastNudge).count() < kNudgeSeconds) return;
        lastNudge = Clock::now();
        moveTo({600 + (++nudges % 2), 200});
    }

    // Picked up by the scruff at home, carried to `drop` in a hand's steps and let go there:
    // it falls to the floor and, after a pause, walks back to its tree. A press that did not
    // take (the cat shifted as the button went down) is let go and tried again where it sits.
    void carryAndDrop(const ColourBlob& cat, QPoint drop) {
        ColourBlob from = cat;
        for (int attempt = 0; attempt < kCarryAttempts && !HasFatalFailure(); ++attempt) {
            if (attempt > 0) {
                const auto again = stillPet(kActSeconds);
                ASSERT_TRUE(again) << "the cat never sat still again; " << saved() << "\n" << lumaro->log();
                from = *again;
            }
            const QPoint grip(from.bounds.center().x(), from.bounds.top() + from.bounds.height() / 3);
            moveTo(grip);
            if (HasFatalFailure()) return;
            const xcb_window_t panel = windowOfProcess(*desktop, lumaro->pid());
            ASSERT_TRUE(until([&] { return takesClickAt(*desktop, panel, grip); }, kActSeconds))
                << "the panel never took clicks on the cat\n" << lumaro->log();
            xdotool("mousedown 1");
            for (int step = 1; step <= kCarrySteps && !HasFatalFailure(); ++step)
                moveTo({grip.x() + (drop.x() - grip.x()) * step / kCarrySteps,
                        grip.y() + (drop.y() - grip.y()) * step / kCarrySteps});
            if (HasFatalFailure()) return;
            // Hanging under the pointer at the drop point, or the press never took it.
            const bool carried = until([&] {
                const auto now = pet();
                return now && std::abs(now->bounds.center().x() - drop.x()) < kCarrySlackPixels;
            }, kActSeconds);
            xdotool("mouseup 1");
            if (carried) return;
        }
        FAIL() << "the cat was never carried to the drop point; " << saved() << "\n" << lumaro->log();
    }

    // The length the field reported last (0 before any).
    int fieldLength() {
        std::istringstream lines(window->transcript());
        int length = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("text ", 0) == 0) length = std::atoi(line.c_str() + 5);
        return length;
    }

    int logged(const std::string& part) const { return occurrences(lumaro->log(), part); }

    // The app's panel (its largest window) in root coordinates: the playground's canvas.
    std::optional<QRect> panelRect() {
        xcb_connection_t* c = desktop->connection();
        std::optional<QRect> best;
        for (const xcb_window_t w : desktop->clientList()) {
            if (desktop->cardinal(w, "_NET_WM_PID") != static_cast<std::uint32_t>(lumaro->pid()) ||
                !desktop->viewable(w))
                continue;
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            if (!g) continue;
            const QSize size(g->width, g->height);
            std::free(g);
            auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desktop->root(), 0, 0),
                                                       nullptr);
            if (!at) continue;
            const QRect rect(QPoint(at->dst_x, at->dst_y), size);
            std::free(at);
            if (!best || rect.width() * rect.height() > best->width() * best->height()) best = rect;
        }
        return best;
    }

    std::string saved() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        lastShot.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    std::unique_ptr<ResourceCopy> resources;
    std::unique_ptr<PrivateDesktop> desktop;
    // Screenshots of the desktop, through a connection of their own.
    std::unique_ptr<RootCamera> camera;
    std::unique_ptr<LumaroProcess> lumaro;
    std::unique_ptr<LumaroTestWindow> window;
    int typed = 0;
    QImage lastShot;
    std::optional<Clock::time_point> lastNudge;
    int nudges = 0;
};

// No idle shift in the minute a test takes: the cat stays where it sat.
nlohmann::json typingTuning() {
    return {{"typingLeaveAfterSeconds", kLeaveAfterSeconds}, {"dwellJitterMinFactor", 4.0},
            {"dwellJitterMaxFactor", 4.0}};
}

TEST_F(LumaroTyping, TypingBringsTheCatToItsPropsAndNoInputForTheLeaveTimeSendsItBack) {
    start(typingTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    const auto home = stillPet(kStartSeconds);
    ASSERT_TRUE(home) << "the cat never sat still; " << saved() << "\n" << lumaro->log();
    const auto tree = findTree(lastShot);
    ASSERT_TRUE(tree) << saved();

    // Resting on its tree the cat stays there; on its way home after a drop it may come. A
    // streak of keys into the other program's field while it walks: it comes to its keyboard.
    carryAndDrop(*home, {std::max(120, tree->bounds.left() - 500), home->bounds.center().y()});
    if (HasFatalFailure()) return;
    std::optional<ColourBlob> typing;
    int props = 0;
    ASSERT_TRUE(typeUntil([&] {
        typing = pet();
        if (!typing) return false;
        props = propsPixels(lastShot, besidePet(typing->bounds));
        return logged("typing: comeOver (") == 1 && props >= kPropsMinimumPixels;
    })) << "no keyboard beside the cat (props pixels " << props << "); " << saved() << "\n" << lumaro->log();
    // It settled where it was, on the floor left of its tree, and the keys reached the field.
    const QRect typingSpot = typing->bounds;
    EXPECT_LT(typingSpot.right(), tree->bounds.left()) << saved();
    EXPECT_NE(lumaro->log().find("typing: comeOver (from=returningToTree, origin=groundPaused"), std::string::npos)
        << lumaro->log();
    // At the keys its paws rest on the keyboard: how far right its fur reaches while it types.
    int keysRight = typing->bounds.right();
    ASSERT_TRUE(until([&] {
        if (const auto cat = pet()) keysRight = std::max(keysRight, cat->bounds.right());
        return fieldLength() == typed;
    }, kActSeconds)) << window->transcript();

    // A long run of the mouse, then nothing: after the leave time the props fade and the cat
    // goes on home to its tree.
    const auto runFrom = Clock::now();
    std::vector<std::string> run = {"xdotool", "mousemove", "700", "300"};
    for (int i = 0; i < kRunSteps; ++i) {
        run.insert(run.end(), {"sleep", std::to_string(kRunStepSeconds), "mousemove_relative", "--",
                               std::to_string(kRunStepPixels), "0"});
    }
    ASSERT_GT(desktop->spawn(run), 0);
    // The run takes its paw over to the mouse: its foreleg reaches past the keyboard.
    std::optional<ColourBlob> atMouse;
    ASSERT_TRUE(until([&] {
        atMouse = pet();
        return atMouse && atMouse->bounds.right() >= keysRight + kMouseReachPixels;
    }, kLeaveAfterSeconds)) << "the paw never went to the mouse (right edge " << (atMouse ? atMouse->bounds.right() : -1)
                            << ", at the keys " << keysRight << "); " << saved() << "\n" << lumaro->log();
    EXPECT_EQ(logged("typing: retract ("), 0) << "left before the leave time\n" << lumaro->log();
    ASSERT_TRUE(until([&] { return logged("typing: retract (") == 1; }, kLeaveAfterSeconds + kComeOverSeconds))
        << "the cat never left its keyboard; " << saved() << "\n" << lumaro->log();
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - runFrom).count(), kLeaveAfterSeconds)
        << "left before the leave time";
    ASSERT_TRUE(until([&] {
        pet();
        return propsPixels(lastShot, besidePet(typingSpot)) < kPropsMinimumPixels / 4;
    }, kActSeconds)) << "the props never faded; " << saved() << "\n" << lumaro->log();
    std::optional<ColourBlob> back;
    ASSERT_TRUE(until([&] {
        back = stillPet(kActSeconds);
        return back && (back->bounds.center() - home->bounds.center()).manhattanLength() <= kSameSpotPixels;
    }, kHomeSeconds)) << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();
    EXPECT_EQ(logged("typing: aborted"), 0) << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

// The switch off: the cat carried off and dropped walks home through a whole streak of keys
// without coming to its keyboard.
TEST_F(LumaroTyping, WithTheSwitchOffTheCatWalksHomeThroughAStreak) {
    start(typingTuning(), {{"mac.direct.play.typingCompanion.enabled.v1", false}});
    if (IsSkipped() || HasFatalFailure()) return;
    const auto home = stillPet(kStartSeconds);
    ASSERT_TRUE(home) << "the cat never sat still; " << saved() << "\n" << lumaro->log();
    const auto tree = findTree(lastShot);
    ASSERT_TRUE(tree) << saved();
    carryAndDrop(*home, {std::max(120, tree->bounds.left() - 500), home->bounds.center().y()});
    if (HasFatalFailure()) return;
    // Landed on the floor, left of its tree; the keys go on until it sits at home again.
    ASSERT_TRUE(until([&] {
        const auto landed = pet();
        return landed && landed->bounds.right() < tree->bounds.left();
    }, kActSeconds)) << "the cat never landed on the floor; " << saved() << "\n" << lumaro->log();
    ASSERT_TRUE(typeUntil([&] {
        const auto cat = pet();
        return cat && (cat->bounds.center() - home->bounds.center()).manhattanLength() <= kSameSpotPixels;
    }, kHomeRounds)) << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();
    EXPECT_EQ(logged("typing: comeOver"), 0) << lumaro->log();
    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

// Asleep in its mat the cat hears a streak of keys in the other program's field: whether it
// wakes for the streak is rolled once. With the wake chance 0 the roll misses: the cat sleeps
// on in its mat and says its sleepy line, and the rest of the streak neither rolls again nor
// brings it to its keyboard.
TEST_F(LumaroTyping, AStreakWhileTheCatSleepsInItsMatIsRolledOnceAndAMissLetsItSleepOn) {
    nlohmann::json tuning = typingTuning();
    tuning["dwellJitterMinFactor"] = kShortRestFactor;
    tuning["dwellJitterMaxFactor"] = kShortRestFactor;
    tuning["sleepDirectChance"] = 0.0;
    tuning["sleepTreeQuietMinSeconds"] = 1e6;
    tuning["sleepTreeQuietMaxSeconds"] = 1e6;
    tuning["typingWakeChance"] = 0.0;
    tuning["cursorPlayChance"] = 0.0;
    start(tuning,
          {{"mac.props.mat.v1", "mat1"},
           {"mac.props.matX.v1", kSleepMatX},
           {"mac.furniture.normalizedX.v1", kSleepTreeX},
           {"mac.furniture.pos2d.v1", floorPosition(kSleepTreeX)}});
    if (IsSkipped() || HasFatalFailure()) return;
    const auto home = stillPet(kStartSeconds);
    ASSERT_TRUE(home) << "the cat never sat still; " << saved() << "\n" << lumaro->log();
    const auto tree = findTree(lastShot);
    ASSERT_TRUE(tree) << saved();
    const auto panel = panelRect();
    ASSERT_TRUE(panel) << "no panel window";
    const double inset = kSleepMatWidthPt / 2 + kSleepPropInsetPt;
    const int matX = panel->left() + static_cast<int>(std::lround(std::clamp(
                                         kSleepMatX * panel->width(), inset, std::max(inset, panel->width() - inset))));

    // Carried off to the right of its tree and let go, the cat walks home and settles there
    // anew: from then on its tuning keeps it awake on the tree.
    carryAndDrop(*home, {tree->bounds.right() + 80, home->bounds.center().y()});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] {
        nudgePointer();
        const auto back = stillPet(kActSeconds);
        return back && (back->bounds.center() - home->bounds.center()).manhattanLength() <= kSameSpotPixels;
    }, kHomeSeconds)) << "the cat never sat at home again; " << saved() << "\n" << lumaro->log();

    // Soon one of its idle shifts takes it to the mat, where it lies down to sleep.
    const auto lyingInMat = [&](const ColourBlob& cat) {
        return std::abs(cat.bounds.center().x() - matX) <= kOnMatPixels &&
               cat.bounds.height() <= kLyingHeightShare * home->bounds.height();
    };
    std::optional<ColourBlob> lying, asleep;
    Clock::time_point lyingSince;
    ASSERT_TRUE(until([&] {
        nudgePointer();
        const auto cat = pet();
        if (!cat || !lyingInMat(*cat)) {
            lying.reset();
        } else if (!lying || !sameSpotAndShape(*cat, *lying, kLyingStillPixels)) {
            lying = cat;
            lyingSince = Clock::now();
        } else if (std::chrono::duration<double>(Clock::now() - lyingSince).count() >= kLyingStillSeconds) {
            asleep = cat;
        }
        return asleep.has_value();
    }, kToMatSeconds)) << "the cat never lay down in its mat; " << saved() << "\n" << lumaro->log();
    const QImage sleeping = lastShot;

    // A streak of keys into the other program's field (the window stood at the top of the
    // screen from the start, too high for the cat to perch on).
    focusField();
    if (HasFatalFailure()) return;
    ASSERT_EQ(logged("typing: wakeRoll="), 0) << lumaro->log();
    type(kStreakText);
    if (HasFatalFailure()) return;
    std::optional<int> rolledAt;
    int slipPaper = 0;
    std::optional<ColourBlob> strayed;
    ASSERT_TRUE(until([&] {
        const int length = fieldLength();
        if (!rolledAt && logged("typing: wakeRoll=") > 0) rolledAt = length;
        if (const auto cat = pet()) {
            if (!lyingInMat(*cat) && !strayed) strayed = cat;
            if (rolledAt) slipPaper = std::max(slipPaper, newSlipPaper(lastShot, sleeping, cat->bounds));
        }
        return length == typed;
    }, kComeOverSeconds)) << window->transcript();

    // Rolled once, while keys were still coming; a miss.
    ASSERT_TRUE(rolledAt) << "the streak was never rolled; " << saved() << "\n" << lumaro->log();
    EXPECT_LT(*rolledAt, typed) << "rolled only after the last key\n" << lumaro->log();
    EXPECT_EQ(logged("typing: wakeRoll="), 1) << lumaro->log();
    EXPECT_EQ(logged("typing: wakeRoll=miss (roll="), 1) << lumaro->log();
    EXPECT_EQ(logged(">= chance=0.00)"), 1) << lumaro->log();
    // It slept on in its mat, said its sleepy line, and did not come to its keyboard.
    EXPECT_FALSE(strayed) << "the cat left its mat (" << strayed->bounds.center().x() << " for " << matX << "); "
                          << saved() << "\n" << lumaro->log();
    EXPECT_GE(slipPaper, kSlipPaperPixels) << "no sleepy line above the cat; " << saved();
    EXPECT_GE(logged("typing: gated (dozingRollMiss)"), 1) << lumaro->log();
    EXPECT_EQ(logged("typing: comeOver"), 0) << lumaro->log();

    EXPECT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
}

}  // namespace
