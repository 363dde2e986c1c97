/*
 * Writes small picture files into a temporary folder and checks what the asynchronous loader and
 * the direct decode function make of them. The loader answers through the run loop, so the first
 * test has to pump that loop before it can look at pixels. The other tests call the decode
 * function directly and expect an empty image for every file it refuses.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>

#include "linux/QtStageImageLoader.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/HostilePictures.hpp"

using namespace nappaw;
namespace fs = std::filesystem;

namespace {
// The process id keeps test programs running side by side apart. Within one process each call
// gives the same path, so a test removes the folder when it is done.
fs::path tempFolder() {
    const fs::path p = fs::temp_directory_path() / ("lumaro-stageimg-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}
}  // namespace

TEST(QtStageImageLoader, DecodesPremultipliedBgraOffTheMainThreadAndAnswersOnIt) {
    const fs::path folder = tempFolder();
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(255, 0, 0, 128));  // half-transparent red
    source.setPixelColor(0, 0, QColor(0, 0, 255, 255));
    ASSERT_TRUE(source.save(QString::fromStdString((folder / "mask.png").string())));

    ManualRunLoop loop;
    QtStageImageLoader loader(loop);
    std::optional<LayerImage> got;
    loader.load(folder / "mask.png", [&](LayerImage image) { got = std::move(image); });
    EXPECT_FALSE(got) << "never answered inside load()";
    for (int i = 0; i < 50 && !got; ++i) {
        loop.waitForPost(0.1);
        loop.runPending();
    }
    ASSERT_TRUE(got);
    ASSERT_EQ(got->width(), 3);
    ASSERT_EQ(got->height(), 2);
    const auto bytes = got->bytes();
    // Bytes run blue, green, red, alpha, so the opaque blue pixel at (0, 0) reads 255, 0, 0, 255.
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(bytes[4 + 3], 128);
    // The second pixel starts at byte 4 and its red is at offset 2: 255 * 128 / 255 = 128, with 1
    // allowed for rounding.
    EXPECT_NEAR(bytes[4 + 2], 128, 1) << "red is premultiplied by alpha";
    fs::remove_all(folder);
}

TEST(QtStageImageLoader, MissingBrokenAndOversizedFilesGiveTheEmptyImage) {
    const fs::path folder = tempFolder();
    std::ofstream(folder / "broken.png") << "not a picture";
    // One pixel too wide but only one high, so the side limit is exceeded while the picture stays
    // tiny.
    QImage huge(kMaxStageImageSide + 1, 1, QImage::Format_ARGB32);
    huge.fill(Qt::white);
    ASSERT_TRUE(huge.save(QString::fromStdString((folder / "huge.png").string())));
    for (const char* name : {"missing.png", "broken.png", "huge.png"})
        EXPECT_TRUE(decodeStageImage(folder / name).empty()) << name;
    fs::remove_all(folder);
}

// A pack or a download may hold a PNG whose chunk lengths promise gigabytes: it is refused
// before Qt reads it, also inside an icon file, so Qt's PNG handler never sizes a buffer by
// it. Only PNG and JPEG files are read at all.
TEST(QtStageImageLoader, PicturesWhoseChunksOverrunTheFileNeverReachQt) {
    const fs::path folder = tempFolder();
    nappaw::testing::writeBytes(folder / "chunk.png", nappaw::testing::oversizedChunkPng());
    // The same bytes without a suffix, so the refusal cannot hinge on the file name.
    nappaw::testing::writeBytes(folder / "chunk", nappaw::testing::oversizedChunkPng());
    nappaw::testing::writeBytes(folder / "chunk.ico",
                                nappaw::testing::iconAround(nappaw::testing::oversizedChunkPng()));
    const nappaw::testing::ImageReaderMessages qt;
    for (const char* name : {"chunk.png", "chunk", "chunk.ico"})
        EXPECT_TRUE(decodeStageImage(folder / name).empty()) << name;
    // An empty image would also result if Qt tried the file and failed; the lack of messages tells
    // the two apart.
    EXPECT_TRUE(qt.messages().isEmpty()) << qt.messages().join(QLatin1Char('\n')).toStdString();
    fs::remove_all(folder);
}
