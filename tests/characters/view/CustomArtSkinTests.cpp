/*
 * Checks how the pictures in an installed pack become a drawn pet: which file serves which state,
 * how the picture is fitted and mirrored, and what appears when there is none. Each drawing test
 * makes pack folders, saves pictures, then opens the store on the index and asks CustomAvatarSkins
 * for a skin by id. The skin is rendered at a fixed foot point and judged by colour, bounds or
 * mirror symmetry. The last tests call the still image decoder directly with files it has to
 * refuse.
 */
#include "characters/view/CustomArtSkin.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "clips/view/RenderProbe.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/HostilePictures.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;
using S = CharacterState;
constexpr double kArtSize = 100;

// The upper left quarter is clear, for the default size x below 30 and y below 25. This makes the
// picture lopsided, so a missing mirror shows, and gives it an alpha channel that the JPEG test
// removes.
QImage picture(QColor colour, int w = 60, int h = 50) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) image.setPixelColor(x, y, Qt::transparent);
    return image;
}

// A store over a hand-made avatar folder: "installed.json" and one version folder per pack.
struct CustomArtSkinTest : ::testing::Test {
    testing::FixtureArt root;  // used as the avatar root folder
    ManualRunLoop loop;
    NotificationCenter notifications;
    MemoryDefaults standard;
    // Declared before the store, which gets a pointer to it, so the decoder outlives the store.
    QtStillImageDecoder decoder;
    std::unique_ptr<CustomAvatarStore> store;
    // Horizontally in the middle of the 200 wide image, so a mirrored pet stays in place. Art of
    // size 100 covers x from 50 to 150 and y from 70 to 170.
    const QPointF foot{100, 170};

    fs::path packFolder(const std::string& packId) { return root.dir() / packId / "v1"; }
    // Makes an empty version folder. It has to run before savePicture, because QImage::save does
    // not create folders.
    void addPack(const std::string& packId) { fs::create_directories(packFolder(packId)); }
    void savePicture(const std::string& packId, const std::string& file, const QImage& image) {
        image.save(QString::fromStdString((packFolder(packId) / file).string()));
    }
    // Writes the index and only then builds the store over it. The store pointer is null until
    // this has run, so it must come before any CustomAvatarSkins.
    void open(const std::vector<std::string>& packIds) {
        std::ofstream index(root.dir() / "installed.json");
        index << '[';
        for (std::size_t i = 0; i < packIds.size(); ++i)
            index << (i ? "," : "") << R"({"packId":")" << packIds[i] << R"(","version":1,"displayName":"Pack )"
                  << packIds[i] << R"(","motionListVersion":"1","madeWith":[],"installedAt":0})";
        index << ']';
        // Closing flushes the stream; otherwise the store could read an index that is still partly
        // in the buffer.
        index.close();
        store = std::make_unique<CustomAvatarStore>(
            CustomAvatarStore::Services{loop, notifications, standard, nullptr, &decoder, {}}, root.dir());
    }
    QImage render(const CharacterSkin& skin, S state, double squash = 0, PetFacing facing = PetFacing::right) {
        CharacterInput input;
        input.state = state;
        input.frame.squash = squash;
        return testing::renderView(*skin.makeView(input, kArtSize), QSize(200, 200), foot, {}, facing);
    }
    static QColor centreColour(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()); }
};

TEST_F(CustomArtSkinTest, IdleShowsTheLoafWhenThePackHasOneElseTheSit) {
    addPack("mimi");
    addPack("coco");
    savePicture("mimi", "sit.png", picture(Qt::red));
    savePicture("coco", "sit.png", picture(Qt::red));
    savePicture("coco", "loaf.png", picture(Qt::blue));
    open({"mimi", "coco"});
    CustomAvatarSkins skins(*store);
    // The lower right of the picture is opaque: look there.
    const QPointF probePoint = foot + QPointF(20, -20);
    EXPECT_EQ(centreColour(render(*skins.customSkin("custom.mimi"), S::idle), probePoint), QColor(Qt::red));
    EXPECT_EQ(centreColour(render(*skins.customSkin("custom.coco"), S::idle), probePoint), QColor(Qt::blue));
    // The same pack draws its sit for happy, so the loaf is chosen by state and not just because
    // the file exists.
    EXPECT_EQ(centreColour(render(*skins.customSkin("custom.coco"), S::happy), probePoint), QColor(Qt::red));
}

TEST_F(CustomArtSkinTest, OnlyTheLastListTriesThePreview) {
    for (S state : kAllCharacterStates) {
        const auto names = CustomArtCharacterView::fileNames(state);
        const bool triesPreview = std::ranges::find(names, "preview.png") != names.end();
        // These eight states may end at the preview picture. All states, these included, must also
        // list "sit.png", so a pack with only that file can draw every one.
        const bool lastList = state == S::squished || state == S::happy || state == S::waking ||
                              state == S::deflated || state == S::poke || state == S::hit ||
                              state == S::visitOut || state == S::visitIn;
        EXPECT_EQ(triesPreview, lastList) << rawValue(state);
        EXPECT_TRUE(std::ranges::find(names, "sit.png") != names.end()) << rawValue(state);
    }
    EXPECT_EQ(CustomArtCharacterView::fileNames(S::dozing).front(), "curl.png");
    EXPECT_EQ(CustomArtCharacterView::fileNames(S::angry).front(), "backturn.png");
}

TEST_F(CustomArtSkinTest, ASingleJpegServesEveryPoseAndMirrors) {
    addPack("solo");
    // RGB32 has no alpha, so the clear quarter becomes opaque and the bounds cover the whole
    // picture. The file name matches no pose and its extension is in capitals, so it has to be
    // found as the pack's only picture.
    picture(QColor(0, 160, 0)).convertToFormat(QImage::Format_RGB32).save(
        QString::fromStdString((packFolder("solo") / "whatever.JPG").string()), "JPG");
    open({"solo"});
    CustomAvatarSkins skins(*store);
    const auto skin = skins.customSkin("custom.solo");
    ASSERT_TRUE(skin);
    for (S state : kAllCharacterStates) {
        const auto p = testing::probe(render(*skin, state));
        // A JPEG has no alpha: the fitted picture fills the width of the square.
        EXPECT_NEAR(p.bounds.width(), kArtSize, 2) << rawValue(state);
        EXPECT_NEAR(p.centreX(), foot.x(), 1) << rawValue(state);
    }
}

TEST_F(CustomArtSkinTest, PicturesStandOnTheFootLineAndMirror) {
    addPack("mimi");
    // A square picture fills the full 100 points in both directions, so its height can be checked
    // against the art size.
    savePicture("mimi", "sit.png", picture(Qt::red, 50, 50));
    open({"mimi"});
    CustomAvatarSkins skins(*store);
    const auto skin = skins.customSkin("custom.mimi");
    const QImage right = render(*skin, S::happy);
    const auto p = testing::probe(right);
    EXPECT_NEAR(p.bottomEdge(), foot.y(), 1);
    EXPECT_NEAR(p.centreX(), foot.x(), 1);
    EXPECT_NEAR(p.bounds.height(), kArtSize, 1);
    // The left-facing drawing has to be the mirror image of the right-facing one. The clear
    // quarter makes an unmirrored copy fail.
    EXPECT_LT(testing::mirrorMismatch(right, render(*skin, S::happy, 0, PetFacing::left)), 0.01);
}

TEST_F(CustomArtSkinTest, MissingPicturesFallBackToAPawPrint) {
    addPack("empty");
    open({"empty"});
    CustomAvatarSkins skins(*store);
    const auto p = testing::probe(render(*skins.customSkin("custom.empty"), S::idle));
    EXPECT_GT(p.opaque, 200);
    EXPECT_NEAR(p.centreX(), foot.x(), 2);
    // The paw is centred in the art square: 170 less 50 gives y 120, with 10 points of tolerance.
    // It must also stay under half the square's height, which tells it from a fitted picture.
    EXPECT_NEAR((p.bounds.top() + p.bounds.bottom()) / 2.0, foot.y() - kArtSize / 2, 0.1 * kArtSize);
    EXPECT_LT(p.bounds.height(), 0.5 * kArtSize);
}

TEST_F(CustomArtSkinTest, SquashScale) {
    const std::vector<std::tuple<double, double, double>> cases = {
        {0.3, 1.024, 0.976}, {0.9, 1.04, 0.96}, {0.5, 1.04, 0.96}, {-2, 0.96, 1.04}, {0, 1, 1}};
    for (auto [squash, sx, sy] : cases) {
        const auto [x, y] = CustomArtCharacterView::squashScale(squash);
        EXPECT_NEAR(x, sx, 1e-12) << squash;
        EXPECT_NEAR(y, sy, 1e-12) << squash;
    }
}

TEST_F(CustomArtSkinTest, SkinsOfTheInstalledPacks) {
    addPack("mimi");
    addPack("coco");
    open({"mimi", "coco"});
    CustomAvatarSkins skins(*store);
    const auto all = skins.customSkins();
    ASSERT_EQ(all.size(), 2u);
    // Skins come in the order of the index, and an id is "custom." plus the pack id.
    EXPECT_EQ(all[0]->id(), "custom.mimi");
    EXPECT_EQ(all[1]->displayName(), "Pack coco");
    EXPECT_EQ(all[1]->supportedStates().size(), 16u);
    EXPECT_FALSE(skins.customSkin("custom.gone"));
    // After the prefix this leaves "../mimi", a path and not an installed pack id, so no skin is
    // returned even though "mimi" exists. The next line shows that the prefix is required.
    EXPECT_FALSE(skins.customSkin("custom.../mimi"));
    EXPECT_FALSE(skins.customSkin("mimi"));
}

TEST(QtStillImageDecoder, RefusesOversizedAndBrokenFiles) {
    testing::FixtureArt dir;
    QtStillImageDecoder decoder;
    dir.addFile("ok.png", picture(Qt::red, 10, 8));
    // One pixel too wide but only one pixel high, so it is the side limit that refuses it and not
    // the total number of pixels.
    dir.addFile("wide.png", QImage(QtStillImageDecoder::kMaxSidePx + 1, 1, QImage::Format_ARGB32));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is decoded.
    std::ofstream(dir.dir() / "broken.png") << "not a picture";
    const auto ok = decoder.decode(dir.dir() / "ok.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->pixelWidth(), 10);
    EXPECT_FALSE(decoder.decode(dir.dir() / "wide.png"));
    EXPECT_FALSE(decoder.decode(dir.dir() / "broken.png"));
    EXPECT_FALSE(decoder.decode(dir.dir() / "missing.png"));
}

// A pack picture whose chunk lengths promise gigabytes is refused before Qt reads it, also
// inside an icon file, so Qt's PNG handler never sizes a buffer by it.
TEST(QtStillImageDecoder, PicturesWhoseChunksOverrunTheFileNeverReachQt) {
    testing::FixtureArt dir;
    testing::writeBytes(dir.dir() / "sit.png", testing::oversizedChunkPng());
    testing::writeBytes(dir.dir() / "master.ico", testing::iconAround(testing::oversizedChunkPng()));
    // An icon under a .png name: the chunk check has to go by the content, as the extension would
    // point to the wrong format.
    testing::writeBytes(dir.dir() / "loaf.png", testing::iconAround(testing::oversizedChunkPng()));
    QtStillImageDecoder decoder;
    const testing::ImageReaderMessages qt;
    for (const char* name : {"sit.png", "master.ico", "loaf.png"})
        EXPECT_FALSE(decoder.decode(dir.dir() / name)) << name;
    // A failed decode alone could also come from Qt's own reader. That no message was recorded is
    // the sign that Qt was not given the file.
    EXPECT_TRUE(qt.messages().isEmpty()) << qt.messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace nappaw
