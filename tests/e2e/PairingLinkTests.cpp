// Pairing links opened from the desktop end to end: lumaro run from its extracted .deb (the
// package this build's cpack makes) with the package's share folder in XDG_DATA_DIRS and its
// desktop entry made the pairing scheme's default, on the tray's accessibility desktop with a
// keyring of its own and the loopback relay in this program. `xdg-open` of a version-1 link
// starts a second lumaro that hands the link to the running one and leaves with 0; the
// running one asks first (the question found through the accessibility bus): "取消" sends
// nothing to the relay, "加入" redeems the code, the keyring holds the account's identity and
// the pet says so; the spent link opened again makes the pet say the den's pairing line, not
// the relay's answer. With no lumaro running, xdg-open starts one that asks the same way. A
// version-2 link and a link of another scheme ask nothing. Every wait is on a condition; no
// key is printed (the secret watch checks the logs).
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "e2e/PresenceDesktop.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "server/FriendsIdentity.hpp"
#include "support/BuildTree.hpp"
#include "support/SecretWatch.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);

#define LINK_PREPARED()                                                            \
    do {                                                                           \
        if (IsSkipped() || HasFatalFailure()) return;                              \
        if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_; \
        ASSERT_TRUE(prepared_) << setupFailure_;                                   \
    } while (false)

// The question and its buttons.
constexpr const char* kQuestion = "用配对链接加入账号？";
constexpr const char* kJoin = "加入";
constexpr const char* kCancel = "取消";
constexpr const char* kPairedLine = "连上手机了。";
constexpr const char* kFailedLine = "配对没成功，可在手机上重新生成一次再试。";
constexpr const char* kSays = "说：";
constexpr const char* kService = "org.lumaro.Lumaro";
constexpr const char* kScheme = "x-scheme-handler/pelko-pair";
constexpr const char* kPairPath = "/v1/devices/pair/";
constexpr const char* kWelcomeTitle = "Lumaro";

std::string sealedBundle(const Bytes& pairingKey, const FriendsIdentity& identity) {
    const nlohmann::json plaintext{{"v", 1},
                                   {"environment", "production"},
                                   {"sign", Base64::encodeUrl(identity.signing.raw().view())},
                                   {"box", Base64::encodeUrl(identity.box.raw().view())}};
    const std::string text = plaintext.dump();
    const auto sealed = ChaChaPoly::seal(pairingKey, bytesOf(text), PresenceDevicePairing::pairingBundleLabel());
    return sealed ? Base64::encodeUrl(*sealed) : std::string();
}

// The package made once for the program and extracted into a temporary root.
struct ExtractedPackage {
    std::filesystem::path folder;
    std::filesystem::path root;
    std::string failure;

    std::filesystem::path binary() const { return root / "usr" / "bin" / "lumaro"; }
    std::filesystem::path share() const { return root / "usr" / "share"; }
};

// Runs `program` to its end (at most timeoutMs); its exit code, or none.
std::optional<int> run(const QString& program, const QStringList& arguments, const QStringList& env = {},
                       int timeoutMs = 120'000, std::string* output = nullptr) {
    QProcess process;
    if (!env.isEmpty()) process.setEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10'000)) return std::nullopt;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5'000);
        return std::nullopt;
    }
    if (output) *output = process.readAll().toStdString();
    if (process.exitStatus() != QProcess::NormalExit) return std::nullopt;
    return process.exitCode();
}

bool packageMade = false;

ExtractedPackage& package() {
    static ExtractedPackage made = [] {
        packageMade = true;
        ExtractedPackage p;
        p.folder = std::filesystem::temp_directory_path() / ("lumaro-e2e-deb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p.folder);
        p.root = p.folder / "root";
        const std::string deb = std::string("lumaro_") + LUMARO_PACKAGE_VERSION + "_amd64.deb";
        std::string output;
        // The scenarios install what the package holds; its compression is the package
        // check's business, and gzip makes it in a fifth of xz's time.
        const auto made = run(QStringLiteral("cpack"),
                              {QStringLiteral("--config"),
                               QString::fromStdString(testsupport::inBuildTree("CPackConfig.cmake")),
                               QStringLiteral("-B"), QString::fromStdString((p.folder / "out").string()),
                               QStringLiteral("-D"), QStringLiteral("CPACK_DEBIAN_COMPRESSION_TYPE=gzip")},
                              {}, 300'000, &output);
        if (made != 0) {
            p.failure = "cpack did not make the package: " + output;
            return p;
        }
        const auto extracted = run(QStringLiteral("dpkg-deb"),
                                   {QStringLiteral("-x"), QString::fromStdString((p.folder / "out" / deb).string()),
                                    QString::fromStdString(p.root.string())},
                                   {}, 120'000, &output);
        if (extracted != 0) {
            p.failure = "dpkg-deb -x failed: " + output;
            return p;
        }
        // The package's own binary reads no test switch, so it would never find the relay of
        // this program: the app's test build (the same parts, reading the switches) stands in
        // its place among the package's files.
        std::error_code ec;
        std::filesystem::copy_file(testsupport::inBuildTree(LUMARO_BINARY_IN_TREE), p.binary(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) p.failure = "could not put the test build in the package's place: " + ec.message();
        return p;
    }();
    return made;
}

// The package goes when the program ends: every suite of it runs the same one.
class PackageCleanup final : public ::testing::Environment {
public:
    void TearDown() override {
        if (!packageMade) return;
        std::error_code ec;
        std::filesystem::remove_all(package().folder, ec);
    }
};
[[maybe_unused]] const auto* const kPackageCleanup = ::testing::AddGlobalTestEnvironment(new PackageCleanup);

class PairingLink : public PresenceDen {
protected:
    Start start() const override { return {.joined = false}; }

    bool beforeAppStarts() override {
        const ExtractedPackage& p = package();
        if (!p.failure.empty()) {
            setupFailure_ = p.failure;
            return true;
        }
        const char* path = std::getenv("PATH");
        dataDirs_ = p.share().string() + ":/usr/share";
        path_ = (p.root / "usr" / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
        lumaro->setBinary(p.binary());
        lumaro->setEnvironment("XDG_DATA_DIRS", dataDirs_);
        if (!PresenceDen::beforeAppStarts() || !prepared_) return true;
        prepared_ = false;
        // The package's entry made the scheme's default, as the desktop's settings would.
        std::string output;
        if (run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("lumaro.desktop"),
                                             QString::fromLatin1(kScheme)},
                sessionEnvironment(), 30'000, &output) != 0) {
            setupFailure_ = "xdg-mime default failed: " + output;
            return true;
        }
        if (run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QString::fromLatin1(kScheme)},
                sessionEnvironment(), 30'000, &output) != 0 ||
            output.find("lumaro.desktop") == std::string::npos) {
            setupFailure_ = "the scheme's default is not lumaro.desktop: " + output;
            return true;
        }
        prepared_ = true;
        return true;
    }

    pid_t appPid() const override { return followed_ > 0 ? followed_ : lumaro->pid(); }

    // The app's own session (its home, bus and desktop), with the package's folders: what
    // xdg-open and the programs it starts run with.
    QStringList sessionEnvironment() const {
        QStringList env;
        for (const std::string& entry : lumaro->environment())
            if (!entry.starts_with("PATH=")) env.push_back(QString::fromStdString(entry));
        // The entry's "lumaro" is the package's.
        env.push_back(QString::fromStdString("PATH=" + path_));
        // The programs it starts publish their widgets like the app.
        env.push_back(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"));
        env.push_back(QStringLiteral("QT_ACCESSIBILITY=1"));
        // Nothing else opens a link the scheme's handler did not take.
        env.push_back(QStringLiteral("BROWSER=true"));
        return env;
    }

    // xdg-open of `url`; its exit code (none: it did not end in time).
    std::optional<int> xdgOpen(const std::string& url, std::string* output = nullptr) {
        return run(QStringLiteral("xdg-open"), {QString::fromStdString(url)}, sessionEnvironment(), kStartMs, output);
    }

    // The process that owns the single-instance name now; none while nobody does.
    std::optional<pid_t> nameOwner() {
        QDBusConnectionInterface* names = bus_->interface();
        if (!names) return std::nullopt;
        const auto pid = names->servicePid(QString::fromLatin1(kService));
        if (!pid.isValid() || pid.value() == 0) return std::nullopt;
        return static_cast<pid_t>(pid.value());
    }

    // The running app has launched (its tray icon is registered) and owns the name.
    bool appUp() {
        if (!registeredItem()) return false;
        return until([&] { return nameOwner() == lumaro->pid(); }, kStartMs);
    }

    // The question's window as the X server has it: mapped and placed.
    std::optional<XWindowInfo> questionWindow() {
        for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(appPid())))
            if (!w.overrideRedirect && w.title.find(kQuestion) != std::string::npos) return w;
        return std::nullopt;
    }

    // The question's button, once it shows on the screen: inside the question's window. Its
    // widgets show to the accessibility bus as soon as the app shows the question, before
    // the window is mapped; a click there meanwhile reaches nothing of it.
    std::optional<Control> waitForQuestion(const char* button) {
        std::optional<Control> found;
        until([&] {
            const auto window = questionWindow();
            if (!window) return false;
            found = showingControl(appPid(), named(button),
                                   [&](const Control& c) { return window->frame.contains(c.extents.center()); });
            return found.has_value();
        }, kStartMs);
        return found;
    }
    bool questionShows() { return showingControl(appPid(), named(kJoin)).has_value(); }

    bool redeemed(const std::string& code) const {
        return std::ranges::any_of(relay_->requests(), [&](const auto& r) {
            return r.method == "POST" && r.target == kPairPath + code;
        });
    }
    bool anyRedeem() const {
        return std::ranges::any_of(relay_->requests(), [&](const auto& r) { return r.target.starts_with(kPairPath); });
    }

    std::optional<std::string> spokenLine() {
        const auto said = showingControl(appPid(), [](const std::string& name) {
            return name.find(kSays) != std::string::npos;
        });
        if (!said) return std::nullopt;
        return said->name.substr(said->name.find(kSays) + std::string(kSays).size());
    }

    // A version-1 link to `account`'s bundle, offered by the relay under `code`.
    std::string offerAccount(const FriendsIdentity& account, const Bytes& key, const std::string& code) {
        auto& secrets = nappaw::testing::SecretWatch::shared();
        secrets.watchKey(key);
        secrets.watchKey(account.signing.raw().view());
        relay_->trustAccountKey(account.signing.rawPublicKey());
        relay_->offerPairCode(code, sealedBundle(key, account));
        return "pelko-pair://v1/" + code + "#" + Base64::encodeUrl(key);
    }

    std::string dataDirs_;
    std::string path_;
    pid_t followed_ = -1;
};

TEST_F(PairingLink, OnlyAVersion1LinkAsksCancelSendsNothingJoinPairsAndASpentLinkSaysTheDensLine) {
    LINK_PREPARED();
    // The running app owns the name before the links come.
    ASSERT_TRUE(appUp()) << "the app never came up" << context();
    const auto account = FriendsIdentity::generate();
    ASSERT_TRUE(account);
    const std::string link = offerAccount(*account, Bytes(32, 0x37), "code-link-1");

    // The scheme's handler takes a version-2 link, hands it over and leaves; the app drops it.
    std::string output;
    EXPECT_EQ(xdgOpen("pelko-pair://v2/join?c=abc&k=def&d=dev&t=iphone&n=x", &output), 0) << output << context();
    // A link of another scheme given to a start of the app: handed over, dropped.
    EXPECT_EQ(run(QString::fromStdString(package().binary().string()), {QStringLiteral("https://example.org/v1/a#b")},
                  sessionEnvironment(), kStartMs, &output),
              0)
        << output;
    // The hand-overs are calls the app answered after taking the links in: a question would
    // have been made by now.
    EXPECT_FALSE(questionShows()) << "a link other than a version-1 pairing link asked" << context();

    // The version-1 link asks; "取消" sends nothing.
    EXPECT_EQ(xdgOpen(link, &output), 0) << output << context();
    auto cancel = waitForQuestion(kCancel);
    ASSERT_TRUE(cancel) << "no question" << context();
    EXPECT_TRUE(showingControl(appPid(), named(kQuestion))) << "the question has no title" << context();
    ASSERT_TRUE(press(*cancel));
    EXPECT_TRUE(until([&] { return !questionShows(); })) << "the question stayed" << context();
    EXPECT_FALSE(anyRedeem()) << "取消 sent the code" << relayLog();

    // Asked again, "加入" joins.
    EXPECT_EQ(xdgOpen(link, &output), 0) << output << context();
    auto join = waitForQuestion(kJoin);
    ASSERT_TRUE(join) << "no question the second time" << context();
    ASSERT_TRUE(press(*join));
    EXPECT_TRUE(until([&] { return redeemed("code-link-1"); }, kStartMs)) << "the code never reached the relay"
                                                                           << relayLog() << context();
    const std::string accountKey = Base64::encodeUrl(account->signing.rawPublicKey());
    EXPECT_TRUE(until([&] { return storedIdentityKey() == accountKey; }, kStartMs))
        << "the keyring does not hold the account's identity" << context();
    EXPECT_TRUE(until([&] { return spokenLine() == std::optional<std::string>(kPairedLine); }, kStartMs))
        << "the pet never said " << kPairedLine << context();

    // The same link again: its code is spent and the relay says so in its own words; the pet
    // says the den's pairing line instead.
    EXPECT_EQ(xdgOpen(link, &output), 0) << output << context();
    join = waitForQuestion(kJoin);
    ASSERT_TRUE(join) << "no question for the spent link" << context();
    ASSERT_TRUE(press(*join));
    EXPECT_TRUE(until([&] { return spokenLine() == std::optional<std::string>(kFailedLine); }, kStartMs))
        << "the pet never said " << kFailedLine << "; it says " << spokenLine().value_or("nothing") << relayLog()
        << context();
    EXPECT_EQ(lumaro->stop(SIGTERM, kStartSeconds), 0);
}

TEST_F(PairingLink, WithNoLumaroRunningXdgOpenStartsOneThatAsks) {
    LINK_PREPARED();
    // The fixture's app leaves first (once it has launched: it then stops cleanly).
    ASSERT_TRUE(appUp()) << "the app never came up" << context();
    ASSERT_EQ(lumaro->stop(SIGTERM, kStartSeconds), 0);
    ASSERT_TRUE(until([&] { return !nameOwner().has_value(); })) << "the name outlived the app";
    const auto account = FriendsIdentity::generate();
    ASSERT_TRUE(account);
    const std::string link = offerAccount(*account, Bytes(32, 0x52), "code-link-2");

    // The handler's lumaro stays: xdg-open waits for it.
    QProcess opener;
    opener.setEnvironment(sessionEnvironment());
    opener.setProcessChannelMode(QProcess::MergedChannels);
    opener.start(QStringLiteral("xdg-open"), {QString::fromStdString(link)});
    ASSERT_TRUE(opener.waitForStarted(10'000));
    std::optional<pid_t> started;
    EXPECT_TRUE(until([&] { return (started = nameOwner()).has_value(); }, kStartMs)) << "no lumaro started";
    if (started) {
        followed_ = *started;
        auto cancel = waitForQuestion(kCancel);
        EXPECT_TRUE(cancel) << "the started lumaro did not ask" << context();
        if (cancel) {
            EXPECT_TRUE(press(*cancel));
            EXPECT_TRUE(until([&] { return !questionShows(); })) << "the question stayed" << context();
        }
        EXPECT_FALSE(anyRedeem()) << relayLog();
        ::kill(*started, SIGTERM);
    }
    EXPECT_TRUE(opener.waitForFinished(kStartMs)) << "xdg-open did not end with its lumaro";
    EXPECT_EQ(opener.exitCode(), 0) << opener.readAll().toStdString();
}

// A first start (the welcome not done yet) from a pairing link: the question shows over the
// welcome, which stays above every other window, and a click on "加入" reaches it and joins.
class PairingLinkFirstStart : public PairingLink {
protected:
    bool beforeAppStarts() override {
        lumaro->setWelcome(LumaroProcess::Welcome::pending);
        return PairingLink::beforeAppStarts();
    }

    // The welcome: the app's managed window titled "Lumaro", smaller than the screen (the
    // desktop panel covers it).
    std::optional<XWindowInfo> welcomeWindow() {
        auto* root = xcb_get_geometry_reply(x_, xcb_get_geometry(x_, root_), nullptr);
        const int screenWidth = root ? root->width : 0;
        std::free(root);
        for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(appPid())))
            if (!w.overrideRedirect && w.title == kWelcomeTitle && w.frame.width() < screenWidth &&
                w.frame.width() > 200)
                return w;
        return std::nullopt;
    }
};

TEST_F(PairingLinkFirstStart, TheQuestionShowsAboveTheWelcomeAndAClickOnJoinJoins) {
    LINK_PREPARED();
    ASSERT_TRUE(appUp()) << "the app never came up" << context();
    std::optional<XWindowInfo> welcome;
    ASSERT_TRUE(until([&] { return (welcome = welcomeWindow()).has_value(); }, kStartMs))
        << "the welcome never showed" << context();
    const auto account = FriendsIdentity::generate();
    ASSERT_TRUE(account);
    const std::string link = offerAccount(*account, Bytes(32, 0x41), "code-link-3");

    std::string output;
    EXPECT_EQ(xdgOpen(link, &output), 0) << output << context();
    auto join = waitForQuestion(kJoin);
    ASSERT_TRUE(join) << "no question" << context();
    const auto question = questionWindow();
    ASSERT_TRUE(question);
    // The question sits where the welcome is (centred on the screen like it): only a
    // question above it can be clicked.
    EXPECT_TRUE(welcome->frame.intersects(question->frame)) << "the question is beside the welcome" << context();
    ASSERT_TRUE(press(*join));
    EXPECT_TRUE(until([&] { return redeemed("code-link-3"); }, kStartMs))
        << "the click on 加入 never reached the question" << relayLog() << context();
    const std::string accountKey = Base64::encodeUrl(account->signing.rawPublicKey());
    EXPECT_TRUE(until([&] { return storedIdentityKey() == accountKey; }, kStartMs))
        << "the keyring does not hold the account's identity" << context();
    EXPECT_EQ(lumaro->stop(SIGTERM, kStartSeconds), 0);
}

}  // namespace
