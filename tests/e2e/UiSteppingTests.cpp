// Interface stepping end to end: the real lumaro beside another program's window of
// accessible Qt widgets (lumaro_test_window's `widgets`: a button, tabs, a check box, a line
// edit, a password field, a multi-line text and an image) on one private desktop (Xvfb,
// openbox, a session bus and the accessibility bus with assistive technologies on), lumaro
// started there with interface stepping switched on and tuning that makes every idle shift
// try a nearby hop. The window is put beside the pet on its tree, and the pet is lifted by
// the scruff and let go back onto its spot, which gives it its next idle shift soon (the
// first one after launch comes only after a long wait). The app reads the window's widgets
// over the accessibility bus, plans a hop and leaps the pet onto them; it then perches on the
// row it reached and follows the window. Seen through screenshots (the cat's orange fur
// against the widgets' rectangles the window reports) and the app's "clip: " lines; every
// wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <QImage>
#include <QProcess>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "support/widgetsdesktop/WidgetsDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/PetPixels.hpp"
#include "e2e/ResourceCopy.hpp"
#include "e2e/RootShot.hpp"
#include "support/BuildTree.hpp"
#include "support/LoopbackServer.hpp"
#include "support/ScopedEnvironment.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::WidgetsDesktop;

namespace {

// Long enough for a few idle shifts, the window's scan over the bus and the leaps.
constexpr double kHopSeconds = 90;
// The window's client area as it starts: the widgets are laid out from its top-left.
const Rect kStartClient{600, 200, 640, 430};
// The pet's fur ends this close above the surface it stands on.
constexpr int kFeetPixels = 14;
// The cat's fur shows at least this many pixels.
constexpr int kStillPixels = 2;
// Standing on a widget: the feet this far above the floor at least.
constexpr int kAboveFloorPixels = 40;
// How far the window moves in the ride-along scenario.
constexpr int kRideDx = -140;
constexpr int kRideDy = -60;
// The perched pet follows the window this closely.
constexpr int kRideSlack = 10;
// The window manager's title bar above the client area is at most this tall.
constexpr int kFrameTopPixels = 40;
// Where the hop ended: the pet keeps its place this long (a pause between leaps is shorter).
constexpr double kSettledSeconds = 1.0;
// A fall takes the pet at least this far down from the widget it sat on.
constexpr int kFallenPixels = 60;
// The pet settled this far from where the window was put beside it, off the window: the
// window follows.
constexpr int kReplaceAfterPixels = 60;
// No hop this long after the window was put beside the still pet: it is put there anew, the
// rows on the pet's other side (the cat's den or tree may hide the rows from it).
constexpr double kReplaceAfterSeconds = 25;
// A row's words ("row 12 of the sample text") are about this wide, from the text's left edge;
// the window is put with them this far to one side of the pet.
constexpr int kRowWordsPixels = 150;
constexpr int kWordsBesidePetPixels = 110;
// The middle of the cat's fur lies at most this far to one side of its feet (its tail).
constexpr int kTailPixels = 60;
// The multi-line text's first row lies this far above the pet's feet when the window is put
// beside it: the rows within a leap are the text's first ones, which a scan reads first (it
// may run out of time before the last ones).
constexpr int kFirstRowRisePixels = 150;
// Where the cat's tree stands (its share of the screen's width from the left): far enough
// from the edge for the window to fit on either side of the pet.
constexpr double kTreeNormalizedX = 0.6;
// How far the pet is lifted by the scruff before it is let go onto its spot again, and in
// how many moves of the pointer; how often a press that did not take it is tried again.
constexpr int kLiftPixels = 80;
constexpr int kLiftSteps = 5;
constexpr int kLiftAttempts = 3;

// The colour the helper window's picture widget is filled with.
constexpr QRgb kPictureColour = 0xFFC08020;

// What the app says when a step's picture is not taken for a password text.
constexpr const char* kNoSliceLine = "step slice: none beside a password text";

// The leap clips ("clip: " lines name them by the catalog's ids: "jump.up.m", ...).
bool isLeapClip(const std::string& id) { return id.rfind("jump.", 0) == 0; }

// Every idle shift tries a nearby hop, again a second after the last; the hop goes on from
// widget to widget; the pet stays awake and rests long where it ends.
nlohmann::json uiSteppingTuning() {
    nlohmann::json tuning = nlohmann::json::object();
    tuning["uiHopNearbyChance"] = 1.0;
    tuning["uiHopNearbyCooldownSeconds"] = 1.0;
    tuning["uiHopStopChance"] = 0.0;
    tuning["uiHopRestDozeChance"] = 0.0;
    tuning["uiHopRestMinSeconds"] = 120.0;
    tuning["uiHopRestMaxSeconds"] = 120.0;
    tuning["uiHopRowWalkChance"] = 0.0;
    // Short rests, the idle shift after the pet settles soon offering the hop its turn; but no
    // shorter than a scan of the window may take on a loaded machine (up to its two seconds
    // and the loop's delay): a shift due while the hop's scan still reads the window finds the
    // scans throttled and takes the pet elsewhere (onto a window top, to a toy), and the scan's
    // answer is dropped.
    tuning["dwellJitterMinFactor"] = 0.15;
    tuning["dwellJitterMaxFactor"] = 0.15;
    // Awake throughout: a sleeping cat hops nowhere.
    tuning["sleepTreeQuietMinSeconds"] = 1e12;
    tuning["sleepTreeQuietMaxSeconds"] = 1e12;
    tuning["sleepDirectChance"] = 0.0;
    return tuning;
}

// A hop of a single leap: from the pet's spot onto one of the multi-line text's first rows (the
// only surfaces within a leap of it), where it perches and rests for long.
nlohmann::json rowPerchTuning() {
    nlohmann::json tuning = uiSteppingTuning();
    tuning["uiHopStopChance"] = 1.0;
    return tuning;
}

std::unique_ptr<ResourceCopy> uiSteppingResources(const std::filesystem::path& original, const nlohmann::json& tuning) {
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

std::string testWindowProgram() {
    if (const char* path = std::getenv("LUMARO_TEST_WINDOW"); path && *path) return path;
    return testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE);
}

QRect toQRect(const Rect& r) {
    return QRect(static_cast<int>(std::lround(r.minX())), static_cast<int>(std::lround(r.minY())),
                 static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

// Two pixels alike within a little rounding.
bool uiSteppingAlike(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6 && std::abs(qBlue(a) - qBlue(b)) <= 6;
}

// Between two pixels channel by channel, within a little rounding: what smooth scaling
// shows of a picture moved by a fraction of a pixel.
bool uiSteppingBetween(QRgb v, QRgb a, QRgb b) {
    const auto within = [](int x, int p, int q) { return x >= std::min(p, q) - 6 && x <= std::max(p, q) + 6; };
    return within(qRed(v), qRed(a), qRed(b)) && within(qGreen(v), qGreen(a), qGreen(b)) &&
           within(qBlue(v), qBlue(a), qBlue(b));
}

// The part of `area` that shows a changed picture in `shot` against `reference` (taken with
// the pet elsewhere), leaving out the pet's own box and the blinking caret: how many of its pixels changed, and how
// many of those show the reference's picture from a little higher in the same column (the
// element drawn lower, by whole or fractions of pixels: its dip, or the wave's sag).
struct UiSteppingDisplacement {
    int changed = 0;
    int shownLower = 0;
};

UiSteppingDisplacement uiSteppingDisplacement(const QImage& shot, const QImage& reference, QRect area, QRect petBox,
                                              QRect caret) {
    UiSteppingDisplacement d;
    area &= shot.rect() & reference.rect();
    constexpr int kMostSink = 16;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        const auto* was = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (petBox.contains(x, y) || caret.contains(x, y) || uiSteppingAlike(now[x], was[x])) continue;
            ++d.changed;
            for (int k = 0; k < kMostSink && y - k - 1 >= area.top(); ++k) {
                const auto* lower = reinterpret_cast<const QRgb*>(reference.constScanLine(y - k));
                const auto* upper = reinterpret_cast<const QRgb*>(reference.constScanLine(y - k - 1));
                if (uiSteppingBetween(now[x], lower[x], upper[x])) {
                    ++d.shownLower;
                    break;
                }
            }
        }
    }
    return d;
}

// A black patch this large over a widget is no part of any dip (text glyphs are black, but
// were so in the reference too, or a little higher in the same column while the text dips).
constexpr int kBlackPatchPixels = 300;
constexpr int kBlackPatchMostSink = 16;

// Pixels of `area` outside `petBox` that are black now but were not in `reference`, nor in
// the reference a few pixels higher (a dipped glyph).
int uiSteppingNewBlack(const QImage& shot, const QImage& reference, QRect area, QRect petBox) {
    area &= shot.rect() & reference.rect();
    const auto black = [](QRgb v) { return qRed(v) < 24 && qGreen(v) < 24 && qBlue(v) < 24; };
    const auto wasBlackAbove = [&](int x, int y) {
        for (int k = 0; k <= kBlackPatchMostSink && y - k >= area.top(); ++k)
            if (black(reinterpret_cast<const QRgb*>(reference.constScanLine(y - k))[x])) return true;
        return false;
    };
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* now = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            count += !petBox.contains(x, y) && black(now[x]) && !wasBlackAbove(x, y);
    }
    return count;
}

// Fur pixels inside `area` but outside the pet's box.
int uiSteppingFurOutside(const QImage& shot, QRect area, QRect petBox) {
    area &= shot.rect();
    int fur = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) fur += !petBox.contains(x, y) && isCatOrange(row[x]);
    }
    return fur;
}

class LumaroUiStepping : public ::testing::Test {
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
        desktop.stop();
    }

    // `compositor`: an xcompmgr on the desktop, as on most desktops (the app's panel is then
    // blended, not shaped to what it paints).
    // `passwordFocusedFirst`: the password field takes the keyboard before the app starts (a
    // keyring or sudo prompt at login), so no focus event of it reaches the app.
    void start(const nlohmann::json& tuning, bool compositor = false, bool passwordFocusedFirst = false) {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_regular_file(original / "params.json")) << original;
        resources = uiSteppingResources(original, tuning);
        if (!desktop.start(testWindowProgram(), kStartClient)) {
            if (desktop.missingProgram()) GTEST_SKIP() << desktop.failure();
            FAIL() << desktop.failure();
        }
        for (const char* name : {"button", "tab0", "tab1", "checkbox", "lineedit", "password", "text", "image"}) {
            const auto r = desktop.widget(name);
            ASSERT_TRUE(r) << "the window did not report its " << name;
            widgetsInClient.push_back({name, toQRect(*r).translated(-toQRect(desktop.clientRect()).topLeft())});
        }
        client = toQRect(desktop.clientRect());
        if (const auto c = desktop.cursor()) caretInClient = toQRect(*c).translated(-client.topLeft());
        if (passwordFocusedFirst) {
            // A click gives the window the keyboard (its own request may not get it), then the field.
            const auto field = desktop.widget("password");
            ASSERT_TRUE(field && desktop.click(field->midX(), field->midY()));
            ASSERT_TRUE(desktop.command("focus password", "focused password"));
        }
        // The private desktop's display and buses, for the app only: this process's own
        // environment stays as it was (the next test's desktop starts from it).
        std::string display, sessionBus, a11yBus;
        {
            ScopedEnvironment keepDisplay("DISPLAY", ""), keepSession("DBUS_SESSION_BUS_ADDRESS", ""),
                keepA11y("AT_SPI_BUS_ADDRESS", "");
            desktop.useFromThisProcess();
            display = std::getenv("DISPLAY");
            sessionBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            a11yBus = std::getenv("AT_SPI_BUS_ADDRESS");
        }

        display_ = display;
        camera_ = std::make_unique<RootCamera>(display);
        ASSERT_TRUE(camera_->connected()) << "no connection to the display " << display;
        x_ = camera_->connection();
        root_ = camera_->root();

        if (compositor) {
            compositor_.setProgram(QStringLiteral("xcompmgr"));
            QStringList env = QProcess::systemEnvironment();
            env << QStringLiteral("DISPLAY=") + QString::fromStdString(display);
            compositor_.setEnvironment(env);
            compositor_.start();
            if (!compositor_.waitForStarted(5000)) GTEST_SKIP() << "xcompmgr is not installed";
            ASSERT_TRUE(until([&] { return compositorRunning(); }, kActSeconds)) << "xcompmgr did not start";
        }

        lumaro = std::make_unique<LumaroProcess>(display);
        {
            const nlohmann::json standard = {{"mac.wand.tutorialCompleted.v1", true},
                                             {"mac.direct.play.uiStepping.enabled.v1", true},
                                             {"mac.furniture.normalizedX.v1", kTreeNormalizedX}};
            std::ofstream(lumaro->home() / "config" / "lumaro" / "standard.json") << standard.dump();
            ScopedEnvironment resourcesEnv("LUMARO_RESOURCES", resources->dir().string());
            ScopedEnvironment sessionEnv("DBUS_SESSION_BUS_ADDRESS", sessionBus);
            ScopedEnvironment a11yEnv("AT_SPI_BUS_ADDRESS", a11yBus);
            // The whole of each window the scenario lays out, however loaded the machine.
            ScopedEnvironment scanTimeEnv("LUMARO_SCAN_TIME", "wide");
            ASSERT_TRUE(lumaro->start());
        }
        ASSERT_TRUE(until([&] { return windowOfPid(lumaro->pid()) != 0; }, kStartSeconds)) << "no panel window\n"
                                                                                          << lumaro->log();
        ASSERT_TRUE(stillPet(kStartSeconds)) << "the cat never sat still; " << saved() << "\n" << lumaro->log();
    }

    // Looked at with the Qt loop running.
    bool until(const std::function<bool()>& pred, double seconds) {
        ::nappaw::testing::ensureQtApplication();
        return waitOnQtLoop(pred, seconds);
    }

    bool compositorRunning() { return ::nappaw::e2e::compositorRunning(x_); }

    bool xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + display_ + " xdotool " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Picked up by the scruff where it sits and let go a little higher: the pet falls back
    // onto its spot and settles there anew, so its next idle shift (the hop's turn) comes
    // after the tuning's short rest, not the long first wait after launch. A press that did
    // not take the cat (it shifted as the button went down) is let go and tried again.
    void liftAndLetGo(const ColourBlob& sitting) {
        ColourBlob from = sitting;
        for (int attempt = 0; attempt < kLiftAttempts; ++attempt) {
            if (attempt > 0) {
                const auto again = stillPet(kActSeconds);
                ASSERT_TRUE(again) << "the cat never sat still again; " << describe();
                from = *again;
            }
            const QPoint grip(from.bounds.center().x(), from.bounds.top() + from.bounds.height() / 3);
            ASSERT_TRUE(xdotool("mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y())));
            ASSERT_TRUE(until([&] { return takesClickAt(x_, root_, windowOfPid(lumaro->pid()), grip); }, kActSeconds))
                << "the panel never took clicks on the cat; " << describe();
            ASSERT_TRUE(xdotool("mousedown 1"));
            for (int step = 1; step <= kLiftSteps; ++step)
                ASSERT_TRUE(xdotool("mousemove " + std::to_string(grip.x()) + " " +
                                    std::to_string(grip.y() - kLiftPixels * step / kLiftSteps)));
            // Let go from a hand at rest: the cat takes the speed of the hand's last move, and
            // a quick one would throw it. Once it hangs still, one more pixel, slowly.
            const bool lifted = stillPet(kActSeconds, [&](const ColourBlob& c) {
                return c.bounds.top() <= from.bounds.top() - kLiftPixels / 2;
            }).has_value();
            ASSERT_TRUE(xdotool("mousemove " + std::to_string(grip.x()) + " " + std::to_string(grip.y() - kLiftPixels + 1)));
            ASSERT_TRUE(xdotool("mouseup 1"));
            if (!lifted) continue;
            // Back on its spot (or already off on the hop it gave the turn to).
            const auto back = stillPet(kActSeconds, [&](const ColourBlob& c) {
                return (std::abs(c.bounds.bottom() - from.bounds.bottom()) <= kStillPixels * 4 &&
                        std::abs(c.bounds.center().x() - from.bounds.center().x()) <= kStillPixels * 4) ||
                       widgetUnderFeet(c).has_value();
            });
            ASSERT_TRUE(back) << "the cat did not land back on its spot; " << describe();
            return;
        }
        FAIL() << "the cat was never lifted; " << describe();
    }

    xcb_window_t windowOfPid(std::int64_t pid) { return windowOfProcess(x_, root_, pid); }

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

    // The window's client area to root (x, y), as the window reports it back.
    bool moveWindow(QPoint topLeft) {
        if (client.topLeft() == topLeft) return true;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto reply = desktop.command("move " + std::to_string(topLeft.x()) + " " + std::to_string(topLeft.y()),
                                               "geometry ", static_cast<int>(kActSeconds * 1000));
            if (!reply) return false;
            std::istringstream in(reply->substr(9));
            int x = 0, y = 0, w = 0, h = 0;
            if (!(in >> x >> y >> w >> h)) continue;
            client = QRect(x, y, w, h);
            if (client.topLeft() == topLeft) return true;
        }
        return client.topLeft() == topLeft;
    }

    // The helper window's client area as the X server has it now (it may have been moved by
    // someone other than the window itself).
    bool readClient() {
        const xcb_window_t w = windowOfPid(desktop.windowPid());
        if (!w) return false;
        auto* at = xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, w, root_, 0, 0), nullptr);
        if (!at) return false;
        client.moveTopLeft(QPoint(at->dst_x, at->dst_y));
        std::free(at);
        return true;
    }

    // The line edit's caret where the window is now (it blinks: no part of any dip).
    QRect caret() const {
        if (!caretInClient) return {};
        return caretInClient->translated(client.topLeft()).adjusted(-3, -3, 3, 3);
    }

    QRect widgetOnScreen(const std::string& name) const {
        for (const auto& [n, r] : widgetsInClient)
            if (n == name) return r.translated(client.topLeft());
        return {};
    }

    // The shot shows the window where it last reported itself: its picture widget's colour
    // fills that widget's place (but where `hidden` covers it). The window reports a move
    // before the screen need show it there.
    bool showsWindowWhereReported(const QImage& shot, const QRect& hidden) const {
        const QRect picture = widgetOnScreen("image").adjusted(2, 2, -2, -2);
        if (picture.isEmpty() || !shot.rect().contains(picture)) return false;
        for (int y = picture.top(); y <= picture.bottom(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = picture.left(); x <= picture.right(); ++x)
                if (!hidden.contains(x, y) && !uiSteppingAlike(row[x], kPictureColour)) return false;
        }
        return true;
    }

    // The widget the pet's feet stand on: the fur's bottom at a widget's top (a row of the
    // multi-line text: anywhere inside it, over its words), its middle over the widget. Never
    // the password field: it gives no surface.
    // `windowTop`: the window's own top (its title bar, above the client area) counts too:
    // a hop may go on up the widgets onto it.
    std::optional<std::string> widgetUnderFeet(const ColourBlob& cat, bool windowTop = false) const {
        const int feetY = cat.bounds.bottom();
        const int midX = cat.bounds.center().x();
        if (feetY > floorFeetY - kAboveFloorPixels) return std::nullopt;
        if (windowTop && midX >= client.left() && midX <= client.right() && feetY >= client.top() - kFrameTopPixels &&
            feetY <= client.top())
            return "window top";
        for (const auto& [name, inClient] : widgetsInClient) {
            if (name == "password") continue;
            const QRect r = inClient.translated(client.topLeft());
            if (midX < r.left() - kFeetPixels || midX > r.right() + kFeetPixels) continue;
            const bool onTop = std::abs(feetY - r.top()) <= kFeetPixels;
            // A row is as wide as its words; the fur's middle may lie off the feet (the tail).
            const bool onRow = name == "text" && feetY >= r.top() - kFeetPixels && feetY <= r.bottom() &&
                               midX >= r.left() - kTailPixels && midX <= r.left() + kRowWordsPixels + kTailPixels;
            if (onTop || onRow) return name;
        }
        return std::nullopt;
    }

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

    int leapClipsAfter(std::size_t from) const {
        const auto clips = clipsAfter(from);
        return static_cast<int>(std::count_if(clips.begin(), clips.end(), isLeapClip));
    }

    // The window beside the pet: the multi-line text's bottom a little above the pet's feet
    // and its middle over the pet, so that its lowest rows are within one leap.
    void placeWindowBesidePet(const ColourBlob& cat) {
        placedFor = cat.bounds.center();
        floorFeetY = std::max(floorFeetY, cat.bounds.bottom());
        const QRect text = widgetsInClient.empty() ? QRect() : widgetOnScreen("text").translated(-client.topLeft());
        // The rows' surfaces are as wide as their words, from the text's left edge: their end
        // beside the pet, or (a later try, when the cat's den or tree covered them) their start.
        const int side = placements++ % 2 == 0 ? -(kWordsBesidePetPixels + kRowWordsPixels) : kWordsBesidePetPixels;
        placedTime = std::chrono::steady_clock::now();
        int left = cat.bounds.center().x() + side - text.left();
        int top = cat.bounds.bottom() - kFirstRowRisePixels - text.top();
        left = std::clamp(left, 10, 1920 - client.width() - 10);
        top = std::clamp(top, 40, 1080 - client.height() - 10);
        ASSERT_TRUE(moveWindow(QPoint(left, top))) << "the window did not move to " << left << "," << top;
    }

    // The pet leaps onto the widgets and stands still on one of them; that widget. Where the
    // pet settles somewhere else first (an idle shift that found no hop: the cat went on
    // with its day), the window follows it there.
    // `everyShot` sees every screenshot on the way (lastShot) with the pet found in it, and
    // ends the wait when it answers true (the answer is then the widget under the feet, if any);
    // `placed` runs after each time the window was put beside the pet.
    // `settleSeconds`: how long the pet must keep its place on the widget (0: a moment,
    // such as the pause between two leaps; longer: where the hop ended).
    std::optional<std::string> hopOntoWidgets(double settleSeconds,
                                              const std::function<bool(const ColourBlob&)>& everyShot = {},
                                              const std::function<void()>& placed = {}) {
        std::optional<std::string> on;
        std::optional<ColourBlob> previous, since;
        auto sinceAt = std::chrono::steady_clock::now();
        QPoint placedAt = placedFor;
        const bool done = until([&] {
            const auto now = pet();
            if (!now) return false;
            if (everyShot && everyShot(*now)) {
                on = widgetUnderFeet(*now);
                return true;
            }
            const bool still = previous && sameSpotAndShape(*now, *previous, kStillPixels);
            previous = now;
            if (!still) return false;
            on = widgetUnderFeet(*now);
            if (on) {
                if (!since || !sameSpotAndShape(*since, *now, kStillPixels)) {
                    since = now;
                    sinceAt = std::chrono::steady_clock::now();
                }
                perched = now;
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - sinceAt).count() >= settleSeconds;
            }
            since.reset();
            const bool waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - placedTime).count() >=
                                kReplaceAfterSeconds;
            // Settled elsewhere, off the window (a pet over it is on its way across the widgets).
            const bool wandered = (now->bounds.center() - placedAt).manhattanLength() > kReplaceAfterPixels &&
                                  !client.contains(now->bounds.center().x(), now->bounds.bottom());
            if (wandered || waited) {
                ++replacements;
                placeWindowBesidePet(*now);
                placedAt = placedFor;
                previous.reset();
                if (placed) placed();
            }
            return false;
        }, kHopSeconds);
        if (!done) return std::nullopt;
        return on;
    }

    // The window beside the still pet, and the pet given its turn to hop soon (lifted and let
    // go). False (with a failure) when not.
    bool windowBesideThePet() {
        const auto cat = stillPet(kStartSeconds);
        EXPECT_TRUE(cat) << describe();
        if (!cat) return false;
        placeWindowBesidePet(*cat);
        if (::testing::Test::HasFatalFailure()) return false;
        liftAndLetGo(*cat);
        return !::testing::Test::HasFatalFailure();
    }

    // The window beside the pet, its multi-line text ending well above the pet's feet; the
    // pet hops onto one of its rows and keeps its place there. False (with a failure) when not.
    bool perchOnTextRow() {
        if (!windowBesideThePet()) return false;
        const auto on = hopOntoWidgets(kSettledSeconds);
        EXPECT_TRUE(on) << "the pet never stood on a widget; " << describe();
        if (!on) return false;
        EXPECT_EQ(*on, "text") << "the pet perched on the " << *on << ", not on a text row; " << describe();
        return *on == "text";
    }

    // The pet fell from where it perched and keeps still below it, on nothing of the window.
    std::optional<ColourBlob> fallen(double seconds) {
        const int sat = perched->bounds.bottom();
        return stillPet(seconds, [&](const ColourBlob& c) {
            return c.bounds.bottom() >= sat + kFallenPixels / 2 && !widgetUnderFeet(c, true);
        });
    }

    bool logHasAfter(std::size_t from, const std::string& text) const {
        return lumaro->log().find(text, from) != std::string::npos;
    }

    void landingDipsTheElement(bool compositor);

    std::string describe() {
        std::ostringstream out;
        out << "client " << client.x() << "," << client.y() << " " << client.width() << "x" << client.height()
            << "; floor feet y " << floorFeetY << "; window put beside the pet " << replacements + 1 << " times";
        if (perched) out << "; perched at " << perched->bounds.x() << "," << perched->bounds.y() << " "
                         << perched->bounds.width() << "x" << perched->bounds.height();
        const auto now = pet();
        if (now) out << "; pet now " << now->bounds.x() << "," << now->bounds.y() << " " << now->bounds.width() << "x"
                     << now->bounds.height();
        for (const auto& [name, r] : widgetsInClient) {
            const QRect s = r.translated(client.topLeft());
            out << "\n  " << name << " " << s.x() << "," << s.y() << " " << s.width() << "x" << s.height();
        }
        out << "\n" << saved() << "\n" << lumaro->log();
        return out.str();
    }

    std::string saved() { return saved(lastShot, ""); }
    // The picture saved under the test's name and the suffix, for a failure's message.
    std::string saved(const QImage& image, const std::string& suffix) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + suffix +
                           ".png");
        image.save(QString::fromStdString(path.string()));
        return "screenshot: " + path.string();
    }

    WidgetsDesktop desktop;
    QProcess compositor_;
    std::unique_ptr<ResourceCopy> resources;
    std::unique_ptr<LumaroProcess> lumaro;
    std::vector<std::pair<std::string, QRect>> widgetsInClient;
    QRect client;
    std::optional<QRect> caretInClient;
    // The lowest the pet's feet were seen (the floor, or its tree's top).
    int floorFeetY = 0;
    // Where the pet was when the window was last put beside it; how often it was.
    QPoint placedFor;
    int replacements = 0;
    int placements = 0;
    std::chrono::steady_clock::time_point placedTime = std::chrono::steady_clock::now();
    std::optional<ColourBlob> perched;
    QImage lastShot;
    std::string display_;
    // The test's connection to the desktop (its screenshots go through it too) and its root.
    std::unique_ptr<RootCamera> camera_;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t root_ = 0;
};

// With the widgets window beside the pet, an idle shift plans a nearby hop from the widgets
// the app read over the accessibility bus: the pet leaps (the leap clips) from widget to
// widget, standing on each one's top, well above the floor.
TEST_F(LumaroUiStepping, ANearbyHopLeapsThePetOntoTheWidgets) {
    start(uiSteppingTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    const std::size_t mark = lumaro->log().size();
    if (!windowBesideThePet()) return;

    const auto on = hopOntoWidgets(0);
    ASSERT_TRUE(on) << "the pet never stood on a widget; " << describe();
    EXPECT_GE(leapClipsAfter(mark), 1) << describe();
    // The hop goes on (no stop chance): the pet leaps from there and stands on a widget's top
    // somewhere else.
    const ColourBlob first = *perched;
    const auto next = stillPet(kActSeconds, [&](const ColourBlob& c) {
        return widgetUnderFeet(c) && (std::abs(c.bounds.bottom() - first.bounds.bottom()) > kFeetPixels ||
                                      std::abs(c.bounds.center().x() - first.bounds.center().x()) > 2 * kFeetPixels);
    });
    ASSERT_TRUE(next) << "the pet stood on the " << *on << " and leapt to no other widget; " << describe();
}

// Perched on a row, the pet rides along when xdotool moves the window (it keeps its place on
// the row, moved by the window's own offset), and falls when the window is minimised.
TEST_F(LumaroUiStepping, ThePerchedPetRidesAlongWithTheWindowAndFallsWhenItIsMinimised) {
    start(rowPerchTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    if (!perchOnTextRow()) return;

    const QRect before = perched->bounds;
    const QPoint was = client.topLeft();
    const xcb_window_t helper = windowOfPid(desktop.windowPid());
    ASSERT_TRUE(helper) << describe();
    ASSERT_TRUE(xdotool("windowmove --relative " + std::to_string(helper) + " " + std::to_string(kRideDx) + " " +
                        std::to_string(kRideDy)))
        << describe();
    ASSERT_TRUE(until([&] { return readClient() && client.topLeft() != was; }, kActSeconds))
        << "the window did not move; " << describe();
    const QPoint moved = client.topLeft() - was;
    const auto rode = stillPet(kActSeconds, [&](const ColourBlob& c) {
        return std::abs(c.bounds.bottom() - (before.bottom() + moved.y())) <= kRideSlack &&
               std::abs(c.bounds.center().x() - (before.center().x() + moved.x())) <= kRideSlack &&
               std::abs(c.bounds.height() - before.height()) <= kRideSlack;
    });
    ASSERT_TRUE(rode) << "the pet did not ride along with the window moved by " << moved.x() << "," << moved.y()
                      << "; " << describe();
    EXPECT_EQ(widgetUnderFeet(*rode), "text") << describe();
    perched = rode;

    ASSERT_TRUE(desktop.command("minimize", "state minimized", static_cast<int>(kActSeconds * 1000)))
        << "the window was not minimised; " << describe();
    ASSERT_TRUE(fallen(kActSeconds)) << "the pet did not fall when the window was minimised; " << describe();
}

// A landing makes the element under the paws dip or wave: for a moment the screen shows the
// element's own picture drawn lower (its pixels match the window's picture from a few rows
// above, as it was before the hop, with the pet elsewhere) outside the pet's box. The
// picture was taken of the element, never of the pet: what moved matches the pet-less
// reference, and no fur shows in it; and never a black patch in place of the element
// (the panel's own transparent pixels, as a screen without a compositing manager shows them).
void LumaroUiStepping::landingDipsTheElement(bool compositor) {
    start(uiSteppingTuning(), compositor);
    if (IsSkipped() || HasFatalFailure()) return;
    const auto cat = stillPet(kStartSeconds);
    ASSERT_TRUE(cat) << describe();
    placeWindowBesidePet(*cat);
    if (HasFatalFailure()) return;
    // The window's picture with the pet away from it, once the screen shows where it moved.
    std::optional<QImage> reference;
    QRect petAtRest;
    const auto takeReference = [&] {
        reference.reset();
        until([&] {
            // Alike but for the pet (its breathing and blinking go on) and the blinking caret.
            const auto a = camera_->shot();
            const auto b = camera_->shot();
            if (!a || !b || a->size() != b->size()) return false;
            const auto pa = findPet(*a);
            const auto pb = findPet(*b);
            const QRect caretBox = caret();
            QRect petBoxes;
            if (pa) petBoxes |= pa->bounds.adjusted(-kFeetPixels, -kFeetPixels, kFeetPixels, kFeetPixels);
            if (pb) petBoxes |= pb->bounds.adjusted(-kFeetPixels, -kFeetPixels, kFeetPixels, kFeetPixels);
            if (!showsWindowWhereReported(*b, petBoxes)) return false;
            for (int y = 0; y < a->height(); ++y) {
                const auto* ra = reinterpret_cast<const QRgb*>(a->constScanLine(y));
                const auto* rb = reinterpret_cast<const QRgb*>(b->constScanLine(y));
                for (int x = 0; x < a->width(); ++x)
                    if (ra[x] != rb[x] && !petBoxes.contains(x, y) && !caretBox.contains(x, y)) return false;
            }
            reference = *b;
            return true;
        }, kActSeconds);
        const auto p = reference ? findPet(*reference) : std::nullopt;
        petAtRest = p ? p->bounds.adjusted(-kFeetPixels, -kFeetPixels, kFeetPixels, kFeetPixels) : QRect();
    };
    takeReference();
    ASSERT_TRUE(reference) << "the screen never settled; " << describe();
    liftAndLetGo(*cat);
    if (HasFatalFailure()) return;
    const std::size_t mark = lumaro->log().size();

    std::optional<std::string> dipped, blackened;
    UiSteppingDisplacement seen;
    // Until an element is seen dipping, or the pet has kept its place on a widget for a while
    // (its landing's dip is over by then).
    const auto on = hopOntoWidgets(
        kSettledSeconds, [&](const ColourBlob& now) {
            if (leapClipsAfter(mark) == 0 || !reference) return false;
            const QRect petBox = now.bounds.adjusted(-kFeetPixels, -kFeetPixels, kFeetPixels, kFeetPixels);
            for (const auto& [name, inClient] : widgetsInClient) {
                if (name == "password") continue;
                const QRect r = inClient.translated(client.topLeft());
                if (!blackened && uiSteppingNewBlack(lastShot, *reference, r, petBox.united(petAtRest)) >= kBlackPatchPixels) {
                    blackened = name;
                    ADD_FAILURE() << "a black patch over the " << name << "; " << saved(lastShot, "-black")
                                  << "; the reference: " << saved(*reference, "-reference");
                }
                if (dipped) continue;
                const auto d = uiSteppingDisplacement(lastShot, *reference, r, petBox.united(petAtRest), caret());
                if (d.changed >= 20 && d.shownLower * 10 >= d.changed * 7) {
                    dipped = name;
                    seen = d;
                    // No fur in what moved: the picture did not hold the pet.
                    EXPECT_EQ(uiSteppingFurOutside(lastShot, r.adjusted(0, 0, 0, 16), petBox), 0)
                        << "fur in the dipped picture of " << name << "; " << saved();
                }
            }
            return dipped.has_value();
        },
        takeReference);
    ASSERT_TRUE(dipped) << (on ? "no element dipped or waved under the pet landing on the " + *on
                               : std::string("the pet never stood on a widget"))
                        << "; " << describe();
    EXPECT_GT(seen.shownLower, 0);
}

// On a desktop with a compositing manager, as most are.
TEST_F(LumaroUiStepping, ALandingDipsTheElementDrawnFromAPictureWithoutThePet) { landingDipsTheElement(true); }

// Without one: the panel is cut to what it paints and shows it opaque, and the screen is read
// where nothing of ours shows.
TEST_F(LumaroUiStepping, WithoutACompositingManagerALandingDipsTheElementToo) {
    landingDipsTheElement(false);
}

// Perched on a row of the multi-line text, the pet dozes off there when its first rest runs
// out (tuning: every rest ends in a doze): it curls up and stays on the row.
TEST_F(LumaroUiStepping, ThePetDozesOnTheTextRowItPerchedOn) {
    nlohmann::json tuning = rowPerchTuning();
    tuning["uiHopRestDozeChance"] = 1.0;
    start(tuning);
    if (IsSkipped() || HasFatalFailure()) return;
    if (!perchOnTextRow()) return;

    // Curled up, the cat is much lower than sitting, its paws still on the row.
    const int sitting = perched->bounds.height();
    const auto asleep = stillPet(kActSeconds, [&](const ColourBlob& c) {
        return c.bounds.height() * 10 < sitting * 7 && widgetUnderFeet(c) == "text";
    });
    ASSERT_TRUE(asleep) << "the dozing pet is not on the text row; " << describe();
}

// Perched on a row, the pet falls when the window is resized by more than the perch trusts
// (its layout may have moved the row): here 100 pixels taller and wider.
TEST_F(LumaroUiStepping, ThePerchedPetFallsWhenTheWindowIsResizedALot) {
    start(rowPerchTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    if (!perchOnTextRow()) return;

    const std::string size = std::to_string(client.width() + 100) + " " + std::to_string(client.height() + 100);
    ASSERT_TRUE(desktop.command("resize " + size, "geometry ", static_cast<int>(kActSeconds * 1000)))
        << "the window was not resized; " << describe();
    ASSERT_TRUE(fallen(kActSeconds)) << "the pet did not fall; " << describe();
}

// A landing beside a focused password field takes no picture of the screen: the app says so
// for the step (its slice is never asked for while the field holds the focus).
TEST_F(LumaroUiStepping, AStepBesideTheFocusedPasswordFieldTakesNoSlice) {
    start(uiSteppingTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    const auto cat = stillPet(kStartSeconds);
    ASSERT_TRUE(cat) << describe();
    placeWindowBesidePet(*cat);
    if (HasFatalFailure()) return;
    // A click gives the window the keyboard (its own request may not get it), then the field.
    const QPoint field = widgetOnScreen("password").center();
    ASSERT_TRUE(desktop.click(field.x(), field.y())) << describe();
    ASSERT_TRUE(desktop.command("focus password")) << describe();
    const std::size_t mark = lumaro->log().size();
    liftAndLetGo(*cat);
    if (HasFatalFailure()) return;

    const auto on = hopOntoWidgets(0);
    ASSERT_TRUE(on) << "the pet never stood on a widget; " << describe();
    EXPECT_GE(leapClipsAfter(mark), 1) << describe();
    EXPECT_TRUE(logHasAfter(mark, kNoSliceLine)) << "no step was refused its picture; " << describe();
}

// The same with the field focused before the app started: the app finds it in the tree.
TEST_F(LumaroUiStepping, AStepBesideAPasswordFieldFocusedBeforeTheAppStartedTakesNoSlice) {
    start(uiSteppingTuning(), false, true);
    if (IsSkipped() || HasFatalFailure()) return;
    const auto cat = stillPet(kStartSeconds);
    ASSERT_TRUE(cat) << describe();
    placeWindowBesidePet(*cat);
    if (HasFatalFailure()) return;
    const std::size_t mark = lumaro->log().size();
    liftAndLetGo(*cat);
    if (HasFatalFailure()) return;

    const auto on = hopOntoWidgets(0);
    ASSERT_TRUE(on) << "the pet never stood on a widget; " << describe();
    EXPECT_GE(leapClipsAfter(mark), 1) << describe();
    EXPECT_TRUE(logHasAfter(mark, kNoSliceLine)) << "no step was refused its picture; " << describe();
}

// Perched on a row, the pet keeps its place while the text scrolls under it (another row comes
// to the same place, where the rescans find it), and falls once the rows are gone: one rescan
// misses the row, and the next drops the pet. Every row goes: a row kept within the perch's
// search (a few rows above the pet) would be followed there instead.
TEST_F(LumaroUiStepping, ThePerchedPetFallsWhenItsRowIsGone) {
    start(rowPerchTuning());
    if (IsSkipped() || HasFatalFailure()) return;
    if (!perchOnTextRow()) return;

    ASSERT_TRUE(desktop.command("scrolltext 40", "scrolled ", static_cast<int>(kActSeconds * 1000))) << describe();
    const auto kept = stillPet(kActSeconds);
    ASSERT_TRUE(kept) << describe();
    ASSERT_EQ(widgetUnderFeet(*kept), "text") << "the pet left its row when the text scrolled; " << describe();
    perched = kept;

    ASSERT_TRUE(desktop.command("croptext 0", "cropped ", static_cast<int>(kActSeconds * 1000))) << describe();
    ASSERT_TRUE(fallen(kActSeconds)) << "the pet did not fall when its row was gone; " << describe();
}

// For the idle bench (bench/app_idle.sh), not the test run: the pet perched on a text row and
// left there, its rest there longer than any measurement. "perched <pid>" on standard output
// once it sits there, with the compositing manager the bench's desktop has; the perch is held
// until standard input ends (the bench has measured), and is still there then.
TEST_F(LumaroUiStepping, DISABLED_ThePetStaysPerchedOnARowForTheIdleBench) {
    nlohmann::json tuning = rowPerchTuning();
    tuning["uiHopRestMinSeconds"] = 1e6;
    tuning["uiHopRestMaxSeconds"] = 1e6;
    start(tuning, true);
    if (IsSkipped() || HasFatalFailure()) return;
    if (!perchOnTextRow()) return;
    // The pointer away from the window and the pet, as on a desktop left alone.
    ASSERT_TRUE(xdotool("mousemove 10 1070"));
    const auto settled = stillPet(kActSeconds);
    ASSERT_TRUE(settled && widgetUnderFeet(*settled) == "text") << describe();
    std::printf("perched %d\n", static_cast<int>(lumaro->pid()));
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
    }
    const auto after = stillPet(kActSeconds);
    EXPECT_TRUE(after && widgetUnderFeet(*after) == "text") << "the pet left its row while measured; " << describe();
}

}  // namespace
