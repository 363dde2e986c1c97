#pragma once
// TCP streams for tests, in memory. Connections made to a port where a fake listener
// listens are joined to a connection that listener accepts, so two parts of a test talk
// to each other; the test can also dial a listener itself, hold connects in preparing,
// fail them, and read what each end wrote. Completions go through the run loop's post.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/StreamSockets.hpp"

namespace nappaw {

class FakeStreamConnection final : public StreamConnection,
                                   public std::enable_shared_from_this<FakeStreamConnection> {
public:
    FakeStreamConnection(RunLoop& runLoop, std::string host, std::uint16_t port, StateChanged stateChanged);

    void read(std::size_t count, Received completion) override;
    void write(std::string bytes, Sent completion) override;
    void close() override;

    // --- the test's side ---
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    State state() const { return state_; }
    bool closedHere() const { return closedHere_; }
    // The other end closed, or the connection broke.
    bool ended() const { return state_ == State::closed || state_ == State::failed; }
    // Everything this end wrote.
    const std::string& written() const { return written_; }
    bool readPending() const { return static_cast<bool>(pendingRead_); }
    std::size_t pendingReadCount() const { return pendingCount_; }

    // Moves a held connect on.
    void becomeReady();
    void fail();
    // The remote side sends bytes to this end, or closes.
    void receiveFromPeer(const std::string& bytes);
    void peerCloses();
    // Writes of this end fail from now on.
    void failWrites() { failWrites_ = true; }

private:
    friend class FakeStreamSockets;
    void setState(State state);
    void serveRead();

    RunLoop& runLoop_;
    std::string host_;
    std::uint16_t port_;
    StateChanged stateChanged_;
    State state_ = State::preparing;
    bool closedHere_ = false;
    bool failWrites_ = false;
    std::string inbox_;
    std::string written_;
    Received pendingRead_;
    std::size_t pendingCount_ = 0;
    std::weak_ptr<FakeStreamConnection> other_;
    // Cleared on close, so posted work of a closed end does nothing.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

class FakeStreamSockets final : public StreamSockets {
public:
    explicit FakeStreamSockets(RunLoop& runLoop) : runLoop_(runLoop) {}

    std::expected<std::unique_ptr<StreamListener>, StreamFailure> listen(Accepted accepted) override;
    std::shared_ptr<StreamConnection> connect(const std::string& host, std::uint16_t port,
                                              StreamConnection::StateChanged stateChanged) override;

    // --- the test's side ---
    void setListenFails(bool fails) { listenFails_ = fails; }
    // Connects made from now on stay preparing until the test moves them on.
    void setHoldConnects(bool hold) { holdConnects_ = hold; }
    // Ports listened on now.
    std::vector<std::uint16_t> listeningPorts() const;
    // Connections made through connect(), oldest first.
    const std::vector<std::shared_ptr<FakeStreamConnection>>& outgoing() const { return outgoing_; }
    // Connections handed to listeners, oldest first.
    const std::vector<std::shared_ptr<FakeStreamConnection>>& accepted() const { return accepted_; }
    // The test connects to a listener; returns the test's end (ready), or nothing when no
    // listener is at that port. The listener's end is accepted through the run loop.
    std::shared_ptr<FakeStreamConnection> dial(std::uint16_t port);

private:
    struct Listening {
        Accepted accepted;
        std::shared_ptr<bool> open;
    };
    std::shared_ptr<FakeStreamConnection> join(const std::shared_ptr<FakeStreamConnection>& client);

    RunLoop& runLoop_;
    bool listenFails_ = false;
    bool holdConnects_ = false;
    std::uint16_t nextPort_ = 40000;
    std::map<std::uint16_t, Listening> listeners_;
    std::vector<std::shared_ptr<FakeStreamConnection>> outgoing_;
    std::vector<std::shared_ptr<FakeStreamConnection>> accepted_;
    std::vector<std::shared_ptr<FakeStreamConnection>> dialled_;
};

}  // namespace nappaw
