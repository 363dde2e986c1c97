// The sync against the recording fake transport: a small in-test server answers the list,
// ticket and download requests from served packs, and any step can be made to fail.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>

#include "SyncFixtures.hpp"
#include "characters/sync/CloudSyncAccess.hpp"
#include "characters/sync/MacCustomAvatarSync.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/SecretWatch.hpp"

using namespace nappaw;
using nlohmann::json;
using synctest::ServedPack;
namespace fs = std::filesystem;

namespace {

// The fake server cuts this many characters off each address to get the path, so request addresses
// must begin with it.
constexpr std::string_view kBase = "https://server.test";
// Taken from the code under test, so the expected steps follow the platform's own archive name. It
// must stay above kAllSteps and the case tables, which are built from it in order of definition at
// startup.
const std::string kArchive = MacCustomAvatarSync::archiveFileName();

// Sets only status and body; the other fields of the response keep their defaults.
HttpResponse answer(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// Answers like the server: the list, one ticket per (pack, file), downloads by ticket.
// Every request is recorded as a step ("list", "ticket:<file>:<pack>",
// "download:<file>:<pack>"); a forced answer replaces the server's for one step.
class FakeServer {
public:
    std::vector<ServedPack> packs;
    // Replaces the list made from packs, but holdList is looked at first and wins when both are
    // set.
    std::optional<FakeHttpTransport::Answer> listAnswer;
    // Keyed by the whole step, pack included, such as "ticket:pack.json:orange", so one pack can
    // fail while another is served.
    std::map<std::string, FakeHttpTransport::Answer> forced;
    std::vector<std::string> steps;
    bool holdList = false;  // leave the list request pending

    // Routes by method and path. Returning nullopt leaves the request pending in the transport,
    // while a value answers it. A step is recorded before any forced answer is looked up, so a
    // failed request still shows in steps.
    std::optional<FakeHttpTransport::Answer> operator()(const HttpRequest& request) {
        const std::string path = request.url.substr(kBase.size());
        if (request.method == "GET" && path == "/v1/avatar/packs") {
            steps.push_back("list");
            if (holdList) return std::nullopt;
            if (listAnswer) return *listAnswer;
            return answer(200, synctest::listBody(packs));
        }
        constexpr std::string_view kPacks = "/v1/avatar/packs/";
        if (request.method == "POST" && path.starts_with(kPacks) && path.ends_with("/tickets")) {
            // The 8 is the length of "/tickets". For "/v1/avatar/packs/orange/tickets", 31
            // characters less 17 for the prefix and 8 for the ending leave the 6 of "orange".
            const std::string packId = path.substr(kPacks.size(), path.size() - kPacks.size() - 8);
            const std::string file = json::parse(request.body.value_or("{}")).value("file", "");
            const std::string step = "ticket:" + file + ":" + packId;
            steps.push_back(step);
            // Returns before a ticket is stored, so a refused ticket leaves nothing to download.
            if (auto it = forced.find(step); it != forced.end()) return it->second;
            const ServedPack* pack = find(packId);
            if (!pack) return answer(404, R"({"error":"not_found"})");
            const std::string& content = file == "pack.json" ? pack->manifest : pack->archive;
            // The name is predictable, as in "tk-orange-pack.json-s3cret": one test holds back a
            // download by its beginning, another searches the log for its ending. Asking again for
            // the same file gives the same ticket.
            const std::string ticket = "tk-" + packId + "-" + file + "-s3cret";
            // Keeps the step's ending and a copy of the content, so the download needs no second
            // look at packs.
            tickets[ticket] = {file + ":" + packId, content};
            // Size and hash come from what the pack holds at this moment. A case that changes the
            // manifest or archive beforehand therefore still gets a matching ticket, and has to
            // fail for its own reason.
            return answer(200, json{{"ticket", ticket},
                                    {"expiresAt", 1765000300.0},
                                    {"bytes", content.size()},
                                    {"sha256", synctest::sha256Hex(content)}}
                                   .dump());
        }
        constexpr std::string_view kDownload = "/v1/avatar/download/";
        if (request.method == "GET" && path.starts_with(kDownload)) {
            const auto it = tickets.find(path.substr(kDownload.size()));
            // An unknown ticket gets a 404 and records no step, as there is no pack or file to
            // name.
            if (it == tickets.end()) return answer(404, "");
            const std::string step = "download:" + it->second.first;
            steps.push_back(step);
            if (auto f = forced.find(step); f != forced.end()) return f->second;
            return answer(200, it->second.second);
        }
        return answer(404, R"({"error":"not_found"})");
    }

    // Picks the steps that end in ":<pack>" and drops that ending: "ticket:pack.json:orange"
    // becomes "ticket:pack.json". The list request belongs to no pack and is left out.
    std::vector<std::string> stepsFor(const std::string& packId) const {
        std::vector<std::string> out;
        for (const auto& step : steps)
            if (step.ends_with(":" + packId)) out.push_back(step.substr(0, step.size() - packId.size() - 1));
        return out;
    }

private:
    // The pointer leads into packs and holds only until that vector changes. With two packs of one
    // id the first is found.
    const ServedPack* find(const std::string& packId) const {
        for (const auto& pack : packs)
            if (pack.packId == packId) return &pack;
        return nullptr;
    }
    std::map<std::string, std::pair<std::string, std::string>> tickets;
};

// The complete run of requests for one pack, in the form that stepsFor gives; the manifest comes
// first, then the archive.
const std::vector<std::string> kAllSteps = {"ticket:pack.json", "download:pack.json", "ticket:" + kArchive,
                                            "download:" + kArchive};

// Puts the sync between a fake transport answered by FakeServer and a real store in a temporary
// folder. A test fills server.packs, may install packs beforehand, runs a pass and then compares
// the recorded steps, the installed records and the files on disk.
class AvatarSyncTest : public ::testing::Test {
protected:
    AvatarSyncTest() {
        http.setResponder([this](const HttpRequest& r) { return server(r); });
        // Already creates the sync, before the test body runs. Whatever a test changes later must
        // therefore be read by the sync at call time, as the base address is.
        syncingSubscription = sync().isSyncing().subscribe([this](bool value) { syncingChanges.push_back(value); });
    }
    ~AvatarSyncTest() override {
        // Hands every request of the test to the process-wide watch while http still exists.
        for (std::size_t i = 0; i < http.requestCount(); ++i) nappaw::testing::SecretWatch::shared().watchRequest(http.request(i));
    }

    MacCustomAvatarSync& sync() {
        // Built on first use and then kept, so passes in one test share one object. After
        // sync_.reset() another call would build a new one.
        if (!sync_) {
            MacCustomAvatarSync::Services services{loop, http, app.store(), account};
            // Reads the member on each call instead of copying it, so a test can clear or replace
            // the address after the constructor has run.
            services.baseURL = [this] { return baseURL ? ServerURL::parse(*baseURL) : std::nullopt; };
            services.temporaryFolder = temporary();
            // The install runs inline; the worker thread is exercised end to end over loopback.
            services.runInBackground = [](std::function<void()> work) { work(); };
            sync_ = std::make_unique<MacCustomAvatarSync>(std::move(services));
        }
        return *sync_;
    }

    // One pass to its end: every answer is immediate, so the posted work drains it.
    bool runPass() {
        bool finished = false;
        // The callback refers to a local variable, so this helper suits only passes that end
        // inside it. Tests that leave a request pending call sync() themselves.
        sync().sync([&] { finished = true; });
        loop.runPending();
        return finished;
    }

    // Only writes the pack's files to the scratch folder and returns what the server would serve;
    // it installs nothing and does not touch server.packs.
    ServedPack pack(const std::string& id, std::int64_t version, const std::string& minApp = "0.1") {
        return synctest::makePack(tmp.path() / "scratch", id, version, minApp);
    }

    // Reduces the store's records to id and version, in the store's order. value() throws if the
    // store can't be read, which fails the test.
    std::vector<std::pair<std::string, std::int64_t>> installed() {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& r : app.store().installed().value()) out.emplace_back(r.packId, r.version);
        return out;
    }

    fs::path root() const { return tmp.path() / "Avatars"; }
    fs::path temporary() const { return tmp.path() / "tmp"; }
    std::vector<std::string> leftovers() const {
        return fs::exists(temporary()) ? packtest::listNames(temporary()) : std::vector<std::string>{};
    }

    // Comes first because http and app take paths from it in their initializers; it is also
    // destroyed last, after everything that works in the folder.
    packtest::TempFolder tmp;
    ManualRunLoop loop;
    FakeServer server;
    FakeHttpTransport http{loop, tmp.path()};
    synctest::AppSide app{loop, root()};
    synctest::KeyringAccess account{app.keyring, app.standard};
    std::optional<std::string> baseURL = std::string(kBase);
    std::vector<bool> syncingChanges;
    Subscription syncingSubscription;
    // Declared last, so it goes first, while the loop, transport, store and account it was given
    // still exist.
    std::unique_ptr<MacCustomAvatarSync> sync_;
};

TEST_F(AvatarSyncTest, InstallsANewPackWithFourRequestsInOrder) {
    server.packs = {pack("orange", 1)};
    ASSERT_TRUE(runPass());

    EXPECT_EQ(server.steps, (std::vector<std::string>{"list", "ticket:pack.json:orange", "download:pack.json:orange",
                                                      "ticket:" + kArchive + ":orange", "download:" + kArchive + ":orange"}));
    // Stops the test when the list differs, as front() below needs at least one record.
    ASSERT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"orange", 1}}));
    EXPECT_EQ(app.store().installed()->front().displayName, "小橘 1");
    EXPECT_EQ(packtest::readFile(root() / "orange" / "v1" / "sit.png"), "IMG orange v1");
    EXPECT_EQ(syncingChanges, (std::vector<bool>{true, false}));
    // One installed pack gives one change report, not one per file or request.
    EXPECT_EQ(app.didChangeCount, 1);
    EXPECT_TRUE(leftovers().empty());

    // Listing and tickets are signed; downloads carry nothing but the ticket.
    ASSERT_EQ(http.requestCount(), 5u);
    // Requests 0, 1 and 3 are the list and the two tickets; 2 and 4 are the downloads and must
    // have no Authorization header.
    for (std::size_t i = 0; i < http.requestCount(); ++i) {
        const auto& request = http.request(i);
        const bool download = request.url.find("/v1/avatar/download/") != std::string::npos;
        EXPECT_EQ(request.header("Authorization").has_value(), !download) << request.url;
    }
    EXPECT_EQ(json::parse(*http.request(1).body), json({{"file", "pack.json"}}));
    EXPECT_EQ(json::parse(*http.request(3).body), json({{"file", kArchive}}));
    EXPECT_TRUE(http.exchange(4).isDownload);
}

TEST_F(AvatarSyncTest, UpdatesAnOlderPackInPlace) {
    const ServedPack first = pack("first", 1);
    // "first" is installed in the very version that is served, so the pass has to leave it alone
    // while it updates its neighbour.
    app.preinstall(first, tmp.path() / "scratch");
    app.preinstall(pack("orange", 2), tmp.path() / "scratch");
    server.packs = {first, pack("orange", 3)};
    ASSERT_TRUE(runPass());

    // No ticket is asked for an up-to-date pack; the version in the list is enough to decide.
    EXPECT_EQ(server.stepsFor("first"), std::vector<std::string>{});
    EXPECT_EQ(server.stepsFor("orange"), kAllSteps);
    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"first", 1}, {"orange", 3}}));
    EXPECT_EQ(packtest::readFile(root() / "orange" / "v3" / "sit.png"), "IMG orange v3");
}

struct SkipCase {
    const char* name;
    // Without a value nothing is installed beforehand, so the skip must come from the id or the
    // listed files.
    std::optional<std::int64_t> installedVersion;  // of the pack, before the pass
    std::int64_t deliveredVersion;
    std::string packId = "orange";
    std::vector<std::string> files = {"pack.json", kArchive};
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of the
// raw bytes of the struct.
void PrintTo(const SkipCase& c, std::ostream* out) { *out << c.name; }

class AvatarSyncSkipTest : public AvatarSyncTest, public ::testing::WithParamInterface<SkipCase> {};

// A pack that is current here, has no archive for this platform or has an id outside the
// rule costs nothing but the list request.
TEST_P(AvatarSyncSkipTest, AsksForNothingBeyondTheList) {
    const auto& c = GetParam();
    if (c.installedVersion) app.preinstall(pack("orange", *c.installedVersion), tmp.path() / "scratch");
    // Built under the harmless id "orange" and renamed afterwards, so that an id such as "../x"
    // reaches only the list and not the paths of the scratch folder.
    ServedPack served = pack("orange", c.deliveredVersion);
    served.packId = c.packId;
    served.listedFiles = c.files;
    server.packs = {served};
    const auto before = installed();
    ASSERT_TRUE(runPass());

    EXPECT_EQ(server.steps, std::vector<std::string>{"list"});
    EXPECT_EQ(installed(), before);
    // The id "../x" resolved against the "Avatars" folder would land here, one level up.
    EXPECT_FALSE(fs::exists(tmp.path() / "x"));
    EXPECT_TRUE(leftovers().empty());
}

// Each case has one reason to skip: installed version 3 against delivered 3 or 2, a file list
// without this platform's exact archive name, or an id that breaks the rule, such as one of 33
// letters. The last argument puts the case name into the test name, so names must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Packs, AvatarSyncSkipTest,
    ::testing::Values(SkipCase{"SameVersionInstalled", 3, 3}, SkipCase{"NewerVersionInstalled", 3, 2},
                      SkipCase{"OnlyOtherPlatforms", std::nullopt, 1, "orange", {"pack.json", "iphone.aar", "mac.aar"}},
                      SkipCase{"ArchiveNameInOtherCase", std::nullopt, 1, "orange", {"pack.json", "Windows.zip"}},
                      SkipCase{"PackIdLeavesTheFolder", std::nullopt, 1, "../x"},
                      SkipCase{"PackIdWithADot", std::nullopt, 1, "a.b"},
                      SkipCase{"PackIdEmpty", std::nullopt, 1, ""},
                      SkipCase{"PackIdTooLong", std::nullopt, 1, std::string(33, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

struct PackFailureCase {
    const char* name;
    // Gets the pack before it is handed to the server, so a case can alter the content itself or
    // force an answer for one step.
    std::function<void(ServedPack& failing, FakeServer& server)> arrange;
    // Without the ":orange" ending, as stepsFor returns them. The last entry is the request after
    // which the pack was given up.
    std::vector<std::string> steps;  // the requests made for the failing pack
};

void PrintTo(const PackFailureCase& c, std::ostream* out) { *out << c.name; }

class AvatarSyncPackFailureTest : public AvatarSyncTest, public ::testing::WithParamInterface<PackFailureCase> {};

// Version 1 of "orange" is installed and version 2 is delivered before a new pack "plum".
// The update fails at one step: version 1 stays as it was, nothing is left in the
// temporary folder, and "plum" is installed all the same.
TEST_P(AvatarSyncPackFailureTest, KeepsWhatWasInstalledAndGoesOn) {
    app.preinstall(pack("orange", 1), tmp.path() / "scratch");
    // Read before the pass, to compare the old picture with itself afterwards.
    const std::string v1Picture = packtest::readFile(root() / "orange" / "v1" / "sit.png");
    ServedPack failing = pack("orange", 2);
    // Must run before the next line, which copies the pack into the server; later changes to the
    // local would not be served.
    GetParam().arrange(failing, server);
    // The failing pack stands first, so "plum" is installed only if the pass goes on after a
    // failure.
    server.packs = {failing, pack("plum", 1)};
    ASSERT_TRUE(runPass());

    EXPECT_EQ(server.stepsFor("orange"), GetParam().steps);
    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"orange", 1}, {"plum", 1}}));
    EXPECT_EQ(packtest::readFile(root() / "orange" / "v1" / "sit.png"), v1Picture);
    // The update must not leave a half-made folder for the new version beside the old one.
    EXPECT_FALSE(fs::exists(root() / "orange" / "v2"));
    EXPECT_EQ(packtest::readFile(root() / "plum" / "v1" / "sit.png"), "IMG plum v1");
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(syncingChanges, (std::vector<bool>{true, false}));
}

// The cases follow the order of the requests: the manifest's ticket, its download, its content,
// then the same for the archive. The expected steps show how far the pass gets, so they also pin
// down which checks come before the archive is fetched.
INSTANTIATE_TEST_SUITE_P(
    Steps, AvatarSyncPackFailureTest,
    ::testing::Values(
        PackFailureCase{"ManifestTicketRefused",
                        [](ServedPack&, FakeServer& s) {
                            s.forced["ticket:pack.json:orange"] = answer(500, R"({"error":"boom"})");
                        },
                        {"ticket:pack.json"}},
        PackFailureCase{"ManifestDownloadNotFound",
                        [](ServedPack&, FakeServer& s) { s.forced["download:pack.json:orange"] = answer(404, ""); },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ManifestDownloadNetworkFailure",
                        [](ServedPack&, FakeServer& s) {
                            // A failure of the transport itself, with no HTTP status, in contrast
                            // to the 404 of the case before.
                            s.forced["download:pack.json:orange"] =
                                std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "refused"});
                        },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ManifestNotJson", [](ServedPack& p, FakeServer&) { p.manifest = "{not json"; },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ManifestFailsValidation",
                        [](ServedPack& p, FakeServer&) {
                            auto m = synctest::manifestOf(p);
                            // 64 characters is the length of a SHA-256 in hex, but these are in
                            // upper case. The pass has to stop at the manifest, before there is an
                            // archive to compare the hash with.
                            m.files[0].sha256 = std::string(64, 'A');
                            // The manifest was changed as a separate value; without this call the
                            // pack would still serve the old one.
                            synctest::setManifest(p, m);
                        },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ManifestOfAnotherPack",
                        [](ServedPack& p, FakeServer&) {
                            auto m = synctest::manifestOf(p);
                            // Valid in itself, but not the pack that was asked for. It names the
                            // other pack of this test, so accepting it could disturb "plum".
                            m.packId = "plum";
                            synctest::setManifest(p, m);
                        },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ManifestOfAnotherVersion",
                        [](ServedPack& p, FakeServer&) {
                            auto m = synctest::manifestOf(p);
                            // The list promised version 2, so a manifest for 7 has to be refused
                            // even though 7 is newer.
                            m.version = 7;
                            synctest::setManifest(p, m);
                        },
                        {"ticket:pack.json", "download:pack.json"}},
        PackFailureCase{"ArchiveTicketRefused",
                        [](ServedPack&, FakeServer& s) {
                            s.forced["ticket:" + kArchive + ":orange"] = answer(403, R"({"error":"forbidden"})");
                        },
                        {"ticket:pack.json", "download:pack.json", "ticket:" + kArchive}},
        PackFailureCase{"ArchiveDownloadServerError",
                        [](ServedPack&, FakeServer& s) { s.forced["download:" + kArchive + ":orange"] = answer(500, ""); },
                        kAllSteps},
        PackFailureCase{"ArchiveDiffersFromTicket",
                        [](ServedPack& p, FakeServer& s) {
                            std::string other = p.archive;
                            // Flips one bit of the last byte. The length stays the same as on the
                            // ticket, so only the hash can reveal the change.
                            other.back() ^= 0x01;
                            s.forced["download:" + kArchive + ":orange"] = answer(200, other);
                        },
                        kAllSteps},
        PackFailureCase{"AppOlderThanTheMinimum",
                        [](ServedPack& p, FakeServer&) {
                            auto m = synctest::manifestOf(p);
                            // All four requests are expected, so the minimum app version is
                            // enforced only after the archive has been fetched.
                            m.minAppVersion = "99.0";
                            synctest::setManifest(p, m);
                        },
                        kAllSteps},
        PackFailureCase{"ArchiveIsNotAnArchive",
                        [](ServedPack& p, FakeServer&) {
                            p.archive = "garbage, not a zip";
                            auto m = synctest::manifestOf(p);
                            // Size (18 bytes) and hash are made to match the new content, and the
                            // ticket follows by itself. Every comparison passes, which leaves
                            // opening the archive as the step that fails.
                            m.files[0].bytes = static_cast<std::int64_t>(p.archive.size());
                            m.files[0].sha256 = synctest::sha256Hex(p.archive);
                            synctest::setManifest(p, m);
                        },
                        kAllSteps}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvatarSyncTest, RemovesPacksNoLongerDeliveredAndFallsBackFromTheirSkin) {
    const ServedPack kept = pack("kept", 1);
    app.preinstall(pack("gone", 1), tmp.path() / "scratch");
    app.preinstall(kept, tmp.path() / "scratch");
    // Selects the skin of the pack about to go: a custom skin is saved as "custom." plus the pack
    // id.
    app.standard.setString(CustomAvatarStore::kSavedSkinKey, "custom.gone");
    server.packs = {kept};
    ASSERT_TRUE(runPass());

    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"kept", 1}}));
    EXPECT_FALSE(fs::exists(root() / "gone"));
    // Exactly one new pick, the built-in skin, replaces the one whose pack was removed.
    EXPECT_EQ(app.picks, std::vector<std::string>{"builtin.77art"});
    // Removal needs no request of its own, and "kept" is already current.
    EXPECT_EQ(server.steps, std::vector<std::string>{"list"});
}

// An empty list is the account saying it has no packs (every one was withdrawn): they
// all go. Only a list that failed or did not decode keeps them (next test).
TEST_F(AvatarSyncTest, AnEmptyListRemovesEveryPack) {
    // server.packs stays empty in this test, so the server sends a well-formed list with no
    // entries.
    app.preinstall(pack("a", 1), tmp.path() / "scratch");
    app.preinstall(pack("b", 2), tmp.path() / "scratch");
    app.standard.setString(CustomAvatarStore::kSavedSkinKey, "custom.b");
    ASSERT_TRUE(runPass());

    EXPECT_TRUE(installed().empty());
    // The pack folders are gone, while the store's own record file remains.
    EXPECT_EQ(packtest::listNames(root()), std::vector<std::string>{"installed.json"});
    EXPECT_EQ(app.picks, std::vector<std::string>{"builtin.77art"});
}

struct ListFailureCase {
    const char* name;
    // A whole answer, so a case can be an HTTP error, a body that does not decode, or a failure of
    // the transport.
    FakeHttpTransport::Answer answer;
};

void PrintTo(const ListFailureCase& c, std::ostream* out) { *out << c.name; }

class AvatarSyncListFailureTest : public AvatarSyncTest, public ::testing::WithParamInterface<ListFailureCase> {};

// Treating a failed list as an empty one would delete each pack the user has. The installed pack
// "a" is there to show that this does not happen.
TEST_P(AvatarSyncListFailureTest, RemovesAndInstallsNothing) {
    app.preinstall(pack("a", 1), tmp.path() / "scratch");
    server.listAnswer = GetParam().answer;
    ASSERT_TRUE(runPass());

    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"a", 1}}));
    EXPECT_TRUE(fs::exists(root() / "a" / "v1" / "sit.png"));
    EXPECT_EQ(server.steps, std::vector<std::string>{"list"});
    // The flag has to fall back to false after a failure too, or the app would seem to sync
    // forever.
    EXPECT_EQ(syncingChanges, (std::vector<bool>{true, false}));
}

// Three answers fail as requests, and three arrive with status 200 but can't be used. In the last
// one the record names the installed pack "a" without a version: one bad record rejects the list
// as a whole, so "a" is neither updated nor removed.
INSTANTIATE_TEST_SUITE_P(
    Answers, AvatarSyncListFailureTest,
    ::testing::Values(ListFailureCase{"ServerError", answer(500, R"({"error":"internal"})")},
                      ListFailureCase{"Unauthorized", answer(401, R"({"error":"unauthorized"})")},
                      ListFailureCase{"NetworkFailure",
                                      std::unexpected(HttpFailure{HttpFailure::Kind::timedOut, "timed out"})},
                      ListFailureCase{"NotJson", answer(200, "<html>")},
                      ListFailureCase{"PacksNotAnArray", answer(200, R"({"packs":"none"})")},
                      ListFailureCase{"RecordWithoutVersion",
                                      answer(200, R"({"packs":[{"packId":"a","catName":"c","files":[]}]})")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AvatarSyncTest, ASecondCallWhileAPassRunsReturnsAtOnce) {
    // Leaves the first pass waiting for its list, so that the second call meets a running pass.
    server.holdList = true;
    bool firstDone = false, secondDone = false;
    sync().sync([&] { firstDone = true; });
    sync().sync([&] { secondDone = true; });
    loop.runPending();

    // The second caller is told it is done although the first pass is still open: its callback
    // means that the call is over, not that packs are up to date.
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(firstDone);
    EXPECT_TRUE(sync().isSyncing().value());
    // The second call joined nothing and queued nothing; only the first pass has sent a request.
    EXPECT_EQ(http.requestCount(), 1u);

    // Answers the held request by hand, which lets the first pass finish.
    http.respond(0, 200, R"({"packs":[]})");
    loop.runPending();
    EXPECT_TRUE(firstDone);
    // A single rise and fall, so the refused call did not touch the flag.
    EXPECT_EQ(syncingChanges, (std::vector<bool>{true, false}));
}

struct PreconditionCase {
    const char* name;
    // Works on the fixture's own address and app, after the sync has been built.
    std::function<void(std::optional<std::string>& baseURL, synctest::AppSide& app)> arrange;
};

void PrintTo(const PreconditionCase& c, std::ostream* out) { *out << c.name; }

class AvatarSyncPreconditionTest : public AvatarSyncTest, public ::testing::WithParamInterface<PreconditionCase> {};

// An unmet condition ends the pass before it starts. The caller still gets its callback, but the
// flag never changes, so an interface watching it does not flicker.
TEST_P(AvatarSyncPreconditionTest, MakesNoRequestAndLeavesTheFlagAlone) {
    app.preinstall(pack("a", 1), tmp.path() / "scratch");
    GetParam().arrange(baseURL, app);
    ASSERT_TRUE(runPass());
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_TRUE(syncingChanges.empty());
    // The installed pack stays: not being able to ask is no reason to remove anything.
    EXPECT_EQ(installed().size(), 1u);
}

// Two cases take away a usable server address, one sets the user's pause, and one removes the
// account identity so that there is nothing to sign with.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvatarSyncPreconditionTest,
    ::testing::Values(PreconditionCase{"NoBaseURL", [](auto& url, auto&) { url.reset(); }},
                      PreconditionCase{"UnparsableBaseURL", [](auto& url, auto&) { url = "not a url"; }},
                      PreconditionCase{"CloudSyncPaused",
                                       [](auto&, synctest::AppSide& a) {
                                           a.standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
                                       }},
                      PreconditionCase{"NoKeyAtAll",
                                       [](auto&, synctest::AppSide& a) {
                                           FriendsIdentity::remove(a.keyring, IdentityLocation::account(std::nullopt));
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// What is missing is not looked up again between entries: the first install does not spare the
// second entry its requests, so 2 × 4 = 8 steps are made. The store still ends up with one record.
TEST_F(AvatarSyncTest, APackListedTwiceIsFetchedTwiceWhenMissing) {
    const ServedPack p = pack("twice", 1);
    server.packs = {p, p};
    ASSERT_TRUE(runPass());
    EXPECT_EQ(server.stepsFor("twice").size(), 8u);
    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"twice", 1}}));
}

TEST_F(AvatarSyncTest, APackAbandonedInOnePassIsFetchedInTheNext) {
    server.packs = {pack("orange", 1)};
    server.forced["download:" + kArchive + ":orange"] = answer(503, "");
    // The pass as a whole finishes even though its only pack was given up.
    ASSERT_TRUE(runPass());
    EXPECT_TRUE(installed().empty());

    // Lifts the forced 503 and runs the same sync object again, so a failed pack must not be
    // remembered as done or as refused.
    server.forced.clear();
    ASSERT_TRUE(runPass());
    EXPECT_EQ(installed(), (std::vector<std::pair<std::string, std::int64_t>>{{"orange", 1}}));
}

TEST_F(AvatarSyncTest, NoTicketOrKeyReachesTheLog) {
    // The log is shared by the tests of the process, so only lines written from here on are looked
    // at.
    const std::size_t firstLine = nappaw::testing::SecretWatch::shared().logLineCount();
    // Its removal writes to the log, which keeps the search below from passing on an empty log.
    app.preinstall(pack("gone", 1), tmp.path() / "scratch");
    server.packs = {pack("orange", 1), pack("plum", 1)};
    // Takes the pass through a failure as well, since an error message is a likely place for an
    // address with a ticket in it.
    server.forced["download:" + kArchive + ":orange"] = answer(500, "");
    ASSERT_TRUE(runPass());
    const auto lines = nappaw::testing::SecretWatch::shared().logLinesSince(firstLine);

    ASSERT_FALSE(lines.empty());  // the removal is reported
    // The complete header value of the signed list request, scheme included.
    const std::string authorization = *http.request(0).header("Authorization");
    for (const auto& line : lines) {
        // The ending that the fake server gives to each ticket, so one search covers both packs
        // and both files.
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find(authorization), std::string::npos) << line;
    }
}

TEST_F(AvatarSyncTest, GoingAwayMidDownloadCancelsAndCleansUp) {
    server.packs = {pack("orange", 1)};
    // Replaces the fixture's responder and holds back only the archive download of "orange". Other
    // requests still go to the fake server; the held one never reaches it and is not among its
    // steps.
    http.setResponder([this](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
        if (r.url.find("/download/tk-orange-" + kArchive) != std::string::npos) return std::nullopt;
        return server(r);
    });
    bool finished = false;
    sync().sync([&] { finished = true; });
    loop.runPending();
    // Confirms that the pass has something on disk and one open request; otherwise the checks
    // after the reset would prove nothing.
    ASSERT_EQ(leftovers().size(), 1u);
    ASSERT_EQ(http.pendingCount(), 1u);

    // Ended before the sync it was obtained from is destroyed on the next line.
    syncingSubscription.reset();
    sync_.reset();
    // Runs whatever was still posted, now that the sync is gone, so late work that reaches for the
    // destroyed object would show up here.
    loop.runPending();
    EXPECT_EQ(http.pendingCount(), 0u);
    // The archive download was the last request made, hence the last index.
    EXPECT_TRUE(http.exchange(http.requestCount() - 1).cancelled);
    EXPECT_TRUE(leftovers().empty());
    // Destroying the sync drops the callback instead of calling it, so a caller can't rely on it
    // for cleanup.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(installed().empty());
}

struct SignerCase {
    const char* name;
    // Tells apart three situations: no device key at all, a key stored without an owner, and a key
    // with one.
    std::optional<std::string> deviceOwner;  // a device key with this owner, when set
    bool accountIdentity;
    std::string scheme;  // of the list request's Authorization; empty: no request
};

void PrintTo(const SignerCase& c, std::ostream* out) { *out << c.name; }

class AvatarSyncSignerTest : public AvatarSyncTest, public ::testing::WithParamInterface<SignerCase> {};

// A device key counts only once it has an owner. Without one the account identity signs, and if
// that is missing too, no request is made.
TEST_P(AvatarSyncSignerTest, SignsWithTheDeviceKeyOnlyWhenItHasAnOwner) {
    const auto& c = GetParam();
    if (!c.accountIdentity) FriendsIdentity::remove(app.keyring, IdentityLocation::account(std::nullopt));
    if (c.deviceOwner) {
        PelkoDeviceKey key{*Ed25519::PrivateKey::generate(), "device-1", *c.deviceOwner};
        // Registered before the key is stored or used, so the watch knows it from the start.
        nappaw::testing::SecretWatch::shared().watchKey(key.signing.raw().unprotectedCopy());
        ASSERT_TRUE(PelkoDeviceKeyStore{}.save(app.keyring, key));
    }
    // Finishes in all the cases, also when there is no key to sign with.
    ASSERT_TRUE(runPass());
    if (c.scheme.empty()) {
        EXPECT_EQ(http.requestCount(), 0u);
        return;
    }
    // The server has no packs here, so the list is the only request and its header shows which key
    // was chosen.
    ASSERT_EQ(http.requestCount(), 1u);
    // The added space makes the whole scheme name match, not just its beginning.
    EXPECT_TRUE(http.request(0).header("Authorization")->starts_with(c.scheme + " ")) << *http.request(0).header("Authorization");
}

// The first two cases differ only in the owner and expect different schemes, which isolates the
// rule. The last removes the account as well, so an ownerless key must not be used even when it is
// the only one.
INSTANTIATE_TEST_SUITE_P(Keys, AvatarSyncSignerTest,
                         ::testing::Values(SignerCase{"DeviceKeyWithOwner", "acct-1", true, "Pelko-Dev"},
                                           SignerCase{"DeviceKeyWithEmptyOwner", "", true, "Pelko-Sig"},
                                           SignerCase{"AccountOnly", std::nullopt, true, "Pelko-Sig"},
                                           SignerCase{"OwnerlessDeviceKeyAlone", "", false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
