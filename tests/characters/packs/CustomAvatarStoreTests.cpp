#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <thread>

#include "PackFixtures.hpp"
#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "characters/packs/AvatarFileHash.hpp"
#include "characters/packs/CustomAvatarStore.hpp"
#include "platform/ApplicationSupport.hpp"
#include "platform/fake/ManualRunLoop.hpp"

using namespace nappaw;
using nlohmann::json;
using packtest::ZipEntry;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlatform = CustomAvatarStore::kInstallPlatform;

// Keeps no count despite its name. Tests look at whether the decoder gave an image or null, so one
// pixel is enough.
class CountingImage final : public StillImage {
public:
    int pixelWidth() const override { return 1; }
    int pixelHeight() const override { return 1; }
};

// "Decodes" files whose content starts with "IMG".
class FakeDecoder final : public StillImageDecoder {
public:
    // The count goes up before the content is looked at, so a failed decode is counted too. That
    // is how the retry test can tell a repeated failure from a remembered one.
    std::shared_ptr<const StillImage> decode(const fs::path& file) const override {
        ++decodes;
        if (packtest::readFile(file).starts_with("IMG")) return std::make_shared<CountingImage>();
        return nullptr;
    }
    // Mutable because decode() is const, and atomic so that a decode on another thread would still
    // be counted correctly.
    mutable std::atomic<int> decodes{0};
};

// A manifest with the path of the zip it describes. The two agree when makePack returns them, and
// failure cases then change one side to break the match.
struct Pack {
    AvatarPackManifest manifest;
    fs::path archive;
};

class CustomAvatarStoreTest : public ::testing::Test {
protected:
    // Subscribes before a test can create its store, so no notification from that store is missed.
    CustomAvatarStoreTest() {
        subscription =
            center.observe(std::string(CustomAvatarStore::didChange), [this] { events.push_back("didChange"); });
    }

    // Gives the path without creating it. The test for an empty start depends on the folder being
    // absent until something is installed.
    fs::path root() const { return tmp.path() / "Lumaro" / "Avatars"; }

    // Stores made in one test share the loop, notification center, defaults and root folder. A
    // second store therefore loads what the first one left on disk, which is how the tests imitate
    // a restart.
    std::unique_ptr<CustomAvatarStore> makeStore(AvatarArchiveLimits limits = {}) {
        // The values are matched to the fields of Services by position, so their order has to
        // follow that declaration. The callback logs a skin choice in the same vector as the
        // notifications, which lets a test check which of them came first.
        CustomAvatarStore::Services services{
            loop,      center,   standard,
            &appGroup, &decoder, [this](std::string_view id) { events.push_back("pick " + std::string(id)); },
            limits};
        return std::make_unique<CustomAvatarStore>(std::move(services), root());
    }

    // A zip with the given entries and a manifest whose platform entry matches it.
    Pack makePack(const std::string& packId, std::int64_t version, std::vector<ZipEntry> entries) {
        Pack pack;
        // The running number keeps two packs with equal id and version from overwriting each
        // other's zip: the first two calls for version 1 of "good" give upload-good-1-0.zip and
        // upload-good-1-1.zip.
        pack.archive = tmp.path() / ("upload-" + packId + "-" + std::to_string(version) + "-" +
                                     std::to_string(archiveCount++) + ".zip");
        packtest::writeZip(pack.archive, entries);
        auto& m = pack.manifest;
        m.packId = packId;
        m.version = version;
        m.motionListVersion = "ml1";
        m.displayName = "小橘 " + std::to_string(version);
        m.createdAt = 1.0;
        m.madeWith = {"studio"};
        m.minAppVersion = "1.0";
        // The zip has to be written by now, since its size and digest are read back from disk. The
        // order of the entries matters to the failure cases: files[1], which is also the last one,
        // is the windows entry they alter or remove. The mac entry describes a file that does not
        // exist, so an install that picked the wrong entry would fail.
        m.files = {{"mac", "mac.aar", 99, std::string(64, 'e')},
                   {"windows", "windows.zip", static_cast<std::int64_t>(fs::file_size(pack.archive)),
                    *AvatarFileHash::sha256Hex(pack.archive)}};
        return pack;
    }

    Pack goodPack(const std::string& packId = "good", std::int64_t version = 1, std::string content = "IMG v1") {
        return makePack(packId, version, {{"sit.png", content}, {"poses/loaf.png", "IMG loaf"}});
    }

    // Returns the marker "<absent>" when the key was never written, so a published empty list and
    // a missing value do not look the same.
    std::vector<std::string> ids(const Defaults& d) const {
        auto value = d.value(CustomAvatarStore::kInstalledPacksKey);
        return value ? value->get<std::vector<std::string>>() : std::vector<std::string>{"<absent>"};
    }

    // Members are destroyed in reverse order. The subscription goes before the events its callback
    // writes to and before the center it is registered with, and the temporary folder goes last. A
    // store made in a test body is gone before any of them.
    packtest::TempFolder tmp;
    ManualRunLoop loop;
    NotificationCenter center;
    MemoryDefaults standard;
    MemoryDefaults appGroup;
    FakeDecoder decoder;
    // One log for "didChange" and "pick <id>" entries, in the order they happened. Tests clear it
    // after their setup so that just the step under test is seen.
    std::vector<std::string> events;
    Subscription subscription;
    int archiveCount = 0;
};

}  // namespace

TEST_F(CustomAvatarStoreTest, StartsEmptyWithoutTouchingTheDisk) {
    auto store = makeStore();
    EXPECT_TRUE(store->installed()->empty());
    EXPECT_FALSE(fs::exists(tmp.path() / "Lumaro"));
    // An empty list rather than "<absent>": creating a store publishes its list to both defaults
    // even when there is nothing installed, yet creates no folder.
    EXPECT_EQ(ids(appGroup), std::vector<std::string>{});
    EXPECT_EQ(ids(standard), std::vector<std::string>{});
    EXPECT_EQ(store->indexFile(), root() / "installed.json");
}

TEST_F(CustomAvatarStoreTest, DefaultRootIsAvatarsInApplicationSupport) {
    DirectoryApplicationSupport support(tmp.path() / "data" / "Lumaro");
    EXPECT_EQ(CustomAvatarStore::defaultRootFolder(support), tmp.path() / "data" / "Lumaro" / "Avatars");
}

TEST_F(CustomAvatarStoreTest, InstallsAValidPack) {
    auto store = makeStore();
    const Pack pack = goodPack();
    // The app version equals the manifest's minimum of "1.0", so this also covers the boundary: an
    // equal version is enough.
    const auto record = store->install(pack.manifest, pack.archive, kPlatform, "1.0");
    ASSERT_TRUE(record.has_value()) << describe(record.error());

    EXPECT_EQ(record->packId, "good");
    EXPECT_EQ(record->id(), "custom.good");
    EXPECT_EQ(record->displayName, "小橘 1");
    EXPECT_EQ(record->installedAtMillis, loop.epochMillis());
    EXPECT_EQ(store->installed().value(), std::vector<InstalledCustomAvatar>{*record});
    // No runPending() comes before this check, so an install called on the loop's own thread has
    // to notify before it returns.
    EXPECT_EQ(events, std::vector<std::string>{"didChange"});
    EXPECT_EQ(ids(appGroup), std::vector<std::string>{"good"});
    EXPECT_EQ(ids(standard), std::vector<std::string>{"good"});

    const fs::path v1 = root() / "good" / "v1";
    // The pack folder holds the version folder and nothing else, so no half-unpacked or temporary
    // folder may stay behind after success.
    EXPECT_EQ(packtest::listNames(root() / "good"), std::vector<std::string>{"v1"});
    EXPECT_EQ(packtest::readFile(v1 / "sit.png"), "IMG v1");
    EXPECT_EQ(packtest::readFile(v1 / "poses/loaf.png"), "IMG loaf");
    EXPECT_EQ(AvatarPackManifest::parse(packtest::readFile(v1 / "pack.json")), pack.manifest);
    EXPECT_TRUE(fs::exists(pack.archive));  // the caller's to delete

    const json index = json::parse(packtest::readFile(root() / "installed.json"));
    ASSERT_TRUE(index.is_array());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0]["packId"], "good");
    EXPECT_EQ(index[0]["version"], 1);
    EXPECT_EQ(index[0]["madeWith"], json::array({"studio"}));
    // Seconds since 2001-01-01 UTC.
    EXPECT_DOUBLE_EQ(index[0]["installedAt"].get<double>(), loop.epochMillis() / 1000.0 - 978307200.0);

    // A second store reads the same state back.
    auto reopened = makeStore();
    EXPECT_EQ(reopened->installed().value(), std::vector<InstalledCustomAvatar>{*record});
    EXPECT_EQ(reopened->installedFolder("good"), v1);
}

// One row of the failure table. The pack is built by a function and not stored as a value because
// the table is set up before any fixture, and so any temporary folder, exists.
struct FailureCase {
    // Becomes part of the test name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // Builds the pack to install and the error it must give.
    std::function<std::pair<Pack, CustomAvatarStore::InstallError>(CustomAvatarStoreTest&)> make;
    // Handed to the store before its first install, so a row with tight limits must still let the
    // good pack through. That pack has two entries with 6 + 8 = 14 bytes of content, which fits
    // the tightest rows of 3 entries and 1000 bytes.
    AvatarArchiveLimits limits = {};
};

// GoogleTest finds this through the argument's namespace and prints the name. Otherwise it would
// fall back to dumping the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// The using-declarations make the protected pack builders public, because the lambdas in the table
// are not members of the fixture. The lambdas receive the base type and cast it down, which is
// valid because TEST_P bodies belong to a class derived from this one.
class CustomAvatarStoreFailureTest : public CustomAvatarStoreTest, public ::testing::WithParamInterface<FailureCase> {
public:
    using CustomAvatarStoreTest::goodPack;
    using CustomAvatarStoreTest::makePack;
    // Target for the entries that try to write outside the pack. Nothing may ever appear at this
    // path.
    fs::path outside() const { return tmp.path() / "escaped"; }
};

TEST_P(CustomAvatarStoreFailureTest, GivesItsErrorAndLeavesTheInstalledPacksAlone) {
    auto store = makeStore(GetParam().limits);
    // The manifest and the archive come from two separate goodPack() calls. This works because
    // both zips are written from the same entries and have to come out byte for byte equal. If the
    // zip writer put something variable in its output, the digest check would fail here.
    const auto first = store->install(goodPack().manifest, goodPack().archive, kPlatform, "1.0");
    ASSERT_TRUE(first.has_value());
    events.clear();
    // Kept as raw text, so even a rewrite that leaves the same records in another layout would be
    // noticed.
    const std::string indexBefore = packtest::readFile(store->indexFile());
    const auto installedBefore = store->installed().value();

    auto [pack, expected] = GetParam().make(*this);
    const auto result = store->install(pack.manifest, pack.archive, kPlatform, "1.4");
    // Runs whatever the failed install may have posted, so that a late notification would show up
    // in the events checked below.
    loop.runPending();

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), expected) << describe(result.error());
    EXPECT_EQ(store->installed().value(), installedBefore);
    EXPECT_EQ(packtest::readFile(store->indexFile()), indexBefore);
    // The complete listing matters here: a leftover staging folder or a partly unpacked version 2
    // would show up as an extra name.
    EXPECT_EQ(packtest::listNames(root()), (std::vector<std::string>{"good", "installed.json"}));
    EXPECT_EQ(packtest::listNames(root() / "good"), std::vector<std::string>{"v1"});
    EXPECT_EQ(packtest::readFile(root() / "good" / "v1" / "sit.png"), "IMG v1");
    EXPECT_TRUE(events.empty());
    // symlink_status looks at the link itself. A plain exists() follows links and would report a
    // dangling link at this path as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside())));
    EXPECT_FALSE(fs::exists(root() / "x"));
}

INSTANTIATE_TEST_SUITE_P(
    Packs, CustomAvatarStoreFailureTest,
    ::testing::Values(
        FailureCase{"wrongDigest",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        const std::string actual = p.manifest.files[1].sha256;
                        // Only the digest changes and the size still matches, so the digest
                        // comparison is what must refuse the pack. The error carries the
                        // manifest's value first and the computed one second.
                        p.manifest.files[1].sha256 = std::string(64, '0');
                        return std::pair{p, CustomAvatarStore::InstallError(AvatarPackError(
                                                AvatarPackError::HashMismatch{std::string(64, '0'), actual}))};
                    }},
        FailureCase{"oversizeArchive",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        const auto size = p.manifest.files[1].bytes;
                        // One byte less than the real file. The error lists the declared size
                        // first and the actual size second.
                        p.manifest.files[1].bytes = size - 1;
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarPackError(AvatarPackError::SizeMismatch{size - 1, size}))};
                    }},
        FailureCase{"traversalEntry",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        // The valid entry comes first, so anything unpacked before the bad one is
                        // met must be gone again as well. The error names the entry exactly as it
                        // is written in the zip.
                        Pack p = f.makePack("good", 2, {{"sit.png", "IMG"}, {"../x", "evil"}});
                        return std::pair{p, CustomAvatarStore::InstallError(AvatarArchiveError{
                                                AvatarArchiveError::Reason::unsafePath, "../x", {}})};
                    }},
        FailureCase{"absolutePath",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        const std::string target = f.outside().string();
                        Pack p = f.makePack("good", 2, {{"sit.png", "IMG"}, {target, "evil"}});
                        return std::pair{p, CustomAvatarStore::InstallError(AvatarArchiveError{
                                                AvatarArchiveError::Reason::unsafePath, target, {}})};
                    }},
        FailureCase{"symlink",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        // If the link were created, the next entry, "link/x", would be written
                        // through it to a place outside the pack. The expected error names "link",
                        // so the install stops at the link itself.
                        Pack p = f.makePack("good", 2,
                                            {{"sit.png", "IMG"},
                                             {"link", f.outside().string(), ZipEntry::Kind::symlink},
                                             {"link/x", "evil"}});
                        return std::pair{p, CustomAvatarStore::InstallError(AvatarArchiveError{
                                                AvatarArchiveError::Reason::unsupportedEntry, "link", {}})};
                    }},
        FailureCase{"tooManyEntries",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        // The limit of this row is 3, so a, b and c are allowed and the fourth
                        // entry, "d", is the one reported.
                        Pack p = f.makePack("good", 2, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
                        return std::pair{p, CustomAvatarStore::InstallError(AvatarArchiveError{
                                                AvatarArchiveError::Reason::tooManyEntries, "d", {}})};
                    },
                    {.maxEntries = 3, .maxTotalBytes = 1000}},
        FailureCase{"tooLargeExtracted",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        // The first entry takes 6 bytes of the 1000 allowed and the second brings
                        // the total to 5006, so the error names "big".
                        Pack p = f.makePack("good", 2, {{"sit.png", "IMG v1"}, {"big", std::string(5000, 'z')}});
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarArchiveError{AvatarArchiveError::Reason::tooLarge, "big", {}})};
                    },
                    {.maxEntries = 100, .maxTotalBytes = 1000}},
        FailureCase{"duplicatePlatform",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        // The copy is identical to the entry it doubles, and the pack is refused
                        // all the same. Two entries for one platform are an error even when they
                        // agree.
                        p.manifest.files.push_back(p.manifest.files[1]);
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarPackError(AvatarPackError::DuplicatePlatform{"windows"}))};
                    }},
        FailureCase{"badPackId",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        // Set after the pack is built, because makePack uses the id in the zip's
                        // file name, where a slash would change the path.
                        p.manifest.packId = "../x";
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarPackError(AvatarPackError::InvalidPackID{"../x"}))};
                    }},
        FailureCase{"tooNewMinimumVersion",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        // The test installs with app version 1.4. Compared as numbers, minor
                        // version 10 is above 4 and the pack is refused. Compared as text, "1.10"
                        // sorts before "1.4" and the pack would wrongly pass.
                        p.manifest.minAppVersion = "1.10";
                        return std::pair{p, CustomAvatarStore::InstallError(CustomAvatarStore::VersionTooLow{"1.10"})};
                    }},
        FailureCase{"noEntryForThisPlatform",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        // Drops the windows entry, which is the last one, and leaves a manifest
                        // that lists mac alone.
                        p.manifest.files.pop_back();
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarPackError(AvatarPackError::UnsupportedPlatform{"windows"}))};
                    }},
        FailureCase{"corruptArchive",
                    [](CustomAvatarStoreTest& t) {
                        auto& f = static_cast<CustomAvatarStoreFailureTest&>(t);
                        Pack p = f.goodPack("good", 2);
                        // The junk has the same length as the real zip and the digest is computed
                        // anew below. Size and digest checks therefore both pass, and the failure
                        // has to come from reading the file as an archive.
                        packtest::writeFile(p.archive,
                                            std::string(static_cast<std::size_t>(p.manifest.files[1].bytes), 'Z'));
                        p.manifest.files[1].sha256 = *AvatarFileHash::sha256Hex(p.archive);
                        return std::pair{p, CustomAvatarStore::InstallError(
                                                AvatarPackError(AvatarPackError::Unreadable{p.archive.string()}))};
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(CustomAvatarStoreTest, VersionTooLowSpeaksChinese) {
    const CustomAvatarStore::VersionTooLow error{"1.4.2"};
    EXPECT_EQ(error.localizedDescription(), "需要先把Velmo更新到 1.4.2 以上才能装这只猫。");
    EXPECT_EQ(CustomAvatarStore::VersionTooLow::code, 1001);
    EXPECT_EQ(CustomAvatarStore::VersionTooLow::domain, "CustomAvatarStore");
}

TEST_F(CustomAvatarStoreTest, ReinstallingTheSameVersionReplacesItsFolderInPlace) {
    auto store = makeStore();
    const Pack a = goodPack("a");
    const Pack b = goodPack("b");
    ASSERT_TRUE(store->install(a.manifest, a.archive, kPlatform, "1.0"));
    ASSERT_TRUE(store->install(b.manifest, b.archive, kPlatform, "1.0"));
    // Moves the clock on by a minute. Without this the new record would carry the same time as the
    // old one, and the check on installedAtMillis could not tell them apart.
    loop.setEpochMillis(loop.epochMillis() + 60'000);

    // Shares no file name with the first version of "a". If the new files were merged into the old
    // folder, sit.png and poses would still be listed at the end.
    const Pack again = makePack("a", 1, {{"fresh.png", "IMG fresh"}});
    const auto record = store->install(again.manifest, again.archive, kPlatform, "1.0");
    ASSERT_TRUE(record.has_value()) << describe(record.error());
    ASSERT_EQ(store->installed()->size(), 2u);
    // The renewed record keeps its place at the front instead of moving behind "b".
    EXPECT_EQ(store->installed().value()[0], *record);
    EXPECT_EQ(store->installed().value()[0].installedAtMillis, loop.epochMillis());
    EXPECT_EQ(packtest::listNames(root() / "a"), std::vector<std::string>{"v1"});
    EXPECT_EQ(packtest::listNames(root() / "a" / "v1"), (std::vector<std::string>{"fresh.png", "pack.json"}));
}

TEST_F(CustomAvatarStoreTest, ANewVersionReplacesTheRecordAndCleansUpTheOldFolder) {
    auto store = makeStore();
    ASSERT_TRUE(store->install(goodPack("a").manifest, goodPack("a").archive, kPlatform, "1.0"));
    ASSERT_TRUE(store->install(goodPack("b").manifest, goodPack("b").archive, kPlatform, "1.0"));
    // A higher version unpacks to its own folder, v2. Afterwards the record at the same position
    // points there and v1 has been removed.
    const Pack v2 = goodPack("a", 2, "IMG v2");
    ASSERT_TRUE(store->install(v2.manifest, v2.archive, kPlatform, "1.0"));

    ASSERT_EQ(store->installed()->size(), 2u);
    EXPECT_EQ(store->installed().value()[0].packId, "a");
    EXPECT_EQ(store->installed().value()[0].version, 2);
    EXPECT_EQ(packtest::listNames(root() / "a"), std::vector<std::string>{"v2"});
    EXPECT_EQ(packtest::readFile(*store->installedFolder("a") / "sit.png"), "IMG v2");
}

TEST_F(CustomAvatarStoreTest, AFailedIndexWriteIsNotASuccess) {
    auto store = makeStore();
    // The three packs cover the first install and two ways of undoing one: a reinstall has to
    // bring back the earlier contents of v1, while an upgrade has to take away its new v2 folder.
    const Pack v1 = goodPack("good", 1);
    ASSERT_TRUE(store->install(v1.manifest, v1.archive, kPlatform, "1.0"));
    const Pack reinstall = goodPack("good", 1, "IMG other");
    const Pack v2 = goodPack("good", 2);
    events.clear();
    // The index cannot be replaced while a non-empty folder stands in its place.
    fs::remove(store->indexFile());
    // Writing below installed.json turns that path into a folder, as missing parents are created
    // on the way. The file inside keeps it from being empty.
    packtest::writeFile(store->indexFile() / "blocker", "x");

    // Both rounds use the same store, so the second also shows that the first failure left the
    // list and the folder usable.
    for (const Pack* pack : {&reinstall, &v2}) {
        const auto result = store->install(pack->manifest, pack->archive, kPlatform, "1.0");
        ASSERT_FALSE(result.has_value());
        const auto* error = std::get_if<CustomAvatarStore::FileSystemError>(&result.error());
        ASSERT_NE(error, nullptr) << describe(result.error());
        // The path identifies the step that failed: it is the index, not the unpacked files.
        EXPECT_EQ(error->path, store->indexFile().string());
        EXPECT_EQ(store->installed()->size(), 1u);
        EXPECT_EQ(store->installed().value()[0].version, 1);
        EXPECT_EQ(packtest::listNames(root() / "good"), std::vector<std::string>{"v1"});
        EXPECT_EQ(packtest::readFile(root() / "good" / "v1" / "sit.png"), "IMG v1");
    }
    loop.runPending();
    EXPECT_TRUE(events.empty());
}

TEST_F(CustomAvatarStoreTest, ReadingTheIndexSkipsOnlyBadRecords) {
    // Each record that should load needs its version folder on disk. "evil" has a folder but no
    // record, and must not appear in the list just because the folder exists.
    for (const char* folder : {"ok1/v1", "ok2/v3", "evil/v1"}) fs::create_directories(root() / folder);
    fs::create_directories(tmp.path() / "Lumaro" / "outside" / "v1");  // what "../outside" would name
    // The valid base from which the others are made by changing one thing each. Its unknown key
    // must be ignored and not cost the record its place.
    const json record = {
        {"packId", "ok1"},           {"version", 1},         {"displayName", "一"}, {"motionListVersion", "m"},
        {"madeWith", json::array()}, {"installedAt", 100.5}, {"unknownKey", true}};
    json badType = record;
    badType["version"] = "1";
    json missing = record;
    missing.erase("madeWith");
    json escaping = record;
    escaping["packId"] = "../outside";
    json noFolder = record;
    noFolder["packId"] = "gone";
    json second = record;
    second["packId"] = "ok2";
    second["version"] = 3;
    // Seven elements, of which the first and the last are good. With the bad ones in between, a
    // reader that stopped at the first error would lose "ok2".
    const json index = {record, badType, missing, escaping, noFolder, 42, second};
    packtest::writeFile(root() / "installed.json", index.dump());

    auto store = makeStore();
    ASSERT_EQ(store->installed()->size(), 2u);
    EXPECT_EQ(store->installed().value()[0].packId, "ok1");
    // The file stores seconds since 2001 and the store gives milliseconds since 1970. 100.5 s
    // becomes 100,500 ms, plus 978,307,200,000 ms for the years between, which makes
    // 978,307,300,500.
    EXPECT_EQ(store->installed().value()[0].installedAtMillis, 978'307'200'000 + 100'500);
    EXPECT_EQ(store->installed().value()[1].packId, "ok2");
    EXPECT_EQ(ids(appGroup), (std::vector<std::string>{"ok1", "ok2"}));
    // Records dropped at load stay in the file until the next change.
    EXPECT_EQ(json::parse(packtest::readFile(root() / "installed.json")), index);

    // An escaping id is never used as a path: removing it deletes nothing outside.
    store->uninstall("../outside");
    EXPECT_TRUE(fs::exists(tmp.path() / "Lumaro" / "outside" / "v1"));
    // The uninstall counts as a change even though its id was not in the list. The file is
    // rewritten from the loaded records, so seven elements shrink to two.
    EXPECT_EQ(json::parse(packtest::readFile(root() / "installed.json")).size(), 2u);
}

TEST_F(CustomAvatarStoreTest, AnIndexThatIsNotJsonReadsAsEmpty) {
    fs::create_directories(root() / "ok1" / "v1");
    // Cut off in the middle of a record. The file can be read but not parsed, and the store then
    // starts with an empty list and leaves the pack folders where they are.
    packtest::writeFile(root() / "installed.json", "[{\"packId\": ");
    auto store = makeStore();
    EXPECT_TRUE(store->installed()->empty());
    EXPECT_TRUE(fs::exists(root() / "ok1" / "v1"));
}

TEST_F(CustomAvatarStoreTest, AnIndexThatCannotBeReadIsKeptAndNeverOverwritten) {
    const json record = {{"packId", "kept"},          {"version", 1},        {"displayName", "留"},
                         {"motionListVersion", "m"}, {"madeWith", json::array()}, {"installedAt", 100.0}};
    const std::string listing = json::array({record}).dump();
    // Pads with trailing spaces, which JSON permits, so the text stays valid at an exact size. The
    // size asked for must not be below the length of the listing, or the unsigned subtraction
    // would wrap around.
    const auto padded = [&](std::uintmax_t bytes) {
        return listing + std::string(static_cast<std::size_t>(bytes) - listing.size(), ' ');
    };
    const struct {
        const char* name;
        // Puts the obstacle at the index path. It is called after the root has been emptied, and
        // thus creates the file or folder from scratch.
        std::function<void(const fs::path&)> make;
        std::errc code;
    } cases[] = {
        {"larger than the limit",
         [&](const fs::path& index) { packtest::writeFile(index, padded(CustomAvatarStore::kMaxIndexBytes + 1)); },
         std::errc::file_too_large},
        {"a folder in its place", [](const fs::path& index) { packtest::writeFile(index / "blocker", "x"); },
         std::errc::is_a_directory},
    };
    // Gives a comparable string for either kind of obstacle: the whole text of a file, or the
    // first name inside a folder. A folder must not be empty here, since front() needs an element.
    const auto fingerprint = [](const fs::path& index) {
        return fs::is_directory(index) ? packtest::listNames(index).front() : packtest::readFile(index);
    };
    for (const auto& c : cases) {
        // Gives each case a clean root. The store of the previous round was local to the loop body
        // and is already destroyed.
        fs::remove_all(root());
        packtest::writeFile(root() / "kept" / "v1" / "sit.png", "IMG kept");
        const fs::path index = root() / "installed.json";
        c.make(index);
        const std::string before = fingerprint(index);
        events.clear();

        auto store = makeStore();
        EXPECT_TRUE(store->installed()->empty()) << c.name;
        ASSERT_TRUE(store->indexError().has_value()) << c.name;
        EXPECT_EQ(store->indexError()->path, index.string()) << c.name;
        EXPECT_EQ(store->indexError()->code, std::make_error_code(c.code)) << c.name;

        // Writing a new index would drop the records the unread one still holds.
        for (const Pack& pack : {goodPack("fresh"), goodPack("kept", 2)}) {
            const auto result = store->install(pack.manifest, pack.archive, kPlatform, "1.0");
            ASSERT_FALSE(result.has_value()) << c.name;
            const auto* error = std::get_if<CustomAvatarStore::FileSystemError>(&result.error());
            ASSERT_NE(error, nullptr) << c.name << ": " << describe(result.error());
            // An install does not produce an error of its own here. It returns the one recorded at
            // load, with the same path and code.
            EXPECT_EQ(*error, *store->indexError()) << c.name;
        }
        // While the index is unread, an uninstall does nothing at all. The folder stays and no
        // change is told, unlike the usual case in which a pack without a record still loses its
        // folder.
        store->uninstall("kept");
        loop.runPending();

        EXPECT_EQ(fingerprint(index), before) << c.name;
        EXPECT_EQ(packtest::listNames(root()), (std::vector<std::string>{"installed.json", "kept"})) << c.name;
        EXPECT_EQ(packtest::listNames(root() / "kept"), std::vector<std::string>{"v1"}) << c.name;
        EXPECT_EQ(packtest::readFile(root() / "kept" / "v1" / "sit.png"), "IMG kept") << c.name;
        EXPECT_TRUE(events.empty()) << c.name;
    }

    // At the limit the index is read as usual.
    fs::remove_all(root());
    fs::create_directories(root() / "kept" / "v1");
    // Exactly the maximum size, one byte less than in the refused case above, so the limit itself
    // is allowed.
    packtest::writeFile(root() / "installed.json", padded(CustomAvatarStore::kMaxIndexBytes));
    auto store = makeStore();
    EXPECT_FALSE(store->indexError().has_value());
    ASSERT_EQ(store->installed()->size(), 1u);
    EXPECT_EQ(store->installed().value()[0].packId, "kept");
}

TEST_F(CustomAvatarStoreTest, UninstallRemovesTheRecordAndFolderAndResetsTheSavedSkin) {
    auto store = makeStore();
    ASSERT_TRUE(store->install(goodPack("a").manifest, goodPack("a").archive, kPlatform, "1.0"));
    ASSERT_TRUE(store->install(goodPack("b").manifest, goodPack("b").archive, kPlatform, "1.0"));
    // The saved skin holds the record's id, "custom." followed by the pack id. It has to name the
    // pack being removed, otherwise no other skin would be picked.
    standard.setString(CustomAvatarStore::kSavedSkinKey, "custom.a");
    events.clear();

    store->uninstall("a");
    ASSERT_EQ(store->installed()->size(), 1u);
    EXPECT_EQ(store->installed().value()[0].packId, "b");
    EXPECT_FALSE(fs::exists(root() / "a"));
    EXPECT_EQ(ids(appGroup), std::vector<std::string>{"b"});
    EXPECT_EQ(json::parse(packtest::readFile(root() / "installed.json")).size(), 1u);
    // The order is part of the check: the replacement skin is picked before listeners hear that
    // the pack is gone.
    EXPECT_EQ(events, (std::vector<std::string>{"pick builtin.77art", "didChange"}));

    // Not installed: nothing changes in the list, its folder goes, the change is still told.
    events.clear();
    fs::create_directories(root() / "stray" / "v1");
    store->uninstall("stray");
    EXPECT_EQ(store->installed()->size(), 1u);
    EXPECT_FALSE(fs::exists(root() / "stray"));
    EXPECT_EQ(events, std::vector<std::string>{"didChange"});
}

TEST_F(CustomAvatarStoreTest, FindsStillImagesByCandidateThenByWalking) {
    auto store = makeStore();
    // The nested file has an upper-case extension, to show that the walk ignores case. The folder
    // named like an image tests what counts as a match for a candidate.
    const Pack pack = makePack(
        "p", 1, {{"sit.png", "IMG sit"}, {"a/b/DEEP.PNG", "IMG deep"}, {"dir.png/", "", ZipEntry::Kind::directory}});
    ASSERT_TRUE(store->install(pack.manifest, pack.archive, kPlatform, "1.0"));
    const fs::path folder = root() / "p" / "v1";

    const std::vector<std::string> loaf{"loaf.png", "sit.png"};
    // The pack's loaf.png does not exist, so the second candidate wins. Candidates are tried in
    // the order given, before any search through subfolders.
    EXPECT_EQ(store->stillURL("p", loaf), folder / "sit.png");
    const std::vector<std::string> dirFirst{"dir.png", "sit.png"};
    EXPECT_EQ(store->stillURL("p", dirFirst), folder / "dir.png");  // a folder counts as found
    fs::remove(folder / "sit.png");
    EXPECT_EQ(store->stillURL("p", loaf), folder / "sit.png");  // remembered

    // With sit.png and this folder both gone, DEEP.PNG is the single image name left, so the
    // result does not depend on the order in which the walk visits entries.
    fs::remove(folder / "dir.png");
    const std::vector<std::string> none{"nothing.png"};
    EXPECT_EQ(store->stillURL("p", none), folder / "a" / "b" / "DEEP.PNG");
    // An empty candidate list is valid and goes straight to the walk.
    EXPECT_EQ(store->stillURL("p", {}), folder / "a" / "b" / "DEEP.PNG");
    EXPECT_EQ(store->stillURL("missing", loaf), std::nullopt);
    // An id that would leave the root finds nothing, just like an unknown one.
    EXPECT_EQ(store->stillURL("../p", loaf), std::nullopt);
}

TEST_F(CustomAvatarStoreTest, RemembersMissingStillsUntilTheNextChange) {
    auto store = makeStore();
    const Pack pack = makePack("p", 1, {{"readme.txt", "no pictures"}});
    ASSERT_TRUE(store->install(pack.manifest, pack.archive, kPlatform, "1.0"));
    const std::vector<std::string> sit{"sit.png"};
    EXPECT_EQ(store->stillURL("p", sit), std::nullopt);
    packtest::writeFile(root() / "p" / "v1" / "sit.png", "IMG");
    // The file exists by now, but the earlier miss for this pack and these candidates is still
    // remembered.
    EXPECT_EQ(store->stillURL("p", sit), std::nullopt);
    // "other" was never installed. Uninstalling it still counts as a change, and that is what
    // makes the store forget its remembered lookups.
    store->uninstall("other");
    EXPECT_EQ(store->stillURL("p", sit), root() / "p" / "v1" / "sit.png");
}

TEST_F(CustomAvatarStoreTest, StillLookupDoesNotFollowLinksOutOfThePack) {
    auto store = makeStore();
    const Pack pack = makePack("p", 1, {{"readme.txt", "no pictures"}});
    ASSERT_TRUE(store->install(pack.manifest, pack.archive, kPlatform, "1.0"));
    const fs::path folder = root() / "p" / "v1";
    packtest::writeFile(tmp.path() / "secret.png", "IMG secret");
    fs::create_directories(tmp.path() / "elsewhere");
    packtest::writeFile(tmp.path() / "elsewhere" / "far.png", "IMG far");
    fs::create_symlink(tmp.path() / "secret.png", folder / "sit.png");
    // Covers the second way out. The candidate is a link to a file outside, and the walk could
    // reach far.png through this folder link. Both have to be refused for the lookup to find
    // nothing.
    fs::create_symlink(tmp.path() / "elsewhere", folder / "sub");

    const std::vector<std::string> sit{"sit.png"};
    EXPECT_EQ(store->stillURL("p", sit), std::nullopt);

    // A link that stays inside the pack is fine.
    store->uninstall("other");
    packtest::writeFile(folder / "real" / "loaf.png", "IMG loaf");
    fs::remove(folder / "sit.png");
    fs::create_symlink(folder / "real" / "loaf.png", folder / "sit.png");
    // The result is the path of the link, not of the file it points to.
    EXPECT_EQ(store->stillURL("p", sit), folder / "sit.png");

    // The whole version folder swapped for a link out of the pack finds nothing.
    store->uninstall("other");
    // Moves the real contents out of the root and leaves a link in their place. A check that
    // compared files only with the resolved version folder would miss this, as that folder itself
    // now lies outside.
    fs::rename(folder, tmp.path() / "moved");
    fs::create_symlink(tmp.path() / "moved", folder);
    EXPECT_EQ(store->stillURL("p", sit), std::nullopt);
}

TEST_F(CustomAvatarStoreTest, StillImagesAreDecodedOnceAndFailuresAreRetried) {
    auto store = makeStore();
    const Pack pack = makePack("p", 1, {{"sit.png", "IMG"}, {"bad.png", "not an image"}});
    ASSERT_TRUE(store->install(pack.manifest, pack.archive, kPlatform, "1.0"));
    const fs::path folder = *store->installedFolder("p");
    EXPECT_NE(store->stillImage(folder / "sit.png"), nullptr);
    EXPECT_NE(store->stillImage(folder / "sit.png"), nullptr);
    // Two calls and one decode: the image from the first call is kept and returned again.
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_EQ(store->stillImage(folder / "bad.png"), nullptr);
    EXPECT_EQ(store->stillImage(folder / "bad.png"), nullptr);
    // One decode for the good file plus two for the bad one. A null result is not kept, so a file
    // that is repaired later can still be loaded.
    EXPECT_EQ(decoder.decodes, 3);
}

TEST_F(CustomAvatarStoreTest, InstallsFromAnotherThreadPublishOnTheMainLoop) {
    auto store = makeStore();
    // Both packs are built before the thread starts, because makePack changes the fixture's plain
    // counter.
    const Pack a = goodPack("a");
    const Pack b = goodPack("b");
    std::thread worker([&] {
        // An ASSERT that fails inside the lambda ends the worker alone, and the checks after the
        // join still run.
        ASSERT_TRUE(store->install(a.manifest, a.archive, kPlatform, "1.0"));
        ASSERT_TRUE(store->install(b.manifest, b.archive, kPlatform, "1.0"));
    });
    worker.join();
    // The store's own view already holds both; the published one waits for the main loop.
    EXPECT_TRUE(store->installedFolder("a").has_value());
    EXPECT_TRUE(store->installedFolder("b").has_value());
    EXPECT_TRUE(store->installed()->empty());
    EXPECT_TRUE(events.empty());

    loop.runPending();
    ASSERT_EQ(store->installed()->size(), 2u);
    EXPECT_EQ(ids(appGroup), (std::vector<std::string>{"a", "b"}));
    // Each install posts its own notification. The two are not merged into one, although they run
    // in the same pass of the loop.
    EXPECT_EQ(events, (std::vector<std::string>{"didChange", "didChange"}));
    EXPECT_EQ(json::parse(packtest::readFile(root() / "installed.json")).size(), 2u);
}

TEST_F(CustomAvatarStoreTest, WorkPostedForADestroyedStoreIsDropped) {
    auto store = makeStore();
    const Pack a = goodPack("a");
    std::thread worker([&] { ASSERT_TRUE(store->install(a.manifest, a.archive, kPlatform, "1.0")); });
    worker.join();
    // The store is destroyed between the post and the run. The loop belongs to the fixture and
    // outlives it, so the posted work has to notice that its store is gone and do nothing, or it
    // would use a destroyed object.
    store.reset();
    loop.runPending();
    EXPECT_TRUE(events.empty());
}
