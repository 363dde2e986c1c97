#pragma once
// TCP streams over Qt Network on the main thread's event loop. Completions and state
// changes are posted to the run loop, so none runs inside a call; connections still open
// when their last owner lets go are aborted without calling anything.
#include <memory>

#include "base/RunLoop.hpp"
#include "platform/StreamSockets.hpp"

namespace nappaw {

class QtStreamSockets final : public StreamSockets {
public:
    // Create on the thread that runs the Qt event loop, after the Qt application object.
    explicit QtStreamSockets(RunLoop& runLoop);
    ~QtStreamSockets() override;
    QtStreamSockets(const QtStreamSockets&) = delete;
    QtStreamSockets& operator=(const QtStreamSockets&) = delete;

    std::expected<std::unique_ptr<StreamListener>, StreamFailure> listen(Accepted accepted) override;
    std::shared_ptr<StreamConnection> connect(const std::string& host, std::uint16_t port,
                                              StreamConnection::StateChanged stateChanged) override;

private:
    RunLoop& runLoop_;
};

}  // namespace nappaw
