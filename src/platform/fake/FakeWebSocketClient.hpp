/*
 * Plays both sides of a WebSocket without a network: the code under test uses the task's overrides
 * and the test drives the peer. Pings and receives wait in queues, oldest first, until the peer
 * acts or either side closes; messages with no receive waiting go to an inbox. At most one of the
 * inbox and the receive queue holds anything, since each is filled only while the other is empty.
 * Closing from either side fails whatever waits.
 */
#pragma once
// A WebSocket client for tests: every socket it makes is kept, and the test
// plays the peer (opens it, answers pings, pushes messages, closes it with a
// code). Completions go through the run loop's post, so nothing completes
// inside a call of the socket.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/WebSocketClient.hpp"

namespace nappaw {

class FakeWebSocketTask final : public WebSocketTask {
public:
    FakeWebSocketTask(RunLoop& runLoop, WebSocketRequest request) : runLoop_(runLoop), request_(std::move(request)) {}

    // Only noted for the test; the other operations work without it.
    void resume() override { resumed_ = true; }
    void sendPing(Done completion) override {
        // Failed through the loop like any other completion, and not counted in pingsSent_.
        if (closed()) return failLater(std::move(completion));
        ++pingsSent_;
        // Waits here until the test answers or fails it, or the socket closes.
        pings_.push_back(std::move(completion));
    }
    void sendText(std::string text, Done completion) override {
        if (closed()) return failLater(std::move(completion));
        sentTexts_.push_back(std::move(text));
        // A text needs no answer from the peer, so it succeeds as soon as the loop runs.
        post([completion = std::move(completion)] { completion(std::nullopt); });
    }
    void receive(Received completion) override {
        // The inbox comes before the closed check, so messages that arrived before a close are
        // still handed out, one per receive, and only then do receives fail.
        if (!inbox_.empty()) {
            auto message = std::move(inbox_.front());
            inbox_.pop_front();
            post([completion = std::move(completion), message = std::move(message)] { completion(message); });
            return;
        }
        if (closed()) {
            post([completion = std::move(completion)] { completion(std::unexpected(WebSocketFailure{"closed"})); });
            return;
        }
        receives_.push_back(std::move(completion));
    }
    void cancel(int closeCode) override {
        // The first code is kept when cancel is called again.
        if (!cancelCode_) cancelCode_ = closeCode;
        closeAll();
    }
    std::optional<int> peerCloseCode() const override { return peerCloseCode_; }

    // --- the peer's side ---
    const WebSocketRequest& request() const { return request_; }
    bool resumed() const { return resumed_; }
    // The code this side closed with, if it did.
    std::optional<int> cancelCode() const { return cancelCode_; }
    std::size_t pingsSent() const { return pingsSent_; }
    std::size_t pendingPings() const { return pings_.size(); }
    std::size_t pendingReceives() const { return receives_.size(); }
    const std::vector<std::string>& sentTexts() const { return sentTexts_; }

    // Answers the oldest waiting ping with a pong, or fails it.
    void answerPing() { finishPing(std::nullopt); }
    void failPing() { finishPing(WebSocketFailure{"ping failed"}); }
    void pushText(std::string text) { push({WebSocketMessage::Kind::text, std::move(text)}); }
    void pushBinary(std::string bytes) { push({WebSocketMessage::Kind::binary, std::move(bytes)}); }
    // The peer closes with this code: every waiting operation fails.
    void closeByPeer(int closeCode) {
        // Kept apart from cancelCode_, so both codes are set when each side closes.
        if (!peerCloseCode_) peerCloseCode_ = closeCode;
        closeAll();
    }

private:
    bool closed() const { return cancelCode_ || peerCloseCode_; }
    template <class F>
    void post(F fn) {
        // The posted tasks hold only the completion and its result, not the socket, so they still
        // run after the socket is closed or destroyed.
        runLoop_.post(std::move(fn));
    }
    void failLater(Done completion) {
        post([completion = std::move(completion)] { completion(WebSocketFailure{"closed"}); });
    }
    void finishPing(std::optional<WebSocketFailure> failure) {
        // With no ping waiting, an answer is dropped, not saved for the next ping.
        if (pings_.empty()) return;
        auto completion = std::move(pings_.front());
        pings_.pop_front();
        post([completion = std::move(completion), failure = std::move(failure)] { completion(failure); });
    }
    void push(WebSocketMessage message) {
        // A message pushed after either side closed is lost; only those already in the inbox
        // remain readable.
        if (closed()) return;
        if (receives_.empty()) {
            inbox_.push_back(std::move(message));
            return;
        }
        auto completion = std::move(receives_.front());
        receives_.pop_front();
        post([completion = std::move(completion), message = std::move(message)] { completion(message); });
    }
    void closeAll() {
        while (!pings_.empty()) finishPing(WebSocketFailure{"closed"});
        // Emptying the queue first means a second close finds nothing left and no completion is
        // called twice.
        auto receives = std::exchange(receives_, {});
        for (auto& completion : receives)
            post([completion = std::move(completion)] { completion(std::unexpected(WebSocketFailure{"closed"})); });
    }

    RunLoop& runLoop_;
    WebSocketRequest request_;
    bool resumed_ = false;
    std::optional<int> cancelCode_;
    std::optional<int> peerCloseCode_;
    std::size_t pingsSent_ = 0;
    std::deque<Done> pings_;
    std::deque<Received> receives_;
    std::deque<WebSocketMessage> inbox_;
    std::vector<std::string> sentTexts_;
};

class FakeWebSocketClient final : public WebSocketClient {
public:
    explicit FakeWebSocketClient(RunLoop& runLoop) : runLoop_(runLoop) {}

    std::shared_ptr<WebSocketTask> makeTask(WebSocketRequest request) override {
        auto task = std::make_shared<FakeWebSocketTask>(runLoop_, std::move(request));
        // The shared copy keeps the socket, and what it recorded, available to the test after the
        // code under test lets go of it.
        tasks_.push_back(task);
        return task;
    }

    std::size_t taskCount() const { return tasks_.size(); }
    // An index out of range throws; lastTask() has no such check and needs at least one socket
    // made.
    FakeWebSocketTask& task(std::size_t index) const { return *tasks_.at(index); }
    FakeWebSocketTask& lastTask() const { return *tasks_.back(); }

private:
    RunLoop& runLoop_;
    std::vector<std::shared_ptr<FakeWebSocketTask>> tasks_;
};

}  // namespace nappaw
