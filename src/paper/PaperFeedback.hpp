#pragma once
// What the paper kit asks of the feel of a press: the desktop's alignment feedback when a
// kit button goes down, and the forced body tap of a switch flip. The app backs it with the
// haptic player; a machine without haptics feels nothing.
#include <functional>
#include <utility>

namespace nappaw {

class PaperFeedback {
public:
    virtual ~PaperFeedback() = default;
    // A kit button went down (never on release). Reduce motion does not silence it.
    virtual void pressAlignment() = 0;
    // A switch was flipped by the user: the body tap, forced past the cue player's spacing.
    virtual void switchTapped() = 0;
};

// Feedback handed to two functions (either may be empty), for the composition root to point
// at the haptic player without the kit knowing it.
class PaperFeedbackCallbacks final : public PaperFeedback {
public:
    PaperFeedbackCallbacks(std::function<void()> pressAlignment, std::function<void()> switchTapped)
        : pressAlignment_(std::move(pressAlignment)), switchTapped_(std::move(switchTapped)) {}
    void pressAlignment() override {
        if (pressAlignment_) pressAlignment_();
    }
    void switchTapped() override {
        if (switchTapped_) switchTapped_();
    }

private:
    std::function<void()> pressAlignment_;
    std::function<void()> switchTapped_;
};

}  // namespace nappaw
