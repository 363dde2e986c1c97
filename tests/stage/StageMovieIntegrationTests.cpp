// The stage over real QuickTime files decoded by the FFmpeg backend: the layer model shows
// the right frame at the right place, typing frames decode at their on-screen size, and
// broken files end in the failure path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "StageTestSupport.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "platform/movie/RunUntil.hpp"
#include "support/MovieEncoder.hpp"

namespace nappaw::stagetest {
namespace {

namespace fs = std::filesystem;
using Phase = Diz77ClipStage::Phase;
using testsupport::MovieFixture;

// Small movies are encoded once per suite into a temporary folder, and a test then names them in
// the manifest before makeStage hands that manifest to a catalog and builds the stage. The run
// loop's clock is virtual while the decoder threads take real time, so there are two waits:
// waitFor leaves the clock still, and runUntil moves it on. Frames are told apart by a solid
// colour read from the middle of the visible layer, so a wrong frame shows up as a wrong colour.
constexpr int kSide = 40;

// Allows each channel to differ by 2, so 128 matches 130 but not 131. All four channels must
// agree, alpha included.
bool sameColour(BgraPixel a, BgraPixel b) {
    const auto near = [](int x, int y) { return std::abs(x - y) <= 2; };
    return near(a.b, b.b) && near(a.g, b.g) && near(a.r, b.r) && near(a.a, b.a);
}

class StageMovieTest : public ::testing::Test {
protected:
    // The whole files come first because cut copies and shortens them. The parameterized suite
    // inherits this method, so the folder is built again for that suite after the first one has
    // removed it.
    static void SetUpTestSuite() {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        folder_ = new fs::path(fs::temp_directory_path() / ("lumaro-stage-" + std::to_string(::getpid())));
        fs::create_directories(*folder_);
        write("walk.mov", fixture(10, false));
        write("keys.mov", fixture(12, false));
        write("streaming.mov", fixture(10, true));
        MovieFixture zero = fixture(10, false);
        // The encoded frames stay 40 by 40; the override changes the declared size alone.
        zero.declaredSize = std::pair{0, 0};
        write("zero-size.mov", zero);
        // The index sits behind the frames here, so dropping the second half of the file takes the
        // index away.
        cut("walk.mov", "cut-index.mov", 0.5);
        // With the index in front, keeping 60 percent leaves the index readable and loses frames
        // it still points to.
        cut("streaming.mov", "cut-frames.mov", 0.6);
        std::ofstream(*folder_ / "text.mov") << "this is not a movie\n";
        // Opening the temporary stream is enough to create a file of zero bytes; it closes at the
        // end of the statement.
        std::ofstream(*folder_ / "empty.mov");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code overload reports a failed removal through ec, so cleanup does not throw.
        fs::remove_all(*folder_, ec);
        delete folder_;
    }
    static MovieFixture fixture(int frames, bool indexFirst) {
        MovieFixture f;
        f.width = kSide;
        f.height = kSide;
        f.frameCount = frames;
        // clipFor passes the same 10 to makeClip. If the two part, the tests' sums from seconds to
        // frames no longer hold.
        f.framesPerSecond = 10;
        f.indexFirst = indexFirst;
        return f;
    }
    static void write(const char* name, const MovieFixture& f) {
        auto written = testsupport::writeMovie(*folder_ / name, f);
        // A failed assertion returns from this helper, which is why it is void; the caller carries
        // on with its next line.
        ASSERT_TRUE(written) << name << ": " << written.error();
    }
    static void cut(const char* from, const char* to, double keep) {
        const auto size = fs::file_size(*folder_ / from);
        fs::copy_file(*folder_ / from, *folder_ / to, fs::copy_options::overwrite_existing);
        // The product is cut down to whole bytes: 1001 bytes at 0.5 leave 500.
        fs::resize_file(*folder_ / to, static_cast<std::uintmax_t>(static_cast<double>(size) * keep));
    }

    // The clip is described as 40 by 40 with its foot at (20, 36), the numbers the placement test
    // multiplies out again. The frame count comes from the caller and may differ from what the
    // file holds.
    Diz77ClipInfo clipFor(const std::string& id, const std::string& file, std::int64_t frames) {
        Diz77ClipInfo c = makeClip(id, frames, 10);
        c.url = *folder_ / file;
        c.size = {kSide, kSide};
        c.anchorX = 20;
        c.footY = 36;
        return c;
    }
    // Call this after manifest_ is filled. The density of 2 pixels per point is why expected image
    // widths carry a factor of 2.
    void makeStage() {
        catalog_ = std::make_shared<Diz77ClipCatalog>("test.skin", Diz77ClipRoster{}, manifest_, std::nullopt);
        stage_ = Diz77ClipStage::make({loop_, service_, params_, nullptr}, catalog_);
        stage_->setPixelsPerPoint(2);
        stage_->attachHostLayer(host_, Rect(0, 0, 300, 200), 104);
        stage_->onPlanEnded = [this](const Diz77ClipPlan&) { ++ended_; };
    }
    // Runs posted work, waiting (really) on the decoder threads, until `done` holds; virtual
    // time stands still.
    bool waitFor(const std::function<bool()>& done) { return test::runUntil(loop_, done); }
    // Runs posted work and virtual time in small steps, waiting a little on the decoder
    // threads in between, until `done` holds or the virtual time runs out.
    bool runUntil(const std::function<bool()>& done, double virtualSeconds = 3) {
        for (double t = 0; t <= virtualSeconds; t += 0.01) {
            // The bound of 50 rounds keeps a steady stream of posted work from holding virtual
            // time still for good.
            for (int i = 0; i < 50; ++i) {
                loop_.runPending();
                if (done()) return true;
                // When nothing arrives within the wait, the clock moves on anyway, so timers still
                // fire for a decoder that never answers.
                if (!loop_.waitForPost(0.02)) break;
            }
            loop_.advance(0.01);
        }
        // The last advance comes after the last check in the loop, so the condition is asked once
        // more.
        return done();
    }
    // Gives a default pixel while no slot is visible, so a wait can poll it from the start of a
    // plan.
    BgraPixel shownColour() const {
        const auto i = stage_->visibleIndex();
        if (!i) return {};
        const LayerImage image = stage_->slot(*i).layer->contents();
        return image.pixel(image.width() / 2, image.height() / 2);
    }
    static BgraPixel colourOf(int frame) { return testsupport::premultiplied(testsupport::solidFrameColor(frame)); }

    static fs::path* folder_;
    // Order matters: service_ is built from loop_, and members are destroyed in reverse, so the
    // fixture lets go of its stage before the service and the loop go away.
    ManualRunLoop loop_;
    FfmpegMovieService service_{loop_};
    MacMotionParamsStore params_;
    Diz77ClipManifest manifest_;
    std::shared_ptr<const Diz77ClipCatalog> catalog_;
    std::shared_ptr<Layer> host_ = Layer::make();
    std::shared_ptr<Diz77ClipStage> stage_;
    int ended_ = 0;
};

fs::path* StageMovieTest::folder_ = nullptr;

TEST_F(StageMovieTest, ShowsTheRightFrameAtTheRightPlace) {
    manifest_.clipsByID["walk"] = clipFor("walk", "walk.mov", 10);
    makeStage();
    ASSERT_TRUE(stage_->startPlan(plan({step("walk", 3, 8)})));
    // visibleIndex is dereferenced just below, so the plan has to be playing first.
    ASSERT_TRUE(waitFor([&] { return *stage_->phase() == Phase::playing; }));
    // Frame 3 first, at the on-screen size.
    const auto& slot = stage_->slot(*stage_->visibleIndex());
    ASSERT_TRUE(waitFor([&] { return sameColour(shownColour(), colourOf(3)); }));
    const double k = catalog_->manifest.pointsPerClipPixel(104);
    // Part pixels round up, so a width of 19.2 is decoded as 20.
    const int pixels = static_cast<int>(std::ceil(kSide * k * 2));
    EXPECT_EQ(slot.layer->contents().width(), pixels);
    EXPECT_EQ(slot.layer->opacity(), 1);
    // The foot anchor on the pet's position.
    const auto canvas = catalog_->manifest.canvasSize(104);
    const Rect frame = slot.layer->frame();
    EXPECT_NEAR(frame.minX() + 20 * k, canvas.anchorX, 1e-9);
    EXPECT_NEAR(frame.minY() + 36 * k, canvas.anchorY, 1e-9);
    EXPECT_NEAR(frame.width(), kSide * k, 1e-9);

    // 0.2 s at 10 frames a second is 2 frames, which takes the picture from 3 to 5. Three more
    // reach the exclusive end at 8.
    loop_.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return sameColour(shownColour(), colourOf(5)); }));
    EXPECT_TRUE(runUntil([&] { return ended_ == 1; }));
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StageMovieTest, TypingFramesDecodeAtTheOnScreenSize) {
    manifest_.clipsByID["k1"] = clipFor("k1", "keys.mov", 12);
    Diz77TypingManifest typing;
    typing.clipsByID["k1"] = manifest_.clipsByID["k1"];
    typing.segmentsByClipID["k1"]["loop"] = Diz77TypingSegment{4, 7, false, 4, 7};
    manifest_.typingManifest = typing;
    makeStage();
    stage_->typingOverlay().preloadTyping("k1", "k5");
    // Waits for the preload to stop, not for it to succeed, so a failed preload is caught by the
    // next assertion.
    ASSERT_TRUE(waitFor([&] { return !stage_->typingOverlay().isTypingPreloadRunning(); }));
    ASSERT_TRUE(stage_->typingOverlay().hasTypingFrames("k1"));
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k1", 6));
    const LayerImage image = stage_->typingOverlay().typingFrameLayer()->contents();
    const double k = catalog_->manifest.pointsPerClipPixel(104);
    EXPECT_EQ(image.width(), static_cast<int>(std::ceil(kSide * k * 2)));
    // The 6 counts from the start of the clip and not from the segment's first frame, 4.
    EXPECT_TRUE(sameColour(image.pixel(image.width() / 2, image.height() / 2), colourOf(6)));
}

// The name becomes part of the test's name, so it has to be letters and digits. manifestFrames is
// what the manifest claims, whatever the file contains.
struct BadFileCase {
    const char* name;
    const char* file;
    std::int64_t manifestFrames;
};

class StageBadMovieTest : public StageMovieTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(StageBadMovieTest, EndsIdleWithoutAPlanEnd) {
    manifest_.clipsByID["bad"] = clipFor("bad", GetParam().file, GetParam().manifestFrames);
    manifest_.clipsByID["walk"] = clipFor("walk", "walk.mov", 10);
    makeStage();
    // The world's once-a-second check runs alongside, as it does in the app.
    const auto idle = [&] {
        // The check is part of the condition, so it runs at every poll. Its 6 seconds of grace
        // outlast the 3 virtual seconds of runUntil, so running out of time cannot be what stops
        // the stage.
        stage_->stopIfOverdue(6);
        return *stage_->phase() == Phase::idle;
    };
    // The plan is accepted although the file is bad, since the fault shows up only once the movie
    // is opened or decoded.
    ASSERT_TRUE(stage_->startPlan(plan({step("bad")})));
    EXPECT_TRUE(runUntil(idle));
    EXPECT_FALSE(*stage_->isVideoVisible());
    // A broken next step stops a running plan the same way.
    ASSERT_TRUE(stage_->startPlan(plan({step("walk"), step("bad")})));
    EXPECT_TRUE(runUntil(idle));
    // A plan that plays through also ends idle; the count of zero is what tells a failure from a
    // normal end.
    EXPECT_EQ(ended_, 0);
}

// In the last case walk.mov itself is whole: it holds 10 frames, and the manifest's claim of 20 is
// what makes it fail.
INSTANTIATE_TEST_SUITE_P(Files, StageBadMovieTest,
                         ::testing::Values(BadFileCase{"missing", "nothing-here.mov", 10},
                                           BadFileCase{"notAMovie", "text.mov", 10},
                                           BadFileCase{"empty", "empty.mov", 10},
                                           BadFileCase{"truncatedIndex", "cut-index.mov", 10},
                                           BadFileCase{"truncatedFrames", "cut-frames.mov", 10},
                                           BadFileCase{"zeroSizeFrames", "zero-size.mov", 10},
                                           BadFileCase{"fewerFramesThanTheManifest", "walk.mov", 20}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::stagetest
