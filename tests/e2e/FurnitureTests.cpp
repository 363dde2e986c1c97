// The real lumaro on a private desktop (Xvfb, openbox, xcompmgr) with furniture chosen in
// its saved settings: tree1, the basket mat3, a box and a ball of yarn, each at a saved place.
// Looked at through grabs of the panel window (its alpha tells drawn from clear) and driven
// with xdotool; another program's window (lumaro_test_window) stands under the tree. Every
// wait is on a condition.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "support/privatedesktop/PrivateDesktop.hpp"
#include "e2e/DesktopChecks.hpp"
#include "e2e/DesktopSession.hpp"
#include "e2e/LumaroProcess.hpp"
#include "e2e/LumaroTestWindow.hpp"
#include "support/BuildTree.hpp"

using namespace nappaw;
using namespace nappaw::e2e;
using nappaw::testing::PrivateDesktop;

namespace {

// The pet's size: "petSizePt" of the built-in skin, whose size scale is 1.
constexpr double kFurniturePetPt = 104;
// Saved places (normalized X), far enough apart that no two pieces overlap on a 1280 pt
// wide canvas, and the tree at the right where the pet starts.
constexpr double kTreeX = 0.75;
constexpr double kMatX = 0.3;
constexpr double kBoxX = 0.12;
constexpr double kYarnX = 0.5;
// The tree's stored X always lies in this range, whatever the position holds.
constexpr double kTreeStoredMinX = 0.08;
constexpr double kTreeStoredMaxX = 0.92;
// Alpha of a drawn (opaque) and of a clear pixel in the panel grab.
constexpr int kOpaqueAlpha = 240;
constexpr int kClearAlpha = 8;
// The mat's rim as its shipped definition holds it (Props/mat3/prop.json of the bundle): a
// surface at the top of its picture, where the picture is clear and the snap line behind it
// shows.
struct MatRim {
    double y = 0;
    double lowU = 0;
    double highU = 0;
};
// Where the carried box stands past the rim's right end: inside the snap's reach of
// max(0.25 w, 12) = 30 for the box.
constexpr double kBoxPastSpanPt = 24;
// Pixels within this many points of a stored place count as there (rounding of the panel).
constexpr double kPlaceSlackPt = 1.5;
// The snap line: at least this share of its visible stretch shows it.
constexpr double kSnapLineShare = 0.5;
constexpr std::size_t kMinLineColumns = 10;

// The snap line drawn where the mat's picture is clear: whatever its colour, the panel is
// no longer transparent there.
constexpr int kSnapLineMinAlpha = 96;
bool isSnapLine(QRgb p) { return qAlpha(p) >= kSnapLineMinAlpha; }
// Drag steps: small enough to look like a hand, many enough to pass the drag slop.
constexpr int kDragSteps = 12;

struct PieceRect {
    double x = 0, y = 0, w = 0, h = 0;
    QPointF at(double u, double v) const { return {x + w * u, y + h * v}; }
    double midX() const { return x + w / 2; }
    double maxY() const { return y + h; }
};

// One chosen piece: its style size, its picture, and the U points the panel must show drawn:
// for the tree its perches (opaque just under them along their spans), for the others their
// picture's solid points (read from the picture itself). Every picture is clear in a square
// of 3% of its width at each corner.
struct Piece {
    const char* id;
    const char* asset;
    double widthPt;
    double heightPt;
    std::vector<QPointF> perchU;
};

const Piece kTree{"tree1", "MacPropTree1", 247, 320, {{0.16, 0.075}, {0.49, 0.075}, {0.52, 0.46}, {0.86, 0.46}}};
const Piece kMat{"mat3", "MacPropMat3", 160, 115, {}};
const Piece kBox{"box", "MacPropBox", 120, 110, {}};
const Piece kYarn{"yarn", "MacPropYarn", 62, 63, {}};

// The tree's ball: its pivot and resting centre (U of the tree), how far around them to look
// for it, how near its picture's colour a pixel of it is and how many it has at least.
const QPointF kBallPivotU{0.46, 0.196};
const QPointF kBallRestU{0.459, 0.344};
constexpr double kBallSweepSlackPt = 16;
constexpr int kBallColourSlack = 16;
constexpr int kBallMinPixels = 15;
// Swinging: grabs this far apart, and this far from where it hung; still: closer than this.
constexpr double kBallMovedDegrees = 1.5;
constexpr double kBallSwungDegrees = 3;
constexpr double kBallStillDegrees = 0.5;

// The tree's post, and how low on the picture a trunk point lies.
const QPointF kPostU{0.27, 0.7};
constexpr double kTrunkMinV = 0.55;

// The corner squares' side, as a share of the width.
constexpr double kClearCornerShare = 0.03;
// A picture point counts as solid when its picture is opaque this far (picture pixels)
// around it, so the panel's scaling cannot soften it.
constexpr int kSolidReachPx = 4;
// The grid the solid points are taken from.
constexpr int kSolidGrid = 9;

// The middles of the four clear corner squares, in U.
std::vector<QPointF> clearCornersU(const Piece& piece) {
    const double side = kClearCornerShare * piece.widthPt;
    const double u = side / 2 / piece.widthPt;
    const double v = side / 2 / piece.heightPt;
    return {{u, v}, {1 - u, v}, {u, 1 - v}, {1 - u, 1 - v}};
}

// Grid points (in U) where the picture is opaque all around.
std::vector<QPointF> solidPointsU(const QImage& picture) {
    std::vector<QPointF> out;
    if (picture.isNull()) return out;
    for (int i = 1; i < kSolidGrid; ++i)
        for (int j = 1; j < kSolidGrid; ++j) {
            const double u = double(i) / kSolidGrid, v = double(j) / kSolidGrid;
            const int cx = static_cast<int>(u * picture.width()), cy = static_cast<int>(v * picture.height());
            bool solid = true;
            for (int dy = -kSolidReachPx; dy <= kSolidReachPx && solid; ++dy)
                for (int dx = -kSolidReachPx; dx <= kSolidReachPx && solid; ++dx) {
                    const QPoint p(cx + dx, cy + dy);
                    solid = picture.rect().contains(p) && qAlpha(picture.pixel(p)) == 255;
                }
            if (solid) out.emplace_back(u, v);
        }
    return out;
}

// The playground's ground line.
double groundLine(double canvasHeight) { return std::max(canvasHeight - 14, 120.0); }

// The tree's rectangle: its centre kept w/2 + max(16, 0.35 P) inside the canvas, standing
// `lift` points above the ground line.
PieceRect treeRect(double nx, double lift, double w, double h, double canvasW, double canvasH) {
    const double m = w / 2 + std::max(16.0, 0.35 * kFurniturePetPt);
    const double centre = std::min(std::max(canvasW - m, m), std::max(nx * canvasW, m));
    const double g = groundLine(canvasH);
    const double maxLift = std::max(g - h - 8, 0.0);
    const double l = std::isnan(lift) || lift < 0 ? 0 : std::min(lift, maxLift);
    return {centre - w / 2, g - l - h, w, h};
}

// A mat's or accessory's rectangle: centre 8 points inside the canvas, bottom `lift` up.
PieceRect propRect(double nx, double lift, double w, double h, double canvasW, double canvasH) {
    const double m = w / 2 + 8;
    const double centre = std::min(std::max(canvasW - m, m), std::max(nx * canvasW, m));
    const double g = groundLine(canvasH);
    const double maxLift = g - h - 8;
    const double l = maxLift < 0 || std::isnan(lift) || lift < 0 ? 0 : std::min(lift, maxLift);
    return {centre - w / 2, g - l - h, w, h};
}

nlohmann::json floorPosition(double x) {
    return {{"normalizedX", x}, {"bottomOffsetPt", 0}, {"surfaceKind", "floor"}};
}

// The application's resources as they ship beside the app: the pictures and the furniture's
// definition files, read as the app reads them and never written by the test.
class FurnitureResources {
public:
    explicit FurnitureResources(std::filesystem::path dir) : dir_(std::move(dir)) {}
    const std::filesystem::path& dir() const { return dir_; }
    bool hasPicture(const std::string& asset) const {
        return std::filesystem::is_regular_file(dir_ / (asset + ".png"));
    }
    QImage picture(const std::string& asset) const {
        return QImage(QString::fromStdString((dir_ / (asset + ".png")).string()));
    }
    // The shipped mat's "rim" surface; none when the file or the anchor is missing.
    std::optional<MatRim> matRim(const std::string& matID) const {
        std::ifstream in(dir_ / "Props" / matID / "prop.json");
        const auto file = nlohmann::json::parse(in, nullptr, false);
        if (!file.is_object() || !file.contains("anchors")) return std::nullopt;
        for (const auto& a : file["anchors"]) {
            if (a.value("id", "") != "rim" || a.value("kind", "") != "surface") continue;
            const auto span = a.value("spanU", std::vector<double>{});
            if (span.size() < 2) return std::nullopt;
            return MatRim{a.value("y", 0.0), std::min(span[0], span[1]), std::max(span[0], span[1])};
        }
        return std::nullopt;
    }

private:
    std::filesystem::path dir_;
};

class LumaroFurniture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto original =
            std::filesystem::path(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE)).parent_path() / "resources";
        ASSERT_TRUE(std::filesystem::is_directory(original)) << original;
        resources = std::make_unique<FurnitureResources>(original);
        for (const Piece* piece : {&kTree, &kMat, &kBox, &kYarn})
            ASSERT_TRUE(resources->hasPicture(piece->asset)) << "the bundle has no " << piece->asset << ".png";
        for (const Piece* piece : {&kMat, &kBox, &kYarn})
            ASSERT_FALSE(drawnU(*piece).empty()) << piece->asset << ".png has no solid middle to look for";
        const auto rim = resources->matRim(kMat.id);
        ASSERT_TRUE(rim) << "the shipped " << kMat.id << " has no rim surface";
        matRim = *rim;
        plan.prepare = [](LumaroProcess& app) {
            nlohmann::json suite = {
                {"mac.wand.tutorialCompleted.v1", true},
                {"mac.props.tree.v1", "tree1"},
                {"mac.props.wand.v1", "wand3"},
                {"mac.props.mat.v1", "mat3"},
                {"mac.props.accessories.v1", {"box", "yarn"}},
                {"mac.props.matX.v1", kMatX},
                {"mac.props.accessoryX.v1", {{"box", kBoxX}, {"yarn", kYarnX}}},
                {"mac.props.matPos2d.v1", floorPosition(kMatX)},
                {"mac.props.accessoryPos2d.v1", {{"box", floorPosition(kBoxX)}, {"yarn", floorPosition(kYarnX)}}},
                {"mac.furniture.normalizedX.v1", kTreeX},
                {"mac.furniture.pos2d.v1", floorPosition(kTreeX)},
            };
            std::ofstream(app.home() / "config" / "lumaro" / "standard.json") << suite.dump(2);
        };
        startDesktopSession(plan, desktop, lumaro);
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return readCanvas(); }, kActSeconds)) << "no panel geometry";
        ASSERT_TRUE(until([&] { return grab() && piecesStand(); }, kStartSeconds))
            << "the furniture never stood at its saved places; " << saved() << "\n" << lumaro->log();
    }

    void TearDown() override {
        if (lumaro && lumaro->pid() > 0) lumaro->stop(SIGKILL, kActSeconds);
    }

    bool until(const std::function<bool()>& pred, double seconds) { return waitUntil(*desktop, pred, seconds); }

    // The panel: the app's largest managed window; the canvas is its client area.
    xcb_window_t panel() {
        xcb_window_t best = 0;
        int bestArea = 0;
        xcb_connection_t* c = desktop->connection();
        for (const xcb_window_t w : desktop->clientList()) {
            if (desktop->cardinal(w, "_NET_WM_PID") != static_cast<std::uint32_t>(lumaro->pid())) continue;
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
            if (!g) continue;
            const int area = g->width * g->height;
            std::free(g);
            if (desktop->viewable(w) && area > bestArea) {
                best = w;
                bestArea = area;
            }
        }
        return best;
    }

    bool readCanvas() {
        const xcb_window_t w = panel();
        if (!w) return false;
        xcb_connection_t* c = desktop->connection();
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        if (!g) return false;
        canvasW = g->width;
        canvasH = g->height;
        depth = g->depth;
        std::free(g);
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, desktop->root(), 0, 0), nullptr);
        if (!at) return false;
        origin = QPoint(at->dst_x, at->dst_y);
        std::free(at);
        return canvasW > 100;
    }

    // The panel's own pixels with their alpha (a 32-bit window).
    bool grab() {
        const xcb_window_t w = panel();
        if (!w || depth != 32) return false;
        xcb_connection_t* c = desktop->connection();
        auto* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, static_cast<std::uint16_t>(canvasW),
                             static_cast<std::uint16_t>(canvasH), ~0u),
            nullptr);
        if (!image) return false;
        const bool whole = xcb_get_image_data_length(image) >= canvasW * canvasH * 4;
        if (whole) {
            QImage out(canvasW, canvasH, QImage::Format_ARGB32_Premultiplied);
            const std::uint8_t* data = xcb_get_image_data(image);
            for (int y = 0; y < canvasH; ++y)
                std::memcpy(out.scanLine(y), data + static_cast<std::size_t>(y) * canvasW * 4,
                            static_cast<std::size_t>(canvasW) * 4);
            lastGrab = std::move(out);
        }
        std::free(image);
        return whole;
    }

    int alphaAt(QPointF canvasPoint) const {
        const QPoint p(static_cast<int>(std::floor(canvasPoint.x())), static_cast<int>(std::floor(canvasPoint.y())));
        if (!lastGrab.rect().contains(p)) return -1;
        return qAlpha(lastGrab.pixel(p));
    }

    // The points the panel must show drawn for a piece.
    const std::vector<QPointF>& drawnU(const Piece& piece) {
        auto& points = drawn[piece.id];
        if (points.empty()) points = piece.perchU.empty() ? solidPointsU(resources->picture(piece.asset)) : piece.perchU;
        return points;
    }

    // Opaque where the picture draws, clear in its clear corners.
    // onLine: the piece stands on a shown snap line, which lies behind it and shows through
    // its clear bottom corners, so only its top corners must be clear.
    bool pieceStandsAt(const Piece& piece, const PieceRect& r, bool onLine = false) {
        const auto& opaque = drawnU(piece);
        if (opaque.empty()) return false;
        for (const auto& u : opaque)
            if (alphaAt(r.at(u.x(), u.y())) < kOpaqueAlpha) return false;
        for (const auto& u : clearCornersU(piece)) {
            if (onLine && u.y() > 0.5) continue;
            const int a = alphaAt(r.at(u.x(), u.y()));
            if (a < 0 || a > kClearAlpha) return false;
        }
        return true;
    }

    PieceRect savedTreeRect() const { return treeRect(kTreeX, 0, kTree.widthPt, kTree.heightPt, canvasW, canvasH); }
    PieceRect savedRect(const Piece& p, double nx) const { return propRect(nx, 0, p.widthPt, p.heightPt, canvasW, canvasH); }

    bool piecesStand() {
        return pieceStandsAt(kTree, savedTreeRect()) && pieceStandsAt(kMat, savedRect(kMat, kMatX)) &&
               pieceStandsAt(kBox, savedRect(kBox, kBoxX)) && pieceStandsAt(kYarn, savedRect(kYarn, kYarnX));
    }

    // Nothing of a floor piece is drawn outside its rectangle in the band around it.
    bool drawnOnlyInside(const PieceRect& r) const {
        const QRect band(static_cast<int>(r.x) - 24, static_cast<int>(r.y) - 24, static_cast<int>(r.w) + 48,
                         static_cast<int>(r.h) + 24);
        const QRectF inside(r.x - kPlaceSlackPt, r.y - kPlaceSlackPt, r.w + 2 * kPlaceSlackPt, r.h + 2 * kPlaceSlackPt);
        const QRect area = band & lastGrab.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qAlpha(lastGrab.pixel(x, y)) > kOpaqueAlpha && !inside.contains(QPointF(x + 0.5, y + 0.5)))
                    return false;
        return true;
    }

    // How many of the columns show the snap line within 3 rows of y.
    int snapLineColumns(const std::vector<int>& columns, double y) const {
        int shown = 0;
        for (const int x : columns)
            for (int row = static_cast<int>(y) - 3; row <= static_cast<int>(y) + 3; ++row)
                if (lastGrab.rect().contains(x, row) && isSnapLine(lastGrab.pixel(x, row))) {
                    ++shown;
                    break;
                }
        return shown;
    }

    // A solid point of the tree's picture low on its trunk, near its post.
    std::optional<QPointF> trunkU() {
        std::optional<QPointF> best;
        for (const auto& p : solidPointsU(resources->picture(kTree.asset))) {
            if (p.y() < kTrunkMinV) continue;
            if (!best || QLineF(p, kPostU).length() < QLineF(*best, kPostU).length()) best = p;
        }
        return best;
    }

    QPoint root(QPointF canvasPoint) const {
        return origin + QPoint(static_cast<int>(std::lround(canvasPoint.x())), static_cast<int>(std::lround(canvasPoint.y())));
    }

    void xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + desktop->display() + " xdotool " + arguments + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        desktop->sync();
    }
    void moveTo(QPoint p) { xdotool("mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y())); }
    bool panelTakesClickAt(QPoint p) { return takesClickAt(*desktop, panel(), p); }
    // The pointer over p, and the panel's hit check has made up its mind there.
    void hover(QPoint p, bool panelTakes) {
        moveTo(p);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(until([&] { return panelTakesClickAt(p) == panelTakes; }, kActSeconds))
            << "the panel " << (panelTakes ? "never took" : "kept taking") << " clicks at " << p.x() << "," << p.y()
            << "; " << saved() << "\n" << lumaro->log();
    }
    // A press at `from`, a hand's drag to `to`, a release.
    void drag(QPoint from, QPoint to, const std::function<void()>& beforeRelease = {}) {
        hover(from, true);
        if (HasFatalFailure()) return;
        xdotool("mousedown 1");
        if (HasFatalFailure()) return;
        for (int step = 1; step <= kDragSteps; ++step) {
            moveTo(from + (to - from) * step / kDragSteps);
            if (HasFatalFailure()) return;
        }
        if (beforeRelease) beforeRelease();
        if (HasFatalFailure()) return;
        xdotool("mouseup 1");
    }

    // The saved settings as the app last wrote them.
    nlohmann::json suite() const {
        std::ifstream in(lumaro->home() / "config" / "lumaro" / "standard.json");
        auto json = nlohmann::json::parse(in, nullptr, false);
        return json.is_object() ? json : nlohmann::json::object();
    }

    std::string saved() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumaro-e2e-" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png");
        lastGrab.save(QString::fromStdString(path.string()));
        return "panel grab: " + path.string();
    }

    std::unique_ptr<FurnitureResources> resources;
    MatRim matRim;
    std::map<std::string, std::vector<QPointF>> drawn;
    DesktopSessionPlan plan;
    std::unique_ptr<PrivateDesktop> desktop;
    std::unique_ptr<LumaroProcess> lumaro;
    int canvasW = 0;
    int canvasH = 0;
    int depth = 0;
    QPoint origin;
    QImage lastGrab;
};

TEST_F(LumaroFurniture, EachChosenPieceStandsAtItsComputedRectangleWithClearCorners) {
    // SetUp waited for the perches and bodies drawn and the corners clear; the floor pieces
    // also draw nothing outside their rectangles.
    ASSERT_TRUE(grab());
    EXPECT_TRUE(drawnOnlyInside(savedRect(kMat, kMatX))) << "mat3 outside its rectangle; " << saved();
    EXPECT_TRUE(drawnOnlyInside(savedRect(kBox, kBoxX))) << "box outside its rectangle; " << saved();
    EXPECT_TRUE(drawnOnlyInside(savedRect(kYarn, kYarnX))) << "yarn outside its rectangle; " << saved();
}

TEST_F(LumaroFurniture, AClickOnAClearPixelOfTheTreeReachesTheWindowUnderItAndOneOnTheTrunkDoesNot) {
    const PieceRect tree = savedTreeRect();
    const QPointF corner = clearCornersU(kTree)[1];
    const QPoint clear = root(tree.at(corner.x(), corner.y()));
    const auto onTrunk = trunkU();
    ASSERT_TRUE(onTrunk) << "the tree's picture has no solid trunk";
    const QPoint trunk = root(tree.at(onTrunk->x(), onTrunk->y()));
    const QRect under(root(tree.at(0, 0)) - QPoint(40, 40), root(tree.at(1, 1)) + QPoint(40, 0));
    LumaroTestWindow window(desktop->display(), under);
    ASSERT_TRUE(window.started());
    ASSERT_TRUE(until([&] { return window.window() != 0 && desktop->viewable(window.window()); }, kActSeconds))
        << window.transcript();
    // The panel stays above the window: the tree is still drawn where it was.
    ASSERT_TRUE(until([&] { return grab() && pieceStandsAt(kTree, tree); }, kActSeconds)) << saved();

    hover(clear, false);
    if (HasFatalFailure()) return;
    xdotool("click 1");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return window.clicks().size() == 1; }, kActSeconds))
        << "the click on the tree's clear corner never reached the window\n" << window.transcript() << lumaro->log();
    EXPECT_EQ(window.clicks()[0].root, clear);

    hover(trunk, true);
    if (HasFatalFailure()) return;
    xdotool("click 1");
    if (HasFatalFailure()) return;
    // A second click on the clear pixel: once it arrives, an earlier one on the trunk would
    // have arrived before it.
    hover(clear, false);
    if (HasFatalFailure()) return;
    xdotool("click 1");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return window.clicks().size() >= 2; }, kActSeconds)) << window.transcript();
    const auto clicks = window.clicks();
    ASSERT_EQ(clicks.size(), 2u) << "the click on the trunk reached the window\n" << window.transcript();
    EXPECT_EQ(clicks[1].root, clear);
}

TEST_F(LumaroFurniture, AClickOnTheBallSwingsItAndItComesToRest) {
    const PieceRect tree = savedTreeRect();
    const QPointF pivot = tree.at(kBallPivotU.x(), kBallPivotU.y());
    const QPointF rest = tree.at(kBallRestU.x(), kBallRestU.y());
    // The ball's colour: its picture's middle.
    const QImage ballPicture = resources->picture("MacPropTree1Ball");
    ASSERT_FALSE(ballPicture.isNull());
    const QRgb ballColour = ballPicture.pixel(static_cast<int>(kBallRestU.x() * ballPicture.width()),
                                              static_cast<int>(kBallRestU.y() * ballPicture.height()));
    ASSERT_EQ(qAlpha(ballColour), 255);
    // The ball's angle from the pivot (degrees, 0 hanging straight down), from the centre
    // of its coloured pixels in the sweep below the pivot.
    const double reach = QLineF(pivot, rest).length() + kBallSweepSlackPt;
    const QRect sweep(static_cast<int>(pivot.x() - reach), static_cast<int>(pivot.y()), static_cast<int>(2 * reach),
                      static_cast<int>(reach + kBallSweepSlackPt));
    auto angle = [&]() -> std::optional<double> {
        if (!grab()) return std::nullopt;
        double sx = 0, sy = 0;
        int n = 0;
        const QRect area = sweep & lastGrab.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = lastGrab.pixel(x, y);
                if (qAlpha(p) == 255 && std::abs(qRed(p) - qRed(ballColour)) <= kBallColourSlack &&
                    std::abs(qGreen(p) - qGreen(ballColour)) <= kBallColourSlack &&
                    std::abs(qBlue(p) - qBlue(ballColour)) <= kBallColourSlack) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++n;
                }
            }
        if (n < kBallMinPixels) return std::nullopt;
        return std::atan2(pivot.x() - sx / n, sy / n - pivot.y()) * 180 / std::numbers::pi;
    };
    std::optional<double> atRest;
    ASSERT_TRUE(until([&] { return (atRest = angle()).has_value(); }, kActSeconds)) << "no ball below its pivot; " << saved();

    hover(root(rest), true);
    if (HasFatalFailure()) return;
    xdotool("click 1");
    if (HasFatalFailure()) return;

    // Swinging: two grabs in a row at different angles, away from the resting one.
    std::optional<double> previous;
    ASSERT_TRUE(until([&] {
        const auto now = angle();
        const bool swinging = now && previous && std::abs(*now - *previous) >= kBallMovedDegrees &&
                              std::max(std::abs(*now - *atRest), std::abs(*previous - *atRest)) >= kBallSwungDegrees;
        previous = now;
        return swinging;
    }, kActSeconds)) << "the ball never swung; " << saved() << "\n" << lumaro->log();

    // Then at rest where it hung: two grabs in a row that agree.
    previous.reset();
    ASSERT_TRUE(until([&] {
        const auto now = angle();
        const bool still = now && previous && std::abs(*now - *previous) < kBallStillDegrees &&
                           std::abs(*now - *atRest) < kBallSwungDegrees;
        previous = now;
        return still;
    }, kActSeconds)) << "the ball never came to rest; " << saved() << "\n" << lumaro->log();
}

TEST_F(LumaroFurniture, ABoxDraggedOntoTheMatSnapsWithTheSnapLineAndStandsThereAfterARestart) {
    const PieceRect box = savedRect(kBox, kBoxX);
    const PieceRect mat = savedRect(kMat, kMatX);
    const double rimY = mat.y + mat.h * matRim.y;
    const double spanLow = mat.x + mat.w * matRim.lowU;
    const double spanHigh = mat.x + mat.w * matRim.highU;
    // Carried by its middle to stand on the rim past the span's right end (still within the
    // snap's reach of it), so the line shows left of the box.
    const double carriedX = spanHigh + kBoxPastSpanPt;
    const QPointF grip = box.at(0.5, 0.5);
    const QPointF dropGrip(grip.x() + carriedX - box.midX(), grip.y() + rimY - box.maxY());
    const PieceRect snapped{carriedX - box.w / 2, rimY - box.h, box.w, box.h};
    // Where the line can show: the rim's span left of the box, where the mat's picture is clear.
    const QImage matPicture = resources->picture(kMat.asset);
    std::vector<int> lineColumns;
    for (int x = static_cast<int>(std::ceil(spanLow)); x < static_cast<int>(snapped.x) - 1; ++x) {
        const QPoint at(static_cast<int>((x + 0.5 - mat.x) / mat.w * matPicture.width()),
                        static_cast<int>(matRim.y * matPicture.height()));
        if (matPicture.rect().contains(at) && qAlpha(matPicture.pixel(at)) == 0) lineColumns.push_back(x);
    }
    ASSERT_GE(lineColumns.size(), kMinLineColumns) << "the mat's picture hides its rim";
    drag(root(grip), root(dropGrip), [&] {
        // Snapped: the box's bottom on the rim, the line drawn along the rim beside it.
        ASSERT_TRUE(until([&] {
            return grab() && pieceStandsAt(kBox, snapped, true) &&
                   snapLineColumns(lineColumns, rimY) >= kSnapLineShare * static_cast<double>(lineColumns.size());
        }, kActSeconds)) << "the box did not snap onto the mat with the snap line shown; " << saved() << "\n"
                         << lumaro->log();
    });
    if (HasFatalFailure()) return;

    // Saved on the mat's rim, with its support's ids; the line gone with the drop.
    nlohmann::json position;
    ASSERT_TRUE(until([&] {
        const auto s = suite();
        const auto it = s.find("mac.props.accessoryPos2d.v1");
        if (it == s.end() || !it->is_object() || !it->contains("box")) return false;
        position = (*it)["box"];
        return position.value("surfaceKind", "") == "propSurface";
    }, kActSeconds)) << "the box's place was never saved on a prop surface\n" << suite().dump(2);
    EXPECT_EQ(position.value("supportPropID", ""), "mat3") << position.dump();
    EXPECT_EQ(position.value("supportAnchorID", ""), "rim") << position.dump();
    const double lift = position.value("bottomOffsetPt", -1.0);
    EXPECT_NEAR(lift, groundLine(canvasH) - rimY, kPlaceSlackPt) << position.dump();
    // The drop pulls the box's centre onto the rim: a quarter of its width inside the span.
    const double inset = std::min(0.35 * (spanHigh - spanLow), 0.25 * box.w);
    const double nx = position.value("normalizedX", -1.0);
    EXPECT_NEAR(nx * canvasW, spanHigh - inset, kPlaceSlackPt) << position.dump();
    ASSERT_TRUE(until([&] { return grab() && snapLineColumns(lineColumns, rimY) == 0; }, kActSeconds))
        << "the snap line stayed after the drop; " << saved();

    // After a restart the box stands where it was dropped.
    ASSERT_EQ(lumaro->stop(SIGTERM, kActSeconds), std::optional<int>(0)) << lumaro->log();
    startLumaroOn(*desktop, *lumaro, plan);
    if (HasFatalFailure()) return;
    const PieceRect dropped = propRect(nx, lift, box.w, box.h, canvasW, canvasH);
    ASSERT_TRUE(until([&] { return grab() && pieceStandsAt(kBox, dropped); }, kStartSeconds))
        << "after a restart the box was not where it was dropped; " << saved() << "\n" << lumaro->log();
}

TEST_F(LumaroFurniture, ATreeDraggedPastTheEdgeKeepsItsStoredXInRange) {
    const PieceRect tree = savedTreeRect();
    const auto onTrunk = trunkU();
    ASSERT_TRUE(onTrunk) << "the tree's picture has no solid trunk";
    const QPointF trunk = tree.at(onTrunk->x(), onTrunk->y());
    drag(root(trunk), root({2, trunk.y()}));
    if (HasFatalFailure()) return;
    double stored = -1;
    ASSERT_TRUE(until([&] {
        const auto s = suite();
        const auto it = s.find("mac.furniture.normalizedX.v1");
        if (it == s.end() || !it->is_number()) return false;
        stored = it->get<double>();
        return std::abs(stored - kTreeX) > 0.01;
    }, kActSeconds)) << "the tree's place was never saved\n" << suite().dump(2);
    EXPECT_GE(stored, kTreeStoredMinX);
    EXPECT_LE(stored, kTreeStoredMaxX);
    // It stands as far left as its margin lets it, and is drawn there.
    const PieceRect atEdge = treeRect(0, 0, kTree.widthPt, kTree.heightPt, canvasW, canvasH);
    EXPECT_NEAR(stored, std::clamp(atEdge.midX() / canvasW, kTreeStoredMinX, kTreeStoredMaxX), 0.002);
    EXPECT_TRUE(until([&] { return grab() && pieceStandsAt(kTree, atEdge); }, kActSeconds)) << saved();
}

}  // namespace
