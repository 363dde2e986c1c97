/*
 * Builds small zip files on disk, runs extractAvatarArchive on them and checks either the files
 * that appear or the error that comes back. The Extraction fixture gives a case its own temporary
 * folder, so leftovers of one run cannot affect the next. Failures arrive as a variant:
 * archiveError picks out the kind that concerns a single entry, while a file that cannot be opened
 * is reported as an AvatarPackError.
 */
#include <gtest/gtest.h>

#include "PackFixtures.hpp"
#include "characters/packs/AvatarArchive.hpp"
#include "characters/packs/ErrorText.hpp"

using namespace nappaw;
using packtest::ZipEntry;
namespace fs = std::filesystem;

namespace {

// Members are initialised in declaration order, and both paths are built from tmp.path(), so tmp
// has to stay first.
struct Extraction {
    packtest::TempFolder tmp;
    fs::path archive = tmp.path() / "windows.zip";
    fs::path destination = tmp.path() / "stage";

    std::expected<void, AvatarArchiveFailure> run(const std::vector<ZipEntry>& entries,
                                                  const AvatarArchiveLimits& limits = {}) {
        packtest::writeZip(archive, entries);
        fs::create_directories(destination);
        return extractAvatarArchive(archive, destination, limits);
    }
};

// Null means either success or a failure of the variant's other type, so callers assert on it
// before reading. The pointer refers into result, which must therefore be a named local that
// outlives it.
const AvatarArchiveError* archiveError(const std::expected<void, AvatarArchiveFailure>& result) {
    return result ? nullptr : std::get_if<AvatarArchiveError>(&result.error());
}

}  // namespace

TEST(AvatarArchive, ExtractsFilesAndFoldersBelowTheDestination) {
    Extraction x;
    const auto result = x.run({
        {"sit.png", "SIT"},
        {"poses/", "", ZipEntry::Kind::directory},
        {"poses/deep/loaf.png", "LOAF"},
        {"./a/./b.txt", "B"},
    });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(packtest::readFile(x.destination / "sit.png"), "SIT");
    EXPECT_EQ(packtest::readFile(x.destination / "poses/deep/loaf.png"), "LOAF");
    EXPECT_EQ(packtest::readFile(x.destination / "a/b.txt"), "B");
    // Four entries leave three top-level names: the two poses entries share a folder, and
    // "./a/./b.txt" loses its dot parts and lands under a. No entry names poses/deep, so the
    // missing parent has to be created along the way.
    EXPECT_EQ(packtest::listNames(x.destination), (std::vector<std::string>{"a", "poses", "sit.png"}));
}

TEST(AvatarArchive, RefusesEntriesThatLeaveTheDestinationOrAreNotPlain) {
    using R = AvatarArchiveError::Reason;
    const auto outside = fs::temp_directory_path() / "lumaro-packs-escaped-file";
    const struct {
        const char* name;
        ZipEntry entry;
        R reason;
    } cases[] = {
        {"parent", {"../x", "evil"}, R::unsafePath},
        {"nested parent", {"a/../../x", "evil"}, R::unsafePath},
        {"absolute", {outside.string(), "evil"}, R::unsafePath},
        {"only dots", {"./", "", ZipEntry::Kind::directory}, R::unsafePath},
        {"symlink", {"link", "/etc/passwd", ZipEntry::Kind::symlink}, R::unsupportedEntry},
    };
    for (const auto& c : cases) {
        Extraction x;
        // A valid entry goes first, so the refused one is met after ordinary content.
        const auto result = x.run({{"sit.png", "SIT"}, c.entry});
        const auto* error = archiveError(result);
        ASSERT_NE(error, nullptr) << c.name;
        EXPECT_EQ(error->reason, c.reason) << c.name << ": " << *error;
        // The error carries the name as stored in the archive, for example "a/../../x", not a
        // normalised path.
        EXPECT_EQ(error->entry, c.entry.path) << c.name;
        // Seen from stage, both "../x" and "a/../../x" resolve to x in the temporary folder, one
        // level up.
        EXPECT_FALSE(fs::exists(x.tmp.path() / "x")) << c.name;
        // symlink_status looks at the link itself. A plain exists(path) would follow it and answer
        // for the target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(x.destination / "link"))) << c.name;
        EXPECT_FALSE(fs::exists(outside)) << c.name;
    }
}

TEST(AvatarArchive, AHostileEntryNameIsCutInTheErrorText) {
    const std::string name = "../" + std::string(5000, 'x');
    Extraction x;
    const auto result = x.run({{"sit.png", "SIT"}, {name, "evil"}});
    const auto* error = archiveError(result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->reason, AvatarArchiveError::Reason::unsafePath);
    EXPECT_EQ(error->entry, name) << "the error value keeps the whole name";
    const std::string text = describe(*error);
    // The 6 is three bytes for "../" plus three for the UTF-8 ellipsis, so the shortened name,
    // mark included, fills exactly kMaxErrorNameBytes.
    EXPECT_EQ(text, "unsafePath(../" + std::string(kMaxErrorNameBytes - 6, 'x') + "…): path leaves the destination");
}

TEST(AvatarArchive, EnforcesTheEntryAndSizeLimits) {
    using R = AvatarArchiveError::Reason;
    {
        Extraction x;
        const auto result = x.run({{"a", "1"}, {"b", "2"}, {"c", "3"}}, {.maxEntries = 2, .maxTotalBytes = 100});
        const auto* error = archiveError(result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->reason, R::tooManyEntries);
        EXPECT_EQ(error->entry, "c");
    }
    {
        Extraction x;
        // 5 bytes fit, but 5 + 6 = 11 exceeds 10, so the error names b, the entry that crosses the
        // limit.
        const auto result = x.run({{"a", "12345"}, {"b", "123456"}}, {.maxEntries = 10, .maxTotalBytes = 10});
        const auto* error = archiveError(result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->reason, R::tooLarge);
        EXPECT_EQ(error->entry, "b");
    }
    {
        // Exactly at the limits passes.
        Extraction x;
        EXPECT_TRUE(x.run({{"a", "12345"}, {"b", "12345"}}, {.maxEntries = 2, .maxTotalBytes = 10}).has_value());
    }
}

TEST(AvatarArchive, UnreadableOrCorruptArchivesFail) {
    packtest::TempFolder tmp;
    const auto destination = tmp.path() / "stage";
    fs::create_directories(destination);
    const auto missing = tmp.path() / "missing.zip";
    auto result = extractAvatarArchive(missing, destination);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(std::get<AvatarPackError>(result.error()),
              AvatarPackError(AvatarPackError::Unreadable{missing.string()}));

    const auto garbage = tmp.path() / "garbage.zip";
    packtest::writeFile(garbage, std::string(4096, 'Z'));
    result = extractAvatarArchive(garbage, destination);
    EXPECT_FALSE(result.has_value());

    // A real archive cut short.
    const auto whole = tmp.path() / "whole.zip";
    packtest::writeZip(whole, {{"sit.png", std::string(20000, 'q')}});
    const std::string bytes = packtest::readFile(whole);
    const auto cut = tmp.path() / "cut.zip";
    // A zip ends with its central directory and end record, so the first half of the bytes lacks
    // the closing part.
    packtest::writeFile(cut, bytes.substr(0, bytes.size() / 2));
    // Start from an empty folder again, whatever the garbage run left there.
    fs::remove_all(destination);
    fs::create_directories(destination);
    EXPECT_FALSE(extractAvatarArchive(cut, destination).has_value());
}
