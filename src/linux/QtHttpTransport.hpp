#pragma once
// HTTP over Qt Network on the main thread's event loop. Completions are posted to the
// run loop, so none runs inside send() or cancel(). Requests still in flight when the
// transport goes are aborted without calling their completions.
#include <cstddef>
#include <memory>

#include "base/RunLoop.hpp"
#include "platform/HttpTransport.hpp"

namespace nappaw {

class QtHttpTransport final : public HttpTransport {
public:
    // A body kept in memory larger than this fails the request: no answer of ours is near it.
    static constexpr std::size_t maxMemoryBodyBytes = 64u << 20;
    // A downloaded file larger than this fails too, so a broken server cannot fill the disk.
    static constexpr std::size_t maxDownloadBytes = 2048u << 20;

    // An answer over its limit fails as soon as its announced length or its received bytes
    // pass it. The app keeps the defaults; tests pass small ones to watch the received count.
    struct Limits {
        std::size_t memoryBodyBytes = maxMemoryBodyBytes;
        std::size_t downloadBytes = maxDownloadBytes;
    };

    // Create on the thread that runs the Qt event loop, after the Qt application object.
    explicit QtHttpTransport(RunLoop& runLoop);
    QtHttpTransport(RunLoop& runLoop, Limits limits);
    ~QtHttpTransport() override;
    QtHttpTransport(const QtHttpTransport&) = delete;
    QtHttpTransport& operator=(const QtHttpTransport&) = delete;

    HttpTaskHandle send(HttpRequest request, Completion completion) override;
    HttpTaskHandle download(HttpRequest request, DownloadCompletion completion) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nappaw
