// The autostart entry on disk: what it holds, how the program path is quoted and read back,
// the status it gives, and a folder it cannot be written into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "linux/XdgAutostartLoginItem.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory of its own. The autostart folder below it is only named, not
// created, so a test starts with neither folder nor entry and can see whether the code under test
// made them.
class AutostartTest : public ::testing::Test {
protected:
    AutostartTest() {
        // mkdtemp replaces the X characters in place, which is why the pattern is a mutable
        // string.
        std::string pattern = (fs::temp_directory_path() / "lumaro-autostart-XXXXXX").string();
        root = fs::path(::mkdtemp(pattern.data()));
        folder = root / "config" / "autostart";
    }
    ~AutostartTest() override {
        // With an error code, a failed cleanup is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives
    // an empty string.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // An output stream does not create directories, so the parents are made first. The temporary
    // stream closes at the end of its statement, so the text is in the file before the item looks
    // at it.
    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root;
    fs::path folder;
};

TEST_F(AutostartTest, RegisterCreatesTheFolderAndWritesTheEntry) {
    // Spaces and double quotes in the path make the Exec line need both quoting and escaping.
    const std::string program = "/opt/My Apps/\"Lumaro\"/bin/lumaro";
    XdgAutostartLoginItem item(folder, program);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    ASSERT_TRUE(item.registerItem().has_value());

    EXPECT_EQ(read(folder / "lumaro.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Lumaro\n"
              "Exec=\"/opt/My Apps/\\\\\"Lumaro\\\\\"/bin/lumaro\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_TRUE(item.isEnabled());
    // Only the entry is left behind, no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(AutostartTest, UnregisterRemovesTheEntryAndIsQuietWhenThereIsNone) {
    XdgAutostartLoginItem item(folder, "/usr/bin/lumaro");
    ASSERT_TRUE(item.registerItem().has_value());
    ASSERT_TRUE(item.unregisterItem().has_value());
    EXPECT_FALSE(fs::exists(folder / "lumaro.desktop"));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    // The entry is already gone here; having nothing to remove still counts as success.
    EXPECT_TRUE(item.unregisterItem().has_value());
}

TEST_F(AutostartTest, RegisteringAgainReplacesAnEntryTheDesktopHid) {
    write(folder / "lumaro.desktop", "[Desktop Entry]\nType=Application\nExec=/old/lumaro\nHidden=true\n");
    XdgAutostartLoginItem item(folder, "/usr/bin/lumaro");
    // The file exists, yet the status is notRegistered: it depends on what the entry says, not
    // just on its presence.
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_TRUE(item.registerItem().has_value());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    // Registering writes the entry anew; if the old Hidden line survived, the item would still
    // read as off.
    EXPECT_EQ(read(folder / "lumaro.desktop").find("Hidden"), std::string::npos);
}

TEST_F(AutostartTest, AFolderThatCannotBeWrittenFailsAndLeavesItOff) {
    // A plain file where the autostart folder should be: no folder can be made there (this
    // holds for every user, root included, unlike a folder without write permission).
    write(root / "config" / "autostart", "not a folder");
    XdgAutostartLoginItem item(folder, "/usr/bin/lumaro");
    const auto result = item.registerItem();
    // Asserted rather than expected, because the error may only be read when there is no value.
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST_F(AutostartTest, WithoutAKnownProgramOrFolderRegisteringFails) {
    EXPECT_FALSE(XdgAutostartLoginItem(folder, "").registerItem().has_value());
    EXPECT_FALSE(XdgAutostartLoginItem(folder, "relative/lumaro").registerItem().has_value());
    EXPECT_FALSE(XdgAutostartLoginItem("", "/usr/bin/lumaro").registerItem().has_value());
    // The refusals must come before any directory is made, so a bad program path leaves no trace
    // on disk.
    EXPECT_FALSE(fs::exists(folder));
}

struct HiddenCase {
    const char* text;
    bool hidden;
};

class AutostartHiddenTest : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(AutostartHiddenTest, OnlyHiddenTrueInTheMainGroupHidesTheEntry) {
    EXPECT_EQ(XdgAutostartLoginItem::entryIsHidden(GetParam().text), GetParam().hidden);
}

// Spaces around the equals sign and CRLF line ends are accepted, but the value must be lower-case
// true. A line starting with # is a comment, and a Hidden line ahead of the main header or under
// another group does not count. Empty or garbled text reads as not hidden.
INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartHiddenTest,
    ::testing::Values(HiddenCase{"[Desktop Entry]\nHidden=true\n", true},
                      HiddenCase{"[Desktop Entry]\r\nHidden = true\r\n", true},
                      HiddenCase{"[Desktop Entry]\nHidden=false\n", false},
                      HiddenCase{"[Desktop Entry]\n#Hidden=true\n", false},
                      HiddenCase{"[Desktop Action x]\nHidden=true\n", false},
                      HiddenCase{"Hidden=true\n[Desktop Entry]\nName=Lumaro", false},
                      HiddenCase{"[Desktop Entry]\nHidden=True\n", false}, HiddenCase{"", false},
                      HiddenCase{"\n\n[[[\n=\n", false}));

class AutostartExecTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AutostartExecTest, ThePathReadsBackAsOneArgument) {
    const std::string path = GetParam();
    const std::string value = XdgAutostartLoginItem::execValue(path);
    // A raw line break would end the Exec line early and leave the rest of the path as a line of
    // its own, so it has to be written as an escape.
    EXPECT_EQ(value.find('\n'), std::string::npos);
    EXPECT_EQ(XdgAutostartLoginItem::execArgument(value), path) << value;
}

// The paths cover characters that mean something inside a quoted Exec value: quotes, backslashes,
// dollar signs, backticks and percent signs, plus line breaks, tabs and non-ASCII text.
INSTANTIATE_TEST_SUITE_P(Paths, AutostartExecTest,
                         ::testing::Values("/usr/bin/lumaro", "/home/a b/My Apps/lumaro", "/tmp/\"quoted\"/lumaro",
                                           "/tmp/back\\slash/lumaro", "/tmp/$HOME/`id`/lumaro", "/tmp/100%/%f/lumaro",
                                           "/tmp/new\nline/tab\there/lumaro", "/tmp/'single'/lumaro",
                                           "/tmp/猫/lumaro"));

TEST(AutostartExecValue, EscapesAsTheDesktopEntryRulesSay) {
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/a b/c"), "\"/a b/c\"");
    // Two layers of escaping apply. Quoting the argument turns the quote into \", then the string
    // rules of the file format double the backslash, so the file holds \\".
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/a\"b"), "\"/a\\\\\"b\"");
    // The same two layers turn one backslash into two and then into four.
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/a\\b"), "\"/a\\\\\\\\b\"");
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/$x`y`"), "\"/\\\\$x\\\\`y\\\\`\"");
    // A percent sign starts a field code such as %f, so a literal one is doubled and takes no
    // backslash.
    EXPECT_EQ(XdgAutostartLoginItem::execValue("/50%"), "\"/50%%\"");
}

TEST(AutostartExecValue, MalformedValuesReadAsNone) {
    // In order: empty text, an opening quote alone, an unquoted path, text after the closing
    // quote, an escape of a character that needs none, a field code, and a value that breaks off
    // after a backslash. The unquoted path shows that the reader insists on the quoted form that
    // execValue writes.
    for (const char* value : {"", "\"", "/usr/bin/lumaro", "\"/a\" extra", "\"/a\\\\q\"", "\"/a%f\"", "\"/a\\"})
        EXPECT_EQ(XdgAutostartLoginItem::execArgument(value), std::nullopt) << value;
}

TEST(AutostartFolder, FollowsXdgConfigHomeElseHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, since changing the environment may invalidate the pointers
    // getenv returned. Afterwards those pointers only tell whether a variable was set.
    const std::string config = savedConfig ? savedConfig : "";
    const std::string home = savedHome ? savedHome : "";

    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(), fs::path("/tmp/cfg/autostart"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, just as if it were unset, and HOME decides.
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(), fs::path("/home/someone/.config/autostart"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(), fs::path("/home/someone/.config/autostart"));

    // No else is needed here: the variable is already unset at this point, whereas HOME still
    // holds the test value.
    if (savedConfig) ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST(AutostartProgram, TheRunningProgramIsAnAbsolutePath) {
    const fs::path program = XdgAutostartLoginItem::runningExecutable();
    // A relative program path is refused by registerItem, so the path found here has to be
    // absolute to be usable for the entry.
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(fs::exists(program));
}

}  // namespace
}  // namespace nappaw
