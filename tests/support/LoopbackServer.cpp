/*
 * Runs an HTTP/1.1 server on Qt's event loop, so requests are read and answered while that loop
 * turns, for example inside runEventLoopUntil. A new connection gets a byte buffer; onReadable
 * cuts whole requests out of it, verify checks the signature, watch passes secrets on, and the
 * request is recorded before a route chooses the reply that answer writes. WebSocket openings
 * branch off earlier, in takeUpgrade, while their bytes are still unread. Impl holds the shared
 * state, and a socket listed in its buffers map is one the server still manages.
 */
#include "support/LoopbackServer.hpp"

#include "support/SecretWatch.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace nappaw::testing {

namespace {

// 64 MiB, or 67108864 bytes. The limit applies to everything buffered for one connection, head and
// body together; a buffer of exactly this size still passes.
constexpr std::size_t kMaxRequestBytes = 64u << 20;
// A WebSocket opening is a head only; anything longer is read as an ordinary request.
constexpr qsizetype kMaxUpgradeHeadBytes = 16 * 1024;

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const std::string& text) {
    // Strict decoding: without the abort flag Qt skips characters outside the alphabet, and a
    // damaged key or signature would decode to some other bytes instead of giving nullopt.
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                 QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded;
}

bool ed25519Verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message) {
    // The raw key is read as exactly 32 bytes and the signature as exactly 64 below, so other
    // sizes must be turned away before the pointers are handed over.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
    if (!key) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // No digest is named because Ed25519 does its own hashing and takes the message in one call.
    // The results are compared with 1, since OpenSSL reports a bad signature as 0 and may report
    // errors as negative numbers, which would count as true. Both frees below run on success and
    // failure alike and accept null.
    bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                               reinterpret_cast<const unsigned char*>(message.constData()),
                               static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
}

struct PemPair {
    std::string certificate;
    std::string privateKey;
};

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the text is copied here and outlives the
    // BIO_free that follows in the caller.
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

// A P-256 key and a self-signed certificate for 127.0.0.1 and localhost, valid for a day.
// It is its own authority, so a client that trusts it verifies the server fully.
PemPair makeLoopbackCertificate() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!key || !cert) {
        X509_free(cert);
        EVP_PKEY_free(key);
        throw std::runtime_error("cannot make a test certificate");
    }
    // The version field counts from zero: 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts an hour back, so a clock that runs slightly behind still finds the
    // certificate valid. It ends 86400 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    // The key must be in the certificate before the extensions are built: the "hash" subject key
    // identifier is computed from it.
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Lumaro loopback server"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-issued. The subject
    // has to be filled in first, because the name is copied at this point.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_key_usage, "critical,digitalSignature,keyCertSign"},
        {NID_ext_key_usage, "serverAuth"},
        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1"},
        {NID_subject_key_identifier, "hash"},
    };
    bool ok = true;
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, so the extension is freed each round whether or not it was
        // added. Once ok is false it stays false, and the remaining steps still release what they
        // made.
        ok = ok && extension && X509_add_ext(cert, extension, -1) == 1;
        X509_EXTENSION_free(extension);
    }
    // Signing comes after the last change to the certificate, as the signature covers the names,
    // dates, key and extensions.
    ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
    PemPair pem;
    BIO* bio = BIO_new(BIO_s_mem());
    ok = ok && bio && PEM_write_bio_X509(bio, cert) == 1;
    if (ok) pem.certificate = bioText(bio);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    ok = ok && bio && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (ok) pem.privateKey = bioText(bio);
    BIO_free(bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    // Thrown after all the OpenSSL objects are released, so a failure at any step above leaks
    // nothing.
    if (!ok) throw std::runtime_error("cannot make a test certificate");
    return pem;
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 500: return "Internal Server Error";
        // Keeps the status line well formed for codes not listed: 418 is sent as "HTTP/1.1 418
        // Status".
        default: return "Status";
    }
}

}  // namespace

std::optional<std::string> LoopbackServer::Request::header(const std::string& lowerName) const {
    // The lookup is exact and parseHead stores names in lower case, so "content-length" is found
    // while "Content-Length" gives nullopt.
    auto it = headers.find(lowerName);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

std::string LoopbackServer::keyIDOf(const std::vector<std::uint8_t>& rawPublicKey) {
    const QByteArray raw(reinterpret_cast<const char*>(rawPublicKey.data()), static_cast<qsizetype>(rawPublicKey.size()));
    // The 32-byte hash becomes 43 base64url characters without padding, of which the first 22 are
    // kept. trustKey files keys under this id and verify looks them up by it, so both must go on
    // using this function.
    return base64Url(QCryptographicHash::hash(raw, QCryptographicHash::Sha256)).left(22).toStdString();
}

// Everything behind the public class. Qt callbacks capture this object's address, so it must stay
// in place while the server exists; the unique_ptr in LoopbackServer sees to that.
struct LoopbackServer::Impl {
    std::unique_ptr<QTcpServer> server;
    std::string certificatePem;
    std::vector<Request> requests;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    Handler fallback;
    std::map<std::string, UpgradeRoute> upgrades;
    std::map<std::string, QByteArray> trusted;  // key id -> raw public key
    // Bytes received but not yet cut into requests. An entry is made when a connection is accepted
    // and goes when it disconnects, is cut, or is handed to an upgrade route.
    std::map<QTcpSocket*, QByteArray> buffers;
    std::uint16_t port = 0;

    explicit Impl(Security security) {
        switch (security) {
            case Security::plain:
                server = std::make_unique<QTcpServer>();
                break;
            case Security::tls: {
                const PemPair pem = makeLoopbackCertificate();
                certificatePem = pem.certificate;
                auto tls = std::make_unique<QSslServer>();
                QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                configuration.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(pem.certificate)));
                // The key type has to be named and must match the P-256 key that
                // makeLoopbackCertificate writes.
                configuration.setPrivateKey(QSslKey(QByteArray::fromStdString(pem.privateKey), QSsl::Ec));
                // The server asks clients for no certificate; the client's check of the server is
                // not affected by this.
                configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                tls->setSslConfiguration(configuration);
                server = std::move(tls);
                break;
            }
        }
        // Port 0 lets the system pick a free port, so several servers can run side by side. The
        // chosen number is kept for baseURL and for listening again later.
        if (!server->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("loopback server cannot listen");
        port = server->serverPort();
        // Announced once a connection is ready: at once in plain HTTP, after the handshake with TLS.
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(), [this] {
            // One signal may stand for several waiting connections, so the queue is emptied until
            // it returns null.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                buffers[socket] = {};
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    buffers.erase(socket);
                    // The socket is still emitting its signal here, so it is deleted later from
                    // the event loop and not on the spot.
                    socket->deleteLater();
                });
                // Bytes that arrived before the connect above have already had their readyRead.
                // Without this call a client that sent its whole request early would wait for an
                // answer until it sent more.
                if (socket->bytesAvailable() > 0) onReadable(socket);
            }
        });
    }

    ~Impl() {
        for (auto& [socket, buffer] : buffers) {
            // abort emits disconnected, whose handler erases from the very map this loop walks.
            // Cutting the signals first keeps the iteration valid.
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            socket->deleteLater();
        }
    }

    static std::optional<Request> parseHead(const QByteArray& head) {
        // Splitting at the line feed leaves a carriage return at each line's end, which trimmed
        // removes. The request line needs a method and a target; the version after them is not
        // checked.
        const QList<QByteArray> lines = head.split('\n');
        if (lines.isEmpty()) return std::nullopt;
        const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
        if (requestLine.size() < 2) return std::nullopt;
        Request request;
        request.method = requestLine[0].toStdString();
        request.target = requestLine[1].toStdString();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or with nothing before it, are skipped and do not fail the
            // request. When a name is repeated, the last value wins.
            if (colon <= 0) continue;
            request.headers[lower(line.left(colon).trimmed().toStdString())] = line.mid(colon + 1).trimmed().toStdString();
        }
        return request;
    }

    // A WebSocket opening is looked at without reading it, so that the socket can go on with
    // the opening unread. True when the socket is taken, or when its head is still coming.
    bool takeUpgrade(QTcpSocket* socket) {
        auto it = buffers.find(socket);
        // Bytes already in the buffer mean that ordinary reading has begun on this connection, so
        // the opening can no longer be left unread in the socket. With no upgrade routes the peek
        // is skipped altogether.
        if (upgrades.empty() || it == buffers.end() || !it->second.isEmpty()) return false;
        const QByteArray peeked = socket->peek(kMaxUpgradeHeadBytes);
        const qsizetype headerEnd = peeked.indexOf("\r\n\r\n");
        // An unfinished head below the limit waits for the next readyRead with nothing consumed.
        // This holds for ordinary requests too, as they cannot be told apart yet. At 16384 bytes
        // without an end the waiting stops and onReadable takes the bytes over.
        if (headerEnd < 0) return peeked.size() < kMaxUpgradeHeadBytes;
        auto request = parseHead(peeked.left(headerEnd));
        if (!request || lower(request->header("upgrade").value_or("")) != "websocket") return false;
        const auto route = upgrades.find(request->target.substr(0, request->target.find('?')));
        if (route == upgrades.end()) return false;
        // Checked and recorded before the decision, so decide sees the signature result and a
        // refused opening appears in requests() as well.
        verify(*request);
        watch(*request);
        requests.push_back(*request);
        if (auto refusal = route->second.decide(*request)) {
            // The head was just peeked at, so it is consumed here: its length plus the 4 bytes of
            // the blank line. Otherwise the next readyRead would find the same opening again.
            socket->read(headerEnd + 4);
            answer(socket, *refusal);
            return true;
        }
        // Forget the socket before handing it over. The new owner must not share its signals with
        // this server, and neither the destructor nor setAcceptingConnections may cut it
        // afterwards.
        buffers.erase(socket);
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        route->second.take(*request, socket);
        return true;
    }

    void onReadable(QTcpSocket* socket) {
        if (takeUpgrade(socket)) return;
        if (auto it = buffers.find(socket); it != buffers.end()) it->second.append(socket->readAll());
        // One read can bring several requests or part of one. Each round takes one complete
        // request off the front, and the loop ends when the rest is incomplete or the connection
        // is gone.
        while (true) {
            // Looked up again each round: answering may close the socket and drop its buffer.
            auto it = buffers.find(socket);
            if (it == buffers.end()) return;
            QByteArray& buffer = it->second;
            if (static_cast<std::size_t>(buffer.size()) > kMaxRequestBytes) {
                // abort runs the disconnected handler at once, which erases the entry that buffer
                // refers to, so nothing may touch buffer after this.
                socket->abort();
                return;
            }
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            auto parsed = parseHead(buffer.left(headerEnd));
            if (!parsed) {
                socket->abort();
                return;
            }
            Request request = std::move(*parsed);
            std::size_t length = 0;
            if (auto cl = request.header("content-length")) length = std::stoul(*cl);
            // For "POST /a HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" the blank line is found at
            // 35, so total is 35 + 4 + 5 = 44. Without a Content-Length the body counts as empty.
            // Until total bytes are there, the buffer is left as it is for the next read.
            const qsizetype total = headerEnd + 4 + static_cast<qsizetype>(length);
            if (buffer.size() < total) return;
            request.body = buffer.mid(headerEnd + 4, static_cast<qsizetype>(length)).toStdString();
            buffer.remove(0, total);
            // verify fills in the signature fields, so it comes before the copy is recorded.
            // Recording comes before respond, so a handler already finds its own request in
            // requests().
            verify(request);
            watch(request);
            requests.push_back(request);
            respond(socket, request);
        }
    }

    void verify(Request& request) {
        const auto authorization = request.header("authorization");
        if (!authorization) return;
        request.hasAuthorization = true;
        const QList<QByteArray> parts = QByteArray::fromStdString(*authorization).split(' ');
        // Expected form: scheme, "v1", key id, timestamp and signature, parted by single spaces.
        // On this and each later early return signatureValid stays false, while hasAuthorization
        // tells that a header was present.
        if (parts.size() != 5 || parts[1] != "v1") return;
        request.scheme = parts[0].toStdString();
        request.keyID = parts[2].toStdString();
        request.timestamp = parts[3].toStdString();
        if (request.scheme != "Pelko-Sig" && request.scheme != "Pelko-Dev") return;

        std::optional<QByteArray> key;
        // A trusted key takes precedence; the key in a registration body is consulted when the id
        // is unknown.
        if (auto it = trusted.find(request.keyID); it != trusted.end()) key = it->second;
        if (!key && request.method == "POST" && request.target == "/v1/identities") {
            // Registration carries the key that signs it.
            const auto start = request.body.find("\"signKey\":\"");
            if (start != std::string::npos) {
                // The searched text, from its opening quote to the quote that begins the value, is
                // 11 characters long, so this is the first character of the key.
                const auto from = start + 11;
                const auto end = request.body.find('"', from);
                if (auto raw = fromBase64Url(request.body.substr(from, end - from)); raw && raw->size() == 32) {
                    std::vector<std::uint8_t> bytes(raw->begin(), raw->end());
                    // The key from the body counts only if its own id equals the one in the
                    // header, which ties the two together.
                    if (keyIDOf(bytes) == request.keyID) key = *raw;
                }
            }
        }
        if (!key) return;
        const auto signature = fromBase64Url(parts[4].toStdString());
        if (!signature) return;
        const QByteArray method = QString::fromStdString(request.method).toUpper().toUtf8();
        const QByteArray digest = base64Url(QCryptographicHash::hash(QByteArray::fromStdString(request.body),
                                                                     QCryptographicHash::Sha256));
        // The signed text has five lines without a final line feed: the fixed label, method in
        // upper case, target with its query, timestamp, and base64url SHA-256 of the body. A
        // change in order or separators makes every signature fail. The timestamp is signed but
        // not compared with the clock.
        const QByteArray message = "pelko-friends-v1\n" + method + "\n" + QByteArray::fromStdString(request.target) +
                                   "\n" + QByteArray::fromStdString(request.timestamp) + "\n" + digest;
        request.signatureValid = ed25519Verify(*key, *signature, message);
    }

    static void watch(const Request& request) {
        auto& secrets = SecretWatch::shared();
        if (auto authorization = request.header("authorization")) secrets.watchAuthorization(*authorization);
        secrets.watchDownloadTarget(request.target);
    }

    Reply replyFor(const Request& request) {
        // Without a '?' find gives npos and substr keeps the whole target; "/a?x=1" is routed as
        // "/a". An exact route goes before the fallback, and the fallback before the 404.
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (auto it = routes.find({request.method, path}); it != routes.end()) return it->second(request);
        if (fallback) return fallback(request);
        return Reply::json(404, R"({"error":"not_found"})");
    }

    void respond(QTcpSocket* socket, const Request& request) { answer(socket, replyFor(request)); }

    static void answer(QTcpSocket* socket, const Reply& reply) {
        QPointer<QTcpSocket> guarded(socket);
        // The closure owns a copy of the reply because a delayed send runs after the caller's
        // reply is gone. The guarded pointer turns null if the socket is deleted in the meantime.
        auto send = [guarded, reply] {
            if (!guarded) return;
            switch (reply.mode) {
                case Reply::Mode::never:
                    return;
                case Reply::Mode::closeAtOnce:
                    guarded->abort();
                    return;
                case Reply::Mode::normal:
                case Reply::Mode::truncatedBody:
                case Reply::Mode::chunked:
                    break;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " +
                              QByteArray::fromStdString(reasonPhrase(reply.status)) + "\r\n";
            // An empty body gets no Content-Type, whatever the reply names.
            if (!reply.contentType.empty() && !reply.body.empty())
                head += "Content-Type: " + QByteArray::fromStdString(reply.contentType) + "\r\n";
            for (const auto& [name, value] : reply.headers)
                head += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
            // Chunked mode goes before announcedLength, so a reply that sets both is sent in
            // chunks without a Content-Length.
            if (reply.mode == Reply::Mode::chunked) {
                head += "Transfer-Encoding: chunked\r\n";
            } else if (reply.announcedLength) {
                head += "Content-Length: " + QByteArray::number(static_cast<qulonglong>(*reply.announcedLength)) + "\r\n";
            } else {
                head += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(reply.body.size())) + "\r\n";
            }
            head += "Connection: close\r\n\r\n";
            guarded->write(head);
            if (reply.mode == Reply::Mode::chunked) {
                constexpr std::size_t kChunkBytes = 64 * 1024;
                for (std::size_t at = 0; at < reply.body.size(); at += kChunkBytes) {
                    // Each chunk is preceded by its size in hexadecimal. A body of 100000 bytes
                    // goes out as 65536 ("10000") and 34464 ("86a0") bytes, then the zero chunk
                    // that ends it. An empty body sends the zero chunk alone.
                    const std::string chunk = reply.body.substr(at, kChunkBytes);
                    guarded->write(QByteArray::number(static_cast<qulonglong>(chunk.size()), 16) + "\r\n");
                    guarded->write(QByteArray::fromStdString(chunk) + "\r\n");
                }
                guarded->write("0\r\n\r\n");
                guarded->disconnectFromHost();
                return;
            }
            if (reply.announcedLength) {
                guarded->write(QByteArray::fromStdString(reply.body));
                return;
            }
            if (reply.mode == Reply::Mode::truncatedBody) {
                guarded->write(QByteArray::fromStdString(reply.body.substr(0, reply.body.size() / 2)));
                // abort throws away what is still waiting to be written, so the half body is
                // flushed first. A body of 11 bytes is announced as 11 and sent as 5.
                guarded->flush();
                guarded->abort();
                return;
            }
            guarded->write(QByteArray::fromStdString(reply.body));
            // disconnectFromHost closes after the pending bytes are written, unlike abort.
            guarded->disconnectFromHost();
        };
        if (reply.delayMs > 0) {
            // The socket is the timer's context, so the delayed answer is dropped if the socket is
            // destroyed first.
            QTimer::singleShot(reply.delayMs, socket, send);
        } else {
            send();
        }
    }
};

LoopbackServer::LoopbackServer() : LoopbackServer(Security::plain) {}
LoopbackServer::LoopbackServer(Security security) : impl_(std::make_unique<Impl>(security)) {}
LoopbackServer::~LoopbackServer() = default;

std::uint16_t LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::baseURL() const {
    // A certificate exists exactly when the server was built with TLS, so its presence selects the
    // scheme.
    return (impl_->certificatePem.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port());
}

std::string LoopbackServer::certificatePem() const { return impl_->certificatePem; }

void LoopbackServer::otherwise(Handler handler) { impl_->fallback = std::move(handler); }

void LoopbackServer::onUpgrade(const std::string& path, UpgradeRoute route) {
    impl_->upgrades[path] = std::move(route);
}

void LoopbackServer::on(const std::string& method, const std::string& path, Reply reply) {
    // The fixed reply is wrapped in a handler, so both kinds of route share one map. Registering
    // the same method and path again replaces the earlier route.
    impl_->routes[{method, path}] = [reply](const Request&) { return reply; };
}

void LoopbackServer::on(const std::string& method, const std::string& path, Handler handler) {
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::setAcceptingConnections(bool accepting) {
    // Asking for the current state changes nothing; in particular, switching on twice does not cut
    // open connections.
    if (accepting == impl_->server->isListening()) return;
    if (!accepting) {
        impl_->server->close();
        for (auto& [socket, buffer] : impl_->buffers) {
            // As in the destructor, signals are cut first because the disconnected handler would
            // erase from the map during the loop. The entries are cleared afterwards in one go.
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            socket->deleteLater();
        }
        impl_->buffers.clear();
        return;
    }
    // The same port is taken again, so a baseURL handed out earlier stays valid.
    if (!impl_->server->listen(QHostAddress::LocalHost, impl_->port))
        throw std::runtime_error("loopback server cannot listen again on its port");
}

void LoopbackServer::trustKey(const std::vector<std::uint8_t>& rawPublicKey) {
    impl_->trusted[keyIDOf(rawPublicKey)] =
        QByteArray(reinterpret_cast<const char*>(rawPublicKey.data()), static_cast<qsizetype>(rawPublicKey.size()));
}

const std::vector<LoopbackServer::Request>& LoopbackServer::requests() const { return impl_->requests; }
std::size_t LoopbackServer::requestCount() const { return impl_->requests.size(); }

const LoopbackServer::Request& LoopbackServer::lastRequest() const {
    // back() on an empty vector is undefined, so this case throws. The reference returned
    // otherwise leads into the growing list and may dangle once another request is recorded; copy
    // it to keep it.
    if (impl_->requests.empty()) throw std::logic_error("no request yet");
    return impl_->requests.back();
}

void trustCertificateInThisProcess(const std::string& certificatePem) {
    // The default is copied, extended and set again, so authorities added by earlier calls stay in
    // place.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(QByteArray::fromStdString(certificatePem)));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // and not locals.
    static int argc = 1;
    static char name[] = "lumaro-tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);  // lives for the whole test process
}

bool runEventLoopUntil(const std::function<bool()>& done, int timeoutMs) {
    ensureQtApplication();
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(timeoutMs);  // makes the wait below return at the deadline at the latest
    // The condition is tested before the deadline, so a result that arrives in the last round
    // still counts, and a condition that already holds returns true even with a time-out of 0.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents delivers posted events (work another thread handed over) before it
        // waits, and returns from the wake of a new one without delivering it: it is delivered
        // here, else a condition it settles would be seen only at the next event, or the deadline.
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

}  // namespace nappaw::testing
