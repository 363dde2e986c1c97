/*
 * Carries TCP connections and listeners over QTcpSocket and QTcpServer. Socket signals update a
 * connection's state, its one pending read and its queue of writes, and the outcomes are posted to
 * the run loop. Each posted call carries a shared alive flag, so a connection or listener that is
 * closed or destroyed silences what it had already queued. Outgoing connections come from
 * connect(), incoming ones from a listener's accepted callback, and both use the same connection
 * class.
 */
#include "linux/QtStreamSockets.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace nappaw {
namespace {

// What Qt may hold unread for a connection beyond the read asked for; the rest waits in
// the system's buffers, so a sender cannot make this process hold more.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Owns its socket until close() sets the pointer to null; after that read(), write() and close()
// do nothing and drop the completions they are given. The state moves from preparing to ready and
// ends in closed or failed, which are final.
class QtStreamConnection final : public StreamConnection {
public:
    QtStreamConnection(RunLoop& runLoop, QTcpSocket* socket, StateChanged stateChanged)
        : runLoop_(runLoop), socket_(socket), stateChanged_(std::move(stateChanged)) {
        socket_->setReadBufferSize(kReadBufferBytes);
        QObject::connect(socket_, &QTcpSocket::connected, socket_, [this] { changed(State::ready); });
        QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { serveRead(); });
        QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_, [this](qint64 bytes) { written(bytes); });
        QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this](QAbstractSocket::SocketError error) {
            ended(error == QAbstractSocket::RemoteHostClosedError ? State::closed : State::failed);
        });
        // One ending can raise both an error and a disconnect. changed() keeps the first, so a
        // failure is not turned into an ordinary close.
        QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { ended(State::closed); });
        // An accepted socket is connected already and will not signal it again, so it starts as
        // ready.
        if (socket_->state() == QAbstractSocket::ConnectedState) state_ = State::ready;
    }

    ~QtStreamConnection() override { close(); }

    void connectTo(const std::string& host, std::uint16_t port) {
        QHostAddress address;
        if (!address.setAddress(QString::fromStdString(host))) {
            // Only numeric addresses: a name would start a lookup this caller never asked for.
            ended(State::failed);
            return;
        }
        socket_->connectToHost(address, port);
    }

    // Delivers exactly count bytes or a failure, one read at a time. A second read while one is
    // pending is refused and leaves the first in place.
    void read(std::size_t count, Received completion) override {
        if (!socket_) return;
        if (count == 0 || count > kMaxReadBytes || pendingRead_) {
            post([completion = std::move(completion)] { completion(std::unexpected(StreamFailure{"read refused"})); });
            return;
        }
        pendingRead_ = std::move(completion);
        pendingCount_ = count;
        // The buffer must hold the whole read, or bytesAvailable() could not reach count and the
        // read would hang. A count of 100000 raises it to 100000; the next small read sets it back
        // to 65536.
        socket_->setReadBufferSize(std::max<qint64>(kReadBufferBytes, static_cast<qint64>(count)));
        // The bytes may be buffered already, in which case no new readyRead need come.
        serveRead();
    }

    // The completion reports success once the bytes have been written out by the socket, not when
    // the peer has read them.
    void write(std::string bytes, Sent completion) override {
        if (!socket_) return;
        if (state_ != State::ready) {
            post([completion = std::move(completion)] { completion(StreamFailure{"not connected"}); });
            return;
        }
        const qint64 accepted = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (accepted != static_cast<qint64>(bytes.size())) {
            post([completion = std::move(completion)] { completion(StreamFailure{"write failed"}); });
            return;
        }
        writes_.push_back({static_cast<qint64>(bytes.size()), std::move(completion)});
    }

    void close() override {
        if (!socket_) return;
        // Disconnected first, so that the signals abort() raises do not come back into this
        // object.
        QObject::disconnect(socket_, nullptr, nullptr, nullptr);
        // The bytes of every completed write are with the system already, which still
        // delivers them after the socket closes.
        socket_->abort();
        // Deletion is left to the event loop, as close() may be running inside one of the socket's
        // own signals.
        socket_->deleteLater();
        socket_ = nullptr;
        *alive_ = false;
        pendingRead_ = {};
        writes_.clear();
        stateChanged_ = {};
    }

private:
    struct PendingWrite {
        qint64 remaining;
        Sent completion;
    };

    // Queues a call that is dropped if close() runs before its turn. The flag is shared and
    // outlives the connection, so a call that captured this is not run after destruction.
    template <class F>
    void post(F fn) {
        runLoop_.post([alive = alive_, fn = std::move(fn)]() mutable {
            if (*alive) fn();
        });
    }

    void changed(State state) {
        if (state_ == state || state_ == State::failed || state_ == State::closed) return;
        state_ = state;
        if (stateChanged_) {
            post([this, state] {
                if (stateChanged_) stateChanged_(state);
            });
        }
    }

    // The final state is set first, so serveRead() can fail a read that lacks bytes. The write
    // queue is emptied before its completions are posted, so a second call fails none of them
    // twice.
    void ended(State state) {
        changed(state);
        serveRead();
        auto writes = std::exchange(writes_, {});
        for (auto& w : writes)
            post([completion = std::move(w.completion)] { completion(StreamFailure{"connection ended"}); });
    }

    void serveRead() {
        if (!socket_ || !pendingRead_) return;
        // Bytes are checked before the state, so data that came in ahead of the peer's close can
        // still be read. If 6 bytes are left and 10 are asked for, the read fails and takes none;
        // a later read of 6 gets them.
        if (socket_->bytesAvailable() >= static_cast<qint64>(pendingCount_)) {
            const QByteArray data = socket_->read(static_cast<qint64>(pendingCount_));
            std::string bytes(data.constData(), static_cast<std::size_t>(data.size()));
            pendingCount_ = 0;
            // The exchange leaves pendingRead_ empty, which is what lets the next read() be
            // accepted.
            post([completion = std::exchange(pendingRead_, {}), bytes = std::move(bytes)] { completion(bytes); });
            return;
        }
        if (state_ == State::failed || state_ == State::closed) {
            pendingCount_ = 0;
            post([completion = std::exchange(pendingRead_, {})] {
                completion(std::unexpected(StreamFailure{"connection ended"}));
            });
        }
    }

    // One signal can cover part of a write or several writes. For writes of 10 and 5 bytes, a
    // signal of 12 completes the first and leaves 3 on the second; a signal of 3 then completes
    // that.
    void written(qint64 bytes) {
        while (bytes > 0 && !writes_.empty()) {
            auto& front = writes_.front();
            const qint64 taken = std::min(bytes, front.remaining);
            front.remaining -= taken;
            bytes -= taken;
            if (front.remaining == 0) {
                post([completion = std::move(front.completion)] { completion(std::nullopt); });
                writes_.erase(writes_.begin());
            }
        }
    }

    RunLoop& runLoop_;
    QTcpSocket* socket_;
    StateChanged stateChanged_;
    State state_ = State::preparing;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Received pendingRead_;
    std::size_t pendingCount_ = 0;
    std::vector<PendingWrite> writes_;
};

// Accepts connections for as long as it lives. A connection still waiting in the run loop when the
// listener goes is not announced and closes when the queued call is discarded.
class QtStreamListener final : public StreamListener {
public:
    QtStreamListener(RunLoop& runLoop, StreamSockets::Accepted accepted)
        : runLoop_(runLoop), accepted_(std::move(accepted)) {}
    ~QtStreamListener() override {
        *alive_ = false;
        server_.close();
    }

    bool start(QString* error) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { acceptAll(); });
        // Every interface, both address families, a port of the system's choice.
        if (!server_.listen(QHostAddress::Any, 0)) {
            *error = server_.errorString();
            return false;
        }
        return true;
    }

    std::uint16_t port() const override { return server_.serverPort(); }

private:
    void acceptAll() {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            // The server is the socket's parent and would delete it along with itself; from here
            // the connection owns it.
            socket->setParent(nullptr);
            auto connection = std::make_shared<QtStreamConnection>(runLoop_, socket, nullptr);
            runLoop_.post([alive = alive_, accepted = accepted_, connection]() mutable {
                if (*alive) accepted(std::move(connection));
            });
        }
    }

    RunLoop& runLoop_;
    StreamSockets::Accepted accepted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QTcpServer server_;
};

}  // namespace

QtStreamSockets::QtStreamSockets(RunLoop& runLoop) : runLoop_(runLoop) {}
QtStreamSockets::~QtStreamSockets() = default;

// The system picks the port, so callers learn it from port() on the result. Destroying the
// listener stops accepting; connections already handed over stay open.
std::expected<std::unique_ptr<StreamListener>, StreamFailure> QtStreamSockets::listen(Accepted accepted) {
    auto listener = std::make_unique<QtStreamListener>(runLoop_, std::move(accepted));
    QString error;
    if (!listener->start(&error)) return std::unexpected(StreamFailure{error.toStdString()});
    return listener;
}

std::shared_ptr<StreamConnection> QtStreamSockets::connect(const std::string& host, std::uint16_t port,
                                                           StreamConnection::StateChanged stateChanged) {
    // A connection is returned even if the address is bad; that failure arrives later through
    // stateChanged. The caller must keep the pointer, since dropping the last one aborts the
    // connection.
    auto connection = std::make_shared<QtStreamConnection>(runLoop_, new QTcpSocket(), std::move(stateChanged));
    connection->connectTo(host, port);
    return connection;
}

}  // namespace nappaw
