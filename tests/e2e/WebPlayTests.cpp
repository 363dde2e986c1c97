// The web play end to end: the real lumaro and a real Chromium on one private desktop (the
// browser fixture's Xvfb, openbox, session bus and accessibility bus with assistive
// technologies switched on), lumaro started on that display and those buses with the
// desktop plays' switch on and tuning that leaves only the kinds of play a scenario wants
// due. The cat rests on its tree throughout (no idle shift comes in a test's time, so no
// other play of the desktop takes its turn); the desktop-play hub's one-second tick reads a
// selection held still on the page and offers the web play its turn: the app reads the page,
// chooses a play and runs it. Seen through screenshots (the cat's orange fur, the page's
// marks at known colours) and the app's "clip: " lines; every wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRectF>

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
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/ResourceCopy.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"
#include "support/ChromiumPage.hpp"
#include "support/LoopbackServer.hpp"
#include "support/ScopedEnvironment.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::ChromiumPage;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds of the waits for the play (none is reached when all is well): the selection poll
// (every 2.5 s; a selection is held still from its second look on), the scan (Chromium
// answers about 4 ms per element), the approach (a leap across the screen) and the play's
// clips, on a loaded machine with a sanitizer build.
constexpr double kPlaySeconds = 60;
// The feet stand on the line's bottom: the fur's lowest row this close to it.
constexpr int kFeetPixels = 14;
// The cat's fur shows at least this many pixels.
constexpr int kStillPixels = 2;

// The web play clips ("clip: " lines name them).
const std::vector<std::string> kWebClips = {"wpush", "wpush2", "wswat", "wwatch", "wstartle", "wrub", "wpounce", "wpeek"};

// The page: a green mark at the document's origin (found in screenshots), one long line of
// large text to play on, a mote (one letter on its own: selected, it is too small to pounce
// on, and too short a line for any play), a password field. The page reports its own line
// boxes and the width of what is selected.
constexpr const char* kPage = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Reading</title>
<style>
body { margin: 0; background: #fff; color: #111; font: 28px/34px sans-serif; }
#mark { position: absolute; left: 0; top: 0; width: 12px; height: 12px; background: rgb(0,255,0); }
#mote { position: absolute; left: 80px; top: 200px; margin: 0; font-size: 32px; }
#line { position: absolute; left: 80px; top: 360px; white-space: nowrap; margin: 0; }
#password { position: absolute; left: 80px; top: 600px; width: 240px; height: 30px; }
</style></head><body>
<div id="mark"></div>
<p id="mote">x</p>
<p id="line">Whiskers twitch while the cat reads every word on the page</p>
<input id="password" type="password" aria-label="Password">
<script>
function lineBoxes(el) {
  const range = document.createRange();
  range.selectNodeContents(el);
  return Array.from(range.getClientRects()).filter(r => r.width > 0).map(r => [r.left, r.top, r.width, r.height]);
}
function report() {
  const p = document.getElementById('password').getBoundingClientRect();
  const m = lineBoxes(document.getElementById('mote'))[0];
  fetch('/report/geometry', { method: 'POST', body: JSON.stringify({
    lines: lineBoxes(document.getElementById('line')), mote: m, password: [p.left, p.top, p.width, p.height] }) });
}
window.addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(report)));
document.getElementById('password').addEventListener('focus', () => fetch('/report/focus', { method: 'POST', body: 'password' }));
document.addEventListener('selectionchange', () => {
  const s = document.getSelection();
  fetch('/report/selection', { method: 'POST',
    body: s.isCollapsed ? 'none' : 'some ' + Math.round(s.getRangeAt(0).getBoundingClientRect().width) });
});
</script></body></html>)HTML";

// The web play kinds as their tuning keys name them.
const std::vector<std::string> kKindKeys = {"Push",   "Swat",    "ImageNap",  "Watch",      "Pounce",
                                            "Tabs",   "GapNap",  "Startle",   "BlankWait",  "InputWatch",
                                            "Surf",   "CornerRub", "LinkTease", "ScrollTrack", "ImageSniff"};
// A cooldown no kind comes off in a test's time: the last play of a kind that never
// played counts as 1e9 s ago.
constexpr double kNeverReadySeconds = 1e12;
// The rests between idle shifts are this many times their usual 20 to 40 s: none ends in a
// test's time.
constexpr double kEndlessDwellFactor = 1e6;

// Only the kinds the test wants can play, again a second after their last play. The others
// stay on their cooldowns: a weight of 0 would give the built-in weight, and the reactive
// kinds (a startle at a click, a pounce on a held selection, a surf) ignore weights. A
// selection held still offers the web play its turn when the pounce is off its cooldown:
// the pounce then plays when the selection is large enough, else a kind drawn by weight.
nlohmann::json onlyKinds(const std::vector<std::string>& kindKeys) {
    nlohmann::json tuning = nlohmann::json::object();
    for (const auto& key : kKindKeys) {
        const bool wanted = std::find(kindKeys.begin(), kindKeys.end(), key) != kindKeys.end();
        tuning["webPlayWeight" + key] = 1.0;
        tuning["webPlayCooldown" + key] = wanted ? 1.0 : kNeverReadySeconds;
    }
    tuning["webPlayGlobalCooldownSeconds"] = 1;
    tuning["webPlayRepeatCooldownSeconds"] = 1;
    // The cat stays on its tree between plays: the idle shifts (each of which may climb the
    // page's window, hop onto it or wander off) never come, and a play ends with the cat
    // going home, not climbing down the page.
    tuning["dwellJitterMinFactor"] = kEndlessDwellFactor;
    tuning["dwellJitterMaxFactor"] = kEndlessDwellFactor;
    tuning["uiHopNearbyChance"] = 0.0;
    tuning["uiHopDownChance"] = 0.0;
    // Nor does it follow the user to the browser's window.
    tuning["followWindowDwellSeconds"] = kNeverReadySeconds;
    // Awake throughout: a cat that curls up after a quiet spell plays nothing.
    tuning["sleepTreeQuietMinSeconds"] = kNeverReadySeconds;
    tuning["sleepTreeQuietMaxSeconds"] = kNeverReadySeconds;
    tuning["sleepDirectChance"] = 0.0;
    return tuning;
}

std::unique_ptr<ResourceCopy> tunedResources(const std::filesystem::path& original, const nlohmann::json& tuning) {
    auto copy = std::make_unique<ResourceCopy>(original, std::vector<std::string>{"params.json"});
    std::ifstream in(original / "params.json");
    nlohmann::json params = nlohmann::json::parse(in, nullptr, false);
    if (params.is_discarded() || !params.is_object()) params = nlohmann::json::object();
    for (const auto& [key, value] : tuning.items()) params[key] = value;
    std::ofstream(copy->dir() / "params.json") << params.dump(2);
    return copy;
}

QRectF rectOf(const nlohmann::json& box) {
    return QRectF(box.at(0).get<double>(), box.at(1).get<double>(), box.at(2).get<double>(), box.at(3).get<double>());
}

// Sets an environment variable for the scope (the app started inside inherits it).
using nappaw::testing::ScopedEnvironment;

// A test's name as a file name (a parameterised one holds a slash).
std::string fileSafe(std::string name) {
    std::ranges::replace(name, '/', '_');
    return name;
}

bool isMarkGreen(QRgb p) { return qRed(p) <= 40 && qGreen(p) >= 215 && qBlue(p) <= 40; }

class LumaroWebPlay : public ::testing::Test {
protected:
    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
        lumaro.reset();
        if (compositor_.state() != QProcess::NotRunning) {
            compositor_.kill();
            compositor_.waitForFinished(5000);
        }
        x_ = nullptr;
        camera_.reset();
        page.stop();
    }

    void start(const nlohmann::json& tuning) {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_regular_file(original / "params.json")) << original;
        resources = tunedResources(original, tuning);
        // A scaled desktop is a 2560 × 1600 screen, the browser's window most of it.
        const bool scaled = dpi_ > 0;
        const int windowWidth = scaled ? static_cast<int>(2400 / scale()) : 1280;
        const int windowHeight = scaled ? static_cast<int>(1400 / scale()) : 960;
        if (!page.start({.html = kPage,
                         .windowWidth = windowWidth,
                         .windowHeight = windowHeight,
                         .dpi = dpi_,
                         .screenWidth = scaled ? 2560 : 1920,
                         .screenHeight = scaled ? 1600 : 1080})) {
            if (page.missingProgram()) GTEST_SKIP() << page.failure();
            FAIL() << page.failure();
        }
        const auto geometry = page.waitForReport("/report/geometry", [](const std::string&) { return true; });
        ASSERT_TRUE(geometry) << "the page never measured itself";
        const auto g = nlohmann::json::parse(*geometry);
        ASSERT_EQ(g.at("lines").size(), 1u) << *geometry;
        lineInDocument = rectOf(g.at("lines").at(0));
        moteInDocument = rectOf(g.at("mote"));
        passwordInDocument = rectOf(g.at("password"));

        camera_ = std::make_unique<RootCamera>(page.displayName());
        ASSERT_TRUE(camera_->connected()) << "no connection to the display " << page.displayName();
        x_ = camera_->connection();
        root_ = camera_->root();
        // A compositing manager, as on most desktops: the page's pixels are read from the
        // browser's own window, never with the cat over them.
        compositor_.setProgram(QStringLiteral("xcompmgr"));
        QStringList env = QProcess::systemEnvironment();
        env << QStringLiteral("DISPLAY=") + QString::fromStdString(page.displayName());
        compositor_.setEnvironment(env);
        compositor_.start();
        if (!compositor_.waitForStarted(5000)) GTEST_SKIP() << "xcompmgr is not installed";
        ASSERT_TRUE(until([&] { return compositorRunning(); }, kActSeconds)) << "xcompmgr did not start";
        // The document's origin on the screen: the green mark's corner.
        ASSERT_TRUE(until([&] {
            const auto shot = camera_->shot();
            if (!shot) return false;
            const auto mark = findColour(*shot, isMarkGreen, 100);
            if (mark) documentOrigin = mark->bounds.topLeft();
            return mark.has_value();
        }, kActSeconds)) << "the page's mark never showed";

        // lumaro on the browser's display and buses, with the desktop plays switched on.
        lumaro = std::make_unique<LumaroProcess>(page.displayName());
        {
            std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json")
                << R"({"mac.wand.tutorialCompleted.v1": true, "mac.direct.play.uiStepping.enabled.v1": true})";
            ScopedEnvironment resourcesEnv("LUMARO_RESOURCES", resources->dir().string());
            ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", page.sessionBusAddress());
            ScopedEnvironment a11yBus("AT_SPI_BUS_ADDRESS", page.accessibilityBusAddress());
            ASSERT_TRUE(lumaro->start());
        }
        ASSERT_TRUE(until([&] { return windowOfPid(lumaro->pid()) != 0; }, kStartSeconds)) << "no panel window\n"
                                                                                          << lumaro->log();
        ASSERT_TRUE(stillPet(kStartSeconds)) << "the cat never sat still; " << saved() << "\n" << lumaro->log();
    }

    // Looked at with the Qt loop running (the page's reports come through it).
    bool until(const std::function<bool()>& pred, double seconds) {
        ::nappaw::testing::ensureQtApplication();
        return waitOnQtLoop(pred, seconds);
    }

    bool compositorRunning() { return ::nappaw::e2e::compositorRunning(x_); }

    xcb_window_t windowOfPid(std::int64_t pid) { return windowOfProcess(x_, root_, pid); }

    std::optional<ColourBlob> pet() {
        auto s = camera_->shot();
        if (!s) return std::nullopt;
        lastShot = *s;
        return findPet(*s);
    }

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

    // The cat at rest off `line` (not standing on it) within `seconds`.
    bool restsOffLine(const QRect& line, double seconds) {
        const auto by = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < by) {
            const double left = std::chrono::duration<double>(by - Clock::now()).count();
            const auto cat = stillPet(left);
            if (cat && std::abs(cat->bounds.bottom() - line.bottom()) > feetPixels()) return true;
        }
        return false;
    }

    // The page's CSS pixels are the desktop's points: dpi / 96 screen pixels each.
    double scale() const { return dpi_ > 0 ? dpi_ / 96.0 : 1.0; }
    int feetPixels() const { return static_cast<int>(std::lround(kFeetPixels * scale())); }
    int pixels(double points) const { return static_cast<int>(std::lround(points * scale())); }

    QRect onScreen(const QRectF& inDocument) const {
        const double k = scale();
        return QRectF(inDocument.x() * k, inDocument.y() * k, inDocument.width() * k, inDocument.height() * k)
            .translated(documentOrigin)
            .toAlignedRect();
    }

    // With the push due and a selection too small to pounce on held still, the app reads the
    // page and chooses the push on its one line of text: the cat goes to the line and stands on
    // it with its feet on the line's bottom beside the word's end, pushes, and the word at the
    // line's end is covered with the page's own colour while its picture falls below the line;
    // the picture is the page's word, without the cat in it. Then the cat goes on with
    // something else.
    void pushDropsThePicturedWordWithoutTheCat();

    // A word double-clicked at a screen point: selected, and held still from then on. The
    // width the page gives the selection.
    int selectWordAt(QPoint at) {
        const std::size_t before = page.reports("/report/selection").size();
        EXPECT_TRUE(page.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2",
                                  "--delay", "80", "1"}));
        int width = -1;
        EXPECT_TRUE(until([&] {
            const auto r = page.reports("/report/selection");
            if (r.size() <= before || !r.back().starts_with("some ")) return false;
            width = std::atoi(r.back().c_str() + 5);
            return true;
        }, kActSeconds)) << "no selection on the page";
        // The pointer leaves the page's text, away from the cat.
        EXPECT_TRUE(page.xdotool({"mousemove", "10", "1000"}));
        return width;
    }

    // A word of the line selected.
    void selectWordOfLine(double fraction) {
        const QRect line = onScreen(lineInDocument);
        selectWordAt({line.left() + static_cast<int>(line.width() * fraction), line.center().y()});
    }

    // The mote selected: a selection the page reads (wider than the 16 points below which
    // none counts), too narrow to pounce on (0.22 pet sizes of 104 points).
    void selectMote() {
        const int width = selectWordAt(onScreen(moteInDocument).center());
        EXPECT_GE(width, 17) << "the mote's selection is too narrow to be read";
        EXPECT_LE(width, 21) << "the mote's selection is wide enough to pounce on";
    }

    std::string log() const {
        std::string pageSaw = "page selection reports:";
        for (const auto& r : page.reports("/report/selection")) pageSaw += " " + r;
        pageSaw += "; focus reports:";
        for (const auto& r : page.reports("/report/focus")) pageSaw += " " + r;
        return pageSaw + "\n" + lumaro->log();
    }

    // The first web play clip the app started, with the log's offset after it.
    std::optional<std::string> webClipAfter(std::size_t from, std::size_t* end = nullptr) const {
        const std::string text = lumaro->log();
        for (std::size_t at = text.find("clip: ", from); at != std::string::npos; at = text.find("clip: ", at + 1)) {
            const std::size_t eol = text.find('\n', at);
            if (eol == std::string::npos) break;
            std::istringstream ids(text.substr(at + 6, eol - at - 6));
            for (std::string id; ids >> id;) {
                if (std::find(kWebClips.begin(), kWebClips.end(), id) != kWebClips.end()) {
                    if (end) *end = eol;
                    return id;
                }
            }
        }
        return std::nullopt;
    }

    // A "clip: " line after `from` that plays exactly `ids`, with the log's offset after it.
    bool clipLineAfter(std::size_t from, const std::string& ids, std::size_t* end = nullptr) const {
        const std::string text = lumaro->log();
        const std::string wanted = "clip: " + ids + "\n";
        const std::size_t at = text.find(wanted, from);
        if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return false;
        if (end) *end = at + wanted.size() - 1;
        return true;
    }

    // A clip line after `from` that plays none of the web clips: the pet does something else.
    bool otherClipAfter(std::size_t from) const {
        const std::string text = lumaro->log();
        for (std::size_t at = text.find("clip: ", from); at != std::string::npos; at = text.find("clip: ", at + 1)) {
            const std::size_t eol = text.find('\n', at);
            if (eol == std::string::npos) break;
            std::istringstream ids(text.substr(at + 6, eol - at - 6));
            bool web = false;
            for (std::string id; ids >> id;) web = web || std::find(kWebClips.begin(), kWebClips.end(), id) != kWebClips.end();
            if (!web) return true;
        }
        return false;
    }

    std::string saved() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" + fileSafe(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                           ".png");
        lastShot.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    ChromiumPage page;
    QProcess compositor_;
    std::unique_ptr<ResourceCopy> resources;
    std::unique_ptr<LumaroProcess> lumaro;
    QRectF lineInDocument, moteInDocument, passwordInDocument;
    QPoint documentOrigin;
    int dpi_ = 0;  // the desktop's Xft.dpi; 0: none
    QImage lastShot;
    // The test's connection to the desktop (its screenshots go through it too) and its root.
    std::unique_ptr<RootCamera> camera_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
};

bool isTextDark(QRgb p) { return qRed(p) < 110 && qGreen(p) < 110 && qBlue(p) < 110; }

int countIn(const QImage& shot, const QRect& area, const std::function<bool(int, int)>& test) {
    int n = 0;
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += test(x, y);
    return n;
}

void LumaroWebPlay::pushDropsThePicturedWordWithoutTheCat() {
    start(onlyKinds({"Push", "Pounce"}));
    if (IsSkipped() || HasFatalFailure()) return;
    const QRect line = onScreen(lineInDocument);
    ASSERT_TRUE(pet());
    const QImage before = lastShot;
    const std::size_t mark = lumaro->log().size();
    selectMote();
    if (HasFailure()) return;

    std::size_t clipEnd = 0;
    std::optional<ColourBlob> perched;
    ASSERT_TRUE(until([&] {
        if (!webClipAfter(mark, &clipEnd)) return false;
        const auto cat = pet();
        if (cat && std::abs(cat->bounds.bottom() - line.bottom()) <= feetPixels()) perched = cat;
        return perched.has_value();
    }, kPlaySeconds)) << "no push on the line (line " << line.x() << "," << line.y() << " " << line.width() << "x"
                      << line.height() << "); " << saved() << "\n" << log();
    EXPECT_TRUE(webClipAfter(mark) == "wpush" || webClipAfter(mark) == "wpush2") << log();
    // On the line, toward its end where the word is pushed off.
    EXPECT_GE(perched->bounds.right(), line.left()) << saved();
    EXPECT_LE(perched->bounds.left(), line.right()) << saved();

    // The end of the line's text, and the band below the line where the word falls: it
    // starts below the feet of the cat standing on the line, which stays there for the whole
    // fall (the cat's outline is no word: only shots with the cat clear of the band count).
    const QRect wordEnd(line.right() - pixels(16), line.top() + pixels(4), pixels(12), line.height() - pixels(8));
    QRect below(line.left() + line.width() / 3, line.bottom() + feetPixels() + pixels(10),
                line.width() * 2 / 3 + pixels(200), pixels(320));
    // Short of where the cat sat in the first shot: the parts of its tree it hid there show
    // once it has left. (The furniture's colour elsewhere, the den's, is in both shots.)
    if (const auto sitting = findPet(before)) below.setRight(std::min(below.right(), sitting->bounds.left() - 9));
    ASSERT_GT(countIn(before, wordEnd, [&](int x, int y) { return isTextDark(before.pixel(x, y)); }), 5)
        << "no text at the line's end";
    std::optional<QRect> picture;
    int shots = 0, catInBand = 0, wordShown = 0, mostFallen = 0;  // what the shots showed, for a failure
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        ++shots;
        if (!cat || cat->bounds.adjusted(-8, -8, 8, 8).intersects(below)) return ++catInBand, false;
        const QImage& shot = lastShot;
        if (countIn(shot, wordEnd, [&](int x, int y) { return isTextDark(shot.pixel(x, y)); }) > 0)
            return ++wordShown, false;
        QRect fallen;
        const int n = countIn(shot, below, [&](int x, int y) {
            const bool fresh = isTextDark(shot.pixel(x, y)) && !isTextDark(before.pixel(x, y));
            if (fresh) fallen |= QRect(x, y, 1, 1);
            return fresh;
        });
        mostFallen = std::max(mostFallen, n);
        if (n < 25) return false;
        picture = fallen;
        return true;
    }, kPlaySeconds)) << "no covered word with its picture falling (" << shots << " shots: the cat in the band in "
                      << catInBand << ", the word at the line's end in " << wordShown << ", at most " << mostFallen
                      << " fallen pixels); " << saved() << "\n" << log();
    const QImage shot = lastShot;
    const int orange = countIn(shot, picture->adjusted(-2, -2, 2, 2), [&](int x, int y) { return isCatOrange(shot.pixel(x, y)); });
    EXPECT_EQ(orange, 0) << "the cat shows in the word's picture at " << picture->x() << "," << picture->y() << " "
                         << picture->width() << "x" << picture->height() << "; " << saved();

    // The play ends: the app goes on with other clips.
    EXPECT_TRUE(until([&] { return otherClipAfter(clipEnd); }, kPlaySeconds)) << "the play never ended\n" << log();
}

TEST_F(LumaroWebPlay, APushIsChosenOnThePageAndDropsThePicturedWordWithoutTheCat) {
    pushDropsThePicturedWordWithoutTheCat();
}

// On a scaled desktop (Xft.dpi 120: 1.25 pixels a point; 192: 2) the line, the word's picture and
// the cat's place on the line are where the page shows them.
class LumaroScaledWebPlay : public LumaroWebPlay, public ::testing::WithParamInterface<int> {};

TEST_P(LumaroScaledWebPlay, APushLandsOnTheLineAndDropsThePicturedWord) {
    dpi_ = GetParam();
    pushDropsThePicturedWordWithoutTheCat();
}

INSTANTIATE_TEST_SUITE_P(Dpi, LumaroScaledWebPlay, ::testing::Values(120, 192));

}  // namespace

namespace {

// The longest look at the word before the push: long enough to focus the password field
// while the cat stands on the line and stares.
constexpr double kLongStareSeconds = 15;

// A running play ends as soon as a password field has the keyboard focus: the cat, on its
// line and staring at the word, never pushes it and goes on with something else.
TEST_F(LumaroWebPlay, FocusingThePasswordFieldEndsARunningPlay) {
    nlohmann::json tuning = onlyKinds({"Push", "Pounce"});
    tuning["webPlayStareMinSeconds"] = kLongStareSeconds;
    tuning["webPlayStareMaxSeconds"] = kLongStareSeconds;
    start(tuning);
    if (IsSkipped() || HasFatalFailure()) return;
    const std::size_t mark = lumaro->log().size();
    selectMote();
    if (HasFailure()) return;

    // On the line, staring.
    const QRect line = onScreen(lineInDocument);
    ASSERT_TRUE(until([&] {
        const auto cat = pet();
        return cat && std::abs(cat->bounds.bottom() - line.bottom()) <= kFeetPixels &&
               cat->bounds.right() >= line.left() && cat->bounds.left() <= line.right();
    }, kPlaySeconds)) << "the cat never stood on the line; " << saved() << "\n" << log();
    ASSERT_FALSE(webClipAfter(mark)) << "pushed before the stare ended\n" << log();

    const QRect password = onScreen(passwordInDocument);
    const std::size_t focusReports = page.reports("/report/focus").size();
    ASSERT_TRUE(page.xdotool({"mousemove", QString::number(password.center().x()), QString::number(password.center().y()),
                              "click", "1", "mousemove", "10", "1000"}));
    ASSERT_TRUE(until([&] { return page.reports("/report/focus").size() > focusReports; }, kActSeconds))
        << "the password field never took the focus";
    const auto focusedAt = Clock::now();

    // Off the line, at rest, well before the stare would have ended, and no push.
    ASSERT_TRUE(restsOffLine(line, kLongStareSeconds)) << "the cat stayed on the line; " << saved() << "\n" << log();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - focusedAt).count(), kLongStareSeconds - 5) << log();
    EXPECT_FALSE(webClipAfter(mark)) << "the play went on after the password field took the focus\n" << log();
}

}  // namespace

namespace {

// The lie on a pounced selection lasts 7.5 s from the pounce; cleared, the play ends well
// before.
constexpr double kPounceLieSeconds = 7.5;
// A pounce that misses lands beside the selection, grooms and plays out its 8 s whatever
// becomes of the selection; then the cat goes home and pounces again.
constexpr double kMissedPounceSeconds = 30;

// A word selected and held still is pounced on; clearing the selection ends the play.
TEST_F(LumaroWebPlay, AHeldSelectionIsPouncedOnAndClearingItEndsThePlay) {
    start(onlyKinds({"Pounce"}));
    if (IsSkipped() || HasFatalFailure()) return;
    const std::size_t mark = lumaro->log().size();
    selectWordOfLine(0.5);
    if (HasFailure()) return;

    // The first pounce hits or misses, and the next one does the other: the hit (the pounce
    // clip alone, a lie on the selection) comes first or second.
    const QRect line = onScreen(lineInDocument);
    std::size_t clipEnd = 0;
    ASSERT_TRUE(until([&] {
        if (!clipLineAfter(mark, "wpounce", &clipEnd)) return false;
        const auto cat = pet();
        return cat && std::abs(cat->bounds.bottom() - line.bottom()) <= kFeetPixels;
    }, kPlaySeconds + kMissedPounceSeconds)) << "no pounce on the selection; " << saved() << "\n" << log();
    const auto pouncedAt = Clock::now();
    EXPECT_EQ(webClipAfter(mark), std::optional<std::string>("wpounce")) << log();

    // A click on the page's empty part clears the selection.
    const std::size_t selectionReports = page.reports("/report/selection").size();
    ASSERT_TRUE(page.xdotool({"mousemove", "900", "800", "click", "1", "mousemove", "10", "1000"}));
    ASSERT_TRUE(until([&] {
        const auto r = page.reports("/report/selection");
        return r.size() > selectionReports && r.back() == "none";
    }, kActSeconds)) << "the selection never cleared";
    // The play ends (the app goes on with other clips) long before the lie would have, and
    // the cat leaps off the line.
    ASSERT_TRUE(until([&] { return otherClipAfter(clipEnd); }, kPounceLieSeconds)) << "the play never ended\n" << log();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - pouncedAt).count(), kPounceLieSeconds - 2)
        << "the play lasted its whole lie\n" << log();
    EXPECT_TRUE(restsOffLine(line, kActSeconds)) << "the cat stayed on the selection; " << saved() << "\n" << log();
}

}  // namespace
