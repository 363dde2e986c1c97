/*
 * Moves bytes between in-memory stream ends and reports back through tasks posted on the run loop.
 * A write puts its bytes straight into the peer's inbox, and serveRead matches that inbox against
 * the one waiting read; only the callbacks are deferred. Closing an end clears the flag its posted
 * tasks share, so queued callbacks turn into no-ops. FakeStreamSockets maps ports to accept
 * handlers, owns both ends of the connections it makes, and links them in join, which runs from a
 * posted task, so the loop must run before two ends can talk.
 */
#include "platform/fake/FakeStreamSockets.hpp"

#include <utility>

namespace nappaw {

FakeStreamConnection::FakeStreamConnection(RunLoop& runLoop, std::string host, std::uint16_t port,
                                           StateChanged stateChanged)
    : runLoop_(runLoop), host_(std::move(host)), port_(port), stateChanged_(std::move(stateChanged)) {}

void FakeStreamConnection::read(std::size_t count, Received completion) {
    if (closedHere_) return;
    // Only one read may wait at a time. A refused second read leaves the first one waiting with
    // its count intact.
    if (count == 0 || count > kMaxReadBytes || pendingRead_) {
        runLoop_.post([open = open_, completion = std::move(completion)] {
            if (*open) completion(std::unexpected(StreamFailure{"read refused"}));
        });
        return;
    }
    pendingRead_ = std::move(completion);
    pendingCount_ = count;
    serveRead();
}

void FakeStreamConnection::write(std::string bytes, Sent completion) {
    if (closedHere_) return;
    std::optional<StreamFailure> failure;
    // Any state but ready refuses the write, so a connection still preparing fails it too, and
    // nothing is added to written_.
    if (failWrites_ || state_ != State::ready) {
        failure = StreamFailure{"not connected"};
    } else {
        written_ += bytes;
        // With no peer linked the bytes are still recorded and the write still succeeds.
        if (auto other = other_.lock()) other->receiveFromPeer(bytes);
    }
    runLoop_.post([open = open_, completion = std::move(completion), failure] {
        if (*open) completion(failure);
    });
}

void FakeStreamConnection::close() {
    if (closedHere_) return;
    closedHere_ = true;
    *open_ = false;
    // Dropping the callbacks releases what they capture. state_ is left as it was, so after a
    // local close only closedHere() tells.
    pendingRead_ = {};
    pendingCount_ = 0;
    stateChanged_ = {};
    if (auto other = other_.lock()) other->peerCloses();
}

void FakeStreamConnection::becomeReady() { setState(State::ready); }

void FakeStreamConnection::fail() {
    setState(State::failed);
    // The peer sees closed, not failed: only this end reports the failure.
    if (auto other = other_.lock()) other->peerCloses();
}

void FakeStreamConnection::receiveFromPeer(const std::string& bytes) {
    if (closedHere_ || ended()) return;
    inbox_ += bytes;
    serveRead();
}

void FakeStreamConnection::peerCloses() { setState(State::closed); }

void FakeStreamConnection::setState(State state) {
    // The first ending state sticks: becomeReady after fail, or closed after failed, changes
    // nothing and reports nothing.
    if (closedHere_ || ended() || state_ == state) return;
    state_ = state;
    if (stateChanged_) {
        // The state is captured by value, so each change is reported as it happened even if state_
        // has moved on. The weak pointer keeps a queued report from prolonging the connection's
        // life.
        runLoop_.post([open = open_, weak = weak_from_this(), state] {
            auto self = weak.lock();
            if (*open && self && self->stateChanged_) self->stateChanged_(state);
        });
    }
    // An ending must reach a waiting read, which would otherwise stay pending with no more bytes
    // to come.
    serveRead();
}

void FakeStreamConnection::serveRead() {
    if (!pendingRead_) return;
    std::expected<std::string, StreamFailure> result = std::unexpected(StreamFailure{"ended"});
    // A read gets exactly its count or nothing. With "hello" buffered, a read of 3 gets "hel";
    // another read of 3 then waits on "lo", and fails once the stream ends. Buffered bytes are
    // checked before the ending, so enough of them still satisfy a read after the peer closed.
    if (inbox_.size() >= pendingCount_) {
        result = inbox_.substr(0, pendingCount_);
        inbox_.erase(0, pendingCount_);
    } else if (!ended()) {
        return;
    }
    // The exchange empties pendingRead_ before the completion runs, so the completion can issue
    // the next read itself.
    runLoop_.post([open = open_, completion = std::exchange(pendingRead_, {}), result = std::move(result)] {
        if (*open) completion(result);
    });
    pendingCount_ = 0;
}

namespace {

class FakeStreamListener final : public StreamListener {
public:
    FakeStreamListener(std::uint16_t port, std::shared_ptr<bool> open) : port_(port), open_(std::move(open)) {}
    // Destroying the handle ends the listening. The map entry stays, and lookups treat its cleared
    // flag as no listener.
    ~FakeStreamListener() override { *open_ = false; }
    std::uint16_t port() const override { return port_; }

private:
    std::uint16_t port_;
    std::shared_ptr<bool> open_;
};

}  // namespace

std::expected<std::unique_ptr<StreamListener>, StreamFailure> FakeStreamSockets::listen(Accepted accepted) {
    if (listenFails_) return std::unexpected(StreamFailure{"listen refused"});
    const std::uint16_t port = nextPort_++;
    auto open = std::make_shared<bool>(true);
    listeners_[port] = Listening{std::move(accepted), open};
    return std::make_unique<FakeStreamListener>(port, std::move(open));
}

std::shared_ptr<StreamConnection> FakeStreamSockets::connect(const std::string& host, std::uint16_t port,
                                                             StreamConnection::StateChanged stateChanged) {
    auto client = std::make_shared<FakeStreamConnection>(runLoop_, host, port, std::move(stateChanged));
    outgoing_.push_back(client);
    if (holdConnects_) return client;
    // The port is looked up when the task runs, so a listener opened or closed after connect()
    // returns still counts.
    runLoop_.post([this, weak = std::weak_ptr(client), port] {
        auto client = weak.lock();
        if (!client || client->closedHere()) return;
        auto it = listeners_.find(port);
        if (it == listeners_.end() || !*it->second.open) {
            client->fail();
            return;
        }
        // Joining first lets the accept handler write or close before the client is ready. If the
        // handler closes its end, the client is already closed and becomeReady does nothing.
        join(client);
        client->becomeReady();
    });
    return client;
}

std::vector<std::uint16_t> FakeStreamSockets::listeningPorts() const {
    std::vector<std::uint16_t> ports;
    for (const auto& [port, listening] : listeners_)
        if (*listening.open) ports.push_back(port);
    return ports;
}

std::shared_ptr<FakeStreamConnection> FakeStreamSockets::dial(std::uint16_t port) {
    auto it = listeners_.find(port);
    if (it == listeners_.end() || !*it->second.open) return nullptr;
    auto client = std::make_shared<FakeStreamConnection>(runLoop_, "127.0.0.1", port, nullptr);
    // Set directly, as there is no callback to tell. The link to a peer comes only with the posted
    // join, so bytes written before that reach no one.
    client->state_ = StreamConnection::State::ready;
    dialled_.push_back(client);
    runLoop_.post([this, weak = std::weak_ptr(client)] {
        if (auto client = weak.lock(); client && !client->closedHere()) join(client);
    });
    return client;
}

std::shared_ptr<FakeStreamConnection> FakeStreamSockets::join(const std::shared_ptr<FakeStreamConnection>& client) {
    auto it = listeners_.find(client->port());
    // Checked again because a dialled listener may have gone away before the posted join ran.
    if (it == listeners_.end() || !*it->second.open) {
        client->fail();
        return nullptr;
    }
    auto server = std::make_shared<FakeStreamConnection>(runLoop_, "127.0.0.1", 0, nullptr);
    server->state_ = StreamConnection::State::ready;
    // Both links are weak, so the two ends don't keep each other alive; the vectors of
    // FakeStreamSockets do. They are set before the handler runs, so its first write reaches the
    // client.
    server->other_ = client;
    client->other_ = server;
    accepted_.push_back(server);
    it->second.accepted(server);
    return server;
}

}  // namespace nappaw
