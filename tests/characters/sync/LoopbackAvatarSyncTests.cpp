// One whole pass over real HTTP: Qt Network against the loopback server, which checks
// every signature on its own, serving a real zip pack; the install runs on the sync's
// worker thread and reports back through the Qt run loop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SyncFixtures.hpp"
#include "characters/sync/CloudSyncAccess.hpp"
#include "characters/sync/MacCustomAvatarSync.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "support/LoopbackServer.hpp"

using namespace nappaw;
using nappaw::testing::LoopbackServer;
using Reply = LoopbackServer::Reply;
namespace fs = std::filesystem;

namespace {

// Starts with "withdrawn" installed and a server that lists only "orange", so a single pass has to
// both remove and install.
TEST(LoopbackAvatarSync, InstallsADeliveredPackAndRemovesAWithdrawnOne) {
    // Qt's event loop and network classes need the application object, so it comes before the run
    // loop and the transport.
    nappaw::testing::ensureQtApplication();
    packtest::TempFolder tmp;
    QtRunLoop runLoop;
    QtHttpTransport transport(runLoop);
    LoopbackServer server;
    synctest::AppSide app(runLoop, tmp.path() / "Avatars");
    // The server checks signatures with this public key, so it must know it before the first
    // request.
    server.trustKey(app.identity.signing.rawPublicKey());

    app.preinstall(synctest::makePack(tmp.path() / "scratch", "withdrawn", 1), tmp.path() / "scratch");
    const synctest::ServedPack pack = synctest::makePack(tmp.path() / "scratch", "orange", 2);
    const std::string archiveName = MacCustomAvatarSync::archiveFileName();

    server.on("GET", "/v1/avatar/packs", Reply::json(200, synctest::listBody({pack})));
    // Size and hash are computed from the very bytes that the download routes serve, so the ticket
    // matches its file.
    server.on("POST", "/v1/avatar/packs/orange/tickets", [&](const LoopbackServer::Request& request) {
        const auto file = nlohmann::json::parse(request.body).value("file", "");
        // Any name other than "pack.json" gets the archive, so a wrong archive name would go
        // unnoticed here; the last check of the test covers it.
        const std::string& content = file == "pack.json" ? pack.manifest : pack.archive;
        return Reply::json(200, nlohmann::json{{"ticket", file == "pack.json" ? "t-manifest" : "t-archive"},
                                               {"expiresAt", 1765000300.0},
                                               {"bytes", content.size()},
                                               {"sha256", synctest::sha256Hex(content)}}
                                    .dump());
    });
    server.on("GET", "/v1/avatar/download/t-manifest", Reply{200, pack.manifest, "application/json"});
    server.on("GET", "/v1/avatar/download/t-archive", Reply{200, pack.archive, "application/zip"});

    synctest::KeyringAccess account(app.keyring, app.standard);
    MacCustomAvatarSync::Services services{runLoop, transport, app.store(), account};
    services.baseURL = [&] { return ServerURL::parse(server.baseURL()); };
    services.temporaryFolder = tmp.path() / "tmp";
    // Declared after the run loop, transport, app and server it uses, so it is destroyed before
    // them.
    MacCustomAvatarSync sync(std::move(services));

    bool finished = false;
    sync.sync([&] { finished = true; });
    // The pass is still open when sync() returns; its end needs the event loop to run, which
    // happens in the next step.
    EXPECT_TRUE(sync.isSyncing().value());
    ASSERT_TRUE(nappaw::testing::runEventLoopUntil([&] { return finished; }));

    EXPECT_FALSE(sync.isSyncing().value());
    ASSERT_EQ(app.store().installed()->size(), 1u);
    EXPECT_EQ(app.store().installed()->front().packId, "orange");
    EXPECT_EQ(app.store().installed()->front().version, 2);
    EXPECT_EQ(packtest::readFile(tmp.path() / "Avatars" / "orange" / "v2" / "sit.png"), "IMG orange v2");
    EXPECT_FALSE(fs::exists(tmp.path() / "Avatars" / "withdrawn"));
    // Holds both for an emptied folder and for one that was never created.
    EXPECT_TRUE(packtest::listNames(tmp.path() / "tmp").empty());

    // Has to stop the test on a mismatch, because the loop below indexes five requests.
    ASSERT_EQ(server.requestCount(), 5u);
    const std::vector<std::string> targets = {"/v1/avatar/packs", "/v1/avatar/packs/orange/tickets",
                                              "/v1/avatar/download/t-manifest", "/v1/avatar/packs/orange/tickets",
                                              "/v1/avatar/download/t-archive"};
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto& request = server.requests()[i];
        EXPECT_EQ(request.target, targets[i]);
        const bool download = request.target.starts_with("/v1/avatar/download/");
        // The list and ticket requests are signed, while a download is authorized by the ticket in
        // its address alone.
        EXPECT_EQ(request.hasAuthorization, !download) << request.target;
        if (!download) {
            EXPECT_TRUE(request.signatureValid) << request.target;
        }
    }
    // Index 3 is the second ticket request, the one for the archive.
    EXPECT_EQ(nlohmann::json::parse(server.requests()[3].body), nlohmann::json({{"file", archiveName}}));
}

}  // namespace
