// The application's icon, the pictures of its tiles and the paper texture as the bundle
// holds them: each is found and read by the icon code, at its size, and shows what its
// name promises (pixels at the corners, fills and marks, light and dark).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "menubar/icon/MacDockIconManager.hpp"
#include "menubar/icon/view/QtDockIconArtist.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

// Reads the bundle's pictures through QtDockIconArtist and compares sample pixels with the
// expected colours. A test gets its image by name from picture(), checks single pixels with near()
// and measures how wide a row's content is with coveredShare(). The last test takes the longer
// way, from the application icon and a chosen style through MacDockIconManager to the icon target.
// Pixmaps need a QGuiApplication, so an environment makes one before the first test and destroys
// it after the last.
class TrayArtQtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to these as well, hence static storage.
        static int argc = 1;
        static char name[] = "trayart_tests";
        static char* argv[] = {name, nullptr};
        if (QGuiApplication::instance() == nullptr) app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

// Initialising this constant registers the environment before main runs. Googletest owns the
// object and deletes it, so nothing here may.
const auto* const kTrayArtQtEnvironment = ::testing::AddGlobalTestEnvironment(new TrayArtQtEnvironment);

const DirectoryResourceFolder& bundle() {
    // Made on first use and shared by the tests; the artist in picture() is built on it.
    static const DirectoryResourceFolder folder(testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE));
    return folder;
}

// Gives a null image when the bundle has no such picture, so callers assert on isNull() before
// reading pixels. A reference of another type than QtDockPicture makes the cast throw.
QImage picture(std::string_view name) {
    static const QtDockIconArtist artist(bundle(), nullptr);
    const auto ref = artist.asset(name);
    if (!ref) return {};
    return dynamic_cast<const QtDockPicture&>(*ref).image();
}

::testing::AssertionResult near(QRgb actual, QColor expected, int tolerance = 4) {
    // The largest difference of a single channel decides, not their sum. Against kPaper with
    // tolerance 4, a red of 252 passes (3 off) and 250 fails (5 off). Alpha counts too, so a clear
    // pixel does not match an opaque colour.
    const int d = std::max({std::abs(qRed(actual) - expected.red()), std::abs(qGreen(actual) - expected.green()),
                            std::abs(qBlue(actual) - expected.blue()), std::abs(qAlpha(actual) - expected.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got rgba(" << qRed(actual) << "," << qGreen(actual) << ","
                                         << qBlue(actual) << "," << qAlpha(actual) << ") want rgba("
                                         << expected.red() << "," << expected.green() << "," << expected.blue()
                                         << "," << expected.alpha() << ")";
}

const QColor kPaper(255, 244, 224);
const QColor kInk(28, 23, 20);
const QColor kDarkTile(36, 22, 11);
const QColor kLightPaper(244, 236, 223);

struct ArtCase {
    const char* name;
    int sidePx;
    bool opaque;  // full bleed, no clear pixel anywhere
    // Lets googletest print the picture's name for a case instead of its raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const ArtCase& c) { return out << c.name; }
};

class BundleArt : public ::testing::TestWithParam<ArtCase> {};

TEST_P(BundleArt, IsFoundAndReadAtItsSize) {
    const ArtCase& c = GetParam();
    const QImage image = picture(c.name);
    ASSERT_FALSE(image.isNull()) << c.name << ".png missing or unreadable in "
                                 << testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE);
    EXPECT_EQ(image.size(), QSize(c.sidePx, c.sidePx));
    int clear = 0;
    // A grid of every seventh pixel: on a side of 512 that is 0, 7, ... 511, or 74 by 74 samples.
    // A clear area smaller than the grid's step may be missed.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) clear += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
    if (c.opaque) {
        EXPECT_EQ(clear, 0);
    } else {
        EXPECT_GT(clear, 0) << "a tile on a clear canvas";
    }
}

// The picture's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, BundleArt,
                         ::testing::Values(ArtCase{"LumaroAppIcon", 512, false}, ArtCase{"MacDockIconPaw", 512, false},
                                           ArtCase{"MacDockIconPawDark", 512, false},
                                           ArtCase{"MacDockIconNear", 512, true},
                                           ArtCase{"MacDockIconNearDark", 512, true},
                                           ArtCase{"Diz77PaperBG", 1024, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tile's expected fill and the colour of the mark on it; the dark tile uses the light one's
// paper colour for its paw.
struct PawCase {
    const char* name;
    QColor tile;
    QColor paw;
    friend std::ostream& operator<<(std::ostream& out, const PawCase& c) { return out << c.name; }
};

class PawTile : public ::testing::TestWithParam<PawCase> {};

TEST_P(PawTile, APawPrintOnARoundedTile) {
    const PawCase& c = GetParam();
    const QImage image = picture(c.name);
    ASSERT_FALSE(image.isNull());
    // The last point is not at the canvas corner. The tile's edge lies at about x 51, so a square
    // tile would cover (60, 60); that it is clear shows the rounding.
    for (const QPoint corner : {QPoint(2, 2), QPoint(509, 2), QPoint(2, 509), QPoint(509, 509), QPoint(60, 60)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "outside the rounded tile at " << corner.x() << "," << corner.y();
    EXPECT_TRUE(near(image.pixel(100, 256), c.tile)) << "the tile's fill";
    EXPECT_TRUE(near(image.pixel(256, 100), c.tile)) << "above the toes";
    EXPECT_TRUE(near(image.pixel(256, 300), c.paw)) << "the main pad";
    EXPECT_TRUE(near(image.pixel(256 - 30, 190), c.paw)) << "an inner toe";
    EXPECT_TRUE(near(image.pixel(256, 205), c.tile)) << "the gap between the inner toes and the pad";
    // The edge carries a faint hairline in the mark's colour: neither the fill nor the mark.
    const QRgb edge = image.pixel(51, 256);
    // The two tolerances differ on purpose: 3 steps from the fill in one channel are enough for a
    // faint line, but it must stay more than 20 away from the mark's full colour.
    EXPECT_FALSE(near(edge, c.tile, 2));
    EXPECT_FALSE(near(edge, c.paw, 20));
}

INSTANTIATE_TEST_SUITE_P(Tiles, PawTile,
                         ::testing::Values(PawCase{"LumaroAppIcon", kPaper, kInk}, PawCase{"MacDockIconPaw", kPaper, kInk},
                                           PawCase{"MacDockIconPawDark", kDarkTile, kPaper}),
                         [](const auto& info) { return std::string(info.param.name); });

// Share of a row's pixels that differ from the background at its ends.
double coveredShare(const QImage& image, int y) {
    // The leftmost pixel stands for the background, so the row must not begin inside the subject.
    const QRgb ground = image.pixel(0, y);
    // Start values that cross: a row without a differing pixel keeps right below left and gives 0.
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (!near(image.pixel(x, y), QColor::fromRgba(ground), 12)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // Measures the span from the first to the last differing pixel, with background-coloured gaps
    // inside it counted as covered. With left 100 and right 411 on a 512 pixel row this is 312 /
    // 512, about 0.61.
    return right < left ? 0 : double(right - left + 1) / image.width();
}

TEST(NearPicture, TheCatsHeadFillsTheFrameOnLightPaper) {
    const QImage image = picture("MacDockIconNear");
    ASSERT_FALSE(image.isNull());
    for (const QPoint corner : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 300)})
        EXPECT_TRUE(near(image.pixel(corner), kLightPaper)) << corner.x() << "," << corner.y();
    EXPECT_FALSE(near(image.pixel(256, 330), kLightPaper, 12)) << "the face in the middle";
    EXPECT_FALSE(near(image.pixel(256, 505), kLightPaper, 12)) << "the chest below the chin";
    double widest = 0;
    // Forty rows from 100 to 490. To pass 0.6, one of them needs a span of at least 308 of its 512
    // pixels.
    for (int y = 100; y < 500; y += 10) widest = std::max(widest, coveredShare(image, y));
    EXPECT_GT(widest, 0.6) << "a close-up, not a cat in the distance";
    EXPECT_LE(widest, 1.0);
    EXPECT_LT(coveredShare(image, 4), 0.5) << "room above the ears";
}

TEST(NearPicture, DarkHasTheSameCatOnAFallingGradient) {
    const QImage light = picture("MacDockIconNear");
    const QImage dark = picture("MacDockIconNearDark");
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    // Near the top left corner the brown is lighter than near the bottom right one, which is the
    // fall of the gradient.
    EXPECT_TRUE(near(dark.pixel(2, 1), QColor(56, 33, 18), 6));
    EXPECT_TRUE(near(dark.pixel(509, 510), QColor(18, 10, 5), 6));
    // Compared with the light picture's own pixel instead of a fixed colour, so the two pictures
    // have to change together.
    EXPECT_TRUE(near(dark.pixel(256, 330), QColor::fromRgba(light.pixel(256, 330)), 2)) << "the same face";
}

TEST(PaperTexture, PaperWithAFaintGrain) {
    const QImage image = picture("Diz77PaperBG");
    ASSERT_FALSE(image.isNull());
    long long sum = 0;
    int lowest = 255;
    int highest = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            // Red alone stands for the brightness here; the limits below use the same channel of
            // kPaper.
            const int r = qRed(image.pixel(x, y));
            sum += r;
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
            ++count;
        }
    }
    // With kPaper's red at 255 the mean must reach 253.5 and the darkest sample 245, while a
    // spread of at least 3 asks for a sample of 252 or less.
    EXPECT_NEAR(double(sum) / count, kPaper.red(), 1.5);
    EXPECT_GT(highest - lowest, 2) << "not a flat fill";
    EXPECT_GE(lowest, kPaper.red() - 10) << "no dark marks";
}

TEST(AppIconArt, TheApplicationsIconAndTheTilesComeFromTheBundle) {
    const QIcon icon = lumaroApplicationIcon(bundle());
    ASSERT_FALSE(icon.isNull());
    const QImage shown = icon.pixmap(QSize(512, 512)).toImage();
    EXPECT_TRUE(near(shown.pixel(256, 300), kInk));
    EXPECT_EQ(qAlpha(shown.pixel(2, 2)), 0);

    MemoryDefaults defaults;
    FakeColorScheme scheme;
    NotificationCenter notifications;
    // Answers with the same built-in skin for whatever is asked and reports no installed pack.
    class OnlyTheCat final : public DockPetSource {
    public:
        std::string displayedSkinID(std::string_view) const override { return "builtin.77art"; }
        std::optional<std::int64_t> installedPackVersion(std::string_view) const override { return std::nullopt; }
    } pets;
    QtDockIconArtist artist(bundle(), nullptr);
    QtDockIconTarget target(icon);
    // Declared after the services it is given, and so destroyed before them.
    MacDockIconManager manager(MacDockIconManager::Services{defaults, scheme, notifications, pets, artist, target});
    manager.setStyle(MacDockIconStyle::near);
    // Read straight after setStyle(), so the manager has to hand the new icon to the target within
    // that call.
    const QImage tile = target.currentIcon().pixmap(QSize(512, 512)).toImage();
    // The paw tile would fail here: its fill's red is 255 against 244, 11 off with a tolerance of
    // 4.
    EXPECT_TRUE(near(tile.pixel(70, 90), kLightPaper)) << "the near picture covers the tile";
    EXPECT_FALSE(near(tile.pixel(256, 330), kLightPaper, 12));
    manager.setStyle(MacDockIconStyle::activePet);
    const QImage pet = target.currentIcon().pixmap(QSize(512, 512)).toImage();
    // Adds the red and blue distances from the plain tan. Bare tan gives 0, while paper of
    // kPaper's colour gives 34 + 31 = 65.
    EXPECT_GT(std::abs(qRed(pet.pixel(256, 80)) - 221) + std::abs(qBlue(pet.pixel(256, 80)) - 193), 20)
        << "the paper texture behind the portrait, not the plain tan";
    ASSERT_NE(manager.previewImage(MacDockIconStyle::paw, ""), nullptr);
    ASSERT_NE(manager.previewImage(MacDockIconStyle::activePet, "builtin.77art"), nullptr);
}

}  // namespace
}  // namespace nappaw
