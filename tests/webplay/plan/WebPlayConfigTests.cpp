/*
 * Checks how makeWebPlayConfig turns the motion parameter store into the tuning used for planning.
 * One test uses a store without a file and expects built-in values; the others write a params.json
 * to a temporary folder and read it back through a real store. The result carries an override
 * entry for each play kind, even for kinds the file leaves out. Values are cleaned up at different
 * stages: the store handles negative and non-numeric input, the config's weight lookup handles a
 * zero weight, and the plan's stare draw handles bounds in the wrong order.
 */
#include "webplay/WebPlayConfig.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"
#include "webplay/WebPlayScheduler.hpp"
#include "webplay/plan/PlanTestSupport.hpp"

namespace nappaw {
namespace {

using namespace webplay_plan_test;
namespace fs = std::filesystem;

// A params.json with the given text in a throw-away folder, and a store over it.
class WebPlayParamsFile {
public:
    // The random suffix keeps test processes that run at the same time from sharing a folder.
    explicit WebPlayParamsFile(const std::string& json)
        : dir_(fs::temp_directory_path() / ("webplay-params-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(dir_);
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete before the store is created on the next line.
        std::ofstream(dir_ / "params.json") << json;
        store_ = std::make_unique<MacMotionParamsStore>(&folder_, nullptr);
    }
    // The body runs before the members are destroyed, so the store and its folder object still
    // exist while the directory is deleted.
    ~WebPlayParamsFile() { fs::remove_all(dir_); }
    const MacMotionParamsStore& store() const { return *store_; }

private:
    // Declaration order matters: folder_ is initialised from dir_, and store_ is given a pointer
    // to folder_. Members are destroyed in reverse, so the store goes before the folder it points
    // to.
    fs::path dir_;
    DirectoryResourceFolder folder_{dir_};
    std::unique_ptr<MacMotionParamsStore> store_;
};

TEST(MakeWebPlayConfig, BuiltInTuningGivesTheDocumentedDefaultsWithAnEntryPerKind) {
    const MacMotionParamsStore params;
    const WebPlayConfig config = makeWebPlayConfig(params);
    // Default construction covers only the scalars, so the loop has to add the weight and cooldown
    // of each kind before the two configs can compare equal.
    WebPlayConfig expected;  // the scalars' defaults
    for (WebPlayKind kind : kAllWebPlayKinds) {
        expected.weightOverrides[kind] = defaultWeight(kind);
        expected.cooldownOverrides[kind] = defaultCooldownSeconds(kind);
    }
    EXPECT_EQ(config, expected);
    EXPECT_EQ(config.stareMinSeconds, 0.4);
    EXPECT_EQ(config.startleRadiusBodies, 2.0);
    EXPECT_EQ(config.weightOverrides.at(WebPlayKind::imagesniff), 0.85);
    EXPECT_EQ(config.cooldownOverrides.at(WebPlayKind::gapnap), 150);
}

TEST(MakeWebPlayConfig, ReadsEveryKeyFromParamsJsonAsTheStoreHoldsIt) {
    const WebPlayParamsFile file(R"({
        "webPlayStareMinSeconds": 2, "webPlayStareMaxSeconds": 1,
        "webPlayGlobalCooldownSeconds": 10, "webPlayRepeatCooldownSeconds": 20,
        "webPlayAutonomousWeight": 3, "webPlayDevWeightBoost": 4,
        "webPlayWordRestoreMinSeconds": 5, "webPlayWordRestoreMaxSeconds": 6,
        "webPlayImageNapMinSeconds": 7, "webPlayImageNapMaxSeconds": 8,
        "webPlayPounceHoldSeconds": 0.9, "webPlayGapNapReadSeconds": -3,
        "webPlayStartleRadiusBodies": "near",
        "webPlayWeightSurf": 9, "webPlayCooldownImageSniff": 11, "webPlayWeightBlankWait": -2
    })");
    const WebPlayConfig config = makeWebPlayConfig(file.store());
    EXPECT_EQ(config.stareMinSeconds, 2);  // kept as read: the draws order the bounds
    EXPECT_EQ(config.stareMaxSeconds, 1);
    EXPECT_EQ(config.globalCooldownSeconds, 10);
    EXPECT_EQ(config.repeatCooldownSeconds, 20);
    EXPECT_EQ(config.autonomousWeight, 3);
    EXPECT_EQ(config.devWeightBoost, 4);
    EXPECT_EQ(config.wordRestoreMinSeconds, 5);
    EXPECT_EQ(config.wordRestoreMaxSeconds, 6);
    EXPECT_EQ(config.imageNapMinSeconds, 7);
    EXPECT_EQ(config.imageNapMaxSeconds, 8);
    EXPECT_EQ(config.pounceHoldSeconds, 0.9);
    EXPECT_EQ(config.gapNapReadSeconds, 0);    // the store raises negatives to 0
    EXPECT_EQ(config.startleRadiusBodies, 2);  // not a number: the default
    EXPECT_EQ(config.weightOverrides.at(WebPlayKind::surf), 9);
    EXPECT_EQ(config.cooldownOverrides.at(WebPlayKind::imagesniff), 11);
    // The file's -2 was raised to 0 by the store, and the entry stays in the map as 0. Reading the
    // map directly and asking weight() therefore give different answers.
    EXPECT_EQ(config.weightOverrides.at(WebPlayKind::blankwait), 0);
    EXPECT_EQ(config.weight(WebPlayKind::blankwait), 0.7);  // 0 restores the built-in weight
    // The file does not mention push, so its entry holds the built-in weight.
    EXPECT_EQ(config.weightOverrides.at(WebPlayKind::push), 1.35);
    EXPECT_EQ(config.weightOverrides.size(), kWebPlayKindCount);
    EXPECT_EQ(config.cooldownOverrides.size(), kWebPlayKindCount);
    for (const auto& [kind, value] : config.weightOverrides) EXPECT_TRUE(std::isfinite(value) && value >= 0);
    for (const auto& [kind, value] : config.cooldownOverrides) EXPECT_TRUE(std::isfinite(value) && value >= 0);
}

TEST(MakeWebPlayConfig, StaresDrawnFromSwappedBoundsLieBetweenThem) {
    const WebPlayParamsFile file(R"({"webPlayStareMinSeconds": 2, "webPlayStareMaxSeconds": 1})");
    const WebPlayConfig config = makeWebPlayConfig(file.store());
    auto f = blankPage();
    // A single text line is enough for a push plan, so the ASSERT_TRUE in the loop can rely on
    // getting one.
    f.elements.push_back(el(300, 300, 500, 320, WebElementKind::textLine));
    const auto page = snap(f);
    SeededRandom random(21);
    for (int i = 0; i < 200; ++i) {
        // The picker is new in each round so no earlier choice carries over, while the random
        // source continues and gives a different stare each time. Its fixed seed keeps a failure
        // repeatable.
        WebPlayVariantPicker picker;
        const auto plan = buildWebPlayPlan(WebPlayKind::push, page, config, picker, random);
        ASSERT_TRUE(plan);
        EXPECT_GE(plan->stareSeconds, 1);
        EXPECT_LE(plan->stareSeconds, 2);
    }
}

}  // namespace
}  // namespace nappaw
