/*
 * Exercises the motion parameter store against params.json files written to a temporary folder,
 * plus the one in the source tree. Text written by a test takes effect when a store is made or
 * reloaded, while readParamsFile gives the diagnostic lines without a store. Values are sanitised
 * on the way, and a file that can't be used as a whole leaves the built-in defaults in place.
 * Later tests cover the timing formulas fed by those values, change notices on reload, and reads
 * from several threads. Many expected numbers are built-in defaults, so changing one there can
 * break tests that never mention it in a file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/NotificationCenter.hpp"
#include "base/RandomSource.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
namespace fs = std::filesystem;
using Store = MacMotionParamsStore;

namespace {

// A throw-away resource folder holding at most a params.json.
class MotionParamsStoreTest : public ::testing::Test {
protected:
    // Two random numbers in the name keep test processes running side by side out of each other's
    // folder.
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("lumaro-params-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir_);
        folder_ = std::make_unique<DirectoryResourceFolder>(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The stream is a temporary, so it is flushed and closed before this returns and a store made
    // next sees the full text. Truncating drops the previous file; binary mode keeps bytes such as
    // \xff as they are.
    void writeParams(const std::string& text) {
        std::ofstream(dir_ / "params.json", std::ios::binary | std::ios::trunc) << text;
    }
    // The store gets plain pointers to the fixture's folder, centre and loop, so it must not
    // outlive the test. Tests that need known draws pass a ScriptedRandom.
    std::unique_ptr<Store> makeStore(std::unique_ptr<RandomSource> random = nullptr) {
        return std::make_unique<Store>(folder_.get(), &center_, std::move(random), &loop_);
    }
    fs::path paramsPath() const { return dir_ / "params.json"; }

    fs::path dir_;
    std::unique_ptr<DirectoryResourceFolder> folder_;
    NotificationCenter center_;
    ManualRunLoop loop_;
};

// Matches whole lines, so the wording and the number format in a diagnostic are both part of what
// is tested.
bool hasLine(const Store::Reading& r, const std::string& line) {
    return std::find(r.diagnostics.begin(), r.diagnostics.end(), line) != r.diagnostics.end();
}

}  // namespace

TEST_F(MotionParamsStoreTest, WithoutFileEveryKeyReadsItsDefault) {
    auto store = makeStore();
    EXPECT_EQ(store->bundleURL(), std::nullopt);
    // The table size is pinned here and again in DiagnosticLinesOfAReading; adding or removing a
    // key means changing both.
    ASSERT_EQ(Store::builtInTable().size(), 215u);
    for (const auto& entry : Store::builtInTable()) EXPECT_EQ(store->value(entry.key), entry.defaultValue) << entry.key;
    EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v5);
    EXPECT_EQ(store->value("petSizePt"), 104);
    EXPECT_EQ(store->value("interruptFastForwardMaxRate"), 2.5);
    EXPECT_EQ(Store().value("typingLayersEnabled"), 1.0);
    const auto reading = Store::readParamsFile(std::nullopt);
    EXPECT_EQ(reading.diagnostics, std::vector<std::string>{"未找到 bundle params.json，回落 defaults"});
}

// Covers each way a file value is altered: 12 rises to the lower bound of 40, -3 becomes 0, a
// count of 250 is capped at 100, and true is no number, so the default of 1 is used. A key outside
// the table reads 0 even though the file gives it 5.
TEST_F(MotionParamsStoreTest, FileValuesAreSanitised) {
    writeParams(R"({"petSizePt": 12, "dragThresholdPt": -3, "settleStrollSegmentsMax": 250,
                    "settleStrollSegmentsMin": 2.5, "cursorPlayChaseStepsMin": 2.4,
                    "cursorPlayChaseStepsMax": -7, "jumpBigLookMinSeconds": true,
                    "sleepDirectChance": 0.3, "notATuningKey": 5, "note": ["free", "text"]})");
    auto store = makeStore();
    ASSERT_TRUE(store->bundleURL());
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {
        {"petSizePt", 40},
        {"dragThresholdPt", 0},
        {"settleStrollSegmentsMax", 100},
        {"settleStrollSegmentsMin", 2.5},
        {"cursorPlayChaseStepsMin", 2.4},
        {"cursorPlayChaseStepsMax", 0},
        {"jumpBigLookMinSeconds", 1},
        {"sleepDirectChance", 0.3},
        {"maxLeapRiseBodies", 1.8},
        {"notATuningKey", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(store->value(c.key), c.value) << c.key;
    // value() keeps the fraction of a count key, and the typed getter rounds it to the nearest
    // whole number: 2.5 gives 3 and 2.4 gives 2.
    EXPECT_EQ(store->settleStrollSegmentsMin(), 3);
    EXPECT_EQ(store->settleStrollSegmentsMax(), 100);
    EXPECT_EQ(store->cursorPlayChaseStepsMin(), 2);
    EXPECT_EQ(store->cursorPlayChaseStepsMax(), 0);
    // The free text under "note" is accepted without being recorded as an unknown key.
    EXPECT_EQ(store->loggedUnknownKeys(), (std::set<std::string, std::less<>>{"notATuningKey"}));
}

// A key with a value of the wrong type gets two lines, one for the type and one as missing. No
// tuning key here holds a number, so all 215 are reported missing; the type line and the bad
// library value make 217.
TEST_F(MotionParamsStoreTest, DiagnosticLinesOfAReading) {
    writeParams(R"({"jumpBigLookMinSeconds": true, "notATuningKey": 5, "motionLibrary": "v6"})");
    const auto reading = Store::readParamsFile(paramsPath());
    EXPECT_TRUE(hasLine(reading, "bundle params.json 非数字键 jumpBigLookMinSeconds"));
    EXPECT_TRUE(hasLine(reading, "bundle 缺键 jumpBigLookMinSeconds（用默认 1.0）"));
    EXPECT_TRUE(hasLine(reading, "bundle 缺键 idleBreathAwakeScale（用默认 0.022）"));
    EXPECT_TRUE(hasLine(reading, "bundle params.json 非法 motionLibrary 值 v6"));
    for (const auto& line : reading.diagnostics) EXPECT_EQ(line.find("notATuningKey"), std::string::npos) << line;
    // One line per missing key, plus the two above.
    EXPECT_EQ(reading.diagnostics.size(), 215u + 2u);

    writeParams("[1, 2]");
    // Valid JSON that is not an object counts as a failed read: one line for the whole file and
    // none for single keys.
    const auto failed = Store::readParamsFile(paramsPath());
    EXPECT_EQ(failed.diagnostics,
              std::vector<std::string>{"读取 bundle params.json 失败（" + paramsPath().string() + "），回落 defaults"});
    // Whole numbers keep a trailing ".0", and long fractions keep all their digits.
    EXPECT_EQ(Store::formatDefault(104), "104.0");
    EXPECT_EQ(Store::formatDefault(0.022), "0.022");
    EXPECT_EQ(Store::formatDefault(0.1923076923076923), "0.1923076923076923");
}

TEST_F(MotionParamsStoreTest, MotionLibraryFromFile) {
    struct Case {
        const char* json;
        MotionLibraryVersion library;
    };
    // The match is exact and case-sensitive. Anything but "v4" ends as v5, whether it was asked
    // for or is the fallback.
    const Case cases[] = {
        {R"({"motionLibrary": "v4"})", MotionLibraryVersion::v4},
        {R"({"motionLibrary": "v5"})", MotionLibraryVersion::v5},
        {R"({"motionLibrary": "v6"})", MotionLibraryVersion::v5},
        {R"({"motionLibrary": 4})", MotionLibraryVersion::v5},
        {R"({"motionLibrary": "V4"})", MotionLibraryVersion::v5},
    };
    for (const auto& c : cases) {
        writeParams(c.json);
        EXPECT_EQ(makeStore()->motionLibrary(), c.library) << c.json;
    }
    writeParams(R"({"motionLibrary": "v4"})");
    auto store = makeStore();
    // The override wins over the file without replacing its value, so clearing it brings v4 back.
    store->setDebugMotionLibraryOverride(MotionLibraryVersion::v5);
    EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v5);
    store->setDebugMotionLibraryOverride(std::nullopt);
    EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v4);
}

TEST_F(MotionParamsStoreTest, BrokenFilesFallBackToDefaults) {
    // The second text is cut off after a usable 80 and still reads 104: nothing is kept from a
    // file that fails to parse. 1e999 is too large for a double, and \xff\xfe is not valid UTF-8.
    const char* files[] = {"[1, 2, 3]", "{\"petSizePt\": 80", "", "\"text\"", "{\"petSizePt\": 1e999}",
                           "\xff\xfe{}", "null"};
    for (const char* text : files) {
        writeParams(std::string(text) + "");
        auto store = makeStore();
        EXPECT_EQ(store->value("petSizePt"), 104) << text;
        EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v5) << text;
    }
    // Deeply nested input must not take the process down.
    writeParams(std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_EQ(makeStore()->value("petSizePt"), 104);
}

TEST_F(MotionParamsStoreTest, DeeplyNestedMembersMakeTheFileUnreadable) {
    const auto arrays = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // Two levels give {"a":{"a":1}}.
    const auto objects = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "{\"a\":";
        return text + "1" + std::string(levels, '}');
    };
    // Each member follows a valid petSizePt of 80, and the "note" case also has a valid "v4". Both
    // must be lost, since too much depth rejects the whole file wherever it occurs, even under a
    // key whose value is otherwise ignored.
    const struct {
        const char* name;
        std::string member;
    } cases[] = {
        // An invalid library value is shown in a diagnostic line: that used to recurse once per level.
        {"motionLibrary", R"("motionLibrary": )" + arrays(100000)},
        {"motionLibrary objects", R"("motionLibrary": )" + objects(100000)},
        {"note", R"("motionLibrary": "v4", "note": )" + arrays(100000)},
        {"tuning key", R"("walkAverageRate": )" + objects(100000)},
        {"unknown key", R"("notATuningKey": )" + arrays(100000)},
    };
    const std::vector<std::string> failed = {"读取 bundle params.json 失败（" + paramsPath().string() +
                                             "），回落 defaults"};
    for (const auto& c : cases) {
        writeParams(R"({"petSizePt": 80, )" + c.member + "}");
        auto store = makeStore();
        EXPECT_EQ(store->value("petSizePt"), 104) << c.name;
        EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v5) << c.name;
        EXPECT_EQ(Store::readParamsFile(paramsPath()).diagnostics, failed) << c.name;
    }

    // Nesting within the bound is an ordinary bad value: the rest of the file still counts.
    writeParams(R"({"petSizePt": 80, "motionLibrary": )" + arrays(8) + "}");
    auto store = makeStore();
    EXPECT_EQ(store->value("petSizePt"), 80);
    EXPECT_EQ(store->motionLibrary(), MotionLibraryVersion::v5);
    // The rejected value is quoted as compact JSON, so the eight brackets appear exactly as
    // written.
    EXPECT_TRUE(
        hasLine(Store::readParamsFile(paramsPath()), "bundle params.json 非法 motionLibrary 值 " + arrays(8)));
}

// Non-finite input is replaced, not clamped: NaN for petSizePt gives its default of 104 and not
// the lower bound of 40. An unknown key has no default and gives 0.
TEST_F(MotionParamsStoreTest, SanitisingNonFiniteAndBounds) {
    EXPECT_EQ(Store::sanitized(NAN, "petSizePt"), 104);
    EXPECT_EQ(Store::sanitized(INFINITY, "walkAverageRate"), 2);
    EXPECT_EQ(Store::sanitized(-INFINITY, "unknownKey"), 0);
    EXPECT_EQ(Store::sanitized(39.9, "petSizePt"), 40);
    EXPECT_EQ(Store::sanitized(1000, "cursorPlayChaseStepsMax"), 100);
    EXPECT_EQ(Store::sanitized(1000, "settleMaxSeconds"), 1000) << "only count keys are capped";
    EXPECT_EQ(Store::countKeys().size(), 4u);
}

// The expected values fit min + (max - min) * (0.6 * h + 0.4 * unit), where h is how far the rise
// lies between the small-jump limit and the highest leap, held to 0 … 1. A rise of 5 gives h = 1,
// so with unit 0 the look is 1 + 2 * 0.6 = 2.2 s.
TEST_F(MotionParamsStoreTest, BigJumpLookSeconds) {
    auto store = makeStore();
    // Defaults: small-jump limit 1.65, highest leap 1.8, look 1 … 3 s.
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(1.8, 1), 3);
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(1.65, 0), 1);
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(5, 0), 1 + 2 * 0.6);
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(0, 7), 1 + 2 * 0.4) << "unit clamped to 1";
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(1.8, NAN), 1 + 2 * 0.6) << "NaN unit counts as 0";

    // Both rise limits are 1.65, which would make the divisor zero; 0.01 is used instead. A rise
    // of 1.655 is then half way, giving 1 + 2 * 0.6 * 0.5 = 1.6 s.
    writeParams(R"({"jumpBigLookMinSeconds": 3, "jumpBigLookMaxSeconds": 1,
                    "maxLeapRiseBodies": 1.65, "jumpSmallMaxRiseBodies": 1.65})");
    store = makeStore();
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(1.65, 0), 1) << "min and max are ordered";
    EXPECT_DOUBLE_EQ(store->bigJumpLookSeconds(1.66, 1), 3) << "divides by 0.01";
    EXPECT_NEAR(store->bigJumpLookSeconds(1.655, 0), 1 + 2 * 0.6 * 0.5, 1e-9);
}

TEST_F(MotionParamsStoreTest, JitteredDwellIsLogUniformBetweenTheFactors) {
    auto store = makeStore(std::make_unique<ScriptedRandom>(std::deque<double>{0.0, 1.0, 0.5}));
    EXPECT_NEAR(store->jitteredDwell(10), 5, 1e-9);
    EXPECT_NEAR(store->jitteredDwell(10), 20, 1e-9);
    EXPECT_NEAR(store->jitteredDwell(10), 10, 1e-9) << "midway in log space is the unscaled dwell";

    // A factor of 0 has no logarithm, so it is raised to 0.01. The range then runs from 0.01 to 4,
    // which turns a dwell of 100 into 1 … 400.
    writeParams(R"({"dwellJitterMinFactor": 4, "dwellJitterMaxFactor": 0})");
    store = makeStore(std::make_unique<ScriptedRandom>(std::deque<double>{0.0, 1.0}));
    EXPECT_NEAR(store->jitteredDwell(100), 1, 1e-9) << "0 counts as 0.01, order restored";
    EXPECT_NEAR(store->jitteredDwell(100), 400, 1e-9);
}

TEST_F(MotionParamsStoreTest, CursorPlaySpeedClass) {
    auto store = makeStore();
    struct Case {
        bool held;
        double sinceMoved;
        double speed;
        double sinceInput;
        int expected;
    };
    // Holding, input 0.5 ago or a speed of 8 is each enough for class 2. Class 1 needs a recent
    // move and a speed inside a band: with the same 0.1 since the move, speed 1 gives 1 but 0.05
    // and 1.5 give 0.
    const Case cases[] = {
        {true, 10, 0, 10, 2},   {false, 10, 0, 0.5, 2},  {false, 10, 8, 10, 2},
        {false, 0.1, 1, 10, 1}, {false, 0.1, 0.05, 10, 0}, {false, 0.5, 0.5, 10, 0},
        {false, 0.1, 1.5, 10, 0}, {false, 10, 0, 10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store->cursorPlaySpeedClass(c.held, c.sinceMoved, c.speed, c.sinceInput), c.expected)
            << c.held << " " << c.sinceMoved << " " << c.speed << " " << c.sinceInput;
    }
}

// The return value tells whether the values changed, and the argument decides how that is
// announced. An unchanged file gives false and no post even with postNow.
TEST_F(MotionParamsStoreTest, ReloadPostsOnlyWhenSomethingChanged) {
    writeParams(R"({"petSizePt": 90})");
    auto store = makeStore();
    int posts = 0;
    auto sub = center_.observe(std::string(Store::changedNotificationName), [&] { ++posts; });
    EXPECT_EQ(posts, 0) << "construction never notifies";

    EXPECT_FALSE(store->reload(Store::ChangeNotice::postNow));
    EXPECT_EQ(posts, 0);

    writeParams(R"({"petSizePt": 120})");
    EXPECT_TRUE(store->reload(Store::ChangeNotice::postNow));
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(store->value("petSizePt"), 120);

    writeParams(R"({"petSizePt": 120, "motionLibrary": "v4"})");
    // A change of library alone counts as a change. The post waits for the loop, so the count
    // stays at 1 until runPending.
    EXPECT_TRUE(store->reload(Store::ChangeNotice::postOnMainLoop));
    EXPECT_EQ(posts, 1);
    loop_.runPending();
    EXPECT_EQ(posts, 2);

    writeParams(R"({"petSizePt": 100})");
    // The change is still reported to the caller, though observers hear nothing.
    EXPECT_TRUE(store->reload(Store::ChangeNotice::none));
    EXPECT_EQ(posts, 2);
}

TEST_F(MotionParamsStoreTest, ReadsFromManyThreadsWhileReloading) {
    writeParams(R"({"petSizePt": 90})");
    auto store = makeStore();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const double size = store->value("petSizePt");
                // Just the two sizes ever written are accepted, so a reader that caught the
                // default of 104 during a reload would count as bad.
                if (size != 90 && size != 130) ++bad;
                if (store->value("unknown.key") != 0) ++bad;
                (void)store->motionLibrary();
                (void)store->jitteredDwell(1);
            }
        });
    }
    for (int i = 0; i < 40; ++i) {
        // Writing and reloading happen on this one thread, so a reload never meets a half-written
        // file; the readers touch the store alone.
        writeParams(i % 2 ? R"({"petSizePt": 90})" : R"({"petSizePt": 130})");
        store->reload(Store::ChangeNotice::none);
        store->setDebugMotionLibraryOverride(i % 2 ? std::optional(MotionLibraryVersion::v4) : std::nullopt);
    }
    // The flag has to be set before joining, because the readers loop until they see it.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

// The shipped file must list the built-in table key for key, in order, with its defaults.
TEST(MotionParamsFile, ShippedFileMatchesBuiltInTable) {
    const fs::path path = fs::path(LUMARO_SOURCE_DIR) / "resources" / "params.json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    // ordered_json keeps the keys in file order. The plain json type sorts them by name, which
    // would make the row-by-row comparison meaningless.
    const auto json = nlohmann::ordered_json::parse(in);
    ASSERT_TRUE(json.is_object());
    EXPECT_TRUE(json.contains("note"));
    EXPECT_EQ(json.value("motionLibrary", ""), "v5");

    std::vector<std::pair<std::string, double>> fileEntries;
    for (const auto& [key, value] : json.items()) {
        if (key == "note" || key == "motionLibrary") continue;
        ASSERT_TRUE(value.is_number()) << key;
        fileEntries.emplace_back(key, value.get<double>());
    }
    const auto table = Store::builtInTable();
    // Must stop the test on a mismatch, since the loop indexes both lists by the table's size.
    ASSERT_EQ(fileEntries.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(fileEntries[i].first, table[i].key) << "row " << i + 1;
        EXPECT_EQ(fileEntries[i].second, table[i].defaultValue) << table[i].key;
    }
    // No lines at all means the store's own reader also finds each key present and numeric, and
    // the library value valid.
    EXPECT_TRUE(Store::readParamsFile(path).diagnostics.empty());
}
