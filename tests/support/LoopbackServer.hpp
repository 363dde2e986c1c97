#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for end-to-end client tests. It serves chosen
// answers per route (status, body, headers, delay, a broken, chunked, oversized or missing
// answer), records every request, and checks each "Authorization" header on its own: its
// own SHA-256, base64url and Ed25519 verification of the five-line message, independent of
// the client's code. Every Authorization value and download ticket it sees is handed to
// the program's SecretWatch. It speaks plain HTTP or TLS with a certificate made for it, and
// can hand WebSocket openings to a WebSocket server of the test.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QTcpSocket;

namespace nappaw::testing {

class LoopbackServer {
public:
    struct Reply {
        enum class Mode {
            normal,
            truncatedBody,  // announces the whole body, sends half, closes
            closeAtOnce,    // closes without answering
            never,          // keeps the connection open and never answers
            chunked,        // sends the body in chunks, with no Content-Length
        };
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        Mode mode = Mode::normal;
        std::vector<std::pair<std::string, std::string>> headers = {};  // sent besides the usual ones
        // Content-Length announced in place of the body's own; after the body the
        // connection stays open, as if the rest were still coming.
        std::optional<std::uint64_t> announcedLength = {};

        static Reply json(int status, std::string body) { return {status, std::move(body)}; }
    };

    struct Request {
        std::string method;
        std::string target;  // path with query, as sent
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;

        // The Authorization header as this server reads it.
        bool hasAuthorization = false;
        std::string scheme;  // "Pelko-Sig" or "Pelko-Dev"
        std::string keyID;
        std::string timestamp;
        bool signatureValid = false;

        std::optional<std::string> header(const std::string& lowerName) const;
    };

    using Handler = std::function<Reply(const Request&)>;

    // A WebSocket opening ("Upgrade: websocket"): `decide` refuses it with a reply, or with
    // none hands the socket, the opening still unread in it, to `take` (for example to
    // QWebSocketServer::handleConnection). The server forgets the socket then.
    struct UpgradeRoute {
        std::function<std::optional<Reply>(const Request&)> decide;
        std::function<void(const Request&, QTcpSocket*)> take;
    };

    enum class Security {
        plain,
        tls,  // a self-signed certificate for 127.0.0.1 and localhost, made at construction
    };

    LoopbackServer();
    explicit LoopbackServer(Security security);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>", or "https://..." with TLS.
    std::string baseURL() const;
    std::uint16_t port() const;
    // The TLS certificate in PEM; empty for a plain server.
    std::string certificatePem() const;

    // Routes match the method and the path without its query.
    void on(const std::string& method, const std::string& path, Reply reply);
    void on(const std::string& method, const std::string& path, Handler handler);
    // Unrouted requests go to the fallback; without one they get 404 {"error":"not_found"}.
    void otherwise(Handler handler);
    // WebSocket openings on `path` (without its query); others are answered as routed.
    void onUpgrade(const std::string& path, UpgradeRoute route);

    // Signatures by this raw Ed25519 public key are accepted. Registration requests
    // ("POST /v1/identities") are also checked against the key in their body.
    void trustKey(const std::vector<std::uint8_t>& rawPublicKey);

    // Off: the port stops listening and open connections are cut, as when the server is
    // down; on again: it listens on the same port.
    void setAcceptingConnections(bool accepting);

    const std::vector<Request>& requests() const;
    std::size_t requestCount() const;
    const Request& lastRequest() const;

    // This server's own key id of a raw public key (SHA-256, base64url, 22 characters).
    static std::string keyIDOf(const std::vector<std::uint8_t>& rawPublicKey);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Qt's HTTP and WebSocket clients made from now on in this process trust this PEM
// certificate besides the system's (Qt's process-wide default TLS configuration), so a
// test reaches a TLS server above through the app's own transports unchanged.
void trustCertificateInThisProcess(const std::string& certificatePem);

// A Qt application object for tests, created once.
void ensureQtApplication();
// Runs the Qt event loop until `done` holds or the time-out passes; true when it held.
bool runEventLoopUntil(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace nappaw::testing
