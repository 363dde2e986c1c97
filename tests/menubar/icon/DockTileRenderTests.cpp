// The application-icon tiles and preview squares as pixels, light and dark, and the
// manager over the real artist when pictures are missing.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "characters/view/CustomArtSkin.hpp"
#include "menubar/icon/SkinCatalogDockPets.hpp"
#include "menubar/icon/view/QtDockIconArtist.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/FakeColorScheme.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw {
namespace {

// Checks application-icon drawing by sampling single pixels, at three depths. The first tests call
// the artist's tile and preview functions directly, with plain-coloured pictures made by solid and
// compared by near. The next ones write such pictures into a temporary folder, let the manager
// choose among them and read the result back from the icon target. The last ones lay out an
// installed pack on disk and ask the artist and the pet source what they find there.
QImage solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

::testing::AssertionResult near(QRgb actual, QColor expected, int tolerance = 3) {
    // The verdict rests on the worst of the four channels, alpha included, so a right colour at
    // the wrong opacity fails too. With the default tolerance of 3, a red of 252 passes for 255
    // and 251 does not.
    const int d = std::max({std::abs(qRed(actual) - expected.red()), std::abs(qGreen(actual) - expected.green()),
                            std::abs(qBlue(actual) - expected.blue()), std::abs(qAlpha(actual) - expected.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got rgba(" << qRed(actual) << "," << qGreen(actual) << ","
                                         << qBlue(actual) << "," << qAlpha(actual) << ") want rgba("
                                         << expected.red() << "," << expected.green() << "," << expected.blue()
                                         << "," << expected.alpha() << ")";
}

// About (221, 205, 193) in 8-bit channels, for example 0.867 * 255 = 221.1; near absorbs the
// rounding.
const QColor kLightFill = QColor::fromRgbF(0.867f, 0.804f, 0.757f);

TEST(DockTile, LightTileHasClearCornersItsFillAndAShadowBelow) {
    const QImage tile = QtDockIconArtist::tileImage(nullptr, false, nullptr);
    ASSERT_EQ(tile.size(), QSize(512, 512));
    for (const QPoint corner : {QPoint(0, 0), QPoint(511, 0), QPoint(0, 511), QPoint(511, 511)}) {
        EXPECT_EQ(qAlpha(tile.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    EXPECT_TRUE(near(tile.pixel(256, 256), kLightFill));
    EXPECT_TRUE(near(tile.pixel(60, 256), kLightFill)) << "straight edge inside the tile";
    // The rounded corner leaves the square's corner out of the tile: only shadow there.
    EXPECT_LT(qAlpha(tile.pixel(56, 56)), 80);
    // Rows 468 and 44 are both 212 px from row 256, one below and one above, so a shadow without a
    // downward offset would give them nearly the same alpha. The upper bound comes to 0.24 * 255 =
    // 61.2, cut to 61, plus 1 for rounding.
    const int below = qAlpha(tile.pixel(256, 468));
    const int above = qAlpha(tile.pixel(256, 44));
    EXPECT_GT(below, 0);
    EXPECT_LE(below, static_cast<int>(0.24 * 255) + 1);
    EXPECT_GT(below, above) << "the shadow falls downward";
}

TEST(DockTile, DarkTileIsAGradientWithAGlowTopLeft) {
    const QImage tile = QtDockIconArtist::tileImage(nullptr, true, nullptr);
    const QRgb top = tile.pixel(256, 60);
    const QRgb bottom = tile.pixel(256, 452);
    EXPECT_GT(qRed(top), qRed(bottom) + 20);
    EXPECT_GT(qRed(bottom), qBlue(bottom)) << "brown, not grey";
    EXPECT_LT(qRed(bottom), 40);
    // Both points lie on row 141, so a gradient running straight down would give them equal reds;
    // a brighter left one has to come from the glow.
    const QRgb glow = tile.pixel(149, 141);
    const QRgb farSide = tile.pixel(440, 141);
    EXPECT_GT(qRed(glow), qRed(farSide));
    EXPECT_EQ(qAlpha(tile.pixel(0, 0)), 0);
    // A darker shadow than the light tile's.
    const QImage light = QtDockIconArtist::tileImage(nullptr, false, nullptr);
    EXPECT_GT(qAlpha(tile.pixel(256, 468)), qAlpha(light.pixel(256, 468)));
}

TEST(DockTile, BackgroundCoversThePortraitStandsOnTheBottom) {
    // To cover a square, this 2:1 picture has to be scaled by its height and cropped at the sides,
    // while the 1:2 portrait below has to fit into its frame whole.
    const QImage background = solid(100, 50, QColor(0, 0, 255));
    const QImage portrait = solid(100, 200, QColor(255, 0, 0));
    const QImage tile = QtDockIconArtist::tileImage(&background, false, &portrait);
    EXPECT_TRUE(near(tile.pixel(60, 256), QColor(0, 0, 255))) << "the wide picture still covers the tile";
    EXPECT_TRUE(near(tile.pixel(256, 60), QColor(0, 0, 255)));
    // Portrait frame: x 83..429, y 91..445; 200 tall fits: 354 px high, 177 wide, centred.
    EXPECT_TRUE(near(tile.pixel(256, 440), QColor(255, 0, 0)));
    // The portrait's scale is the smaller of 346 / 100 and 354 / 200, so 1.77, which puts it at x
    // 167.5 to 344.5 around the centre 256. Column 160 is therefore just beside it, and rows 86,
    // 96, 440 and 451 lie five or six pixels from the ends of the frame.
    EXPECT_TRUE(near(tile.pixel(256, 96), QColor(255, 0, 0)));
    EXPECT_TRUE(near(tile.pixel(256, 86), QColor(0, 0, 255))) << "above the frame";
    EXPECT_TRUE(near(tile.pixel(160, 300), QColor(0, 0, 255))) << "beside the portrait";
    EXPECT_TRUE(near(tile.pixel(256, 451), QColor(0, 0, 255))) << "below the frame";
}

TEST(DockTile, PreviewSquaresFillTheirWholeArea) {
    const DirectoryResourceFolder empty("/nonexistent");
    QtDockIconArtist artist(empty, nullptr);
    const auto lightRef = artist.drawPreviewSquare(nullptr, false, nullptr);
    // Keeping the picture in lightRef holds it alive while its image is read. The cast throws
    // std::bad_cast if the artist returns another type of picture.
    const auto& light = dynamic_cast<const QtDockPicture&>(*lightRef).image();
    ASSERT_EQ(light.size(), QSize(256, 256));
    EXPECT_TRUE(near(light.pixel(0, 0), kLightFill));
    EXPECT_TRUE(near(light.pixel(255, 255), kLightFill));
    const auto darkRef = artist.drawPreviewSquare(nullptr, true, nullptr);
    const auto& dark = dynamic_cast<const QtDockPicture&>(*darkRef).image();
    EXPECT_EQ(qAlpha(dark.pixel(0, 0)), 255);
    EXPECT_GT(qRed(dark.pixel(128, 4)), qRed(dark.pixel(128, 250)));
}

// Hands a stored id straight back and knows no installed pack, so the manager tests depend on the
// pictures and not on a catalogue.
class RecordingPets final : public DockPetSource {
public:
    std::string displayedSkinID(std::string_view stored) const override { return std::string(stored); }
    std::optional<std::int64_t> installedPackVersion(std::string_view) const override { return std::nullopt; }
};

// Wires the manager to the real artist and target over a folder that starts empty; a test adds
// just the pictures it wants found. The manager is declared last and so destroyed first, before
// the objects it was built over.
class DockIconWithBundle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void put(const char* name, const QImage& image) {
        ASSERT_TRUE(image.save(folder.filePath(QString::fromLatin1(name) + ".png")));
    }
    MacDockIconManager& make() {
        bundle = std::make_unique<DirectoryResourceFolder>(folder.path().toStdString());
        artist = std::make_unique<QtDockIconArtist>(*bundle, nullptr);
        target = std::make_unique<QtDockIconTarget>(QIcon(QPixmap::fromImage(solid(32, 32, Qt::green))));
        manager = std::make_unique<MacDockIconManager>(
            MacDockIconManager::Services{defaults, scheme, notifications, pets, *artist, *target});
        return *manager;
    }
    // QIcon does not enlarge a pixmap to the size asked for, so a drawn tile comes back 512 px
    // wide while the green icon from make stays 32 px. Tests for the fallback therefore sample
    // (16, 16), the middle of the small icon.
    QImage shown() const { return target->currentIcon().pixmap(QSize(512, 512)).toImage(); }

    QTemporaryDir folder;
    MemoryDefaults defaults;
    FakeColorScheme scheme;
    NotificationCenter notifications;
    RecordingPets pets;
    std::unique_ptr<DirectoryResourceFolder> bundle;
    std::unique_ptr<QtDockIconArtist> artist;
    std::unique_ptr<QtDockIconTarget> target;
    std::unique_ptr<MacDockIconManager> manager;
};

TEST_F(DockIconWithBundle, NearInDarkDrawsTheLightPictureOnTheDarkTile) {
    put("MacDockIconNear", solid(64, 64, QColor(0, 128, 0)));
    scheme.set(ColorSchemePreference::preferDark);
    make().setStyle(MacDockIconStyle::near);
    const QImage icon = shown();
    ASSERT_EQ(icon.size(), QSize(512, 512));
    EXPECT_TRUE(near(icon.pixel(256, 256), QColor(0, 128, 0)));
    // The light tile's shadow is held to about 61 at this same point, so a higher alpha tells the
    // dark tile's shadow from it.
    EXPECT_GT(qAlpha(icon.pixel(256, 468)), static_cast<int>(0.24 * 255)) << "the dark shadow";
    // Equal cache keys mean that the application's window icon is the very icon the target holds,
    // not a second one drawn alike.
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), target->currentIcon().cacheKey());
}

TEST_F(DockIconWithBundle, PetWithoutPortraitOrPawStyleGiveTheApplicationsOwnIcon) {
    defaults.setString(MacDockIconManager::kCurrentSkinKey, "builtin.77art");
    make().setStyle(MacDockIconStyle::activePet);
    EXPECT_TRUE(near(shown().pixel(16, 16), QColor(Qt::green)));
    put("Diz77V4ArtMaster", solid(40, 80, QColor(255, 0, 0)));
    // The portrait file appeared after the first drawing and no setting has changed since, so the
    // icon has to be applied again to pick it up.
    manager->applyDockIcon(true);
    // A 40 by 80 picture scales to the same 177 by 354 px as in the portrait test, so (256, 440)
    // is on it and (256, 60) is above its frame, where the background shows.
    EXPECT_TRUE(near(shown().pixel(256, 440), QColor(255, 0, 0))) << "Master stands in for the missing Sit";
    EXPECT_TRUE(near(shown().pixel(256, 60), kLightFill)) << "no paper picture: the light fill";
    manager->setStyle(MacDockIconStyle::paw);
    EXPECT_TRUE(near(shown().pixel(16, 16), QColor(Qt::green)));
}

TEST_F(DockIconWithBundle, UnreadablePictureCountsAsMissing) {
    QFile broken(folder.filePath(QStringLiteral("MacDockIconNear.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file exists and begins as a PNG does but holds no picture, so a check for existence
    // alone would accept it. Closing it flushes the text before the manager reads.
    broken.write("\x89PNG\r\n\x1a\n not really");
    broken.close();
    make().setStyle(MacDockIconStyle::near);
    EXPECT_TRUE(near(shown().pixel(16, 16), QColor(Qt::green)));
    EXPECT_EQ(manager->previewImage(MacDockIconStyle::near, ""), nullptr);
}

TEST_F(DockIconWithBundle, MissingPicturesFallBackAsListed) {
    make().setStyle(MacDockIconStyle::near);
    EXPECT_TRUE(near(shown().pixel(16, 16), QColor(Qt::green))) << "no near picture: the application's own icon";
    // Icon and preview end differently when there is nothing to draw: the icon falls back to the
    // application's own, while the preview is null.
    EXPECT_EQ(manager->previewImage(MacDockIconStyle::near, ""), nullptr);
    EXPECT_EQ(manager->previewImage(MacDockIconStyle::paw, ""), nullptr);
    put("MacDockIconPaw", solid(64, 64, QColor(0, 0, 255)));
    scheme.set(ColorSchemePreference::preferDark);
    const auto paw = manager->previewImage(MacDockIconStyle::paw, "");
    ASSERT_NE(paw, nullptr) << "no dark paw: the light one";
    EXPECT_TRUE(near(dynamic_cast<const QtDockPicture&>(*paw).image().pixel(32, 32), QColor(0, 0, 255)));
}

TEST(LumaroAppIcon, TheBundlesPictureOrTheDesktopsDefault) {
    EXPECT_TRUE(lumaroApplicationIcon(DirectoryResourceFolder("/nonexistent")).isNull());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(solid(64, 64, QColor(255, 0, 0)).save(folder.filePath(QStringLiteral("LumaroAppIcon.png"))));
    const QIcon icon = lumaroApplicationIcon(DirectoryResourceFolder(folder.path().toStdString()));
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(near(icon.pixmap(QSize(64, 64)).toImage().pixel(32, 32), QColor(255, 0, 0)));
}

}  // namespace
}  // namespace nappaw

namespace nappaw {
namespace {

// A pack installed by hand: its index and its version folder.
class DockIconPackPortrait : public ::testing::Test {
protected:
    // Lays out an installed pack. The version has to agree in two places, 3 in the index and v3 as
    // the folder name. create_directories also makes the parent folder, without which the index
    // could not be opened for writing.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = std::filesystem::path(folder.path().toStdString()) / "Avatars";
        std::filesystem::create_directories(root / "tabby" / "v3");
        QFile index(QString::fromStdString((root / "installed.json").string()));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(R"([{"packId":"tabby","version":3,"displayName":"Tabby","motionListVersion":"1",)"
                    R"("madeWith":[],"installedAt":0}])");
        index.close();
    }
    std::unique_ptr<CustomAvatarStore> store() {
        return std::make_unique<CustomAvatarStore>(
            CustomAvatarStore::Services{clock, notifications, defaults, nullptr, &decoder, nullptr}, root);
    }
    QString inPack(const char* name) const { return QString::fromStdString((root / "tabby" / "v3" / name).string()); }

    QTemporaryDir folder;
    std::filesystem::path root;
    ManualRunLoop clock;
    NotificationCenter notifications;
    MemoryDefaults defaults;
    QtStillImageDecoder decoder;
};

TEST_F(DockIconPackPortrait, FirstPictureOfThePackInItsOrder) {
    // Written first but searched later than master.png, so a red result shows that the list of
    // names decides and not the order of writing.
    ASSERT_TRUE(solid(20, 40, QColor(0, 0, 255)).save(inPack("preview.png")));
    ASSERT_TRUE(solid(20, 40, QColor(255, 0, 0)).save(inPack("master.png")));
    const auto packs = store();
    const DirectoryResourceFolder empty("/nonexistent");
    QtDockIconArtist artist(empty, packs.get());
    const auto picture = artist.customStill("tabby", MacDockIconManager::kPortraitFileNames);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(near(dynamic_cast<const QtDockPicture&>(*picture).image().pixel(5, 5), QColor(255, 0, 0)));
    EXPECT_EQ(artist.customStill("other", MacDockIconManager::kPortraitFileNames), nullptr);
}

TEST_F(DockIconPackPortrait, LinkOutOfThePackIsNotFollowed) {
    // A readable green picture beside the Avatars folder, so the link is the one reason to pass it
    // over.
    const QString outside = folder.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(solid(20, 40, QColor(0, 255, 0)).save(outside));
    std::filesystem::create_symlink(outside.toStdString(), inPack("sit.png").toStdString());
    // Red in the result means that the search went on after refusing sit.png instead of giving up.
    // The test depends on sit.png coming before poster.png in the list of names.
    ASSERT_TRUE(solid(20, 40, QColor(255, 0, 0)).save(inPack("poster.png")));
    const auto packs = store();
    const DirectoryResourceFolder empty("/nonexistent");
    QtDockIconArtist artist(empty, packs.get());
    const auto picture = artist.customStill("tabby", MacDockIconManager::kPortraitFileNames);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(near(dynamic_cast<const QtDockPicture&>(*picture).image().pixel(5, 5), QColor(255, 0, 0)));
}

}  // namespace
}  // namespace nappaw

namespace nappaw {
namespace {

// A bare skin for filling a catalogue: the id doubles as the display name, and the view is the
// plain base view whatever arguments are given.
class DockPetSkin final : public CharacterSkin {
public:
    explicit DockPetSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::allStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override {
        return std::make_unique<CharacterSkinView>();
    }

private:
    std::string id_;
};

TEST_F(DockIconPackPortrait, DisplayedPetFollowsTheCatalogAndWalking) {
    const auto packs = store();
    NoWidgetReloader widgets;
    SkinCatalog catalog({std::make_shared<DockPetSkin>("builtin.77art"), std::make_shared<DockPetSkin>("builtin.ink"),
                         std::make_shared<DockPetSkin>("builtin.still"), std::make_shared<DockPetSkin>("builtin.11")},
                        defaults, nullptr, notifications, widgets, clock);
    // The catalogue lists builtin.still, so this predicate is what rules it out. It accepts
    // builtin.11, whose replacement below therefore comes from a separate rule.
    SkinCatalogDockPets pets(catalog, [](std::string_view id) { return id != "builtin.still"; }, packs.get());
    EXPECT_EQ(pets.displayedSkinID("builtin.ink"), "builtin.ink");
    EXPECT_EQ(pets.displayedSkinID("builtin.still"), "builtin.77art") << "cannot walk";
    EXPECT_EQ(pets.displayedSkinID("builtin.11"), "builtin.77art") << "withheld here";
    EXPECT_EQ(pets.displayedSkinID("custom.gone"), "builtin.77art") << "not installed";
    EXPECT_EQ(pets.installedPackVersion("tabby"), 3);
    EXPECT_EQ(pets.installedPackVersion("other"), std::nullopt);
}

}  // namespace
}  // namespace nappaw
