#include "support/LoopbackServer.hpp"

#include "support/SecretWatch.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace nappaw::testing {

namespace {

constexpr std::size_t kMaxRequestBytes = 64u << 20;

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const std::string& text) {
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                 QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return result.decoded;
}

bool ed25519Verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(publicKey.constData()), 32);
    if (!key) return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                               reinterpret_cast<const unsigned char*>(message.constData()),
                               static_cast<size_t>(message.size())) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return ok;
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
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

std::optional<std::string> LoopbackServer::Request::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

std::string LoopbackServer::keyIDOf(const std::vector<std::uint8_t>& rawPublicKey) {
    const QByteArray raw(reinterpret_cast<const char*>(rawPublicKey.data()), static_cast<qsizetype>(rawPublicKey.size()));
    return base64Url(QCryptographicHash::hash(raw, QCryptographicHash::Sha256)).left(22).toStdString();
}

struct LoopbackServer::Impl {
    QTcpServer server;
    std::vector<Request> requests;
    std::map<std::pair<std::string, std::string>, Handler> routes;
    std::map<std::string, QByteArray> trusted;  // key id -> raw public key
    std::map<QTcpSocket*, QByteArray> buffers;

    Impl() {
        if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("loopback server cannot listen");
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                buffers[socket] = {};
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadable(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    buffers.erase(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    ~Impl() {
        for (auto& [socket, buffer] : buffers) {
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            socket->deleteLater();
        }
    }

    void onReadable(QTcpSocket* socket) {
        if (auto it = buffers.find(socket); it != buffers.end()) it->second.append(socket->readAll());
        while (true) {
            // Looked up again each round: answering may close the socket and drop its buffer.
            auto it = buffers.find(socket);
            if (it == buffers.end()) return;
            QByteArray& buffer = it->second;
            if (static_cast<std::size_t>(buffer.size()) > kMaxRequestBytes) {
                socket->abort();
                return;
            }
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            if (lines.isEmpty()) return;
            const QList<QByteArray> requestLine = lines[0].trimmed().split(' ');
            if (requestLine.size() < 2) {
                socket->abort();
                return;
            }
            Request request;
            request.method = requestLine[0].toStdString();
            request.target = requestLine[1].toStdString();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) continue;
                request.headers[lower(line.left(colon).trimmed().toStdString())] = line.mid(colon + 1).trimmed().toStdString();
            }
            std::size_t length = 0;
            if (auto cl = request.header("content-length")) length = std::stoul(*cl);
            const qsizetype total = headerEnd + 4 + static_cast<qsizetype>(length);
            if (buffer.size() < total) return;
            request.body = buffer.mid(headerEnd + 4, static_cast<qsizetype>(length)).toStdString();
            buffer.remove(0, total);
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
        if (parts.size() != 5 || parts[1] != "v1") return;
        request.scheme = parts[0].toStdString();
        request.keyID = parts[2].toStdString();
        request.timestamp = parts[3].toStdString();
        if (request.scheme != "Pelko-Sig" && request.scheme != "Pelko-Dev") return;

        std::optional<QByteArray> key;
        if (auto it = trusted.find(request.keyID); it != trusted.end()) key = it->second;
        if (!key && request.method == "POST" && request.target == "/v1/identities") {
            // Registration carries the key that signs it.
            const auto start = request.body.find("\"signKey\":\"");
            if (start != std::string::npos) {
                const auto from = start + 11;
                const auto end = request.body.find('"', from);
                if (auto raw = fromBase64Url(request.body.substr(from, end - from)); raw && raw->size() == 32) {
                    std::vector<std::uint8_t> bytes(raw->begin(), raw->end());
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
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (auto it = routes.find({request.method, path}); it != routes.end()) return it->second(request);
        return Reply::json(404, R"({"error":"not_found"})");
    }

    void respond(QTcpSocket* socket, const Request& request) {
        const Reply reply = replyFor(request);
        QPointer<QTcpSocket> guarded(socket);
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
            if (!reply.contentType.empty() && !reply.body.empty())
                head += "Content-Type: " + QByteArray::fromStdString(reply.contentType) + "\r\n";
            for (const auto& [name, value] : reply.headers)
                head += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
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
                guarded->flush();
                guarded->abort();
                return;
            }
            guarded->write(QByteArray::fromStdString(reply.body));
            guarded->disconnectFromHost();
        };
        if (reply.delayMs > 0) {
            QTimer::singleShot(reply.delayMs, socket, send);
        } else {
            send();
        }
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {}
LoopbackServer::~LoopbackServer() = default;

std::uint16_t LoopbackServer::port() const { return impl_->server.serverPort(); }

std::string LoopbackServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port()); }

void LoopbackServer::on(const std::string& method, const std::string& path, Reply reply) {
    impl_->routes[{method, path}] = [reply](const Request&) { return reply; };
}

void LoopbackServer::on(const std::string& method, const std::string& path, Handler handler) {
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::trustKey(const std::vector<std::uint8_t>& rawPublicKey) {
    impl_->trusted[keyIDOf(rawPublicKey)] =
        QByteArray(reinterpret_cast<const char*>(rawPublicKey.data()), static_cast<qsizetype>(rawPublicKey.size()));
}

const std::vector<LoopbackServer::Request>& LoopbackServer::requests() const { return impl_->requests; }
std::size_t LoopbackServer::requestCount() const { return impl_->requests.size(); }

const LoopbackServer::Request& LoopbackServer::lastRequest() const {
    if (impl_->requests.empty()) throw std::logic_error("no request yet");
    return impl_->requests.back();
}

void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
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
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace nappaw::testing
