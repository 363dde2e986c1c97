/*
 * Checks how the loader finds the Props folder, reads the definitions in its subfolders and puts
 * them in order. The tests share a fixture that makes an empty folder before the body runs and
 * deletes it afterwards. A body writes JSON files into that folder, calls the loader's static
 * functions and compares ids or fields. The files must be written before the load call, since the
 * loader is given nothing but a path. Two table-driven suites build on the fixture, one for index
 * files that cannot be used and one for where a custom picture may lie.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "props/MacPropDefinitionLoader.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

std::string propFile(const std::string& id, const std::string& extra = {}) {
    return R"({"schemaVersion": 1, "id": ")" + id + R"(", "kind": "accessory", "displayName": ")" + id +
           R"(", "asset": "Art)" + id + R"(", "sizePt": {"width": 80, "height": 60}, "layers": {}, "anchors": [])" +
           extra + "}";
}

// A fresh "Props" folder per test, written by the test itself.
class PropFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep two tests from sharing a folder. In a table-driven
        // test both names hold a slash, so the path gets more levels, which create_directories
        // makes.
        resources_ = fs::path(::testing::TempDir()) /
                     ("propcore-" + std::string(info->test_suite_name()) + "-" + info->name());
        // A run that was cut short skips TearDown, and its leftover files would be loaded here as
        // extra definitions.
        fs::remove_all(resources_);
        fs::create_directories(props());
    }
    void TearDown() override { fs::remove_all(resources_); }

    fs::path props() const { return resources_ / "Props"; }

    void write(const fs::path& relative, const std::string& text) const {
        const fs::path file = props() / relative;
        fs::create_directories(file.parent_path());
        // The unnamed stream closes at the end of this statement, so the whole text is written out
        // before the loader opens the file.
        std::ofstream(file, std::ios::binary) << text;
    }

    // Keeps the loader's order, so one comparison with a list checks order, count and duplicates
    // together.
    std::vector<std::string> loadedIDs() const {
        std::vector<std::string> ids;
        for (const auto& d : MacPropDefinitionLoader::loadDefinitions(props())) ids.push_back(d.id);
        return ids;
    }

    void writeABC() const {
        write("a/prop.json", propFile("a"));
        write("b/prop.json", propFile("b"));
        write("c/prop.json", propFile("c"));
    }

    fs::path resources_;
};

using Ids = std::vector<std::string>;

// Walks from no folder at all to a usable one. The prop box alone is not enough, nor is a tree1
// folder without its file; the answer turns to the Props path once tree1/prop.json is a regular
// file.
TEST_F(PropFolder, UsedOnlyWhenTree1HasItsFile) {
    EXPECT_FALSE(MacPropDefinitionLoader::resourcePropsFolder(std::nullopt));
    write("box/prop.json", propFile("box"));
    fs::create_directories(props() / "tree1");
    EXPECT_FALSE(MacPropDefinitionLoader::resourcePropsFolder(resources_));
    fs::create_directories(props() / "tree1" / "prop.json");  // a folder is not the file
    EXPECT_FALSE(MacPropDefinitionLoader::resourcePropsFolder(resources_));
    // The empty directory has to go first, or the stream could not open that path and the write
    // would fail without a message.
    fs::remove(props() / "tree1" / "prop.json");
    write("tree1/prop.json", propFile("tree1"));
    EXPECT_EQ(MacPropDefinitionLoader::resourcePropsFolder(resources_), props());
    EXPECT_FALSE(MacPropDefinitionLoader::resourcePropsFolder(resources_ / "missing"));
}

TEST_F(PropFolder, IndexOrderComesFirstThenTheRestById) {
    writeABC();
    // The order wanted is b, a, b, zz. The second b adds nothing, zz has no definition and is
    // passed over, and c, which is not listed, follows at the end. The count of 2 does not match
    // the four entries and does no harm.
    write("index.json", R"({"schemaVersion": 1, "count": 2, "props": [
        {"id": "b", "kind": "accessory", "displayName": "", "asset": "", "path": ""},
        {"id": "a", "kind": "accessory", "displayName": "", "asset": "", "path": ""},
        {"id": "b", "kind": "accessory", "displayName": "", "asset": "", "path": ""},
        {"id": "zz", "kind": "accessory", "displayName": "", "asset": "", "path": ""}]})");
    EXPECT_EQ(loadedIDs(), (Ids{"b", "a", "c"}));
}

TEST_F(PropFolder, WithoutAnIndexDefinitionsComeById) {
    // Folder names and ids are crossed on purpose: going by folder would give b, c, a, so the
    // expected a, b, c can only come from sorting by id.
    write("2/prop.json", propFile("c"));
    write("1/prop.json", propFile("b"));
    write("3/prop.json", propFile("a"));
    EXPECT_EQ(loadedIDs(), (Ids{"a", "b", "c"}));
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class BadIndex : public PropFolder, public ::testing::WithParamInterface<std::string> {};

// The three definitions must still load, in order of id, whatever the index holds.
TEST_P(BadIndex, LosesOnlyTheOrder) {
    writeABC();
    write("index.json", GetParam());
    EXPECT_EQ(loadedIDs(), (Ids{"a", "b", "c"}));
}

// The entries range from text that does not parse to JSON of the wrong shape: no count, an entry
// without a path, an unknown kind, props as an object, and an array at the top. Several name c
// first, so an index accepted by mistake would show up as c ahead of a.
INSTANTIATE_TEST_SUITE_P(
    Table, BadIndex,
    ::testing::Values(std::string("not json"), std::string(""), std::string(5000, '['),
                      std::string(R"({"schemaVersion": 1, "props": [{"id": "c", "kind": "mat", "displayName": "", "asset": "", "path": ""}]})"),
                      std::string(R"({"schemaVersion": 1, "count": 1, "props": [{"id": "c", "kind": "mat", "displayName": "", "asset": ""}]})"),
                      std::string(R"({"schemaVersion": 1, "count": 1, "props": [{"id": "c", "kind": "bed", "displayName": "", "asset": "", "path": ""}]})"),
                      std::string(R"({"schemaVersion": 1, "count": 1, "props": {"id": "c"}})"),
                      std::string(R"(["c", "b", "a"])")));

// Here index.json exists but cannot be read as a file. It holds no prop.json either, so it adds no
// definition of its own.
TEST_F(PropFolder, AnIndexThatIsAFolderLosesOnlyTheOrder) {
    writeABC();
    fs::create_directories(props() / "index.json");
    EXPECT_EQ(loadedIDs(), (Ids{"a", "b", "c"}));
}

TEST_F(PropFolder, HiddenFoldersAreNeverRead) {
    writeABC();
    write(".d/prop.json", propFile("d"));
    // This one repeats the id a, so reading it would leave the count at three. The defaultX of 0.9
    // is what would give it away.
    write(".a/prop.json", propFile("a", R"(, "defaultX": 0.9)"));
    const auto definitions = MacPropDefinitionLoader::loadDefinitions(props());
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_FALSE(definitions[0].defaultX);
}

// Both x and y define box. The y folder comes later, so its 0.7 stands, even though the index
// entry gives x/prop.json as the path: the index decides the place, not the file. Without the
// index, a would come before box.
TEST_F(PropFolder, TheLastFolderDefiningAnIdWinsAndTakesItsIndexPlace) {
    write("x/prop.json", propFile("box", R"(, "defaultX": 0.1)"));
    write("y/prop.json", propFile("box", R"(, "defaultX": 0.7)"));
    write("a/prop.json", propFile("a"));
    write("index.json", R"({"schemaVersion": 1, "count": 2, "props": [
        {"id": "box", "kind": "accessory", "displayName": "", "asset": "", "path": "x/prop.json"}]})");
    const auto definitions = MacPropDefinitionLoader::loadDefinitions(props());
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].id, "box");
    EXPECT_EQ(definitions[0].defaultX, 0.7);
    EXPECT_EQ(definitions[1].id, "a");
}

TEST_F(PropFolder, ABadFileLosesOnlyItsOwnDefinition) {
    writeABC();
    write("d/prop.json", propFile("d").replace(propFile("d").find("\"anchors\": []"), 15,
                                               R"("anchors": [{"id": "rest", "kind": "surface", "label": "", "x": 0.5, "y": 0.5}])"));
    // This file has no layers key, which a definition requires.
    write("e/prop.json", R"({"schemaVersion": 1, "id": "e", "kind": "mat", "displayName": "", "asset": "",
                             "sizePt": {"width": 1, "height": 1}, "anchors": []})");
    // Replaces the 9 letters of accessory with a kind that does not exist. The find runs on a
    // second, identical string, so the position fits the first.
    write("f/prop.json", propFile("f").replace(propFile("f").find("accessory"), 9, "sofa"));
    write("g/prop.json", "{\"id\": \"g\"");
    // Leading spaces are valid JSON, so nothing but the size, one byte past the limit before the
    // object even starts, can make the loader refuse this file.
    write("h/prop.json", std::string(MacPropDefinitionLoader::kMaxPropFileBytes + 1, ' ') + propFile("h"));
    write("readme.txt", "not a folder");
    // A directory named prop.json and a folder without that file are both passed over.
    fs::create_directories(props() / "i" / "prop.json");
    fs::create_directories(props() / "empty");
    EXPECT_EQ(loadedIDs(), (Ids{"a", "b", "c"}));
}

// An empty folder, a path that does not exist and a path to a plain file each give an empty list,
// not an exception.
TEST_F(PropFolder, MissingOrEmptyFolderGivesNothing) {
    EXPECT_TRUE(loadedIDs().empty());
    EXPECT_TRUE(MacPropDefinitionLoader::loadDefinitions(resources_ / "nothing").empty());
    write("plain", "x");
    EXPECT_TRUE(MacPropDefinitionLoader::loadDefinitions(props() / "plain").empty());
}

TEST_F(PropFolder, NullOptionalsCountAsAbsent) {
    write("a/prop.json", propFile("a", R"(, "customImageFile": null, "defaultX": null)"));
    const auto definitions = MacPropDefinitionLoader::loadDefinitions(props());
    ASSERT_EQ(definitions.size(), 1u);
    EXPECT_FALSE(definitions[0].customImageFile);
    EXPECT_FALSE(definitions[0].defaultX);
}

// What stands in the prop's folder besides its file.
enum class Beside { nothing, picture, fifo, linkOut };

struct ImageCase {
    const char* name;
    std::string written;  // as it stands in the JSON text; "<props>" is the Props folder's path
    Beside beside;
    // The value read: a path under the Props folder ("<props>/..."), the value as written, or
    // none when the file is not a picture inside the Props folder.
    std::optional<std::string> read;
};

// GoogleTest finds this by its name and signature and prints the case name on failure; otherwise
// it would dump the bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class CustomImage : public PropFolder, public ::testing::WithParamInterface<ImageCase> {};

// Only regular files inside the Props folder are ever named: nothing elsewhere on the disk,
// no FIFO or device (the picture reader would wait on them forever), no link out.
TEST_P(CustomImage, NamesOnlyARegularFileInsideThePropsFolder) {
    const auto& c = GetParam();
    // Expected paths are built on the resolved folder, because the temporary directory may itself
    // be reached through a link.
    const std::string folder = fs::canonical(props()).string();
    const auto withFolder = [&](std::string text) {
        // Replaces the first "<props>", which is 7 characters long. The text is a copy, so the
        // shared case stays as it is.
        if (const auto at = text.find("<props>"); at != std::string::npos) text.replace(at, 7, folder);
        return text;
    };
    write("a/prop.json", propFile("a", R"(, "customImageFile": ")" + withFolder(c.written) + "\""));
    switch (c.beside) {
        case Beside::nothing: break;
        // Three letters of text will do as a picture, since these cases turn on the kind of file
        // and its place, not on its content.
        case Beside::picture: write("a/pic.png", "png"); break;
        case Beside::fifo: ASSERT_EQ(::mkfifo((props() / "a" / "pic.png").c_str(), 0600), 0); break;
        case Beside::linkOut: fs::create_symlink("/etc/hostname", props() / "a" / "pic.png"); break;
    }
    const auto definitions = MacPropDefinitionLoader::loadDefinitions(props());
    // A picture that is turned down costs the definition its image value, but the definition
    // itself still loads.
    ASSERT_EQ(definitions.size(), 1u);
    const std::optional<std::string> expected = c.read ? std::optional(withFolder(*c.read)) : std::nullopt;
    EXPECT_EQ(definitions[0].customImageFile, expected);
}

// Relative names start from the prop's own folder, so pic.png gives <props>/a/pic.png, and
// ../a/pic.png comes out as the same tidy path. An absolute path is accepted when it lies inside
// Props. In nulCut a C call would stop at the NUL and find the existing pic.png, yet the value
// must count as no picture.
INSTANTIATE_TEST_SUITE_P(
    Table, CustomImage,
    ::testing::Values(ImageCase{"relativeFound", "pic.png", Beside::picture, "<props>/a/pic.png"},
                      ImageCase{"relativeMissing", "pic.png", Beside::nothing, std::nullopt},
                      ImageCase{"relativeOtherName", "other.png", Beside::picture, std::nullopt},
                      ImageCase{"relativeUpAndBack", "../a/pic.png", Beside::picture, "<props>/a/pic.png"},
                      ImageCase{"relativeOut", "../../../../../../etc/hostname", Beside::nothing, std::nullopt},
                      ImageCase{"absoluteInside", "<props>/a/pic.png", Beside::picture, "<props>/a/pic.png"},
                      ImageCase{"absoluteMissing", "/no/such/pic.png", Beside::nothing, std::nullopt},
                      ImageCase{"absoluteElsewhere", "/etc/hostname", Beside::nothing, std::nullopt},
                      ImageCase{"absoluteDevice", "/dev/zero", Beside::nothing, std::nullopt},
                      ImageCase{"fifo", "pic.png", Beside::fifo, std::nullopt},
                      ImageCase{"absoluteFifo", "<props>/a/pic.png", Beside::fifo, std::nullopt},
                      ImageCase{"linkOut", "pic.png", Beside::linkOut, std::nullopt},
                      ImageCase{"empty", "", Beside::picture, ""},
                      ImageCase{"nulCut", "pic.png\\u0000x", Beside::picture, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw
