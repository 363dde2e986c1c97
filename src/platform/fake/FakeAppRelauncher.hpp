#pragma once
// A relauncher the test answers: it keeps each start's completion until the test calls finish(),
// and counts starts and quits.
#include <functional>
#include <utility>
#include <vector>

#include "platform/AppRelauncher.hpp"

namespace nappaw {

class FakeAppRelauncher final : public AppRelauncher {
public:
    void startNewInstance(std::function<void(bool started)> done) override {
        ++starts_;
        pending_.push_back(std::move(done));
    }
    void quit() override { ++quits_; }

    // Answers the oldest start still waiting; false when none waits.
    bool finish(bool started) {
        if (pending_.empty()) return false;
        auto done = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (done) done(started);
        return true;
    }

    int starts() const { return starts_; }
    int quits() const { return quits_; }
    std::size_t waiting() const { return pending_.size(); }

private:
    std::vector<std::function<void(bool)>> pending_;
    int starts_ = 0;
    int quits_ = 0;
};

}  // namespace nappaw
