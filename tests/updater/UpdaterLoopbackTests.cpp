// The updater end to end over loopback TLS: the release check through the app's HTTP
// transport, the package through the Qt transfer, and the file manager on a private session
// bus receiving ShowItems. Also the transfer's refusals: a redirect to http, a body over
// its limit, a bad status.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "support/PrivateSessionBus.hpp"
#include "UpdaterTestSupport.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/LoopbackServer.hpp"
#include "updater/MacDirectUpdater.hpp"
#include "updater/qt/FileManagerShower.hpp"
#include "updater/qt/QtInstallerTransfer.hpp"

namespace nappaw {
namespace {

using P = MacUpdatePhase;
using nappaw::testing::LoopbackServer;

// A file manager that only records what it was asked to show.
class TestFileManager : public QDBusVirtualObject {
public:
    // Left empty, as nothing here describes the object; handleMessage matches the call itself.
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // ShowItems takes a list of URIs and a startup id, hence two arguments. Returning false
        // leaves the message unhandled, and Qt then answers the caller with an error.
        if (message.interface() != QLatin1String("org.freedesktop.FileManager1") ||
            message.member() != QLatin1String("ShowItems") || message.arguments().size() != 2)
            return false;
        // Items are appended, so a second call would lengthen the list and fail the test's exact
        // comparison.
        shown.append(message.arguments().at(0).toStringList());
        // Without a reply the caller would be left waiting until its call times out.
        connection.send(message.createReply());
        return true;
    }
    QStringList shown;
};

// The private session bus with a file manager served on it.
class PrivateBus {
public:
    // The body runs before the members go, so the connection is closed while the bus still exists.
    // Disconnecting also frees the fixed connection name; otherwise a later PrivateBus would get
    // the old connection back. With serve never called, there is nothing to undo.
    ~PrivateBus() {
        if (server_) {
            server_->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            QDBusConnection::disconnectFromBus(server_->name());
        }
    }
    const std::string& address() const { return bus_.address(); }
    bool serve(TestFileManager& manager) {
        server_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(address()), QStringLiteral("updater-test-fm")));
        // The object is registered before the service name, so a client that sees the name finds
        // the object already there. The chain stops at the first step that fails.
        return server_->isConnected() &&
               server_->registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager) &&
               server_->registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }

private:
    test::PrivateSessionBus bus_;
    // Null until serve is called, which is how a test gets a bus without a file manager.
    std::unique_ptr<QDBusConnection> server_;
};

std::string packageBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // The factor 131 is odd, so each run of 256 bytes holds every byte value once, zeros and line
    // breaks included. A transfer that treated the body as text would damage it.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

// One TLS server for the whole program: the process trusts its certificate once (test
// certificates share their subject, so a second one would shadow the first).
LoopbackServer& tlsServer() {
    // The Qt application has to exist before anything that relies on its event loop, so it comes
    // ahead of the server.
    testing::ensureQtApplication();
    static LoopbackServer server(LoopbackServer::Security::tls);
    // The comma expression turns the call into a value, so that initialising a static runs it
    // exactly once. It must follow the server, whose certificate it reads.
    static const bool trusted = (testing::trustCertificateInThisProcess(server.certificatePem()), true);
    (void)trusted;
    return server;
}

class UpdaterLoopback : public ::testing::Test {
protected:
    // Shared by all tests of the program, so routes and the request count carry over from one test
    // to the next.
    LoopbackServer& server = tlsServer();
    QtRunLoop loop;
    testing::ScratchFolder temporary;
    testing::ScratchFolder downloads;
    testing::ReleaseSigner signer;
    // 307,217 bytes: large enough to arrive in several pieces, and not a round size, so the last
    // piece is likely a partial one.
    const std::string package = packageBytes(300 * 1024 + 17);

    // The digest is what the answer claims, not necessarily that of the package served, which is
    // how a test sets up a mismatch. With sign false the answer goes out without a signature.
    void serveRelease(std::optional<std::string> sha256, bool sign = true) {
        ReleaseAnswer a = testing::offeredAnswer("2.0.0", server.baseURL() + "/pkg/lumaro_2.0.0_amd64.deb",
                                                 std::move(sha256));
        // The real clock is used here, so the fixed time from offeredAnswer would fall outside the
        // freshness window. It has to be set before signing, because the signature covers it.
        a.signedAtMillis = loop.epochMillis();
        if (sign) a = testing::signedBy(signer, a);
        server.on("GET", "/v1/releases/latest", LoopbackServer::Reply::json(200, testing::answerJson(a)));
        server.on("GET", "/pkg/lumaro_2.0.0_amd64.deb",
                  LoopbackServer::Reply{200, package, "application/vnd.debian.binary-package"});
    }
};

TEST_F(UpdaterLoopback, ACheckOffersAReleaseThatIsFetchedCheckedSavedAndShown) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    TestFileManager fileManager;
    ASSERT_TRUE(bus.serve(fileManager));
    std::vector<std::string> folders;
    // The folder callback only records, so the test can tell whether the fallback was taken.
    FileManagerShower shower({.busAddress = bus.address(),
                              .openFolder = [&folders](const std::string& url) { folders.push_back(url); }});
    QtHttpTransport http(loop);
    // The transfer is handed the certificate directly, while the transport above gets none and
    // relies on the trust set up in tlsServer.
    QtInstallerTransfer packages(loop, {.temporaryFolder = temporary.path(),
                                        .extraCertificatePem = server.certificatePem()});
    serveRelease(testing::hexDigest(package));
    // The updater keeps pointers to the loop, the transport and the transfer, so these are
    // declared earlier and outlive it. The public key must be that of the signer used in
    // serveRelease, or the check ends in an error.
    MacDirectUpdater updater({.loop = &loop,
                              .appVersion = "1.0.0",
                              .http = &http,
                              .transfer = &packages,
                              .showFile = [&shower](const std::filesystem::path& f) { shower.show(f); },
                              .releaseServiceURL = server.baseURL(),
                              .releasePublicKey = signer.publicKeyText(),
                              .downloadFolder = downloads.path()});
    std::vector<std::int64_t> percents;
    // Subscribed before the check starts, so that the first Downloading phase, at 0 percent, is
    // recorded as well.
    const Subscription sub = updater.phase().subscribe([&percents](const P& p) {
        if (const auto* d = p.as<P::Downloading>()) percents.push_back(d->percent);
    });

    updater.checkForUpdates(true);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return updater.phase().value().as<P::Available>() != nullptr; }))
        << (updater.phase().value().as<P::Error>() ? updater.phase().value().as<P::Error>()->message : "");
    // The platform and version sent here are the pair the signature is checked against. They must
    // equal kAsked, for which serveRelease signed.
    EXPECT_EQ(server.lastRequest().target, "/v1/releases/latest?platform=linux-deb&current=1.0.0&lang=en");

    updater.performPrimaryAction();
    // Showing the file is the last step, so waiting for it means that the saved file and the final
    // phase can be examined without further waiting.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !fileManager.shown.isEmpty(); }));
    const auto saved = downloads.path() / "Lumaro-2.0.0.deb";
    const auto* ready = updater.phase().value().as<P::ReadyToInstall>();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->fileLocation, saved.string());
    EXPECT_EQ(testing::fileText(saved), package);
    // Exactly one item is expected, as a file URI built from the saved path. The comparison holds
    // as long as the temporary folder's path needs no escaping.
    EXPECT_EQ(fileManager.shown, QStringList{QStringLiteral("file://") + QString::fromStdString(saved.string())});
    EXPECT_TRUE(folders.empty());
    // The download has left the temporary folder for the download folder, with no copy behind.
    EXPECT_TRUE(temporary.files().empty());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Repeated values are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

TEST_F(UpdaterLoopback, WithoutAFileManagerTheFolderOpens) {
    // No call to serve, so nobody on this bus owns the file manager's name and the request cannot
    // be answered.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    std::vector<std::string> folders;
    FileManagerShower shower({.busAddress = bus.address(),
                              .openFolder = [&folders](const std::string& url) { folders.push_back(url); }});
    // The file does not exist. The shower needs only its path, from which it takes the parent
    // folder.
    shower.show(downloads.path() / "Lumaro-2.0.0.deb");
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return !folders.empty(); }));
    EXPECT_EQ(folders.front(), "file://" + downloads.path().string());
}

TEST_F(UpdaterLoopback, AMismatchLeavesNoFileAndAnUnsignedAnswerIsRefused) {
    QtHttpTransport http(loop);
    QtInstallerTransfer packages(loop, {.temporaryFolder = temporary.path(),
                                        .extraCertificatePem = server.certificatePem()});
    // The signature is genuine and the download arrives intact. Only the digest in the answer
    // belongs to other content, so the failure must come from comparing digests.
    serveRelease(testing::hexDigest("another package"));
    std::vector<std::filesystem::path> shown;
    // Kept in a variable because two updaters are built from it. It sets no appVersion, yet the
    // answer is signed for 1.0.0, so reaching Available also shows that the version falls back to
    // 1.0.0.
    MacDirectUpdater::Services services{.loop = &loop,
                                        .http = &http,
                                        .transfer = &packages,
                                        .showFile = [&shown](const std::filesystem::path& f) { shown.push_back(f); },
                                        .releaseServiceURL = server.baseURL(),
                                        .releasePublicKey = signer.publicKeyText(),
                                        .downloadFolder = downloads.path()};
    MacDirectUpdater updater(services);
    updater.checkForUpdates(true);
    // The mismatch cannot be known yet: the check itself succeeds, and the error appears only
    // after the package is fetched.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return updater.phase().value().as<P::Available>() != nullptr; }));
    updater.performPrimaryAction();
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return updater.phase().value().as<P::Error>() != nullptr; }));
    EXPECT_EQ(updater.phase().value().as<P::Error>()->message, "安装包校验未通过，请重试。");
    EXPECT_TRUE(downloads.files().empty());
    EXPECT_TRUE(temporary.files().empty());
    EXPECT_TRUE(shown.empty());

    // Now the digest is right and only the signature is missing, so that alone accounts for the
    // refusal.
    serveRelease(testing::hexDigest(package), false);
    // A new updater, because the first one is still in its Error phase and would satisfy the wait
    // below at once.
    MacDirectUpdater fresh(services);
    fresh.checkForUpdates(true);
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return fresh.phase().value().as<P::Error>() != nullptr; }));
    // A failed check has its own message, distinct from the one for a package that does not match.
    EXPECT_EQ(fresh.phase().value().as<P::Error>()->message, "检查更新失败，请稍后再试。");
}

// What the transfer refuses, and that it leaves nothing behind when it does.
TEST_F(UpdaterLoopback, TheTransferRefusesInsecureRedirectsOversizeBodiesAndBadStatus) {
    LoopbackServer plain;
    plain.on("GET", "/pkg.deb", LoopbackServer::Reply{200, package, "application/octet-stream"});
    server.on("GET", "/pkg.deb", LoopbackServer::Reply{200, package, "application/octet-stream"});
    // Differs from /to-https only in the scheme of its target, so the scheme decides the outcome.
    server.on("GET", "/to-http", LoopbackServer::Reply{302, "", "text/plain", 0, LoopbackServer::Reply::Mode::normal,
                                                       {{"Location", plain.baseURL() + "/pkg.deb"}}});
    server.on("GET", "/to-https", LoopbackServer::Reply{302, "", "text/plain", 0, LoopbackServer::Reply::Mode::normal,
                                                        {{"Location", server.baseURL() + "/pkg.deb"}}});
    // A chunked reply announces no length, so the limit has to be enforced while the body is being
    // read.
    server.on("GET", "/chunked.deb", LoopbackServer::Reply{200, package, "application/octet-stream", 0,
                                                           LoopbackServer::Reply::Mode::chunked});
    // The error page has a body of its own, which must not end up saved as a package.
    server.on("GET", "/missing.deb", LoopbackServer::Reply{404, "<html>no</html>", "text/html"});

    struct Case {
        const char* name;
        std::string url;
        std::int64_t maxBytes;
        // Empty means that the transfer is expected to succeed.
        std::optional<InstallerTransferFailure> failure;
    };
    const auto size = static_cast<std::int64_t>(package.size());
    // The limit is inclusive: a body of exactly size bytes passes, and with size - 1 it is one
    // byte too long. An address that is http from the start is reported as insecureRedirect too,
    // although nothing redirected.
    const std::vector<Case> cases = {
        {"plain fetch", server.baseURL() + "/pkg.deb", size, std::nullopt},
        {"redirect to https", server.baseURL() + "/to-https", size, std::nullopt},
        {"redirect to http", server.baseURL() + "/to-http", size, InstallerTransferFailure::insecureRedirect},
        {"an http address", plain.baseURL() + "/pkg.deb", size, InstallerTransferFailure::insecureRedirect},
        {"announced longer than allowed", server.baseURL() + "/pkg.deb", size - 1, InstallerTransferFailure::tooLarge},
        {"chunked longer than allowed", server.baseURL() + "/chunked.deb", size - 1,
         InstallerTransferFailure::tooLarge},
        {"not found", server.baseURL() + "/missing.deb", size, InstallerTransferFailure::badStatus},
    };
    QtInstallerTransfer packages(loop, {.temporaryFolder = temporary.path(),
                                        .extraCertificatePem = server.certificatePem()});
    for (const Case& c : cases) {
        // New for each case and captured by reference. The wait below keeps it alive until the
        // completion has written to it.
        std::optional<std::expected<InstallerTransferResult, InstallerTransferFailure>> result;
        const HttpTaskHandle task = packages.start(
            {.url = c.url, .maxBytes = c.maxBytes}, [](int) {}, [&result](auto r) { result = std::move(r); });
        ASSERT_TRUE(testing::runEventLoopUntil([&] { return result.has_value(); })) << c.name;
        if (c.failure) {
            ASSERT_FALSE(result->has_value()) << c.name;
            EXPECT_EQ(result->error(), *c.failure) << c.name;
            // This holds only because the success branch deletes its file; a leftover from an
            // earlier case would fail here.
            EXPECT_TRUE(temporary.files().empty()) << c.name;
        } else {
            ASSERT_TRUE(result->has_value()) << c.name << " " << int(result->error());
            const auto& file = (*result)->file;
            EXPECT_EQ(file.parent_path(), temporary.path());
            EXPECT_TRUE(file.filename().string().starts_with("lumaro-dl-")) << file;
            EXPECT_EQ(file.filename().string().size(), std::string("lumaro-dl-").size() + 36 + 4) << file;
            // The mask drops the file type's special bits. What remains must be read and write for
            // the owner alone, so other users cannot read or replace the content.
            EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            EXPECT_EQ((*result)->sha256, testing::hexDigest(package));
            std::filesystem::remove(file);
        }
    }
    // Neither the redirect nor the direct http address led to a request, so the refusal comes
    // before anything is sent in the clear.
    EXPECT_EQ(plain.requestCount(), 0u);
}

TEST_F(UpdaterLoopback, ACancelledTransferReportsCancelledAndLeavesNothing) {
    // Other tests use the same server, so only the increase in its count means anything.
    const std::size_t earlier = server.requestCount();
    // This reply does not complete, so the transfer is still under way when it is cancelled.
    server.on("GET", "/slow.deb", LoopbackServer::Reply{200, package, "application/octet-stream", 0,
                                                        LoopbackServer::Reply::Mode::never});
    QtInstallerTransfer packages(loop, {.temporaryFolder = temporary.path(),
                                        .extraCertificatePem = server.certificatePem()});
    std::optional<std::expected<InstallerTransferResult, InstallerTransferFailure>> result;
    // The limit of 1,048,576 bytes is well above the package's size, so tooLarge cannot end the
    // transfer first.
    const HttpTaskHandle task = packages.start({.url = server.baseURL() + "/slow.deb", .maxBytes = 1 << 20},
                                               [](int) {}, [&result](auto r) { result = std::move(r); });
    // Cancelling before the request has arrived would test a transfer that never really began.
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return server.requestCount() == earlier + 1; }));
    task.cancel();
    // The completion must not run inside cancel(). It comes later through the event loop, so a
    // caller is not re-entered while cancelling.
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(testing::runEventLoopUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), InstallerTransferFailure::cancelled);
    EXPECT_TRUE(temporary.files().empty());
}

}  // namespace
}  // namespace nappaw
