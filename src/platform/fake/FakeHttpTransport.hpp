#pragma once
// A recording HTTP transport for tests. Every request is kept in order; each one is
// answered by the responder, or left pending until the test answers it. Answers are
// delivered through the run loop's post, so nothing completes inside send().
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/HttpTransport.hpp"

namespace nappaw {

class FakeHttpTransport final : public HttpTransport {
public:
    using Answer = std::expected<HttpResponse, HttpFailure>;
    // Answers a request at once; return nullopt to leave it pending.
    using Responder = std::function<std::optional<Answer>(const HttpRequest&)>;

    struct Exchange {
        HttpRequest request;
        bool isDownload = false;
        bool completed = false;  // answered, failed or cancelled
        bool cancelled = false;
    };

    explicit FakeHttpTransport(RunLoop& runLoop,
                               std::filesystem::path downloadFolder = std::filesystem::temp_directory_path());
    ~FakeHttpTransport() override;

    HttpTaskHandle send(HttpRequest request, Completion completion) override;
    HttpTaskHandle download(HttpRequest request, DownloadCompletion completion) override;

    void setResponder(Responder responder);

    std::size_t requestCount() const;
    const Exchange& exchange(std::size_t index) const;
    const HttpRequest& request(std::size_t index) const { return exchange(index).request; }
    const HttpRequest& lastRequest() const;
    std::size_t pendingCount() const;

    // Answers pending request `index`. A download's body goes into a new file.
    void respond(std::size_t index, HttpResponse response);
    void respond(std::size_t index, int status, std::string body = {});
    void fail(std::size_t index, HttpFailure failure);
    // The files handed out by downloads so far (whether or not the caller moved them).
    std::vector<std::filesystem::path> downloadFiles() const;

private:
    struct State;
    void deliver(std::size_t index, Answer answer);
    HttpTaskHandle cancelHandle(std::size_t index);
    std::shared_ptr<State> state_;
};

}  // namespace nappaw
