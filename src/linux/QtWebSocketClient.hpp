#pragma once
// WebSocket sockets over Qt WebSockets on the main thread's event loop.
// Completions are posted to the run loop, so none runs inside a call of the
// socket; sockets still open when the client goes are aborted without calling
// their completions.
#include <memory>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/WebSocketClient.hpp"

namespace nappaw {

class QtWebSocketClient final : public WebSocketClient {
public:
    // Create on the thread that runs the Qt event loop, after the Qt application
    // object.
    explicit QtWebSocketClient(RunLoop& runLoop);
    ~QtWebSocketClient() override;
    QtWebSocketClient(const QtWebSocketClient&) = delete;
    QtWebSocketClient& operator=(const QtWebSocketClient&) = delete;

    std::shared_ptr<WebSocketTask> makeTask(WebSocketRequest request) override;

private:
    RunLoop& runLoop_;
    // Shared with every socket made here; false once the client is gone.
    std::shared_ptr<bool> alive_;
    std::vector<std::weak_ptr<WebSocketTask>> tasks_;
};

}  // namespace nappaw
