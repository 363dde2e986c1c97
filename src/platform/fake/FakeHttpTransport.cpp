/*
 * Keeps each request as an entry whose index identifies it from then on. Answers from the
 * responder, the test or a cancellation all go through deliver(), which marks the entry completed
 * and posts its callback to the run loop. For downloads it writes the body to a file first.
 */
#include "platform/fake/FakeHttpTransport.hpp"

#include <atomic>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace nappaw {

struct FakeHttpTransport::State {
    // One of the two callbacks is set, matching exchange.isDownload.
    struct Entry {
        Exchange exchange;
        Completion completion;
        DownloadCompletion downloadCompletion;
    };
    RunLoop& runLoop;
    std::filesystem::path folder;
    // Entries are only appended, so indexes stay true, and a deque keeps references to its
    // elements valid while it grows. exchange() and lastRequest() hand out such references, and a
    // responder may send another request while it reads this one.
    std::deque<Entry> entries;
    Responder responder;
    std::vector<std::filesystem::path> files;

    State(RunLoop& loop, std::filesystem::path f) : runLoop(loop), folder(std::move(f)) {}
};

FakeHttpTransport::FakeHttpTransport(RunLoop& runLoop, std::filesystem::path downloadFolder)
    : state_(std::make_shared<State>(runLoop, std::move(downloadFolder))) {}

FakeHttpTransport::~FakeHttpTransport() = default;

void FakeHttpTransport::setResponder(Responder responder) { state_->responder = std::move(responder); }

// Cancelling completes the exchange once as cancelled, unless it already completed.
HttpTaskHandle FakeHttpTransport::cancelHandle(std::size_t index) {
    // The weak pointer tells the handle whether the state still exists; once it is gone,
    // cancelling returns before using this.
    std::weak_ptr<State> weak = state_;
    return HttpTaskHandle([this, weak, index] {
        auto state = weak.lock();
        // An exchange counts as completed as soon as its answer is posted, so cancelling between
        // that moment and the callback changes nothing: the caller still receives the answer.
        // Without this check deliver() would throw.
        if (!state || state->entries[index].exchange.completed) return;
        state->entries[index].exchange.cancelled = true;
        deliver(index, std::unexpected(HttpFailure{HttpFailure::Kind::cancelled, "cancelled"}));
    });
}

HttpTaskHandle FakeHttpTransport::send(HttpRequest request, Completion completion) {
    const std::size_t index = state_->entries.size();
    state_->entries.push_back({{std::move(request), false, false, false}, std::move(completion), nullptr});
    if (state_->responder) {
        // The callback is only posted here, so the caller has its handle before the callback runs.
        // With no answer the entry stays pending.
        if (auto answer = state_->responder(state_->entries[index].exchange.request)) deliver(index, std::move(*answer));
    }
    return cancelHandle(index);
}

HttpTaskHandle FakeHttpTransport::download(HttpRequest request, DownloadCompletion completion) {
    const std::size_t index = state_->entries.size();
    state_->entries.push_back({{std::move(request), true, false, false}, nullptr, std::move(completion)});
    if (state_->responder) {
        if (auto answer = state_->responder(state_->entries[index].exchange.request)) deliver(index, std::move(*answer));
    }
    return cancelHandle(index);
}

void FakeHttpTransport::deliver(std::size_t index, Answer answer) {
    // An index that was never used throws std::out_of_range.
    auto& entry = state_->entries.at(index);
    if (entry.exchange.completed) throw std::logic_error("FakeHttpTransport: request answered twice");
    // Set before the callback runs, so pendingCount() drops at once and a second answer is caught
    // even if the loop has not turned.
    entry.exchange.completed = true;
    if (!entry.exchange.isDownload) {
        auto completion = std::move(entry.completion);
        state_->runLoop.post([completion = std::move(completion), answer = std::move(answer)]() mutable {
            if (completion) completion(std::move(answer));
        });
        return;
    }
    auto completion = std::move(entry.downloadCompletion);
    std::expected<HttpDownload, HttpFailure> result = std::unexpected(HttpFailure{});
    // A failed or cancelled download creates no file.
    if (!answer) {
        result = std::unexpected(answer.error());
    } else {
        // The counter is shared by all transports in the process and the process id separates
        // processes, so they can use one folder. In process 42 the first two files are
        // fake-download-42-0.tmp and fake-download-42-1.tmp.
        static std::atomic<unsigned> counter{0};
        std::filesystem::path file = state_->folder / ("fake-download-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(counter++) + ".tmp");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(answer->body.data(), static_cast<std::streamsize>(answer->body.size()));
        // Closing before the check flushes the buffer, so a write that fails only at that point is
        // also reported as a failure.
        out.close();
        if (!out) {
            result = std::unexpected(HttpFailure{HttpFailure::Kind::other, "cannot write download file"});
        } else {
            state_->files.push_back(file);
            // The status is passed on without being judged: a 404 answer still yields a file with
            // its body.
            result = HttpDownload{answer->status, file};
        }
    }
    state_->runLoop.post([completion = std::move(completion), result = std::move(result)]() mutable {
        if (completion) completion(std::move(result));
    });
}

std::size_t FakeHttpTransport::requestCount() const { return state_->entries.size(); }

const FakeHttpTransport::Exchange& FakeHttpTransport::exchange(std::size_t index) const {
    return state_->entries.at(index).exchange;
}

const HttpRequest& FakeHttpTransport::lastRequest() const {
    if (state_->entries.empty()) throw std::logic_error("FakeHttpTransport: no request yet");
    return state_->entries.back().exchange.request;
}

std::size_t FakeHttpTransport::pendingCount() const {
    std::size_t count = 0;
    for (const auto& entry : state_->entries)
        if (!entry.exchange.completed) ++count;
    return count;
}

void FakeHttpTransport::respond(std::size_t index, HttpResponse response) { deliver(index, std::move(response)); }

void FakeHttpTransport::respond(std::size_t index, int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    deliver(index, std::move(response));
}

void FakeHttpTransport::fail(std::size_t index, HttpFailure failure) {
    deliver(index, std::unexpected(std::move(failure)));
}

std::vector<std::filesystem::path> FakeHttpTransport::downloadFiles() const { return state_->files; }

}  // namespace nappaw
