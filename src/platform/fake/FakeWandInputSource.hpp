#pragma once
// The keyboard and pointer as the test puts them. Ages are measured on the given clock (a
// manual run loop in tests); events go synchronously to every monitor.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/WandInputSource.hpp"

namespace nappaw {

class FakeWandInputSource final : public WandInputSource {
public:
    explicit FakeWandInputSource(const RunLoop& clock) : clock_(clock) {}

    bool isAvailable = true;
    // False: the pointer and keys can be read, but no monitor hears of their changes.
    bool sendsEvents = true;
    std::optional<Point> location = Point{};
    std::uint32_t modifiers = 0;
    std::optional<double> keyDownAt;  // uptime of the last key press
    std::optional<double> leftDownAt;
    std::optional<double> rightDownAt;
    int locationReads = 0;  // every reading, those below included
    // The readings of a beat at rest, and the age the last one allowed.
    int aheadLocationReads = 0;
    double lastAheadAgeSeconds = 0;
    int modifierReads = 0;

    bool available() const override { return isAvailable; }
    std::optional<Point> pointerLocation() override;
    std::optional<Point> pointerLocationAhead(double maxAgeSeconds) override {
        ++aheadLocationReads;
        lastAheadAgeSeconds = maxAgeSeconds;
        return pointerLocation();
    }
    std::uint32_t modifierFlags() override;
    double secondsSinceLastKeyDown() const override { return ageOf(keyDownAt); }
    double secondsSinceLastMouseDown(PointerButton button) const override;
    Subscription addMonitor(Handler handler) override;

    // The pointer moves there and every monitor hears of it.
    void moveTo(Point p);
    // The modifier keys change to these and every monitor hears of it.
    void setModifiers(std::uint32_t flags);
    // A key other than a modifier goes down now (or secondsAgo before now).
    void pressKey(double secondsAgo = 0) { keyDownAt = clock_.uptimeSeconds() - secondsAgo; }
    void pressButton(PointerButton button);
    void send(const WandInputEvent& event);

    std::size_t monitorCount() const { return handlers_->size(); }

private:
    double ageOf(const std::optional<double>& at) const;

    using Entries = std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>>;
    const RunLoop& clock_;
    std::shared_ptr<Entries> handlers_ = std::make_shared<Entries>();
    std::uint64_t next_ = 0;
};

}  // namespace nappaw
