#pragma once
// A world the how-to-play tests steer, and scene windows that record what the
// registry asks.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "den/windows/MacHowToPlay.hpp"
#include "den/windows/MacSceneRegistry.hpp"

namespace nappaw {

class FakeHowToPlayWorld final : public MacHowToPlayWorld {
public:
    const Published<WandModifierKey>& modifierKey() const override { return key; }
    std::string petName() const override { return name; }
    bool isManualWandActive() const override { return wandActive; }
    void startManualWand(double seconds) override {
        calls.push_back("start " + std::to_string(static_cast<int>(seconds)));
        wandActive = true;
    }
    void stopManualWand() override {
        calls.push_back("stop");
        wandActive = false;
    }
    void showWandTutorialAgain() override { calls.push_back("tutorial"); }
    void replayOnboarding() override { calls.push_back("onboarding"); }

    Published<WandModifierKey> key{WandModifierKey::option};
    std::string name = "77";
    bool wandActive = false;
    // What was asked, in order; the tests' dismiss adds "dismiss".
    std::vector<std::string> calls;
};

// Counts its shows and fronts; the test closes it through closeNow().
class FakeSceneWindow final : public MacSceneWindow {
public:
    struct Log {
        int made = 0;
        int presented = 0;
        int fronted = 0;
        std::function<void()> closeLatest;
    };
    explicit FakeSceneWindow(std::shared_ptr<Log> log) : log_(std::move(log)) { ++log_->made; }
    void present() override { ++log_->presented; }
    void front() override { ++log_->fronted; }
    void setOnClosed(std::function<void()> closed) override { log_->closeLatest = std::move(closed); }

private:
    std::shared_ptr<Log> log_;
};

}  // namespace nappaw
