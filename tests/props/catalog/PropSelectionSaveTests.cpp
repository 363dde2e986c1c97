// Saving the chosen furniture: the eight keys in one atomic write of the suite, values that
// cannot be encoded, and a round trip through the file suite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropSelection.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

// Checks that a saved furniture selection reaches its store as one unit and reads back equal.
// placedSelection() supplies a fully filled value, which is saved into a recording store, a memory
// store or a file store, and then single keys or the reloaded selection are compared. Where a key
// has to disappear, the full selection is saved first, so that there is something to remove. Loads
// share one catalog, built on the first call.
const MacPropCatalog& catalogForSaving() {
    static const MacPropCatalog catalog;
    return catalog;
}

// Records which changes arrive inside a batch.
class BatchRecordingDefaults final : public Defaults {
public:
    std::shared_ptr<const json> value(std::string_view key) const override { return inner.value(key); }
    void set(std::string_view key, const json& v) override {
        note(key);
        inner.set(key, v);
    }
    void remove(std::string_view key) override {
        note(key);
        inner.remove(key);
    }
    std::vector<std::string> keys() const override { return inner.keys(); }

    MemoryDefaults inner;
    int batches = 0;
    std::vector<std::string> insideBatch;
    std::vector<std::string> outsideBatch;

protected:
    void beginBatch() override {
        // Counts only the step from closed to open, so a batch nested in another adds nothing to
        // the total.
        if (open++ == 0) ++batches;
    }
    void endBatch() override { --open; }

private:
    // The kind of change is not recorded, so a remove and a set of the same key look alike here.
    // Both land in the list picked by whether a batch is open at that moment.
    void note(std::string_view key) { (open > 0 ? insideBatch : outsideBatch).emplace_back(key); }
    // Nesting depth, not a flag: the inner end of two nested batches must leave changes counted as
    // inside.
    int open = 0;
};

MacPropSelection placedSelection() {
    MacPropSelection s;
    s.treeID = "tree2";
    s.matID = "mat3";
    s.accessoryIDs = {"box", "yarn"};
    // Has to agree with the X in matPosition below. Loading takes matX from a stored mat position,
    // so differing numbers would break the round trip. The same holds for the box, 0.6 in both
    // maps.
    s.matX = 0.3;
    s.accessoryX = {{"box", 0.6}, {"yarn", 0.8}, {"bowl", 0.5}};
    s.matPosition = MacPropPosition2D{};
    s.matPosition->normalizedX = 0.3;
    s.accessoryPositions = {{"box", MacPropPosition2D{.normalizedX = 0.6,
                                                      .bottomOffsetPt = 20,
                                                      .surfaceKind = MacPropSupportKind::propSurface,
                                                      .supportPropID = "mat3",
                                                      .supportAnchorID = "rest",
                                                      .screenID = "display-main"}}};
    return s;
}

TEST(PropSelectionSave, WritesTheEightKeysInOneBatch) {
    BatchRecordingDefaults d;
    placedSelection().save(d);
    EXPECT_EQ(d.batches, 1);
    EXPECT_TRUE(d.outsideBatch.empty());
    std::vector<std::string> keys = d.insideBatch;
    // Sorting leaves the write order free but keeps duplicates: a key written twice would give
    // nine entries and fail.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"mac.props.accessories.v1", "mac.props.accessoryPos2d.v1",
                                              "mac.props.accessoryX.v1", "mac.props.mat.v1", "mac.props.matPos2d.v1",
                                              "mac.props.matX.v1", "mac.props.tree.v1", "mac.props.wand.v1"}));
    EXPECT_EQ(MacPropSelection::load(d, catalogForSaving()), placedSelection());
}

TEST(PropSelectionSave, NoMatWritesNoneAndAbsentPositionsRemoveTheirKeys) {
    MemoryDefaults d;
    placedSelection().save(d);
    MacPropSelection s;
    s.matID.reset();
    s.save(d);
    // The word is stored because an absent key means something else: an empty store loads the
    // default mat.
    EXPECT_EQ(d.string(MacPropSelection::kMatKey), "none");
    EXPECT_FALSE(d.contains(MacPropSelection::kMatPos2DKey));
    EXPECT_FALSE(d.contains(MacPropSelection::kAccessoryPos2DKey));
    // Empty collections are written as empty JSON, unlike the absent positions, whose keys go
    // away.
    EXPECT_EQ(*d.value(MacPropSelection::kAccessoriesKey), json::array());
    EXPECT_EQ(*d.value(MacPropSelection::kAccessoryXKey), json::object());
    EXPECT_EQ(MacPropSelection::load(d, catalogForSaving()), s);
}

TEST(PropSelectionSave, APositionThatCannotBeEncodedRemovesItsKey) {
    MemoryDefaults d;
    placedSelection().save(d);
    MacPropSelection s = placedSelection();
    s.matPosition->bottomOffsetPt = std::numeric_limits<double>::infinity();
    // JSON has no NaN or infinity. The box is the only entry in this map, so the whole key is
    // expected to go, not just one member.
    s.accessoryPositions["box"].normalizedX = std::numeric_limits<double>::quiet_NaN();
    s.save(d);
    EXPECT_FALSE(d.contains(MacPropSelection::kMatPos2DKey));
    EXPECT_FALSE(d.contains(MacPropSelection::kAccessoryPos2DKey));
    // The X values still stand: the mat and the box at their stored X.
    const auto loaded = MacPropSelection::load(d, catalogForSaving());
    EXPECT_DOUBLE_EQ(loaded.matX, 0.3);
    EXPECT_FALSE(loaded.matPosition);
    EXPECT_TRUE(loaded.accessoryPositions.empty());
    EXPECT_DOUBLE_EQ(loaded.accessoryXFor("box", catalogForSaving()), 0.6);
}

class FileSuite : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id keep runs in parallel processes out of each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("propselection-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Only the path is set here. No file exists until a store writes one, which the test of
        // the empty batch relies on.
        file = folder / "standard.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    json onDisk() const {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // Parsing throws on empty text, so calling this before the file exists fails the test.
        return json::parse(text.str());
    }
    std::filesystem::path folder;
    std::filesystem::path file;
};

TEST_F(FileSuite, TheSaveLandsWholeAndKeepsOtherKeys) {
    {
        FileDefaults d(file);
        d.setString("mac.furniture.normalizedX.v1", "kept");
        {
            // Any batch that save() opens is nested in this one, so its end must not write yet.
            // The write comes when this scope closes.
            const DefaultsBatch outer(d);
            placedSelection().save(d);
            // An open batch holds the writes back: the file still has the old contents only.
            EXPECT_EQ(onDisk(), (json{{"mac.furniture.normalizedX.v1", "kept"}}));
        }
        // The store is still alive here, so it was the end of the batch that wrote the file, not
        // the store's destructor.
        const json saved = onDisk();
        // Eight selection keys plus the one set beforehand.
        EXPECT_EQ(saved.size(), 9u);
        EXPECT_EQ(saved["mac.props.tree.v1"], "tree2");
    }
    FileDefaults reopened(file);
    EXPECT_EQ(MacPropSelection::load(reopened, catalogForSaving()), placedSelection());
    EXPECT_EQ(reopened.string("mac.furniture.normalizedX.v1"), "kept");
}

TEST_F(FileSuite, ABatchWithoutChangesWritesNothing) {
    {
        const FileDefaults d(file);
    }
    {
        FileDefaults d(file);
        // Destroyed before the store it refers to, as locals go in reverse order.
        const DefaultsBatch batch(d);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace nappaw
