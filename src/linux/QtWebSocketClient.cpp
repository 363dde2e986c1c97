/*
 * Runs WebSocket connections over QWebSocket, one task per connection. A task starts on resume();
 * pings and texts given earlier wait until the socket opens, and messages wait in an inbox until
 * receive() asks for them. Closing, failing or cancelling all end in closed(), which fails
 * whatever is still waiting. Completions are posted to the run loop under an alive flag shared by
 * the client and its tasks, so destroying the client silences them all.
 */
#include "linux/QtWebSocketClient.hpp"

#include <deque>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

namespace nappaw {
namespace {

// Accepts 1000 to 1014 without 1004, 1005 and 1006, and 3000 to 4999. So 1001 and 4000 pass, while
// 1006, 1015 and 2000 do not.
bool sendableCloseCode(int code) {
    return (code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006) ||
           (code >= 3000 && code <= 4999);
}

// Goes from idle through resumed and open to done, and done_ is not cleared again. Either inbox_
// or receives_ is empty at any time: a message is stored only when no one waits, and a wait is
// stored only when no message does.
class QtWebSocketTask final : public WebSocketTask {
public:
    QtWebSocketTask(RunLoop& runLoop, std::shared_ptr<bool> alive, WebSocketRequest request)
        : runLoop_(runLoop), alive_(std::move(alive)), request_(std::move(request)) {
        socket_ = new QWebSocket();
        const auto limit = static_cast<quint64>(request_.maxMessageBytes);
        // A message may come as one frame or many, so both sizes get the same limit.
        socket_->setMaxAllowedIncomingMessageSize(limit);
        socket_->setMaxAllowedIncomingFrameSize(limit);
        QObject::connect(socket_, &QWebSocket::connected, socket_, [this] { opened(); });
        QObject::connect(socket_, &QWebSocket::disconnected, socket_, [this] { closed(); });
        QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket_,
                         [this](QAbstractSocket::SocketError) {
                             // A failed opening reports an error; an open socket also disconnects,
                             // which closes it the same way.
                             closed();
                         });
        QObject::connect(socket_, &QWebSocket::pong, socket_, [this](quint64, const QByteArray&) { ponged(); });
        QObject::connect(socket_, &QWebSocket::textMessageReceived, socket_, [this](const QString& text) {
            const auto utf8 = text.toUtf8();
            arrived({WebSocketMessage::Kind::text, std::string(utf8.constData(), std::size_t(utf8.size()))});
        });
        QObject::connect(socket_, &QWebSocket::binaryMessageReceived, socket_, [this](const QByteArray& bytes) {
            arrived({WebSocketMessage::Kind::binary, std::string(bytes.constData(), std::size_t(bytes.size()))});
        });
    }

    ~QtWebSocketTask() override { release(); }

    void resume() override {
        // Only the first call opens the socket; one after cancel() or release() does nothing.
        if (resumed_ || done_ || !socket_) return;
        resumed_ = true;
        QNetworkRequest request{QUrl(QString::fromStdString(request_.url))};
        for (const auto& [name, value] : request_.headers)
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        socket_->open(request);
    }

    void sendPing(Done completion) override {
        if (done_) return failLater(std::move(completion));
        // Every ping queues its completion, sent or not, and pingsWaiting_ counts those still to
        // be sent. Two pings before opening leave two completions and a count of 2, and opened()
        // then sends both.
        pings_.push_back(std::move(completion));
        if (open_)
            socket_->ping();
        else
            ++pingsWaiting_;
    }

    void sendText(std::string text, Done completion) override {
        if (done_) return failLater(std::move(completion));
        if (!open_) {
            textsWaiting_.emplace_back(std::move(text), std::move(completion));
            return;
        }
        writeText(text, std::move(completion));
    }

    void receive(Received completion) override {
        // The inbox comes before the done check, so messages that arrived before the end are still
        // handed out; only then does receive() report "closed".
        if (!inbox_.empty()) {
            auto message = std::move(inbox_.front());
            inbox_.pop_front();
            post([completion = std::move(completion), message = std::move(message)] { completion(message); });
            return;
        }
        if (done_) {
            post([completion = std::move(completion)] { completion(std::unexpected(WebSocketFailure{"closed"})); });
            return;
        }
        receives_.push_back(std::move(completion));
    }

    void cancel(int closeCode) override {
        if (done_) return;
        // Set before the socket is touched, because abort() can signal the disconnect at once and
        // closed() must not take its code for the peer's.
        cancelledHere_ = true;
        if (socket_) {
            // 1006 and the other reserved codes never go on the wire: an abnormal close is
            // a dropped connection without a close frame.
            if (open_ && sendableCloseCode(closeCode))
                socket_->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode));
            else
                socket_->abort();
        }
        // Pending completions fail now instead of waiting for the peer to answer the close. If a
        // signal has already run closed(), this call returns at its first check.
        closed();
    }

    std::optional<int> peerCloseCode() const override { return peerCloseCode_; }

    // The client went: abort without completing anything.
    void release() {
        // Safe to repeat, as both the client's and the task's destructor call it: the null socket
        // ends the second call.
        if (!socket_) return;
        // With the signals cut, abort() cannot reach closed(), which would post failures for
        // everything pending.
        QObject::disconnect(socket_, nullptr, nullptr, nullptr);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
        done_ = true;
        pings_.clear();
        receives_.clear();
        textsWaiting_.clear();
    }

private:
    // The flag belongs to the client, not the task. A completion already posted still runs after
    // its task is gone, which works because these calls capture their own data and not the task.
    template <class F>
    void post(F fn) {
        runLoop_.post([alive = alive_, fn = std::move(fn)]() mutable {
            if (*alive) fn();
        });
    }
    void failLater(Done completion) {
        post([completion = std::move(completion)] { completion(WebSocketFailure{"closed"}); });
    }
    void writeText(const std::string& text, Done completion) {
        const auto sent = socket_->sendTextMessage(QString::fromUtf8(text.data(), qsizetype(text.size())));
        std::optional<WebSocketFailure> failure;
        // The count returned is compared with the UTF-8 length, so a partly taken text counts as
        // failed. Success means the socket took it, not that the peer received it.
        if (sent < 0 || static_cast<std::size_t>(sent) < text.size()) failure = WebSocketFailure{"send failed"};
        post([completion = std::move(completion), failure] { completion(failure); });
    }

    void opened() {
        if (done_) return;
        open_ = true;
        openedOnce_ = true;
        // Waiting pings go out before waiting texts, and the texts keep the order they were given
        // in.
        for (; pingsWaiting_ > 0; --pingsWaiting_) socket_->ping();
        auto texts = std::exchange(textsWaiting_, {});
        for (auto& [text, completion] : texts) writeText(text, std::move(completion));
    }

    void ponged() {
        // A pong carries no link to its ping here: each one completes the oldest waiting ping, and
        // one that comes with none waiting is ignored.
        if (pings_.empty()) return;
        auto completion = std::move(pings_.front());
        pings_.pop_front();
        post([completion = std::move(completion)] { completion(std::nullopt); });
    }

    void arrived(WebSocketMessage message) {
        // Once the task is done, late messages are dropped, including those that arrive while a
        // cancelled socket is still closing.
        if (done_) return;
        if (receives_.empty()) {
            inbox_.push_back(std::move(message));
            return;
        }
        auto completion = std::move(receives_.front());
        receives_.pop_front();
        post([completion = std::move(completion), message = std::move(message)] { completion(message); });
    }

    void closed() {
        // An error and a disconnect may both report the same end; only the first gets past this
        // check, so each completion fails once.
        if (done_) return;
        done_ = true;
        open_ = false;
        // Only a socket that opened can have had a close frame from its peer.
        if (!cancelledHere_ && socket_ && openedOnce_) peerCloseCode_ = static_cast<int>(socket_->closeCode());
        const WebSocketFailure failure{socket_ ? socket_->errorString().toStdString() : std::string("closed")};
        // Each queue is emptied before its completions are posted. The inbox is left alone, so
        // receive() can still drain it.
        auto pings = std::exchange(pings_, {});
        for (auto& completion : pings) post([completion = std::move(completion), failure] { completion(failure); });
        auto texts = std::exchange(textsWaiting_, {});
        for (auto& entry : texts) post([completion = std::move(entry.second), failure] { completion(failure); });
        auto receives = std::exchange(receives_, {});
        for (auto& completion : receives)
            post([completion = std::move(completion), failure] { completion(std::unexpected(failure)); });
    }

    RunLoop& runLoop_;
    std::shared_ptr<bool> alive_;
    WebSocketRequest request_;
    QWebSocket* socket_ = nullptr;
    bool resumed_ = false;
    bool open_ = false;
    bool openedOnce_ = false;
    bool done_ = false;
    bool cancelledHere_ = false;
    std::size_t pingsWaiting_ = 0;
    std::optional<int> peerCloseCode_;
    std::deque<Done> pings_;
    std::deque<Received> receives_;
    std::deque<WebSocketMessage> inbox_;
    std::vector<std::pair<std::string, Done>> textsWaiting_;
};

}  // namespace

QtWebSocketClient::QtWebSocketClient(RunLoop& runLoop) : runLoop_(runLoop), alive_(std::make_shared<bool>(true)) {}

// Callers may hold tasks longer than the client. The flag goes down first to stop calls already
// posted, then each living task drops its socket.
QtWebSocketClient::~QtWebSocketClient() {
    *alive_ = false;
    for (auto& weak : tasks_)
        if (auto task = weak.lock()) static_cast<QtWebSocketTask&>(*task).release();
}

std::shared_ptr<WebSocketTask> QtWebSocketClient::makeTask(WebSocketRequest request) {
    // Entries of destroyed tasks are cleared on each call, so the list does not grow with every
    // connection made.
    std::erase_if(tasks_, [](const std::weak_ptr<WebSocketTask>& weak) { return weak.expired(); });
    auto task = std::make_shared<QtWebSocketTask>(runLoop_, alive_, std::move(request));
    // Held weakly: the caller owns the task, and dropping the last pointer aborts its connection
    // without completing what is still queued in it.
    tasks_.push_back(task);
    return task;
}

}  // namespace nappaw
