// Per-skin catalogs: the cache, the built-in cat's files end to end, and the rosters.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "ClipTestSupport.hpp"
#include "clips/Diz77ClipCatalog.hpp"

namespace nappaw {
namespace {

using cliptest::PrintTo;

using State = CharacterState;
using Kind = Diz77ClipPlan::Kind;

// Counts how often a manifest file is looked for.
class CountingFolder final : public ResourceFolder {
public:
    // The inner folder does the real lookups, so results are the same as without counting.
    explicit CountingFolder(std::filesystem::path root) : inner_(std::move(root)) {}
    std::optional<std::filesystem::path> find(std::string_view name, std::string_view extension,
                                              std::string_view subfolder) const override {
        // The count goes up before the lookup, so a manifest that is not found is counted as well.
        if (name.ends_with(".json")) ++jsonReads;
        return inner_.find(name, extension, subfolder);
    }
    std::filesystem::path root() const override { return inner_.root(); }
    // Mutable because `find` is const, and atomic because the thread test calls `find` from
    // several threads at once.
    mutable std::atomic<int> jsonReads{0};

private:
    DirectoryResourceFolder inner_;
};

DirectoryResourceFolder catFolder() { return DirectoryResourceFolder(cliptest::fixturesDir() / "cat"); }

// Reduces a plan to its clip names in playing order, for tests that don't care about rates, ranges
// or loop flags.
std::vector<std::string> clipIDs(const Diz77ClipPlan& plan) {
    std::vector<std::string> ids;
    for (const auto& s : plan.steps) ids.push_back(s.clip);
    return ids;
}

TEST(ClipCatalog, CatFilesLoadEndToEnd) {
    // The cache is given the folder's address, so the folder is declared first and is destroyed
    // after the cache.
    const auto folder = catFolder();
    Diz77ClipCatalogCache cache(&folder);
    const auto cat = cache.shared77();
    const auto& m = cat->manifest;
    EXPECT_EQ(cat->skinID, "builtin.77art");
    EXPECT_EQ(m.maskGrid, 8);
    EXPECT_EQ(m.maskStride, 4);
    EXPECT_EQ(cat->clip("missing"), nullptr);  // its movie is not in the folder
    // ASSERT rather than EXPECT, because the next line dereferences the pointer; a failed EXPECT
    // would carry on and crash.
    ASSERT_NE(cat->clip("k1"), nullptr);
    EXPECT_EQ(cat->clip("k1")->fps, 12);  // the main clip, not the typing one
    ASSERT_NE(cat->clip("k5"), nullptr);  // typing clips join the table
    // The scale is a quotient, about 1.92, so the comparison allows for floating-point rounding.
    EXPECT_DOUBLE_EQ(cat->clip("k5")->scale, 423.0 / 220.0);
    EXPECT_DOUBLE_EQ(cat->clip("idle.sit.a")->scale, 0.5);
    EXPECT_EQ(m.v5AvailableIDs, (ClipIDSet{"act.groom", "idle.curl", "idle.sit.a"}));
    EXPECT_EQ(cat->clip("sitidle")->maskCount, 2);
    // With a grid of 8 a mask has 64 cells, numbered from 0. Cells 0 and 7 are the two ends of the
    // first eight, and cell 9 is the second of the next eight, so a wrong bit or byte order would
    // show.
    const auto mask = m.hitMask("sitidle", 0);
    ASSERT_TRUE(mask);
    EXPECT_TRUE((*mask)[0] && (*mask)[7] && (*mask)[9]);
    EXPECT_EQ(cat->clip("w1")->url, folder.root() / "w1.mov");

    // The typing manifest is optional, and so is the layers manifest inside it; each is asserted
    // before it is dereferenced.
    ASSERT_TRUE(m.typingManifest);
    EXPECT_EQ(m.typingManifest->segment("k1", "tapKey"), (Diz77TypingSegment{6, 12, false, 7, 11}));
    EXPECT_EQ(m.typingManifest->scrubCenterByClipID.at("k5"), 20);
    ASSERT_TRUE(m.typingManifest->layersManifest);
    const auto& set = m.typingManifest->layersManifest->setsByClipID.at("k1");
    EXPECT_EQ(set.head.layerSpec.neutralFrom, 2);
    EXPECT_EQ(set.head.layerSpec.neutralTo, 4);
    EXPECT_TRUE(set.head.layerSpec.hasP2Acting);
    EXPECT_EQ(set.tail.wrapFrame, 8);
    EXPECT_EQ(m.typingManifest->layersManifest->transitionsByBaseID.at("k2").sourceFrom, 5);

    ASSERT_TRUE(cat->typingPropsImage);
    EXPECT_EQ(cat->typingPropsImage->url, folder.root() / "props.png");
    EXPECT_EQ(cat->typingPropsImage->encodedBytes, "placeholder props picture\n");
}

TEST(ClipCatalog, WithoutAFolderEveryCatalogIsEmpty) {
    // A null folder is a supported input: the cache still hands out catalogs, but with no clips,
    // typing manifest or props picture.
    Diz77ClipCatalogCache cache(nullptr);
    const auto cat = cache.shared77();
    EXPECT_TRUE(cat->manifest.clipsByID.empty());
    EXPECT_FALSE(cat->manifest.typingManifest);
    EXPECT_FALSE(cat->typingPropsImage);
    EXPECT_EQ(cat->roster.ambientPool.size(), 6u);  // the stored roster is still the cat's
    MacMotionParamsStore params;  // v5 by default, but no v5 clip is loaded
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;
    // Even with v5 as the default library, a cat catalog without v5 clips falls back to the stored
    // roster, whose first ambient plan is "slowblink".
    EXPECT_EQ(clipIDs(cat->currentRoster(params, notes, pendingReview).ambientPool[0]),
              std::vector<std::string>{"slowblink"});
    EXPECT_TRUE(cache.catalog("builtin.zodu")->manifest.clipsByID.empty());
}

TEST(ClipCatalog, CacheReturnsOneCatalogPerSkin) {
    CountingFolder folder(cliptest::fixturesDir() / "cat");
    Diz77ClipCatalogCache cache(&folder);
    // Shared pointers compare by address, so this proves both calls return the same object and not
    // merely equal contents.
    EXPECT_EQ(cache.catalog("builtin.77art"), cache.shared77());

    const auto zodu = cache.catalog("builtin.zodu");
    // The count is taken after the first request, so an unchanged value after the second shows
    // that no manifest was looked up again.
    const int readsAfterFirst = folder.jsonReads.load();
    EXPECT_EQ(cache.catalog("builtin.zodu"), zodu);
    EXPECT_EQ(folder.jsonReads.load(), readsAfterFirst);
    EXPECT_NE(zodu->clip("tailwag"), nullptr);
    // Zodu is loaded from the same folder as the cat, yet must not pick up the cat's clips.
    EXPECT_EQ(zodu->clip("sitidle"), nullptr);
    EXPECT_EQ(clipIDs(zodu->roster.ambientPool[0]), std::vector<std::string>{"tailwag"});

    const auto custom = cache.catalog("custom.abc");
    EXPECT_EQ(cache.catalog("custom.abc"), custom);
    // An unknown skin gets an empty catalog under its own ID rather than null, and that catalog is
    // cached like the others. Its roster has no plans, so nothing of the cat's leaks into custom
    // skins.
    EXPECT_EQ(custom->skinID, "custom.abc");
    EXPECT_TRUE(custom->manifest.clipsByID.empty());
    EXPECT_EQ(custom->clip("sitidle"), nullptr);
    EXPECT_TRUE(custom->roster.ambientPool.empty());
    EXPECT_TRUE(custom->roster.microIdlePool.empty());
    EXPECT_FALSE(custom->roster.doze || custom->roster.wake || custom->roster.x2Stretch);
    // Two skins without shared content must not share one empty catalog, since each catalog
    // carries its skin's ID.
    EXPECT_NE(cache.catalog("builtin.11"), custom);
}

TEST(ClipCatalog, ThreadsAskingAtOnceShareOneCatalog) {
    CountingFolder folder(cliptest::fixturesDir() / "cat");
    Diz77ClipCatalogCache cache(&folder);
    constexpr int kThreads = 8;
    // Holds every thread until all eight have arrived, so the first requests overlap as much as
    // possible and a cache that builds twice is likely to be caught.
    std::latch start(kThreads);
    // Sized up front so each thread writes only its own element. Appending from several threads
    // would be a data race.
    std::vector<std::shared_ptr<const Diz77ClipCatalog>> zodu(kThreads);
    std::vector<std::shared_ptr<const Diz77ClipCatalog>> cat(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // `i` is captured by value; by reference, a thread could see the counter after the loop
        // has moved on.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            zodu[i] = cache.catalog("builtin.zodu");
            cat[i] = cache.catalog("builtin.77art");
        });
    }
    // The results and the count are read only after all threads have finished.
    for (auto& t : threads) t.join();
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(zodu[i], zodu[0]);
        EXPECT_EQ(cat[i], cat[0]);
    }
    // Each manifest was read once: the cat's four files and Zodu's one.
    EXPECT_EQ(folder.jsonReads.load(), 5);
}

TEST(ClipCatalog, CurrentRosterFollowsTheMotionLibrary) {
    const auto folder = catFolder();
    Diz77ClipCatalogCache cache(&folder);
    const auto cat = cache.shared77();
    MacMotionParamsStore params;
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;

    params.setDebugMotionLibraryOverride(MotionLibraryVersion::v4);
    EXPECT_EQ(clipIDs(cat->currentRoster(params, notes, pendingReview).ambientPool[0]),
              std::vector<std::string>{"slowblink"});
    // Choosing v4 is not a fallback, so no note is recorded.
    EXPECT_EQ(notes.size(), 0u);

    params.setDebugMotionLibraryOverride(MotionLibraryVersion::v5);
    const auto v5 = cat->currentRoster(params, notes, pendingReview);
    ASSERT_EQ(v5.ambientPool.size(), 6u);
    // The fifth value is the playback rate: this clip plays at 1.3, whereas clips borrowed from
    // the older set play at 1.0.
    EXPECT_EQ(v5.ambientPool[0].steps[0], (Diz77ClipStep{"idle.sit.a", 0, std::nullopt, false, 1.3f, false}));
    EXPECT_EQ(v5.ambientPool[2].steps[0].clip, "act.groom");
    // 2.5 is the upper limit for a rate; the roster test below shows a target of 3.0 being cut to
    // it.
    EXPECT_EQ(v5.ambientPool[2].steps[0].rate, 2.5f);
    // The folder has no usable act.lookaround, so the older clip takes this slot at rate 1.0 and
    // the swap is noted.
    EXPECT_EQ(v5.ambientPool[3].steps[0], (Diz77ClipStep{"lookaround", 0, std::nullopt, false, 1.0f, false}));
    EXPECT_TRUE(notes.contains("v5: fallback act.lookaround -> lookaround"));
    // idle.curl is loaded, so the doze plan ends curled and looping.
    ASSERT_EQ(v5.doze->steps.size(), 3u);
    EXPECT_TRUE(v5.doze->steps[2].loops);
    EXPECT_EQ(v5.doze->steps[2].clip, "idle.curl");

    // Skins other than the cat never consult the library.
    const auto zodu = cache.catalog("builtin.zodu");
    // The v5 override is still set here, so an unchanged roster shows that Zodu ignores it.
    EXPECT_EQ(clipIDs(zodu->currentRoster(params, notes, pendingReview).ambientPool[0]),
              std::vector<std::string>{"tailwag"});
}

// Builds a cat catalog in memory in which exactly the given IDs count as available v5 clips, all
// with one target rate. A test can thus take away single clips and watch the fallback without
// needing files.
std::shared_ptr<const Diz77ClipCatalog> catalogWith(const std::vector<std::string>& v5IDs, double targetRate) {
    Diz77ClipManifest manifest;
    for (const auto& id : v5IDs) {
        Diz77ClipInfo c;
        c.id = id;
        c.isV5 = true;
        c.targetRate = targetRate;
        manifest.clipsByID.emplace(id, c);
        // Each ID goes into both the clip table and the v5 set, to keep the two in step.
        manifest.v5AvailableIDs.insert(id);
    }
    return std::make_shared<const Diz77ClipCatalog>("builtin.77art", Diz77ClipRoster::makeRoster(), std::move(manifest),
                                                    std::nullopt);
}

// Despite the name, idle.curl is left out. Its absence causes no fallback note; it only shortens
// the doze plan to two steps.
const std::vector<std::string> kAllV5IDs = {"idle.sit.a", "idle.sit.b", "act.groom", "act.lookaround", "act.knead",
                                            "tr.sitToLoaf", "idle.loaf", "tr.loafToSit", "idle.sitTail",
                                            "tr.loafToCurl", "tr.curlToSit", "act.yawn", "act.pat", "act.airplane"};

// Gathers the steps of both pools, the three single plans and the reactions to four states, so a
// rule can be checked across the roster. The optional plans are dereferenced unchecked, so this
// suits only rosters that have them, such as the v5 one.
std::vector<Diz77ClipStep> allSteps(const Diz77ClipRoster& r) {
    std::vector<Diz77ClipStep> steps;
    for (const auto* pool : {&r.ambientPool, &r.microIdlePool})
        for (const auto& p : *pool) steps.insert(steps.end(), p.steps.begin(), p.steps.end());
    for (const auto* p : {&r.doze, &r.wake, &r.x2Stretch}) steps.insert(steps.end(), (*p)->steps.begin(), (*p)->steps.end());
    // Some reactions depend on whether the variant is odd or even, so 0 and 1 reach both choices.
    for (const auto state : {State::happy, State::sulk, State::angry, State::stretchYawn})
        for (const std::int64_t variant : {0, 1}) {
            const auto p = r.forState(state, variant);
            steps.insert(steps.end(), p->steps.begin(), p->steps.end());
        }
    return steps;
}

TEST(ClipRoster, V5RatesComeFromTheClipsTargetRate) {
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;
    // Rates are held between 0.8 and 2.5: a target of 1.3 passes through, 3.0 becomes 2.5 and 0.5
    // becomes 0.8. The expected values are floats because the comparison is exact.
    for (const auto& [target, expected] : std::vector<std::pair<double, float>>{{1.3, 1.3f}, {3.0, 2.5f}, {0.5, 0.8f}}) {
        const auto roster = Diz77ClipRoster::makeV5Roster(catalogWith(kAllV5IDs, target), notes, pendingReview);
        for (const auto& s : allSteps(roster)) EXPECT_EQ(s.rate, expected) << s.clip << " at " << target;
    }
    // Every clip that needs a substitute is available in this catalog, so nothing may be noted.
    EXPECT_EQ(notes.size(), 0u);
}

TEST(ClipRoster, V5FallbacksPlayAtRateOneAndNoteOnce) {
    // Works on a copy, because other tests use the full list.
    auto ids = kAllV5IDs;
    std::erase(ids, "act.groom");
    std::erase(ids, "act.airplane");
    const auto catalog = catalogWith(ids, 1.3);
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;
    // Repeats the build with one shared note set, so a note added a second time would raise the
    // total.
    for (int i = 0; i < 3; ++i) {
        const auto roster = Diz77ClipRoster::makeV5Roster(catalog, notes, pendingReview);
        EXPECT_EQ(roster.ambientPool[2].steps[0], (Diz77ClipStep{"groom", 0, std::nullopt, false, 1.0f, false}));
        EXPECT_EQ(roster.doze->steps.size(), 2u);  // no idle.curl
        const auto sulk = roster.forState(State::sulk, 5);
        // Without act.airplane the sulking cat turns its back and does not end in the sit. With
        // the clip present, further down, the same state plays act.airplane and does end in the
        // sit, so the flag follows the clip that was chosen.
        EXPECT_EQ(clipIDs(*sulk), std::vector<std::string>{"backturn"});
        EXPECT_FALSE(sulk->endsInSit);
        EXPECT_EQ(clipIDs(*roster.forState(State::angry, 5)), std::vector<std::string>{"airplane"});
    }
    // Two clips are absent but three notes are expected: act.airplane is replaced by backturn when
    // sulking and by airplane when angry, and each pair gets its own note.
    EXPECT_EQ(notes.size(), 3u);
    EXPECT_TRUE(notes.contains("v5: fallback act.groom -> groom"));
    EXPECT_TRUE(notes.contains("v5: fallback act.airplane -> backturn"));
    EXPECT_TRUE(notes.contains("v5: fallback act.airplane -> airplane"));

    const auto full = Diz77ClipRoster::makeV5Roster(catalogWith(kAllV5IDs, 1.0), notes, pendingReview);
    const auto sulk = full.forState(State::sulk, 5);
    EXPECT_EQ(clipIDs(*sulk), std::vector<std::string>{"act.airplane"});
    EXPECT_TRUE(sulk->endsInSit);
    EXPECT_EQ(clipIDs(*full.forState(State::stretchYawn, 3)), std::vector<std::string>{"act.yawn"});
    EXPECT_EQ(clipIDs(*full.forState(State::happy, 0)), std::vector<std::string>{"act.pat"});
}

TEST(ClipRoster, V5StretchFallbackDependsOnTheVariant) {
    const auto catalog = catalogWith({"idle.sit.a"}, 1.0);
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;
    const auto roster = Diz77ClipRoster::makeV5Roster(catalog, notes, pendingReview);
    // Here variant 1 gives the stretch and 2 the yawn. The stored cat roster does it the other way
    // round, with even variants stretching and odd ones yawning, so the two mappings can't be
    // swapped for one another.
    EXPECT_EQ(clipIDs(*roster.forState(State::stretchYawn, 1)), std::vector<std::string>{"stretch"});
    EXPECT_EQ(clipIDs(*roster.forState(State::stretchYawn, 2)), std::vector<std::string>{"yawn"});
    // Dozing as a reaction returns the same plan as the roster's doze entry.
    EXPECT_EQ(*roster.forState(State::dozing, 0), *roster.doze);
}

// One row of the reaction table: the roster to ask, the state and variant to ask with, and the
// plan expected back.
struct ReactionCase {
    // Becomes part of the GoogleTest name, so it has to be unique and made of letters and digits.
    const char* name;
    // A function rather than a roster, so the roster is fetched when the test runs and not while
    // the table is being built.
    const Diz77ClipRoster& (*roster)();
    State state;
    std::int64_t variant;
    std::vector<std::string> clips;  // empty: no plan
    std::optional<State> holdState;
    bool endsInSit;
};

class ClipRosterReaction : public testing::TestWithParam<ReactionCase> {};

TEST_P(ClipRosterReaction, AnswersAPose) {
    const auto& c = GetParam();
    const auto plan = c.roster().forState(c.state, c.variant);
    // For states without a plan the check ends here, so the hold state and sit flag in those rows
    // are never compared.
    if (c.clips.empty()) {
        EXPECT_FALSE(plan);
        return;
    }
    ASSERT_TRUE(plan);
    EXPECT_EQ(clipIDs(*plan), c.clips);
    // Each reaction in the table rests on the idle pose, whatever state it answers.
    EXPECT_EQ(plan->underlay, State::idle);
    EXPECT_EQ(plan->holdState, c.holdState);
    EXPECT_EQ(plan->endsInSit, c.endsInSit);
}

// Covers odd and even variants, including negative ones. In C++, -3 % 2 is -1, so an odd check
// written as `% 2 == 1` would sort the -3 row wrongly; it must yawn like other odd variants.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipRosterReaction,
    testing::Values(
        ReactionCase{"catHappyOdd", &Diz77ClipRoster::makeRoster, State::happy, 1, {"slowblink"}, State::happy, true},
        ReactionCase{"catHappy1023", &Diz77ClipRoster::makeRoster, State::happy, 1023, {"slowblink"}, State::happy, true},
        ReactionCase{"catHappyEven", &Diz77ClipRoster::makeRoster, State::happy, 0, {"pat"}, State::happy, true},
        ReactionCase{"catDozing", &Diz77ClipRoster::makeRoster, State::dozing, 3, {"sittoloaf", "loaftocurl"},
                     State::dozing, false},
        ReactionCase{"catSulk", &Diz77ClipRoster::makeRoster, State::sulk, 3, {"backturn"}, State::sulk, false},
        ReactionCase{"catAngry", &Diz77ClipRoster::makeRoster, State::angry, 3, {"airplane"}, State::angry, true},
        ReactionCase{"catYawnEven", &Diz77ClipRoster::makeRoster, State::stretchYawn, -2, {"stretch"},
                     State::stretchYawn, true},
        ReactionCase{"catYawnNegativeOdd", &Diz77ClipRoster::makeRoster, State::stretchYawn, -3, {"yawn"},
                     State::stretchYawn, true},
        ReactionCase{"catIdle", &Diz77ClipRoster::makeRoster, State::idle, 1, {}, {}, false},
        ReactionCase{"catPoke", &Diz77ClipRoster::makeRoster, State::poke, 1, {}, {}, false},
        ReactionCase{"zoduHappyEven", &Diz77ClipRoster::zoduRoster, State::happy, 4, {"petreact"}, State::happy, true},
        ReactionCase{"zoduSulk", &Diz77ClipRoster::zoduRoster, State::sulk, 4, {"earsback"}, State::sulk, true},
        ReactionCase{"zoduAngry", &Diz77ClipRoster::zoduRoster, State::angry, 4, {"backturn"}, State::angry, false},
        ReactionCase{"zoduYawnEven", &Diz77ClipRoster::zoduRoster, State::stretchYawn, 4, {"fullstretch"},
                     State::stretchYawn, true},
        ReactionCase{"zoduHit", &Diz77ClipRoster::zoduRoster, State::hit, 4, {}, {}, false},
        ReactionCase{"emptyHappy", &Diz77ClipRoster::emptyRoster, State::happy, 1, {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipRoster, StoredRostersHoldTheirPlans) {
    const auto& cat = Diz77ClipRoster::makeRoster();
    // This plan lies down, twitches and gets up again; without the last clip the cat would not be
    // back in the sit.
    EXPECT_EQ(clipIDs(cat.ambientPool[4]), (std::vector<std::string>{"sittoloaf", "loaftwitch", "loaftosit"}));
    // These short plans run over the idle pose, so they hold no state of their own and must finish
    // in the sit.
    for (const auto& p : cat.microIdlePool) {
        EXPECT_EQ(p.kind, Kind::ambient);
        EXPECT_EQ(p.underlay, State::idle);
        EXPECT_FALSE(p.holdState);
        EXPECT_TRUE(p.endsInSit);
    }
    // Waking starts from sleep, so the pose beneath it is dozing rather than idle.
    EXPECT_EQ(cat.wake->underlay, State::dozing);
    EXPECT_EQ(cat.wake->kind, Kind::wake);
    EXPECT_EQ(cat.x2Stretch->holdState, State::stretchYawn);
    const auto& zodu = Diz77ClipRoster::zoduRoster();
    EXPECT_EQ(clipIDs(*zodu.doze), (std::vector<std::string>{"sittodown", "downtocurl"}));
    EXPECT_EQ(zodu.microIdlePool.size(), 2u);
}

TEST(ClipPlan, ValuesCompareEveryField) {
    Diz77ClipStep a{"idle.sit.a", 0, std::nullopt, false, 1.0f, false};
    Diz77ClipStep b = a;
    // This literal rounds to the next float above 1, so even the smallest change in rate must
    // count as a difference.
    b.rate = 1.0000001f;
    EXPECT_NE(a, b);
    Diz77ClipPlan p{Kind::ambient, {a}, State::idle, std::nullopt, true, false};
    Diz77ClipPlan q = p;
    EXPECT_EQ(p, q);
    q.holdsLastFrame = true;
    EXPECT_NE(p, q);
    Diz77ClipHitSample s{"c", 2, Rect(0, 0, 10, 10), "builtin.77art"};
    Diz77ClipHitSample t = s;
    // Changes only a nested coordinate, to show that the comparison reaches into the rectangle.
    t.rect.origin.y = 0.5;
    EXPECT_NE(s, t);
}

}  // namespace
}  // namespace nappaw
