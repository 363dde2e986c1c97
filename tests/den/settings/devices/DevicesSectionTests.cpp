// The devices card's states, the device row's geometry and the clipboard pairing flow,
// over a steered presence store and a fake clipboard.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "den/settings/devices/MacDeviceRowGeometry.hpp"
#include "den/settings/devices/MacDevicesBlock.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "DevicesFakes.hpp"

namespace nappaw {
namespace {

// Exercises the devices card on three levels: the pure function that turns facts into a block of
// texts and flags, the section's actions, and the arithmetic that places the device pictures. In
// the action tests the section calls a fake store that holds every completion until the test runs
// it, so facts can change between a request and its answer. The status line and the busy flag live
// in the den's state, which the test and the section share, and the block is composed afresh from
// that state and the store's facts. Tests therefore arrange facts first, act, then answer, and
// read the result.
constexpr const char* kUnpairedSubtitle = "点下面出二维码，用 iPhone 相机扫一下就能连上，原有小鱼干会自动合并。";
constexpr const char* kFailureLine = "配对没成功，可在手机上重新生成一次再试。";
constexpr const char* kEmptyLine = "剪贴板里还没有配对码。";

// Takes paired before follow, while the struct is filled with location and follow first. Both are
// bools, so swapping them still compiles and quietly describes another situation.
MacDevicesFacts devicesFacts(bool paired, bool follow, MacPetLocation location, int watches, bool otherDevice = false,
                             bool canResume = false) {
    return {location, follow, paired, watches, otherDevice, canResume};
}

// ---- which device shows the pet -------------------------------------------------------

struct PetPlaceCase {
    const char* name;
    MacDevicesFacts facts;
    bool onMac, onPhone, onWatch;
    // Two devices give 3 items and three give 5, which fits one item between neighbouring columns.
    // Two or three watches still count as a single column.
    std::size_t rowItems;
};

class DevicesPetPlaceTest : public ::testing::TestWithParam<PetPlaceCase> {};

// While following, the pet is in one place: on the computer if the location says so, otherwise on
// the watch if there is one, else on the phone. That is why the iphone location with one watch
// expects the watch, and travelling with none expects the phone. Without following, the pet is
// drawn on each device in the row, whatever the location.
TEST_P(DevicesPetPlaceTest, PetIsDrawnWhereTheStoreSaysItIs) {
    const PetPlaceCase& c = GetParam();
    const MacDevicesBlock block = makeMacDevicesBlock({c.facts, std::nullopt, false});
    EXPECT_EQ(block.petOnMac, c.onMac);
    EXPECT_EQ(block.petOnPhone, c.onPhone);
    EXPECT_EQ(block.petOnWatch, c.onWatch);
    EXPECT_EQ(block.row.itemCount(), c.rowItems);
    // The columns carry their own copy of the flag, so it is compared too; a row that drew the pet
    // elsewhere than the block says would fail here.
    for (const MacDeviceColumn& column : block.row.columns) {
        switch (column.kind) {
            case MacDeviceKind::mac: EXPECT_EQ(column.petHere, c.onMac); break;
            case MacDeviceKind::phone: EXPECT_EQ(column.petHere, c.onPhone); break;
            case MacDeviceKind::watch: EXPECT_EQ(column.petHere, c.onWatch); break;
        }
    }
}

// The last argument names each instance after its case. GoogleTest needs these names to be unique,
// not empty and made of ASCII letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevicesPetPlaceTest,
    ::testing::Values(
        PetPlaceCase{"unpairedFollowingHere", devicesFacts(false, true, MacPetLocation::mac, 0), true, false, false, 3},
        PetPlaceCase{"pairedFollowingOnPhoneWithWatch", devicesFacts(true, true, MacPetLocation::iphone, 1), false,
                     false, true, 5},
        PetPlaceCase{"pairedFollowingAwayNoWatch", devicesFacts(true, true, MacPetLocation::traveling, 0), false, true,
                     false, 3},
        PetPlaceCase{"pairedFollowingHere", devicesFacts(true, true, MacPetLocation::mac, 2), true, false, false, 5},
        PetPlaceCase{"pairedNotFollowingEverywhere", devicesFacts(true, false, MacPetLocation::watch, 3), true, true,
                     true, 5},
        PetPlaceCase{"pairedNotFollowingNoWatch", devicesFacts(true, false, MacPetLocation::otherMac, 0), true, true,
                     false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the card's states ----------------------------------------------------------------

TEST(DevicesBlockTest, UnpairedCardReadsAsNotPairedWithAFadedPhone) {
    // The empty braces mean no status line, which is what lets the standing subtitle through.
    const MacDevicesBlock block = makeMacDevicesBlock({devicesFacts(false, true, MacPetLocation::mac, 0), {}, false});
    EXPECT_FALSE(block.paired);
    EXPECT_EQ(block.capsuleText, "未配对");
    EXPECT_EQ(block.title, "扫码连上 iPhone");
    EXPECT_EQ(block.subtitle, kUnpairedSubtitle);
    EXPECT_EQ(block.scanTitle, "扫码连上 iPhone");
    EXPECT_TRUE(block.scanEnabled);
    EXPECT_FALSE(block.showsExitButton);
    EXPECT_FALSE(block.showsReconnectButton);
    EXPECT_FALSE(block.showsFollowRow);
    // The phone keeps its column even when unpaired, faded to 0.55 and captioned as something to
    // connect. The size is asserted because the columns are indexed next.
    ASSERT_EQ(block.row.columns.size(), 2u);
    EXPECT_EQ(block.row.columns[0].name, "电脑");
    EXPECT_EQ(block.row.columns[0].caption, "在这里");
    EXPECT_TRUE(block.row.columns[0].isCurrentDevice);
    EXPECT_EQ(block.row.columns[1].caption, "扫码连接");
    EXPECT_DOUBLE_EQ(block.row.columns[1].opacity, 0.55);
}

TEST(DevicesBlockTest, PairedCardShowsFollowRowOnlyWithAnotherDevice) {
    // Paired and following, yet no follow row: it depends on the separate other-device flag, the
    // fifth argument, which is false here.
    MacDevicesBlock block = makeMacDevicesBlock({devicesFacts(true, true, MacPetLocation::mac, 0, false), {}, false});
    EXPECT_EQ(block.capsuleText, "已连上");
    EXPECT_EQ(block.title, "已连上手机小窝");
    EXPECT_EQ(block.subtitle, "你用哪台，ta 走到哪台。小鱼干、形象和今日记录实时同步。");
    EXPECT_FALSE(block.showsFollowRow);
    EXPECT_TRUE(block.showsExitButton);
    EXPECT_EQ(block.scanTitle, "重新扫码");
    EXPECT_EQ(block.row.columns[1].caption, "已连上");
    EXPECT_DOUBLE_EQ(block.row.columns[1].opacity, 1);

    // With following off the row still shows, its switch off, so that it can be turned on again.
    // The one watch is what makes the third column exist.
    block = makeMacDevicesBlock({devicesFacts(true, false, MacPetLocation::mac, 1, true), {}, false});
    EXPECT_TRUE(block.showsFollowRow);
    EXPECT_FALSE(block.followOn);
    EXPECT_EQ(block.row.columns[2].caption, "久坐跳手腕");
}

TEST(DevicesBlockTest, ClaimingDisablesBothScanButtonsAndStatusLineReplacesSubtitle) {
    // Resuming is possible in both rounds, so the only thing that decides between the exit and
    // reconnect buttons is whether the card is paired.
    for (bool paired : {false, true}) {
        const MacDevicesBlock block =
            makeMacDevicesBlock({devicesFacts(paired, true, MacPetLocation::mac, 0, false, true), "已连上同一只 77。", true});
        EXPECT_EQ(block.scanTitle, "连接中…");
        EXPECT_FALSE(block.scanEnabled);
        EXPECT_EQ(block.subtitle, "已连上同一只 77。");
        EXPECT_EQ(block.showsExitButton, paired);
        EXPECT_EQ(block.showsReconnectButton, !paired);
    }
}

// ---- the section's actions -------------------------------------------------------------

class DevicesSectionTest : public ::testing::Test {
protected:
    // Built on first use, so a test can set facts, clipboard and state beforehand. After
    // section_.reset() a further call would build a new section, so a test about a destroyed one
    // must not call this again.
    MacDevicesSection& section() {
        if (!section_) {
            section_ = std::make_unique<MacDevicesSection>(MacDevicesSection::Inputs{
                presence, clipboard, den.state, [this](MacHapticCue cue) { cues.push_back(cue); },
                [this] { ++pairedRecords; }});
        }
        return *section_;
    }
    MacDenViewState& state() { return den.state; }

    FakeDevicesPresence presence;
    FakeClipboard clipboard;
    DevicesDenState den;
    // Collects cues in the order they were asked for, so a comparison of the whole vector also
    // proves that there was no extra one.
    std::vector<MacHapticCue> cues;
    int pairedRecords = 0;
    // Declared last so that it is destroyed first, while the store, clipboard, state and the
    // members its callbacks write to are still alive.
    std::unique_ptr<MacDevicesSection> section_;
};

TEST_F(DevicesSectionTest, ScanButtonTapsAndOpensSheetButNotWhileClaiming) {
    // Sets the shared flag directly, with no claim running: the section has to obey the state, not
    // a private note of its own. The empty cue list shows that it returns before the tap.
    state().isClaimingPair.set(true);
    section().openQRPairingSheet();
    EXPECT_FALSE(state().showQRPairingSheet.value());
    EXPECT_TRUE(cues.empty());

    state().isClaimingPair.set(false);
    section().openQRPairingSheet();
    EXPECT_TRUE(state().showQRPairingSheet.value());
    EXPECT_EQ(cues, std::vector<MacHapticCue>{MacHapticCue::bodyTap});
    section().dismissQRPairingSheet();
    EXPECT_FALSE(state().showQRPairingSheet.value());
}

TEST_F(DevicesSectionTest, ExitPairingShowsItsLineAndReconnectShowsOutcome) {
    presence.setFacts(devicesFacts(true, true, MacPetLocation::mac, 0));
    section().exitPairing();
    section().exitPairing();  // not disabled while the first runs
    // Both calls reach the store. Only the first is answered below, which is enough for the line
    // to appear.
    ASSERT_EQ(presence.pendingExits.size(), 2u);
    // The facts change before the completion runs, since the block is composed from the facts held
    // when it is asked for.
    presence.setFacts(devicesFacts(false, true, MacPetLocation::mac, 0, false, true));
    presence.pendingExits[0]();
    EXPECT_EQ(state().pairStatusMessage.value(), "已退出配对，ta 会留在电脑陪你。");
    const MacDevicesBlock afterExit = section().block();
    EXPECT_FALSE(afterExit.paired);
    EXPECT_TRUE(afterExit.showsReconnectButton);
    EXPECT_EQ(afterExit.subtitle, "已退出配对，ta 会留在电脑陪你。");

    // A reconnect that stays unpaired clears the line; one that pairs shows its own.
    section().reconnect();
    // The completion carries no result, so the section has to judge the outcome by the facts at
    // this moment. They still say unpaired, so the line is cleared and the standing subtitle
    // returns.
    presence.pendingResumes.back()();
    EXPECT_EQ(state().pairStatusMessage.value(), std::nullopt);
    EXPECT_EQ(section().block().subtitle, kUnpairedSubtitle);
    section().reconnect();
    presence.setFacts(devicesFacts(true, true, MacPetLocation::mac, 0));
    // The fake keeps answered completions in its list, so the second reconnect's one is at the
    // back, not the front.
    presence.pendingResumes.back()();
    EXPECT_EQ(state().pairStatusMessage.value(), "已重新连上手机小窝。");
}

TEST_F(DevicesSectionTest, FollowSwitchWritesTheStore) {
    presence.setFacts(devicesFacts(true, true, MacPetLocation::mac, 1, true));
    section().setFollowYouEnabled(false);
    EXPECT_FALSE(presence.facts().followYouEnabled);
    // The location is still the computer; the phone shows the pet because following is now off.
    EXPECT_TRUE(section().block().petOnPhone);
}

// Covers completions that outlive the section. The store still holds both, so each has to notice
// that its section is gone before touching it or the state.
TEST_F(DevicesSectionTest, AnswerAfterTheSectionWentWritesNothing) {
    section().exitPairing();
    clipboard.setPlainText("pelko-pair://v1/abc#key");
    section().pairFromClipboard();
    section_.reset();
    // Wiped after the section is gone, so any text found at the end could only have come from a
    // late completion.
    state().pairStatusMessage.set(std::nullopt);
    presence.pendingExits[0]();
    // Empty braces are a successful answer, the case that would otherwise write a line, clear the
    // busy flag and count a pairing.
    presence.answerClaim({});
    EXPECT_EQ(state().pairStatusMessage.value(), std::nullopt);
    EXPECT_TRUE(state().isClaimingPair.value());  // left as it was: nobody owns it now
    EXPECT_EQ(pairedRecords, 0);
}

// ---- clipboard pairing --------------------------------------------------------------------

struct PasteCase {
    const char* name;
    std::optional<std::string> clipboard;
    MacClipboardPairing::Start start;
    std::optional<std::string> line;  // right after the start
};

class DevicesPasteTest : public DevicesSectionTest, public ::testing::WithParamInterface<PasteCase> {};

// The earlier line must give way to the refusal's own line, although nothing is sent. An empty
// clipboard, empty text and blanks alone share one answer, so trimming comes before the test for
// emptiness.
TEST_P(DevicesPasteTest, RefusedPastesMakeNoRequestAndNoBusyState) {
    const PasteCase& c = GetParam();
    clipboard.setPlainText(c.clipboard);
    state().pairStatusMessage.set("earlier line");
    EXPECT_EQ(section().pairFromClipboard(), c.start);
    EXPECT_EQ(state().pairStatusMessage.value(), c.line);
    EXPECT_TRUE(presence.claimedCodes.empty());
    EXPECT_FALSE(state().isClaimingPair.value());
}

// The over-long text is a single byte past the limit; together with the test of the longest
// allowed paste it fixes the boundary exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevicesPasteTest,
    ::testing::Values(PasteCase{"nothing", std::nullopt, MacClipboardPairing::Start::empty, kEmptyLine},
                      PasteCase{"emptyText", std::string(), MacClipboardPairing::Start::empty, kEmptyLine},
                      PasteCase{"spacesAndNewline", std::string("   \n"), MacClipboardPairing::Start::empty, kEmptyLine},
                      PasteCase{"overLong", std::string(MacClipboardPairing::kMaxPastedBytes + 1, 'a'),
                                MacClipboardPairing::Start::tooLong, kFailureLine}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicesSectionTest, LongestAllowedPasteIsClaimedTrimmed) {
    // The limit applies to the trimmed text: two spaces and a newline make the clipboard three
    // bytes longer than allowed, yet the code is still claimed and reaches the store without them.
    const std::string code(MacClipboardPairing::kMaxPastedBytes, 'c');
    clipboard.setPlainText("  " + code + "\n");
    EXPECT_EQ(section().pairFromClipboard(), MacClipboardPairing::Start::claiming);
    EXPECT_EQ(presence.claimedCodes, std::vector<std::string>{code});
}

TEST_F(DevicesSectionTest, ClaimSucceedsWithThePetNameHeldAfterTheClaim) {
    clipboard.setPlainText("pelko-pair://v1/abc#key\n");
    state().pairStatusMessage.set("earlier line");
    EXPECT_EQ(section().pairFromClipboard(), MacClipboardPairing::Start::claiming);
    EXPECT_EQ(presence.claimedCodes, std::vector<std::string>{"pelko-pair://v1/abc#key"});
    EXPECT_TRUE(state().isClaimingPair.value());
    // Starting a claim removes the earlier line, so an old outcome is not shown beside the busy
    // title.
    EXPECT_EQ(state().pairStatusMessage.value(), std::nullopt);
    EXPECT_EQ(section().block().scanTitle, "连接中…");

    // Changed between the claim and its answer: the line must use the name held when the answer
    // arrives, not the 77 the fake began with.
    presence.setPetName("团子");
    presence.answerClaim({});
    EXPECT_EQ(state().pairStatusMessage.value(), "已连上同一只 团子。");
    EXPECT_FALSE(state().isClaimingPair.value());
    EXPECT_EQ(pairedRecords, 1);
}

TEST_F(DevicesSectionTest, FailedClaimShowsTheFailureLineWithoutTheError) {
    // Text that looks nothing like a pairing code is still sent. The section checks only for
    // emptiness and length and leaves the verdict to the store.
    clipboard.setPlainText("hello");
    section().pairFromClipboard();
    // The status and code of the error must not show: the user reads the same line as for an
    // over-long paste.
    presence.answerClaim(std::unexpected(FriendsError::server(410, "code_expired")));
    EXPECT_EQ(state().pairStatusMessage.value(), kFailureLine);
    EXPECT_FALSE(state().isClaimingPair.value());
    EXPECT_EQ(pairedRecords, 0);
}

TEST_F(DevicesSectionTest, SecondClipboardActionWhileClaimingReturnsAtOnce) {
    clipboard.setPlainText("pelko-pair://v1/abc#key");
    section().pairFromClipboard();
    // Counted to prove that the busy check comes before the clipboard is read, not merely before
    // the claim is sent.
    const int readsBefore = clipboard.reads();
    clipboard.setPlainText("other");
    EXPECT_EQ(section().pairFromClipboard(), MacClipboardPairing::Start::alreadyClaiming);
    EXPECT_EQ(clipboard.reads(), readsBefore);
    EXPECT_EQ(presence.claimedCodes.size(), 1u);
    presence.answerClaim({});
    // The one claim's outcome stands; no later answer can overwrite it.
    EXPECT_EQ(state().pairStatusMessage.value(), "已连上同一只 77。");
    EXPECT_TRUE(presence.pendingClaims.empty());
}

// ---- device row geometry -----------------------------------------------------------------

TEST(DeviceRowGeometryTest, FramesShowExactlyTheCropAndScreensSitAtTheirRectangles) {
    // Sizes in points. The screen rectangle is measured from the frame's corner, not from the
    // corner of the whole picture.
    struct Expect {
        MacDeviceKind kind;
        Size frame;
        Rect screen;
    };
    // Points per pixel. The computer is scaled by its screen, 451 pixels to 76 points, so its
    // frame is taller, about 88.8. The phone is scaled by its crop, 808 × 19 / 202 = 76. The
    // watch's crop of 1007 pixels comes to about 74.5.
    const double mk = 76.0 / 451.0, pk = 19.0 / 202.0, wk = 0.0739622641509434;
    for (const Expect& e : {Expect{MacDeviceKind::mac, {886 * mk, 527 * mk}, {87 * mk, 15 * mk, 712 * mk, 451 * mk}},
                            Expect{MacDeviceKind::phone, {392 * pk, 808 * pk}, {23 * pk, 18 * pk, 347 * pk, 766 * pk}},
                            Expect{MacDeviceKind::watch, {398 * wk, 1007 * wk}, {46 * wk, 324 * wk, 288 * wk, 354 * wk}}}) {
        const MacDeviceFrame f = MacDeviceRowGeometry::frame(e.kind);
        const MacDeviceSpec& s = MacDeviceRowGeometry::spec(e.kind);
        EXPECT_NEAR(f.frame.width, e.frame.width, 1e-9);
        EXPECT_NEAR(f.frame.height, e.frame.height, 1e-9);
        EXPECT_NEAR(f.screen.minX(), e.screen.minX(), 1e-9);
        EXPECT_NEAR(f.screen.minY(), e.screen.minY(), 1e-9);
        EXPECT_NEAR(f.screen.width(), e.screen.width(), 1e-9);
        EXPECT_NEAR(f.screen.height(), e.screen.height(), 1e-9);
        // The picture is placed so that the crop's corner lands on the frame's corner.
        EXPECT_NEAR(f.picture.minX(), -s.cropPx.minX() * s.pointsPerPixel, 1e-9);
        EXPECT_NEAR(f.picture.minY(), -s.cropPx.minY() * s.pointsPerPixel, 1e-9);
        // The width is that of the whole picture, not of the crop; the frame shows just a part of
        // it.
        EXPECT_NEAR(f.picture.width(), s.pictureSizePx.width * s.pointsPerPixel, 1e-9);
    }
    // The computer's screen is about 120 × 76, the phone's crop 36.9 × 76.
    EXPECT_NEAR(MacDeviceRowGeometry::frame(MacDeviceKind::mac).screen.width(), 120, 0.05);
    // The wider tolerance allows for rounded figures: 392 × 19 / 202 is 36.87, and the screen
    // above is 712 × 76 / 451 = 119.98.
    EXPECT_NEAR(MacDeviceRowGeometry::frame(MacDeviceKind::phone).frame.width, 36.9, 0.05);
}

TEST(DeviceRowGeometryTest, TinyScreensKeepTheFloors) {
    // Far below real sizes, so the minimums decide: 0.045 of a height of 5 is 0.225, while the
    // notch must stay 2 high and the menu bar 2.4.
    const double w = 10, h = 5;
    const auto notch = MacDeviceRowGeometry::screenMark(MacScreenMark::notch, w, h);
    ASSERT_TRUE(notch);
    EXPECT_DOUBLE_EQ(notch->rect.height(), 2);
    EXPECT_DOUBLE_EQ(notch->cornerRadius, 1);
    // Widening or thickening a tiny mark must not push it off centre.
    EXPECT_DOUBLE_EQ(notch->rect.midX(), w / 2);
    const auto island = MacDeviceRowGeometry::screenMark(MacScreenMark::island, w, h);
    ASSERT_TRUE(island);
    EXPECT_DOUBLE_EQ(island->rect.height(), 2);
    EXPECT_FALSE(MacDeviceRowGeometry::screenMark(MacScreenMark::none, w, h));

    const MacDeskSceneLayout desk = MacDeviceRowGeometry::deskScene(w, h);
    EXPECT_DOUBLE_EQ(desk.menuBar.height, 2.4);
    EXPECT_DOUBLE_EQ(desk.menuBar.leftCapsule.height(), 1.2);
    EXPECT_DOUBLE_EQ(desk.menuBar.leftCapsule.width(), 4);
    EXPECT_DOUBLE_EQ(desk.menuBar.rightCapsule.width(), 3);
    EXPECT_DOUBLE_EQ(desk.menuBar.symbolHeight, 2);
}

TEST(DeviceRowGeometryTest, ProportionalSizesAtTheRealScreens) {
    const MacDeviceFrame mac = MacDeviceRowGeometry::frame(MacDeviceKind::mac);
    // About 119.98 × 76. Here 0.045 of the height is 3.42, above the floors of 2 and 2.4, so the
    // proportions show through.
    const double W = mac.screen.width(), H = mac.screen.height();
    const MacDeskSceneLayout desk = MacDeviceRowGeometry::deskScene(W, H);
    EXPECT_NEAR(desk.menuBar.height, 0.045 * H, 1e-9);
    EXPECT_NEAR(desk.window.width(), 0.45 * W, 1e-9);
    EXPECT_NEAR(desk.window.height(), 0.45 * W / 1.3675, 1e-9);
    // The cat sits on the window's top edge: its bottom just below that edge.
    EXPECT_NEAR(desk.cat.midY(), desk.window.minY() + 0.024 * desk.window.height() - 0.42 * desk.cat.height(), 1e-9);
    EXPECT_NEAR(desk.cat.width() / desk.cat.height(), 65.0 / 57.0, 1e-9);
    EXPECT_NEAR(desk.upperFolder.width() / desk.upperFolder.height(), 1.2549, 1e-9);
    const auto notch = MacDeviceRowGeometry::screenMark(MacScreenMark::notch, W, H);
    EXPECT_NEAR(notch->rect.width(), 0.135 * W, 1e-9);
    EXPECT_NEAR(notch->rect.height(), 0.045 * H, 1e-9);

    const MacDeviceFrame phone = MacDeviceRowGeometry::frame(MacDeviceKind::phone);
    const MacPaperSceneLayout scene =
        MacDeviceRowGeometry::paperScene(MacDeviceKind::phone, phone.screen.width(), phone.screen.height());
    // The phone's screen is about 72.05 high, so the cat is about 54.5 high and starts at 14.2. It
    // ends at 0.954 of the height, inside the screen.
    EXPECT_NEAR(scene.cat.height(), 0.757 * phone.screen.height(), 1e-9);
    EXPECT_NEAR(scene.cat.minY(), 0.197 * phone.screen.height(), 1e-9);
    // The opacity grows with the index, from 0.24 at 0 to 0.40 at 2.
    EXPECT_DOUBLE_EQ(MacDeviceRowGeometry::pawOpacity(0), 0.24);
    EXPECT_DOUBLE_EQ(MacDeviceRowGeometry::pawOpacity(2), 0.40);
}

}  // namespace
}  // namespace nappaw
