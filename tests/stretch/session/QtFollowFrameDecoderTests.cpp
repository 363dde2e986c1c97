/*
 * Runs the Qt frame decoder on real files and real worker threads. Direct decoding is checked for
 * pixel format, size and the refusal of unusable files; queued loads are checked for order,
 * cancelling and shutdown. A worker's result is posted to the manual loop and reaches its callback
 * when the test runs that loop, so the tests alternate between waiting for a post and running what
 * is pending. The last test joins decoder, bundle and frame cache.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <unistd.h>

#include <fstream>

#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacFollowFrames.hpp"
#include "stretch/view/QtFollowFrameDecoder.hpp"
#include "support/HostilePictures.hpp"

namespace nappaw {
namespace {

// Each test gets a fresh directory with one good picture and one broken file. The process id in
// the name keeps test processes that run at the same time out of each other's files.
class QtFollowFrameDecoderTest : public ::testing::Test {
protected:
    QtFollowFrameDecoderTest() {
        dir = std::filesystem::temp_directory_path() / ("lumaro-follow-decoder-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        QImage image(30, 20, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 10, 255));
        // One half-transparent pixel in an opaque picture; it is the one that tells premultiplied
        // from plain colour.
        image.setPixelColor(0, 0, QColor(0, 0, 255, 128));
        image.save(QString::fromStdString((dir / "f77phone_yaw_045.png").string()), "PNG");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(dir / "garbage.png") << "not a picture at all";
    }
    ~QtFollowFrameDecoderTest() override { std::filesystem::remove_all(dir); }

    // Runs posted completions until count have arrived (bounded real wait for the workers).
    void waitFor(const int& arrived, int count) {
        for (int i = 0; i < 200 && arrived < count; ++i) {
            loop.waitForPost(0.05);
            loop.runPending();
        }
    }

    std::filesystem::path dir;
    ManualRunLoop loop;
};

TEST_F(QtFollowFrameDecoderTest, DecodesAPngIntoPremultipliedPixelsAtItsPixelSize) {
    QtFollowFrameDecoder decoder(loop);
    const LayerImage image = decoder.decode(dir / "f77phone_yaw_045.png");
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.width(), 30);
    EXPECT_EQ(image.height(), 20);
    // The fill colour was given as red 200, green 40, blue 10; here it reads in blue, green, red
    // order. At full alpha premultiplying changes nothing.
    EXPECT_EQ(image.pixel(5, 5), (BgraPixel{10, 40, 200, 255}));
    const BgraPixel corner = image.pixel(0, 0);
    EXPECT_EQ(corner.a, 128);
    // Blue 255 at alpha 128 becomes 255 * 128 / 255 = 128. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(corner.b, 128, 1);  // colour multiplied by alpha
}

// Frames may be stored with alpha, with a palette, opaque or grey; each reads back as
// premultiplied BGRA at its pixel size.
TEST_F(QtFollowFrameDecoderTest, EveryStoredPixelFormatReadsBackPremultiplied) {
    QImage source(12, 7, QImage::Format_ARGB32);
    source.fill(QColor(200, 40, 10, 255));
    source.setPixelColor(0, 0, QColor(0, 0, 255, 128));
    // A fully transparent pixel, to go with the half-transparent one and the opaque fill. The
    // three points compared below cover one of each.
    source.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    struct Case {
        const char* name;
        QImage image;
        bool hasAlpha;
    };
    const std::vector<Case> cases{
        {"argb", source, true},
        {"palette", source.convertToFormat(QImage::Format_Indexed8), true},
        {"opaque", source.convertToFormat(QImage::Format_RGB32), false},
        {"grey", source.convertToFormat(QImage::Format_Grayscale8), false},
    };
    QtFollowFrameDecoder decoder(loop);
    for (const auto& c : cases) {
        const auto file = dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(c.image.save(QString::fromStdString(file.string()), "PNG")) << c.name;
        const LayerImage image = decoder.decode(file);
        ASSERT_FALSE(image.empty()) << c.name;
        EXPECT_EQ(image.width(), 12) << c.name;
        EXPECT_EQ(image.height(), 7) << c.name;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {5, 5}}) {
            // The expected value comes from the converted picture and not from source, so whatever
            // the conversion to grey or to opaque changed is already part of it.
            const QRgb expected = qPremultiply(c.image.pixel(x, y));
            const BgraPixel got = image.pixel(x, y);
            EXPECT_EQ(got.a, qAlpha(expected)) << c.name << " " << x;
            EXPECT_NEAR(got.r, qRed(expected), 1) << c.name << " " << x;
            EXPECT_NEAR(got.g, qGreen(expected), 1) << c.name << " " << x;
            EXPECT_NEAR(got.b, qBlue(expected), 1) << c.name << " " << x;
        }
        // If a conversion lost the alpha channel, the expected value would lose it too and the
        // comparison above would still pass. This check names the transparent pixel outright.
        if (c.hasAlpha) {
            EXPECT_EQ(image.pixel(1, 0).a, 0) << c.name;
        }
    }
}

TEST_F(QtFollowFrameDecoderTest, MissingOrUndecodableFilesGiveTheEmptyImage) {
    QtFollowFrameDecoder decoder(loop);
    EXPECT_TRUE(decoder.decode(dir / "garbage.png").empty());
    EXPECT_TRUE(decoder.decode(dir / "absent.png").empty());
}

TEST_F(QtFollowFrameDecoderTest, OversizedHeaderIsRefusedBeforeDecoding) {
    // A PNG header claiming 100000 x 100000 pixels, with no pixel data behind it.
    const unsigned char header[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                    0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0xA8, 0x52, 0x0B, 0xC8};
    // Binary mode keeps the line-feed bytes in the header as they are on every platform.
    std::ofstream(dir / "huge.png", std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    QtFollowFrameDecoder decoder(loop);
    EXPECT_TRUE(decoder.decode(dir / "huge.png").empty());
}

// A frame whose chunk lengths promise gigabytes is refused before Qt reads it, also inside
// an icon file, so Qt's PNG handler never sizes a buffer by it.
TEST_F(QtFollowFrameDecoderTest, FramesWhoseChunksOverrunTheFileNeverReachQt) {
    testing::writeBytes(dir / "chunk.png", testing::oversizedChunkPng());
    testing::writeBytes(dir / "chunk.ico", testing::iconAround(testing::oversizedChunkPng()));
    // The same icon bytes under a .png name, so the check cannot depend on the file extension.
    testing::writeBytes(dir / "icon.png", testing::iconAround(testing::oversizedChunkPng()));
    QtFollowFrameDecoder decoder(loop, 1);
    // Has to exist before the decoding starts. An empty result alone could also mean that Qt
    // opened the file and gave up, which is why the absence of messages is checked as well.
    const testing::ImageReaderMessages qt;
    for (const char* name : {"chunk.png", "chunk.ico", "icon.png"})
        EXPECT_TRUE(decoder.decode(dir / name).empty()) << name;
    EXPECT_TRUE(qt.messages().isEmpty()) << qt.messages().join(QLatin1Char('\n')).toStdString();
}

TEST_F(QtFollowFrameDecoderTest, QueuedLoadsReportOnTheMainLoopAndCancelledOnesNever) {
    // A single worker makes the order of the results predictable: the veryHigh picture comes
    // before the normal one.
    QtFollowFrameDecoder decoder(loop, 1);
    int arrived = 0;
    std::vector<int> sizes;
    auto cancelled = std::make_shared<FollowFrameTicket>();
    // Cancelled before it is queued, so the outcome does not depend on how fast the worker is.
    // Were it to report all the same, a -1 would show up in sizes.
    cancelled->cancel();
    decoder.enqueue(cancelled, dir / "f77phone_yaw_045.png", FollowFramePriority::veryHigh,
                    [&](LayerImage) { ++arrived; sizes.push_back(-1); });
    decoder.enqueue(std::make_shared<FollowFrameTicket>(), dir / "f77phone_yaw_045.png", FollowFramePriority::veryHigh,
                    [&](LayerImage image) {
                        ++arrived;
                        sizes.push_back(image.width());
                    });
    // A file that cannot be decoded still reports, with an empty image. A caller needs that to
    // stop waiting for the frame and remember it as failed.
    decoder.enqueue(std::make_shared<FollowFrameTicket>(), dir / "garbage.png", FollowFramePriority::normal,
                    [&](LayerImage image) {
                        ++arrived;
                        sizes.push_back(image.empty() ? 0 : image.width());
                    });
    EXPECT_EQ(arrived, 0);  // never inside enqueue()
    waitFor(arrived, 2);
    // 30 is the width of the good picture and 0 stands for the empty image.
    EXPECT_EQ(sizes, (std::vector<int>{30, 0}));
}

TEST_F(QtFollowFrameDecoderTest, DestroyingWithLoadsQueuedJoinsItsWorkersWithoutHanging) {
    // Lives outside the inner block because completions posted before the decoder is destroyed may
    // still run afterwards and write to it.
    int arrived = 0;
    {
        QtFollowFrameDecoder decoder(loop, 2);
        for (int i = 0; i < 50; ++i)
            decoder.enqueue(std::make_shared<FollowFrameTicket>(), dir / "f77phone_yaw_045.png",
                            FollowFramePriority::normal, [&](LayerImage) { ++arrived; });
    }
    loop.runPending();
    // How many loads finish before the destructor runs depends on timing, so any number up to 50
    // is accepted.
    EXPECT_LE(arrived, 50);
    EXPECT_EQ(loop.pendingPosts(), 0u);
}


// The whole path: frames queued nearest first on the pool, decoded from real files and
// handed back through the main loop into the active clip's cache.
TEST_F(QtFollowFrameDecoderTest, FramesOfTheActiveClipArriveThroughTheMainLoop) {
    const auto folder = dir / std::string(kFollowFrameFolder);
    std::filesystem::create_directories(folder);
    for (const char* prefix : {"f77phone_roll", "f77buds_roll"}) {
        for (int i = 0; i < FollowClipMeta::kAxisFrameCount; ++i) {
            QImage frame(6, 4, QImage::Format_ARGB32);
            // The colour identifies the frame: red is its index and blue tells the clips apart,
            // 200 for buds and 20 for phone. The string_view compares the text, where comparing
            // the char pointers would not.
            frame.fill(QColor(i, 10, std::string_view(prefix) == "f77buds_roll" ? 200 : 20, 255));
            ASSERT_TRUE(frame.save(QString::fromStdString(
                (folder / (FollowClipMeta::frameResourceName(prefix, i) + ".png")).string())));
        }
    }
    DirectoryResourceFolder bundle(dir);
    QtFollowFrameDecoder decoder(loop);
    MacFollowFrames frames(bundle, decoder);
    frames.prefetch("f77phone_roll", 45, 91, false);
    EXPECT_TRUE(frames.cache().empty());  // nothing decodes on the caller's thread
    // Completions run inside runPending() on this thread, so the pending count can be read here
    // without a lock. The loop gives up after about 20 s.
    for (int i = 0; i < 400 && frames.pendingCount() > 0; ++i) {
        loop.waitForPost(0.05);
        loop.runPending();
    }
    ASSERT_EQ(frames.cache().size(), 91u);
    // Red 7 shows that the image was filed under its own index, whatever order the workers
    // finished in.
    EXPECT_EQ(frames.cache().at(7).pixel(0, 0), (BgraPixel{20, 10, 7, 255}));

    // Switching clips while loads are out: whatever of the old clip still arrives is dropped.
    frames.prefetch("f77buds_roll", 45, 91, false);
    frames.prefetch("f77phone_roll", 45, 91, false);
    frames.prefetch("f77buds_roll", 45, 91, false);
    for (int i = 0; i < 400 && frames.pendingCount() > 0; ++i) {
        loop.waitForPost(0.05);
        loop.runPending();
    }
    // Runs completions that were posted after the count reached zero, so that a late phone frame
    // would have its chance to do damage before the checks.
    loop.runPending();
    EXPECT_EQ(frames.activePrefix(), "f77buds_roll");
    EXPECT_EQ(frames.cache().size(), 91u);
    // Loads cancelled by the switches must not be remembered as failures, or their frames would be
    // missing from then on.
    EXPECT_TRUE(frames.failedIndices().empty());
    for (const auto& [index, image] : frames.cache()) EXPECT_EQ(image.pixel(0, 0).b, 200) << index;
}

}  // namespace
}  // namespace nappaw
