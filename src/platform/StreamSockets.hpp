#pragma once
// Plain TCP byte streams as the core code needs them: listen on a port the system picks
// and accept connections, connect to a numeric address and port, read an exact number
// of bytes, write bytes, close. Completions and state changes run on the main actor,
// never inside the call that started them, and none runs after close().
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nappaw {

struct StreamFailure {
    std::string description;  // for logs; holds no transferred bytes
    friend bool operator==(const StreamFailure&, const StreamFailure&) = default;
};

class StreamConnection {
public:
    // preparing: connecting; ready: connected; failed: the connect failed or the
    // connection broke; closed: the peer closed it.
    enum class State { preparing, ready, failed, closed };
    using StateChanged = std::function<void(State)>;
    using Received = std::function<void(std::expected<std::string, StreamFailure>)>;
    using Sent = std::function<void(std::optional<StreamFailure>)>;

    // The largest single read: a caller that reads a length its peer announced checks it
    // against its own, smaller limit first.
    static constexpr std::size_t kMaxReadBytes = std::size_t{1} << 20;

    virtual ~StreamConnection() = default;

    // Reads exactly `count` bytes (1 to kMaxReadBytes; other counts fail). Fails when
    // the peer closes or the connection breaks before that many arrived. One read at a
    // time; a read asked for before the connection is ready waits for it.
    virtual void read(std::size_t count, Received completion) = 0;
    // Writes the bytes; the completion runs once all of them were handed to the system,
    // or with the failure.
    virtual void write(std::string bytes, Sent completion) = 0;
    // Ends the connection at once; pending reads and writes are dropped without their
    // completions. Idempotent.
    virtual void close() = 0;
};

// Listening stops when the listener goes; connections it accepted live on.
class StreamListener {
public:
    virtual ~StreamListener() = default;
    virtual std::uint16_t port() const = 0;
};

class StreamSockets {
public:
    using Accepted = std::function<void(std::shared_ptr<StreamConnection>)>;

    virtual ~StreamSockets() = default;

    // Listens on every interface, at a port the system picks. Each accepted connection
    // (already ready) is handed to `accepted`; one it does not keep is closed.
    virtual std::expected<std::unique_ptr<StreamListener>, StreamFailure> listen(Accepted accepted) = 0;

    // Starts connecting to a numeric address ("192.0.2.7", "fe80::1%eth0") and port; the
    // connection is preparing until `stateChanged` reports ready, failed or closed.
    virtual std::shared_ptr<StreamConnection> connect(const std::string& host, std::uint16_t port,
                                                      StreamConnection::StateChanged stateChanged) = 0;
};

}  // namespace nappaw
