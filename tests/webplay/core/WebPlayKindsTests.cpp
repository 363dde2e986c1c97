// Play kinds and variants: their ids, weights, clips, the variant picker's draws and the
// plan's one stored correction.
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <vector>

#include "base/RandomSource.hpp"
#include "webplay/core/Printers.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {
namespace {

// Rows are matched to kAllWebPlayKinds by index, so the table fixes the order of that list as well
// as the values. A new kind needs its row at the same position.
TEST(WebPlayKind, RawValuesWeightsAndCooldownsFollowTheTable) {
    struct Row {
        WebPlayKind kind;
        std::string_view raw;
        double weight;
        double cooldown;
    };
    const std::vector<Row> rows = {
        {WebPlayKind::push, "webplay.push", 1.35, 55},
        {WebPlayKind::swat, "webplay.swat", 1.3, 45},
        {WebPlayKind::imagenap, "webplay.imagenap", 1.25, 120},
        {WebPlayKind::watch, "webplay.watch", 1.2, 110},
        {WebPlayKind::pounce, "webplay.pounce", 1.45, 35},
        {WebPlayKind::tabs, "webplay.tabs", 0.9, 95},
        {WebPlayKind::gapnap, "webplay.gapnap", 0.85, 150},
        {WebPlayKind::startle, "webplay.startle", 1.15, 22},
        {WebPlayKind::blankwait, "webplay.blankwait", 0.7, 90},
        {WebPlayKind::inputwatch, "webplay.inputwatch", 0.85, 65},
        {WebPlayKind::surf, "webplay.surf", 1.1, 18},
        {WebPlayKind::cornerrub, "webplay.cornerrub", 0.95, 70},
        {WebPlayKind::linktease, "webplay.linktease", 0.8, 45},
        {WebPlayKind::scrolltrack, "webplay.scrolltrack", 0.75, 65},
        {WebPlayKind::imagesniff, "webplay.imagesniff", 0.85, 80},
    };
    // ASSERT stops the test here on a mismatch. The loop below indexes kAllWebPlayKinds by row
    // number and could otherwise read past its end.
    ASSERT_EQ(rows.size(), kAllWebPlayKinds.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(kAllWebPlayKinds[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), row.raw);
        // The prefix "webplay." is eight characters long, so "webplay.push" leaves "push" as the
        // case name.
        EXPECT_EQ(caseName(row.kind), row.raw.substr(8));
        EXPECT_EQ(webPlayKindFromRawValue(row.raw), row.kind);
        EXPECT_EQ(defaultWeight(row.kind), row.weight) << row.raw;
        EXPECT_EQ(defaultCooldownSeconds(row.kind), row.cooldown) << row.raw;
    }
    // Parsing needs the full prefixed id; the bare case name is not accepted.
    EXPECT_EQ(webPlayKindFromRawValue("push"), std::nullopt);
}

// The last two columns are the primary clip and its fallback. They may be the same clip, as for
// blankWaitYawn, and several variants may share a pair, as the three swats do. Row order is
// checked against kAllWebPlayVariants, so a new variant must be inserted at its matching place.
TEST(WebPlayVariant, KindsAndClipsFollowTheTable) {
    struct Row {
        WebPlayVariant variant;
        std::string_view raw;
        WebPlayKind kind;
        std::string_view primary;
        std::string_view fallback;
    };
    using V = WebPlayVariant;
    using K = WebPlayKind;
    const std::vector<Row> rows = {
        {V::pushGlanceFirst, "pushGlanceFirst", K::push, "wpush", "po"},
        {V::pushHesitateThenPush, "pushHesitateThenPush", K::push, "wpush2", "po"},
        {V::swatSingle, "swatSingle", K::swat, "wswat", "po"},
        {V::swatCombo, "swatCombo", K::swat, "wswat", "po"},
        {V::swatThenSniff, "swatThenSniff", K::swat, "wswat", "po"},
        {V::imageNapCozy, "imageNapCozy", K::imagenap, "loaftwitch", "loaftwitch"},
        {V::imageNapPeekEdge, "imageNapPeekEdge", K::imagenap, "wpeek", "loaftwitch"},
        {V::watchTrackAndSquint, "watchTrackAndSquint", K::watch, "wwatch", "slowblink"},
        {V::watchTapScreen, "watchTapScreen", K::watch, "wp", "wp"},
        {V::pounceHitLoaf, "pounceHitLoaf", K::pounce, "wpounce", "sittoloaf"},
        {V::pounceMissGroom, "pounceMissGroom", K::pounce, "wpounce", "po"},
        {V::tabsHopToActive, "tabsHopToActive", K::tabs, "lookaround", "lookaround"},
        {V::tabsHopAndLook, "tabsHopAndLook", K::tabs, "lookaround", "lookaround"},
        {V::gapNapCurl, "gapNapCurl", K::gapnap, "loaftocurl", "loaftocurl"},
        {V::gapNapLoafBreathe, "gapNapLoafBreathe", K::gapnap, "loaftwitch", "loaftwitch"},
        {V::startleRecoil, "startleRecoil", K::startle, "wstartle", "airplane"},
        {V::startleGlanceBack, "startleGlanceBack", K::startle, "wstartle", "airplane"},
        {V::blankWaitAlert, "blankWaitAlert", K::blankwait, "lookaround", "lookaround"},
        {V::blankWaitYawn, "blankWaitYawn", K::blankwait, "yawn", "yawn"},
        {V::inputWatchSit, "inputWatchSit", K::inputwatch, "wwatch", "slowblink"},
        {V::inputWatchPeek, "inputWatchPeek", K::inputwatch, "wpeek", "loaftwitch"},
        {V::surfRideAndHop, "surfRideAndHop", K::surf, "lookaround", "lookaround"},
        {V::surfSteadyBalance, "surfSteadyBalance", K::surf, "lookaround", "lookaround"},
        {V::cornerRubCheek, "cornerRubCheek", K::cornerrub, "wrub", "pat"},
        {V::cornerRubDouble, "cornerRubDouble", K::cornerrub, "wrub", "pat"},
        {V::linkTeaseTap, "linkTeaseTap", K::linktease, "wswat", "po"},
        {V::linkTeaseStare, "linkTeaseStare", K::linktease, "po", "po"},
        {V::scrollTrackWatch, "scrollTrackWatch", K::scrolltrack, "wwatch", "lookaround"},
        {V::scrollTrackSwatStop, "scrollTrackSwatStop", K::scrolltrack, "wswat", "po"},
        {V::imageSniffAndSit, "imageSniffAndSit", K::imagesniff, "lookaround", "lookaround"},
        {V::imageSniffAndRub, "imageSniffAndRub", K::imagesniff, "wrub", "pat"},
    };
    // As with the kinds, a length mismatch must end the test before the loop indexes the other
    // list.
    ASSERT_EQ(rows.size(), kAllWebPlayVariants.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Adds the variant's name to any failure below, since the comparisons alone would not say
        // which row broke.
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(kAllWebPlayVariants[i], row.variant);
        EXPECT_EQ(rawValue(row.variant), row.raw);
        EXPECT_EQ(webPlayVariantFromRawValue(row.raw), row.variant);
        EXPECT_EQ(webPlayKind(row.variant), row.kind);
        EXPECT_EQ(primaryClipID(row.variant), row.primary);
        EXPECT_EQ(fallbackClipID(row.variant), row.fallback);
    }
}

// Together the checks show that the lists split up all the variants: every entry maps back to its
// kind, strictly rising order rules out duplicates, and the lengths add up to the full count (14
// kinds with 2 plus swat with 3 makes 31).
TEST(WebPlayVariant, EachKindListsItsOwnVariantsInOrder) {
    std::size_t total = 0;
    for (WebPlayKind kind : kAllWebPlayKinds) {
        const auto list = variantsFor(kind);
        EXPECT_EQ(list.size(), kind == WebPlayKind::swat ? 3u : 2u) << caseName(kind);
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(webPlayKind(list[i]), kind);
            if (i > 0) {
                EXPECT_LT(list[i - 1], list[i]);
            }
        }
        total += list.size();
    }
    EXPECT_EQ(total, kAllWebPlayVariants.size());
    // begin() and end() come from two separate calls, so variantsFor must return views of the same
    // storage. Returning a fresh container by value would make this an invalid range.
    EXPECT_EQ(std::vector(variantsFor(WebPlayKind::swat).begin(), variantsFor(WebPlayKind::swat).end()),
              (std::vector{WebPlayVariant::swatSingle, WebPlayVariant::swatCombo, WebPlayVariant::swatThenSniff}));
}

TEST(WebPlayVariantPicker, AlternatesATwoVariantKindAfterTheFirstPick) {
    for (double firstDraw : {0.1, 0.9}) {
        ScriptedRandom random({firstDraw, 0.9, 0.1, 0.5});
        WebPlayVariantPicker picker;
        const WebPlayVariant first = picker.pick(WebPlayKind::push, 0, random);
        EXPECT_EQ(first, firstDraw < 0.5 ? WebPlayVariant::pushGlanceFirst : WebPlayVariant::pushHesitateThenPush);
        WebPlayVariant last = first;
        for (int i = 0; i < 3; ++i) {
            const WebPlayVariant next = picker.pick(WebPlayKind::push, 0, random);
            EXPECT_NE(next, last);
            last = next;
        }
    }
}

// A draw below the chance selects the combo. At 45 idle seconds 0.77 succeeds and 0.78 fails; at
// 10 seconds the same edge lies between 0.39 and 0.4. The draw 0.5 falls between the two chances,
// so it shows where the switch happens: 29.9 seconds still uses the lower one, 30 already the
// higher.
TEST(WebPlayVariantPicker, DrawsTheSwatComboWithAChanceThatRisesAfterThirtyIdleSeconds) {
    struct Case {
        double idleSeconds;
        double draw;
        bool combo;
    };
    for (const Case c : {Case{45, 0.77, true}, Case{45, 0.78, false}, Case{10, 0.39, true}, Case{10, 0.4, false},
                         Case{29.9, 0.5, false}, Case{30, 0.5, true}}) {
        SCOPED_TRACE(testing::Message() << "idle " << c.idleSeconds << " draw " << c.draw);
        // Seeding swatSingle as the last pick rules it out and keeps the combo eligible. With an
        // empty picker the outcome without a combo would not be fixed to one variant.
        WebPlayVariantPicker picker{{{WebPlayKind::swat, WebPlayVariant::swatSingle}}};
        // Without the combo the second draw picks among the rest: swatThenSniff alone.
        ScriptedRandom random({c.draw, 0.9});
        EXPECT_EQ(picker.pick(WebPlayKind::swat, c.idleSeconds, random),
                  c.combo ? WebPlayVariant::swatCombo : WebPlayVariant::swatThenSniff);
        // pick() also records its result, which is what the next call uses to avoid a repeat.
        EXPECT_EQ(picker.lastVariantByKind.at(WebPlayKind::swat),
                  c.combo ? WebPlayVariant::swatCombo : WebPlayVariant::swatThenSniff);
    }
}

// A combo may not follow a combo, even after 100 idle seconds, so its chance is not rolled at all.
// The single draw splits the other two evenly: 0.49 falls in the first half and gives swatSingle,
// 0.5 starts the second half and gives swatThenSniff.
TEST(WebPlayVariantPicker, AfterAComboPicksUniformlyAmongTheOthersWithOneDraw) {
    for (const auto& [draw, expected] : {std::pair{0.49, WebPlayVariant::swatSingle},
                                         std::pair{0.5, WebPlayVariant::swatThenSniff}}) {
        WebPlayVariantPicker picker{{{WebPlayKind::swat, WebPlayVariant::swatCombo}}};
        ScriptedRandom random({draw, 0.0});
        EXPECT_EQ(picker.pick(WebPlayKind::swat, 100, random), expected);
        // The only draw was the choice itself: the next unit is still the scripted 0.0.
        EXPECT_EQ(random.nextUnit(), 0.0);
    }
}

// The picker is rebuilt on each pass, so no earlier swat excludes a variant. The random source
// stays outside the loop: recreating it with the same seed would repeat one draw 200 times. The
// fixed seed keeps the result repeatable.
TEST(WebPlayVariantPicker, TheFirstSwatMayBeAnyOfTheThree) {
    std::set<WebPlayVariant> seen;
    SeededRandom random(7);
    for (int i = 0; i < 200; ++i) {
        WebPlayVariantPicker picker;
        seen.insert(picker.pick(WebPlayKind::swat, 0, random));
    }
    EXPECT_EQ(seen.size(), 3u);
}

// The picker remembers one variant per kind. Picking for gapnap adds a second entry and must leave
// the tabs entry untouched, or tabs could repeat its last variant.
TEST(WebPlayVariantPicker, APickForOneKindLeavesTheOthersAlone) {
    WebPlayVariantPicker picker{{{WebPlayKind::tabs, WebPlayVariant::tabsHopAndLook}}};
    // Copied before the pick, so its single entry at the end proves that the two pickers share no
    // map.
    const WebPlayVariantPicker before = picker;
    ScriptedRandom random({0.3});
    picker.pick(WebPlayKind::gapnap, 0, random);
    EXPECT_EQ(picker.lastVariantByKind.at(WebPlayKind::tabs), WebPlayVariant::tabsHopAndLook);
    EXPECT_EQ(picker.lastVariantByKind.size(), 2u);
    // Copies evolve on their own.
    EXPECT_EQ(before.lastVariantByKind.size(), 1u);
}

// Zero and negative counts are raised to 1 on construction, so code that reads a plan can rely on
// at least one swat. Larger counts such as 3 pass unchanged.
TEST(WebPlayPlan, StoresAtLeastOneSwatAndKeepsTheBuildersDefaults) {
    for (int given : {0, -3, 1}) EXPECT_EQ(WebPlayPlan({.swatCount = given}).swatCount, 1);
    EXPECT_EQ(WebPlayPlan({.swatCount = 3}).swatCount, 3);

    // Sets just the kind and variant, so the values checked below are the defaults a builder gets
    // for fields it leaves out.
    const WebPlayPlan plain({.kind = WebPlayKind::watch, .variant = WebPlayVariant::watchTapScreen});
    EXPECT_EQ(plain.holdSeconds, 0);
    EXPECT_EQ(plain.secondaryRect, std::nullopt);
    EXPECT_TRUE(plain.hopWaypoints.empty());
    EXPECT_EQ(plain.swatCount, 1);
    EXPECT_EQ(plain.wordRestoreDelaySeconds, 3.0);
}

}  // namespace
}  // namespace nappaw
