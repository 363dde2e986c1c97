// The built-in furniture styles, the look-ups' fallbacks, the occluder of a rest, and the
// catalog's one-time build (threads, localized names).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Text.hpp"
#include "props/MacPropCatalog.hpp"

namespace nappaw {
namespace {

// Checks a catalog that has no definitions, the area of a picture that a rest hides, and the
// single build behind the look-ups. The look-up and table tests read default-constructed catalogs,
// and NormalizedOccluder runs one body over a table of rests. The last two tests watch the build
// itself: one counts provider calls while eight threads race, the other swaps the shared
// localization function after the first look-up.
TEST(PropCatalogLookups, BuiltInsAloneAnswerWithTheirFallbacks) {
    const MacPropCatalog catalog;
    EXPECT_EQ(catalog.treeStyle("tree3").style.id, "tree3");
    EXPECT_EQ(catalog.treeStyle("tree3").postCenterU, 0.8);
    // An unknown tree id and a null one both end at tree1, so treeStyle has a style to return in
    // either case.
    EXPECT_EQ(catalog.treeStyle("oak").style.id, "tree1");
    EXPECT_EQ(catalog.treeStyle(std::nullopt).style.id, "tree1");
    EXPECT_EQ(catalog.defaultTreeStyle(), catalog.treeStyle("tree1"));
    // "none" is an answer of its own, no mat at all, whereas null and unknown ids fall back to
    // mat2.
    EXPECT_FALSE(catalog.matStyle("none"));
    EXPECT_EQ(catalog.matStyle(std::nullopt)->style.id, "mat2");
    EXPECT_EQ(catalog.matStyle("rug")->style.id, "mat2");
    EXPECT_EQ(catalog.wandStyle("whip").style.id, "wand3");
    EXPECT_EQ(catalog.wandStyle("wand2").pendant, (Point{0.25, 0.79}));
    ASSERT_TRUE(catalog.accessoryStyle("yarn"));
    EXPECT_FALSE(catalog.accessoryStyle("yarn")->rest);
    EXPECT_FALSE(catalog.accessoryStyle("Yarn"));  // ids are case-sensitive
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("bowl"), 0.46);
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("box"), 0.4);
    // An unknown accessory has no style but still gets a position, 0.3.
    EXPECT_DOUBLE_EQ(catalog.defaultAccessoryX("lamp"), 0.3);
    // definition() knows only what a provider or folder supplied, so a built-in id finds nothing.
    EXPECT_FALSE(catalog.definition("tree1"));
    EXPECT_TRUE(catalog.contents()->definitions.empty());
    EXPECT_TRUE(catalog.contents()->defaultXByID.empty());
}

TEST(PropCatalogLookups, BuiltInTablesInListOrder) {
    // The shared pointer keeps the contents alive after the temporary catalog is destroyed at the
    // end of this statement.
    const auto all = MacPropCatalog().contents();
    const auto ids = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.style.id);
        return out;
    };
    EXPECT_EQ(ids(all->trees), (std::vector<std::string>{"tree1", "tree2", "tree3", "tree4"}));
    EXPECT_EQ(ids(all->wands), (std::vector<std::string>{"wand1", "wand2", "wand3", "wand4"}));
    EXPECT_EQ(ids(all->mats), (std::vector<std::string>{"mat1", "mat2", "mat3"}));
    EXPECT_EQ(ids(all->accessories),
              (std::vector<std::string>{"box", "scratcher", "yarn", "bowl", "blanket", "catgrass"}));

    const MacTreeStyle& tree1 = all->trees[0];
    EXPECT_EQ(tree1.style.assetName, "MacPropTree1");
    EXPECT_EQ(tree1.style.displayName, "剑麻双层");
    EXPECT_EQ(tree1.style.size, (Size{247, 320}));
    EXPECT_FALSE(tree1.style.customImagePath);
    EXPECT_EQ(tree1.perchTop, (Point{0.325, 0.055}));
    EXPECT_EQ(tree1.perchMidSpanU, (MacPropSpanU{0.48, 0.9}));
    EXPECT_EQ(tree1.ballRestCenter, (Point{0.459, 0.344}));
    EXPECT_EQ(tree1.awayNoBallAssetName, "MacPropTree1NoBallAway");
    EXPECT_FALSE(tree1.awayAssetName);
    EXPECT_EQ(all->trees[1].awayAssetName, "MacPropTree2Away");
    EXPECT_FALSE(all->trees[2].topRimFrontAssetName);

    const MacMatStyle& mat3 = all->mats[2];
    EXPECT_EQ(mat3.rest, (MacPropRest{.lift = 20,
                                      .frontCoverFraction = 0.42,
                                      .lies = true,
                                      .frontMaskAssetName = "MacPropMat3Front",
                                      .occluderRect = Rect(0.08, 0.44, 0.84, 0.3)}));
    // A lift may be negative, so code that uses it cannot assume zero as the lower bound.
    EXPECT_EQ(all->mats[0].rest.lift, -2);
    EXPECT_EQ(all->wands[3].style.displayName, "毛毡老鼠");
    EXPECT_EQ(all->accessories[0].rest->frontMaskAssetName, "MacPropBoxFront");
    EXPECT_EQ(all->accessories[5].style.size, (Size{78, 74}));
}

struct OccluderCase {
    // Becomes the test's name suffix in GoogleTest, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char* name;
    MacPropRest rest;
    std::optional<Rect> expected;
};

class NormalizedOccluder : public ::testing::TestWithParam<OccluderCase> {};

TEST_P(NormalizedOccluder, KeepsTheRegionInsideThePicture) {
    const auto got = GetParam().rest.normalizedOccluder();
    // Stops on a mismatch, so past the next line both values exist and the expected one can be
    // dereferenced.
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (!got) return;
    EXPECT_NEAR(got->minX(), GetParam().expected->minX(), 1e-12);
    EXPECT_NEAR(got->minY(), GetParam().expected->minY(), 1e-12);
    EXPECT_NEAR(got->width(), GetParam().expected->width(), 1e-12);
    EXPECT_NEAR(got->height(), GetParam().expected->height(), 1e-12);
}

MacPropRest coverRest(double cover, std::optional<Rect> rect = std::nullopt) {
    return MacPropRest{.lift = 0, .frontCoverFraction = cover, .lies = false, .frontMaskAssetName = std::nullopt,
                       .occluderRect = rect};
}

// Without a usable rectangle the region spans x 0.1 to 0.9 and rises from the bottom edge by the
// cover: 0.3 gives y 1 − 0.3 = 0.7. The cover is held within limits, so 0.99 counts as 0.95 and
// 0.02 as 0.08. A rectangle is cut at the picture's edge (0.9 + 0.5 is cut to 1, leaving 0.1), and
// a negative size is turned round first: 0.6 − 0.4 = 0.2. A cover of 0 hides nothing, whatever the
// rectangle.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizedOccluder,
    ::testing::Values(OccluderCase{"Box", *MacPropCatalog().accessoryStyle("box")->rest,
                                   Rect(0.16, 0.28, 0.63, 0.45)},
                      OccluderCase{"Mat1HidesNothing", MacPropCatalog().matStyle("mat1")->rest, std::nullopt},
                      OccluderCase{"FromCover", coverRest(0.3), Rect(0.1, 0.7, 0.8, 0.3)},
                      OccluderCase{"AlmostWholeCover", coverRest(0.99), Rect(0.1, 0.05, 0.8, 0.95)},
                      OccluderCase{"ThinCover", coverRest(0.02), Rect(0.1, 0.92, 0.8, 0.08)},
                      OccluderCase{"RectClampedIntoThePicture", coverRest(0.5, Rect(0.9, 0.9, 0.5, 0.5)),
                                   Rect(0.9, 0.9, 0.1, 0.1)},
                      OccluderCase{"ThinRectCountsAsNone", coverRest(0.5, Rect(0.2, 0.2, 0.01, 0.5)),
                                   Rect(0.1, 0.5, 0.8, 0.5)},
                      OccluderCase{"NegativeSizeUsesItsMinimumCorner", coverRest(0.5, Rect(0.6, 0.7, -0.4, -0.3)),
                                   Rect(0.2, 0.4, 0.4, 0.3)},
                      OccluderCase{"NoCoverNoRegion", coverRest(0, Rect(0.1, 0.1, 0.5, 0.5)), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropCatalogBuild, TwoFirstCallersReadTheDefinitionsOnce) {
    constexpr int kCallers = 8;
    std::atomic<int> reads{0};
    std::mutex m;
    std::condition_variable arrivedChanged;
    int arrived = 0;
    // The read waits until every caller has started its look-up, so all of them race for
    // the first build while it runs.
    const MacPropCatalog catalog([&] {
        ++reads;
        std::unique_lock lock(m);
        // Waiting releases the mutex, so the callers can still raise the count. The five-second
        // limit keeps the test from hanging if one of them does not arrive.
        arrivedChanged.wait_for(lock, std::chrono::seconds(5), [&] { return arrived == kCallers; });
        return std::vector<MacPropDefinition>{};
    });
    std::latch start(kCallers);
    // Sized before the threads start, so each writes its own slot without a lock. Holding the
    // pointers also keeps every result alive, so equal addresses below do mean the same object.
    std::vector<std::shared_ptr<const MacPropCatalog::Contents>> seen(kCallers);
    std::vector<std::thread> threads;
    for (int i = 0; i < kCallers; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            {
                // Counted before contents() is called: the caller that runs the provider waits
                // there for all eight, and the others may be blocked until the build ends.
                // Counting afterwards would use up the whole time limit.
                std::lock_guard lock(m);
                ++arrived;
            }
            arrivedChanged.notify_all();
            seen[static_cast<std::size_t>(i)] = catalog.contents();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(reads.load(), 1);
    // One read is not enough; each caller must also have received the same built object.
    for (const auto& c : seen) EXPECT_EQ(c.get(), seen[0].get());
    EXPECT_EQ(catalog.treeStyle("tree2").style.id, "tree2");
    EXPECT_EQ(reads.load(), 1);
}

TEST(PropCatalogBuild, NamesAreLocalizedOnceWhenTheCatalogIsFirstUsed) {
    installLocalizationCatalog([](std::string_view text, std::string_view comment) -> std::string {
        // Both the text and its comment must match. The empty string returned otherwise makes the
        // name fall back to its key.
        if (text == "剑麻双层" && comment == "猫爬架款式名称：剑麻双层") return "Sisal, two levels";
        return {};
    });
    const MacPropCatalog catalog;
    EXPECT_EQ(catalog.treeStyle("tree1").style.displayName, "Sisal, two levels");
    EXPECT_EQ(catalog.treeStyle("tree2").style.displayName, "原木小树");  // no translation: the key
    // Installed after the first look-up, so it comes too late for this catalog: the names were
    // fixed when it was built.
    installLocalizationCatalog([](std::string_view, std::string_view) -> std::string { return "Other"; });
    EXPECT_EQ(catalog.treeStyle("tree1").style.displayName, "Sisal, two levels");
    // The function is shared beyond this test, and a catalog built later would otherwise show
    // "Other" for its names. Only EXPECT checks come before, so this line is reached even when one
    // of them fails.
    installLocalizationCatalog({});
}

}  // namespace
}  // namespace nappaw
