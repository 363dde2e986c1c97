/*
 * Runs enrichVisualHints and the slice helpers against a painted fake screen, so no real capture
 * or real waiting is involved. A test paints areas, builds a scan with scanOf and passes it to
 * enrich, which drives the shared run loop until the result callback fires. FakeScreen answers
 * each capture through a posted task and records what was asked, so the tests check which captures
 * were made as well as the hints. Areas have to be painted before enrich is called, because
 * colours are looked up at the moment of the request.
 */
#include <gtest/gtest.h>

#include "ScanFixture.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "webplay/scan/MacWebVisualHints.hpp"

namespace nappaw {
namespace {

using namespace testing_scan;

// A screen of painted areas: a capture whose centre lies in an area gets that area's next
// colour (areas with two colours alternate: a moving picture); elsewhere nothing.
struct FakeScreen {
    struct Area {
        Rect quartz;
        std::vector<BgraPixel> colours;
        // Counts the captures that hit this area and is not reset between enrich calls. With two
        // colours, captures 0, 1, 2 give colours 0, 1, 0.
        std::size_t next = 0;
    };
    // Held by reference, so the loop has to outlive the screen.
    ManualRunLoop& loop;
    std::vector<Area> areas;
    std::vector<Rect> captured;
    std::vector<std::vector<std::uint32_t>> excluded;

    // The returned function keeps a pointer to this screen, so the screen must not move or die
    // while a scan is using it.
    MacWebSliceCapture capture() {
        return [this](Rect rect, std::vector<std::uint32_t> excluding,
                      std::function<void(std::optional<LayerImage>)> done) {
            // Recorded before any area is looked up, so captures that find nothing count too.
            captured.push_back(rect);
            excluded.push_back(excluding);
            std::optional<LayerImage> picture;
            for (Area& a : areas) {
                // Skipping an area without colours also keeps the modulo below from dividing by
                // zero. The first match in list order wins.
                if (!a.quartz.contains(rect.center()) || a.colours.empty()) continue;
                const BgraPixel c = a.colours[a.next++ % a.colours.size()];
                // The picture has the size of the requested slice, with fractions cut off.
                picture = LayerImage::filled(static_cast<int>(rect.width()), static_cast<int>(rect.height()), c);
                break;
            }
            // Answering from a posted task means done never runs inside the capture call. If no
            // area matched, picture is still empty, which stands for a failed capture.
            loop.post([done = std::move(done), picture] { done(picture); });
        };
    }
};

// Three equal channels make the expected brightness simply v / 255.
BgraPixel grey(std::uint8_t v) { return {v, v, v, 255}; }

// Builds the scan that a page with these elements would give. Permission is granted by default, so
// a test that wants a refusal has to take it away.
MacWebScanResult scanOf(const std::vector<std::pair<Rect, WebElementKind>>& elements,
                        std::vector<AxVideoCandidate> candidates = {}) {
    MacWebScanResult scan;
    scan.ownerPID = kBrowserPID;
    scan.windowID = kBrowserWindowID;
    scan.windowQuartzRect = kWindowRect;
    scan.windowPlaygroundRect = testSpace().playgroundRect(kWindowRect);
    WebPageSnapshotFields f;
    f.petSize = kPetSize;
    f.hasVisualSlicePermission = true;
    // Elements get ids 100, 101 and so on in list order, which lets a test tell which element a
    // map entry came from.
    std::uint64_t id = 100;
    for (const auto& [quartz, kind] : elements) {
        const WebElementRect rect = playground(quartz, kind);
        f.elements.push_back(rect);
        // Both maps use the whole element value as key. An element whose hint changes is therefore
        // a different key, and its entries have to move with it.
        scan.quartzByElement[rect] = quartz;
        scan.axElementByRect[rect] = AccessibleElement{id++};
    }
    scan.snapshot = WebPageSnapshot(f);
    scan.videoCandidates = std::move(candidates);
    return scan;
}

// The caller picks the id, so a video made from a candidate can be traced back to it.
AxVideoCandidate candidate(Rect quartz, std::uint64_t id) {
    return {playground(quartz, WebElementKind::video), quartz, AccessibleElement{id}};
}

class HintsTest : public ::testing::Test {
protected:
    ManualRunLoop loop;
    // Refers to loop, which therefore has to be declared above it.
    FakeScreen screen{loop, {}, {}, {}};
    // Read through a callback each time the code asks, not copied into the request.
    bool cancelled = false;

    MacWebScanResult enrich(const MacWebScanResult& scan, bool brightness, bool motion) {
        MacWebVisualHintsRequest request;
        request.sampleImageBrightness = brightness;
        request.detectVideoMotion = motion;
        // An arbitrary window number that the tests expect to find again in FakeScreen's excluded
        // lists.
        request.excludingWindowIDs = {4711};
        request.petSize = kPetSize;
        request.isCancelled = [this] { return cancelled; };
        std::optional<MacWebScanResult> out;
        enrichVisualHints(loop, screen.capture(), scan, request, [&](MacWebScanResult r) { out = std::move(r); });
        // Captures and the waits between motion slices run in virtual time.
        for (int i = 0; i < 100 && !out; ++i) {
            // Tasks that are ready run first, and time jumps to the next timer only if there is
            // still no result. The limit of 100 rounds turns a callback that never comes into a
            // failed check instead of a hang.
            loop.runPending();
            if (!out) loop.runNextTimer();
        }
        EXPECT_TRUE(out);
        return out.value_or(MacWebScanResult{});
    }
};

const Rect kDark{150, 150, 300, 200};
const Rect kBright{500, 150, 300, 200};

TEST_F(HintsTest, DarkAndBrightPicturesGetOrderedBrightness) {
    screen.areas = {{kDark, {grey(30)}}, {kBright, {grey(230)}}};
    const MacWebScanResult r =
        enrich(scanOf({{kDark, WebElementKind::image}, {kBright, WebElementKind::image}}), true, false);
    ASSERT_EQ(r.snapshot.elements.size(), 2u);
    const WebElementRect& dark = r.snapshot.elements[0];
    const WebElementRect& bright = r.snapshot.elements[1];
    ASSERT_TRUE(dark.brightnessHint && bright.brightnessHint);
    EXPECT_NEAR(*dark.brightnessHint, 30.0 / 255, 1e-6);
    EXPECT_NEAR(*bright.brightnessHint, 230.0 / 255, 1e-6);
    // Every capture leaves out the given windows and looks at the picture's middle.
    ASSERT_EQ(screen.captured.size(), 2u);
    // The slice is 40 % of each side around the centre: 300 x 200 gives 120 x 80, and the centre
    // (300, 250) minus half of that gives (240, 210).
    EXPECT_EQ(screen.captured[0], (Rect{240, 210, 120, 80}));
    EXPECT_EQ(screen.excluded[0], std::vector<std::uint32_t>{4711});
}

TEST_F(HintsTest, HintedElementsAreFoundInBothMapsUnderTheirNewValue) {
    screen.areas = {{kDark, {grey(30)}}};
    const MacWebScanResult scan = scanOf({{kDark, WebElementKind::image}});
    const MacWebScanResult r = enrich(scan, true, false);
    const WebElementRect& hinted = r.snapshot.elements.at(0);
    EXPECT_EQ(r.quartzByElement.at(hinted), kDark);
    EXPECT_EQ(r.axElementByRect.at(hinted), AccessibleElement{100});
    // The entry under the unhinted value must be gone, not merely joined by a new one.
    EXPECT_FALSE(r.quartzByElement.contains(scan.snapshot.elements[0]));
    EXPECT_FALSE(r.axElementByRect.contains(scan.snapshot.elements[0]));
}

TEST_F(HintsTest, PicturesSmallerThanOneAndAHalfPetsAreNotLookedAt) {
    // The two pictures differ only in width, 149 against 150, so the limit itself is accepted.
    screen.areas = {{Rect{150, 150, 149, 100}, {grey(30)}}, {Rect{500, 150, 150, 100}, {grey(30)}}};
    const MacWebScanResult r = enrich(
        scanOf({{Rect{150, 150, 149, 100}, WebElementKind::image}, {Rect{500, 150, 150, 100}, WebElementKind::image}}),
        true, false);
    EXPECT_FALSE(r.snapshot.elements[0].brightnessHint);
    EXPECT_TRUE(r.snapshot.elements[1].brightnessHint);
    // One capture shows that the small picture was turned away before capturing, not measured and
    // then dropped.
    EXPECT_EQ(screen.captured.size(), 1u);
}

TEST_F(HintsTest, FailedCaptureKeepsThePictureAsItWas) {
    const MacWebScanResult scan = scanOf({{kDark, WebElementKind::image}});  // nothing painted there
    const MacWebScanResult r = enrich(scan, true, false);
    EXPECT_EQ(r.snapshot.elements, scan.snapshot.elements);
    EXPECT_EQ(r.quartzByElement, scan.quartzByElement);
}

TEST_F(HintsTest, RefusedWithoutPermissionOrWithAPasswordFieldOrWithoutFlags) {
    screen.areas = {{kDark, {grey(30)}}};
    MacWebScanResult scan = scanOf({{kDark, WebElementKind::image}});
    EXPECT_EQ(enrich(scan, false, false).snapshot, scan.snapshot);
    // Takes the snapshot's fields into an editable copy, from which a new snapshot is built for
    // each case.
    WebPageSnapshotFields f = scan.snapshot;
    f.hasVisualSlicePermission = false;
    scan.snapshot = WebPageSnapshot(f);
    EXPECT_EQ(enrich(scan, true, true).snapshot, scan.snapshot);
    // Permission is given back so that the password field alone is the reason for the next
    // refusal.
    f.hasVisualSlicePermission = true;
    f.isSecureInputFocused = true;
    scan.snapshot = WebPageSnapshot(f);
    EXPECT_EQ(enrich(scan, true, true).snapshot, scan.snapshot);
    // The screen is shared by all three calls, so this one check covers each of them.
    EXPECT_TRUE(screen.captured.empty());
}

const Rect kVideo{150, 150, 400, 225};

TEST_F(HintsTest, MovingVideoIsAnimatingAndAStillOneIsNot) {
    // The first area shows 20 and then 200 on its two slices, while the second shows 90 both
    // times.
    screen.areas = {{kVideo, {grey(20), grey(200)}}, {Rect{600, 150, 400, 225}, {grey(90)}}};
    const MacWebScanResult r = enrich(
        scanOf({{kVideo, WebElementKind::video}, {Rect{600, 150, 400, 225}, WebElementKind::video}}), false, true);
    EXPECT_TRUE(r.snapshot.elements[0].isAnimatingHint);
    EXPECT_FALSE(r.snapshot.elements[1].isAnimatingHint);
    // Two slices for each of the two videos.
    EXPECT_EQ(screen.captured.size(), 4u);
    // 40 % of 400 x 225 is 160 x 90, around the centre (350, 262.5).
    EXPECT_EQ(screen.captured[0], (Rect{270, 217.5, 160, 90}));
}

TEST_F(HintsTest, CancelledTaskAnswersNotAnimatingAndStillFinishes) {
    screen.areas = {{kVideo, {grey(20), grey(200)}}};
    // Set before the scan starts. The colours would differ between two slices, so a false hint can
    // only come from the cancellation.
    cancelled = true;
    const MacWebScanResult r = enrich(scanOf({{kVideo, WebElementKind::video}}), false, true);
    ASSERT_EQ(r.snapshot.elements.size(), 1u);
    EXPECT_FALSE(r.snapshot.elements[0].isAnimatingHint);
    EXPECT_EQ(screen.captured.size(), 1u);  // the second slice is never taken
}

TEST_F(HintsTest, OnlyTheFirstTwoCandidatesAreTestedAndOnlyMovingOnesBecomeVideos) {
    const Rect a{150, 150, 300, 200};
    const Rect b{500, 150, 300, 200};
    const Rect c{150, 400, 300, 200};
    // The third candidate moves as well, so its absence from the result comes from the limit of
    // two and not from a still picture.
    screen.areas = {{a, {grey(20), grey(200)}}, {b, {grey(90)}}, {c, {grey(20), grey(200)}}};
    const MacWebScanResult r =
        enrich(scanOf({}, {candidate(a, 7), candidate(b, 8), candidate(c, 9)}), false, true);
    // The expected value carries no brightness and a true animating hint. It has to match in full,
    // since it is also the key for both map lookups below.
    const WebElementRect video(playground(a, WebElementKind::video).rect(), WebElementKind::video, std::nullopt, true);
    ASSERT_EQ(r.snapshot.elements, std::vector{video});
    EXPECT_EQ(r.axElementByRect.at(video), AccessibleElement{7});
    EXPECT_EQ(r.quartzByElement.at(video), a);
    // The candidate list is passed on whole, including those that were untested or still.
    EXPECT_EQ(r.videoCandidates.size(), 3u);
    // Two slices for each of the two tested candidates; the third is never captured.
    EXPECT_EQ(screen.captured.size(), 4u);
}

TEST_F(HintsTest, SlicesOfAnySizeReduceToTheMeasuredSlice) {
    EXPECT_TRUE(downsampleSlice(LayerImage{}).empty());
    // With nothing to measure the answer is the middle value, neither dark nor bright.
    EXPECT_DOUBLE_EQ(sliceBrightness(LayerImage{}), 0.5);
    // 8 x 4 is smaller than the target, so this also covers enlarging. A single colour keeps the
    // expected bytes independent of how pixels are blended.
    const std::vector<std::uint8_t> slice = downsampleSlice(LayerImage::filled(8, 4, BgraPixel{10, 20, 30, 255}));
    // 24 x 16 pixels of four bytes, 1536 in all, whatever the size of the input.
    ASSERT_EQ(slice.size(), 24u * 16u * 4u);
    // The pixel is given as blue 10, green 20, red 30, so the reduction also swaps red and blue.
    EXPECT_EQ(slice[0], 30);  // red first
    EXPECT_EQ(slice[1], 20);
    EXPECT_EQ(slice[2], 10);
    EXPECT_EQ(slice[3], 255);
}

}  // namespace
}  // namespace nappaw
