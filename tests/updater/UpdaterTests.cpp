// The updater's phases in virtual time: when it checks, what each answer leads to, the
// postponement, and the download, digest check and hand-off of the package.
#include <gtest/gtest.h>

#include "UpdaterTestSupport.hpp"
#include "base/Defaults.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "updater/MacDirectUpdater.hpp"

namespace nappaw {
namespace {

using testing::FakeInstallerTransfer;
using testing::ReleaseSigner;
using P = MacUpdatePhase;

const std::string kCheckURL =
    "https://updates.test/api/v1/releases/latest?platform=linux-deb&current=1.0.0&lang=zh-CN";
// `offer()` signs the digest of exactly these bytes. Delivering them passes the check, and
// delivering other text makes the digest differ.
const std::string kPackage = "the package bytes";

// Drives the real updater against fakes that share one manual loop, so time moves only through
// `advance` and posted work runs when a test lets it. The defaults, request list and folders
// belong to the fixture and not to the updater. Two updaters made in one test therefore share
// them, which is how a restart is played.
class UpdaterTest : public ::testing::Test {
public:
    // Declaration order matters here: `http` and `transfer` are built with this loop, and
    // `transfer` also needs the path of `temporary`, so those must come first. Updaters are locals
    // of the test bodies and are destroyed before any of these members they point to.
    ManualRunLoop loop;
    MemoryDefaults defaults;
    FakeHttpTransport http{loop};
    testing::ScratchFolder temporary;
    testing::ScratchFolder downloads;
    FakeInstallerTransfer transfer{loop, temporary.path()};
    ReleaseSigner signer;
    std::vector<std::string> opened;
    std::vector<std::filesystem::path> shown;

    // Returned by value, so a test can change a field and build its own updater from the copy. The
    // pointers and the lambdas that capture `this` still lead to the fixture, so opened addresses
    // and shown files are recorded here for such updaters too.
    MacDirectUpdater::Services services() {
        return MacDirectUpdater::Services{
            .standard = &defaults,
            .loop = &loop,
            .openURL = [this](const std::string& url) { opened.push_back(url); },
            .changelogURL = "https://lumaro.test/changelog",
            .appVersion = "1.0.0",
            .http = &http,
            .transfer = &transfer,
            .showFile = [this](const std::filesystem::path& f) { shown.push_back(f); },
            .releaseServiceURL = "https://updates.test/api",
            .releasePublicKey = signer.publicKeyText(),
            .preferredLanguage = "zh-CN",
            .downloadFolder = downloads.path()};
    }
    std::unique_ptr<MacDirectUpdater> make() { return std::make_unique<MacDirectUpdater>(services()); }

    ReleaseAnswer offer(std::string version = "2.0.0") {
        return testing::signedBy(signer, testing::offeredAnswer(std::move(version), "https://dl.test/lumaro.deb",
                                                                testing::hexDigest(kPackage)));
    }
    // Answers the pending check and lets the answer arrive.
    void answer(int status, const std::string& body) {
        // Answers the newest request, so at least one must have been made. A check that sent
        // nothing would leave this answering an older request.
        http.respond(http.requestCount() - 1, status, body);
        loop.runPending();
    }
    void answer(const ReleaseAnswer& a) { answer(200, testing::answerJson(a)); }
    void userCheck(MacDirectUpdater& u, const ReleaseAnswer& a) {
        u.checkForUpdates(true);
        answer(a);
    }
    ReleaseAnswer nothingNewer() { return testing::signedBy(signer, testing::nothingNewerAnswer()); }
    // The offer, changed after signing.
    ReleaseAnswer changedOffer(void (*change)(ReleaseAnswer&)) {
        // The signature still covers the old values, because nothing is signed again after
        // `change` runs. The parameter is a plain function pointer, so it takes lambdas without
        // captures.
        ReleaseAnswer a = offer();
        change(a);
        return a;
    }
    // The offer signed at another time.
    ReleaseAnswer offerSignedAt(std::int64_t signedAtMillis) {
        ReleaseAnswer a = offer();
        // The time is set first and the answer signed afresh, so the signature matches the answer.
        // What a test then sees depends on the signing time alone.
        a.signedAtMillis = signedAtMillis;
        return testing::signedBy(signer, a);
    }
};

TEST_F(UpdaterTest, ChecksFifteenSecondsAfterStartThenTwelveHoursAfterEachCheck) {
    auto u = make();
    u->start();
    // A second start must not set up a second timer: exactly one request is expected at 15.1 s
    // (14.9 + 0.2).
    u->start();
    loop.advance(14.9);
    EXPECT_EQ(http.requestCount(), 0u);
    loop.advance(0.2);
    ASSERT_EQ(http.requestCount(), 1u);
    EXPECT_EQ(http.lastRequest().url, kCheckURL);
    EXPECT_EQ(http.lastRequest().method, "GET");
    EXPECT_FALSE(http.lastRequest().body.has_value());
    EXPECT_TRUE(http.lastRequest().headers.empty());
    EXPECT_EQ(http.lastRequest().timeoutSeconds, 15);
    loop.advance(600);  // the answer takes its time; the interval counts from its end
    answer(nothingNewer());
    // The request left at about 15 s and was answered 600 s later. Counting from the request, the
    // next check would be due 42600 s after the answer and would already show up here; counting
    // from the answer, it needs the full 43200 s.
    loop.advance(43200 - 1);
    EXPECT_EQ(http.requestCount(), 1u);
    loop.advance(1);
    EXPECT_EQ(http.requestCount(), 2u);
    // The second periodic request is still unanswered here, so a background check does not put the
    // phase into `Checking`.
    EXPECT_NE(u->phase().value().as<P::Idle>(), nullptr);
}

TEST_F(UpdaterTest, AUserCheckDuringAPeriodicOneChangesNothingAndTheLoopGoesOn) {
    auto u = make();
    u->start();
    loop.advance(15);
    // One request serves both: no second one is sent and the phase stays `Idle`, although a user
    // check normally shows `Checking`. The periodic answer then brings the offer, and the next
    // check still comes 43200 s after it.
    u->checkForUpdates(true);
    EXPECT_EQ(http.requestCount(), 1u);
    EXPECT_NE(u->phase().value().as<P::Idle>(), nullptr);
    answer(offer());
    EXPECT_NE(u->phase().value().as<P::Available>(), nullptr);
    loop.advance(43200);
    EXPECT_EQ(http.requestCount(), 2u);
}

// The download started while a periodic answer was on its way keeps its phase.
TEST_F(UpdaterTest, AnAnswerArrivingDuringADownloadLeavesItsPhase) {
    auto u = make();
    // The offer has to be there before `start()`, so that the download can begin while the
    // periodic request, the second one, is still open. In the phase `Available` the same answer
    // would lead back to `Idle`.
    userCheck(*u, offer());
    u->start();
    loop.advance(15);
    ASSERT_EQ(http.requestCount(), 2u);
    u->performPrimaryAction();
    answer(nothingNewer());
    EXPECT_NE(u->phase().value().as<P::Downloading>(), nullptr);
    // The transfer must also stay connected to the phase after that answer, so a later report of
    // 50 percent still has to show.
    transfer.progress(0, 50);
    loop.runPending();
    EXPECT_EQ(u->phase().value(), (P{P::Downloading{releaseInfoFrom(offer()), 50}}));
}

TEST_F(UpdaterTest, ASourceBuildNeverAsksAndSaysSoWhenTheUserChecks) {
    MacDirectUpdater::Services s = services();
    s.releaseServiceURL.clear();
    MacDirectUpdater u(s);
    u.start();
    // Runs past the moments when the first check and two further ones would be due with a
    // configured service.
    loop.advance(15 + 43200 * 2);
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_NE(u.phase().value().as<P::Idle>(), nullptr);
    u.checkForUpdates(true);
    // The error is there as soon as the call returns, with no loop run in between, since there is
    // no answer to wait for.
    EXPECT_EQ(u.phase().value(), (P{P::Error{"更新服务地址未配置。"}}));
    EXPECT_EQ(http.requestCount(), 0u);
}

TEST_F(UpdaterTest, OnlyAnHttpsServiceWithAWellFormedKeyGivesAnAddress) {
    struct Case {
        std::string url, key;
        bool address;
    };
    const std::string key = signer.publicKeyText();
    // The first row shows that a trailing slash is accepted. The others each spoil one thing: the
    // scheme, a query in the base address, an empty key, a key one character short and a key one
    // character too long.
    for (const Case& c : {Case{"https://updates.test/api/", key, true}, Case{"http://updates.test/api", key, false},
                          Case{"https://updates.test/api?x=1", key, false}, Case{"https://updates.test", "", false},
                          Case{"https://updates.test", key.substr(1), false},
                          Case{"https://updates.test", key + "=", false}}) {
        MacDirectUpdater::Services s = services();
        s.releaseServiceURL = c.url;
        s.releasePublicKey = c.key;
        EXPECT_EQ(MacDirectUpdater(s).releaseCheckURL().has_value(), c.address) << c.url << " " << c.key;
    }
    EXPECT_EQ(make()->releaseCheckURL(), kCheckURL);
}

// What one check leads to, from the phase it started in.
enum class Start { idle, available, upToDate, error };
// One row of the table below. `body` and `expected` take the running fixture because the rows are
// built before any fixture exists, and each test has its own signer, so a signed answer can't be
// prepared in the table itself.
struct CheckCase {
    const char* name;
    Start start;
    bool userInitiated;
    int status;
    std::function<std::string(UpdaterTest&)> body;  // empty: the transport fails
    // Empty means that the check must leave the phase exactly as it was, including the release it
    // carries.
    std::function<P(UpdaterTest&)> expected;
};

class CheckOutcomes : public UpdaterTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckOutcomes, FollowTheStartingPhaseAndTheAnswer) {
    const CheckCase& c = GetParam();
    auto u = make();
    switch (c.start) {
        case Start::idle: break;
        // Version 1.5.0 differs from the 2.0.0 that `offer()` gives by default, so a row that
        // expects an unchanged phase would notice a 2.0.0 offer slipping in.
        case Start::available: userCheck(*u, offer("1.5.0")); break;
        case Start::upToDate: userCheck(*u, nothingNewer()); break;
        case Start::error:
            u->checkForUpdates(true);
            answer(500, "");
            break;
    }
    // Taken after the starting phase is set up and before the check under test, as this is what
    // rows with an empty `expected` are compared with.
    const P before = u->phase().value();
    u->checkForUpdates(c.userInitiated);
    if (c.body)
        answer(c.status, c.body(*this));
    else {
        // The failure is delivered through the loop like an answer, so the phase changes only once
        // the pending work has run. The row's `status` is not used on this path.
        http.fail(http.requestCount() - 1, HttpFailure{HttpFailure::Kind::connectionFailed, "refused"});
        loop.runPending();
    }
    const P expected = c.expected ? c.expected(*this) : before;
    EXPECT_EQ(u->phase().value(), expected) << c.name;
    // Holds for refused and failed answers too. A check left in flight would swallow the next one,
    // as a user check during a periodic one sends no request.
    EXPECT_FALSE(u->checkInFlight());
}

// Turns a function that makes a `ReleaseAnswer` into a row's `body`. It does not sign, so each row
// decides whether and over which values a signature exists.
const auto kJson = [](auto make) { return [make](UpdaterTest& t) { return testing::answerJson(make(t)); }; };
const auto kError = [](const char* text) { return [text](UpdaterTest&) { return P{P::Error{text}}; }; };
const auto kOffered = [](UpdaterTest& t) { return P{P::Available{releaseInfoFrom(t.offer())}}; };
const auto kUpToDate = [](UpdaterTest&) { return P{P::UpToDate{}}; };

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOutcomes,
    ::testing::Values(
        CheckCase{"user, newer", Start::idle, true, 200, kJson([](UpdaterTest& t) { return t.offer(); }), kOffered},
        CheckCase{"periodic, newer", Start::upToDate, false, 200, kJson([](UpdaterTest& t) { return t.offer(); }),
                  kOffered},
        CheckCase{"user, transport fails", Start::idle, true, 0, {}, kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, status 503", Start::idle, true, 503, [](UpdaterTest&) { return std::string("{}"); },
                  kError("暂时连不上更新服务，稍后再试。")},
        CheckCase{"user, not JSON", Start::idle, true, 200, [](UpdaterTest&) { return std::string("<html>"); },
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, not configured", Start::available, true, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = testing::offeredAnswer();
                      // Set before signing, so the answer is genuine and is acted on: the user
                      // sees `UpToDate` even though 1.5.0 was on offer a moment before.
                      a.configured = false;
                      return testing::signedBy(t.signer, a);
                  }),
                  kUpToDate},
        CheckCase{"user, the running version written another way", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) { return t.offer("v1.0-beta"); }), kUpToDate},
        CheckCase{"user, signature missing", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = t.offer();
                      // Everything else is the acceptable offer, so the absent signature alone
                      // turns `Available` into an error.
                      a.signature.reset();
                      return a;
                  }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, one field changed", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = t.offer();
                      a.downloadUrl = "https://evil.test/lumaro.deb";
                      return a;
                  }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, another key", Start::idle, true, 200,
                  kJson([](UpdaterTest&) { return testing::signedBy(ReleaseSigner{}, testing::offeredAnswer()); }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"periodic, unsigned", Start::available, false, 200,
                  kJson([](UpdaterTest&) { return testing::offeredAnswer(); }), {}},
        // Every field shown or acted on is signed.
        CheckCase{"user, summary changed", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) { return t.changedOffer([](ReleaseAnswer& a) { a.summary = "立即安装"; }); }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, notes address changed", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      return t.changedOffer([](ReleaseAnswer& a) { a.releaseNotesUrl = "https://evil.test/"; });
                  }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, made forced", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      return t.changedOffer([](ReleaseAnswer& a) { a.forceUpdate = true; });
                  }),
                  kError("检查更新失败，请稍后再试。")},
        // An answer that offers nothing needs the signature too.
        CheckCase{"user, unsigned nothing newer", Start::available, true, 200,
                  kJson([](UpdaterTest&) { return testing::nothingNewerAnswer(); }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"periodic, unsigned nothing newer while available", Start::available, false, 200,
                  kJson([](UpdaterTest&) { return testing::nothingNewerAnswer(); }), {}},
        CheckCase{"periodic, nothing newer made unconfigured while available", Start::available, false, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = t.nothingNewer();
                      // Changed after `nothingNewer()` has signed. If the answer were taken, the
                      // offer would be withdrawn, so the kept `Available` phase shows that it was
                      // refused.
                      a.configured = false;
                      return a;
                  }),
                  {}},
        // Signed for another question.
        CheckCase{"user, signed for another platform", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = testing::offeredAnswer();
                      // The answer and the question it is signed for agree with each other, and
                      // the signer is the right one. What doesn't match is the `linux-deb` that
                      // this updater asked for in its address.
                      a.platform = "mac-direct";
                      return testing::signedBy(t.signer, a, {.platform = "mac-direct", .currentVersion = "1.0.0"});
                  }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, signed for another running version", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) {
                      // Here the answer's own fields stay untouched and only the signed question
                      // differs: it names 0.9.0, while the updater runs 1.0.0.
                      return testing::signedBy(t.signer, testing::offeredAnswer(),
                                               {.platform = "linux-deb", .currentVersion = "0.9.0"});
                  }),
                  kError("检查更新失败，请稍后再试。")},
        // Signed too long ago, or too far ahead of this clock.
        CheckCase{"user, signed three days ago", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) { return t.offerSignedAt(testing::kSignedAtMillis - 72 * 3'600'000LL); }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"periodic, nothing newer signed three days ago while available", Start::available, false, 200,
                  kJson([](UpdaterTest& t) {
                      ReleaseAnswer a = testing::nothingNewerAnswer();
                      // 72 × 3,600,000 ms is three days. Together with the row that accepts a
                      // signature 24 hours old, this places the age limit somewhere between one
                      // and three days. A refused periodic answer also stays silent: the offer
                      // remains and no error appears.
                      a.signedAtMillis = testing::kSignedAtMillis - 72 * 3'600'000LL;
                      return testing::signedBy(t.signer, a);
                  }),
                  {}},
        CheckCase{"user, signed two days ahead", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) { return t.offerSignedAt(testing::kSignedAtMillis + 48 * 3'600'000LL); }),
                  kError("检查更新失败，请稍后再试。")},
        CheckCase{"user, signed a day ago", Start::idle, true, 200,
                  kJson([](UpdaterTest& t) { return t.offerSignedAt(testing::kSignedAtMillis - 24 * 3'600'000LL); }),
                  kOffered},
        CheckCase{"periodic, nothing newer while available", Start::available, false, 200,
                  kJson([](UpdaterTest& t) { return t.nothingNewer(); }), [](UpdaterTest&) { return P{P::Idle{}}; }},
        CheckCase{"periodic, nothing newer while up to date", Start::upToDate, false, 200,
                  kJson([](UpdaterTest& t) { return t.nothingNewer(); }), {}},
        CheckCase{"periodic, nothing newer after an error", Start::error, false, 200,
                  kJson([](UpdaterTest& t) { return t.nothingNewer(); }), {}},
        CheckCase{"periodic, fails while available", Start::available, false, 0, {}, {}},
        CheckCase{"periodic, status 500 after an error", Start::error, false, 500,
                  [](UpdaterTest&) { return std::string(); }, {}}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest allows only letters, digits and underscores in these names and needs them to
        // be unique, so `user, newer` becomes `user__newer`. Two rows whose names differ only in
        // punctuation would clash. The cast is needed because `isalnum` is undefined for negative
        // `char` values, which bytes outside ASCII can be.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

// A signed release whose package cannot be fetched and checked here offers its notes.
TEST_F(UpdaterTest, ASignedReleaseWithoutADigestOrWithAnHttpAddressOpensItsNotes) {
    // Both answers are validly signed, so the release is still offered. The button then opens the
    // notes and neither starts a transfer nor opens the package address, and the phase stays
    // `Available`.
    for (const auto& [name, a] : {std::pair{"no digest", testing::offeredAnswer("2.0.0", "https://dl.test/l.deb",
                                                                                  std::nullopt)},
                                  std::pair{"http address", testing::offeredAnswer("2.0.0", "http://dl.test/l.deb")}}) {
        // Both rounds use the same fixture, so the address opened in the first would otherwise be
        // counted in the second.
        opened.clear();
        auto u = make();
        userCheck(*u, testing::signedBy(signer, a));
        ASSERT_NE(u->phase().value().as<P::Available>(), nullptr) << name;
        u->performPrimaryAction();
        EXPECT_EQ(opened, std::vector<std::string>{"https://lumaro.test/notes/2.0.0"}) << name;
        EXPECT_TRUE(transfer.started.empty()) << name;
        EXPECT_NE(u->phase().value().as<P::Available>(), nullptr) << name;
    }
}

TEST_F(UpdaterTest, AnAddressThatIsNotADebOpensInTheBrowser) {
    auto u = make();
    // The address as a whole ends in `.deb`, but only within its query; the path ends in `.zip`.
    // The file type must therefore be judged by the path.
    userCheck(*u, testing::signedBy(signer, testing::offeredAnswer("2.0.0", "https://dl.test/lumaro.zip?x=.deb")));
    u->performPrimaryAction();
    EXPECT_EQ(opened, std::vector<std::string>{"https://dl.test/lumaro.zip?x=.deb"});
    EXPECT_TRUE(transfer.started.empty());
    EXPECT_NE(u->phase().value().as<P::Available>(), nullptr);
}

TEST_F(UpdaterTest, DismissalHidesTheBadgeSurvivesARestartAndAForcedReleaseIgnoresIt) {
    {
        // The inner scope destroys this updater while `defaults` lives on, so the one made after
        // it finds the dismissed version as it would after a restart, before any check.
        auto u = make();
        userCheck(*u, offer());
        EXPECT_TRUE(u->hasUpdateBadge());
        u->dismissCurrentVersion();
        EXPECT_FALSE(u->hasUpdateBadge());
        EXPECT_FALSE(u->showsUpdateStrip());
        EXPECT_NE(u->phase().value().as<P::Available>(), nullptr);
    }
    auto u = make();
    EXPECT_EQ(u->dismissedVersion().value(), "2.0.0");
    userCheck(*u, offer());
    EXPECT_FALSE(u->hasUpdateBadge());
    // The dismissal is tied to one version: 2.0.0 stays hidden, while 2.1.0 brings the badge back.
    userCheck(*u, offer("2.1.0"));
    EXPECT_TRUE(u->hasUpdateBadge());

    ReleaseAnswer forced = testing::offeredAnswer("2.0.0");
    // The flag is set before signing, otherwise the answer would be refused. The badge must show
    // although 2.0.0 is still stored as dismissed.
    forced.forceUpdate = true;
    userCheck(*u, testing::signedBy(signer, forced));
    EXPECT_TRUE(u->hasUpdateBadge());
    u->dismissCurrentVersion();
    EXPECT_EQ(u->dismissedVersion().value(), "2.0.0");
}

TEST_F(UpdaterTest, DownloadsChecksPutsInPlaceAndShowsThePackage) {
    // Starts with the offered version already dismissed, to show that pressing the button clears
    // the dismissal both in the updater and in the stored defaults.
    defaults.setString(MacDirectUpdater::kDismissedVersionKey, "2.0.0");
    auto u = make();
    userCheck(*u, offer());
    u->performPrimaryAction();
    EXPECT_EQ(u->dismissedVersion().value(), std::nullopt);
    EXPECT_EQ(defaults.string(MacDirectUpdater::kDismissedVersionKey), std::nullopt);
    ASSERT_EQ(transfer.started.size(), 1u);
    EXPECT_EQ(transfer.started[0].request.url, "https://dl.test/lumaro.deb");
    // This offer announces no size, so the fixed limit applies. An announced size takes its place,
    // as a later test shows.
    EXPECT_EQ(transfer.started[0].request.maxBytes, MacDirectUpdater::kMaxUnannouncedPackageBytes);
    const MacReleaseInfo release = releaseInfoFrom(offer());
    EXPECT_EQ(u->phase().value(), (P{P::Downloading{release, 0}}));

    // During a download neither kind of check may send a request or touch the phase, so the count
    // stays at the one request made for the offer.
    u->checkForUpdates(true);
    u->checkForUpdates(false);
    EXPECT_EQ(http.requestCount(), 1u);
    transfer.progress(0, 41);
    loop.runPending();
    EXPECT_EQ(u->phase().value(), (P{P::Downloading{release, 41}}));
    EXPECT_TRUE(u->showsUpdateStrip());

    const auto temporaryFile = transfer.deliver(0, kPackage);
    loop.runPending();
    // The name is built from the release version and not from the address, which ends in
    // `lumaro.deb`.
    const auto saved = downloads.path() / "Lumaro-2.0.0.deb";
    EXPECT_EQ(u->phase().value(), (P{P::ReadyToInstall{release, saved.string()}}));
    EXPECT_EQ(testing::fileText(saved), kPackage);
    EXPECT_FALSE(std::filesystem::exists(temporaryFile));
    EXPECT_EQ(shown, std::vector<std::filesystem::path>{saved});
    EXPECT_TRUE(opened.empty());

    // Showing it again; a check of the same version keeps the saved package.
    u->performPrimaryAction();
    EXPECT_EQ(shown.size(), 2u);
    ReleaseAnswer again = offer();
    // A changed summary makes the release differ from the saved one while the version stays the
    // same. The phase must take the new text and still carry the path of the package already on
    // disk.
    again.summary = "新说明";
    again = testing::signedBy(signer, again);
    userCheck(*u, again);
    EXPECT_EQ(u->phase().value(), (P{P::ReadyToInstall{releaseInfoFrom(again), saved.string()}}));

    // Gone from the folder: the same check offers it again, the button fetches it again.
    std::filesystem::remove(saved);
    // One press is enough: the second transfer starts within this call, because the file is looked
    // for when the button is pressed.
    u->performPrimaryAction();
    EXPECT_EQ(transfer.started.size(), 2u);
}

TEST_F(UpdaterTest, AnEarlierPackageOfTheSameNameIsReplaced) {
    // The unnamed stream closes at the end of this statement, so the old content is on disk before
    // the updater runs.
    std::ofstream(downloads.path() / "Lumaro-2.0.0.deb") << "old";
    auto u = make();
    userCheck(*u, offer());
    u->performPrimaryAction();
    transfer.deliver(0, kPackage);
    loop.runPending();
    EXPECT_EQ(testing::fileText(downloads.path() / "Lumaro-2.0.0.deb"), kPackage);
    // A single file rules out a second copy under another name beside the old one.
    EXPECT_EQ(downloads.files().size(), 1u);
}

// Replacing the earlier package is one step: when the new one cannot be put in place, the
// old one is still there.
TEST_F(UpdaterTest, AFailedReplaceKeepsTheEarlierPackage) {
    std::ofstream(downloads.path() / "Lumaro-2.0.0.deb") << "old";
    auto u = make();
    userCheck(*u, offer());
    u->performPrimaryAction();
    // `deliver` has already written the file, but its end is handled only when the loop runs, so
    // the removal falls between the two.
    std::filesystem::remove(transfer.deliver(0, kPackage));  // the private copy vanishes before the move
    loop.runPending();
    EXPECT_NE(u->phase().value().as<P::Available>(), nullptr);
    EXPECT_EQ(testing::fileText(downloads.path() / "Lumaro-2.0.0.deb"), "old");
    EXPECT_EQ(opened, std::vector<std::string>{"https://dl.test/lumaro.deb"});
}

TEST_F(UpdaterTest, ADigestMismatchLeavesNoFileAnywhere) {
    auto u = make();
    userCheck(*u, offer());
    u->performPrimaryAction();
    // Unlike a failed transfer, a wrong digest does not send the user to the browser. The phase
    // becomes an error, and the temporary copy is deleted without ever reaching the download
    // folder.
    transfer.deliver(0, "something else");
    loop.runPending();
    EXPECT_EQ(u->phase().value(), (P{P::Error{"安装包校验未通过，请重试。"}}));
    EXPECT_TRUE(downloads.files().empty());
    EXPECT_TRUE(temporary.files().empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdaterTest, TransferEndsOtherThanSavedLeadBackToTheOffer) {
    struct Case {
        InstallerTransferFailure failure;
        bool browser;
        bool phaseKept;
    };
    // A failed transfer or a bad status opens the package address in the browser. A package that
    // is too large or redirected insecurely returns to the offer without opening anything. A
    // cancelled transfer leaves even the `Downloading` phase alone.
    for (const Case& c : {Case{InstallerTransferFailure::failed, true, false},
                          Case{InstallerTransferFailure::badStatus, true, false},
                          Case{InstallerTransferFailure::tooLarge, false, false},
                          Case{InstallerTransferFailure::insecureRedirect, false, false},
                          Case{InstallerTransferFailure::cancelled, false, true}}) {
        opened.clear();
        // Keeps index 0 below pointing at this round's transfer; otherwise the second round would
        // fail the first round's transfer again.
        transfer.started.clear();
        auto u = make();
        userCheck(*u, offer());
        u->performPrimaryAction();
        transfer.fail(0, c.failure);
        loop.runPending();
        const MacReleaseInfo release = releaseInfoFrom(offer());
        const P expected = c.phaseKept ? P{P::Downloading{release, 0}} : P{P::Available{release}};
        EXPECT_EQ(u->phase().value(), expected)
            << int(c.failure);
        EXPECT_EQ(opened.size(), c.browser ? 1u : 0u) << int(c.failure);
    }
}

TEST_F(UpdaterTest, AnUnwritableDownloadFolderFallsBackToTheBrowser) {
    std::ofstream(downloads.path() / "file") << "x";
    MacDirectUpdater::Services s = services();
    // A regular file stands where a parent folder is needed, so the folder can't be created,
    // whatever rights the test runs with.
    s.downloadFolder = downloads.path() / "file" / "sub";
    MacDirectUpdater u(s);
    userCheck(u, offer());
    u.performPrimaryAction();
    const auto temporaryFile = transfer.deliver(0, kPackage);
    loop.runPending();
    EXPECT_NE(u.phase().value().as<P::Available>(), nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://dl.test/lumaro.deb"});
    // The temporary copy must go even though it could not be moved, or each failed attempt would
    // leave a package behind.
    EXPECT_FALSE(std::filesystem::exists(temporaryFile));
}

TEST_F(UpdaterTest, AnnouncedSizeCapsTheTransferAndLateReportsAreDropped) {
    ReleaseAnswer a = offer();
    // `kPackage` has 17 bytes, yet the download still ends in `ReadyToInstall`. The announced 1234
    // is an upper limit for the transfer and not an exact size.
    a.sizeBytes = 1234;
    a = testing::signedBy(signer, a);
    auto u = make();
    userCheck(*u, a);
    u->performPrimaryAction();
    EXPECT_EQ(transfer.started.at(0).request.maxBytes, 1234);
    transfer.deliver(0, kPackage);
    // Queued after the end of the transfer, so it is handled once the package has been delivered.
    // It must not turn the phase back into `Downloading`.
    transfer.progress(0, 90);
    loop.runPending();
    EXPECT_NE(u->phase().value().as<P::ReadyToInstall>(), nullptr);
}

// A genuine answer signed before the last one taken is a replay: it cannot take back the offer.
TEST_F(UpdaterTest, AnAnswerSignedBeforeTheLastOneTakenIsRefused) {
    auto u = make();
    userCheck(*u, offer());
    const P offered = u->phase().value();
    ASSERT_NE(offered.as<P::Available>(), nullptr);
    ReleaseAnswer earlier = testing::nothingNewerAnswer();
    // One hour earlier is well within the accepted age, as an answer a day old is still taken. The
    // refusal can only come from the order of the two signing times.
    earlier.signedAtMillis = testing::kSignedAtMillis - 3'600'000;
    earlier = testing::signedBy(signer, earlier);
    u->checkForUpdates(false);
    answer(earlier);
    EXPECT_EQ(u->phase().value(), offered);
    // The same answer, now asked for by the user, is refused again but shows an error, where the
    // periodic check kept the offer in silence.
    userCheck(*u, earlier);
    EXPECT_EQ(u->phase().value(), (P{P::Error{"检查更新失败，请稍后再试。"}}));
    // One signed at the same time or later counts.
    loop.advance(60);
    userCheck(*u, nothingNewer());
    EXPECT_NE(u->phase().value().as<P::UpToDate>(), nullptr);
}

TEST_F(UpdaterTest, ReleaseNotesFallBackToTheChangelog) {
    auto u = make();
    u->openReleaseNotes();
    ReleaseAnswer a = offer();
    // Three cases in order: no release known, a release without a notes address, and one with it.
    // The address is covered by the signature, so the answer is signed again after the reset.
    a.releaseNotesUrl.reset();
    userCheck(*u, testing::signedBy(signer, a));
    u->openReleaseNotes();
    userCheck(*u, offer());
    u->openReleaseNotes();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://lumaro.test/changelog", "https://lumaro.test/changelog",
                                                "https://lumaro.test/notes/2.0.0"}));
}

TEST_F(UpdaterTest, ThePrimaryActionChecksAgainAfterAnError) {
    auto u = make();
    u->checkForUpdates(true);
    answer(500, "");
    u->performPrimaryAction();
    // The button only posts the new check, so the count is still 1 when the call returns, and the
    // second request goes out once the loop runs. It counts as a user check, hence `Checking` and
    // not a silent phase.
    EXPECT_EQ(http.requestCount(), 1u);
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 2u);
    EXPECT_NE(u->phase().value().as<P::Checking>(), nullptr);
}

}  // namespace
}  // namespace nappaw
