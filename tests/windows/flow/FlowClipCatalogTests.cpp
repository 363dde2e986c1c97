// The flow clip catalog file: what it holds, that any fault rejects the whole file with a
// reason (never a crash), and that movies are found only as plain names in the bundle.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/ResourceFolder.hpp"
#include "windows/MacFlowClipCatalog.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

// Read as raw bytes, with no line-end conversion. A file that can't be opened gives an empty
// string, not an error, so the tests that use it fail later, at decoding.
std::string fixtureText() {
    std::ifstream in(fs::path(LUMARO_TEST_DIR) / "fixtures" / "raz77_flow_clips.json", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One good clip object with one key replaced (or removed when `value` is empty).
std::string clipWith(const std::string& key, const std::string& value) {
    // The values are raw JSON text, so strings carry their own quotes. That lets a row swap 48 for
    // "48" and change only the type.
    std::string fields[][2] = {{"id", "\"32-window-hang\""}, {"name", "\"n\""},       {"file", "\"hang\""},
                               {"frames", "48"},             {"fps", "24"},           {"durationSeconds", "2"},
                               {"width", "320"},             {"height", "400"},       {"cropBox", "[0,0,320,400]"},
                               {"barTopYInCrop", "96"},      {"petReferenceWidth", "180"},
                               {"petReferenceHeight", "254"}, {"footYInCrop", "350"}};
    std::string out = "{";
    bool first = true;
    for (auto& [k, v] : fields) {
        // A key that matches none of the fields changes nothing, so two empty arguments give the
        // good clip as it is.
        std::string text = k == key ? value : v;
        if (text.empty()) continue;
        if (!first) out += ",";
        // Cleared only once a field is really written. When id, the first field, is left out, name
        // becomes the first and gets no leading comma.
        first = false;
        out += "\"" + k + "\":" + text;
    }
    return out + "}";
}

TEST(FlowClipCatalog, DecodesEveryFieldOfTheFixture) {
    const auto catalog = MacFlowClipCatalog::decode(fixtureText());
    ASSERT_TRUE(catalog) << catalog.error().reason;
    // Stops the test here if the count is wrong, as the lines below index the list without a
    // check.
    ASSERT_EQ(catalog->clips().size(), 3u);
    const auto& hang = catalog->clips()[0];
    EXPECT_EQ(hang.id, "32-window-hang");
    EXPECT_EQ(hang.name, "Window hang");
    EXPECT_EQ(hang.file, "32-window-hang");
    EXPECT_EQ(hang.frames, 48);
    EXPECT_DOUBLE_EQ(hang.fps, 24);
    EXPECT_DOUBLE_EQ(hang.durationSeconds, 2.0);
    EXPECT_EQ(hang.width, 320);
    EXPECT_EQ(hang.height, 400);
    EXPECT_EQ(hang.cropBox, (std::vector<double>{0, 0, 320, 400}));
    EXPECT_EQ(hang.barTopY, 96);
    EXPECT_EQ(hang.barTopYInCrop, 96);
    EXPECT_DOUBLE_EQ(hang.petReferenceWidth, 180);
    EXPECT_DOUBLE_EQ(hang.petReferenceHeight, 254);
    EXPECT_DOUBLE_EQ(hang.footYInCrop, 350);
    // The edge line is the bar's top when given, else the feet.
    EXPECT_DOUBLE_EQ(hang.edgeYInCrop(), 96);
    // The second clip has no bar top, so its edge line comes from its feet, at 100.
    EXPECT_FALSE(catalog->clips()[1].barTopYInCrop);
    EXPECT_DOUBLE_EQ(catalog->clips()[1].edgeYInCrop(), 100);
    // An optional key given as null reads as absent.
    EXPECT_FALSE(catalog->clips()[2].barTopY);
    // Decoded text alone finds no movies.
    EXPECT_FALSE(catalog->movieURL(hang));
}

struct BadCatalogRow {
    const char* name;
    std::string text;
    MacFlowClipCatalogError error;
};
// Lets gtest show the row's name in its messages instead of a dump of the struct's bytes.
void PrintTo(const BadCatalogRow& row, std::ostream* os) { *os << row.name; }

class FlowClipCatalogBadInput : public ::testing::TestWithParam<BadCatalogRow> {};

TEST_P(FlowClipCatalogBadInput, RejectsTheWholeFileWithAReason) {
    const auto catalog = MacFlowClipCatalog::decode(GetParam().text);
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error().error, GetParam().error);
    // Only a malformed file has to explain itself in words; for the other kinds the error value is
    // enough here.
    if (GetParam().error == MacFlowClipCatalogError::malformed) {
        EXPECT_FALSE(catalog.error().reason.empty());
    }
}

// The good clip comes first, so a decoder that kept what it had read before the fault would be
// caught.
std::string twoClips(const std::string& second) { return "{\"clips\":[" + clipWith("", "") + "," + second + "]}"; }

// Text that doesn't parse is told apart from JSON of the wrong shape. The nested brackets are
// well-formed JSON, so it is their depth that must be refused before it can exhaust the stack. A
// null width is a fault because the key is required, unlike the optional bar top. The value 1e300
// is a whole number but fits no integer field.
INSTANTIATE_TEST_SUITE_P(
    Table, FlowClipCatalogBadInput,
    ::testing::Values(
        BadCatalogRow{"empty", "", MacFlowClipCatalogError::notJson},
        BadCatalogRow{"truncated", fixtureText().substr(0, 200), MacFlowClipCatalogError::notJson},
        BadCatalogRow{"deeplyNested", std::string(100000, '[') + std::string(100000, ']'),
                      MacFlowClipCatalogError::notJson},
        BadCatalogRow{"topLevelArray", "[]", MacFlowClipCatalogError::malformed},
        BadCatalogRow{"noClipsKey", "{}", MacFlowClipCatalogError::malformed},
        BadCatalogRow{"clipsNotArray", "{\"clips\":{}}", MacFlowClipCatalogError::malformed},
        BadCatalogRow{"clipNotObject", "{\"clips\":[7]}", MacFlowClipCatalogError::malformed},
        BadCatalogRow{"secondClipMissingID", twoClips(clipWith("id", "")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"secondClipMissingFootY", twoClips(clipWith("footYInCrop", "")),
                      MacFlowClipCatalogError::malformed},
        BadCatalogRow{"framesAsString", twoClips(clipWith("frames", "\"48\"")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"framesFractional", twoClips(clipWith("frames", "48.5")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"framesHuge", twoClips(clipWith("frames", "1e300")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"widthNull", twoClips(clipWith("width", "null")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"cropBoxOfStrings", twoClips(clipWith("cropBox", "[\"a\"]")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"barTopYInCropString", twoClips(clipWith("barTopYInCrop", "\"96\"")),
                      MacFlowClipCatalogError::malformed},
        BadCatalogRow{"fileNumber", twoClips(clipWith("file", "3")), MacFlowClipCatalogError::malformed},
        BadCatalogRow{"tooManyClips",
                      [] {
                          std::string text = "{\"clips\":[";
                          // Each of the 300 clips is good by itself, so only the size of the
                          // catalog can be the fault.
                          for (int i = 0; i < 300; ++i) text += (i ? "," : "") + clipWith("", "");
                          return text + "]}";
                      }(),
                      MacFlowClipCatalogError::tooLarge}));

// A resource folder of its own for each test, removed at the end.
class FlowClipCatalogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ID and counter together keep tests apart, also when several test processes run
        // at once.
        static std::atomic<int> counter{0};
        root = fs::temp_directory_path() / ("lumaro-flow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same ID may have left behind.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test reads it.
        std::ofstream(root / relative, std::ios::binary) << text;
    }
    // The name goes between the quotes as it is, so the caller must pass text that needs no JSON
    // escaping.
    std::string catalogWithFile(const std::string& file) {
        return "{\"clips\":[" + clipWith("file", "\"" + file + "\"") + "]}";
    }
    fs::path root;
};

TEST_F(FlowClipCatalogFolder, FindsEachMovieInTheBundle) {
    write("raz77_flow_clips.json", fixtureText());
    write("32-window-hang.mov", "m");
    write("33-window-climb-up.mov", "m");
    const DirectoryResourceFolder folder(root);
    const auto catalog = MacFlowClipCatalog::read(folder);
    ASSERT_TRUE(catalog);
    // The entry's file has no extension; the lookup adds ".mov" and gives the full path in the
    // folder.
    EXPECT_EQ(catalog->movieURL(*catalog->firstClip("32-window-hang")), root / "32-window-hang.mov");
    EXPECT_TRUE(catalog->firstClipHasMovie("33-window-climb-up"));
    // A clip whose movie is missing takes no part.
    EXPECT_TRUE(catalog->firstClip("31-ledge-hang-kick"));
    EXPECT_FALSE(catalog->firstClipHasMovie("31-ledge-hang-kick"));
    EXPECT_FALSE(catalog->hasClipWithMovie("31-ledge-hang-kick"));
    // Holds here because the hang's own movie was written above; the missing kick movie doesn't
    // matter to it.
    EXPECT_TRUE(hasWindowHangFlowClip(*catalog));
}

TEST_F(FlowClipCatalogFolder, TheHangCountsWhenAnyOfItsEntriesHasAMovie) {
    // Two entries with the hang's id: the first names a missing movie.
    write("raz77_flow_clips.json", "{\"clips\":[" + clipWith("file", "\"gone\"") + "," + clipWith("file", "\"here\"") + "]}");
    write("here.mov", "m");
    const auto catalog = MacFlowClipCatalog::read(DirectoryResourceFolder(root));
    ASSERT_TRUE(catalog);
    EXPECT_TRUE(hasWindowHangFlowClip(*catalog));
    // The live clip is decided by the first entry alone.
    EXPECT_FALSE(catalog->firstClipHasMovie("32-window-hang"));
}

TEST_F(FlowClipCatalogFolder, MovieNamesNeverLeaveTheBundle) {
    // Files outside the folder and in a sub-folder of it, each with the ".mov" a name would reach.
    write("inside/secret.mov", "m");
    // This file lies beside the test's folder, so the teardown doesn't reach it and the last line
    // removes it. The folder's unique name inside it keeps parallel runs apart.
    std::ofstream(root.parent_path() / (root.filename().string() + "-outside.mov")) << "m";
    // The first three would each reach a real file if ".mov" were simply added and the result
    // joined to the folder: by climbing out, by entering a sub-folder, and by an absolute path,
    // which replaces the folder when joined.
    const std::vector<std::string> names{"../" + root.filename().string() + "-outside", "inside/secret",
                                         (root / "inside" / "secret").string(), ".."};
    for (const std::string& file : names) {
        write("raz77_flow_clips.json", catalogWithFile(file));
        const auto catalog = MacFlowClipCatalog::read(DirectoryResourceFolder(root));
        // The catalog itself is still accepted: a bad name costs the clip its movie, not the file
        // its clips.
        ASSERT_TRUE(catalog) << file;
        EXPECT_FALSE(catalog->movieURL(catalog->clips()[0])) << file;
    }
    fs::remove(root.parent_path() / (root.filename().string() + "-outside.mov"));
}

TEST_F(FlowClipCatalogFolder, AMovieNameWithANulCharacterFindsNothing) {
    write("hang.mov", "m");
    // The doubled backslash leaves the escape to the JSON parser, so the decoded name holds a real
    // NUL after "hang". A lookup that cut the name there before adding ".mov" would find the file
    // written above.
    write("raz77_flow_clips.json", "{\"clips\":[" + clipWith("file", "\"hang\\u0000.x\"") + "]}");
    const auto catalog = MacFlowClipCatalog::read(DirectoryResourceFolder(root));
    ASSERT_TRUE(catalog);
    EXPECT_FALSE(catalog->movieURL(catalog->clips()[0]));
}

TEST_F(FlowClipCatalogFolder, LoadGivesNoClipsForAMissingOrBrokenFile) {
    // Reading reports why it failed, while loading turns the same failure into an empty catalog,
    // so its callers need no error path.
    EXPECT_EQ(MacFlowClipCatalog::read(DirectoryResourceFolder(root)).error().error, MacFlowClipCatalogError::missing);
    EXPECT_TRUE(MacFlowClipCatalog::load(DirectoryResourceFolder(root)).clips().empty());
    // The first clip is good, yet it isn't kept: the list must be empty, not one long.
    write("raz77_flow_clips.json", twoClips(clipWith("fps", "\"fast\"")));
    EXPECT_TRUE(MacFlowClipCatalog::load(DirectoryResourceFolder(root)).clips().empty());
    // The same folder now gives all three clips, so an earlier failure isn't remembered.
    write("raz77_flow_clips.json", fixtureText());
    EXPECT_EQ(MacFlowClipCatalog::load(DirectoryResourceFolder(root)).clips().size(), 3u);
}

TEST(FlowClipCatalog, WindowClipsShareTheReferenceHeightAndOnlyTheHangLoops) {
    for (std::string_view id : {"31-ledge-hang-kick", "32-window-hang", "33-window-climb-up"}) {
        // The same 254 divides the pet's size in the layer's scale, so these clips are drawn alike
        // whatever height their entry gives.
        EXPECT_EQ(MacFlowClipCatalog::referenceHeight(id), 254.0) << id;
        EXPECT_TRUE(MacFlowClipCatalog::isWindowClip(id)) << id;
    }
    EXPECT_FALSE(MacFlowClipCatalog::referenceHeight("34-other"));
    EXPECT_FALSE(MacFlowClipCatalog::isWindowClip("34-other"));
    EXPECT_TRUE(MacFlowClipCatalog::loops("32-window-hang"));
    EXPECT_FALSE(MacFlowClipCatalog::loops("31-ledge-hang-kick"));
    EXPECT_FALSE(MacFlowClipCatalog::loops("33-window-climb-up"));
}

}  // namespace
}  // namespace nappaw
