// The jump kit built from a skin's clips, with and without the newer clip library, and the
// posture routes into a whole-jump clip's first pose.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <set>

#include "characters/PetMotionProfile.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionGraphData.hpp"
#include "world/PetJumpKitChoice.hpp"

namespace nappaw::test {
namespace {

using Kit = Diz77LeapKit;
using Curve = Kit::GuidedFullClip::Curve;

// Stores a plain 30 fps clip of 100 by 100 under its id. Fields not set here keep their defaults,
// and callers fill in what their case needs through the returned reference.
Diz77ClipInfo& addKitClip(Diz77ClipManifest& m, const std::string& id, std::int64_t frames, bool v5 = false) {
    Diz77ClipInfo clip;
    clip.id = id;
    clip.frames = frames;
    clip.fps = 30;
    clip.size = {100, 100};
    clip.isV5 = v5;
    // A newer clip is marked in two places, its own isV5 flag and the manifest's set of available
    // ids; this helper sets both together.
    if (v5) m.v5AvailableIDs.insert(id);
    // The assignment replaces an earlier clip of the same id and yields the stored one, so later
    // edits reach the manifest and not the local.
    return m.clipsByID[id] = clip;
}

// A whole-jump clip of the newer library, shaped like the bundle's: crouch, lift-off at
// `liftoff`, touchdown, end in a sit.
Diz77ClipInfo& addNewerJump(Diz77ClipManifest& m, const std::string& id, std::int64_t frames,
                            std::optional<std::int64_t> touchdown) {
    auto& c = addKitClip(m, id, frames, true);
    c.takeoffFrame = 20;
    c.takeoffStartFrame = 0;
    c.liftoffFrame = 20;
    c.touchdownFrame = touchdown;
    c.fullEndFrame = frames - 1;
    c.fullEndOffsetX = 80;
    // Negative is up. A down jump made by this helper gets the same offset, so the kit cannot be
    // telling up from down by its sign.
    c.fullEndOffsetY = -300;
    c.endsInSit = true;
    // The one exit is the last frame, the same as fullEndFrame; a case that wants the two to
    // differ changes them after the call.
    c.exits = std::vector<std::int64_t>{frames - 1};
    return c;
}

// One row of the table: how to fill the manifest, what to ask for and what to expect. Rows use
// designated initializers, so they must name the fields in the order declared here and may leave
// out those whose default fits.
struct KitCase {
    const char* name = "";
    // May stay empty; the kit is then built from a manifest without clips.
    std::function<void(Diz77ClipManifest&)> clips{};
    MotionLibraryVersion library = MotionLibraryVersion::v4;
    const char* skin = "builtin.77art";
    bool useClips = true;
    // Needed in each row: the test calls it without a guard, and calling an empty std::function
    // throws.
    std::function<void(const Diz77LeapKit&)> check{};
};
// GoogleTest finds this function by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const KitCase& c, std::ostream* os) { *os << c.name; }

class JumpKitChoice : public ::testing::TestWithParam<KitCase> {};

// Runs one row: fills an empty manifest, sets the library, builds the kit and hands it to the
// row's check. The library is set before the choice is made because the same clips give different
// kits under v4 and v5.
TEST_P(JumpKitChoice, FillsTheKitFromTheClips) {
    const auto& c = GetParam();
    Diz77ClipManifest manifest;
    if (c.clips) c.clips(manifest);
    MacMotionParamsStore params;
    params.setDebugMotionLibraryOverride(c.library);
    V5FallbackNoteSet notes;
    const Diz77LeapKit kit = PetJumpKitChoice(manifest, params, notes).choose(c.useClips, PetMotionProfile(c.skin));
    c.check(kit);
}

// The last argument turns each row's name into the test's name, so the names must be unique and
// free of spaces and punctuation. The checks are lambdas returning void, as the ASSERT macros
// require; a failed ASSERT leaves just the lambda.
INSTANTIATE_TEST_SUITE_P(
    Table, JumpKitChoice,
    ::testing::Values(
        KitCase{.name = "WithoutClipsTheCatKeepsTheProceduralKit",
                .clips = [](auto& m) { addKitClip(m, "j1", 100).takeoffFrame = 40; },
                .useClips = false,
                .check = [](const Kit& kit) { EXPECT_EQ(kit, Kit::procedural()); }},
        KitCase{.name = "WithoutClipsTheElevenSinksWithoutBouncing",
                .skin = "builtin.11",
                .useClips = false,
                .check =
                    [](const Kit& kit) {
                        // With clips switched off the skin decides the landing: this one sinks,
                        // with the same values for the leap up and the leap down.
                        EXPECT_EQ(kit.landingUp, Kit::Landing(Kit::SinkLanding{1.5, 0.24}));
                        EXPECT_EQ(kit.landingDown, Kit::Landing(Kit::SinkLanding{1.5, 0.24}));
                        EXPECT_EQ(kit.takeoffUp, Kit::Takeoff(Kit::CrouchTakeoff{0.26}));
                    }},
        KitCase{.name = "WithoutClipsAPlushSquashesForItsOwnTime",
                .skin = "builtin.pelko",
                .useClips = false,
                .check = [](const Kit& kit) { EXPECT_EQ(kit.landingUp, Kit::Landing(Kit::SquashLanding{0.24})); }},
        KitCase{.name = "ALegacyWalkOfExactly160FramesLeavesTheAirAlone",
                .clips = [](auto& m) { addKitClip(m, "walk", 160); },
                .check =
                    [](const Kit& kit) {
                        // Frames count from 0, so a clip of 160 frames ends at 159 and has no
                        // frame 160 to hold.
                        EXPECT_EQ(kit.airUp, Kit::Air(Kit::KeepCurrentAir{}));
                        EXPECT_EQ(kit.airDown, Kit::Air(Kit::KeepCurrentAir{}));
                    }},
        KitCase{.name = "ALegacyWalkOf161FramesHoldsFrame160InTheAir",
                .clips = [](auto& m) { addKitClip(m, "walk", 161); },
                .check =
                    [](const Kit& kit) {
                        // With one frame more, frame 160 exists as the last one. It serves both
                        // directions here, since no jump clip offers an air pose of its own.
                        EXPECT_EQ(kit.airUp, Kit::Air(Kit::StillAir{"walk", 160}));
                        EXPECT_EQ(kit.airDown, Kit::Air(Kit::StillAir{"walk", 160}));
                    }},
        KitCase{.name = "TheBigLeapUpTakesOffWithItsClip",
                .clips =
                    [](auto& m) {
                        auto& j1 = addKitClip(m, "j1", 100);
                        j1.takeoffFrame = 40;
                        j1.takeoffStartFrame = 5;
                        j1.scale = 1.1;
                        j1.holdBottomBelowFoot = 20;
                        j1.takeoffFootOffsetX = 12;
                        j1.nativeFacingLeft = true;
                    },
                .check =
                    [](const Kit& kit) {
                        // The 40 and the 5 come from takeoffFrame and takeoffStartFrame. The 1.15
                        // stands in no field of the clip; other clips used for the leap up get the
                        // same value.
                        EXPECT_EQ(kit.takeoffUp, Kit::Takeoff(Kit::ClipTakeoff{"j1", 40, 1.15f, 5}));
                        // The air holds the take-off frame itself, so the pose carries over from
                        // the take-off into the flight.
                        EXPECT_EQ(kit.airUp, Kit::Air(Kit::StillAir{"j1", 40}));
                        // Stored already scaled: holdBottomBelowFoot 20 * scale 1.1 = 22.
                        EXPECT_DOUBLE_EQ(kit.airUpBelowAnchor, 22);
                        // Unlike the distance above, the offset stays unscaled at 12, not 13.2;
                        // the scale and the native facing are carried beside it.
                        EXPECT_EQ(kit.airUpOffsetX, (Kit::EventFootOffset{12, 1.1, true}));
                        // No clip of its own: the leap down takes off like the leap up.
                        EXPECT_EQ(kit.takeoffDown, kit.takeoffUp);
                    }},
        KitCase{.name = "ADownClipTwelveFramesShortOfItsEndHoldsItsTakeoffFrame",
                .clips = [](auto& m) { addKitClip(m, "j2", 52).takeoffFrame = 40; },
                .check =
                    [](const Kit& kit) {
                        // takeoffStartFrame is unset, so the start falls to 0. The leap down has
                        // its own 1.6, against 1.15 for the leap up.
                        EXPECT_EQ(kit.takeoffDown, Kit::Takeoff(Kit::ClipTakeoff{"j2", 40, 1.6f, 0}));
                        // The frames left after the take-off decide between a still and a playing
                        // air: 52 - 40 = 12 is still held, while the next row's 53 - 40 = 13 plays
                        // from 40 to 53.
                        EXPECT_EQ(kit.airDown, Kit::Air(Kit::StillAir{"j2", 40}));
                    }},
        KitCase{.name = "ADownClipThirteenFramesShortOfItsEndPlaysOn",
                .clips = [](auto& m) { addKitClip(m, "j2", 53).takeoffFrame = 40; },
                .check = [](const Kit& kit) { EXPECT_EQ(kit.airDown, Kit::Air(Kit::PlayAir{"j2", 40, 53, 1.5f})); }},
        KitCase{.name = "ALandingEndingOnTheLastFrameKeepsItsEnd",
                .clips =
                    [](auto& m) {
                        auto& j3 = addKitClip(m, "j3", 60);
                        j3.landFrame = 10;
                        // An end is one past the last frame played. The frames run from 0 to 59,
                        // so 60 is the greatest end that fits and is kept as it is.
                        j3.landEndFrame = 60;
                        j3.landContactOffsetX = -8;
                    },
                .check =
                    [](const Kit& kit) {
                        EXPECT_EQ(kit.landingUp, Kit::Landing(Kit::ClipLanding{"j3", 10, 60, 1.25f}));
                        // With no other landing clip, j3 serves both directions.
                        EXPECT_EQ(kit.landingDown, kit.landingUp);
                        // The contact offset keeps its sign; the 1 and the false are the scale and
                        // facing of a clip that sets neither.
                        EXPECT_EQ(kit.landingDownOffsetX, (Kit::EventFootOffset{-8, 1, false}));
                    }},
        KitCase{.name = "ALandingEndingBeyondTheClipPlaysToItsEnd",
                .clips =
                    [](auto& m) {
                        auto& j3 = addKitClip(m, "j3", 60);
                        j3.landFrame = 10;
                        j3.landEndFrame = 61;
                    },
                .check = [](const Kit& kit) {
                    // An end of 61 in a clip of 60 frames is dropped, not clamped to 60: nullopt
                    // lets the landing play to the clip's end.
                    EXPECT_EQ(kit.landingUp, Kit::Landing(Kit::ClipLanding{"j3", 10, std::nullopt, 1.25f}));
                }},
        KitCase{.name = "AJ06LandingReplacesAStillFallingAir",
                .clips =
                    [](auto& m) {
                        // With 52 - 40 = 12 frames left, this clip on its own would give a still
                        // air at frame 40.
                        addKitClip(m, "j2", 52).takeoffFrame = 40;
                        auto& j06 = addKitClip(m, "j06", 30);
                        j06.landFrame = 8;
                        j06.holdBottomBelowFoot = 10;
                        j06.scale = 0.5;
                        j06.landContactOffsetX = 6;
                        // Each j06 row also binds the clip to the landing slot, besides adding it
                        // to the manifest.
                        m.slotMap[PetMotionSlot::jumpLand] = "j06";
                    },
                .check =
                    [](const Kit& kit) {
                        // The air holds the first frame of j06, not its landFrame 8, so the fall
                        // shows the pose at the start of the landing clip.
                        EXPECT_EQ(kit.airDown, Kit::Air(Kit::StillAir{"j06", 0}));
                        // The distance follows the replacing clip: 10 * 0.5 = 5.
                        EXPECT_DOUBLE_EQ(kit.airDownBelowAnchor, 5);
                        // Taken from the landing contact offset of j06, again unscaled with its
                        // scale beside it.
                        EXPECT_EQ(kit.airDownOffsetX, (Kit::EventFootOffset{6, 0.5, false}));
                    }},
        KitCase{.name = "AJ06LandingNeverReplacesAPlayingFallingAir",
                .clips =
                    [](auto& m) {
                        // Here 80 - 40 = 40 frames are left, well over the 12 that still count as
                        // a held pose, so the fall plays and j06 must leave it alone.
                        addKitClip(m, "j2", 80).takeoffFrame = 40;
                        addKitClip(m, "j06", 30).landFrame = 8;
                        m.slotMap[PetMotionSlot::jumpLand] = "j06";
                    },
                .check = [](const Kit& kit) { EXPECT_EQ(kit.airDown, Kit::Air(Kit::PlayAir{"j2", 40, 80, 1.5f})); }},
        KitCase{.name = "AJ06LandingWithoutAFallingAirKeepsTheCurrentPose",
                .clips =
                    [](auto& m) {
                        // Neither j2 nor a legacy walk is in the manifest, so there is no still
                        // air for j06 to replace, and a landing clip alone does not create one.
                        addKitClip(m, "j06", 30).landFrame = 8;
                        m.slotMap[PetMotionSlot::jumpLand] = "j06";
                    },
                .check = [](const Kit& kit) { EXPECT_EQ(kit.airDown, Kit::Air(Kit::KeepCurrentAir{})); }},
        KitCase{.name = "TheSmallHopBringsItsWholeClipAndTheJ0hVariantFirst",
                .clips =
                    [](auto& m) {
                        auto& hop = addKitClip(m, "j0a", 220);
                        // The hop gives a take-off frame but neither liftoffFrame nor
                        // touchdownFrame, so the whole clip takes its own defaults for those two.
                        hop.takeoffFrame = 100;
                        hop.fullEndFrame = 200;
                        hop.fullEndOffsetX = 40;
                        hop.fullEndOffsetY = -200;
                        auto& j0h = addKitClip(m, "j0h", 150);
                        j0h.fullEndFrame = 140;
                        j0h.fullEndOffsetX = 30;
                        j0h.fullEndOffsetY = -260;
                    },
                .check =
                    [](const Kit& kit) {
                        // Each optional is asserted before it is dereferenced, since reading an
                        // empty one is undefined behaviour.
                        ASSERT_TRUE(kit.smallUp);
                        // The bare take-off uses takeoffFrame 100 and 1.35. The whole clip below
                        // does not reuse them: it lifts off at 152 and has the rate 1.45.
                        EXPECT_EQ(kit.smallUp->takeoff, Kit::Takeoff(Kit::ClipTakeoff{"j0a", 100, 1.35f, 0}));
                        ASSERT_TRUE(kit.smallUp->fullClip);
                        const auto& own = *kit.smallUp->fullClip;
                        EXPECT_EQ(own.startFrame, 30);  // the older hop's defaults
                        EXPECT_EQ(own.liftoffFrame, 152);
                        EXPECT_EQ(own.touchdownFrame, 174);
                        EXPECT_FLOAT_EQ(own.rate, 1.45f);
                        EXPECT_EQ(own.curve, Curve::climbUp);
                        // Lies 8 frames before the lift-off at 152, so in the part of the clip
                        // that is still on the ground.
                        EXPECT_EQ(own.takeoffRecoilFrame, 144.0);
                        // The order is part of the result: j0h comes ahead of the hop's own clip,
                        // although the hop was added to the manifest first.
                        ASSERT_EQ(kit.smallUpVariants.size(), 2u);
                        EXPECT_EQ(kit.smallUpVariants[0].clip, "j0h");
                        EXPECT_EQ(kit.smallUpVariants[0].liftoffFrame, 70);   // no take-off frame: 70
                        // The end at 140 lies after this touchdown, which a whole clip needs in
                        // order to be built.
                        EXPECT_EQ(kit.smallUpVariants[0].touchdownFrame, 105);
                        EXPECT_EQ(kit.smallUpVariants[1].clip, "j0a");
                    }},
        KitCase{.name = "TheHopSettlesOnALongJ3",
                .clips =
                    [](auto& m) {
                        auto& hop = addKitClip(m, "j0a", 220);
                        hop.takeoffFrame = 100;
                        hop.fullEndFrame = 200;
                        hop.fullEndOffsetX = 40;
                        hop.fullEndOffsetY = -200;
                        // 205 frames are just enough for a settle step; the next row has 204 and
                        // gets none.
                        auto& j3 = addKitClip(m, "j3", 205);
                        j3.landFrame = 10;
                        j3.scale = 0.9;
                    },
                .check =
                    [](const Kit& kit) {
                        // The chain stops at the first empty link, so no optional is read before
                        // it has been tested.
                        ASSERT_TRUE(kit.smallUp && kit.smallUp->fullClip && kit.smallUp->fullClip->settleStep);
                        // From 129 to 205 there are 76 frames of settling. The 0.9 is j3's scale,
                        // while -30.4 and 1.45 are set by no field of the clips in this row.
                        EXPECT_EQ(*kit.smallUp->fullClip->settleStep,
                                  (Kit::GuidedFullClip::SettleStep{"j3", 129, 205, 1.45f, {-30.4, 0.9, false}}));
                    }},
        KitCase{.name = "AShortJ3CarriesNoSettleStep",
                .clips =
                    [](auto& m) {
                        auto& hop = addKitClip(m, "j0a", 220);
                        hop.takeoffFrame = 100;
                        hop.fullEndFrame = 200;
                        hop.fullEndOffsetX = 40;
                        hop.fullEndOffsetY = -200;
                        // From 129 to 204 just 75 frames are left, one too few for the settle
                        // step.
                        addKitClip(m, "j3", 204).landFrame = 10;
                    },
                .check =
                    [](const Kit& kit) {
                        ASSERT_TRUE(kit.smallUp && kit.smallUp->fullClip);
                        EXPECT_FALSE(kit.smallUp->fullClip->settleStep);
                    }},
        KitCase{.name = "AWholeClipEndingBeforeItsTouchdownIsNotBuilt",
                .clips =
                    [](auto& m) {
                        auto& hop = addKitClip(m, "j0a", 220);
                        hop.takeoffFrame = 100;
                        // One frame short of the hop's default touchdown at 174, so the clip would
                        // end before the pet has landed.
                        hop.fullEndFrame = 173;
                        hop.fullEndOffsetX = 40;
                        hop.fullEndOffsetY = -200;
                    },
                .check =
                    [](const Kit& kit) {
                        ASSERT_TRUE(kit.smallUp);
                        // The hop itself survives with its take-off. What is missing is its
                        // whole-clip form, and with it the entry the hop would have added to the
                        // variants.
                        EXPECT_FALSE(kit.smallUp->fullClip);
                        EXPECT_TRUE(kit.smallUpVariants.empty());
                    }},
        KitCase{.name = "TheStepDownUsesItsOwnClip",
                .clips =
                    [](auto& m) {
                        auto& s = addKitClip(m, "j0b", 180);
                        s.takeoffFrame = 50;
                        s.fullEndFrame = 170;
                        s.fullEndOffsetX = 20;
                        // Positive is downward, as a step down ends below its start.
                        s.fullEndOffsetY = 150;
                    },
                .check =
                    [](const Kit& kit) {
                        ASSERT_TRUE(kit.stepDown);
                        // As with the small hop, the take-off and the whole clip keep separate
                        // rates: 1.0 here and 2.0 below.
                        EXPECT_EQ(kit.stepDown->takeoff, Kit::Takeoff(Kit::ClipTakeoff{"j0b", 50, 1.0f, 0}));
                        ASSERT_TRUE(kit.stepDown->fullClip);
                        EXPECT_EQ(kit.stepDown->fullClip->curve, Curve::stepDown);
                        // The row sets no start frame, so 15 is the step's default, where the
                        // small hop has 30.
                        EXPECT_EQ(kit.stepDown->fullClip->startFrame, 15);
                        EXPECT_FLOAT_EQ(kit.stepDown->fullClip->rate, 2.0f);
                    }},
        // The bundle's newer clips: every jump carries its take-off and its whole-jump data.
        KitCase{.name = "NewerClipsFillTheSizeVariantsAndTheSmallHop",
                .clips =
                    [](auto& m) {
                        addNewerJump(m, "jump.up.s", 72, 42);
                        addNewerJump(m, "jump.up.m", 80, 48);
                        addNewerJump(m, "jump.big", 102, 72).targetRate = 1.4;
                        addNewerJump(m, "jump.down.m", 80, 46);
                    },
                .library = MotionLibraryVersion::v5,
                .check =
                    [](const Kit& kit) {
                        // The three are jump.up.s, jump.up.m and jump.big; the down clip goes into
                        // a map of its own.
                        EXPECT_EQ(kit.v5UpVariants.size(), 3u);
                        ASSERT_TRUE(kit.v5UpVariants.contains("jump.big"));
                        EXPECT_FLOAT_EQ(kit.v5UpVariants.at("jump.big").rate, 1.25f);  // rate within 0.8 … 1.25
                        ASSERT_TRUE(kit.v5DownVariants.contains("jump.down.m"));
                        EXPECT_EQ(kit.v5DownVariants.at("jump.down.m").curve, Curve::stepDown);
                        // The small-hop slot is the newer "jump.up.m", which has its take-off.
                        ASSERT_TRUE(kit.smallUp);
                        // The 1.35 is the same as for j0a, so it belongs to the small-hop slot and
                        // not to the clip that fills it.
                        EXPECT_EQ(kit.smallUp->takeoff, Kit::Takeoff(Kit::ClipTakeoff{"jump.up.m", 20, 1.35f, 0}));
                        // No "j0h" or "j0m" in the bundle: only the hop's own whole clip.
                        ASSERT_EQ(kit.smallUpVariants.size(), 1u);
                        EXPECT_EQ(kit.smallUpVariants[0].clip, "jump.up.m");
                        // jump.big takes the place that j1 has among the older clips, with the
                        // same 1.15.
                        EXPECT_EQ(kit.takeoffUp, Kit::Takeoff(Kit::ClipTakeoff{"jump.big", 20, 1.15f, 0}));
                    }},
        KitCase{.name = "TheSameClipsUnderTheOlderLibraryBringNoSizeVariants",
                .clips =
                    [](auto& m) {
                        addNewerJump(m, "jump.up.s", 72, 42);
                        addNewerJump(m, "jump.big", 102, 72);
                    },
                .library = MotionLibraryVersion::v4,
                .check =
                    [](const Kit& kit) {
                        // Both clips are marked as newer and available, yet no variant is built:
                        // the library setting decides, not the manifest's content alone.
                        EXPECT_TRUE(kit.v5UpVariants.empty());
                        EXPECT_TRUE(kit.v5DownVariants.empty());
                        // The small hop stays empty too, as this manifest holds no j0a.
                        EXPECT_FALSE(kit.smallUp);
                        EXPECT_TRUE(kit.smallUpVariants.empty());
                    }},
        KitCase{.name = "ANewerRisingClipWithoutTouchdownOf30FramesTouchesDownOnItsLast",
                .clips = [](auto& m) { addNewerJump(m, "jump.up.s", 30, std::nullopt); },
                .library = MotionLibraryVersion::v5,
                .check =
                    [](const Kit& kit) {
                        // Asserted first because at() needs the key to exist.
                        ASSERT_TRUE(kit.v5UpVariants.contains("jump.up.s"));
                        // The default touchdown is 45, but a clip of 30 frames ends at index 29,
                        // so the smaller value wins: min(45, 29) = 29. The next row's 80 frames
                        // leave room for 45.
                        EXPECT_EQ(kit.v5UpVariants.at("jump.up.s").touchdownFrame, 29);
                    }},
        KitCase{.name = "ANewerRisingClipWithoutTouchdownOf80FramesTouchesDownAt45",
                .clips = [](auto& m) { addNewerJump(m, "jump.up.s", 80, std::nullopt); },
                .library = MotionLibraryVersion::v5,
                .check = [](const Kit& kit) { EXPECT_EQ(kit.v5UpVariants.at("jump.up.s").touchdownFrame, 45); }},
        KitCase{.name = "ANewerClipEndingInASitEndsAtItsSettledFrame",
                .clips =
                    [](auto& m) {
                        auto& big = addNewerJump(m, "jump.big", 102, 72);
                        // One past the last frame, which is 101. The clip ends in a sit, so its
                        // exit at 101 gives the end in place of this value.
                        big.fullEndFrame = 102;
                        big.exits = std::vector<std::int64_t>{101};
                    },
                .library = MotionLibraryVersion::v5,
                .check = [](const Kit& kit) { EXPECT_EQ(kit.v5UpVariants.at("jump.big").endFrame, 101); }},
        KitCase{.name = "ANewerBigUpWithoutTakeoffFallsBackToJ1",
                .clips =
                    [](auto& m) {
                        // Added with the plain helper, so it has no takeoffFrame and cannot serve
                        // as a take-off clip, although the newer library offers it.
                        addKitClip(m, "jump.big", 102, true);
                        addKitClip(m, "j1", 100).takeoffFrame = 40;
                    },
                .library = MotionLibraryVersion::v5,
                .check = [](const Kit& kit) {
                    EXPECT_EQ(kit.takeoffUp, Kit::Takeoff(Kit::ClipTakeoff{"j1", 40, 1.15f, 0}));
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// Posture routes over a manifest that holds each clip named by the newer motion graph. An empty
// route therefore comes from what a test asks for or changes, not from a clip that was absent at
// the outset.
class LeapRoutes : public ::testing::Test {
protected:
    LeapRoutes() {
        std::set<std::string> added;
        for (const auto& edge : MotionGraphData::v5Edges()) {
            // Edges may share a clip; the set lets each id through once. Every clip gets 60 frames
            // and no exits, which the end frames expected below rely on.
            if (added.insert(edge.clip).second) addKitClip(manifest, edge.clip, 60, true);
        }
        params.setDebugMotionLibraryOverride(MotionLibraryVersion::v5);
    }
    // A choice works on this very object, not on a copy: the crouch test erases a clip after
    // building its choice and sees the route vanish. The manifest must therefore outlive the
    // choice.
    Diz77ClipManifest manifest;
    MacMotionParamsStore params;
    V5FallbackNoteSet notes;
    V5PendingReviewSwitch pendingReview;
};

// The first two calls differ in the last argument alone, which turns the whole route off. From
// standR the list is empty as well, because the pet already stands: an empty list does not by
// itself mean that no way was found.
TEST_F(LeapRoutes, StandRouteFromASitAndNoneUnderReduceMotion) {
    const PetJumpKitChoice choice(manifest, params, notes);
    const auto steps = choice.standRouteSteps(MotionHub::sit, false, false, pendingReview, false);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().clipID, "tr.sitToStandR");
    EXPECT_TRUE(choice.standRouteSteps(MotionHub::sit, false, false, pendingReview, true).empty());
    EXPECT_TRUE(choice.standRouteSteps(MotionHub::standR, false, false, pendingReview, false).empty());
}

TEST_F(LeapRoutes, CrouchRouteComesWholeOrNotAtAll) {
    const PetJumpKitChoice choice(manifest, params, notes);
    const auto steps = choice.crouchRouteSteps(MotionHub::sit, false, false, pendingReview, false);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].clipID, "tr.sitToCrouch");
    EXPECT_EQ(steps[0].startFrame, 0);
    // The end is exclusive: frames 0 to 59 play, and 60 is the length of a clip without exits.
    EXPECT_EQ(steps[0].endFrame, 60);
    // From the curl the route passes through the sit; a missing clip on the way gives none.
    EXPECT_FALSE(choice.crouchRouteSteps(MotionHub::curl, false, false, pendingReview, false).empty());
    // Removes the first leg only. tr.sitToCrouch is still there, but no partial route comes back,
    // as it would start from a sit while the pet lies curled.
    manifest.clipsByID.erase("tr.curlToSit");
    EXPECT_TRUE(choice.crouchRouteSteps(MotionHub::curl, false, false, pendingReview, false).empty());
}

TEST_F(LeapRoutes, RouteStepsStopAtTheTabledSettledExit) {
    auto& clip = manifest.clipsByID.at("tr.sitToStandR");
    clip.frames = 200;
    // Two exits, both well before the clip's end at 200, so the expected value shows which one is
    // used.
    clip.exits = std::vector<std::int64_t>{60, 138};
    const PetJumpKitChoice choice(manifest, params, notes);
    const auto steps = choice.standRouteSteps(MotionHub::sit, false, false, pendingReview, false);
    ASSERT_FALSE(steps.empty());
    // The later exit is taken, and the end is one past it so that frame 138 still plays: 138 + 1 =
    // 139, not 61 and not 200.
    EXPECT_EQ(steps.front().endFrame, 139);
}

TEST_F(LeapRoutes, OlderLibraryPlansNoPreparation) {
    // Overrides the constructor's v5 before the choice is built. The clips all stay in the
    // manifest, so the library setting alone empties the routes.
    params.setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    const PetJumpKitChoice choice(manifest, params, notes);
    EXPECT_TRUE(choice.standRouteSteps(MotionHub::sit, false, false, pendingReview, false).empty());
    EXPECT_TRUE(choice.sitRouteSteps(MotionHub::curl, pendingReview, false).empty());
}

}  // namespace
}  // namespace nappaw::test
